// Record heads, bodies, object headers and the colour table of WordPerfect Graphics 2.
#include "filters/vector/wpg2/wpg2_records.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vistrel::wpg2 {
namespace {

// The most of a record body read at once: far above any drawing record a program writes (a 65535-point
// polyline at double precision), and the file's size bounds it anyway.
constexpr DWORD kMostBody = 1u << 20;

// A byte; 0xFF means a word follows, and a word with bit 15 set is the high half of a 31-bit number whose low
// half is the next word.
DWORD variableNumber(frame::Input& in) {
    const int first = in.u8OrFF();
    if (first != 0xFF) return static_cast<DWORD>(first);
    const WORD word = in.u16leOrFF();
    if (!(word & 0x8000)) return word;
    return static_cast<DWORD>(word & 0x7FFF) << 16 | in.u16leOrFF();
}

// A scale of fixed point (a fraction word, then an integer word) in units of 1 / unit.
SHORT fixedScale(Body& body, int unit) {
    const WORD fraction = body.u16();
    const auto integer = static_cast<SHORT>(body.u16());
    const long value = long{integer} * unit + fraction / (65536 / unit);
    return static_cast<SHORT>(
        std::clamp<long>(value, std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max()));
}

// Whether a ratio differs from its neutral value; the transform then takes {unit, value} with the flag.
bool ratio(TransformEntry& t, SHORT value, SHORT neutral, BYTE flag) {
    if (value == neutral) return false;
    t.flags |= flag;
    return true;
}

}  // namespace

bool isDrawingContent(BYTE type) {
    return type == 15 || type == 16 || type == 17 || (type >= 21 && type <= 26) || (type >= 28 && type <= 31);
}

RecordHead readHead(frame::Input& in) {
    RecordHead h;
    in.u8OrFF();  // the record class
    h.type = in.u8OrFF();
    h.extension = variableNumber(in);
    h.size = variableNumber(in);
    h.body = in.tell();
    return h;
}

std::vector<BYTE> readBody(frame::Input& in, const RecordHead& head) {
    std::vector<BYTE> bytes(std::min(head.size, kMostBody));
    bytes.resize(in.readSome(bytes));
    in.seek(head.end());
    return bytes;
}

ObjectHeader readObjectHeader(Body& body) {
    const WORD word = body.u16();
    const BYTE fields = static_cast<BYTE>(word & 0xFF);
    ObjectHeader h;
    h.flags = static_cast<BYTE>(word >> 8);
    TransformEntry& t = h.transform;
    if (fields & 0x80) body.skip(2);  // the object id
    if (fields & 0x20) body.skip(2);
    SHORT xScale = 1000, yScale = 1000, xSkew = 0, ySkew = 0;
    int scaleUnit = 1000;
    if (fields & 0x10) {
        body.skip(2);
        t.angle = static_cast<SHORT>(static_cast<SHORT>(body.u16()) * 10);
        scaleUnit = 100;
        xScale = fixedScale(body, 100);
        yScale = fixedScale(body, 100);
        xSkew = fixedScale(body, 1000);
        ySkew = fixedScale(body, 1000);
    } else {
        if (fields & 0x08) {
            xScale = fixedScale(body, 1000);
            yScale = fixedScale(body, 1000);
        }
        if (fields & 0x04) {
            xSkew = fixedScale(body, 1000);
            ySkew = fixedScale(body, 1000);
        }
    }
    const auto neutral = static_cast<SHORT>(scaleUnit);
    const auto unit = static_cast<SHORT>(scaleUnit);
    // The entry is a packed record: its fields are assigned, never bound to references.
    if (ratio(t, xScale, neutral, kTransformXX)) {
        t.xxDiv = unit;
        t.xxMul = xScale;
    }
    if (ratio(t, yScale, neutral, kTransformYY)) {
        t.yyDiv = unit;
        t.yyMul = yScale;
    }
    if (ratio(t, xSkew, 0, kTransformXY)) {
        t.xyDiv = 1000;
        t.xyMul = xSkew;
    }
    if (ratio(t, ySkew, 0, kTransformYX)) {
        t.yxDiv = 1000;
        t.yxMul = ySkew;
    }
    if (fields & 0x02) {
        body.skip(2);
        t.offsetX = static_cast<SHORT>(body.u32() & 0xFFFF);
        body.skip(2);
        t.offsetY = static_cast<SHORT>(body.u32() & 0xFFFF);
        if (t.offsetX != 0) t.flags |= kTransformOffsetX;
        if (t.offsetY != 0) t.flags |= kTransformOffsetY;
    }
    if (fields & 0x01) body.skip(8);
    return h;
}

// Entries 0-15 are the sixteen EGA colours and 16-31 a grey ramp. No file or document at hand gives the rest:
// they are our choice, fourteen hue ramps of sixteen steps from dark to light, around the colour wheel.
Palette defaultPalette() {
    static constexpr BYTE kEga[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    Palette p{};
    for (std::size_t i = 0; i < 16; ++i) p[i] = {kEga[i][0], kEga[i][1], kEga[i][2]};
    for (std::size_t i = 0; i < 16; ++i) {
        const auto grey = static_cast<BYTE>(i * 0x11);
        p[16 + i] = {grey, grey, grey};
    }
    for (std::size_t hue = 0; hue < 14; ++hue) {
        // The hue's full colour on a wheel of 14 steps, from red through yellow, green, cyan and blue to magenta.
        const double h = static_cast<double>(hue) * 6.0 / 14.0;
        const int sector = static_cast<int>(h);
        const double f = h - sector;
        double rgb[3] = {};
        switch (sector) {
            case 0:
                rgb[0] = 1, rgb[1] = f;
                break;
            case 1:
                rgb[0] = 1 - f, rgb[1] = 1;
                break;
            case 2:
                rgb[1] = 1, rgb[2] = f;
                break;
            case 3:
                rgb[1] = 1 - f, rgb[2] = 1;
                break;
            case 4:
                rgb[0] = f, rgb[2] = 1;
                break;
            default:
                rgb[0] = 1, rgb[2] = 1 - f;
                break;
        }
        for (std::size_t step = 0; step < 16; ++step) {
            // Steps 0-7 darken towards black, 8-15 lighten towards white.
            std::array<BYTE, 3>& entry = p[32 + hue * 16 + step];
            for (std::size_t c = 0; c < 3; ++c) {
                const double v = step < 8 ? rgb[c] * static_cast<double>(step + 1) / 8.0
                                          : rgb[c] + (1 - rgb[c]) * static_cast<double>(step - 7) / 9.0;
                entry[c] = static_cast<BYTE>(std::lround(v * 255.0));
            }
        }
    }
    return p;
}

void readPalette(Body& body, bool words, Palette& palette) {
    const WORD start = body.u16();
    const WORD count = body.u16();
    const std::size_t entryBytes = words ? 8 : 4;
    for (std::size_t i = 0; i < count && body.left() >= entryBytes; ++i) {
        BYTE rgb[3];
        for (BYTE& c : rgb) c = static_cast<BYTE>(words ? body.u16() & 0xFF : body.u8());
        body.skip(words ? 2 : 1);
        if (start + i < palette.size()) palette[start + i] = {rgb[0], rgb[1], rgb[2]};
    }
}

}  // namespace vistrel::wpg2
