// Paragraph format of the 5.x reader: tab sets, indents, margins and spacing.
#include <algorithm>

#include "filters/frame/scaling.h"
#include "filters/wordproc/wordperfect5/wp5_filter.h"

namespace vistrel::wp5 {
namespace {

using wordperfect::kDefaultTab;
using wordperfect::toTwips;

// Offsets into the tab set data: forty WORD positions from 100 to 179, twenty type bytes from 180
// to 199, then the WORD at 200 that marks the stops as relative.
constexpr std::size_t kNewTabs = 100, kNewTabTypes = 180, kTabsRelative = 200;
constexpr WORD kNoStop = 0xFFFF;
constexpr TabType kKinds[] = {TabType::Left, TabType::Centre, TabType::Right, TabType::Character};

}  // namespace

// The position is that of the code byte, so adding 2 skips code and subfunction. The stream is
// left after the data, and a short read shortens the record.
void Wp5Filter::readTabSet(long position) {
    in.seek(position + 2);
    const WORD length = in.u16le();
    std::vector<BYTE> data(length);
    data.resize(in.readSome(data));
    parseTabSet(Record(data));
}

// Forty positions, each pair of stops sharing a type byte: the first in its high half, the second in its low.
void Wp5Filter::parseTabSet(Record d) {
    tabs_.clear();
    const bool relative = d.u16(kTabsRelative) == kNoStop;
    for (std::size_t i = 0; i < kMaxTabs; ++i) {
        const WORD at = d.u16(kNewTabs + 2 * i);
        if (at == 0 || at == kNoStop) continue;
        const BYTE types = d.u8(kNewTabTypes + i / 2);
        // Slot 5 reads type byte 182 and takes its low half. Empty slots are skipped without
        // closing the gap, or later stops would get a neighbour's type.
        const BYTE type = i % 2 == 0 ? static_cast<BYTE>(types >> 4) : static_cast<BYTE>(types & 0x0F);
        TabStop stop;
        stop.type = kKinds[type & 0x03];
        stop.alignChar = stop.type == TabType::Character ? saved.decimalChar : WORD{0};
        stop.leaderChar = (type & 0x04) ? WORD{'.'} : WORD{' '};
        // Absolute positions count from the page edge, so the left margin comes off.
        stop.position = relative ? toTwips(at) : toTwips(at) - saved.leftMargin;
        tabs_.push_back(stop);
    }
    wordperfect::dropDefaultTail(tabs_);
}

void Wp5Filter::sendTabs() {
    out.startTabs();
    for (const TabStop& stop : tabs_) {
        if (stop.position > 0) out.putTab(stop);
    }
    out.endTabs();
}

LONG Wp5Filter::nextStop(LONG from) const {
    for (const TabStop& stop : tabs_) {
        if (stop.position > from) return stop.position;
    }
    // Beyond the last stop the default grid applies; a position exactly on a grid line moves on to
    // the next one.
    return (from / kDefaultTab + 1) * kDefaultTab;
}

void Wp5Filter::sendIndents(LONG indent, LONG right) {
    const LONG left = indent + (inTable() ? 0 : saved.leftExcess);
    out.putIndents(left, right, left);
}

void Wp5Filter::sendSpacing() {
    // A height of 240 with factor 384 gives 360.
    const LONG line = frame::scaleLength(saved.lineHeight, saved.spacingFactor, 256);
    out.putSpacing(static_cast<LineSpacing>(saved.spacingKind), line, 0, 0);
}

void Wp5Filter::sendMargins() {
    out.putMargins(saved.leftMargin, std::max<LONG>(saved.rightEdge - saved.rightMargin, saved.leftMargin));
}

// The page keeps its first left margin; later, larger margins are an excess that the indents carry.
void Wp5Filter::margins(LONG left, LONG right) {
    // While the margin is the initial inch, a margin of two inches leaves it and gives one inch of
    // excess, whereas half an inch replaces it. After that, one inch gives half an inch of excess.
    if (saved.leftMargin == wordperfect::kInch) {
        if (left > wordperfect::kInch) {
            saved.leftExcess = left - wordperfect::kInch;
        } else {
            saved.leftMargin = left;
            saved.leftExcess = 0;
        }
    } else {
        saved.leftExcess = left > saved.leftMargin ? left - saved.leftMargin : 0;
    }
    saved.rightMargin = right;
    sendMargins();
    sendIndents(paragraph_.indent, 0);
    sendTabs();
}

}  // namespace vistrel::wp5
