// Text blocks: a text frame whose text carries a markup of groups in angle brackets that name levels, set keys
// of the paragraph styles and end paragraphs; a bullet, a number or a symbol stands before each paragraph.
#include <algorithm>
#include <cstring>
#include <string>

#include "filters/frame/record.h"
#include "filters/vector/freelance/freelance.h"

namespace vistrel::freelance {

namespace {

// Longest run textBlock collects before it sends it. Longer text goes out as several runs of the
// same paragraph.
constexpr std::size_t kMostRun = 1022;
constexpr std::size_t kMostFaceName = 31;
// Bounds the loading loop in applyStyle, so a long series of style records cannot grow the cache
// without end.
constexpr std::size_t kMostStyles = 4096;
constexpr WORD kLabelAlign = 26;  // baseline, right
// Without this cap the largest WORD counter, 65535, would give a label of 2521 letters.
constexpr std::size_t kMostLabelRepeat = 16;

// The file's characters from 0x80 on, as ANSI.
constexpr BYTE kHighCharacters[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5, 0xC9, 0xE6, 0xC6,
    0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83, 0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1,
    0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB, 0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0xC1, 0xC2, 0xC0, 0xA9,
    0x2D, 0x2D, 0x2D, 0x2D, 0xA2, 0xA5, 0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0xE3, 0xC3, 0x2D, 0x2D, 0x2D, 0x2D,
    0x2D, 0x2D, 0x2D, 0xA4, 0xF0, 0xD1, 0xCA, 0xCB, 0xC8, 0x2D, 0xCD, 0xCE, 0xCF, 0x2D, 0x2D, 0x2D, 0x2D, 0xA6, 0xCC,
    0x2D, 0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4, 0x2D, 0xB1,
    0x2D, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x2D, 0x2D,
};

// A decimal number with an optional sign; what follows the digits is ignored.
long toNumber(std::string_view s) {
    // Leading spaces are passed over and "-12pt" gives -12. Text without digits gives 0, so a
    // caller cannot tell a missing number from a zero.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = std::min(value * 10 + (s[i] - '0'), 0x7FFFFFFFL);
    return negative ? -value : value;
}

// Takes the largest numeral that still fits until nothing is left: 14 gives X, then IV. Zero gives
// an empty string, which label avoids by passing the counter plus one.
std::string roman(unsigned n) {
    // Must stay in descending order with the pairs such as CM and IV in their places, or 4 would
    // come out as IIII.
    static constexpr struct {
        unsigned value;
        const char* digits;
    } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                     {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string s;
    for (const auto& numeral : kNumerals) {
        for (; n >= numeral.value; n -= numeral.value) s += numeral.digits;
    }
    return s;
}

// Letters count A to Z, then AA, BB and on.
std::string letters(unsigned counter, char first) {
    // The counter starts at 0. For 27 the repeat is 27 / 26 + 1 = 2 and the letter is 27 % 26 = 1,
    // which gives BB.
    const std::size_t repeat = std::min<std::size_t>(counter / 26 + 1, kMostLabelRepeat);
    return std::string(repeat, static_cast<char>(first + counter % 26));
}

// The text of a paragraph's number in bullet kinds above 200.
std::string label(BYTE kind, WORD counter) {
    switch (kind) {
        case 217:
            return std::to_string(counter + 1) + ".";
        case 218:
            return roman(counter + 1u) + ".";
        case 219:
            return letters(counter, 'A') + ".";
        case 220:
            return letters(counter, 'a') + ".";
        // Other kinds above 200 show a full stop alone, without the counter.
        default:
            return ".";
    }
}

WORD alignOf(long code) {
    switch (code) {
        case 1:
            return static_cast<WORD>(VectorFrameAlign::Right);
        case 2:
            return static_cast<WORD>(VectorFrameAlign::Centre);
        case 3:
        case 4:
        case 5:
        case 6:
            return static_cast<WORD>(VectorFrameAlign::Justify);
        default:
            return static_cast<WORD>(VectorFrameAlign::Left);
    }
}

// The header of a text block, after the object header with its pen and brush.
struct BlockHead {
    bool rotated = false;
    WORD width = 0;
    SHORT angle = 0;
    // Spans all four corners, with y growing upwards, so bottom lies below top.
    VectorRect box;
    VectorPoint reference;
    // Offsets and lengths within the object's data, already cut to what the data holds.
    std::size_t textAt = 0, textLength = 0, mapAt = 0, mapLength = 0;
};

// Reads the fields in file order, so the cursor must stand just behind what objectHead has read.
// The text follows the last point directly, and the map follows the text.
BlockHead blockHead(Fields& f, bool wide) {
    BlockHead b;
    b.rotated = (f.u16() & 1) != 0;
    f.skip(4);
    b.width = static_cast<WORD>(f.u32());
    b.angle = f.s16();
    f.skip(1);
    const WORD textLength = f.u16();
    const WORD mapLength = f.u16();
    std::array<VectorPoint, 4> corners{};
    for (VectorPoint& p : corners) p = f.point(wide);
    b.reference = f.point(wide);
    // Starts as an empty box at the first corner and grows over the rest, so the corners may come
    // in any order, as those of a turned block may.
    b.box = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const VectorPoint& p : corners) {
        b.box.left = std::min(b.box.left, p.x);
        b.box.right = std::max(b.box.right, p.x);
        b.box.bottom = std::min(b.box.bottom, p.y);
        b.box.top = std::max(b.box.top, p.y);
    }
    // A box without height is given 256 units.
    if (b.box.top == b.box.bottom) b.box.top = static_cast<SHORT>(b.box.bottom + 256);
    // The offset is held to the data size first, so the subtractions below cannot wrap. If the
    // text has to be cut short, nothing is left for the map and its length becomes 0.
    b.textAt = std::min(f.offset(), f.size());
    b.textLength = std::min<std::size_t>(textLength, f.size() - b.textAt);
    b.mapAt = b.textAt + b.textLength;
    b.mapLength = std::min<std::size_t>(mapLength, f.size() - b.mapAt);
    return b;
}

// Fractions of the bullet size in unsigned 16-bit arithmetic.
SHORT part(SHORT size, unsigned times, unsigned over) {
    // The product is cut to 16 bits before the division. Seven eighths of 240 is 1680 / 8 = 210,
    // but a size of 10000 gives 70000, which wraps to 4464, and so 558.
    return static_cast<SHORT>(static_cast<WORD>(static_cast<WORD>(size) * times) / over);
}

}  // namespace

// Styles

void FreelanceFilter::applyKey(const vector::VectorWriter& w, std::string_view key, std::string_view value,
                               bool& colourSet) {
    // Most keys only change the saved text state, which reaches the writer later through font,
    // paragraphFormat and bullet. The text colour is the exception and is sent at once.
    TextState& t = saved.text;
    const long number = toNumber(value);
    const auto n16 = static_cast<SHORT>(number);
    if (key == "bu") {
        long kind = 0;
        // Two forms name a bullet: "\217" gives kind 217, and "N1N80" takes the number behind the
        // second N less 56, so 24. Anything else leaves 0, which means no bullet.
        if (!value.empty() && value[0] == '\\') {
            kind = toNumber(value.substr(1));
        } else if (!value.empty() && value[0] == 'N') {
            const std::size_t second = value.find('N', 1);
            if (second != std::string_view::npos) kind = toNumber(value.substr(second + 1)) - 56;
        }
        t.bullet.kind = static_cast<BYTE>(kind);
    } else if (key == "bz") {
        t.bullet.size = static_cast<SHORT>(number * 2);
    } else if (key == "bc") {
        t.bullet.colour = colourOf(static_cast<DWORD>(number));
    } else if (key == "fc") {
        // True when a group has set its own colour, which the style must not replace.
        if (colourSet) return;
        w.textColour(colourOf(static_cast<DWORD>(number)));
    } else if (key == "fe") {
        // Bit 0 is italic, bit 1 underline and 0x20 bold: the value 34 gives bold underlined text
        // that is not italic.
        t.font.italic = number & 1;
        t.font.underline = (number >> 1) & 1;
        t.font.weight = (number & 0x20) ? 700 : 400;
    } else if (key == "fn") {
        // Cleared first, so that a short name does not keep the tail of a longer one before it.
        std::memset(t.font.faceName, 0, sizeof t.font.faceName);
        std::memcpy(t.font.faceName, value.data(), std::min(value.size(), kMostFaceName));
    } else if (key == "fs") {
        t.font.height = n16;
    } else if (key == "ip") {
        t.format.indent = n16;
    } else if (key == "if") {
        t.format.firstIndent = n16;
    } else if (key == "pr") {
        t.format.rightIndent = n16;
    } else if (key == "ll") {
        t.format.lineSpacing = n16;
    } else if (key == "pl") {
        t.format.paragraphSpacing = n16;
    } else if (key == "qm") {
        t.format.align = alignOf(number);
    }
}

// Applies a paragraph style by id: "key=value" pairs separated by commas.
void FreelanceFilter::applyStyle(const vector::VectorWriter& w, WORD id, bool& colourSet) {
    // Done before the style is looked up, so an unknown id still resets the alignment. Other
    // settings that a style does not name stay as the previous style left them.
    saved.text.format.align = static_cast<WORD>(VectorFrameAlign::Left);
    // The parsed styles are kept for as long as the first style's position stays the same. A
    // negative position means there are none and leaves the list empty.
    if (stylesFrom_ != saved.scan.firstStyle) {
        // The style records stand together from the first one on.
        stylesFrom_ = saved.scan.firstStyle;
        styles_.clear();
        if (stylesFrom_ >= 0) {
            // Loading moves the shared reader, so its position is put back for the caller.
            const long was = in.tell();
            in.seek(stylesFrom_);
            while (styles_.size() < kMostStyles) {
                const Record r = nextRecord();
                if (r.type != kStyle) break;
                const std::vector<BYTE> data = load(in.tell(), r);
                Style s;
                // A style record holds its id in the first two bytes, then text that ends at a
                // zero byte or at the end of the record.
                s.id = frame::Record<frame::ByteOrder::Little>(data).u16(0);
                for (std::size_t i = 2; i < data.size() && data[i] != 0; ++i)
                    s.text.push_back(static_cast<char>(data[i]));
                styles_.push_back(std::move(s));
            }
            in.seek(was);
        }
    }
    const std::size_t count = std::min<std::size_t>(styles_.size(), saved.scan.styleCount);
    const auto style = std::find_if(styles_.begin(), styles_.begin() + static_cast<long>(count),
                                    [&](const Style& s) { return s.id == id; });
    if (style == styles_.begin() + static_cast<long>(count)) return;
    // The flag lasts for one style only: a colour set by a group survives the next style applied,
    // and the one after that may set the colour again. An unknown id returns above and leaves the
    // flag standing.
    const bool keep = std::exchange(saved.text.keepColour, false);
    bool skipColour = colourSet || keep;
    std::string_view rest = style->text;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const std::size_t equals = pair.find('=');
        // A pair without an equals sign is dropped. The key is just the first two characters,
        // whatever stands between them and the sign.
        if (pair.size() < 2 || equals == std::string_view::npos) continue;
        applyKey(w, pair.substr(0, 2), pair.substr(equals + 1), skipColour);
    }
}

// The style map of a block: 'n' tokens name a level, 'r' tokens give the style of the level named last.
void FreelanceFilter::styleMap(std::span<const BYTE> map) {
    // Moves the index past the digits it reads and gives 0 when there are none.
    const auto number = [&](std::size_t& i) {
        std::string digits;
        while (i < map.size() && map[i] >= '0' && map[i] <= '9') digits.push_back(static_cast<char>(map[i++]));
        return toNumber(digits);
    };
    // Zero means no level named yet, so an 'r' token that comes first is dropped by the range
    // check.
    long level = 0;
    for (std::size_t i = 0; i < map.size();) {
        const BYTE c = map[i++];
        if (c == 'n') {
            // Four bytes are passed over. A comma right behind them means level 1; otherwise four
            // more are passed over and the level's number follows. The index may run past the end
            // here, which is why each read checks it first.
            i += 4;
            if (i < map.size() && map[i] == ',') {
                level = 1;
                ++i;
            } else {
                i += 4;
                level = number(i);
                if (i < map.size() && map[i] == ',') ++i;
            }
        } else if (c == 'r') {
            // One byte stands between the 'r' and the style id. Levels count from 1 in the map and
            // from 0 in levelStyle, and a level the map leaves out keeps its earlier style.
            ++i;
            const long id = number(i);
            if (level >= 1 && level <= static_cast<long>(kLevels))
                saved.text.levelStyle[level - 1] = static_cast<WORD>(id);
        }
    }
}

// Numbering below a level starts afresh once that level is taken up again, while the level's own
// count runs on.
void FreelanceFilter::clearDeeper(WORD level) {
    for (std::size_t l = level + 1u; l < kLevels; ++l) saved.text.counters[l] = 0;
}

// At a group end that begins a paragraph: its indents, alignment and spacing.
void FreelanceFilter::paragraphFormat(const vector::VectorWriter& w) {
    const TextState& t = saved.text;
    const SHORT size = t.bullet.size;
    // With a bullet the following lines start past the bullet and its gap, the width that bullet
    // gives its frame box: a first indent of 100 and a size of 240 give 100 + 240 + 80 = 420. The
    // style's own indent counts only without a bullet.
    const auto second =
        t.bullet.kind != 0 ? static_cast<SHORT>(t.format.firstIndent + size + size / 3) : t.format.indent;
    w.frameIndents({t.format.firstIndent, second, t.format.rightIndent});
    w.frameAlign(static_cast<VectorFrameAlign>(t.format.align));
    w.spacing(t.format.lineSpacing, static_cast<SHORT>(t.format.paragraphSpacing + t.format.lineSpacing));
}

// Bullets

void FreelanceFilter::bullet(const vector::VectorWriter& w) {
    const Bullet& b = saved.text.bullet;
    const SHORT s = b.size;
    w.brush(VectorBrushStyle::Solid, b.colour);
    w.pen(VectorPenStyle::Solid, 2, b.colour);
    // These kinds are symbols of the library. They leave before the box is set because
    // symbolBullet sets one in the symbol's own units.
    if (b.kind >= 23 && b.kind <= 199) {
        symbolBullet(w, s);
        return;
    }
    // A third wider than the bullet, which leaves a gap before the text.
    w.frameBox({0, s, static_cast<SHORT>(s + s / 3), 0});
    // Takes x and y as fractions of the size: for a size of 240, p(2, 3, 1, 4) is the point 160,
    // 60.
    const auto p = [&](unsigned xt, unsigned xo, unsigned yt, unsigned yo) {
        return VectorPoint{part(s, xt, xo), part(s, yt, yo)};
    };
    const VectorPoint origin{0, 0};
    switch (b.kind) {
        case 2:
        case 4:
            w.poly(PolyType::Polygon, std::array{p(1, 2, 1, 1), p(1, 1, 1, 2), p(1, 2, 0, 1), p(0, 1, 1, 2)});
            break;
        case 5:
        case 14:
            w.rectangle({part(s, 1, 8), part(s, 7, 8), part(s, 7, 8), part(s, 1, 8)});
            break;
        case 7:
            w.line(p(1, 2, 0, 1), p(1, 2, 1, 1));
            w.line(p(0, 1, 1, 2), p(1, 1, 1, 2));
            break;
        case 8:
            w.poly(PolyType::Polygon,
                   std::array{p(1, 2, 1, 1), p(2, 3, 2, 3), p(1, 1, 2, 3), p(3, 4, 1, 3), p(5, 6, 0, 1), p(1, 2, 1, 4),
                              p(1, 6, 0, 1), p(1, 4, 1, 3), p(0, 1, 2, 3), p(1, 3, 2, 3)});
            break;
        case 9:
            w.line(origin, p(1, 1, 1, 1));
            w.line(p(1, 1, 0, 1), p(0, 1, 1, 1));
            break;
        case 10:
            w.line(p(0, 1, 3, 8), p(3, 8, 0, 1));
            w.poly(PolyType::Polygon, std::array{p(0, 1, 3, 8), p(3, 8, 0, 1), p(1, 1, 1, 1), p(3, 4, 1, 1),
                                                 p(3, 8, 1, 8), p(1, 8, 1, 2)});
            break;
        case 11:
            w.poly(PolyType::Polygon, std::array{p(0, 1, 5, 8), p(2, 3, 5, 8), p(2, 3, 3, 4), p(1, 1, 1, 2),
                                                 p(2, 3, 1, 4), p(2, 3, 3, 8), p(0, 1, 3, 8)});
            break;
        case 12:
            w.rectangle({0, part(s, 2, 3), s, part(s, 1, 3)});
            break;
        case 13:
            w.rectangle({0, 0, s, s});
            break;
        case 15:
            w.ellipse({0, 0, s, s});
            break;
        case 1:
        case 3:
        case 6:
            w.poly(PolyType::Polygon, std::array{p(0, 1, 3, 4), p(1, 2, 1, 2), p(0, 1, 1, 4)});
            break;
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
            w.ellipse({part(s, 3, 4), part(s, 1, 4), 0, s});
            break;
        default:
            // The counter is raised only when a paragraph ends, so the first one on a level still
            // finds 0 and label shows it as 1. Kind 200 draws nothing.
            if (b.kind > 200) w.textOut(origin, kLabelAlign, label(b.kind, saved.text.counters[saved.text.level]));
            break;
    }
    w.frameNextLine();
}

// A symbol of the library as a bullet, scaled from its box to the bullet size.
void FreelanceFilter::symbolBullet(const vector::VectorWriter& w, SHORT size) {
    // The caller has checked that the kind is at least 23; a smaller one would wrap to a huge
    // number.
    const std::size_t number = saved.text.bullet.kind - 23u;
    const bool known = number < saved.scan.symbolCount;
    const Symbol symbol = known ? saved.scan.symbols[number] : Symbol{};
    const VectorRect& b = symbol.box;
    const auto width = static_cast<SHORT>(b.right - b.left);
    // Both axes get the same pair of size and width, so the symbol keeps its proportions.
    TransformEntry scale = vector::transform::scaling({0, 0}, size, width, size, width);
    // The symbol's lower left corner is moved to the origin before the scaling. In the other order
    // the shift would be in the wrong units.
    const std::array<TransformEntry, 2> list = {
        vector::transform::translation(static_cast<SHORT>(-b.left), static_cast<SHORT>(-b.bottom)), scale};
    w.transforms(list);
    w.frameBox({b.left, b.top, static_cast<SHORT>(b.right + width / 3), b.bottom});
    if (known) {
        // A symbol ends where the next one starts. The last has no such position, and -1 matches
        // none, so playSymbol then stops by record type or level.
        const long end = number + 1 < saved.scan.symbolCount ? saved.scan.symbols[number + 1].position : -1;
        playSymbol(w, symbol, end);
    }
    w.frameNextLine();
    // Puts a no-op in place of the symbol's transforms, so that the text after the bullet is not
    // scaled with it.
    TransformEntry inert;
    inert.flags = kTransformNoOp;
    w.transforms(std::span<const TransformEntry>(&inert, 1));
}

// Draws a symbol's objects without breaks: from its first record to the end of its first level.
void FreelanceFilter::playSymbol(const vector::VectorWriter& w, const Symbol& s, long end) {
    const long was = in.tell();
    in.seek(s.position);
    WORD level = 0;
    for (;;) {
        const long at = in.tell();
        // The start itself is let through, so a symbol whose successor has the same position still
        // gets its first record read.
        if (at == end && at != s.position) break;
        const Record r = nextRecord();
        const long next = in.tell() + r.length;
        if (r.type == kPage || r.type == kLayout || r.type == kEndDrawing || r.type == kLibraryEnd ||
            r.type == kEndOfFile) {
            break;
        }
        if (r.type == kOpenLevel) {
            ++level;
        } else if (r.type == kCloseLevel) {
            // A close without an open level is ignored; the one that brings the count back to 0
            // ends the symbol.
            if (level > 0 && --level == 0) break;
        } else if (r.type == kShape || r.type == kShape2 || r.type == kCurve) {
            // Drawing skips the seek at the foot of the loop, so drawObject has to leave the
            // reader behind the object.
            drawObject(w, r, true);
            if (level == 0) break;  // a symbol of one object
            continue;
        }
        in.seek(next);
    }
    in.seek(was);
}

// The block

Flow FreelanceFilter::textBlock(const vector::VectorWriter& w, std::span<const BYTE> data, bool begun) {
    // The header is parsed again on every call, also when a stopped block is taken up again, since
    // only the saved state lasts between calls. With begun set, the frame is already open and
    // reading goes on at the saved index.
    Fields f(data);
    const Head head = objectHead(f, false);
    const BlockHead b = blockHead(f, head.wide);
    const std::span<const BYTE> text = data.subspan(b.textAt, b.textLength);
    TextState& t = saved.text;
    std::size_t index = saved.object.textIndex;
    if (!begun) {
        sendPenAndBrush(w, head);
        t.format.firstIndent = t.format.indent = t.format.rightIndent = 0;
        // Has to come before applyStyle, which looks up the style ids that the map fills in.
        styleMap(data.subspan(b.mapAt, b.mapLength));
        bool colourSet = false;
        applyStyle(w, t.levelStyle[t.level], colourSet);
        VectorRect box = b.box;
        // A box without width gets one from the style just applied. Centred text reaches eight
        // font heights to each side: x 5000 and height 300 give 2600 to 7400. If the page starts
        // at 3000, the right side shrinks to 7000 as well, so x stays the middle.
        if (box.left == box.right) {
            const VectorHeader& page = saved.scan.header;
            if (t.format.align == static_cast<WORD>(VectorFrameAlign::Centre)) {
                const int x = box.left, reach = 8 * t.font.height;
                const int left = std::max(x - reach, static_cast<int>(page.left));
                box.left = static_cast<SHORT>(left);
                box.right = static_cast<SHORT>(x - left + x);
            } else {
                box.right = page.right;
            }
        }
        // Kept in the saved state so that the call which finishes the block, perhaps a later one,
        // knows there is a group to close.
        t.rotated = b.rotated;
        if (b.rotated) {
            const VectorPoint centre{static_cast<SHORT>((box.left + box.right) / 2),
                                     static_cast<SHORT>((box.top + box.bottom) / 2)};
            const TransformEntry turn = vector::transform::rotation(centre, b.angle);
            // Opened before the border and the frame, so that both lie inside the turned group.
            w.beginGroup(box, std::span<const TransformEntry>(&turn, 1));
        }
        if (saved.border) w.rectangle(box);
        VectorTextFrame frame;
        frame.frame = box;
        frame.flags = b.rotated ? kFrameRotated : 0;
        frame.width = static_cast<SHORT>(b.width);
        if (b.rotated) {
            frame.angle = b.angle;
            frame.corner = b.reference;
        }
        w.beginTextFrame(frame);
        t.level = 0;
        t.counters.fill(0);
        index = 0;
    }

    std::string run;
    bool shown = false;  // the paragraph has shown text: its bullet is drawn
    // Sends the collected text. The bullet waits for the first text of the paragraph, by which
    // time its groups have settled the bullet's kind, size and colour.
    const auto flush = [&](bool always) {
        if (run.empty() && !always) return;
        if (!shown && t.bullet.kind != 0) bullet(w);
        shown = true;
        w.textRun(run);
        run.clear();
    };
    while (index < text.size()) {
        const BYTE c = text[index++];
        if (c != '<') {
            run.push_back(static_cast<char>(c >= 0x80 ? kHighCharacters[c - 0x80] : c));
            if (run.size() == kMostRun) flush(false);
            continue;
        }
        // Text before the group must go out while the old font and colour still hold.
        flush(false);
        // A group.
        WORD level = 0;
        bool styled = false, colourSet = false, ended = false;
        // Applies the level's style at most once per group, ahead of any '+' item, so that the
        // style cannot undo what the items set. A group that names no level uses the first.
        const auto styleOnce = [&] {
            if (std::exchange(styled, true)) return;
            applyStyle(w, t.levelStyle[level], colourSet);
        };
        while (!ended && index < text.size()) {
            const BYTE g = text[index++];
            const std::string_view rest(reinterpret_cast<const char*>(text.data()) + index, text.size() - index);
            if (g == 'L' && rest.starts_with("evel")) {
                index += 4;
                std::size_t digits = 0;
                while (index + digits < text.size() && text[index + digits] >= '0' && text[index + digits] <= '9' &&
                       digits < 5) {
                    ++digits;
                }
                const long named = toNumber(rest.substr(4, digits));
                index += digits;
                // The group goes on with the level it had.
                if (digits == 0 || named < 1 || named > static_cast<long>(kLevels)) continue;  // names no level
                level = static_cast<WORD>(named - 1);
                clearDeeper(level);
                // Lets a level named later in the same group bring in its own style.
                styled = false;
                styleOnce();
            } else if (g == '+') {
                std::size_t end = index;
                while (end < text.size() && text[end] != '+' && text[end] != '>') ++end;
                const std::string_view item(reinterpret_cast<const char*>(text.data()) + index, end - index);
                // Stops on the '+' or '>' itself, which the loop reads next, so "+fs=300+fe=1>"
                // gives two items and then the group's end.
                index = end;
                if (item.size() < 2) continue;
                const std::size_t equals = item.find('=');
                const std::string_view value =
                    equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
                styleOnce();
                const std::string_view key = item.substr(0, 2);
                // A colour written in the group always applies, even after an earlier one, so the
                // check in applyKey is switched off here.
                bool none = false;
                applyKey(w, key, value, none);
                // The first flag guards the colour against another style in this group, the second
                // against the next style applied after it.
                if (key == "fc") colourSet = t.keepColour = true;
            } else if (g == '=') {
                flush(false);
                w.endParagraph();
                if (t.bullet.kind > 200) ++t.counters[t.level];
                shown = false;
                // Left in place, it would be read as text of the next paragraph.
                if (index < text.size() && text[index] == '>') ++index;  // the group's own close
                // Points past the whole group, and the pending run is empty here, so a later call
                // can start with the next paragraph and lose nothing. The text length is a 16-bit
                // field, so the index fits.
                saved.object.textIndex = static_cast<WORD>(index);
                // On a stop the text frame, and the group of a turned block, stay open for the
                // call that resumes.
                if (w.groupBreak() == Flow::Stop) return Flow::Stop;
                ended = true;
            } else if (g == '>') {
                if (level != t.level) {
                    clearDeeper(level);
                    t.level = level;
                }
                styleOnce();
                // Only a copy is negated; the saved height stays as the style gave it and is used
                // again for later groups.
                VectorFont font = t.font;
                font.height = static_cast<SHORT>(-font.height);
                w.font(font);
                // Once the paragraph has shown text, a group changes its font but no longer its
                // indents, alignment or spacing.
                if (!shown) paragraphFormat(w);
                ended = true;
            } else if (g == '<') {
                level = 0;
            } else if (g == '-') {
                // Ends the group without sending a font or a paragraph format; the byte after it
                // is read as text again.
                ended = true;
            }
        }
    }
    // The last paragraph is closed by the end of the text. Unlike flush, this draws the bullet and
    // sends the run even when no text is left.
    if (!shown && t.bullet.kind != 0) bullet(w);
    w.textRun(run);
    w.endParagraph();
    // Cleared before the last break, so that a stop there does not lead back into this block's
    // text.
    saved.object = ObjectProgress{};
    w.endTextFrame();
    // The group encloses the text frame, so it closes after it. The flag is cleared in the same
    // step, so the group is ended only once.
    if (std::exchange(t.rotated, false)) w.endGroup();
    return w.groupBreak();
}

}  // namespace vistrel::freelance
