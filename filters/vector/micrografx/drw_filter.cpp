// RF67DRW shows a Micrografx drawing as one vector section.
//
// The file begins 01 FF and a version byte; records follow from offset 9: a length byte (255: a low-first word
// follows), a type byte and the data, which from version 2 on is run-length coded (FF, a count, a value). Drawing
// objects come as a record 7 with a common header (type, style, offsets, box, angle, scaling, pen colour) and the
// type's own data; the points of point objects follow in a record 6, the characters of a text in a record 8 and
// the lines of paragraph text in records 31 and 34. Groups, paths and clip groups hold a count of members, which
// the filter counts down as members are drawn, closing each bracket after its last.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "filters/common/vector/vector_writer.h"
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr long kFirstRecord = 9;
constexpr std::size_t kMostGroups = 16;
constexpr std::size_t kMostPaths = 24;
constexpr std::size_t kMostFonts = 15;
constexpr std::size_t kPointBatch = 128;
constexpr std::size_t kMostFaceName = 31;

enum RecordType : BYTE {
    kFaceName = 2,
    kPoints = 6,
    kObject = 7,
    kCharacters = 8,
    kFontEntry = 21,
    kBox = 14,
    kBackground = 1,
    kSize = 27,
    kParagraphLine = 31,
    kHeaderVersion = 33,
    kParagraphText = 34,
    kEnd = 254,
};

enum ObjectType : BYTE {
    kArc = 0,
    kPolygon = 1,
    kGroup = 2,
    kEllipse = 3,
    kText = 5,
    kLine = 6,
    kPolyline = 8,
    kPie = 9,
    kRectangle = 10,
    kRoundRect = 11,
    kChord = 13,
    kArcReverse = 14,
    kClosedCurve = 15,
    kClosedSpline = 16,
    kPath = 17,
    kOpenCurve = 18,
    kOpenSpline = 19,
    kPath20 = 20,
    kBezier = 23,
    kClosedBezier = 24,
    kParagraph = 25,
    kClipGroup = 27,
    kPath28 = 28,
    kParagraph29 = 29,
};

// A path on the stack: its object type and the pen and brush to send again when the outermost one ends.
struct OpenPath {
    BYTE type = 0;
    BYTE membersLeft = 0;
    VectorPen pen;
    VectorBrush brush;
};

struct FontEntry {
    BYTE id = 0;
    VectorFont font;
};

// A clip group's header, kept from its path until the path ends and the group opens.
struct ClipGroup {
    WORD members = 0;
    VectorRect bounds;
    WORD transformCount = 0;
    std::array<TransformEntry, 2> transforms{};
};

struct SaveData {
    long position = 0;
    WORD repeatLeft = 0;  // of the run-length pair being given out
    BYTE repeatValue = 0;
    WORD recordLeft = 0;       // data bytes of a record 6 still to be read
    WORD pointsLeft = 0;       // of the current object
    bool pointsBegun = false;  // the point list of the current record 6 has been opened
    BYTE objectType = 0;
    std::array<WORD, kMostGroups> groupMembersLeft{};
    std::array<bool, kMostGroups> clipGroup{};  // the group was opened by a clip group
    BYTE groups = 0;
    std::array<OpenPath, kMostPaths> paths{};
    BYTE pathsOpen = 0;
    ClipGroup clip;
    bool resetTransforms = false;  // attribute transforms were sent for the current object
    WORD headerVersion = 0;        // from record 33
    WORD fontCount = 0;
    std::array<FontEntry, kMostFonts> fonts{};
    VectorPoint textAt;  // where the next text of a text object goes
    WORD textAlign = 0;
    WORD linesLeft = 0;  // of the paragraph text object
    SHORT paragraphHeight = 0;
    SHORT paragraphAngle = 0;  // of the paragraph text object
    vector::VectorState state;
};

// Little-endian fields of a record's data, read through a bounded view; past the end they read 0.
class Fields {
public:
    explicit Fields(std::span<const BYTE> data) : data_(data) {}
    BYTE u8() { return at_ < data_.size() ? data_[at_++] : (at_++, BYTE{0}); }
    SHORT s16() {
        const BYTE low = u8();
        return static_cast<SHORT>(low | (u8() << 8));
    }
    DWORD u32() {
        const auto low = static_cast<WORD>(s16());
        return low | (static_cast<DWORD>(static_cast<WORD>(s16())) << 16);
    }
    VectorPoint point() {
        const SHORT x = s16();
        return {x, s16()};
    }
    DWORD colour() {
        const BYTE red = u8(), green = u8(), blue = u8();
        u8();
        return red | (green << 8) | (DWORD{blue} << 16);
    }
    void skip(std::size_t n) { at_ += n; }
    void seek(std::size_t at) { at_ = at; }
    std::size_t offset() const { return at_; }
    std::size_t size() const { return data_.size(); }
    std::span<const BYTE> rest() const { return at_ < data_.size() ? data_.subspan(at_) : std::span<const BYTE>{}; }

private:
    std::span<const BYTE> data_;
    std::size_t at_ = 0;
};

// The object header that every record 7 begins with.
struct ObjectHeader {
    BYTE type = 0;
    BYTE style = 0;
    SHORT dx = 0, dy = 0;
    SHORT x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    SHORT angle = 0;
    SHORT sx = 0, sy = 0;
    DWORD penColour = 0;
    SHORT w() const { return static_cast<SHORT>(x2 - x1); }
    SHORT h() const { return static_cast<SHORT>(y2 - y1); }
};
constexpr std::size_t kHeaderSize = 34;
constexpr std::size_t kTypeDataSize = 21;
// From this version of the object headers on, the line record of paragraph text is made of WORDs.
constexpr WORD kParagraphLineWords = 5;

bool isTextObject(BYTE type) {
    return type == kText || type == kParagraph || type == kParagraph29;
}

PolyType polyTypeOf(BYTE type, bool& drawn) {
    drawn = true;
    switch (type) {
        case kPolygon:
            return PolyType::Polygon;
        case kPolyline:
        case kClipGroup:
        case kPath28:
            return PolyType::Polyline;
        case kClosedSpline:
            return PolyType::ClosedSpline;
        case kOpenSpline:
            return PolyType::Spline;
        case kBezier:
            return PolyType::Bezier;
        case kClosedBezier:
            return PolyType::ClosedBezier;
        default:
            drawn = false;
            return PolyType::Polyline;
    }
}

VectorPenStyle penStyleOf(BYTE style) {
    switch (style & 7) {
        case 1:
            return VectorPenStyle::Dash;
        case 2:
            return VectorPenStyle::Dot;
        case 3:
        case 4:
            return VectorPenStyle::DashDot;
        case 5:
            return VectorPenStyle::None;
        default:
            return VectorPenStyle::Solid;
    }
}

// The text flags of record 31 and paragraph runs: bold, italic, strike-out, underline.
void applyTextFlags(VectorFont& font, BYTE flags) {
    font.weight = (flags & 1) ? 700 : 400;
    font.italic = (flags >> 1) & 1;
    font.strikeOut = (flags >> 2) & 1;
    font.underline = (flags >> 3) & 1;
}

class DrwFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MicrografxProduct), FormatClass::Vector, "Micrografx Graphics Format"}};

    OpenResult open(FormatId) {
        in.seek(0);
        const int first = in.get(), second = in.get(), version = in.get();
        if (first != 1 || second != 255 || version < 0) return OpenResult::BadFile;
        runLength_ = version > 1;
        return OpenResult::Ok;
    }

    void section() {
        saved = SaveData{};
        VectorHeader h;
        h.left = 0;
        h.top = 0;
        h.right = 3836;
        h.bottom = 5035;
        h.unitsX = h.unitsY = 480;
        h.flags = kVectorFreeColours;
        h.background = 0x00FFFFFF;
        scanHeader(h);
        out.putSectionType(SectionType::Vector);
        const vector::VectorWriter w(out, saved.state);
        w.header(h);
        // Kept as state and sent at the start of every step: no chunk is open yet.
        saved.state.font.quality = 1;
        saved.state.present |= vector::VectorState::kFont;
        saved.position = kFirstRecord;
        saved.repeatLeft = 0;
        in.seek(kFirstRecord);
    }

    void read() {
        const vector::VectorWriter w(out, saved.state);
        w.resend();
        if (saved.pointsLeft > 0 || saved.recordLeft > 0) {
            if (points(w) == Flow::Stop) return;
        }
        w.bkMode(VectorBkMode::Transparent);
        for (;;) {
            std::optional<Record> record = nextRecord();
            if (!record) break;
            if (act(w, *record) == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    struct Record {
        BYTE type = 0;
        WORD length = 0;
    };

    // Records

    std::optional<Record> nextRecord() {
        const int first = in.get();
        if (first < 0) return std::nullopt;
        int length = first;
        if (first == 255) {
            const int low = in.get(), high = in.get();
            if (high < 0) return std::nullopt;
            length = low | (high << 8);
        }
        const int type = in.get();
        if (type < 0) return std::nullopt;
        return Record{static_cast<BYTE>(type), static_cast<WORD>(length)};
    }

    // A data byte: run-length coded from version 2 on; -1 at the end of the file.
    int dataByte() {
        if (!runLength_) return in.get();
        for (;;) {
            if (saved.repeatLeft > 0) {
                --saved.repeatLeft;
                return saved.repeatValue;
            }
            const int b = in.get();
            if (b != 255) return b;
            const int count = in.get(), value = in.get();
            if (value < 0) return -1;
            saved.repeatLeft = static_cast<WORD>(count);
            saved.repeatValue = static_cast<BYTE>(value);
        }
    }

    // The whole data of a record; shorter where the file ends.
    std::vector<BYTE> data(const Record& r) {
        std::vector<BYTE> bytes;
        bytes.reserve(r.length);
        for (WORD i = 0; i < r.length; ++i) {
            const int b = dataByte();
            if (b < 0) break;
            bytes.push_back(static_cast<BYTE>(b));
        }
        return bytes;
    }

    // The header scan: the background and the drawing's size, from the records before the first that draws.
    void scanHeader(VectorHeader& h) {
        in.seek(kFirstRecord);
        saved.repeatLeft = 0;
        for (;;) {
            const std::optional<Record> r = nextRecord();
            if (!r) return;
            const std::vector<BYTE> bytes = data(*r);
            Fields f(bytes);
            switch (r->type) {
                case kBackground:
                    h.background = f.colour();
                    break;
                case kBox:
                    box(h, f);
                    break;
                case kSize: {
                    const SHORT width = f.s16(), height = f.s16();
                    h.right = static_cast<SHORT>(h.left + width);
                    h.bottom = static_cast<SHORT>(h.top + height);
                    return;
                }
                case kPoints:
                case kObject:
                case kCharacters:
                case 20:
                case kParagraphLine:
                case kParagraphText:
                case kEnd:
                    return;
                default:
                    break;
            }
        }
    }

    // The drawing's box: x, y, width and height, as DWORDs in a 16-byte record and as WORDs in the 8-byte record
    // the drawing programs write.
    static void box(VectorHeader& h, Fields& f) {
        const bool wide = f.size() >= 16;
        const auto field = [&] { return wide ? f.u32() : static_cast<WORD>(f.s16()); };
        const DWORD x = field(), y = field(), width = field(), height = field();
        h.left = static_cast<SHORT>(x);
        h.top = static_cast<SHORT>(y);
        h.right = static_cast<SHORT>(x + width);
        h.bottom = static_cast<SHORT>(y + height);
    }

    Flow act(const vector::VectorWriter& w, const Record& r) {
        if (r.type == kPoints) {
            saved.recordLeft = r.length;
            saved.pointsLeft = static_cast<WORD>(r.length / 4);
            return points(w);
        }
        const std::vector<BYTE> bytes = data(r);
        Fields f(bytes);
        switch (r.type) {
            case kFaceName:
                faceName(w, f);
                break;
            case kObject:
                return object(w, f);
            case kCharacters:
                return characters(w, f);
            case kFontEntry:
                fontEntry(f);
                break;
            case kParagraphLine:
                paragraphLine(w, f);
                break;
            case kHeaderVersion:
                saved.headerVersion = static_cast<WORD>(f.s16());
                break;
            case kParagraphText:
                return paragraphText(w, f);
            case kEnd:
                out.putBreak(BreakType::EndOfFile);
                return Flow::Stop;
            default:
                break;  // kept values no drawing uses, and records we do not know
        }
        return Flow::Continue;
    }

    // Attributes

    void faceName(const vector::VectorWriter& w, Fields& f) {
        VectorFont font = saved.state.font;
        std::fill(std::begin(font.faceName), std::end(font.faceName), '\0');
        const std::span<const BYTE> name = f.rest();
        for (std::size_t i = 0; i < name.size() && i < kMostFaceName && name[i] != 0; ++i)
            font.faceName[i] = static_cast<char>(name[i]);
        w.font(font);
    }

    void fontEntry(Fields& f) {
        FontEntry entry;
        entry.id = f.u8();
        VectorFont& font = entry.font;
        font.height = f.s16();
        font.width = f.s16();
        font.escapement = f.s16();
        font.orientation = f.s16();
        font.weight = f.s16();
        font.italic = f.u8();
        font.underline = f.u8();
        font.strikeOut = f.u8();
        font.charSet = f.u8();
        font.outPrecision = f.u8();
        font.clipPrecision = f.u8();
        font.quality = f.u8();
        font.pitchAndFamily = f.u8();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < 32; ++i) {
            const BYTE c = f.u8();
            if (c == 0) break;
            if (c >= 33 && c <= 125 && kept < kMostFaceName) font.faceName[kept++] = static_cast<char>(c);
        }
        if (saved.fontCount < kMostFonts) saved.fonts[saved.fontCount++] = entry;
    }

    // The font of a table entry by id; the first entry when none has it.
    VectorFont fontById(BYTE id) const {
        for (WORD i = 0; i < saved.fontCount; ++i) {
            if (saved.fonts[i].id == id) return saved.fonts[i].font;
        }
        return saved.fontCount > 0 ? saved.fonts[0].font : saved.state.font;
    }

    // Objects

    ObjectHeader readHeader(Fields& f) {
        ObjectHeader o;
        o.type = f.u8();
        o.style = f.u8();
        o.dx = f.s16();
        o.dy = f.s16();
        o.x1 = f.s16();
        o.y1 = f.s16();
        o.x2 = f.s16();
        o.y2 = f.s16();
        o.angle = f.s16();
        o.sx = f.s16();
        o.sy = f.s16();
        o.penColour = f.colour();
        return o;
    }

    // The extension of a long object record: a byte, a DWORD, the pen width, two bytes, then where the object's
    // own origin lies from the top left of its box (cx, cy). The object's points are about that origin: it is
    // turned by the header's angle about it, and the origin placed at (dx + cx, dy + cy). The pen width is written
    // once more behind them, then the pen's reach beyond the points on each side.
    struct Extension {
        SHORT penWidth = 1;
        SHORT cx = 0, cy = 0;
    };

    std::optional<Extension> extension(Fields& f) const {
        if (saved.headerVersion < 2 || f.size() <= 67) return std::nullopt;
        f.seek(kHeaderSize + kTypeDataSize);
        Extension e;
        f.u8();
        f.u32();
        e.penWidth = f.s16();
        f.skip(2);
        e.cx = f.s16();
        e.cy = f.s16();
        return e;
    }

    // The header's offset and scaling as one entry; empty when it does neither.
    static std::optional<TransformEntry> placement(const ObjectHeader& o) {
        TransformEntry t = scaling(o);
        if (o.dx != 0) {
            t.flags |= kTransformOffsetX;
            t.offsetX = o.dx;
        }
        if (o.dy != 0) {
            t.flags |= kTransformOffsetY;
            t.offsetY = o.dy;
        }
        if (t.flags == 0) return std::nullopt;
        return t;
    }

    // The header's scaling: the box's size over the size of the points it holds (the box's size plus sx, sy).
    static TransformEntry scaling(const ObjectHeader& o) {
        TransformEntry t;
        if (o.sx != 0 && o.w() + o.sx != 0) {
            t.flags |= kTransformXX;
            t.xxDiv = static_cast<SHORT>(o.w() + o.sx);
            t.xxMul = o.w();
        }
        if (o.sy != 0 && o.h() + o.sy != 0) {
            t.flags |= kTransformYY;
            t.yyDiv = static_cast<SHORT>(o.h() + o.sy);
            t.yyMul = o.h();
        }
        return t;
    }

    // The transforms of an object with an extension that turns or moves its origin: its scaling, then the turn
    // about the origin and the move of the origin to its place in the box.
    static std::size_t turned(const ObjectHeader& o, const Extension& e, std::array<TransformEntry, 2>& list) {
        std::size_t count = 0;
        if (const TransformEntry s = scaling(o); s.flags != 0) list[count++] = s;
        TransformEntry& r = list[count++];
        r.flags = kTransformRotation | kTransformOffsetX | kTransformOffsetY;
        r.offsetX = static_cast<SHORT>(o.dx + e.cx);
        r.offsetY = static_cast<SHORT>(o.dy + e.cy);
        r.angle = o.angle;
        return count;
    }

    bool inPath() const { return saved.pathsOpen > 0; }

    // The brush of the fill byte and the colour after it.
    static VectorBrush brushOf(Fields& f) {
        const BYTE fill = f.u8();
        VectorBrush b;
        b.colour = f.colour();
        if (fill < 16) {
            b.style = static_cast<WORD>(VectorBrushStyle::Hollow);
        } else if (fill >= 0xC0 && fill <= 0xCF) {
            b.style = static_cast<WORD>(VectorBrushStyle::Hatched);
            b.hatch = fill >= 0xC1 && fill <= 0xC5 ? static_cast<WORD>(fill - 0xC0) : WORD{0};
        } else {
            b.style = static_cast<WORD>(VectorBrushStyle::Solid);
        }
        return b;
    }

    Flow object(const vector::VectorWriter& w, Fields& f) {
        const ObjectHeader o = readHeader(f);
        saved.objectType = o.type;
        const std::optional<Extension> ext = extension(f);
        f.seek(kHeaderSize);

        std::array<TransformEntry, 2> list{};
        std::size_t count = 0;
        const bool text = isTextObject(o.type);
        if (ext && !text && (ext->cx != 0 || ext->cy != 0 || o.angle != 0)) {
            count = turned(o, *ext, list);
        } else if (const std::optional<TransformEntry> t = placement(o)) {
            list[count++] = *t;
        }
        const VectorPen pen{static_cast<WORD>(penStyleOf(o.style)), ext ? ext->penWidth : SHORT{1}, 0, o.penColour};
        if (!text && !inPath()) w.pen(pen);
        const std::span<const TransformEntry> transforms(list.data(), count);
        const VectorRect box{o.x1, o.y1, static_cast<SHORT>(o.x1 + o.w()), static_cast<SHORT>(o.y1 + o.h())};
        switch (o.type) {
            case kArc:
            case kPie:
            case kChord:
            case kArcReverse:
                return drawn(
                    w, transforms, [&] { arc(w, o, f); }, o.type == kPie || o.type == kChord);
            case kGroup: {
                f.u32();
                openGroup(w, static_cast<WORD>(f.s16()), box, transforms, false);
                return Flow::Continue;
            }
            case kEllipse:
            case kRectangle:
            case kRoundRect:
                return drawn(
                    w, transforms, [&] { shape(w, o, f); }, true);
            case kLine:
                return drawn(w, transforms, [&] {
                    const VectorPoint a = f.point(), b = f.point();
                    w.line(b, a);
                });
            case kClosedCurve:
            case kOpenCurve:
                return drawn(
                    w, transforms, [&] { curve(w, o, f); }, o.type == kClosedCurve);
            case kPath:
            case kPath20:
            case kClipGroup:
            case kPath28:
                openPath(w, o, pen, f, box, transforms);
                return Flow::Continue;
            case kText:
                textObject(o, f, ext);
                if (!transforms.empty()) w.transforms(transforms);
                saved.resetTransforms = !transforms.empty();
                return Flow::Continue;
            case kParagraph:
            case kParagraph29:
                paragraphObject(w, o, f, ext);
                return Flow::Continue;
            case 4:
            case 7:
            case 12:
            case 21:
            case 22:
            case 26:
                return Flow::Continue;
            default:
                pointObject(w, f, transforms);
                return Flow::Continue;
        }
    }

    // Draws an object between its transforms, updates the nesting and ends with a break.
    template <class Draw>
    Flow drawn(const vector::VectorWriter& w, std::span<const TransformEntry> transforms, Draw draw,
               bool closesSubpath = false) {
        if (!transforms.empty()) w.transforms(transforms);
        draw();
        return afterObject(w, !transforms.empty(),
                           closesSubpath && inPath() && saved.paths[saved.pathsOpen - 1].type == kPath);
    }

    Flow afterObject(const vector::VectorWriter& w, bool transformed, bool closesSubpath) {
        if (transformed) {
            TransformEntry inert;
            inert.flags = kTransformNoOp;
            w.transforms(std::span<const TransformEntry>(&inert, 1));
        }
        if (closesSubpath) w.closeSubpath();
        memberDrawn(w);
        return w.groupBreak();
    }

    void arc(const vector::VectorWriter& w, const ObjectHeader& o, Fields& f) {
        w.brush(brushOf(f));
        VectorArc a;
        a.start = f.point();
        a.end = f.point();
        const VectorPoint c1 = f.point(), c2 = f.point();
        a.bounds = {c1.x, c1.y, c2.x, c2.y};
        const WORD id = o.type == kArc     ? SOVO_ARC
                        : o.type == kPie   ? SOVO_PIE
                        : o.type == kChord ? SOVO_CHORD
                                           : SOVO_ARCREVERSE;
        w.arc(id, a);
    }

    void shape(const vector::VectorWriter& w, const ObjectHeader& o, Fields& f) {
        w.brush(brushOf(f));
        const VectorPoint a = f.point(), b = f.point();
        const VectorRect r{a.x, a.y, b.x, b.y};
        if (o.type == kEllipse) {
            w.ellipse(r);
        } else if (o.type == kRectangle) {
            w.rectangle(r);
        } else {
            const SHORT corner = saved.headerVersion >= 2 ? f.s16() : SHORT{1000};
            const int w3 = std::abs(b.x - a.x) / 3, h3 = std::abs(b.y - a.y) / 3;
            const auto radius = static_cast<WORD>(std::max(0, std::min({w3, h3, static_cast<int>(corner)})));
            w.roundRect(r, radius, radius);
        }
    }

    void curve(const vector::VectorWriter& w, const ObjectHeader& o, Fields& f) {
        const VectorBrush brush = brushOf(f);
        if (o.type == kClosedCurve) w.brush(brush);
        const std::array<VectorPoint, 3> points{f.point(), f.point(), f.point()};
        w.poly(o.type == kClosedCurve ? PolyType::ClosedSpline : PolyType::Spline, points);
    }

    // Point objects: their points follow in a record 6.
    void pointObject(const vector::VectorWriter& w, Fields& f, std::span<const TransformEntry> transforms) {
        w.brush(brushOf(f));
        if (!transforms.empty()) w.transforms(transforms);
        saved.resetTransforms = !transforms.empty();
    }

    // Reads the points of a record 6 in batches of 128, a break after each.
    Flow points(const vector::VectorWriter& w) {
        bool drawn = false;
        const PolyType kind = polyTypeOf(saved.objectType, drawn);
        if (drawn && !std::exchange(saved.pointsBegun, true)) {
            w.object(SOVO_BEGINPOLY, VectorBeginPoly{kind, saved.pointsLeft});
        }
        while (saved.pointsLeft > 0) {
            std::array<VectorPoint, kPointBatch> batch;
            std::size_t n = 0;
            while (n < kPointBatch && saved.pointsLeft > 0) {
                std::array<int, 4> b{};
                for (int& v : b) v = dataByte();
                saved.recordLeft = static_cast<WORD>(saved.recordLeft - 4);
                --saved.pointsLeft;
                if (b[3] < 0) {
                    saved.pointsLeft = 0;
                    break;
                }
                batch[n++] = {static_cast<SHORT>(b[0] | (b[1] << 8)), static_cast<SHORT>(b[2] | (b[3] << 8))};
            }
            if (drawn && n > 0) {
                out.vectorObject(SOVO_POINTS, static_cast<WORD>(n * sizeof(VectorPoint)), batch.data());
            }
            if (saved.pointsLeft > 0 && drawn && w.groupBreak() == Flow::Stop) return Flow::Stop;
        }
        for (; saved.recordLeft > 0; --saved.recordLeft) {
            if (dataByte() < 0) break;
        }
        saved.recordLeft = 0;
        saved.pointsBegun = false;
        if (!drawn) return Flow::Continue;
        w.empty(SOVO_ENDPOLY);
        const BYTE type = saved.objectType;
        const bool closes = inPath() && (type == kPolygon || type == kClosedSpline || type == kClosedBezier);
        const bool transformed = std::exchange(saved.resetTransforms, false);
        return afterObject(w, transformed, closes);
    }

    // Text

    // A text object's data: a WORD, the font id (a byte), the count, height and width, a WORD, the position, a
    // WORD and the alignment byte.
    void textObject(const ObjectHeader& o, Fields& f, const std::optional<Extension>& ext) {
        f.s16();
        const BYTE id = f.u8();
        f.s16();
        const SHORT height = f.s16(), width = f.s16();
        f.s16();
        VectorPoint at = f.point();
        f.s16();
        const BYTE align = f.u8();
        VectorFont font = fontById(id);
        font.height = height;
        font.width = width;
        font.escapement = font.orientation = o.angle;
        applyTextFlags(font, o.style);
        saved.state.font = font;
        saved.state.present |= vector::VectorState::kFont;
        WORD ta = (align & 3) == 1 ? 6 : (align & 3) == 2 ? 2 : 0;
        const int vertical = (align >> 2) & 7;
        if (vertical == 1 || vertical == 2) ta |= 8;
        if (vertical == 4) ta |= 24;
        if (ext) {
            at.x = static_cast<SHORT>(at.x + ext->cx);
            at.y = static_cast<SHORT>(at.y + ext->cy);
        }
        saved.textAt = at;
        saved.textAlign = ta;
    }

    Flow characters(const vector::VectorWriter& w, Fields& f) {
        w.font(saved.state.font);
        const std::span<const BYTE> chars = f.rest();
        w.textOut(saved.textAt, saved.textAlign,
                  std::string_view(reinterpret_cast<const char*>(chars.data()), chars.size()));
        return afterObject(w, std::exchange(saved.resetTransforms, false), false);
    }

    void paragraphObject(const vector::VectorWriter& w, const ObjectHeader& o, Fields& f,
                         const std::optional<Extension>& ext) {
        w.textColour(o.penColour);
        f.s16();
        f.s16();
        VectorPoint at = f.point();
        at.x = static_cast<SHORT>(at.x + o.dx);
        at.y = static_cast<SHORT>(at.y + o.dy);
        if (ext) {
            at.x = static_cast<SHORT>(at.x + ext->cx);
            at.y = static_cast<SHORT>(at.y + ext->cy);
        }
        saved.textAt = at;
        saved.paragraphAngle = o.angle;
    }

    void paragraphLine(const vector::VectorWriter& w, Fields& f) {
        if (saved.headerVersion >= kParagraphLineWords) {
            paragraphLineInWords(w, f);
            return;
        }
        const BYTE align = f.u8();
        f.s16();
        f.s16();
        const BYTE id = static_cast<BYTE>(f.s16());
        const SHORT angle = f.s16();
        const BYTE flags = f.u8();
        f.s16();
        const SHORT height = f.s16();
        const WORD lines = static_cast<WORD>(f.s16());
        saved.textAlign = paragraphAlign(align);
        VectorFont font = fontById(id);
        font.escapement = font.orientation = angle;
        applyTextFlags(font, flags);
        font.width = 0;
        font.height = height;
        saved.paragraphHeight = height;
        w.font(font);
        saved.linesLeft = lines;
    }

    // The line record of later object headers: WORDs of the alignment, two we do not use, the font id, one we do
    // not use, the character height and the line count. The text turns with its object and takes the weight of
    // its font entry; the entry's underline and italic bytes are not kept reliably by the programs (letters stand
    // there), so the text is upright and plain.
    void paragraphLineInWords(const vector::VectorWriter& w, Fields& f) {
        const WORD align = static_cast<WORD>(f.s16());
        f.s16();
        f.s16();
        const BYTE id = static_cast<BYTE>(f.s16());
        f.s16();
        const SHORT height = f.s16();
        const WORD lines = static_cast<WORD>(f.s16());
        saved.textAlign = paragraphAlign(align);
        VectorFont font = fontById(id);
        font.escapement = font.orientation = saved.paragraphAngle;
        applyTextFlags(font, font.weight >= 600 ? 1 : 0);
        font.width = 0;
        font.height = static_cast<SHORT>(-height);
        saved.paragraphHeight = height;
        w.font(font);
        saved.linesLeft = lines;
    }

    static WORD paragraphAlign(WORD align) { return align == 4 || align == 8 ? 8 : align == 16 ? 24 : 0; }

    Flow paragraphText(const vector::VectorWriter& w, Fields& f) {
        while (f.offset() + 3 <= f.size()) {
            const BYTE kind = f.u8();
            const auto length = static_cast<WORD>(f.s16());
            const std::size_t end = f.offset() + length;
            if (kind == 1) {
                const BYTE id = static_cast<BYTE>(f.s16());
                const BYTE flags = f.u8();
                f.s16();
                const SHORT height = f.s16();
                VectorFont font = fontById(id);
                font.escapement = saved.state.font.escapement;
                font.orientation = saved.state.font.orientation;
                applyTextFlags(font, flags);
                font.height = height;
                saved.paragraphHeight = height;
                w.font(font);
            } else if (kind == 4) {
                const VectorPoint offset = f.point();
                f.u32();
                f.s16();
                f.s16();
                const auto count = static_cast<WORD>(f.s16());
                const std::span<const BYTE> rest = f.rest();
                const std::size_t n =
                    std::min<std::size_t>({count, rest.size(), end > f.offset() ? end - f.offset() : 0});
                const VectorPoint at{static_cast<SHORT>(saved.textAt.x + offset.x),
                                     static_cast<SHORT>(saved.textAt.y + offset.y)};
                w.textOut(at, saved.textAlign, std::string_view(reinterpret_cast<const char*>(rest.data()), n));
                if (saved.linesLeft > 0) --saved.linesLeft;
            } else if (kind == 14) {
                VectorFont font = saved.state.font;
                font.escapement = font.orientation = f.s16();
                w.font(font);
            }
            f.seek(end);
        }
        saved.textAt.y = static_cast<SHORT>(saved.textAt.y + 6 * saved.paragraphHeight / 5);
        if (saved.linesLeft == 0) memberDrawn(w);
        return w.groupBreak();
    }

    // Nesting

    void openGroup(const vector::VectorWriter& w, WORD members, const VectorRect& bounds,
                   std::span<const TransformEntry> transforms, bool clip) {
        if (saved.groups == kMostGroups || members == 0) return;  // not recorded, as for paths
        saved.groupMembersLeft[saved.groups] = members;
        saved.clipGroup[saved.groups] = clip;
        ++saved.groups;
        w.beginGroup(bounds, transforms);
    }

    void openPath(const vector::VectorWriter& w, const ObjectHeader& o, const VectorPen& pen, Fields& f,
                  const VectorRect& box, std::span<const TransformEntry> transforms) {
        const VectorBrush brush = brushOf(f);
        w.brush(brush);
        f.u32();
        const WORD members = static_cast<WORD>(f.s16());
        // A bracket that cannot be recorded, or that holds nothing, is not written: its members belong to the
        // enclosing one.
        if (saved.pathsOpen == kMostPaths || members == 0) return;
        OpenPath& p = saved.paths[saved.pathsOpen++];
        p.type = o.type;
        p.membersLeft = static_cast<BYTE>(std::min<WORD>(members, 255));
        p.pen = pen;
        p.brush = brush;
        if (o.type == kClipGroup) {
            saved.clip.members = members;
            saved.clip.bounds = box;
            saved.clip.transformCount = static_cast<WORD>(transforms.size());
            std::copy(transforms.begin(), transforms.end(), saved.clip.transforms.begin());
        }
        const VectorRect bounds{o.dx, o.dy, static_cast<SHORT>(o.w() + o.dx), static_cast<SHORT>(o.h() + o.dy)};
        w.beginPath(bounds, transforms);
    }

    // A member was drawn: counts it off its innermost bracket and closes every bracket it completes.
    void memberDrawn(const vector::VectorWriter& w) {
        if (inPath() && !pathMemberDrawn(w)) return;
        while (saved.groups > 0) {
            WORD& left = saved.groupMembersLeft[saved.groups - 1];
            if (left > 0) --left;
            if (left > 0) return;
            --saved.groups;
            w.endGroup();
            if (saved.clipGroup[saved.groups]) w.clipMode(0);
        }
    }

    // Gives whether the outermost path ended, which is then a member drawn in the enclosing group.
    bool pathMemberDrawn(const vector::VectorWriter& w) {
        while (saved.pathsOpen > 0) {
            OpenPath& p = saved.paths[saved.pathsOpen - 1];
            if (p.membersLeft > 0) --p.membersLeft;
            if (p.membersLeft > 0) return false;
            const OpenPath ended = p;
            --saved.pathsOpen;
            if (ended.type == kPath) w.closeSubpath();
            w.endPath();
            const bool outermost = saved.pathsOpen == 0;
            if (outermost && ended.type == kPath) {
                w.pen(ended.pen);
                w.brush(ended.brush);
            }
            if (ended.type == kClipGroup) {
                w.drawPath(kPathOutline);
                w.clipMode(1);
                const ClipGroup& c = saved.clip;
                openGroup(w, c.members, c.bounds,
                          std::span<const TransformEntry>(c.transforms.data(), c.transformCount), true);
                return false;
            }
            if (outermost) w.drawPath(kPathOutline | kPathFill);
        }
        return true;
    }

    bool runLength_ = false;  // from the version byte, at open
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::DrwFilter)
