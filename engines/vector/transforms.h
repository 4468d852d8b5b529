// The transforms a record may be drawn under: the attribute list of SOVA_TRANSFORMS and the stack of groups
// that paths, groups and text frames push. Entries are completed when they are pushed (a rotation's ratios come
// from its angle, absent parts become neutral); points go through the attribute list first, then through the
// stack's groups from the last pushed to the first.
#pragma once

#include <span>
#include <vector>

#include "contracts/vector_records.h"
#include "engines/vector/geometry.h"

namespace vistrel::vec {

class TransformStack {
public:
    void push(std::span<const TransformEntry> entries, Signs s);
    void pop();
    void clear() { groups_.clear(); }
    std::size_t depth() const { return groups_.size(); }
    // Some entry lacks the no-op mark.
    bool active() const;
    // No entry does more than translate (flags of 15 and below).
    bool translationOnly() const;
    // No entry shears or rotates (flags below 0x40).
    bool noShear() const;
    int rotation() const;
    // The group at a depth, for the text frame that places its pieces by changing its offsets.
    TransformEntry* entry(std::size_t group, std::size_t index);
    void apply(POINT& p, bool translationOnly) const;

private:
    std::vector<std::vector<TransformEntry>> groups_;
};

// Both lists, as records see them.
struct Transforms {
    TransformStack attributes;
    TransformStack frames;
    bool pathOpen = false;

    bool needsNormalising() const { return attributes.active() || frames.active(); }
    bool translationOnly() const { return !pathOpen && attributes.translationOnly() && frames.translationOnly(); }
    bool noShear() const { return !pathOpen && attributes.noShear() && frames.noShear(); }
    int rotation() const;
    void apply(std::span<POINT> points) const;
};

}  // namespace vistrel::vec
