// Text frames: the runs of a paragraph broken into words and lines across the frame, measured on the screen's
// information context one drawing unit to a pixel, and drawn piece by piece by moving the frame's transform
// group to each piece. Layout reads the chunk and never changes it: a tab counts as a space.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "engines/vector/playback.h"

namespace vistrel::vec {
namespace {

// Breaks a paragraph into pieces and draws them one by one. beginFrame works out the upright frame
// and pushes a transform group for it; layoutFrame then measures the paragraph's records and fills
// frame_.pieces, with finishLine aligning each line once its height is known. playTextRun and
// playFrameItem take the pieces in the same record order through frame_.currentPiece, and
// placePiece moves the group's offsets to each. frame_.linePosition carries the height reached
// from one paragraph or chunk to the next, so pieces have to be placed before the next layout
// reads it. endFrame takes the group off again.
constexpr std::size_t kRecordHead = sizeof(VectorRecordHead);

// The characters of a text run at offset, as a range of chunk offsets.
std::pair<std::size_t, std::size_t> runChars(std::span<const BYTE> chunk, std::size_t offset, std::size_t size) {
    // size counts the record's data without its head, so the characters begin after both heads.
    const std::size_t start = offset + kRecordHead + sizeof(VectorTextRunHead);
    if (size < sizeof(VectorTextRunHead)) return {start, start};
    WORD count = 0;
    std::memcpy(&count, chunk.data() + offset + kRecordHead, sizeof count);
    // The stored count is cut to the bytes the record holds: a count of 50 with 30 bytes behind
    // the run head gives 30 characters.
    return {start, start + std::min<std::size_t>(count, size - sizeof(VectorTextRunHead))};
}

// One tab becomes one space, so the copy has the same length as the range and chunk offsets still
// match its characters.
std::string spacedCopy(std::span<const BYTE> chunk, std::size_t first, std::size_t last) {
    std::string s(reinterpret_cast<const char*>(chunk.data()) + first, last - first);
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
}

// The measuring context, one drawing unit to a pixel in the drawing's own directions.
class Measure {
public:
    Measure(HDC given, const Drawing& d) : dc_(given) {
        if (!dc_) {
            // A picture drawn for another document may come without the screen's context: one is made here.
            dc_ = own_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        }
        if (!dc_) return;
        saved_ = SaveDC(dc_);
        // The mapping mode comes first, because the extents count only in a mode that lets them be
        // set. Equal window and viewport extents then give one pixel to a unit, and 1 stands in
        // for an extent of 0.
        SetMapMode(dc_, MM_ANISOTROPIC);
        const POINT e = d.windowExtent();
        SetWindowExt(dc_, e.x ? e.x : 1, e.y ? e.y : 1);
        SetViewportExt(dc_, e.x ? e.x : 1, e.y ? e.y : 1);
    }
    ~Measure() {
        if (!dc_) return;
        // A font still selected in a context cannot be deleted, so the stock font takes its place
        // first.
        if (font_) SelectObject(dc_, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        if (font_) DeleteObject(font_);
        RestoreDC(dc_, saved_);
        // A context handed in stays with its owner and only gets its state back; one made here is
        // deleted.
        if (own_) DeleteDC(own_);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    // Selects the font that width and metrics answer for. The angle is cleared so that widths are
    // measured along an upright line, and the old font goes once the new one has replaced it. If
    // the font cannot be made, the earlier font and its metrics stay in force.
    void font(LOGFONT lf) {
        if (!dc_) return;
        lf.lfEscapement = lf.lfOrientation = 0;
        const HFONT made = CreateFontIndirect(&lf);
        if (!made) return;
        SelectObject(dc_, made);
        if (font_) DeleteObject(font_);
        font_ = made;
        GetTextMetrics(dc_, &metrics_);
    }
    // Gives 0 when there is no context, so layout still runs, with text that takes no room.
    int width(const std::string& text) {
        SIZE size{};
        if (dc_) GetTextExtentPoint(dc_, text.data(), static_cast<int>(text.size()), &size);
        return std::abs(size.cx);
    }
    const TEXTMETRIC& metrics() const { return metrics_; }

private:
    HDC dc_{};
    HDC own_{};
    HFONT font_{};
    int saved_ = 0;
    TEXTMETRIC metrics_{};
};

LOGFONT fontOf(const VectorFont& f) {
    LOGFONT lf;
    lf.lfHeight = f.height;
    lf.lfWidth = f.width;
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strikeOut;
    lf.lfCharSet = f.charSet;
    lf.lfPitchAndFamily = f.pitchAndFamily;
    std::memcpy(lf.lfFaceName, f.faceName, sizeof f.faceName);
    // A name that fills its whole field brings no terminator, so the last byte is set to 0.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return lf;
}

// A percentage of 0 means plain spacing: a height of 20 stays 20 at 0 and becomes 30 at 150.
int spaced(int height, SHORT percent) {
    return percent ? height * percent / 100 : height;
}

}  // namespace

void Playback::beginFrame(const VectorTextFrame& f) {
    frame_.inFrame = true;
    frame_.frame = f;
    const Signs s = drawing_.signs;
    if (f.flags & kFrameRotated) {
        // The unrotated frame about the centre of the box given.
        const POINT c{(f.frame.left + f.frame.right) / 2, (f.frame.top + f.frame.bottom) / 2};
        const int h = std::abs(f.frame.top - f.frame.bottom);
        int w = 0, ht = 0;
        const int cs = cosTenths(f.angle), sn = sinTenths(f.angle);
        // At a cosine of 0 the sides simply swap, and the division by the cosine below is avoided.
        if (cs == 0) {
            w = f.frame.bottom - f.frame.top;
            ht = f.frame.right - f.frame.left;
        } else if (f.width != 0) {
            w = f.width;
            // Solves box height = width * sine + height * cosine for the height. A box 186 high
            // and a width of 200, with sine 5000 and cosine 8660, give (186 - 100) * 10000 / 8660
            // = 99.
            ht = (h - f.width * sn / 10000) * 10000 / cs;
        } else {
            const POINT corner{f.corner.x, f.corner.y};
            // The corner's distance and angle from the centre, less the frame's own angle, give
            // half of each side. A distance of 50 with cosine 8000 and sine 6000 makes a frame of
            // 80 by 60.
            const int d = vectorLength(c, corner, s);
            const int g = vectorAngle(c, corner, s) - f.angle;
            w = 2 * (d * cosTenths(g) / 10000);
            ht = 2 * (d * sinTenths(g) / 10000);
        }
        // The corner may lie on any side of the centre, so the signs are dropped here and the axis
        // signs put the left-top corner back in its place below.
        w = std::abs(w) / 2;
        ht = std::abs(ht) / 2;
        frame_.frame.frame = VectorRect{static_cast<SHORT>(c.x - w * s.x), static_cast<SHORT>(c.y - ht * s.y),
                                        static_cast<SHORT>(c.x + w * s.x), static_cast<SHORT>(c.y + ht * s.y)};
    }
    TransformEntry place;
    place.flags = kTransformOffsetX | kTransformOffsetY;
    place.originX = frame_.frame.frame.left;
    place.originY = frame_.frame.frame.top;
    // The depth before the push is the index of the group about to be pushed; placePiece and
    // endFrame find it by this number.
    frame_.group = transforms_.frames.depth();
    transforms_.frames.push({&place, 1}, s);
    frame_.linePosition = 0;
    frame_.usableWidth = std::abs(frame_.frame.frame.right - frame_.frame.frame.left);
    frame_.laidOut = false;
    frame_.currentPiece = 0;
    frame_.pieces.clear();
}

void Playback::endFrame() {
    if (!frame_.inFrame) return;
    frame_.inFrame = false;
    // Only the frame's own group goes: groups left open inside it were pushed after it.
    while (transforms_.frames.depth() > frame_.group) transforms_.frames.pop();
}

// Shifts the pieces of one finished line sideways for the alignment and down from the line's top
// to its baseline. It has to wait for the whole line, since a later, taller piece raises the
// ascent for all of them. x is where the line's content ends; an empty line changes nothing.
void Playback::finishLine(std::size_t firstPiece, int x, int ascent, bool lastLine) {
    const int remaining = frame_.usableWidth - x;
    const std::size_t count = frame_.pieces.size() - std::min(firstPiece, frame_.pieces.size());
    for (std::size_t k = 0; k < count; ++k) {
        LinePiece& p = frame_.pieces[firstPiece + k];
        switch (frame_.align) {
            case 2:
                p.x += remaining;
                break;
            case 3:
                p.x += remaining / 2;
                break;
            case 4:
                // Piece k moves by k equal gaps: 90 units left over and 4 pieces give shifts of 0,
                // 22, 44 and 66. The last line of a paragraph keeps its natural gaps.
                if (!lastLine) p.x += static_cast<int>(k) * (remaining / static_cast<int>(count));
                break;
            default:
                break;
        }
        p.y += ascent;
    }
}

// Lays out the records from the offset given to the paragraph's end, or to the chunk's end if that
// comes first. Pieces get their line's top as y until finishLine adds the ascent, and box and
// paragraph pieces have equal first and last offsets to tell them from text.
void Playback::layoutFrame(std::size_t from) {
    Measure measure(pass_.measure, drawing_);
    if (const LOGFONT* f = fonts_.front()) {
        measure.font(*f);
    }
    int x = frame_.indents.firstLine, lineTop = frame_.linePosition, lineHeight = 0, ascent = 0;
    // A piece still waiting here was left by a chunk that ended inside the paragraph. Its y holds
    // the line's ascent, so taking it from the last baseline gives back the top of the line to
    // continue.
    if (frame_.currentPiece < frame_.pieces.size()) {
        const LinePiece& p = frame_.pieces[frame_.currentPiece];
        x = p.x;
        lineTop = frame_.linePosition - p.y;
        lineHeight = ascent = p.y;
    }
    frame_.pieces.clear();
    std::size_t lineStart = 0;
    // Closes the line with its own height and ascent before both are cleared. On a line with
    // nothing on it yet the height is 0, so a word too wide for the frame moves to the following
    // indent without leaving a blank line.
    const auto newLine = [&](bool last) {
        finishLine(lineStart, x, ascent, last);
        lineStart = frame_.pieces.size();
        x = frame_.indents.following;
        lineTop += spaced(lineHeight, frame_.spacing.line);
        lineHeight = ascent = 0;
    };
    RecordWalk walk(chunk_, from);
    // The offset is taken before next() moves on, so that it names the record being handled.
    for (std::size_t at = walk.offset(); const auto r = walk.next(); at = walk.offset()) {
        if (r->id == SOVA_FONT) {
            measure.font(fontOf(fixedPart<VectorFont>(r->data)));
        } else if (r->id == SOVO_FRAMEBOX) {
            const auto b = fixedPart<VectorRect>(r->data);
            POINT corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
            if (transforms_.attributes.active())
                for (POINT& p : corners) transforms_.attributes.apply(p, transforms_.attributes.translationOnly());
            const int w = std::abs(corners[1].x - corners[0].x), h = std::abs(corners[1].y - corners[0].y);
            // The break comes before the box's height is counted, or the line being closed would
            // grow by a box that stands on the next one.
            if (x + w >= frame_.usableWidth) newLine(false);
            if (h > ascent) {
                // The part below the baseline is kept: a line of height 16 and ascent 12 with a
                // box 30 high gets height 34 and ascent 30.
                lineHeight += h - ascent;
                ascent = h;
            }
            frame_.pieces.push_back(LinePiece{x, lineTop, at, at});
            x += w;
        } else if (r->id == SOVO_TEXTRUN) {
            const auto [first, last] = runChars(chunk_, at, r->data.size());
            const TEXTMETRIC& tm = measure.metrics();
            for (std::size_t w = first; w < last;) {
                std::size_t end = w;
                while (end < last && chunk_[end] != ' ' && chunk_[end] != '\t') ++end;
                while (end < last && chunk_[end] == ' ') ++end;
                const bool tab = end < last && chunk_[end] == '\t';
                if (tab) ++end;
                int width = measure.width(spacedCopy(chunk_, w, end));
                // A tab before the following indent reaches exactly to it: with x at 0 and the
                // indent at 40, the next word starts at 40. Further along it is as wide as a
                // space.
                if (tab && x < frame_.indents.following) width = frame_.indents.following - x;
                if (x + width >= frame_.usableWidth) newLine(false);
                lineHeight = std::max(lineHeight, tm.tmHeight);
                ascent = std::max(ascent, tm.tmAscent);
                frame_.pieces.push_back(LinePiece{x, lineTop, w, end});
                x += width;
                w = end;
            }
        } else if (r->id == SOVO_ENDPARA) {
            finishLine(lineStart, x, ascent, true);
            x = frame_.indents.firstLine;
            // A paragraph with nothing in it still takes one line of the current font.
            if (lineHeight == 0) lineHeight = measure.metrics().tmHeight;
            lineTop += spaced(lineHeight, frame_.spacing.paragraph);
            // This piece is added after finishLine, so its y stays the top of the next paragraph's
            // first line; placing it hands that height on through linePosition.
            frame_.pieces.push_back(LinePiece{x, lineTop, at, at});
            frame_.laidOut = true;
            frame_.currentPiece = 0;
            return;
        }
    }
    // The chunk ends inside the paragraph: the next chunk's layout goes on from here.
    finishLine(lineStart, x, ascent, true);
    // Its y is the ascent and not a position, as the start of the next layout expects, and its
    // offsets at the chunk's end keep it out of every text run.
    frame_.pieces.push_back(LinePiece{x, ascent, chunk_.size(), chunk_.size()});
    frame_.laidOut = true;
    frame_.currentPiece = 0;
}

void Playback::placePiece(const LinePiece& piece) {
    TransformEntry* e = transforms_.frames.entry(frame_.group, 0);
    if (!e) return;
    // Drawing at (0, 0) through the frame's group lands on the piece.
    e->offsetX = static_cast<SHORT>(frame_.frame.frame.left + piece.x * drawing_.signs.x);
    e->offsetY = static_cast<SHORT>(frame_.frame.frame.top + piece.y * drawing_.signs.y);
    // Kept so that a later layout can go on from the height last reached.
    frame_.linePosition = piece.y;
}

// Draws the waiting pieces that begin inside this run and stops at the first that does not, which
// leaves it for the record it belongs to. end must lie at least a record head past offset, because
// the size is an unsigned difference.
void Playback::playTextRun(std::size_t offset, std::size_t end) {
    const auto [first, last] = runChars(chunk_, offset, end - offset - kRecordHead);
    while (frame_.currentPiece < frame_.pieces.size()) {
        const LinePiece piece = frame_.pieces[frame_.currentPiece];
        if (piece.first < first || piece.first >= last || piece.first == piece.last) break;
        std::size_t joined = frame_.currentPiece;
        // Neighbouring words of one line go out in a single call. With alignment 4 each word has a
        // shift of its own and is drawn alone.
        if (frame_.align != 4) {
            // A word ending in a tab reaches to where the next one stands: the text after it is drawn apart.
            while (joined + 1 < frame_.pieces.size() && chunk_[frame_.pieces[joined].last - 1] != '\t') {
                const LinePiece& next = frame_.pieces[joined + 1];
                if (next.y != piece.y || next.first < first || next.first >= last || next.first == next.last) break;
                ++joined;
            }
        }
        // The group's offsets must be set before the point is transformed, since they are what
        // carries (0, 0) to the piece.
        placePiece(piece);
        POINT at{0, 0};
        transform({&at, 1});
        const std::string text = spacedCopy(chunk_, piece.first, std::min(frame_.pieces[joined].last, last));
        // A piece's y is its baseline, so the text has to hang on it.
        SetTextAlign(pass_.dc, TA_BASELINE);
        TextOut(pass_.dc, at.x, at.y, text.data(), static_cast<int>(text.size()));
        frame_.currentPiece = joined + 1;
    }
}

void Playback::playFrameItem(bool paragraphEnd) {
    // At a paragraph's end this sets linePosition to the next paragraph's top before the pieces
    // are dropped; the next layout starts from it with the first-line indent.
    if (frame_.currentPiece < frame_.pieces.size()) placePiece(frame_.pieces[frame_.currentPiece]);
    if (!paragraphEnd) return;
    frame_.laidOut = false;
    frame_.currentPiece = 0;
    frame_.pieces.clear();
}

}  // namespace vistrel::vec
