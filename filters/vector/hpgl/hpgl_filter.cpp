// RF67PGL, HP-GL and HP-GL/2 plots: one vector section in plotter units, 1016 to the inch, y up. The filter
// keeps the plotter's state (pen position and up or down, absolute or relative plotting, pens, line and fill
// types, character sets, P1 and P2, scaling) and leans on the engine's current position, relative point mode
// and transforms rather than working coordinates out itself.
//
// The whole plotter state lives in the save data, and each read step sends what the engine needs of it first,
// so that a chunk made again out of order draws as it did.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "filters/common/vector/vector_writer.h"
#include "filters/frame/exports.h"
#include "filters/vector/hpgl/plotter_input.h"

namespace vistrel {
namespace {

using hpgl::Number;
using hpgl::PlotterInput;

constexpr int kPens = 9;
constexpr SHORT kUnitsPerInch = 1016;
constexpr LONG kDefaultP2 = 10500;
constexpr SHORT kDefaultPenWidth = 10;
constexpr SHORT kDefaultCharWidth = 110;
constexpr SHORT kDefaultLineHeight = 215;  // two character heights of 0.27 cm, for a set of no height
constexpr std::size_t kLabelLength = 507;
constexpr long kHalvingExtent = 32000;
constexpr long kPreScanBytes = 100;
constexpr BYTE kDefaultTerminator = 3;  // ETX
constexpr WORD kDefaultLabelAlign = 8;  // TA_BOTTOM
constexpr WORD kAlignHorizontal = 6;    // the text-alignment bits across: TA_LEFT 0, TA_RIGHT 2, TA_CENTER 6
constexpr WORD kAlignRight = 2;
constexpr WORD kAlignCentre = 6;

constexpr std::array<DWORD, kPens> kPenColours = {0x00FFFFFF, 0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF,
                                                  0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00808080};

constexpr int code(char a, char b) {
    return a << 8 | b;
}

SHORT clamp16(long long v) {
    return static_cast<SHORT>(std::clamp<long long>(v, -32767, 32767));
}

VectorFont defaultFont() {
    VectorFont f;
    f.width = kDefaultCharWidth;
    f.weight = 400;
    return f;
}

TransformEntry inert() {
    TransformEntry e;
    e.flags = kTransformNoOp;
    return e;
}

// The plotter as the commands so far have left it.
struct Plotter {
    long position = 0;
    vector::VectorState sent;  // the attributes the engine has
    WORD pen = 1;
    bool fontSent = false;
    bool penDown = false;
    bool continuing = false;      // a pen-down polyline goes on past the break it was cut at
    bool firstIpPending = false;  // the first IP sized the header: reading it only clears this
    bool halving = false;
    WORD mode = 0;  // 0 absolute, 1 relative plotting
    std::array<DWORD, kPens> colours = kPenColours;
    std::array<SHORT, kPens> widths{kDefaultPenWidth, kDefaultPenWidth, kDefaultPenWidth,
                                    kDefaultPenWidth, kDefaultPenWidth, kDefaultPenWidth,
                                    kDefaultPenWidth, kDefaultPenWidth, kDefaultPenWidth};
    WORD penCount = kPens;
    std::array<long, 3> white{255, 255, 255}, black{0, 0, 0};
    WORD lineStyle = 0, savedLineStyle = 0;
    WORD fillStyle = static_cast<WORD>(VectorBrushStyle::Solid);
    WORD fillHatch = 0;
    std::array<VectorFont, 2> sets{defaultFont(), defaultFont()};
    WORD set = 0;
    BYTE terminator = kDefaultTerminator;
    WORD labelAlign = kDefaultLabelAlign;
    VectorPoint p1{0, 0};
    VectorPoint p2{static_cast<SHORT>(kDefaultP2), static_cast<SHORT>(kDefaultP2)};
    bool inPolygon = false;     // a polygon-mode path is open
    bool pathReady = false;     // a path has been completed for EP and FP
    bool subpathStart = false;  // the next point starts a sub-polygon: the pen moves there
    // The transforms in force: user units or a new P1-P2 onto plotter units first, then the plot's rotation.
    TransformEntry scaling = inert();
    TransformEntry rotation = inert();
};

// A pair of extents taken down together until both fit the transform's 16 bits.
void fitPair(long long& a, long long& b) {
    while (a > kHalvingExtent || a < -kHalvingExtent || b > kHalvingExtent || b < -kHalvingExtent) {
        a /= 2;
        b /= 2;
    }
}

class HpglFilter : public frame::Filter<Plotter> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::HPGraphicsLanguage), FormatClass::Vector, "HP Plotter Graphic Language"},
    };

    OpenResult open(FormatId) {
        charSet = CharSet::Ansi;
        saved = Plotter{};
        return OpenResult::Ok;
    }

    void section() {
        saved = Plotter{};
        preScan();
        in.seek(0);
        out.putSectionType(SectionType::Vector);
        writer().header(header_);
    }

    void read() {
        const vector::VectorWriter w = writer();
        w.resend();
        if (!(saved.sent.present & vector::VectorState::kBkMode)) w.bkMode(VectorBkMode::Transparent);
        if (!saved.fontSent) {
            w.font(saved.sets[saved.set]);
            saved.fontSent = true;
        }
        PlotterInput p(in);
        if (saved.continuing && polyline(p, true) == frame::Flow::Stop) return;
        for (;;) {
            const int m = p.mnemonic();
            if (m == (hpgl::kNoByte << 8 | hpgl::kNoByte)) break;
            if (command(p, m) == frame::Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    vector::VectorWriter writer() { return vector::VectorWriter(out, saved.sent); }
    frame::Flow groupBreak() { return out.putBreak(BreakType::VectorGroup); }

    // ---- the header ----

    // IP or PS among the first characters give the plot's frame.
    void preScan() {
        header_ = VectorHeader{};
        header_.left = header_.bottom = 0;
        header_.top = header_.right = static_cast<SHORT>(kDefaultP2);
        header_.unitsX = header_.unitsY = kUnitsPerInch;
        header_.flags =
            kVectorFreeColours | kVectorYUp | kVectorEdgesOnPicture;  // the frame's corners are on the paper
        in.seek(0);
        PlotterInput p(in);
        bool turned = false;  // an RO of a quarter turn came first: the frame stands the other way
        while (in.tell() < kPreScanBytes) {
            const int m = p.mnemonic();
            if ((m & 0xFF) == hpgl::kNoByte) return;
            if (m == code('R', 'O')) {
                const SHORT a = integer(p).value_or(0);
                turned = a == 90 || a == 270;
            }
            if ((m == code('I', 'P') && scanIp(p)) || (m == code('P', 'S') && scanPs(p))) {
                if (turned) {
                    const SHORT w = clamp16(long{header_.right} - header_.left);
                    header_.right = clamp16(long{header_.left} + header_.top - header_.bottom);
                    header_.top = clamp16(long{header_.bottom} + w);
                }
                return;
            }
        }
    }

    bool scanIp(PlotterInput& p) {
        long v[4];
        for (long& x : v) {
            const std::optional<Number> n = p.number();
            if (!n) return false;
            x = n->whole;
        }
        if (v[2] - v[0] > kHalvingExtent || v[3] - v[1] > kHalvingExtent) {
            saved.halving = true;
            for (long& x : v) x /= 2;
        }
        saved.p1 = VectorPoint{clamp16(v[0]), clamp16(v[1])};
        saved.p2 = VectorPoint{clamp16(v[2]), clamp16(v[3])};
        header_.left = saved.p1.x;
        header_.bottom = saved.p1.y;
        header_.right = saved.p2.x;
        header_.top = saved.p2.y;
        saved.firstIpPending = true;
        return true;
    }

    bool scanPs(PlotterInput& p) {
        const std::optional<Number> x = p.number();
        const std::optional<Number> y = x ? p.number() : std::nullopt;
        if (!y) return false;
        long w = x->whole, h = y->whole;
        if (w > kHalvingExtent || h > kHalvingExtent) {
            saved.halving = true;
            w /= 2;
            h /= 2;
        }
        header_.right = saved.p2.x = clamp16(w);
        header_.top = saved.p2.y = clamp16(h);
        return true;
    }

    // ---- parameters ----

    std::optional<SHORT> integer(PlotterInput& p) {
        const std::optional<Number> n = p.number();
        if (!n) return std::nullopt;
        return clamp16(n->whole);
    }
    // A coordinate: halved when the plot is too large for 16 bits, and kept to them.
    std::optional<SHORT> coordinate(PlotterInput& p) {
        const std::optional<Number> n = p.number();
        if (!n) return std::nullopt;
        return clamp16(saved.halving ? n->whole / 2 : n->whole);
    }
    std::optional<VectorPoint> pair(PlotterInput& p) {
        const std::optional<SHORT> x = coordinate(p);
        const std::optional<SHORT> y = x ? coordinate(p) : std::nullopt;
        if (!y) return std::nullopt;
        return VectorPoint{*x, *y};
    }

    // ---- state the engine must have ----

    void pointMode(WORD mode) {
        if ((saved.sent.present & vector::VectorState::kPointMode) && saved.sent.pointMode == mode) return;
        writer().pointMode(mode);
    }
    VectorPen penInForce() const {
        const WORD p = saved.pen < kPens ? saved.pen : 1;
        return VectorPen{saved.lineStyle, saved.widths[p], saved.widths[p], saved.colours[p]};
    }
    void linePen() { writer().select(penInForce()); }
    // Filled shapes take the fill type in force in the pen's colour.
    VectorBrush fillBrush() const { return VectorBrush{saved.fillStyle, penInForce().colour, saved.fillHatch}; }
    VectorBrush hollow() const { return VectorBrush{static_cast<WORD>(VectorBrushStyle::Hollow), 0, 0}; }
    void sendFont() {
        writer().font(saved.sets[saved.set]);
        saved.fontSent = true;
    }
    VectorFont& font() { return saved.sets[saved.set]; }
    // A line of labels is two character heights.
    long lineHeight() { return font().height == 0 ? kDefaultLineHeight : 2L * std::abs(font().height); }
    void sendTransforms() {
        TransformEntry list[2];
        std::size_t n = 0;
        for (const TransformEntry& e : {saved.scaling, saved.rotation})
            if (e.flags != kTransformNoOp) list[n++] = e;
        if (n == 0) list[n++] = inert();
        writer().transforms({list, n});
    }

    // ---- commands ----

    frame::Flow command(PlotterInput& p, int m) {
        switch (m) {
            case code('P', 'A'):
            case code('P', 'R'):
                saved.mode = m == code('P', 'A') ? 0 : 1;
                pointMode(saved.mode);
                return plot(p);
            case code('P', 'D'):
                saved.penDown = true;
                return plot(p);
            case code('P', 'U'):
                saved.penDown = false;
                return plot(p);
            case code('A', 'A'):
            case code('A', 'R'):
                return arcAround(p, m == code('A', 'A') ? 0 : 1);
            case code('A', 'T'):
            case code('R', 'T'):
                return arcThrough(p, m == code('A', 'T') ? 0 : 1);
            case code('C', 'I'):
                return circle(p);
            case code('E', 'A'):
            case code('E', 'R'):
            case code('R', 'A'):
            case code('R', 'R'):
                return rectangle(p, m);
            case code('E', 'W'):
            case code('W', 'G'):
                return wedge(p, m == code('W', 'G'));
            case code('L', 'B'):
                return label(p);
            case code('I', 'W'):
                return window(p);
            case code('P', 'M'):
                polygonMode(p);
                return frame::Flow::Continue;
            case code('E', 'P'):
                p.skipNumbers();
                return drawPolygon(false);
            case code('F', 'P'): {
                // The fill method: 0 (the default) even-odd, 1 non-zero winding.
                const bool winding = integer(p).value_or(0) == 1;
                p.skipNumbers();
                if (saved.pathReady) fillRule(winding ? VectorFillMode::Winding : VectorFillMode::Alternate);
                return drawPolygon(true);
            }
            case code('P', 'E'):
                return encoded(p);
            default:
                setting(p, m);
                return frame::Flow::Continue;
        }
    }

    // Commands that change state and draw nothing.
    void setting(PlotterInput& p, int m) {
        switch (m) {
            case code('S', 'P'): {
                const SHORT n = integer(p).value_or(0);
                saved.pen = static_cast<WORD>(n < 0 || n >= kPens ? 1 : n);
                break;
            }
            case code('P', 'W'):
                penWidth(p);
                break;
            case code('W', 'U'):
                widthUnit(p);
                break;
            case code('P', 'C'):
                penColour(p);
                break;
            case code('C', 'R'):
                colourRange(p);
                break;
            case code('N', 'P'): {
                const SHORT n = integer(p).value_or(kPens);
                saved.penCount = static_cast<WORD>(std::clamp<SHORT>(n, 0, kPens));
                break;
            }
            case code('L', 'T'):
                lineType(p);
                break;
            case code('F', 'T'):
                fillType(p);
                break;
            case code('D', 'F'):
                defaults();
                p.skipNumbers();
                break;
            case code('I', 'N'):
                initialise(p);
                break;
            case code('I', 'P'):
                inputP1P2(p);
                break;
            case code('I', 'R'):
                inputRelative(p);
                break;
            case code('S', 'C'):
                scale(p);
                break;
            case code('R', 'O'):
                rotate(p);
                break;
            case code('D', 'T'):
                terminator(p);
                break;
            case code('L', 'O'):
                labelOrigin(p);
                break;
            case code('S', 'I'):
            case code('S', 'R'):
                characterSize(p, m == code('S', 'R'));
                break;
            case code('D', 'R'):
            case code('D', 'I'):
                direction(p, m == code('D', 'R'));
                break;
            case code('D', 'V'): {
                const SHORT v = integer(p).value_or(0);
                font().escapement = v == 1 ? 2700 : v == 2 ? 1800 : v == 3 ? 900 : 0;
                p.skipNumbers();
                sendFont();
                break;
            }
            case code('S', 'A'):
            case code('S', 'S'):
                saved.set = m == code('S', 'A') ? 1 : 0;
                sendFont();
                break;
            case code('S', 'L'): {
                const std::optional<Number> n = p.number();
                font().italic = n && n->whole != 0 && n->hundredths != 0 ? 1 : 0;
                sendFont();
                break;
            }
            case code('S', 'D'):
            case code('A', 'D'):
                fontDefinition(p, m == code('A', 'D') ? 1 : 0);
                break;
            case code('E', 'S'): {
                const std::optional<Number> n = p.number();
                p.skipNumbers();
                writer().charExtra(clamp16(n ? n->centi() * font().width / 100 : 0));
                break;
            }
            case code('C', 'P'):
                characterPlot(p);
                break;
            case code('M', 'G'):
            case code('W', 'D'):
                p.skipPast(saved.terminator);
                break;
            case code('B', 'P'):
                beginPlot(p);
                break;
            case code('S', 'M'):
                p.byte();
                break;
            case code('C', 'F'):  // a label fill setting: neither the line pen nor the fill brush
            default:
                if ((m >> 8) == hpgl::kEscape) {
                    escape(p, m & 0xFF);
                } else {
                    p.skipNumbers();
                }
                break;
        }
    }

    // ---- plotting ----

    // PA, PR, PD and PU with their coordinates: a polyline with the pen down, moves with it up.
    frame::Flow plot(PlotterInput& p) {
        if (saved.penDown) return polyline(p, false);
        std::optional<VectorPoint> last;
        while (const std::optional<VectorPoint> q = pair(p)) {
            pointMode(saved.mode);
            // Relative moves add up in the engine, one by one; an absolute move needs only the last.
            if (saved.mode != 0) writer().moveTo(*q);
            last = q;
        }
        if (!last) return frame::Flow::Continue;
        saved.subpathStart = false;  // a sub-polygon starts where the pen was moved
        if (saved.mode == 0) writer().moveTo(*last);
        return groupBreak();
    }

    // A pen-down polyline from the current position, in records of 128 points, a break after each full one.
    frame::Flow polyline(PlotterInput& p, bool resumed) {
        const vector::VectorWriter w = writer();
        std::array<VectorPoint, kVectorBatchPoints> batch;
        std::size_t held = 0;
        bool begun = resumed;
        while (const std::optional<VectorPoint> q = pair(p)) {
            if (saved.subpathStart) {
                pointMode(saved.mode);
                w.moveTo(*q);
                saved.subpathStart = false;
                continue;
            }
            if (!begun) {
                linePen();
                pointMode(saved.mode);
                w.object(SOVO_BEGINPOLY, VectorBeginPoly{PolyType::PolylineFromCurrent, 0});
                begun = true;
            }
            batch[held++] = *q;
            if (held < batch.size()) continue;
            out.vectorObject(SOVO_POINTS, static_cast<WORD>(held * sizeof(VectorPoint)), batch.data());
            held = 0;
            saved.continuing = true;  // final before the break: a chunk cut here goes on with the points
            if (groupBreak() == frame::Flow::Stop) return frame::Flow::Stop;
        }
        saved.continuing = false;
        if (!begun) return frame::Flow::Continue;
        if (held > 0) out.vectorObject(SOVO_POINTS, static_cast<WORD>(held * sizeof(VectorPoint)), batch.data());
        w.empty(SOVO_ENDPOLY);
        return groupBreak();
    }

    // One record drawn in the given point mode, the plotting mode put back after it.
    template <class Draw>
    void inMode(WORD mode, Draw draw) {
        pointMode(mode);
        draw();
        pointMode(saved.mode);
    }

    // An arc is drawn with the pen down and travelled with it up: a null pen around the record.
    template <class Draw>
    void withPenState(Draw draw) {
        if (saved.penDown) {
            linePen();
        } else {
            writer().select(VectorPen{static_cast<WORD>(VectorPenStyle::None), 0, 0, 0});
        }
        writer().select(hollow());
        draw();
    }

    frame::Flow arcAround(PlotterInput& p, WORD mode) {
        const std::optional<VectorPoint> c = pair(p);
        const std::optional<Number> sweep = c ? p.number() : std::nullopt;
        p.skipNumbers();
        if (!sweep) return frame::Flow::Continue;
        const SHORT tenths = clamp16(sweep->centi() / 10);
        withPenState([&] { inMode(mode, [&] { writer().arcAround(*c, tenths); }); });
        return groupBreak();
    }

    frame::Flow arcThrough(PlotterInput& p, WORD mode) {
        const std::optional<VectorPoint> a = pair(p);
        const std::optional<VectorPoint> b = a ? pair(p) : std::nullopt;
        p.skipNumbers();
        if (!b) return frame::Flow::Continue;
        withPenState([&] { inMode(mode, [&] { writer().arcThrough(*a, *b); }); });
        return groupBreak();
    }

    // CI draws its outline whatever the pen state, and fills nothing.
    frame::Flow circle(PlotterInput& p) {
        const std::optional<SHORT> r = coordinate(p);
        p.skipNumbers();
        if (!r) return frame::Flow::Continue;
        linePen();
        writer().select(hollow());
        writer().ellipseAt(*r, *r);
        return groupBreak();
    }

    // EA and ER outline a rectangle, RA and RR fill one in the fill type; A absolute, R relative.
    frame::Flow rectangle(PlotterInput& p, int m) {
        const std::optional<VectorPoint> corner = pair(p);
        p.skipNumbers();
        if (!corner) return frame::Flow::Continue;
        const bool edge = m == code('E', 'A') || m == code('E', 'R');
        const bool relative = m == code('E', 'R') || m == code('R', 'R');
        linePen();
        writer().select(edge ? hollow() : fillBrush());
        inMode(relative ? 1 : 0, [&] { writer().rectangleTo(*corner); });
        return groupBreak();
    }

    // EW outlines a wedge, WG fills one.
    frame::Flow wedge(PlotterInput& p, bool filled) {
        const std::optional<SHORT> r = coordinate(p);
        const std::optional<Number> start = r ? p.number() : std::nullopt;
        const std::optional<Number> sweep = start ? p.number() : std::nullopt;
        p.skipNumbers();
        if (!sweep) return frame::Flow::Continue;
        linePen();
        writer().select(filled ? fillBrush() : hollow());
        writer().pieAt(*r, *r, clamp16(start->centi() / 10), clamp16(sweep->centi() / 10));
        return groupBreak();
    }

    // ---- polygon mode ----

    void polygonMode(PlotterInput& p) {
        const SHORT n = integer(p).value_or(0);
        p.skipNumbers();
        const vector::VectorWriter w = writer();
        if (n == 0) {
            if (saved.inPolygon) w.endPath();
            w.beginPath(VectorRect{saved.p1.x, saved.p2.y, saved.p2.x, saved.p1.y});
            saved.inPolygon = true;
            saved.pathReady = false;
        } else if (n == 1 && saved.inPolygon) {
            w.closeSubpath();
            saved.subpathStart = true;
        } else if (n == 2 && saved.inPolygon) {
            w.closeSubpath();
            w.endPath();
            saved.inPolygon = saved.subpathStart = false;
            saved.pathReady = true;
        }
    }

    // The engine fills even-odd until told otherwise.
    void fillRule(VectorFillMode mode) {
        const WORD now = (saved.sent.present & vector::VectorState::kFillMode)
                             ? saved.sent.fillMode
                             : static_cast<WORD>(VectorFillMode::Alternate);
        if (now != static_cast<WORD>(mode)) writer().fillMode(mode);
    }

    // EP strokes the last polygon, FP fills it in the fill type; outside one both draw nothing.
    frame::Flow drawPolygon(bool fill) {
        if (!saved.pathReady) return frame::Flow::Continue;
        linePen();
        writer().select(fill ? fillBrush() : hollow());
        writer().drawPath(fill ? kPathFill : kPathOutline);
        return groupBreak();
    }

    // PE: encoded polyline data up to ';'. Numbers are base 64 (base 32 after '7'), least significant digit
    // first, the sign in the lowest bit; coordinates are relative unless '=' comes before them, drawn unless
    // '<' does.
    frame::Flow encoded(PlotterInput& p) {
        bool base32 = false, penUp = false, absolute = false;
        long fraction = 0;
        // One number, least significant digit first, up to its terminating digit; nothing when a flag, ';' or
        // the end of the data comes first.
        const auto number = [&]() -> std::optional<long> {
            long long value = 0, scale = 1;
            for (int c = p.byte(); c >= 0; c = p.byte()) {
                if (c == ';' || isEncodingFlag(c)) {
                    p.unget();
                    return std::nullopt;
                }
                const int digits = base32 ? 32 : 64;
                const int ending = base32 ? 95 : 191;
                const bool going = c >= 63 && c < 63 + digits, last = c >= ending && c < ending + digits;
                if (!going && !last) continue;  // blanks and stray bytes between digits
                if (scale < (1LL << 40)) {      // digits beyond any coordinate's reach are read and dropped
                    value += (c - (last ? ending : 63)) * scale;
                    scale *= digits;
                }
                if (last) return static_cast<long>((value & 1) ? -(value >> 1) : value >> 1);
            }
            return std::nullopt;
        };
        bool drew = false;
        for (int c = p.byte(); c >= 0 && c != ';'; c = p.byte()) {
            switch (c) {
                case ':':
                    if (const std::optional<long> pen = number())
                        saved.pen = static_cast<WORD>(*pen >= 0 && *pen < kPens ? *pen : 1);
                    break;
                case '<':
                    penUp = true;
                    break;
                case '>':
                    fraction = std::clamp<long>(number().value_or(0), 0, 26);
                    break;
                case '=':
                    absolute = true;
                    break;
                case '7':
                    base32 = true;
                    break;
                default: {
                    if (c < 63) break;
                    p.unget();
                    const std::optional<long> x = number();
                    const std::optional<long> y = x ? number() : std::nullopt;
                    if (!y) break;
                    const auto at = [&](long v) { return clamp16((saved.halving ? v / 2 : v) >> fraction); };
                    const VectorPoint q{at(*x), at(*y)};
                    linePen();
                    pointMode(absolute ? 0 : 1);
                    penUp ? writer().moveTo(q) : writer().lineTo(q);
                    drew = true;
                    penUp = absolute = false;
                }
            }
        }
        pointMode(saved.mode);
        return drew ? groupBreak() : frame::Flow::Continue;
    }

    static bool isEncodingFlag(int c) { return c == ':' || c == '<' || c == '>' || c == '=' || c == '7'; }

    // ---- labels ----

    // How far the pen moves to stand behind a text of this width placed at it: a right-aligned text ends at the
    // pen, a centred one half its width on.
    long behindText(long width) const {
        switch (saved.labelAlign & kAlignHorizontal) {
            case kAlignRight:
                return 0;
            case kAlignCentre:
                return width / 2;
            default:
                return width;
        }
    }

    // LB: the text up to the terminator at the current position. A carriage return goes back to where the
    // line began and a line feed down a line of two character heights; the pen ends behind the text, and all
    // of it goes out before the break, so that a chunk cut there starts from it.
    frame::Flow label(PlotterInput& p) {
        std::string line;
        long across = 0;  // the pen's distance from where the line began
        const vector::VectorWriter w = writer();
        const auto move = [&](long dx, long dy) {
            pointMode(1);
            w.moveTo(VectorPoint{clamp16(dx), clamp16(dy)});
        };
        const auto flush = [&] {
            if (line.empty()) return;
            w.textAtCurrent(saved.labelAlign, line);
            const long advance = behindText(static_cast<long>(line.size()) * font().width);
            if (advance != 0) move(advance, 0);
            across += advance;
            line.clear();
        };
        std::size_t kept = 0;
        for (int c = p.byte(); c >= 0 && c != saved.terminator; c = p.byte()) {
            if (kept++ >= kLabelLength) continue;
            if (c == '\r') {
                flush();
                if (across != 0) move(-across, 0);
                across = 0;
            } else if (c == '\n') {
                flush();
                move(0, -lineHeight());
            } else if (c >= ' ') {
                line += static_cast<char>(c);
            }
        }
        flush();
        pointMode(saved.mode);
        return groupBreak();
    }

    frame::Flow window(PlotterInput& p) {
        const std::optional<VectorPoint> a = pair(p);
        const std::optional<VectorPoint> b = a ? pair(p) : std::nullopt;
        p.skipNumbers();
        const vector::VectorWriter w = writer();
        if (!b) {
            w.clipMode(0);
            return frame::Flow::Continue;
        }
        w.beginPath(VectorRect{a->x, b->y, b->x, a->y});
        w.rectangle(VectorRect{a->x, a->y, b->x, b->y});
        w.endPath();
        w.clipMode(1);
        return groupBreak();
    }

    void characterPlot(PlotterInput& p) {
        const std::optional<Number> s = p.number();
        const std::optional<Number> l = s ? p.number() : std::nullopt;
        const VectorFont& f = font();
        const VectorPoint offset =
            s && l ? VectorPoint{clamp16(s->centi() * f.width / 100), clamp16(l->centi() * lineHeight() / 100)}
                   : VectorPoint{0, clamp16(-lineHeight())};
        pointMode(1);
        writer().moveTo(offset);
        pointMode(saved.mode);
    }

    // ---- settings ----

    // PW w, p sets the width of pen p (the current pen without p) and leaves the pen in use as it is: the number
    // names whose width changes, not a pen to draw with, so the line that follows keeps its colour.
    void penWidth(PlotterInput& p) {
        const std::optional<Number> w = p.number();
        const int pen = w ? integer(p).value_or(saved.pen) : saved.pen;
        p.skipNumbers();
        const SHORT width = w ? clamp16(w->whole) : kDefaultPenWidth;
        if (pen >= 0 && pen < kPens) saved.widths[static_cast<std::size_t>(pen)] = width;
    }

    // WU chooses how PW's widths are meant; widths are taken as they stand whatever the unit, and WU without a
    // parameter sets every pen back to the default width.
    void widthUnit(PlotterInput& p) {
        const std::optional<Number> unit = p.number();
        p.skipNumbers();
        if (!unit) saved.widths.fill(kDefaultPenWidth);
    }

    void penColour(PlotterInput& p) {
        const std::optional<SHORT> n = integer(p);
        std::array<std::optional<Number>, 3> c;
        for (auto& v : c) v = n ? p.number() : std::nullopt;
        p.skipNumbers();
        if (!n) {
            std::copy_n(kPenColours.begin(), std::min<std::size_t>(saved.penCount, kPens), saved.colours.begin());
            return;
        }
        if (*n < 0 || *n >= kPens) return;
        const auto pen = static_cast<std::size_t>(*n);
        if (!c[2]) {
            saved.colours[pen] = kPenColours[pen];
            return;
        }
        DWORD rgb = 0;
        for (int k = 0; k < 3; ++k) {
            const long range = saved.white[k] - saved.black[k];
            if (range == 0) return;  // no range: the pen keeps its colour
            const long v = std::clamp((c[k]->whole - saved.black[k]) * 255 / range, 0L, 255L);
            rgb |= static_cast<DWORD>(v) << (8 * k);
        }
        saved.colours[pen] = rgb;
    }

    void colourRange(PlotterInput& p) {
        std::array<std::optional<Number>, 6> v;
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = k == 0 || v[k - 1] ? p.number() : std::nullopt;
        p.skipNumbers();
        for (int k = 0; k < 3; ++k) {
            saved.black[k] = v[5] ? v[2 * k]->whole : 0;
            saved.white[k] = v[5] ? v[2 * k + 1]->whole : 255;
        }
    }

    void lineType(PlotterInput& p) {
        const std::optional<SHORT> n = integer(p);
        p.skipNumbers();
        const auto style = [](VectorPenStyle s) { return static_cast<WORD>(s); };
        if (!n) {
            saved.lineStyle = style(VectorPenStyle::Solid);
        } else {
            const int t = *n < 0 ? -*n : *n;
            if (t == 99) {
                saved.lineStyle = saved.savedLineStyle;
            } else if (t == 0 || t == 1) {
                saved.lineStyle = style(VectorPenStyle::Dot);
            } else if (t == 2 || t == 3 || t == 5 || t == 6) {
                saved.lineStyle = style(VectorPenStyle::Dash);
            } else if (t == 4 || t == 8) {
                saved.lineStyle = style(VectorPenStyle::DashDot);
            } else if (t == 7) {
                saved.lineStyle = style(VectorPenStyle::DashDotDot);
            }
        }
        saved.savedLineStyle = saved.lineStyle;
    }

    void fillType(PlotterInput& p) {
        const std::optional<SHORT> t = integer(p);
        const std::optional<SHORT> spacing = t ? integer(p) : std::nullopt;
        const std::optional<SHORT> angle = spacing ? integer(p) : std::nullopt;
        p.skipNumbers();
        const int a = angle.value_or(0);
        saved.fillHatch = 0;
        if (!t || *t == 1 || *t == 2) {
            saved.fillStyle = static_cast<WORD>(VectorBrushStyle::Solid);
        } else if (*t == 3) {
            saved.fillStyle = static_cast<WORD>(VectorBrushStyle::Hatched);
            saved.fillHatch = a >= 1 && a <= 89 ? 2 : a == 90 || a == 270 || a == -90 ? 1 : a >= 91 && a <= 179 ? 3 : 0;
        } else if (*t == 4) {
            saved.fillStyle = static_cast<WORD>(VectorBrushStyle::Hatched);
            saved.fillHatch = a != 0 && a != 90 ? 5 : 4;
        } else if (*t == 10 || *t == 11) {
            saved.fillStyle = static_cast<WORD>(VectorBrushStyle::Hatched);
            saved.fillHatch = 4;
        }
    }

    void defaults() {
        saved.mode = 0;
        saved.terminator = kDefaultTerminator;
        saved.penCount = kPens;
        saved.lineStyle = 0;
        saved.fillStyle = static_cast<WORD>(VectorBrushStyle::Solid);
        saved.fillHatch = 0;
    }

    void initialise(PlotterInput& p) {
        p.skipNumbers();
        saved.mode = 0;
        saved.penDown = false;
        pointMode(0);
        writer().moveTo(VectorPoint{0, 0});
        saved.scaling = saved.rotation = inert();
        sendTransforms();
    }

    void inputP1P2(PlotterInput& p) {
        const std::optional<VectorPoint> a = pair(p);
        const std::optional<VectorPoint> b = a ? pair(p) : std::nullopt;
        p.skipNumbers();
        if (!a) {
            saved.p1 = VectorPoint{0, 0};
            return;
        }
        const long long w0 = saved.p2.x - saved.p1.x, h0 = saved.p2.y - saved.p1.y;
        saved.p1 = *a;
        if (b) saved.p2 = *b;
        if (!b) return;
        if (saved.firstIpPending) {
            saved.firstIpPending = false;
            return;
        }
        long long w1 = saved.p2.x - saved.p1.x, h1 = saved.p2.y - saved.p1.y;
        long long ow = w0, oh = h0;
        fitPair(ow, w1);
        fitPair(oh, h1);
        if (w1 == 0 || h1 == 0) return;
        saved.scaling =
            vector::transform::scaling(VectorPoint{0, 0}, clamp16(ow), clamp16(w1), clamp16(oh), clamp16(h1));
        sendTransforms();
    }

    void inputRelative(PlotterInput& p) {
        const std::optional<Number> px = p.number();
        const std::optional<Number> py = px ? p.number() : std::nullopt;
        p.skipNumbers();
        if (!py) {
            saved.p1 = VectorPoint{0, 0};
            return;
        }
        const long long w = saved.p2.x - saved.p1.x, h = saved.p2.y - saved.p1.y;
        saved.p1 = VectorPoint{clamp16(w * px->whole / 100), clamp16(h * py->whole / 100)};
        long long xm = w, xd = 8636, ym = h, yd = 11176;
        fitPair(xm, xd);
        fitPair(ym, yd);
        saved.scaling =
            vector::transform::scaling(VectorPoint{0, 0}, clamp16(xm), clamp16(xd), clamp16(ym), clamp16(yd));
        sendTransforms();
    }

    // SC: user units xmin-xmax, ymin-ymax onto P1-P2, x' = P1x + (x - xmin)(P2x - P1x) / (xmax - xmin).
    void scale(PlotterInput& p) {
        std::array<std::optional<Number>, 4> v;
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = k == 0 || v[k - 1] ? p.number() : std::nullopt;
        p.skipNumbers();
        TransformEntry e;
        e.flags = kTransformNoOp;
        if (v[3]) {
            const long long xmin = v[0]->whole, xmax = v[1]->whole, ymin = v[2]->whole, ymax = v[3]->whole;
            const long long dx = saved.p2.x - saved.p1.x, dy = saved.p2.y - saved.p1.y;
            if (xmax == xmin || ymax == ymin) return;  // a range of nothing maps nowhere: the scale stays
            long long xd = xmax - xmin, xm = dx, yd = ymax - ymin, ym = dy;
            e.flags = kTransformXX | kTransformYY | kTransformOffsetX | kTransformOffsetY;
            e.offsetX = clamp16(saved.p1.x - xmin * dx / (xmax - xmin));
            e.offsetY = clamp16(saved.p1.y - ymin * dy / (ymax - ymin));
            fitPair(xd, xm);
            fitPair(yd, ym);
            if (xd == 0 || yd == 0) return;
            e.xxDiv = clamp16(xd);
            e.xxMul = clamp16(xm);
            e.yyDiv = clamp16(yd);
            e.yyMul = clamp16(ym);
        }
        saved.scaling = e;
        sendTransforms();
    }

    void rotate(PlotterInput& p) {
        const SHORT a = integer(p).value_or(0);
        p.skipNumbers();
        // The turned plot is moved back onto the paper, which is the frame: a quarter turn left runs the plot's
        // y across the frame's width from its right edge, a quarter turn right its x up the frame's height.
        const SHORT w = clamp16(long{header_.right} - header_.left), h = clamp16(long{header_.top} - header_.bottom);
        TransformEntry e = vector::transform::rotation(VectorPoint{0, 0}, clamp16(long{a} * 10));
        e.flags |= kTransformOffsetX | kTransformOffsetY;
        if (a == 90) {
            e.offsetX = w;
        } else if (a == 180) {
            e.offsetX = w;
            e.offsetY = h;
        } else if (a == 270) {
            e.offsetY = h;
        } else {
            e = inert();
        }
        saved.rotation = e;
        sendTransforms();
    }

    void terminator(PlotterInput& p) {
        const int c = p.byte();
        if (c < 0) return;
        if (c == ';') {
            saved.terminator = kDefaultTerminator;
            return;
        }
        saved.terminator = static_cast<BYTE>(c);
        p.skipPast(';');
    }

    void labelOrigin(PlotterInput& p) {
        const SHORT n = integer(p).value_or(0);
        p.skipNumbers();
        switch (n) {
            case 3:
            case 13:
                saved.labelAlign = 0;
                break;
            case 6:
            case 16:
                saved.labelAlign = 6;
                break;
            case 7:
            case 8:
            case 17:
            case 18:
                saved.labelAlign = 10;
                break;
            case 9:
            case 19:
                saved.labelAlign = 2;
                break;
            case 10:
            case 11:
            case 12:
                saved.labelAlign = 8;
                break;
            case 4:
            case 5:
            case 14:
            case 15:
                saved.labelAlign = 14;
                break;
            default:
                saved.labelAlign = kDefaultLabelAlign;
        }
    }

    // SI (centimetres) and SR (percent of P1-P2): the sizes of the current set.
    void characterSize(PlotterInput& p, bool relative) {
        const std::optional<Number> w = p.number();
        const std::optional<Number> h = w ? p.number() : std::nullopt;
        p.skipNumbers();
        VectorFont& f = font();
        const long long dx = saved.p2.x - saved.p1.x, dy = saved.p2.y - saved.p1.y;
        if (!h) {
            f.escapement = f.orientation = 0;
            f.height = relative ? clamp16(dy * 7 / 1000) : 0;
            f.width = relative ? clamp16(dx * 15 / 1000) : kDefaultCharWidth;
        } else {
            f.escapement = w->centi() < 0 ? 1800 : 0;
            f.orientation = h->centi() < 0 ? 1800 : 0;
            f.width = relative ? clamp16(dx * w->centi() / 10000) : clamp16(w->centi() * 397 / 100);
            f.height = relative ? clamp16(dy * h->centi() / 10000) : clamp16(h->centi() * 397 / 100);
        }
        sendFont();
    }

    // DR (relative to P1-P2) and DI: the label direction, taken to 45 degree steps.
    void direction(PlotterInput& p, bool send) {
        const std::optional<Number> run = p.number();
        const std::optional<Number> rise = run ? p.number() : std::nullopt;
        p.skipNumbers();
        if (!send) return;
        const long r = run ? run->centi() : 1, s = rise ? rise->centi() : 0;
        const int sx = (r > 0) - (r < 0), sy = (s > 0) - (s < 0);
        static constexpr SHORT kAngles[3][3] = {{2250, 1800, 1350}, {2700, 0, 900}, {3150, 0, 450}};
        font().escapement = font().orientation = kAngles[sx + 1][sy + 1];
        sendFont();
    }

    void fontDefinition(PlotterInput& p, int set) {
        VectorFont& f = saved.sets[static_cast<std::size_t>(set)];
        while (const std::optional<SHORT> kind = integer(p)) {
            const std::optional<Number> v = p.number();
            if (!v) break;
            switch (*kind) {
                case 1:
                    f.charSet = 0;
                    break;
                case 2:
                    f.pitchAndFamily = static_cast<BYTE>((f.pitchAndFamily & ~3) | (v->whole == 1 ? 2 : 1));
                    break;
                case 3:
                    if (v->whole != 0) f.width = clamp16(1016 / v->whole);
                    break;
                case 4:
                    f.height = clamp16(v->whole);
                    break;
                case 5:
                    f.italic = static_cast<BYTE>(v->whole != 0);
                    break;
                case 6:
                    f.weight = static_cast<SHORT>(v->whole >= -7 && v->whole <= 7 ? v->whole * 50 + 400 : 400);
                    break;
                default:
                    break;
            }
        }
    }

    // BP: kind and value pairs; kind 1's value is a quoted title.
    void beginPlot(PlotterInput& p) {
        while (const std::optional<SHORT> kind = integer(p)) {
            if (*kind != 1) {
                if (!p.number()) break;
                continue;
            }
            int c = p.byte();
            while (c >= 0 && c <= ' ') c = p.byte();
            if (c != '"') break;
            p.skipPast('"');
        }
    }

    // ESC % ... A or B switches the language; other escape sequences are left to the mnemonic reader.
    void escape(PlotterInput& p, int second) {
        if (second != '%') return;
        p.byte();
        for (int c = p.byte(); c >= 0 && c != 'A' && c != 'B'; c = p.byte()) {
        }
    }

    VectorHeader header_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::HpglFilter)
