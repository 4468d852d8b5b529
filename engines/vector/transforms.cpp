// Transform lists and what they do to points, in integer arithmetic.
#include "engines/vector/transforms.h"

#include <cstdint>

namespace vistrel::vec {
namespace {

// Rotation ratios from the angle; every part that is absent becomes neutral.
TransformEntry completed(TransformEntry e, Signs s) {
    if (e.flags & kTransformRotation) {
        // Counter-clockwise as seen in any orientation of the axes: the cosine is unsigned and the sine takes
        // the product of the signs, so that no angle of 0 reflects the picture.
        const SHORT c = static_cast<SHORT>(cosTenths(e.angle));
        // With signs of 1 and -1 and a sine of 5000, xyMul becomes -5000 and yxMul 5000.
        const SHORT sn = static_cast<SHORT>(sinTenths(e.angle) * s.x * s.y);
        e.xxDiv = e.yyDiv = e.xyDiv = e.yxDiv = 10000;
        e.xxMul = e.yyMul = c;
        e.xyMul = sn;
        e.yxMul = static_cast<SHORT>(-sn);
        // Marks the four ratios as present; without this the steps below would reset them to
        // neutral.
        e.flags |= kTransformXX | kTransformYY | kTransformXY | kTransformYX;
    }
    if (!(e.flags & kTransformOffsetX)) e.offsetX = 0;
    if (!(e.flags & kTransformOffsetY)) e.offsetY = 0;
    // Neutral is 1/1 for the scales and 0/1 for the cross terms, so that applyEntry needs no
    // flags.
    if (!(e.flags & kTransformXX)) e.xxDiv = e.xxMul = 1;
    if (!(e.flags & kTransformYY)) e.yyDiv = e.yyMul = 1;
    if (!(e.flags & kTransformXY)) e.xyDiv = 1, e.xyMul = 0;
    if (!(e.flags & kTransformYX)) e.yxDiv = 1, e.yxMul = 0;
    return e;
}

// A ratio marked as present may still carry a divisor of 0. applyEntry then leaves the point as it
// was, offset included.
bool hasZeroDivisor(const TransformEntry& e) {
    return e.xxDiv == 0 || e.yyDiv == 0 || e.xyDiv == 0 || e.yxDiv == 0;
}

void applyEntry(const TransformEntry& e, POINT& p, bool translationOnly) {
    if (translationOnly) {
        p.x += e.offsetX;
        p.y += e.offsetY;
        return;
    }
    if (hasZeroDivisor(e)) return;
    // Both distances are taken before p.x changes, because p.y needs the old x. 64 bits leave room
    // for the products.
    const std::int64_t dx = p.x - e.originX, dy = p.y - e.originY;
    // With origin 100, offset 5 and a ratio of 3/2, an x of 140 becomes 40 * 3 / 2 + 100 + 5 =
    // 165. Each division drops its fraction towards zero.
    p.x = static_cast<int>(dx * e.xxMul / e.xxDiv + dy * e.xyMul / e.xyDiv + e.originX + e.offsetX);
    p.y = static_cast<int>(dy * e.yyMul / e.yyDiv + dx * e.yxMul / e.yxDiv + e.originY + e.offsetY);
}

}  // namespace

// Adds one group even for an empty list, so each push is matched by one pop.
void TransformStack::push(std::span<const TransformEntry> entries, Signs s) {
    std::vector<TransformEntry> group;
    group.reserve(entries.size());
    for (const TransformEntry& e : entries) group.push_back(completed(e, s));
    groups_.push_back(std::move(group));
}

void TransformStack::pop() {
    if (!groups_.empty()) groups_.pop_back();
}

bool TransformStack::active() const {
    for (const auto& g : groups_)
        for (const TransformEntry& e : g)
            if (!(e.flags & kTransformNoOp)) return true;
    return false;
}

bool TransformStack::translationOnly() const {
    for (const auto& g : groups_)
        for (const TransformEntry& e : g)
            if (e.flags > 15) return false;
    return true;
}

bool TransformStack::noShear() const {
    for (const auto& g : groups_)
        for (const TransformEntry& e : g)
            if (e.flags >= 0x40) return false;
    return true;
}

// The sum is not reduced to one turn; Transforms::rotation does that for both lists together.
int TransformStack::rotation() const {
    int sum = 0;
    for (const auto& g : groups_)
        for (const TransformEntry& e : g)
            if (e.flags & kTransformRotation) sum += e.angle;
    return sum;
}

// Null when the group or entry does not exist. The entry is the stack's own, so changes to it act
// on the next apply.
TransformEntry* TransformStack::entry(std::size_t group, std::size_t index) {
    if (group >= groups_.size() || index >= groups_[group].size()) return nullptr;
    return &groups_[group][index];
}

void TransformStack::apply(POINT& p, bool translationOnly) const {
    if (!active()) return;
    // Groups run from last to first, but the entries inside a group run in their stored order.
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
        for (const TransformEntry& e : *g) applyEntry(e, p, translationOnly);
}

int Transforms::rotation() const {
    const int r = (attributes.rotation() + frames.rotation()) % 3600;
    // The remainder keeps the sign of the sum, so -300 becomes 3300.
    return r < 0 ? r + 3600 : r;
}

void Transforms::apply(std::span<POINT> points) const {
    if (!needsNormalising()) return;
    // Decided once over both lists: a single scaling entry in either, or an open path, sends the
    // points through the full arithmetic in both.
    const bool shift = translationOnly();
    for (POINT& p : points) {
        attributes.apply(p, shift);
        frames.apply(p, shift);
    }
}

}  // namespace vistrel::vec
