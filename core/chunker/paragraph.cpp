// Paragraph properties of text sections. A property token always stands at its paragraph's start, before the
// first character, whenever the filter gives it: it is inserted there, and a second call overwrites it in place.
#include <cstring>

#include "core/chunker/text.h"

namespace vistrel::chunker {
namespace {

// Inserts a property token at the end of the paragraph's prefix; answers the payload's offset, or -1.
long insertProperty(ChunkerState& s, Token token, const void* payload, std::size_t bytes) {
    if (s.stop || s.text.continuedParagraph) return -1;
    const std::size_t length = bytes + 2;
    if (!textRoom(s, length) || s.text.continuedParagraph) return -1;  // closed: it stays with the chunk before
    const std::size_t at = s.text.paraStart + s.text.prefix;
    std::memmove(s.out + at + length, s.out + at, s.offset - at);
    s.out[at] = kTokenLead;
    s.out[at + 1] = static_cast<BYTE>(token);
    std::memcpy(s.out + at + 2, payload, bytes);
    s.text.prefix += length;
    s.offset += length;
    return static_cast<long>(at + 2);
}

template <class Payload>
void putProperty(SOUser u, Token token, long ParagraphTokens::*field, const Payload& payload) {
    ChunkerState& s = stateOf(u);
    const long at = insertProperty(s, token, &payload, sizeof payload);
    if (at < 0) return;
    s.text.tokens.*field = at;
    setParagraphSlots(s);
}

template <class Payload>
void updateProperty(SOUser u, long ParagraphTokens::*field, const Payload& payload) {
    ChunkerState& s = stateOf(u);
    const long at = s.text.tokens.*field;
    if (s.stop || at < 0) return;
    std::memcpy(s.out + at, &payload, sizeof payload);
}

#pragma pack(push, 1)
struct Indents {
    LONG left, right, first;
};
struct Margins {
    LONG left, right;
};
struct Spacing {
    WORD kind;
    LONG line, before, after;
};
#pragma pack(pop)

constexpr std::size_t kTabPayload = 2;  // the WORD count leads the stops

std::size_t tabAt(const ChunkerState& s, WORD k) {
    return static_cast<std::size_t>(s.text.tokens.tabs) + kTabPayload + std::size_t{k} * sizeof(TabStop);
}

// Grows the paragraph's tab token by one stop; the property tokens behind it move up.
bool growTabs(ChunkerState& s) {
    if (s.stop || s.text.continuedParagraph) return false;
    if (!textRoom(s, sizeof(TabStop)) || s.text.continuedParagraph || s.text.tokens.tabs < 0) return false;
    const std::size_t at = tabAt(s, s.text.tabCount);
    std::memmove(s.out + at + sizeof(TabStop), s.out + at, s.offset - at);
    for (long* field : {&s.text.tokens.align, &s.text.tokens.indents, &s.text.tokens.margins, &s.text.tokens.spacing}) {
        if (*field >= static_cast<long>(at)) *field += sizeof(TabStop);
    }
    s.text.prefix += sizeof(TabStop);
    s.offset += sizeof(TabStop);
    ++s.text.tabCount;
    s.put<WORD>(static_cast<std::size_t>(s.text.tokens.tabs), s.text.tabCount);
    return true;
}

}  // namespace

namespace routines {

void putParaAlign(WORD align, SOUser u, SOUser) {
    putProperty(u, Token::ParaAlign, &ParagraphTokens::align, align);
}
void updateParaAlign(WORD align, SOUser u, SOUser) {
    updateProperty(u, &ParagraphTokens::align, align);
}
void putParaIndents(LONG left, LONG right, LONG first, SOUser u, SOUser) {
    putProperty(u, Token::ParaIndents, &ParagraphTokens::indents, Indents{left, right, first});
}
void updateParaIndents(LONG left, LONG right, LONG first, SOUser u, SOUser) {
    updateProperty(u, &ParagraphTokens::indents, Indents{left, right, first});
}
void putMargins(LONG left, LONG right, SOUser u, SOUser) {
    putProperty(u, Token::Margins, &ParagraphTokens::margins, Margins{left, right});
}
void updateMargins(LONG left, LONG right, SOUser u, SOUser) {
    updateProperty(u, &ParagraphTokens::margins, Margins{left, right});
}
void putParaSpacing(WORD kind, LONG line, LONG before, LONG after, SOUser u, SOUser) {
    putProperty(u, Token::ParaSpacing, &ParagraphTokens::spacing, Spacing{kind, line, before, after});
}
void updateParaSpacing(WORD kind, LONG line, LONG before, LONG after, SOUser u, SOUser) {
    updateProperty(u, &ParagraphTokens::spacing, Spacing{kind, line, before, after});
}

void startTabStops(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop || s.text.continuedParagraph) return;
    s.text.tabIndex = 0;
    if (s.text.tokens.tabs < 0) {
        const WORD none = 0;
        const long at = insertProperty(s, Token::TabStops, &none, sizeof none);
        if (at >= 0) s.text.tokens.tabs = at;
        s.text.tabCount = 0;
        return;
    }
    for (WORD k = 0; k < s.text.tabCount; ++k) s.put<WORD>(tabAt(s, k), static_cast<WORD>(TabType::Default));
}

void putTabStop(const TabStop* stop, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!stop || s.stop || s.text.tokens.tabs < 0) return;
    if (s.text.tabIndex >= s.text.tabCount && !growTabs(s)) return;
    std::memcpy(s.out + tabAt(s, s.text.tabIndex), stop, sizeof *stop);
    ++s.text.tabIndex;
}

void endTabStops(SOUser, SOUser) {}

}  // namespace routines

// The property slots of the paragraph being written: a put routine until its token exists, then the update
// routine; none while the paragraph was begun in the chunk before or text is not stored.
void setParagraphSlots(ChunkerState& s) {
    using namespace routines;
    const bool open = s.textMode == TextMode::Normal && !s.text.continuedParagraph && !s.stop;
    const ParagraphTokens& t = s.text.tokens;
    const auto pick = [&](Slot slot, long token, SORoutine put, SORoutine update) {
        s.setSlot(slot, !open ? nullptr : token >= 0 ? update : put);
    };
    pick(Slot::PutParaAlign, t.align, slotRoutine<Slot::PutParaAlign>(&putParaAlign),
         slotRoutine<Slot::PutParaAlign>(&updateParaAlign));
    pick(Slot::PutParaIndents, t.indents, slotRoutine<Slot::PutParaIndents>(&putParaIndents),
         slotRoutine<Slot::PutParaIndents>(&updateParaIndents));
    pick(Slot::PutMargins, t.margins, slotRoutine<Slot::PutMargins>(&putMargins),
         slotRoutine<Slot::PutMargins>(&updateMargins));
    pick(Slot::PutParaSpacing, t.spacing, slotRoutine<Slot::PutParaSpacing>(&putParaSpacing),
         slotRoutine<Slot::PutParaSpacing>(&updateParaSpacing));
    s.setSlot(Slot::StartTabStops, open ? slotRoutine<Slot::StartTabStops>(&startTabStops) : nullptr);
    s.setSlot(Slot::PutTabStop, open ? slotRoutine<Slot::PutTabStop>(&putTabStop) : nullptr);
}

}  // namespace vistrel::chunker
