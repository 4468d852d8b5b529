// The presentation reader: the open, the section scans with the palette and the page, the read loop, shapes,
// curves and page layouts.
#include <algorithm>
#include <cstring>

#include "filters/frame/exports.h"
#include "filters/vector/freelance/freelance.h"

namespace vistrel::freelance {

namespace {

// An object's data with its continuation records is read whole; more than this is taken as cut short.
constexpr std::size_t kMostObjectData = std::size_t{1} << 22;
constexpr std::size_t kExtentSize = 282;
constexpr std::size_t kPageNameField = 80;

// A page of 10 by 7.5 inches at 1000 units, for a drawing without a usable extent.
constexpr VectorHeader kDefaultPage = {sizeof(VectorHeader), 0, 7500, 10000, 0, 1000, 1000, kVectorYUp, 0};

// The palette of a file that brings none, as red, green, blue.
constexpr BYTE kBuiltInPalette[40][3] = {
    {0x7F, 0x60, 0x4F}, {0xA1, 0x62, 0x52}, {0x80, 0x62, 0x10}, {0x82, 0x82, 0x3F}, {0x3F, 0x62, 0x1F},
    {0x3C, 0x61, 0x3E}, {0x37, 0x60, 0x5E}, {0x10, 0x41, 0x60}, {0x42, 0x42, 0x82}, {0x62, 0x60, 0xA1},
    {0x62, 0x41, 0x81}, {0x60, 0x31, 0x81}, {0x60, 0x21, 0x62}, {0x62, 0x21, 0x52}, {0x81, 0x3F, 0x62},
    {0x00, 0x00, 0x00}, {0xD0, 0xB1, 0xA1}, {0xE0, 0xA1, 0x75}, {0xD2, 0xB0, 0x6A}, {0xC0, 0xC2, 0x7C},
    {0x82, 0xC1, 0x68}, {0x81, 0xC0, 0x97}, {0x7F, 0xC2, 0xBC}, {0x71, 0xB2, 0xCF}, {0xB1, 0xB1, 0xD2},
    {0x9F, 0x9F, 0xE0}, {0xC0, 0xA1, 0xE0}, {0xE2, 0x9F, 0xDE}, {0xEF, 0x91, 0xEB}, {0xE2, 0x9F, 0xC8},
    {0xF1, 0x8F, 0xBC}, {0x2F, 0x2F, 0x2F}, {0x10, 0x00, 0x00}, {0x52, 0x22, 0x10}, {0x2F, 0x11, 0x00},
    {0x10, 0x10, 0x00}, {0x00, 0x10, 0x00}, {0x00, 0x12, 0x0C}, {0x00, 0x12, 0x1F}, {0x00, 0x00, 0x00},
};

// Palette records by their length: the colour map before the entries, the bytes to skip, the entry count.
struct PaletteLayout {
    WORD length;
    bool colourMap;
    std::size_t skip;
    std::size_t entries;
};
constexpr PaletteLayout kPaletteLayouts[] = {
    {1351, true, 289, 256},
    {3325, false, 325, 120},
    {6725, false, 325, 256},
    {6727, false, 325, 256},
};

constexpr DWORD kPaletteIndex = 0x01000000;
constexpr DWORD kBlack = 0x02000000;  // black, relative to the palette

VectorPenStyle penStyleOf(BYTE style) {
    switch (style) {
        case 1:
        case 2:
        case 9:
            return VectorPenStyle::Dot;
        case 3:
            return VectorPenStyle::DashDot;
        case 4:
        case 6:
            return VectorPenStyle::DashDotDot;
        case 5:
            return VectorPenStyle::Dash;
        case 8:
            return VectorPenStyle::None;
        case 10:
            return VectorPenStyle::InsideFrame;
        default:
            return VectorPenStyle::Solid;
    }
}

// Patterns 9 to 14 are hatches.
constexpr VectorHatch kHatches[] = {VectorHatch::Vertical, VectorHatch::Horizontal,      VectorHatch::BackwardDiagonal,
                                    VectorHatch::Cross,    VectorHatch::ForwardDiagonal, VectorHatch::DiagonalCross};

VectorPoint mid(VectorPoint a, VectorPoint b) {
    return {static_cast<SHORT>((a.x + b.x) / 2), static_cast<SHORT>((a.y + b.y) / 2)};
}

}  // namespace

// Records

Record FreelanceFilter::nextRecord() {
    const WORD type = in.u16leOrFF();
    Record r;
    r.type = type & ~kContinued;
    r.continued = (type & kContinued) != 0;
    r.length = in.u16leOrFF();
    return r;
}

// The data of a record and of the records that continue it; the stream is left after the last of them.
std::vector<BYTE> FreelanceFilter::load(long body, const Record& first) {
    in.seek(body);
    std::vector<BYTE> data;
    Record r = first;
    for (;;) {
        const std::size_t was = data.size();
        data.resize(std::min(was + r.length, kMostObjectData));
        const std::size_t got = in.readSome(std::span<BYTE>(data.data() + was, data.size() - was));
        data.resize(was + got);
        if (got < r.length || !r.continued || data.size() >= kMostObjectData) break;
        r = nextRecord();
        if (r.type == kEndOfFile) break;
    }
    return data;
}

// The open

OpenResult FreelanceFilter::open(FormatId) {
    charSet = CharSet::Ansi;
    saved = SaveData{};
    saved.scan.header = kDefaultPage;
    if (in.u16leOrFF() != kHeader) return OpenResult::BadFile;
    const WORD length = in.u16leOrFF();
    std::array<BYTE, 4> tag{};
    const auto tagIs = [&](const char* expected) {
        for (BYTE& b : tag) b = static_cast<BYTE>(in.get());
        return std::memcmp(tag.data(), expected, 4) == 0;
    };
    if (!tagIs("DEBR")) return OpenResult::BadFile;
    in.u16leOrFF();
    if (in.u16leOrFF() != 4 || in.u16leOrFF() != 1) return OpenResult::BadFile;
    if (in.u16leOrFF() != 0 || in.u16leOrFF() != 8) return OpenResult::BadFile;
    const WORD major = in.u16leOrFF(), minor = in.u16leOrFF();
    if (major != 4 || minor != 9) return OpenResult::Empty;  // a version this reader does not know
    if (in.u16leOrFF() != major || in.u16leOrFF() != minor) return OpenResult::BadFile;
    if (!tagIs("CHAG")) return OpenResult::BadFile;
    saved.position = long{length} + 4;
    in.seek(saved.position);
    return OpenResult::Ok;
}

// Section set-up

void FreelanceFilter::defaults() {
    VectorFont& font = saved.text.font;
    const BYTE italic = font.italic, underline = font.underline;
    font = VectorFont{};
    font.height = 400;
    font.weight = 400;
    font.italic = italic;
    font.underline = underline;
    font.pitchAndFamily = 0x30;
    std::strcpy(font.faceName, "Arial");
    saved.state.pen = {static_cast<WORD>(VectorPenStyle::Solid), 10, 10, 0x00FFFFFF};
    saved.state.brush = {static_cast<WORD>(VectorBrushStyle::Solid), 0, 0};
    saved.border = false;
    saved.object = ObjectProgress{};
    saved.text.format.indent = 0;
    saved.text.format.lineSpacing = 0;
    saved.text.format.paragraphSpacing = 0;
    saved.chart.newPage();
}

void FreelanceFilter::section() {
    out.putSectionType(SectionType::Vector);
    saved.state = vector::VectorState{};
    defaults();
    saved.pageStart = saved.layoutSeek = false;
    saved.layoutKind = -1;
    saved.background = 0;
    VectorHeader h = saved.scan.header;
    scan(h);
    const vector::VectorWriter w = writer();
    palette(w);
    h.background = colourOf(saved.background);
    w.header(h);
    saved.position = in.tell();
}

// From the current position to the next page record, which it reads, or to the end of the drawing.
void FreelanceFilter::scan(VectorHeader& header) {
    bool library = false, symbolOpen = false;
    WORD level = 0;
    Scanned& s = saved.scan;
    for (;;) {
        const long at = in.tell();
        const Record r = nextRecord();
        const long next = in.tell() + r.length;
        switch (r.type) {
            case kExtent:
                extent(r);
                header = s.header;
                break;
            case kPage:
                page(r);
                in.seek(next);
                return;
            case kEndDrawing:
            case kEndOfFile:
                in.seek(at);
                return;
            case kLayout: {
                const std::vector<BYTE> data = load(in.tell(), r);
                Fields f(data);
                f.skip(4);
                std::string name;
                while (f.left() > 0) {
                    const BYTE c = f.u8();
                    if (c == 0) break;
                    name.push_back(static_cast<char>(c));
                }
                if (name == "Title") s.titleLayout = in.tell();
                if (name == "Basic Layout") s.basicLayout = in.tell();
                continue;
            }
            case kPalette:
                if (s.palette < 0) s.palette = at;
                break;
            case kStyleCount: {
                s.styleCount = in.u16leOrFF();
                if (s.firstStyle < 0) s.firstStyle = next;
                break;
            }
            case kColourMap: {
                const std::vector<BYTE> data = load(in.tell(), r);
                Fields f(data);
                f.skip(22);
                for (BYTE& entry : s.objectMap) entry = static_cast<BYTE>(f.u16());
                continue;
            }
            case kLibraryBegin:
                library = true;
                symbolOpen = false;
                level = 0;
                s.symbolCount = 0;
                break;
            case kLibraryEnd:
                library = false;
                break;
            case kOpenLevel:
                if (!library) break;
                if (level == 0 && s.symbolCount < kMostSymbols) {
                    s.symbols[s.symbolCount] = Symbol{at, {}};
                    symbolOpen = false;
                }
                if (level < 0xFFFF) ++level;
                break;
            case kCloseLevel:
                if (!library || level == 0) break;
                if (--level == 0 && s.symbolCount < kMostSymbols) ++s.symbolCount;
                break;
            case kCurve:
                if (library) symbolBox(at, r, level, symbolOpen);
                in.seek(next);
                continue;
            default:
                break;
        }
        in.seek(next);
    }
}

// The extent record: a divisor, then the box. A divisor that gives no units per inch leaves the page as it was.
void FreelanceFilter::extent(const Record& r) {
    const std::vector<BYTE> data = load(in.tell(), r);
    if (data.size() < kExtentSize) return;
    Fields f(data);
    f.skip(262);
    const DWORD divisor = f.u32();
    const auto left = static_cast<SHORT>(f.u32()), bottom = static_cast<SHORT>(f.u32());
    const auto right = static_cast<SHORT>(f.u32()), top = static_cast<SHORT>(f.u32());
    if (divisor == 0) return;
    const long long units = static_cast<SHORT>(right - left) / static_cast<long long>(divisor) * 26;
    if (units < 1 || units > 32767) return;
    VectorHeader& h = saved.scan.header;
    h.left = left;
    h.top = top;
    h.right = right;
    h.bottom = bottom;
    h.unitsX = h.unitsY = static_cast<SHORT>(units);
}

void FreelanceFilter::page(const Record& r) {
    const std::vector<BYTE> data = load(in.tell(), r);
    Fields f(data);
    f.skip(2);
    saved.layoutKind = f.s16();
    char name[kPageNameField + 1] = {};
    for (std::size_t i = 0; i < kPageNameField; ++i) name[i] = static_cast<char>(f.u8());
    saved.background = f.u32();
    if (name[0] != 0) out.putSectionName(name);
    saved.pageStart = saved.layoutSeek = true;
    saved.afterPage = in.tell();
}

// A curve object of the symbol library: a symbol by itself at level 0, else it widens the open symbol's box.
void FreelanceFilter::symbolBox(long at, const Record& r, WORD level, bool& open) {
    Scanned& s = saved.scan;
    if (s.symbolCount >= kMostSymbols) return;
    const std::vector<BYTE> data = load(in.tell(), r);
    Fields f(data);
    const Head h = objectHead(f, true);
    f.skip(7);
    f.point(h.wide);
    VectorRect box;
    box.left = f.s16();
    box.top = f.s16();
    box.right = f.s16();
    box.bottom = f.s16();
    Symbol& symbol = s.symbols[s.symbolCount];
    if (level == 0) {
        symbol = Symbol{at, box};
        ++s.symbolCount;
        return;
    }
    if (!open) {
        symbol.box = box;
        open = true;
        return;
    }
    symbol.box.left = std::min(symbol.box.left, box.left);
    symbol.box.right = std::max(symbol.box.right, box.right);
    symbol.box.bottom = std::min(symbol.box.bottom, box.bottom);
    symbol.box.top = std::max(symbol.box.top, box.top);
}

void FreelanceFilter::palette(const vector::VectorWriter& w) {
    w.startPalette();
    paletteRgb_.clear();
    const auto keep = [&](BYTE red, BYTE green, BYTE blue) {
        w.paletteEntry(red, green, blue);
        paletteRgb_.push_back(DWORD{red} | DWORD{green} << 8 | DWORD{blue} << 16);
    };
    if (saved.scan.palette >= 0) {
        const long was = in.tell();
        in.seek(saved.scan.palette);
        const Record r = nextRecord();
        const auto layout = std::find_if(std::begin(kPaletteLayouts), std::end(kPaletteLayouts),
                                         [&](const PaletteLayout& p) { return p.length == r.length; });
        if (r.type == kPalette && layout != std::end(kPaletteLayouts)) {
            const std::vector<BYTE> data = load(in.tell(), r);
            Fields f(data);
            if (layout->colourMap) {
                for (BYTE& entry : saved.scan.colourMap) entry = static_cast<BYTE>(f.u16());
            }
            f.skip(layout->skip);
            for (std::size_t i = 0; i < layout->entries; ++i) {
                const BYTE blue = f.u8(), green = f.u8(), red = f.u8();
                f.u8();
                keep(red, green, blue);
            }
            in.seek(was);
            return;
        }
        in.seek(was);
    }
    for (const auto& c : kBuiltInPalette) keep(c[0], c[1], c[2]);
}

// Colours, pens and brushes

// A colour number: over 17 an index into the palette from entry 18 on, else an entry of the colour map.
DWORD FreelanceFilter::colourOf(DWORD number) const {
    const DWORD index = number > 17 ? number - 18 : saved.scan.colourMap[number];
    return kPaletteIndex + std::min<DWORD>(index, 0x00FFFFFF);
}

// The background colour is never looked up in the palette, so a palette index goes out as its entry's colour
// (black outside the palette, as the engine has it) and a palette-relative colour as its own.
DWORD FreelanceFilter::plainColourOf(DWORD colour) const {
    if ((colour & 0xFF000000) == kPaletteIndex) {
        const DWORD index = colour & 0x00FFFFFF;
        return index < paletteRgb_.size() ? paletteRgb_[index] : 0;
    }
    return colour & 0x00FFFFFF;
}

// The colours of an object-colours record: with any of bits 8 to 11 set, an entry of the colour-map record.
DWORD FreelanceFilter::objectColourOf(WORD value) const {
    if ((value & 0x0F00) == 0) return kPaletteIndex + value;
    const BYTE entry = static_cast<BYTE>(value);
    return entry < saved.scan.objectMap.size() ? kPaletteIndex + saved.scan.objectMap[entry] : kBlack;
}

// The common object header with its pen and brush blocks.
FreelanceFilter::Head FreelanceFilter::objectHead(Fields& f, bool symbol) const {
    Head h;
    const BYTE length = f.u8();
    h.kind = f.u8();
    h.wide = (f.u8() & 1) != 0;
    if (length > 3) f.skip(length - 3);

    const BYTE penLength = f.u8();
    const BYTE width = f.u8();
    const BYTE style = f.u8();
    const WORD penColour = penLength == 5 ? f.u16() : f.u8();
    const auto penWidth = static_cast<SHORT>(symbol ? (width + 1) * 2 : width * 10 + 10);
    h.pen = {static_cast<WORD>(penStyleOf(style)), penWidth, penWidth, colourOf(penColour)};

    const BYTE brushLength = f.u8();
    WORD brushColour = 0;
    if (brushLength == 6) {
        brushColour = f.u16();
        f.skip(2);
    } else {
        brushColour = f.u8();
        f.skip(1);
    }
    const BYTE pattern = f.u8();
    h.brush.colour = colourOf(brushColour);
    if (pattern >= 9 && pattern <= 14) {
        h.brush.style = static_cast<WORD>(VectorBrushStyle::Hatched);
        h.brush.hatch = static_cast<WORD>(kHatches[pattern - 9]);
    } else {
        h.brush.style = static_cast<WORD>(pattern == 15 ? VectorBrushStyle::Hollow : VectorBrushStyle::Solid);
    }
    return h;
}

void FreelanceFilter::sendPenAndBrush(const vector::VectorWriter& w, const Head& h) const {
    w.pen(h.pen);
    if (h.brush.style == static_cast<WORD>(VectorBrushStyle::Hatched)) {
        w.bkMode(VectorBkMode::Opaque);
        w.bkColour(plainColourOf(h.brush.colour));
    } else {
        w.bkMode(VectorBkMode::Transparent);
    }
    w.brush(h.brush);
}

// After a curve or shape, a following object-colours record gives its pen and brush colours.
void FreelanceFilter::lookAhead(const vector::VectorWriter& w) {
    const long at = in.tell();
    if ((in.u16leOrFF() & ~kContinued) == kObjectColours) {
        in.u16leOrFF();
        in.u16leOrFF();
        const WORD pen = in.u16leOrFF(), brush = in.u16leOrFF();
        VectorPen p = saved.state.pen;
        p.colour = objectColourOf(pen);
        VectorBrush b = saved.state.brush;
        b.colour = objectColourOf(brush);
        w.pen(p);
        w.brush(b);
    }
    in.seek(at);
}

// Objects

Flow FreelanceFilter::drawObject(const vector::VectorWriter& w, const Record& r, bool symbol) {
    const long body = in.tell();
    const std::vector<BYTE> data = load(body, r);
    switch (r.type) {
        case kShape:
        case kShape2: {
            Fields f(data);
            return shape(w, f, symbol);
        }
        case kCurve: {
            ObjectProgress local{kCurve, body, r};
            if (symbol) return curve(w, data, local, false, true);
            saved.object = local;
            return curve(w, data, saved.object, false, false);
        }
        case kTextBlock:
            if (symbol) return Flow::Continue;
            saved.object = ObjectProgress{kTextBlock, body, r};
            return textBlock(w, data, false);
        default:
            return Flow::Continue;
    }
}

Flow FreelanceFilter::shape(const vector::VectorWriter& w, Fields& f, bool symbol) {
    const Head h = objectHead(f, symbol);
    sendPenAndBrush(w, h);
    f.skip(4);
    std::array<VectorPoint, 4> p{};
    for (VectorPoint& corner : p) corner = f.point(h.wide);
    lookAhead(w);
    if (h.kind == 15) {
        // An ellipse inscribed in the quadrilateral: Béziers through the edge midpoints, each control point
        // halfway between a midpoint and the corner it shares.
        const VectorPoint m01 = mid(p[0], p[1]), m12 = mid(p[1], p[2]), m23 = mid(p[2], p[3]), m30 = mid(p[3], p[0]);
        const std::array<VectorPoint, 13> ellipse = {
            m01, mid(m01, p[1]), mid(m12, p[1]), m12, mid(m12, p[2]), mid(m23, p[2]),
            m23, mid(m23, p[3]), mid(m30, p[3]), m30, mid(m30, p[0]), mid(m01, p[0]),
            m01};
        w.poly(PolyType::ClosedBezier, ellipse);
    } else {
        w.poly(PolyType::Polygon, p);
    }
    return symbol ? Flow::Continue : w.groupBreak();
}

// A curve object: its sub-paths, each a polyline or a Bézier chain, in 128-point records. The progress is final
// before every break, so that a read step stopped there takes the object up at the next point.
Flow FreelanceFilter::curve(const vector::VectorWriter& w, std::span<const BYTE> data, ObjectProgress& p, bool begun,
                            bool symbol) {
    Fields f(data);
    const Head h = objectHead(f, symbol);
    if (!begun) sendPenAndBrush(w, h);
    f.u16();
    const WORD declared = f.u16();
    const bool isPath = (f.u8() & 1) != 0;
    f.skip(2);
    const VectorPoint first = f.point(h.wide);
    VectorRect box;
    box.left = f.s16();
    box.top = f.s16();
    box.right = f.s16();
    box.bottom = f.s16();
    // Sub-paths and points only as far as the data holds them.
    const std::size_t table = f.offset();
    const std::size_t subpaths = std::min<std::size_t>(declared, f.left() / 3);
    const std::size_t pointsAt = table + 3 * subpaths;
    const std::size_t pointSize = h.wide ? 8 : 4;
    const std::size_t available = data.size() > pointsAt ? (data.size() - pointsAt) / pointSize : 0;
    const auto pointAt = [&](std::size_t index) {
        f.seek(pointsAt + index * pointSize);
        return f.point(h.wide);
    };
    if (!begun && isPath) w.beginPath(box);

    std::size_t before = 0;  // points of the file taken by earlier sub-paths
    for (std::size_t j = 0; j < subpaths; ++j) {
        f.seek(table + 3 * j);
        const WORD count = f.u16();
        const bool bezier = (f.u8() & 1) != 0;
        const std::size_t own = std::min<std::size_t>(std::size_t{count} * (bezier ? 3 : 1), available - before);
        if (j < p.subpath) {
            before += own;
            continue;
        }
        // Each sub-path begins where the one before ended, the first at the object's first point.
        const VectorPoint start = before == 0 ? first : pointAt(before - 1);
        const std::size_t total = std::min<std::size_t>(own + 1, 0xFFFF);
        if (p.written == 0) {
            w.object(SOVO_BEGINPOLY,
                     VectorBeginPoly{bezier ? PolyType::Bezier : PolyType::Polyline, static_cast<WORD>(total)});
        }
        while (p.written < total) {
            std::array<VectorPoint, kVectorBatchPoints> batch;
            const std::size_t n = std::min(kVectorBatchPoints, total - p.written);
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t index = p.written + k;
                batch[k] = index == 0 ? start : pointAt(before + index - 1);
            }
            out.vectorObject(SOVO_POINTS, static_cast<WORD>(n * sizeof(VectorPoint)), batch.data());
            p.written = static_cast<WORD>(p.written + n);
            if (p.written < total && !symbol && w.groupBreak() == Flow::Stop) return Flow::Stop;
        }
        w.empty(SOVO_ENDPOLY);
        before += own;
        p.subpath = static_cast<WORD>(j + 1);
        p.written = 0;
        if (!symbol && w.groupBreak() == Flow::Stop) return Flow::Stop;
    }
    lookAhead(w);
    if (isPath) {
        w.endPath();
        w.drawPath(kPathOutline | kPathFill);
    }
    p = ObjectProgress{};
    return symbol ? Flow::Continue : w.groupBreak();
}

// The objects of the page's layout, from its named layout record to the next page or layout.
Flow FreelanceFilter::layout(const vector::VectorWriter& w) {
    if (saved.layoutKind == -1) {
        saved.pageStart = false;
        return Flow::Continue;
    }
    if (saved.layoutSeek) {
        saved.layoutSeek = false;
        const long at = saved.layoutKind == 1 ? saved.scan.titleLayout : saved.scan.basicLayout;
        if (at < 0) {  // a layout the file does not define draws nothing
            saved.pageStart = false;
            return Flow::Continue;
        }
        in.seek(at);
    }
    for (;;) {
        const Record r = nextRecord();
        if (r.type == kPage || r.type == kLayout || r.type == kEndDrawing || r.type == kEndOfFile) break;
        const long next = in.tell() + r.length;
        if (r.type == kShape || r.type == kShape2 || r.type == kCurve) {
            if (drawObject(w, r, false) == Flow::Stop) return Flow::Stop;
            continue;
        }
        in.seek(next);
    }
    in.seek(saved.afterPage);
    saved.pageStart = false;
    return Flow::Continue;
}

// Charts

void FreelanceFilter::ChartRecords::nextRecord() {
    start_ = f_.in.tell();
    record_ = f_.nextRecord();
}

// The chart sizes its texts by the current font, which text blocks send with the height negated.
ChartOutput FreelanceFilter::chartOutput(const vector::VectorWriter& w, vector::VectorState& current) const {
    current = saved.state;
    current.font = saved.text.font;
    current.present |= vector::VectorState::kFont;
    return ChartOutput{w, current};
}

void FreelanceFilter::layOutChart() {
    vector::VectorState current;
    chart_.layOutArea(chartInput_, chartOutput(writer(), current), saved.chart);
}

// True when a break asked to stop before the chart was drawn whole.
bool FreelanceFilter::drawChartStep() {
    vector::VectorState current;
    return chart_.step(chartInput_, chartOutput(writer(), current), saved.chart) == Flow::Stop;
}

// A chunk that starts while a chart is pending, or between its records, needs the chart's state again.
void FreelanceFilter::seek() {
    in.seek(saved.position);
    if (saved.chart.rebuildOnSeek()) chart_.rebuild(chartInput_, saved.chart);
}

// The read loop

void FreelanceFilter::read() {
    const vector::VectorWriter w = writer();
    w.resend();
    if (saved.object.type != 0) {
        const std::vector<BYTE> data = load(saved.object.body, saved.object.record);
        const Flow flow =
            saved.object.type == kCurve ? curve(w, data, saved.object, true, false) : textBlock(w, data, true);
        if (flow == Flow::Stop) return;
    }
    vector::VectorState current;
    if (saved.chart.pending() && chart_.step(chartInput_, chartOutput(w, current), saved.chart) == Flow::Stop) {
        return;
    }
    if (saved.pageStart && layout(w) == Flow::Stop) return;
    for (;;) {
        const long at = in.tell();
        const Record r = nextRecord();
        const long next = in.tell() + r.length;
        switch (r.type) {
            case kPage:
            case kLayout:
                in.seek(at);
                defaults();
                out.putBreak(BreakType::EndOfSection);
                return;
            case kEndDrawing:
            case kEndOfFile:
                out.putBreak(BreakType::EndOfFile);
                return;
            case kStyleCount:
                saved.scan.styleCount = in.u16leOrFF();
                if (saved.scan.firstStyle < 0) saved.scan.firstStyle = next;
                break;
            case kShape:
            case kShape2:
            case kCurve:
            case kTextBlock:
                if (drawObject(w, r, false) == Flow::Stop) return;
                continue;
            case kBorderOn:
                w.pen(VectorPenStyle::Solid, 5, kBlack);
                w.brush(VectorBrushStyle::Hollow, 0);
                saved.border = true;
                break;
            case kBorderOff:
                saved.border = false;
                break;
            case kChartBegin:
                chartInput_.current(at, r);
                chart_.begin(chartInput_, saved.chart);
                continue;
            case kChartData:
                chartInput_.current(at, r);
                chart_.data(chartInput_, saved.chart);
                continue;
            case kChartEnd:
                chartInput_.current(at, r);
                if (chart_.end(chartInput_, chartOutput(w, current), saved.chart) == Flow::Stop) return;
                continue;
            default:
                break;
        }
        in.seek(next);
    }
}

}  // namespace vistrel::freelance

namespace {

using Frame = vistrel::frame::Routines<vistrel::freelance::FreelanceFilter>;

// Runs one exported routine as the frame runs a read step: damage ends in a bail-out, never in the host.
template <class Step>
void exported(vistrel::VwInstance* instance, Step step) {
    vistrel::freelance::FreelanceFilter& f = Frame::self(instance);
    Frame::guarded(f, [&] { step(f); });
}

}  // namespace

// The routines that the module exports by name beside the frame's. A word read past the end of the file is
// 0xFFFF; a double word is its low word and its high word, both unsigned, as the chart's flag words need.
extern "C" VISTREL_EXPORT vistrel::WORD GETINT(vistrel::HFILE, vistrel::VwInstance* instance) {
    vistrel::WORD word = 0xFFFF;
    exported(instance, [&](auto& f) { word = f.nextWord(); });
    return word;
}
extern "C" VISTREL_EXPORT vistrel::DWORD GETLONG(vistrel::HFILE, vistrel::VwInstance* instance) {
    vistrel::DWORD value = 0xFFFFFFFF;
    exported(instance, [&](auto& f) { value = f.nextDoubleWord(); });
    return value;
}
extern "C" VISTREL_EXPORT vistrel::WORD GETCHTDATA(vistrel::WORD count, vistrel::WORD id,
                                                   vistrel::VwInstance* instance) {
    exported(instance, [&](auto& f) { f.chartItem(count, id); });
    return 0;
}
extern "C" VISTREL_EXPORT void SETUPCHARTAREA(vistrel::VwInstance* instance) {
    exported(instance, [](auto& f) { f.layOutChart(); });
}
extern "C" VISTREL_EXPORT vistrel::WORD SOCHARTDONE(vistrel::VwInstance* instance) {
    bool stopped = false;
    exported(instance, [&](auto& f) { stopped = f.drawChartStep(); });
    return stopped ? 1 : 0;
}

VISTREL_FILTER(vistrel::freelance::FreelanceFilter)
