// Highlights: stretches of the document that a host marks with colours, icons placed at a point, and hidden
// text. The engine keeps them in one list per view, in the order they arrived and chained by their start; the
// layout, the drawing and the hit tests walk that chain in step with the text to learn where colours, icons
// and hidden text begin and end.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vistrel::doc {

// The record a host sends with 2066 (a stored layout: 20 bytes).
#pragma pack(push, 1)
struct HighlightRecord {
    DWORD id;  // chosen by the host; matched by 2068 and reported by 2136
    WORD startOffset;
    WORD startChunk;
    WORD endOffset;
    WORD endChunk;
    WORD click;  // HighlightClick bits
    WORD unused;
    DWORD look;  // colour highlight: HighlightColours bits; icon: the icon handle in the low word
};
// What 2136 reports.
struct HighlightClickRecord {
    WORD clicks;  // 1 single, 2 double
    WORD zero;
    DWORD id;
};
#pragma pack(pop)
static_assert(sizeof(HighlightRecord) == 20);
static_assert(sizeof(HighlightClickRecord) == 8);

enum class HighlightKind : WORD { Colour = 1, Icon = 2, Hidden = 3 };

enum HighlightClick : WORD { kReportSingleClick = 0x0001, kReportDoubleClick = 0x0002 };

enum HighlightColours : DWORD {
    kTextColourIndex = 0x0000000F,
    kBackgroundIndex = 0x000000F0,
    kNoTextColour = 0x10000000,
    kNoBackground = 0x20000000,
};

// What a walk step crossed.
enum HighlightStep : unsigned {
    kCrossedHidden = 0x01,
    kCrossedColour = 0x02,
    kIconHere = 0x04,
};

// How 2068 chooses: the low byte is the mode, the flags say how ids match.
enum class HighlightGoTo : BYTE { First = 1, Last = 2, Previous = 3, Next = 4 };
enum HighlightMatch : WORD { kMatchIdMask = 0x1000, kMatchIdExactly = 0x2000 };

// A place as highlights compare it: chunk first, then offset.
using HighlightKey = DWORD;
inline HighlightKey highlightKey(WORD chunk, std::size_t offset) {
    return (DWORD{chunk} << 16) | static_cast<WORD>(std::min<std::size_t>(offset, 0xFFFF));
}

COLORREF highlightColour(unsigned index);

struct Highlight {
    HighlightKind kind;
    alignas(4) HighlightRecord record;
    HighlightKey start() const { return highlightKey(record.startChunk, record.startOffset); }
    HighlightKey end() const { return highlightKey(record.endChunk, record.endOffset); }
};

class HighlightList {
public:
    // The list stops growing here, as a block of these records would pass 64 KB.
    static constexpr std::size_t kMaxHighlights = 2520;

    // False when it was dropped (the list is full, or memory ran out).
    bool add(WORD kind, HighlightRecord record);
    void clear();
    bool empty() const { return slots_.empty(); }
    std::size_t size() const { return slots_.size(); }
    bool full() const { return full_; }
    // By slot: the order of arrival.
    const Highlight& operator[](std::size_t slot) const { return slots_[slot]; }
    // Slots in the order of their starts; equal starts keep the order of arrival.
    const std::vector<WORD>& chain() const { return chain_; }

    // The highlight 2068 goes to. The anchor is the key of "next", the caret the key of "previous".
    std::optional<std::size_t> find(WORD how, DWORD id, HighlightKey anchor, HighlightKey caret) const;

private:
    std::vector<Highlight> slots_;
    std::vector<WORD> chain_;
    bool full_ = false;
};

// The state of the highlights along the text, stepped with increasing places.
class HighlightWalk {
public:
    // False, and every step answers 0, when no highlight touches the text from that place on.
    bool start(const HighlightList* list, HighlightKey at);
    // HighlightStep bits of what was crossed on the way to at.
    unsigned step(HighlightKey at);
    bool active() const { return list_ != nullptr; }

    bool hidden = false;
    bool textOn = false;
    bool backgroundOn = false;
    COLORREF text = 0;
    COLORREF background = 0;
    WORD icon = 0;
    int iconSlot = -1;    // of the last icon crossed
    int colourSlot = -1;  // of the colour highlight now covering the text

private:
    unsigned apply(bool entering);
    void leave(HighlightKey at);

    const HighlightList* list_ = nullptr;
    std::size_t link_ = 0;  // of the current highlight in the chain; past its end: none
    HighlightKey boundary_ = 0xFFFFFFFF;
    bool entering_ = false;
    bool firstStep_ = false;
    bool startedInside_ = false;
};

}  // namespace vistrel::doc
