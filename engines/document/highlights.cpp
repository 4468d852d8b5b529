/*
 * Keeps a view's highlights and walks along them in document order. The highlights lie in slots_
 * in order of arrival, so a slot number stays good until clear, while chain_ holds the slot
 * numbers sorted by start; searches and walks follow the chain and answer with slots. A
 * HighlightWalk is started at a key and then stepped with rising keys, switching its colour,
 * hidden and icon state as it crosses starts and ends, and relies on the list not changing
 * meanwhile.
 */
#include "engines/document/highlights.h"

#include <new>

namespace vistrel::doc {

COLORREF highlightColour(unsigned index) {
    static constexpr COLORREF kTable[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                            RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                                            RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                                            RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    return kTable[index & 15];
}

bool HighlightList::add(WORD kind, HighlightRecord record) {
    if (full_) return false;
    if (kind == static_cast<WORD>(HighlightKind::Icon)) {
        // An icon has no length: its end is made its start, so a walk enters and leaves it in one
        // step.
        record.endOffset = record.startOffset;
        record.endChunk = record.startChunk;
    }
    const Highlight h{static_cast<HighlightKind>(kind), record};
    try {
        // Room in both vectors is taken before either changes, so the insert and push_back below
        // cannot run out of memory and leave a link without its slot.
        slots_.reserve(slots_.size() + 1);
        chain_.reserve(chain_.size() + 1);
    } catch (const std::bad_alloc&) {
        // The list stays as it was and takes no more.
        full_ = true;
        return false;
    }
    // After every highlight that starts at or before it, so that equal starts keep their order of arrival.
    const auto place = std::upper_bound(chain_.begin(), chain_.end(), h.start(),
                                        [this](HighlightKey key, WORD slot) { return key < slots_[slot].start(); });
    chain_.insert(place, static_cast<WORD>(slots_.size()));
    slots_.push_back(h);
    if (slots_.size() >= kMaxHighlights) full_ = true;
    return true;
}

void HighlightList::clear() {
    slots_.clear();
    chain_.clear();
    slots_.shrink_to_fit();
    chain_.shrink_to_fit();
    full_ = false;
}

std::optional<std::size_t> HighlightList::find(WORD how, DWORD id, HighlightKey anchor, HighlightKey caret) const {
    // The mask test wants every bit of id present: id 5 matches a record id of 7 but not 4. With
    // neither match bit set nothing matches.
    const auto matches = [&](const Highlight& h) {
        if (how & kMatchIdMask) return (h.record.id & id) == id;
        if (how & kMatchIdExactly) return h.record.id == id;
        return false;
    };
    const std::size_t n = chain_.size();
    switch (static_cast<HighlightGoTo>(how & 0xFF)) {
        case HighlightGoTo::First:
            for (std::size_t k = 0; k < n; ++k) {
                if (matches(slots_[chain_[k]])) return chain_[k];
            }
            return std::nullopt;
        case HighlightGoTo::Last:
            for (std::size_t k = n; k-- > 0;) {
                if (matches(slots_[chain_[k]])) return chain_[k];
            }
            return std::nullopt;
        case HighlightGoTo::Next: {
            // Strictly past the anchor, so a highlight starting at the anchor itself is not found
            // again.
            std::size_t k = 0;
            while (k < n && slots_[chain_[k]].start() <= anchor) ++k;
            for (; k < n; ++k) {
                if (matches(slots_[chain_[k]])) return chain_[k];
            }
            return std::nullopt;
        }
        case HighlightGoTo::Previous: {
            std::size_t k = n;
            while (k > 0 && slots_[chain_[k - 1]].end() >= caret) --k;
            for (; k-- > 0;) {
                if (matches(slots_[chain_[k]])) return chain_[k];
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

bool HighlightWalk::start(const HighlightList* list, HighlightKey at) {
    *this = HighlightWalk{};
    if (!list || list->empty()) return false;
    const auto& chain = list->chain();
    std::size_t k = 0;
    while (k < chain.size() && (*list)[chain[k]].end() < at) ++k;
    if (k == chain.size()) return false;
    list_ = list;
    link_ = k;
    firstStep_ = true;
    const Highlight& h = (*list)[chain[k]];
    // With a highlight from 10 to 20, a start at 15 lies inside and waits for 20; a start at 10 or
    // before waits for 10 and enters there.
    startedInside_ = h.start() < at;
    entering_ = !startedInside_;
    boundary_ = startedInside_ ? h.end() : h.start();
    return true;
}

unsigned HighlightWalk::apply(bool entering) {
    const std::size_t slot = list_->chain()[link_];
    const Highlight& h = (*list_)[slot];
    switch (h.kind) {
        case HighlightKind::Colour:
            if (entering) {
                textOn = !(h.record.look & kNoTextColour);
                text = highlightColour(h.record.look & kTextColourIndex);
                backgroundOn = !(h.record.look & kNoBackground);
                background = highlightColour((h.record.look & kBackgroundIndex) >> 4);
                colourSlot = static_cast<int>(slot);
            } else {
                textOn = backgroundOn = false;
                colourSlot = -1;
            }
            return kCrossedColour;
        case HighlightKind::Icon:
            // Entering and leaving an icon do the same, and iconSlot is not cleared here;
            // kIconHere in the answer tells where the icon stands.
            iconSlot = static_cast<int>(slot);
            icon = static_cast<WORD>(h.record.look);
            return kIconHere;
        case HighlightKind::Hidden:
            hidden = entering;
            return kCrossedHidden;
        default:
            return 0;
    }
}

void HighlightWalk::leave(HighlightKey at) {
    // Highlights that began inside the one left behind are passed over.
    const auto& chain = list_->chain();
    // A highlight that starts exactly at the key is kept: with 10 to 20 and 20 to 30, a step to 20
    // leaves the first and enters the second.
    std::size_t k = link_ + 1;
    while (k < chain.size() && (*list_)[chain[k]].start() < at) ++k;
    link_ = k;
    if (k == chain.size()) {
        boundary_ = 0xFFFFFFFF;
        return;
    }
    boundary_ = (*list_)[chain[k]].start();
    entering_ = true;
}

unsigned HighlightWalk::step(HighlightKey at) {
    if (!list_) return 0;
    unsigned crossed = 0;
    // The state for a walk begun inside a highlight is switched on here and not in start, so the
    // caller sees it among the crossings.
    if (firstStep_) {
        firstStep_ = false;
        if (startedInside_) crossed |= apply(true);
    }
    while (link_ < list_->chain().size() && boundary_ <= at) {
        crossed |= apply(entering_);
        if (entering_) {
            boundary_ = (*list_)[list_->chain()[link_]].end();
            entering_ = false;
        } else {
            leave(at);
        }
    }
    return crossed;
}

}  // namespace vistrel::doc
