// The record dispatcher: every attribute and object of a vector section turned into drawing calls. Records
// are read from a copy of their chunk and never changed; a shape that a transform or an open path would
// distort becomes a point list first.
#include "engines/vector/playback.h"

#include <algorithm>
#include <cstring>

#include "engines/vector/dc_guards.h"
#include "engines/vector/gdi_calls.h"
#include "platform/user/user.h"

namespace vistrel::vec {
namespace {

// A region holds the pixels from its left and top edges up to, not including, its right and bottom ones, as a
// fill does; a line drawn along a right or bottom edge lies on the pixels left out. The edges of the picture and
// of a clip path belong to them, so their regions take in one pixel more to the right and down; where memory
// runs short the region stays as it was.
void takeInFarEdges(HRGN region) {
    // Each round joins the region with a copy of itself moved by one pixel, first right, then
    // down. A region 10 wide and 5 high becomes 11 by 5, then 11 by 6; as the second copy is taken
    // from the widened region, the far corner pixel is included.
    const OwnedRegion shifted(CreateRectRgn(0, 0, 0, 0));
    if (!shifted) return;
    for (const POINT by : {POINT{1, 0}, POINT{0, 1}}) {
        CombineRgn(shifted.get(), region, HRGN{}, RGN_COPY);
        OffsetRgn(shifted.get(), by.x, by.y);
        CombineRgn(region, region, shifted.get(), RGN_OR);
    }
}

// These three creators are handed by address to the font, pen and brush caches in the constructor,
// so their signatures must match what the caches call.
HFONT makeFont(const LOGFONT& f) {
    return CreateFontIndirect(&f);
}
HPEN makePen(const LOGPEN& p) {
    return CreatePenIndirect(&p);
}
HBRUSH makeBrush(const LOGBRUSH& b) {
    return CreateBrushIndirect(&b);
}

LOGFONT logicalFont(const VectorFont& f) {
    // The structure starts uninitialised, so each field has to be set here; one left out would
    // carry a stray value into the font.
    LOGFONT lf;
    lf.lfHeight = f.height;
    lf.lfWidth = f.width;
    lf.lfEscapement = f.escapement;
    lf.lfOrientation = f.orientation;
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strikeOut;
    lf.lfCharSet = f.charSet;
    lf.lfOutPrecision = f.outPrecision;
    lf.lfClipPrecision = f.clipPrecision;
    lf.lfQuality = f.quality;
    lf.lfPitchAndFamily = f.pitchAndFamily;
    std::memcpy(lf.lfFaceName, f.faceName, sizeof f.faceName);
    // A face name that fills the whole field has no terminator of its own, so the last character
    // is forced to zero.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return lf;
}

RECT rectOf(const VectorRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}
POINT pointOf(const VectorPoint& p) {
    return POINT{p.x, p.y};
}

RECT normalised(RECT r) {
    // IntersectRect takes a rectangle whose left exceeds its right, or top its bottom, as empty. A
    // box from top 500 to bottom 0 becomes 0 to 500.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// The characters behind a text record's fixed part, as many as its count says and the record holds.
std::span<const BYTE> textOf(std::span<const BYTE> data, std::size_t head, WORD count) {
    // Without this test the subtraction below would wrap for a record shorter than its head. With
    // 20 bytes, a head of 12 and a count of 50, the text is the 8 bytes that are there.
    if (data.size() < head) return {};
    return data.subspan(head, std::min<std::size_t>(count, data.size() - head));
}

constexpr int kRotatedClipping = 0x10;

}  // namespace

Playback::Playback(const SectionSource& source, const Drawing& drawing, const PassArea& pass)
    : source_(source), drawing_(drawing), pass_(pass), fonts_(&makeFont), pens_(&makePen), brushes_(&makeBrush) {
    // An object whose constructor throws gets no destructor call, so the clean-up that ~Playback()
    // would do has to be done here.
    try {
        begin();
    } catch (...) {
        // A pass that could not begin gives the context back before its caches go.
        end();
        throw;
    }
}

Playback::~Playback() {
    // The body runs before the members are destroyed, so the caller's objects are back in the
    // context by the time the three caches go.
    end();
}

// Puts back what begin() took out of the context and frees the redraw region. Handles that were
// never set are passed over and the others are cleared after use, so it can follow a begin() that
// stopped half way, and a second call does nothing.
void Playback::end() {
    if (oldFont_) SelectObject(pass_.dc, oldFont_);
    if (oldPen_) SelectObject(pass_.dc, oldPen_);
    if (oldBrush_) SelectObject(pass_.dc, oldBrush_);
    oldFont_ = HFONT{};
    oldPen_ = HPEN{};
    oldBrush_ = HBRUSH{};
    if (redraw_) DeleteObject(redraw_);
    redraw_ = HRGN{};
}

void Playback::begin() {
    const HDC dc = pass_.dc;
    // This must be settled before the ground is filled, because colour() already consults it for
    // the background brush.
    mapColours_ = mapsColours(pass_, drawing_);
    SetROP2(dc, R2_COPYPEN);
    SetBkMode(dc, TRANSPARENT);
    gdi::SetPolyFillMode(dc, gdi::ALTERNATE);
    SetTextAlign(dc, 0);
    // In metafile mode redraw_ stays empty; groupOutsideArea() then culls nothing and
    // applyClipMode() sets no clip.
    if (pass_.mode != PlayMode::Metafile) {
        // The picture's box on the device, cut to the area asked for; normalised, as a y-up box runs upward.
        POINT corners[2] = {{drawing_.box.left, drawing_.box.top}, {drawing_.box.right, drawing_.box.bottom}};
        LPtoDP(dc, corners, 2);
        RECT box = normalised(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
        ++box.right;  // the far edges are the picture's too
        ++box.bottom;
        // Where the box and the area do not meet, IntersectRect leaves an empty rectangle. The
        // region is then empty, and each group outside a path is skipped.
        if (pass_.area) IntersectRect(&box, box, normalised(*pass_.area));
        redraw_ = CreateRectRgnIndirect(&box);
    }
    // Selecting the stock objects yields the caller's font, pen and brush for end() to put back.
    // It has to come before the caches select anything, or one of their objects would be taken for
    // the caller's.
    oldFont_ = SelectObject(dc, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    oldPen_ = SelectObject(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
    oldBrush_ = SelectObject(dc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The ground: the box filled with the background colour, through the caches like any pen and brush.
    pens_.select(dc, LOGPEN{PS_NULL, POINT{1, 1}, 0});
    brushes_.select(dc, LOGBRUSH{BS_SOLID, colour(drawing_.background), 0});
    const RECT& b = drawing_.box;
    // Rectangle leaves out its right and bottom edges, so both are moved one unit further along
    // their axis. Where signs.y is -1, a bottom of 0 becomes -1.
    Rectangle(dc, b.left, b.top, b.right + drawing_.signs.x, b.bottom + drawing_.signs.y);
}

// Plays at most one chunk per call, so a caller can stop between chunks. The answer is true when
// no made chunk is left, which is also the case when none has been made yet; chunks made later are
// picked up by further calls.
bool Playback::step() {
    const WORD made = source_.chunksMade();
    if (next_ < made) {
        chunk_ = source_.chunk(next_);
        // The offsets given to layoutFrame() and playTextRun() count from the start of chunk_, so
        // a layout made in the previous chunk does not hold for this one. The next frame item lays
        // the text out again.
        frame_.laidOut = false;
        chunkStart_ = true;
        RecordWalk walk(chunk_);
        // The offset is taken before next() moves the walk on, so each record is played with the
        // position where it starts.
        for (std::size_t at = walk.offset(); const auto r = walk.next(); at = walk.offset()) play(*r, at);
        chunk_.clear();
        ++next_;
    }
    return next_ >= made;
}

bool mapsColours(const PassArea& pass, const Drawing& drawing) {
    // Picture::Pass asks this question too when it chooses the palette, so the palette it selects
    // and the colours mapped here rest on the same conditions. A true answer also means that
    // pass.dynamic is set, and both callers use the pointer on that ground.
    return pass.dynamic && pass.mode != PlayMode::Print && (drawing.flags & kVectorFreeColours) &&
           GetDeviceCaps(pass.dc, SIZEPALETTE) == 256;
}

COLORREF Playback::colour(COLORREF c) const {
    // Index and palette-relative colours pass as they stand: the context resolves them against the section's
    // palette, which the pass has selected. Free colours on a palette display take their place as they come.
    return mapColours_ ? pass_.dynamic->map(c) : c;
}

void Playback::play(const Record& r, std::size_t offset) {
    // The first object ends the run of attributes that opens a chunk. This stands before the skip
    // test, so an object inside a skipped group ends it as well.
    if (r.id >= kFirstVectorObject && r.id <= kLastVectorObject) chunkStart_ = false;
    // skipLevel_ is the depth of the group being skipped, and 0 when none is. Say a group at depth
    // 2 is skipped: a group inside it raises the depth to 3, and its end brings it back to 2. The
    // next end meets depth 2, stops the skipping and leaves depth 1.
    if (skipLevel_) {
        // A skipped group keeps the attributes that outlast it, and its own brackets.
        const bool kept = (r.id >= SOVA_FONT && r.id <= SOVA_BKCOLOR) || r.id == SOVA_POINTMODE ||
                          r.id == SOVO_BEGINGROUP || r.id == SOVO_ENDGROUP;
        if (!kept) return;
        // A group nested in a skipped one is counted so that its end is not taken for the skipped
        // group's end. Its transforms are not pushed, as nothing in it is drawn.
        if (r.id == SOVO_BEGINGROUP) {
            ++groupDepth_;
            return;
        }
        if (r.id == SOVO_ENDGROUP) {
            if (groupDepth_ == skipLevel_) {
                // The skipped group's own transforms were pushed; those of the groups inside it were not.
                skipLevel_ = 0;
                transforms_.frames.pop();
            }
            if (groupDepth_ > 0) --groupDepth_;
            return;
        }
    }
    if (r.id >= kFirstVectorAttr && r.id <= kLastVectorAttr) {
        playAttribute(r);
    } else if (r.id >= kFirstVectorObject && r.id <= kLastVectorObject) {
        playObject(r, offset);
    }
}

void Playback::font(const VectorFont& f) {
    LOGFONT lf = logicalFont(f);
    if (const int rotation = transforms_.rotation(); rotation && normalising()) {
        // Escapement is in tenths of a degree, so 3600 is a full turn: 3000 with a rotation of 900
        // becomes 300. The sum is made on a copy, and the record's own font stays as it was.
        lf.lfEscapement = (lf.lfEscapement + rotation) % 3600;
        lf.lfClipPrecision |= kRotatedClipping;
    }
    fonts_.select(pass_.dc, lf);
}

void Playback::pen(const VectorPen& p) {
    pens_.select(pass_.dc, LOGPEN{p.style, POINT{p.widthX, p.widthY}, colour(p.colour)});
}

void Playback::brush(const VectorBrush& b) {
    // A pattern record carries no bitmap: it fills in its colour.
    const UINT style = b.style == static_cast<WORD>(VectorBrushStyle::Pattern) ? BS_SOLID : b.style;
    brushes_.select(pass_.dc, LOGBRUSH{style, colour(b.colour), b.hatch});
}

// Attributes draw nothing. They change the context, or the members that later shapes read, such as
// the point mode, the fill mode and the text frame's settings. The answer tells whether the id was
// known.
bool Playback::playAttribute(const Record& r) {
    const HDC dc = pass_.dc;
    const auto word = [&] { return fixedPart<WORD>(r.data); };
    switch (r.id) {
        case SOVA_FONT:
            font(fixedPart<VectorFont>(r.data));
            return true;
        case SOVA_PEN:
            pen(fixedPart<VectorPen>(r.data));
            return true;
        case SOVA_BRUSH:
            brush(fixedPart<VectorBrush>(r.data));
            return true;
        case SOVA_POLYFILLMODE:
            // The mode is kept as well as set, since applyClipMode() builds its regions with it. A
            // value other than WINDING counts as ALTERNATE.
            fillMode_ = word() == gdi::WINDING ? gdi::WINDING : gdi::ALTERNATE;
            gdi::SetPolyFillMode(dc, fillMode_);
            return true;
        case SOVA_TEXTCHAREXTRA:
            // The word is signed: 0xFFFF means -1, which draws the characters closer together.
            SetTextCharacterExtra(dc, static_cast<SHORT>(word()));
            return true;
        case SOVA_ROP2:
            SetROP2(dc, word());
            return true;
        case SOVA_TEXTCOLOR:
            SetTextColor(dc, colour(fixedPart<DWORD>(r.data)));
            return true;
        case SOVA_BKMODE:
            SetBkMode(dc, word() == 2 ? OPAQUE : TRANSPARENT);
            return true;
        case SOVA_BKCOLOR:
            SetBkColor(dc, fixedPart<DWORD>(r.data) & 0x00FFFFFF);
            return true;
        case SOVA_TRANSFORMS: {
            // The new list replaces the old one as a whole, so a record with a count of 0 simply
            // ends the transforms in force.
            transforms_.attributes.clear();
            const WORD n = word();
            // The count is held to the entries the record really carries: a count of 5 with data
            // for 3 gives 3. A record too short for the count itself gives none, where the
            // subtraction would wrap.
            const std::size_t fit = r.data.size() >= 2 ? (r.data.size() - 2) / sizeof(TransformEntry) : 0;
            std::vector<TransformEntry> list(std::min<std::size_t>(n, fit));
            if (!list.empty()) std::memcpy(list.data(), r.data.data() + 2, list.size() * sizeof(TransformEntry));
            if (!list.empty()) transforms_.attributes.push(list, drawing_.signs);
            return true;
        }
        case SOVA_CLIPMODE: {
            // A chunk begins with the state in force sent again: the clip mode in force there keeps the clip
            // it made, which the path drawn since then must not replace.
            const int mode = word();
            if (chunkStart_ && mode == clipMode_) return true;
            // The mode is stored first because applyClipMode() reads it from the member.
            clipMode_ = mode;
            applyClipMode();
            return true;
        }
        case SOVA_POINTMODE:
            pointMode_ = word();
            return true;
        case SOVA_FRAMEINDENTS:
            frame_.indents = fixedPart<VectorFrameIndents>(r.data);
            // New indents inside an open frame move its right limit at once. A frame from 100 to
            // 900 with a right indent of 50 leaves 750; the absolute value covers a frame whose
            // right lies below its left.
            if (frame_.inFrame) {
                frame_.usableWidth =
                    std::abs(frame_.frame.frame.right - frame_.frame.frame.left) - frame_.indents.right;
            }
            return true;
        case SOVA_FRAMEALIGN:
            frame_.align = word();
            return true;
        case SOVA_SPACING:
            frame_.spacing = fixedPart<VectorSpacing>(r.data);
            return true;
        default:
            return false;
    }
}

POINT Playback::throughPointMode(POINT p) {
    // With a point mode other than 0 the point is an offset from the current one, and the result
    // becomes current in turn. From (10,10), the offsets (5,0) and (0,5) give (15,10) and then
    // (15,15).
    if (pointMode_) p = POINT{current_.x + p.x, current_.y + p.y};
    current_ = p;
    return p;
}

// Each case decodes the record's fixed part and hands untransformed coordinates to a shape method,
// which applies the transforms. The offset matters to the text frame records alone.
void Playback::playObject(const Record& r, std::size_t offset) {
    const auto& d = r.data;
    switch (r.id) {
        case SOVO_ARC:
        case SOVO_CHORD:
        case SOVO_PIE:
        case SOVO_ARCREVERSE: {
            const auto a = fixedPart<VectorArc>(d);
            const ArcKind kind = r.id == SOVO_ARC     ? ArcKind::Arc
                                 : r.id == SOVO_CHORD ? ArcKind::Chord
                                 : r.id == SOVO_PIE   ? ArcKind::Pie
                                                      : ArcKind::ArcClockwise;
            shapeArc(kind, ArcParams{rectOf(a.bounds), pointOf(a.start), pointOf(a.end)});
            return;
        }
        case SOVO_ARCANGLE:
        case SOVO_CHORDANGLE:
        case SOVO_PIEANGLE:
        case SOVO_ARCANGLEREVERSE: {
            const auto a = fixedPart<VectorArcAngle>(d);
            const RECT box = rectOf(a.bounds);
            const ArcKind kind = r.id == SOVO_ARCANGLE     ? ArcKind::Arc
                                 : r.id == SOVO_CHORDANGLE ? ArcKind::Chord
                                 : r.id == SOVO_PIEANGLE   ? ArcKind::Pie
                                                           : ArcKind::ArcClockwise;
            // The angles become points on the ellipse, after which the arc takes the same way as
            // one given by points.
            shapeArc(kind, ArcParams{box, ellipsePoint(box, a.startAngle), ellipsePoint(box, a.endAngle)});
            return;
        }
        case SOVO_DRAWTEXT: {
            const auto h = fixedPart<VectorDrawTextHead>(d);
            shapeDrawText(rectOf(h.box), h.format, textOf(d, sizeof h, h.count));
            return;
        }
        case SOVO_ELLIPSE:
            shapeEllipse(rectOf(fixedPart<VectorRect>(d)));
            return;
        case SOVO_FLOODFILL: {
            const auto f = fixedPart<VectorFloodFill>(d);
            // A flood fill has no outline to add to an open path, so it is left out there.
            if (transforms_.pathOpen) return;
            POINT p = pointOf(f.at);
            transform({&p, 1});
            gdi::FloodFill(pass_.dc, p.x, p.y, f.boundary);
            return;
        }
        case SOVO_LINE: {
            const auto l = fixedPart<VectorLine>(d);
            shapeLine(pointOf(l.from), pointOf(l.to));
            return;
        }
        case SOVO_BEGINPOLY: {
            const auto b = fixedPart<VectorBeginPoly>(d);
            polyType_ = b.type;
            points_.clear();
            // These two kinds start at the current point, which the records that follow do not
            // repeat.
            if (b.type == PolyType::PolylineFromCurrent || b.type == PolyType::PolygonFromCurrent)
                points_.push_back(current_);
            return;
        }
        case SOVO_POINTS: {
            // Several point records may follow one another and add to the same list. Bytes at the
            // end that do not make a whole point are ignored.
            const std::size_t n = d.size() / sizeof(VectorPoint);
            const bool fromCurrent =
                polyType_ == PolyType::PolylineFromCurrent || polyType_ == PolyType::PolygonFromCurrent;
            for (std::size_t k = 0; k < n; ++k) {
                const POINT p = pointOf(fixedPart<VectorPoint>(d.subspan(k * sizeof(VectorPoint))));
                // Points of the other kinds are absolute and leave the current point where it was.
                points_.push_back(fromCurrent ? throughPointMode(p) : p);
            }
            return;
        }
        case SOVO_ENDPOLY:
            // The list is passed as a copy, so transforming it does not touch points_, which lasts
            // until the next polygon begins.
            shapePoints(points_, polyType_);
            return;
        case SOVO_RECTANGLE:
            shapeRectangle(rectOf(fixedPart<VectorRect>(d)));
            return;
        case SOVO_BEGINPATH:
            beginBracket(r, true);
            return;
        case SOVO_ENDPATH:
            endPath();
            return;
        case SOVO_CLOSESUBPATH:
            closeSubpath();
            return;
        case SOVO_DRAWPATH:
            drawPath(fixedPart<WORD>(d));
            return;
        case SOVO_BEGINGROUP:
            beginBracket(r, false);
            return;
        case SOVO_ENDGROUP:
            // An end without a beginning is ignored; popping for it would take away transforms
            // that an enclosing path had pushed.
            if (groupDepth_ > 0) {
                --groupDepth_;
                transforms_.frames.pop();
            }
            return;
        case SOVO_ROUNDRECT: {
            const auto rr = fixedPart<VectorRoundRect>(d);
            shapeRoundRect(rectOf(rr.bounds), rr.cornerWidth, rr.cornerHeight);
            return;
        }
        case SOVO_SETPIXEL: {
            const auto p = fixedPart<VectorPixel>(d);
            if (transforms_.pathOpen) return;
            POINT at = pointOf(p.at);
            transform({&at, 1});
            SetPixel(pass_.dc, at.x, at.y, p.colour);
            return;
        }
        case SOVO_TEXTOUT: {
            const auto h = fixedPart<VectorTextOutHead>(d);
            shapeText(pointOf(h.at), h.align, textOf(d, sizeof h, h.count));
            return;
        }
        case SOVO_MOVETO:
            throughPointMode(pointOf(fixedPart<VectorPoint>(d)));
            return;
        case SOVO_LINETO: {
            // The old position must be saved first, because throughPointMode() moves the current
            // point to the line's end.
            const POINT from = current_;
            shapeLine(from, throughPointMode(pointOf(fixedPart<VectorPoint>(d))));
            return;
        }
        case SOVO_RECTCP: {
            const POINT from = current_;
            const POINT to = throughPointMode(pointOf(fixedPart<VectorPoint>(d)));
            // The point mode is needed to work out the far corner, but a rectangle does not move
            // the pen, so the current point is put back.
            current_ = from;
            shapeRectangle(RECT{from.x, from.y, to.x, to.y});
            return;
        }
        case SOVO_TEXTCP: {
            const auto h = fixedPart<VectorTextCpHead>(d);
            shapeText(current_, h.align, textOf(d, sizeof h, h.count));
            return;
        }
        case SOVO_ELLIPSECP: {
            const auto radii = fixedPart<VectorRadii>(d);
            // The signs lay the box out in the drawing's own direction. Around (100,100) with
            // radii 30 and 20 and signs 1 and -1, left and right are 70 and 130, top and bottom
            // 120 and 80.
            const Signs s = drawing_.signs;
            shapeEllipse(RECT{current_.x - radii.x * s.x, current_.y - radii.y * s.y, current_.x + radii.x * s.x,
                              current_.y + radii.y * s.y});
            return;
        }
        case SOVO_ARCCP: {
            const auto a = fixedPart<VectorArcCp>(d);
            const POINT start = current_;
            POINT through = pointOf(a.through), end = pointOf(a.end);
            // Both offsets count from the start of the arc, not one from the other, so
            // throughPointMode() would not do. From (10,10), the offsets (5,5) and (10,0) give
            // (15,15) and (20,10).
            if (pointMode_) {
                through = POINT{start.x + through.x, start.y + through.y};
                end = POINT{start.x + end.x, start.y + end.y};
            }
            // The pen moves to the end even when the three points lie on one line and
            // shapeThreePoint() draws nothing.
            current_ = end;
            shapeThreePoint(SOVO_ARC3PT,
                            VectorThreePoints{{static_cast<SHORT>(start.x), static_cast<SHORT>(start.y)},
                                              {static_cast<SHORT>(through.x), static_cast<SHORT>(through.y)},
                                              {static_cast<SHORT>(end.x), static_cast<SHORT>(end.y)}});
            return;
        }
        case SOVO_ARCCENTERCP: {
            const auto a = fixedPart<VectorArcCentreCp>(d);
            const POINT start = current_;
            POINT centre = pointOf(a.centre);
            if (pointMode_) centre = POINT{start.x + centre.x, start.y + centre.y};
            const ArcParams arc = arcAroundCentre(centre, start, a.sweep, drawing_.signs);
            // The pen goes on from where the arc ends; a negative sweep turns clockwise.
            current_ = arc.end;
            shapeArc(a.sweep < 0 ? ArcKind::ArcClockwise : ArcKind::Arc, arc);
            return;
        }
        case SOVO_PIECP: {
            const auto p = fixedPart<VectorPieCp>(d);
            ArcParams arc = pieAround(current_, p.radii.x, p.radii.y, p.startAngle, p.sweep, drawing_.signs);
            // A pie is drawn counter-clockwise from start to end and has no clockwise kind, so a
            // negative sweep exchanges its two radials to cover the same sector.
            if (p.sweep < 0) std::swap(arc.start, arc.end);
            shapeArc(ArcKind::Pie, arc);
            return;
        }
        case SOVO_TEXTATANGLE: {
            const auto h = fixedPart<VectorTextAtAngleHead>(d);
            shapeText(ellipsePoint(rectOf(h.bounds), h.angle), h.align, textOf(d, sizeof h, h.count));
            return;
        }
        case SOVO_FRAMEBOX:
            if (frame_.inFrame) {
                // The layout is made on demand by the first box, run or paragraph end met in a
                // chunk, and the others there reuse it.
                if (!frame_.laidOut) layoutFrame(offset);
                playFrameItem(false);
            }
            return;
        case SOVO_FRAMENEXTLINE:
            // The index may reach the number of pieces, meaning that none is left, but does not go
            // past it.
            if (frame_.inFrame && frame_.currentPiece < frame_.pieces.size()) ++frame_.currentPiece;
            return;
        case SOVO_BEGINTEXTFRAME:
            beginFrame(fixedPart<VectorTextFrame>(d));
            return;
        case SOVO_ENDTEXTFRAME:
            endFrame();
            return;
        case SOVO_TEXTRUN:
            if (frame_.inFrame) {
                if (!frame_.laidOut) layoutFrame(offset);
                // The run is named by the stretch of the chunk its record takes up: one at offset
                // 100 with 20 data bytes runs from 100 to 124.
                playTextRun(offset, offset + 4 + d.size());
            }
            return;
        case SOVO_ENDPARA:
            if (frame_.inFrame) {
                if (!frame_.laidOut) layoutFrame(offset);
                playFrameItem(true);
            }
            return;
        case SOVO_ARC3PT:
        case SOVO_PIE3PT:
        case SOVO_CHORD3PT:
            shapeThreePoint(r.id, fixedPart<VectorThreePoints>(d));
            return;
        case SOVO_ELLIPSE3PT:
            shapeAxisEllipse(fixedPart<VectorThreePoints>(d));
            return;
        case SOVO_ELLIPTICARC:
        case SOVO_ELLIPTICPIE:
        case SOVO_ELLIPTICCHORD:
            shapeEllipticArc(r.id, fixedPart<VectorEllipticArc>(d));
            return;
        default:
            return;
    }
}

void Playback::shapeArc(ArcKind kind, ArcParams arc) {
    // The drawing calls below want an upright box and two radial points. A shift keeps that form;
    // otherwise the arc becomes a list of points, closed for a chord or pie and open for an arc.
    if (normalising() && !transforms_.translationOnly()) {
        std::vector<POINT> points;
        const bool closed = arcToPoints(arc, kind, 0, drawing_.signs, points);
        shapePoints(std::move(points), closed ? PolyType::Polygon : PolyType::Polyline);
        return;
    }
    POINT p[4] = {{arc.bounds.left, arc.bounds.top}, {arc.bounds.right, arc.bounds.bottom}, arc.start, arc.end};
    transform(p);
    // A clockwise arc is the counter-clockwise one with its radials exchanged.
    if (kind == ArcKind::ArcClockwise) std::swap(p[2], p[3]);
    const HDC dc = pass_.dc;
    switch (kind) {
        case ArcKind::Arc:
        case ArcKind::ArcClockwise:
            gdi::Arc(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            return;
        case ArcKind::Chord:
            gdi::Chord(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            return;
        case ArcKind::Pie:
            gdi::Pie(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            return;
    }
}

void Playback::shapeEllipse(RECT box) {
    // The test is looser than for arcs and round rectangles: a stretched box still holds an
    // upright ellipse, with no radials or corner sizes to go wrong.
    if (normalising() && !transforms_.noShear()) {
        std::vector<POINT> chain;
        ellipseToBezier(box, 0, drawing_.signs, chain);
        shapePoints(std::move(chain), PolyType::ClosedBezier);
        return;
    }
    POINT p[2] = {{box.left, box.top}, {box.right, box.bottom}};
    transform(p);
    Ellipse(pass_.dc, p[0].x, p[0].y, p[1].x, p[1].y);
}

void Playback::shapeRectangle(RECT box) {
    if (normalising()) {
        // The first corner is repeated at the end because drawPath() may outline a path with
        // Polyline, which does not close a figure; the last side would be missing.
        shapePoints({{box.left, box.top},
                     {box.right, box.top},
                     {box.right, box.bottom},
                     {box.left, box.bottom},
                     {box.left, box.top}},
                    PolyType::Polygon);
        return;
    }
    Rectangle(pass_.dc, box.left, box.top, box.right, box.bottom);
}

void Playback::shapeRoundRect(RECT box, int w, int h) {
    if (normalising() && !transforms_.translationOnly()) {
        std::vector<POINT> chain;
        roundRectToBezier(box, w, h, chain);
        shapePoints(std::move(chain), PolyType::ClosedBezier);
        return;
    }
    POINT p[2] = {{box.left, box.top}, {box.right, box.bottom}};
    transform(p);
    // The corner sizes are passed on as they are, which suits a shift but not a scale; the test
    // above sends scaled boxes to the curve form.
    gdi::RoundRect(pass_.dc, p[0].x, p[0].y, p[1].x, p[1].y, w, h);
}

void Playback::shapeLine(POINT from, POINT to) {
    // In a path the line joins the open subpath and the pen draws nothing yet.
    if (transforms_.pathOpen) {
        shapePoints({from, to}, PolyType::Polyline);
        return;
    }
    POINT p[2] = {from, to};
    transform(p);
    MoveTo(pass_.dc, p[0].x, p[0].y);
    LineTo(pass_.dc, p[1].x, p[1].y);
}

void Playback::shapeText(POINT at, UINT align, std::span<const BYTE> text) {
    // Text adds nothing to an open path, and an empty text needs no call.
    if (transforms_.pathOpen || text.empty()) return;
    transform({&at, 1});
    // The alignment is set for each text, since shapeDrawText() puts it back to 0 for its own
    // call. The length is passed along, so the characters need no terminator.
    SetTextAlign(pass_.dc, align);
    TextOut(pass_.dc, at.x, at.y, reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()));
}

void Playback::shapeDrawText(RECT box, UINT format, std::span<const BYTE> text) {
    if (normalising() && !transforms_.translationOnly()) {
        // Text cannot follow a scale or a turn: its box stands for it.
        shapePoints({{box.left, box.top},
                     {box.right, box.top},
                     {box.right, box.bottom},
                     {box.left, box.bottom},
                     {box.left, box.top}},
                    PolyType::Polygon);
        return;
    }
    if (transforms_.pathOpen) return;
    POINT p[2] = {{box.left, box.top}, {box.right, box.bottom}};
    transform(p);
    RECT r{p[0].x, p[0].y, p[1].x, p[1].y};
    // DrawText places the text in the box by itself and expects the default alignment; one left
    // over from shapeText() would shift it.
    SetTextAlign(pass_.dc, 0);
    DrawText(pass_.dc, reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()), &r, format);
}

void Playback::shapeThreePoint(WORD id, const VectorThreePoints& t) {
    const POINT a = pointOf(t.first), b = pointOf(t.second), c = pointOf(t.third);
    const auto circle = threePointArc(a, b, c, drawing_.signs);
    if (!circle) return;  // collinear: nothing
    const bool closed = id != SOVO_ARC3PT;
    if (!circle->fits) {
        // Too large a circle for the record's coordinates: the three points stand for it.
        std::vector<POINT> points{a, b, c};
        // Polyline and path outlines do not close by themselves, so a pie or chord gets its first
        // point again.
        if (closed) points.push_back(a);
        shapePoints(std::move(points), closed ? PolyType::Polygon : PolyType::Polyline);
        return;
    }
    ArcParams arc = circle->arc;
    // Arcs are drawn counter-clockwise. If the points run clockwise from first to third, drawing
    // from the third back to the first still passes through the second.
    if (circle->clockwise) std::swap(arc.start, arc.end);
    shapeArc(id == SOVO_ARC3PT ? ArcKind::Arc : id == SOVO_PIE3PT ? ArcKind::Pie : ArcKind::Chord, arc);
}

void Playback::shapeAxisEllipse(const VectorThreePoints& t) {
    const AxisEllipse e = axisEllipse(pointOf(t.first), pointOf(t.second), pointOf(t.third), drawing_.signs);
    // An ellipse whose axes lie along the coordinate axes can take the plain ellipse call; a
    // turned one has to become a curve chain.
    if (e.plain()) {
        shapeEllipse(e.bounds);
        return;
    }
    std::vector<POINT> chain;
    ellipseToBezier(e.bounds, e.rotation, drawing_.signs, chain);
    shapePoints(std::move(chain), PolyType::ClosedBezier);
}

void Playback::shapeEllipticArc(WORD id, const VectorEllipticArc& t) {
    const POINT centre = pointOf(t.centre);
    const AxisEllipse e = axisEllipse(centre, pointOf(t.firstAxis), pointOf(t.secondAxis), drawing_.signs);
    POINT start = pointOf(t.start), end = pointOf(t.end);
    const ArcKind kind = id == SOVO_ELLIPTICARC ? ArcKind::Arc : id == SOVO_ELLIPTICPIE ? ArcKind::Pie : ArcKind::Chord;
    if (e.plain()) {
        shapeArc(kind, ArcParams{e.bounds, start, end});
        return;
    }
    // The bounds describe the ellipse before its turn, and arcToPoints() is given the rotation
    // separately. The start and end must be brought into that same unturned position, or they
    // would mark the wrong stretch of the curve.
    unrotate(e, centre, start, end, drawing_.signs);
    std::vector<POINT> points;
    const bool closed = arcToPoints(ArcParams{e.bounds, start, end}, kind, e.rotation, drawing_.signs, points);
    shapePoints(std::move(points), closed ? PolyType::Polygon : PolyType::Polyline);
}

void Playback::shapePoints(std::vector<POINT> points, PolyType type) {
    // The transforms are applied here, so callers pass points as the record gave them; points
    // transformed beforehand would be transformed twice. The list is the method's own copy and can
    // be changed in place.
    transform(points);
    if (transforms_.pathOpen) {
        // A path stores plain points that are later drawn with straight lines, so splines become
        // Bezier chains and these are flattened before they are added.
        if (type == PolyType::Spline || type == PolyType::ClosedSpline) splineToBezier(points);
        // The range test relies on the curve kinds standing together in PolyType, from Bezier to
        // ClosedSpline; a new kind placed between them would be flattened as well.
        if (type >= PolyType::Bezier && type <= PolyType::ClosedSpline) {
            std::vector<POINT> flat;
            flattenBezierChain(points, flat);
            addToPath(flat);
        } else {
            addToPath(points);
        }
        return;
    }
    drawPolyList(points, type);
}

void Playback::drawPolyList(std::vector<POINT>& points, PolyType type) {
    const HDC dc = pass_.dc;
    switch (type) {
        case PolyType::Polyline:
        case PolyType::PolylineFromCurrent:
            Polyline(dc, points.data(), static_cast<int>(points.size()));
            return;
        case PolyType::Polygon:
        case PolyType::PolygonFromCurrent:
            Polygon(dc, points.data(), static_cast<int>(points.size()));
            return;
        case PolyType::Spline:
        case PolyType::ClosedSpline:
            // A spline is rewritten as a Bezier chain in place and then drawn by the case below.
            splineToBezier(points);
            [[fallthrough]];
        case PolyType::Bezier:
        case PolyType::ClosedBezier: {
            const bool closed = type == PolyType::ClosedBezier || type == PolyType::ClosedSpline;
            if (!closed) {
                // Each segment is drawn as it is flattened.
                for (std::size_t k = 0; k + 3 < points.size(); k += 3) {
                    std::vector<POINT> flat;
                    flattenBezier(points[k], points[k + 1], points[k + 2], points[k + 3], flat);
                    Polyline(dc, flat.data(), static_cast<int>(flat.size()));
                }
                return;
            }
            // A closed curve is gathered into one polygon so that the brush can fill it, with the
            // first point added again where the chain does not end on it.
            std::vector<POINT> flat;
            flattenBezierChain(points, flat);
            if (!flat.empty() && !(flat.back() == flat.front())) flat.push_back(flat.front());
            Polygon(dc, flat.data(), static_cast<int>(flat.size()));
            return;
        }
        default:
            return;
    }
}

bool Playback::groupOutsideArea(const VectorRect& bounds) const {
    // Without a redraw region there is nothing to compare with, so the group is played.
    if (!redraw_ || pass_.mode == PlayMode::Metafile) return false;
    POINT corners[2] = {{bounds.left, bounds.top}, {bounds.right, bounds.bottom}};
    // The bounds pass through the transforms and then to device pixels, because the redraw region
    // is in pixels. The caller has not yet pushed the group's own transforms.
    transforms_.apply(corners);
    LPtoDP(pass_.dc, corners, 2);
    RECT box = normalised(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
    box.right += 1;  // the bounds include their last pixel
    box.bottom += 1;
    RECT area{};
    // The region was made from a single rectangle, so its box is exact. A group covering pixels 0
    // to 99 has the right edge 100 and does not meet an area that begins at 100.
    GetRgnBox(redraw_, &area);
    RECT meet{};
    return !IntersectRect(&meet, box, area);
}

void Playback::beginBracket(const Record& r, bool path) {
    const auto head = fixedPart<VectorBracketHead>(r.data);
    // As with the transform attribute, the count is limited to the entries that fit in the record.
    const std::size_t fit = r.data.size() >= sizeof head ? (r.data.size() - sizeof head) / sizeof(TransformEntry) : 0;
    std::vector<TransformEntry> list(std::min<std::size_t>(head.count, fit));
    if (!list.empty()) std::memcpy(list.data(), r.data.data() + sizeof head, list.size() * sizeof(TransformEntry));
    if (path) {
        // The outermost path drops the subpaths of the one before; a nested path adds to the same
        // collection. Until then a finished path stays available for drawing and for the clip.
        if (pathDepth_ == 0) {
            subpaths_.clear();
            openSubpath_.clear();
            subpathOpen_ = false;
        }
        ++pathDepth_;
        transforms_.pathOpen = true;
        // The list is pushed even when it is empty, so that the pop in endPath() has its match.
        transforms_.frames.push(list, drawing_.signs);
        return;
    }
    // The group's bounds are where the transforms in force before it put them; inside a path nothing is culled.
    const bool outside = !transforms_.pathOpen && groupOutsideArea(head.bounds);
    ++groupDepth_;
    transforms_.frames.push(list, drawing_.signs);
    // This comes after the depth was raised, so the level is at least 1 and cannot be confused
    // with 0, which means that nothing is skipped.
    if (outside) skipLevel_ = groupDepth_;
}

void Playback::endPath() {
    if (pathDepth_ == 0) return;
    // Ending a nested path gives back its transforms and nothing more; the outermost end also
    // stores what is still open.
    if (--pathDepth_ == 0) {
        // A subpath that was not closed is stored as it is: outlined alone it stays open, while a
        // fill closes it.
        if (subpathOpen_ && !openSubpath_.empty()) subpaths_.push_back(openSubpath_);
        openSubpath_.clear();
        subpathOpen_ = false;
        transforms_.pathOpen = false;
    }
    transforms_.frames.pop();
}

void Playback::closeSubpath() {
    if (subpathOpen_ && !openSubpath_.empty()) {
        // The points (0,0), (10,0) and (10,10) get (0,0) as a fourth. A subpath that already ends
        // where it began is left alone, which avoids a doubled point.
        if (!(openSubpath_.back() == openSubpath_.front())) openSubpath_.push_back(openSubpath_.front());
        subpaths_.push_back(openSubpath_);
    }
    openSubpath_.clear();
    subpathOpen_ = false;
}

void Playback::addToPath(const std::vector<POINT>& points) {
    if (points.empty()) return;
    // Each shape continues the open subpath, so one that starts elsewhere is joined to the last by
    // a straight line unless the subpath was closed in between.
    openSubpath_.insert(openSubpath_.end(), points.begin(), points.end());
    subpathOpen_ = true;
}

void Playback::drawPath(WORD flags) {
    // What counts is the list of finished subpaths; one still open gets there through
    // closeSubpath() or endPath().
    if (subpaths_.empty()) return;
    const HDC dc = pass_.dc;
    std::vector<POINT> all;
    std::vector<int> counts;
    for (const auto& s : subpaths_) {
        // The polygon calls want all points in one row, with the number of points in each subpath
        // beside them. The points were transformed when they were added, so they are not
        // transformed again.
        all.insert(all.end(), s.begin(), s.end());
        counts.push_back(static_cast<int>(s.size()));
    }
    const auto fill = [&] {
        if (counts.size() == 1)
            Polygon(dc, all.data(), counts[0]);
        else
            gdi::PolyPolygon(dc, all.data(), counts.data(), static_cast<int>(counts.size()));
    };
    // With both bits set, one polygon call fills with the brush and outlines with the pen.
    if ((flags & 3) == 3) {
        fill();
    } else if (flags & kPathOutline) {
        for (const auto& s : subpaths_) Polyline(dc, s.data(), static_cast<int>(s.size()));
    } else if (flags & kPathFill) {
        // The null pen keeps the fill from drawing an outline. The earlier pen is put back at
        // once, so the one set by the last pen record stays in force.
        const HPEN old = SelectObject(dc, static_cast<HPEN>(GetStockObject(NULL_PEN)));
        fill();
        SelectObject(dc, old);
    }
}

void Playback::applyClipMode() {
    if (pass_.mode == PlayMode::Metafile) return;
    // Mode 1 clips to the finished path. With any other mode, or with no path to use, the code
    // falls through to the redraw region.
    if (clipMode_ == 1 && !subpaths_.empty()) {
        std::vector<POINT> all;
        std::vector<int> counts;
        for (const auto& s : subpaths_) {
            all.insert(all.end(), s.begin(), s.end());
            counts.push_back(static_cast<int>(s.size()));
        }
        // Clip regions are measured in device pixels while the subpaths are logical, so the points
        // are converted. They are copies, and the path can still be drawn afterwards.
        LPtoDP(pass_.dc, all.data(), static_cast<int>(all.size()));
        const OwnedRegion path(
            counts.size() == 1
                ? gdi::CreatePolygonRgn(all.data(), counts[0], fillMode_)
                : gdi::CreatePolyPolygonRgn(all.data(), counts.data(), static_cast<int>(counts.size()), fillMode_));
        if (!path) return;  // the clip stays as it was
        takeInFarEdges(path.get());
        // The cut comes after the edges were widened, so the added pixels cannot reach outside the
        // area being redrawn.
        if (redraw_) CombineRgn(path.get(), path.get(), redraw_, RGN_AND);
        // SelectClipRgn works with a copy, so the region can be freed when the method returns.
        SelectClipRgn(pass_.dc, path.get());
        return;
    }
    if (redraw_) SelectClipRgn(pass_.dc, redraw_);
}

}  // namespace vistrel::vec
