// RF70CGM, Computer Graphics Metafiles in the binary encoding: each picture of the metafile is one vector
// section, its header made from the metafile and picture descriptors, its body turned element by element into
// vector records. Every integer, index, colour index and coordinate is read as one 16-bit word, whatever the
// metafile declares for them; direct colours follow the colour precision.
//
// All the drawing state (pens, brush, font, text and marker attributes, the colour table and the descriptor
// values that decode colours) lives in the save data, so that a chunk made again out of order draws as it did.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "filters/common/vector/vector_writer.h"
#include "filters/frame/exports.h"
#include "filters/vector/cgm/elements.h"

namespace vistrel {
namespace {

using cgm::Element;
using cgm::ElementReader;

constexpr std::size_t kColours = 256;
constexpr SHORT kDefaultUnits = 480;
constexpr WORD kTextOut = SOVO_TEXTOUT;
constexpr WORD kTextRun = SOVO_TEXTRUN;
constexpr long kMostCells = 1 << 16;
constexpr std::size_t kFaceLength = sizeof(VectorFont::faceName) - 1;

// Windows text-alignment flags that TEXT ALIGNMENT picks.
enum TextAlign : WORD { kAlignRight = 2, kAlignCentre = 6, kAlignBottom = 8, kAlignBaseline = 24 };

// What decodes a colour parameter: the descriptor values of the metafile and picture.
struct ColourModel {
    WORD selection = 0;  // 0 indexed, 1 direct
    WORD precision = 16;
    std::array<WORD, 3> minimum{0, 0, 0};
    std::array<WORD, 3> maximum{255, 255, 255};
};

struct SaveData {
    long position = 0;
    vector::VectorState sent;  // the attributes the engine has
    ColourModel colours;
    long fontList = -1;  // file offset of the FONT LIST element
    VectorRect pathBox;
    VectorPen linePen, edgePen;
    bool edgesVisible = true;
    VectorBrush fill{static_cast<WORD>(VectorBrushStyle::Hollow), 0, 0};
    VectorFont font{};
    bool fontPending = true;
    WORD textAlign = 0;
    WORD frameAlign = static_cast<WORD>(VectorFrameAlign::Left);
    WORD markerType = 1;
    WORD markerSize = 0;
    DWORD markerColour = 0;
    SHORT pendingAngle = 0;
    bool frameOpen = false;  // a RESTRICTED TEXT whose final part has not come
    bool groupOpen = false;  // the rotation group around that text
    WORD lastTextKind = kTextOut;
    VectorPoint lastTextAt;
    WORD lastTextAlign = 0;
    std::array<std::array<WORD, 3>, kColours> table{};
};

// An element's coordinate sums kept to the record's 16 bits.
SHORT clamp16(long v) {
    return static_cast<SHORT>(std::clamp<long>(v, -32768, 32767));
}
VectorPoint offsetBy(VectorPoint p, VectorPoint d) {
    return VectorPoint{clamp16(long{p.x} + d.x), clamp16(long{p.y} + d.y)};
}
VectorRect aroundCentre(VectorPoint c, SHORT r) {
    return VectorRect{clamp16(long{c.x} - r), clamp16(long{c.y} + r), clamp16(long{c.x} + r), clamp16(long{c.y} - r)};
}

// LINE TYPE and EDGE TYPE: the ISO line types as Windows pen styles.
WORD penStyleOf(SHORT lineType) {
    switch (lineType) {
        case 2:
            return static_cast<WORD>(VectorPenStyle::Dash);
        case 3:
            return static_cast<WORD>(VectorPenStyle::Dot);
        case 4:
            return static_cast<WORD>(VectorPenStyle::DashDot);
        case 5:
            return static_cast<WORD>(VectorPenStyle::DashDotDot);
        default:
            return static_cast<WORD>(VectorPenStyle::Solid);
    }
}

// CHARACTER ORIENTATION taken to 45 degree steps by the signs of the up vector.
SHORT orientationAngle(SHORT upX, SHORT upY) {
    const int sx = (upX > 0) - (upX < 0), sy = (upY > 0) - (upY < 0);
    static constexpr SHORT kAngles[3][3] = {
        // sy:  -1    0     +1
        {1350, 900, 450},   // sx -1
        {1800, 1800, 0},    // sx 0
        {2250, 2700, 3150}  // sx +1
    };
    return kAngles[sx + 1][sy + 1];
}

class CgmFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::CGMGraphicMetafile), FormatClass::Vector, "Computer Graphics Metafile"},
    };

    OpenResult open(FormatId) {
        charSet = CharSet::Ansi;
        header_ = VectorHeader{};
        header_.right = 3836;
        header_.bottom = 5035;
        header_.unitsX = header_.unitsY = kDefaultUnits;
        saved = SaveData{};
        saved.table[0] = {255, 255, 255};
        saved.font.weight = 400;
        saved.font.quality = 1;
        return OpenResult::Ok;
    }

    void section() {
        scanDescriptor();
        out.putSectionType(SectionType::Vector);
        writer().header(header_);
        saved.pathBox = VectorRect{header_.left, header_.top, header_.right, header_.bottom};
    }

    void read() {
        const vector::VectorWriter w = writer();
        w.resend();
        ElementReader e(in);
        for (;;) {
            if (!e.begin()) {
                endOfData();
                return;
            }
            const Step step = body(e);
            e.finish();
            if (step == Step::Ended) return;
            if (e.endOfData()) {
                endOfData();
                return;
            }
            if (step == Step::Drawn && out.putBreak(BreakType::VectorGroup) == frame::Flow::Stop) return;
        }
    }

private:
    enum class Step { Quiet, Drawn, Ended };

    vector::VectorWriter writer() { return vector::VectorWriter(out, saved.sent); }

    void endOfData() {
        closeText();
        out.putBreak(BreakType::EndOfFile);
    }

    // ---- descriptors ----

    // From the current position to BEGIN PICTURE BODY: the metafile descriptor (first picture only) and the
    // picture descriptor. Resets the styles each picture starts with.
    void scanDescriptor() {
        saved.linePen.style = saved.edgePen.style = static_cast<WORD>(VectorPenStyle::Solid);
        saved.fill.style = static_cast<WORD>(VectorBrushStyle::Hollow);
        saved.edgesVisible = true;
        saved.frameOpen = saved.groupOpen = false;
        ElementReader e(in);
        while (e.begin()) {
            const Element code = e.code();
            if (code == Element::EndMetafile) {
                in.seek(e.start());  // the body then ends the file
                return;
            }
            descriptor(e);
            e.finish();
            if (code == Element::BeginPictureBody || e.endOfData()) return;
        }
    }

    void descriptor(ElementReader& e) {
        switch (e.code()) {
            case Element::ColourPrecision:
                saved.colours.precision = static_cast<WORD>(e.word());
                break;
            case Element::ColourValueExtent:
                for (WORD& c : saved.colours.minimum) c = component(e);
                for (WORD& c : saved.colours.maximum) c = component(e);
                break;
            case Element::FontList:
                saved.fontList = e.start();
                break;
            case Element::ScalingMode:
                scalingMode(e);
                break;
            case Element::ColourSelectionMode:
                saved.colours.selection = static_cast<WORD>(e.word());
                break;
            case Element::VdcExtent:
                vdcExtent(e);
                break;
            case Element::BackgroundColour:
                header_.background = directColour(e);
                break;
            case Element::AuxiliaryColour:
                // No chunk is open during the scan: the colour is state, sent when a step starts.
                saved.sent.bkColour = colour(e);
                saved.sent.present |= vector::VectorState::kBkColour;
                break;
            case Element::Transparency:
                saved.sent.bkMode = static_cast<WORD>(VectorBkMode::Transparent);
                saved.sent.present |= vector::VectorState::kBkMode;
                break;
            default:
                break;
        }
    }

    void scalingMode(ElementReader& e) {
        const SHORT mode = e.word();
        SHORT units = kDefaultUnits;
        if (mode == 1) {
            // The metric factor, millimetres per coordinate unit, is an IEEE single in the binary encoding.
            const float factor = e.single();
            const double perInch = factor > 0 ? 25.4 / factor : 0;
            if (perInch >= 1 && perInch <= 32767) units = static_cast<SHORT>(std::lround(perInch));
        }
        header_.unitsX = header_.unitsY = units;
    }

    void vdcExtent(ElementReader& e) {
        const VectorPoint a = e.point(), b = e.point();
        header_.left = a.x;
        header_.bottom = a.y;
        header_.right = b.x;
        header_.top = b.y;
        header_.flags = a.y < b.y ? kVectorFreeColours | kVectorYUp : kVectorFreeColours;
    }

    // ---- colours ----

    WORD component(ElementReader& e) { return saved.colours.precision == 16 ? static_cast<WORD>(e.word()) : e.byte(); }

    // A component scaled from the colour value extent to 0-255, values outside the extent taken to its ends;
    // an extent without range counts as 0-255.
    BYTE scaled(WORD c, int k) const {
        WORD low = saved.colours.minimum[k], high = saved.colours.maximum[k];
        if (high <= low) low = 0, high = 255;
        if (c <= low) return 0;
        return static_cast<BYTE>(std::min<long>(long{c - low} * 255 / (high - low), 255));
    }

    DWORD rgb(const std::array<WORD, 3>& c) const {
        return DWORD{scaled(c[0], 0)} | DWORD{scaled(c[1], 1)} << 8 | DWORD{scaled(c[2], 2)} << 16;
    }

    DWORD directColour(ElementReader& e) {
        std::array<WORD, 3> c{};
        for (WORD& v : c) v = component(e);
        return rgb(c);
    }

    // An index outside the table gives black, as the unset entries do.
    DWORD indexedColour(WORD index) const { return index < kColours ? rgb(saved.table[index]) : 0; }

    DWORD colour(ElementReader& e) {
        if (saved.colours.selection == 1) return directColour(e);
        return indexedColour(static_cast<WORD>(e.word()));
    }

    // Sets the entries the element carries, and no others.
    void colourTable(ElementReader& e) {
        for (auto index = static_cast<WORD>(e.word()); index < kColours; ++index) {
            std::array<WORD, 3> c{};
            for (WORD& v : c) v = component(e);
            if (e.exhausted()) return;
            saved.table[index] = c;
        }
    }

    // ---- pens and brushes ----

    VectorPen edgePen() const {
        VectorPen pen = saved.edgePen;
        if (!saved.edgesVisible) pen.style = static_cast<WORD>(VectorPenStyle::None);
        return pen;
    }

    void linePen() { writer().select(saved.linePen); }
    void edgePenAndFill() {
        writer().select(edgePen());
        writer().select(saved.fill);
    }
    void sendLinePen() { writer().pen(saved.linePen); }
    void sendEdgePen() { writer().pen(edgePen()); }
    void sendFill() { writer().brush(saved.fill); }

    // ---- the body ----

    Step body(ElementReader& e) {
        const Element code = e.code();
        if (isPrimitive(code) && !isText(code)) closeText();
        switch (code) {
            case Element::EndMetafile:
                closeText();
                out.putBreak(BreakType::EndOfFile);
                return Step::Ended;
            case Element::BeginPicture:
                // The next section's scan starts on this element's header, long form or short.
                closeText();
                in.seek(e.start());
                out.putBreak(BreakType::EndOfSection);
                return Step::Ended;
            case Element::EndPicture:
                closeText();
                return Step::Quiet;
            case Element::AuxiliaryColour:
                writer().bkColour(colour(e));
                return Step::Quiet;
            default:
                break;
        }
        if (isPrimitive(code)) return primitive(e), Step::Drawn;
        attribute(e);
        return Step::Quiet;
    }

    static bool isPrimitive(Element code) { return (static_cast<WORD>(code) >> 12) == 4; }
    static bool isText(Element code) {
        return code == Element::Text || code == Element::RestrictedText || code == Element::AppendText;
    }

    void primitive(ElementReader& e) {
        const vector::VectorWriter w = writer();
        switch (e.code()) {
            case Element::Polyline:
                linePen();
                w.poly(PolyType::Polyline, points(e));
                break;
            case Element::DisjointPolyline: {
                linePen();
                const std::vector<VectorPoint> p = points(e);
                for (std::size_t k = 0; k + 1 < p.size(); k += 2) w.line(p[k], p[k + 1]);
                break;
            }
            case Element::Polymarker:
                markers(points(e));
                break;
            case Element::Text:
                text(e);
                break;
            case Element::RestrictedText:
                restrictedText(e);
                break;
            case Element::AppendText:
                appendText(e);
                break;
            case Element::Polygon:
                edgePenAndFill();
                w.poly(PolyType::Polygon, points(e));
                break;
            case Element::PolygonSet:
                polygonSet(e);
                break;
            case Element::CellArray:
                cellArray(e);
                break;
            case Element::Rectangle: {
                edgePenAndFill();
                const VectorPoint a = e.point(), b = e.point();
                w.rectangle(VectorRect{a.x, a.y, b.x, b.y});
                break;
            }
            case Element::Circle: {
                edgePenAndFill();
                const VectorPoint c = e.point();
                w.ellipse(aroundCentre(c, e.word()));
                break;
            }
            default:
                arcs(e);
                break;
        }
    }

    // The arcs: open ones with the line pen, closed ones and ellipses with the edge pen and the fill.
    void arcs(ElementReader& e) {
        const vector::VectorWriter w = writer();
        switch (e.code()) {
            case Element::CircularArc3Point: {
                linePen();
                const VectorPoint a = e.point(), b = e.point();
                w.threePoints(SOVO_ARC3PT, VectorThreePoints{a, b, e.point()});
                break;
            }
            case Element::CircularArc3PointClose: {
                edgePenAndFill();
                const VectorPoint a = e.point(), b = e.point(), c = e.point();
                w.threePoints(e.word() != 0 ? SOVO_CHORD3PT : SOVO_PIE3PT, VectorThreePoints{a, b, c});
                break;
            }
            case Element::CircularArcCentre:
            case Element::CircularArcCentreClose: {
                const bool closed = e.code() == Element::CircularArcCentreClose;
                closed ? edgePenAndFill() : linePen();
                const VectorPoint c = e.point(), start = e.point(), end = e.point();
                const VectorArc arc{aroundCentre(c, e.word()), offsetBy(c, start), offsetBy(c, end)};
                w.arc(!closed ? SOVO_ARC : e.word() != 0 ? SOVO_CHORD : SOVO_PIE, arc);
                break;
            }
            case Element::Ellipse: {
                edgePenAndFill();
                const VectorPoint c = e.point(), d1 = e.point();
                w.threePoints(SOVO_ELLIPSE3PT, VectorThreePoints{c, d1, e.point()});
                break;
            }
            case Element::EllipticalArc:
            case Element::EllipticalArcClose: {
                const bool closed = e.code() == Element::EllipticalArcClose;
                closed ? edgePenAndFill() : linePen();
                const VectorPoint c = e.point(), d1 = e.point(), d2 = e.point(), start = e.point(), end = e.point();
                const VectorEllipticArc arc{c, d1, d2, offsetBy(c, start), offsetBy(c, end)};
                w.ellipticArc(!closed ? SOVO_ELLIPTICARC : e.word() != 0 ? SOVO_ELLIPTICCHORD : SOVO_ELLIPTICPIE, arc);
                break;
            }
            default:
                break;  // GENERALIZED DRAWING PRIMITIVE and the rest draw nothing
        }
    }

    // The points of the element, across its partitions.
    static std::vector<VectorPoint> points(ElementReader& e) {
        std::vector<VectorPoint> p;
        while (true) {
            const VectorPoint q = e.point();
            if (e.exhausted()) break;
            p.push_back(q);
        }
        return p;
    }

    // Markers in their own pen and brush; the line pen and the fill brush are sent back after them.
    void markers(const std::vector<VectorPoint>& at) {
        const vector::VectorWriter w = writer();
        const auto a = static_cast<SHORT>(saved.markerSize / 2);
        const DWORD c = saved.markerColour;
        w.pen(VectorPen{static_cast<WORD>(VectorPenStyle::Solid), saved.linePen.widthX, saved.linePen.widthY, c});
        const bool hollow = saved.markerType == 4;
        const bool lines = saved.markerType == 2 || saved.markerType == 3 || saved.markerType == 5;
        if (!lines) w.brush(hollow ? VectorBrushStyle::Hollow : VectorBrushStyle::Solid, c);
        for (const VectorPoint p : at) {
            const auto at2 = [&](long dx, long dy) { return VectorPoint{clamp16(p.x + dx), clamp16(p.y + dy)}; };
            if (saved.markerType == 5 || saved.markerType == 3) {
                w.line(at2(-a, a), at2(a, -a));
                w.line(at2(a, a), at2(-a, -a));
            }
            if (saved.markerType == 2 || saved.markerType == 3) {
                w.line(at2(0, -a), at2(0, a));
                w.line(at2(-a, 0), at2(a, 0));
            }
            if (!lines) w.ellipse(aroundCentre(p, a));
        }
        sendLinePen();
        if (!lines) sendFill();
    }

    // POLYGON SET: each closed sub-polygon whole, in one path outlined and filled.
    void polygonSet(ElementReader& e) {
        const vector::VectorWriter w = writer();
        edgePenAndFill();
        w.beginPath(saved.pathBox);
        std::vector<VectorPoint> gathered;
        while (true) {
            const VectorPoint p = e.point();
            const SHORT flag = e.word();
            if (e.exhausted()) break;
            gathered.push_back(p);
            if (flag == 2 || flag == 3) {
                w.poly(PolyType::Polygon, gathered);
                w.closeSubpath();
                gathered.clear();
            }
        }
        w.endPath();
        w.drawPath(kPathOutline | kPathFill);
    }

    // CELL ARRAY: corners P, Q, R; rows run from P towards R, nx cells each, and ny rows step from R towards Q.
    // Each cell is a quadrilateral of its own; in an array of more cells than any picture shows, a run of one
    // colour along a row is one, so that the output stays bounded by the data.
    void cellArray(ElementReader& e) {
        const VectorPoint p = e.point(), q = e.point(), r = e.point();
        const long nx = e.word(), ny = e.word();
        e.word();  // the local colour precision: indices are read as words, as everywhere
        const SHORT mode = e.word();
        if (nx < 1 || ny < 1 || e.exhausted()) return;
        const vector::VectorWriter w = writer();
        writer().select(edgePen());
        const auto corner = [&](long i, long j) {
            return VectorPoint{clamp16(p.x + i * (r.x - p.x) / nx + j * (q.x - r.x) / ny),
                               clamp16(p.y + i * (r.y - p.y) / nx + j * (q.y - r.y) / ny)};
        };
        const auto cells = [&](long row, long from, long to, DWORD c) {
            writer().select(VectorBrush{static_cast<WORD>(VectorBrushStyle::Solid), c, 0});
            const VectorPoint quad[4] = {corner(from, row), corner(to, row), corner(to, row + 1),
                                         corner(from, row + 1)};
            w.poly(PolyType::Polygon, quad);
        };
        long i = 0, j = 0;
        const bool byRuns = nx * ny > kMostCells;
        const auto run = [&](long count, DWORD c) {
            while (count > 0 && j < ny) {
                const long n = byRuns ? std::min(count, nx - i) : 1;
                cells(j, i, i + n, c);
                count -= n;
                i += n;
                if (i == nx) i = 0, ++j;
            }
        };
        while (j < ny) {
            const long count = mode == 0 ? e.word() : 1;
            const DWORD c = colour(e);
            if (e.exhausted()) break;
            run(count, c);
        }
        sendFill();
    }

    // ---- text ----

    std::string string(ElementReader& e) {
        std::string s;
        for (BYTE n = e.byte(); n > 0 && !e.exhausted(); --n) {
            const BYTE c = e.byte();
            if (e.exhausted()) break;
            s += static_cast<char>(c);
        }
        return s;
    }

    void sendFontIfPending() {
        if (!saved.fontPending) return;
        writer().font(saved.font);
        saved.fontPending = false;
    }

    // The text frame of a RESTRICTED TEXT and its rotation group, closed when its text ends.
    void closeText() {
        const vector::VectorWriter w = writer();
        if (saved.frameOpen) w.endTextFrame();
        if (saved.groupOpen) w.endGroup();
        saved.frameOpen = saved.groupOpen = false;
    }

    void text(ElementReader& e) {
        closeText();
        sendFontIfPending();
        const VectorPoint at = e.point();
        e.word();  // the final flag: APPEND TEXT may follow either way
        writer().textOut(at, saved.textAlign, string(e));
        saved.lastTextKind = kTextOut;
        saved.lastTextAt = at;
        saved.lastTextAlign = saved.textAlign;
    }

    void restrictedText(ElementReader& e) {
        closeText();
        const vector::VectorWriter w = writer();
        const SHORT width = e.word(), height = e.word();
        const VectorPoint at = e.point();
        const SHORT final = e.word();
        const VectorRect box{at.x, clamp16(long{at.y} + height), clamp16(long{at.x} + width), at.y};
        if (saved.pendingAngle != 0) {
            const TransformEntry turn = vector::transform::rotation(at, saved.pendingAngle);
            w.beginGroup(box, {&turn, 1});
            saved.groupOpen = true;
            saved.font.escapement = saved.font.orientation = 0;
            saved.pendingAngle = 0;
            saved.fontPending = true;
        }
        sendFontIfPending();
        w.beginTextFrame(VectorTextFrame{box, 0, 0, 0, {}});
        saved.frameOpen = true;
        w.frameIndents(VectorFrameIndents{});
        w.frameAlign(static_cast<VectorFrameAlign>(saved.frameAlign));
        w.textRun(string(e));
        w.endParagraph();
        saved.lastTextKind = kTextRun;
        if (final != 0) closeText();
    }

    void appendText(ElementReader& e) {
        sendFontIfPending();
        const SHORT final = e.word();
        const std::string s = string(e);
        const vector::VectorWriter w = writer();
        if (saved.lastTextKind == kTextOut) {
            w.textOut(saved.lastTextAt, saved.lastTextAlign, s);
        } else if (saved.frameOpen) {
            w.textRun(s);
            w.endParagraph();
            if (final != 0) closeText();
        }
    }

    // TEXT FONT INDEX n: the n-th name of the FONT LIST, read where that element stands.
    void fontIndex(SHORT n) {
        if (saved.fontList < 0 || n < 1) return;
        const long back = in.tell();
        in.seek(saved.fontList);
        ElementReader list(in);
        if (list.begin() && list.code() == Element::FontList) {
            std::string name;
            for (SHORT k = 1; k <= n && !list.exhausted(); ++k) name = string(list);
            if (!list.exhausted() || !name.empty()) {
                const std::size_t length = std::min(name.size(), kFaceLength);
                std::fill(std::begin(saved.font.faceName), std::end(saved.font.faceName), '\0');
                std::copy_n(name.begin(), length, saved.font.faceName);
                saved.fontPending = true;
            }
        }
        in.seek(back);
    }

    // ---- attributes ----

    void attribute(ElementReader& e) {
        const vector::VectorWriter w = writer();
        switch (e.code()) {
            case Element::LineType:
                saved.linePen.style = penStyleOf(e.word());
                sendLinePen();
                break;
            case Element::LineWidth:
                saved.linePen.widthX = saved.linePen.widthY = e.word();
                sendLinePen();
                break;
            case Element::LineColour:
                saved.linePen.colour = colour(e);
                sendLinePen();
                break;
            case Element::MarkerType:
                saved.markerType = static_cast<WORD>(e.word());
                break;
            case Element::MarkerSize:
                saved.markerSize = static_cast<WORD>(e.word());
                break;
            case Element::MarkerColour:
                saved.markerColour = colour(e);
                break;
            case Element::TextFontIndex:
                fontIndex(e.word());
                break;
            case Element::TextColour:
                w.textColour(colour(e));
                break;
            case Element::CharacterHeight:
                saved.font.height = clamp16(-long{e.word()});
                saved.fontPending = true;
                break;
            case Element::CharacterOrientation: {
                const SHORT x = e.word(), y = e.word();
                saved.font.escapement = saved.font.orientation = saved.pendingAngle = orientationAngle(x, y);
                saved.fontPending = true;
                break;
            }
            case Element::TextPath: {
                static constexpr SHORT kPaths[] = {0, 1800, 900, 2700};
                const SHORT path = e.word();
                saved.font.escapement = path >= 0 && path < 4 ? kPaths[path] : 0;
                saved.fontPending = true;
                break;
            }
            case Element::TextAlignment: {
                const SHORT horizontal = e.word();
                const SHORT vertical = e.word();
                textAlignment(horizontal, vertical);
                break;
            }
            case Element::InteriorStyle: {
                const SHORT style = e.word();
                saved.fill.style = static_cast<WORD>(style == 1 || style == 2 ? VectorBrushStyle::Solid
                                                     : style == 3             ? VectorBrushStyle::Hatched
                                                                              : VectorBrushStyle::Hollow);
                sendFill();
                break;
            }
            case Element::FillColour:
                saved.fill.colour = colour(e);
                sendFill();
                break;
            case Element::HatchIndex: {
                const SHORT hatch = e.word();
                saved.fill.hatch = static_cast<WORD>(hatch >= 1 && hatch <= 5 ? hatch - 1 : 5);
                sendFill();
                break;
            }
            case Element::EdgeType:
                saved.edgePen.style = penStyleOf(e.word());
                sendEdgePen();
                break;
            case Element::EdgeWidth:
                saved.edgePen.widthX = saved.edgePen.widthY = e.word();
                sendEdgePen();
                break;
            case Element::EdgeColour:
                saved.edgePen.colour = colour(e);
                sendEdgePen();
                break;
            case Element::EdgeVisibility:
                saved.edgesVisible = e.word() != 0;
                sendEdgePen();
                break;
            case Element::ColourTable:
                colourTable(e);
                break;
            default:
                break;  // known elements without effect here, and unknown ones, are skipped by their length
        }
    }

    void textAlignment(SHORT horizontal, SHORT vertical) {
        WORD flags = vertical == 3 || vertical == 4 || vertical == 6 ? kAlignBaseline
                     : vertical == 5                                 ? kAlignBottom
                                                                     : 0;
        auto frame = VectorFrameAlign::Left;
        if (horizontal == 2) flags |= kAlignCentre, frame = VectorFrameAlign::Centre;
        if (horizontal == 3) flags |= kAlignRight, frame = VectorFrameAlign::Right;
        saved.textAlign = flags;
        saved.frameAlign = static_cast<WORD>(frame);
    }

    VectorHeader header_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::CgmFilter)
