// One playback pass: the section's chunks played record by record onto a device context whose mapping the
// caller has set, be it a window, a printer, a bitmap or a metafile being recorded. The pass knows the device
// only by the mode it was given. It begins in the constructor, plays a chunk per step, and ends when destroyed.
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include "contracts/vector_records.h"
#include "engines/vector/dynamic_palette.h"
#include "engines/vector/section.h"
#include "engines/vector/transforms.h"
#include "platform/gdi/gdi.h"

namespace vistrel::vec {

enum class PlayMode { None = 0, Screen = 1, Print = 2, Metafile = 3, Bitmap = 4 };

// Created fonts, pens or brushes, the ten used most recently, the front one selected.
template <class Logical, class Handle>
class ObjectCache {
public:
    static constexpr std::size_t kCapacity = 10;
    using Create = Handle (*)(const Logical&);

    // The room for every record is taken first, so that keeping an object made never needs memory.
    explicit ObjectCache(Create create) : create_(create) { slots_.reserve(kCapacity); }
    ObjectCache(const ObjectCache&) = delete;
    ObjectCache& operator=(const ObjectCache&) = delete;
    ~ObjectCache() {
        for (const Slot& s : slots_) DeleteObject(s.handle);
    }

    // Selects the object for the record, creating it when no cached one matches byte for byte.
    Handle select(HDC dc, const Logical& wanted);
    const Logical* front() const { return slots_.empty() ? nullptr : &slots_.front().record; }
    std::size_t size() const { return slots_.size(); }
    std::size_t created() const { return created_; }

private:
    struct Slot {
        Logical record;
        Handle handle;
    };
    Create create_;
    std::vector<Slot> slots_;
    std::size_t created_ = 0;
};

template <class Logical, class Handle>
Handle ObjectCache<Logical, Handle>::select(HDC dc, const Logical& wanted) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (std::memcmp(&slots_[i].record, &wanted, sizeof wanted) != 0) continue;
        const Slot found = slots_[i];
        if (i == 0) return found.handle;
        SelectObject(dc, found.handle);
        slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
        slots_.insert(slots_.begin(), found);
        return found.handle;
    }
    if (slots_.size() == kCapacity) {
        DeleteObject(slots_.back().handle);
        slots_.pop_back();
    }
    const Handle made = create_(wanted);
    if (!made) return Handle{};
    ++created_;
    slots_.insert(slots_.begin(), Slot{wanted, made});
    SelectObject(dc, made);
    return made;
}

// One laid-out piece of a text frame: a word, a box or a paragraph end, at x and y from the frame's left-top
// (y the baseline once the line is finished).
struct LinePiece {
    int x = 0;
    int y = 0;
    std::size_t first = 0;  // offsets in the chunk: characters, or the record of a box or paragraph end
    std::size_t last = 0;
};

struct PassArea {
    HDC dc;
    PlayMode mode = PlayMode::Screen;
    std::optional<RECT> area;  // device units: the part to redraw; none for all
    HDC measure;               // where text frames are measured; none for the screen
    // The view's palette of colours as they come: used when the drawing frees its colours, the device has a
    // 256-entry palette and the pass is not printing.
    DynamicPalette* dynamic = nullptr;
};

// Whether a pass maps its colours into the dynamic palette.
bool mapsColours(const PassArea& pass, const Drawing& drawing);

class Playback {
public:
    Playback(const SectionSource& source, const Drawing& drawing, const PassArea& pass);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Plays the next chunk made; true once every chunk made so far has been played.
    bool step();
    WORD nextChunk() const { return next_; }
    // The objects created in this pass, for tests of the caches.
    std::size_t pensCreated() const { return pens_.created(); }

private:
    struct Frame;

    void begin();
    void end();
    void play(const Record& r, std::size_t offset);
    bool playAttribute(const Record& r);
    void playObject(const Record& r, std::size_t offset);
    void font(const VectorFont& f);
    void pen(const VectorPen& p);
    void brush(const VectorBrush& b);
    COLORREF colour(COLORREF c) const;

    // Shapes, taken through the transforms and into the path when one is open.
    void shapeArc(ArcKind kind, ArcParams arc);
    void shapeEllipse(RECT box);
    void shapeRectangle(RECT box);
    void shapeRoundRect(RECT box, int w, int h);
    void shapeLine(POINT from, POINT to);
    void shapeText(POINT at, UINT align, std::span<const BYTE> text);
    void shapeDrawText(RECT box, UINT format, std::span<const BYTE> text);
    void shapePoints(std::vector<POINT> points, PolyType type);
    void shapeThreePoint(WORD id, const VectorThreePoints& p);
    void shapeAxisEllipse(const VectorThreePoints& p);
    void shapeEllipticArc(WORD id, const VectorEllipticArc& p);
    void drawPolyList(std::vector<POINT>& points, PolyType type);
    POINT throughPointMode(POINT p);
    void transform(std::span<POINT> points) const { transforms_.apply(points); }
    bool normalising() const { return transforms_.needsNormalising() || transforms_.pathOpen; }

    // Paths.
    void beginBracket(const Record& r, bool path);
    void endPath();
    void closeSubpath();
    void addToPath(const std::vector<POINT>& points);
    void drawPath(WORD flags);
    void applyClipMode();

    // Groups skipped outside the area.
    bool groupOutsideArea(const VectorRect& bounds) const;

    // Text frames.
    void beginFrame(const VectorTextFrame& f);
    void endFrame();
    void layoutFrame(std::size_t from);
    void finishLine(std::size_t firstPiece, int x, int ascent, bool lastLine);
    void placePiece(const LinePiece& piece);
    void playTextRun(std::size_t offset, std::size_t end);
    void playFrameItem(bool paragraphEnd);

    const SectionSource& source_;
    Drawing drawing_;
    PassArea pass_;
    std::vector<BYTE> chunk_;  // the chunk being played
    WORD next_ = 0;

    ObjectCache<LOGFONT, HFONT> fonts_;
    ObjectCache<LOGPEN, HPEN> pens_;
    ObjectCache<LOGBRUSH, HBRUSH> brushes_;
    HFONT oldFont_{};
    HPEN oldPen_{};
    HBRUSH oldBrush_{};

    std::vector<POINT> points_;
    PolyType polyType_ = PolyType::Polyline;
    std::vector<std::vector<POINT>> subpaths_;
    std::vector<POINT> openSubpath_;
    bool subpathOpen_ = false;
    int pathDepth_ = 0;
    int groupDepth_ = 0;
    int skipLevel_ = 0;  // the group depth being skipped, 0 for none
    Transforms transforms_;
    HRGN redraw_{};
    int fillMode_ = 1;
    int clipMode_ = 0;
    bool chunkStart_ = false;  // no object of the chunk being played has come yet
    int pointMode_ = 0;
    POINT current_{};
    bool mapColours_ = false;

    struct FrameState {
        bool inFrame = false;
        VectorTextFrame frame;
        std::size_t group = 0;  // of the frame's entry in the frame stack
        int linePosition = 0;
        int usableWidth = 0;
        VectorFrameIndents indents;
        int align = 1;
        VectorSpacing spacing;
        bool laidOut = false;
        std::size_t currentPiece = 0;
        std::vector<LinePiece> pieces;
    } frame_;
};

}  // namespace vistrel::vec
