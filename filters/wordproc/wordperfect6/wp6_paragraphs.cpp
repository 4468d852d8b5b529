// Paragraph format of the 6.0 reader: tab sets and the tab stops sent from them, indents, the tab and indent
// functions that move the start of a line, margins, spacing and positions.
#include <algorithm>

#include "filters/frame/scaling.h"
#include "filters/wordproc/wordperfect6/wp6_filter.h"

namespace vistrel::wp6 {
namespace {

using wordperfect::kDefaultTab;
using wordperfect::toTwips;

constexpr std::size_t kTabEntry = 3;
constexpr BYTE kRepeat = 0x80, kLeaderBit = 0x10, kKindBits = 0x03;
constexpr TabType kKinds[] = {TabType::Left, TabType::Centre, TabType::Right, TabType::Character};
constexpr LONG kDefaultTabOrigin = 1440;
constexpr int kDefaultTabCount = 18;

}  // namespace

// A short read shrinks the buffer to the bytes that arrived, so the bounds check in parseTabSet
// sees the true length.
void Wp6Filter::readTabSet(long position, WORD size) {
    std::vector<BYTE> data(size);
    in.seek(position);
    data.resize(in.readSome(data));
    parseTabSet(Record(data));
}

// The record holds a relative flag, a 16-bit origin and an entry count, then 3-byte entries from
// byte 4, each a type byte and a 16-bit position. An entry cut short ends the list and the stops
// before it are kept.
void Wp6Filter::parseTabSet(Record d) {
    tabs_.clear();
    tabsRelative_ = d.u8(0) != 0;
    saved.tabOrigin = tabsRelative_ ? toTwips(d.u16(1)) : 0;
    const unsigned entries = d.u8(3);
    for (unsigned i = 0; i < entries && tabs_.size() < kMaxTabs; ++i) {
        const std::size_t at = 4 + i * kTabEntry;
        if (!d.has(at, kTabEntry)) break;
        const BYTE type = d.u8(at);
        const LONG position = toTwips(d.u16(at + 1));
        // A repeat entry has a count in its low seven bits and a step in place of a position.
        // After a stop at 600, count 3 with step 600 adds 1200, 1800 and 2400, all with the kind
        // and leader of that stop. With no stop before it, it adds nothing.
        if (type & kRepeat) {
            for (unsigned n = type & 0x7F; n > 0 && !tabs_.empty() && tabs_.size() < kMaxTabs; --n) {
                TabStop copy = tabs_.back();
                copy.position += position;
                tabs_.push_back(copy);
            }
            continue;
        }
        TabStop stop;
        stop.type = kKinds[type & kKindBits];
        stop.alignChar = stop.type == TabType::Character ? saved.decimalChar : WORD{' '};
        stop.leaderChar = (type & kLeaderBit) ? saved.leaderChar : WORD{' '};
        stop.position = position - saved.tabOrigin;
        tabs_.push_back(stop);
    }
    wordperfect::dropDefaultTail(tabs_);
}

void Wp6Filter::defaultTabs() {
    tabs_.clear();
    tabsRelative_ = true;
    saved.tabOrigin = kDefaultTabOrigin;
    for (int i = 0; i < kDefaultTabCount; ++i) tabs_.push_back({TabType::Left, ' ', ' ', i * kDefaultTab});
}

// Where a stop lies as sent, relative to the margin or the cell; false for a stop that is not sent.
bool Wp6Filter::placeTab(const TabStop& stop, LONG& at) const {
    if (!inTable()) {
        // With a left margin of 1440, an absolute stop at 2160 is sent as 720. Relative stops
        // shift with the excess and the indent instead.
        at = tabsRelative_ ? stop.position + saved.leftExcess + saved.leftIndent : stop.position - saved.leftMargin;
        return at != 0;
    }
    const Table& t = saved.table;
    const LONG width = t.cells[t.column % kMaxColumns].width;
    if (tabsRelative_) {
        at = stop.position;
        return at > 0 && at <= width;
    }
    LONG cellLeft = saved.leftMargin + saved.leftExcess;
    // The columns to the left fix where the cell starts. With margin 1440, no excess and a first
    // column of 2000, the second cell starts at 3440, so a stop at 4000 becomes 560.
    for (WORD c = 0; c < t.column && c < kMaxColumns; ++c) cellLeft += t.cells[c].width;
    at = stop.position - cellLeft;
    return at > 0 && at <= width;
}

void Wp6Filter::sendTabs() {
    out.startTabs();
    for (const TabStop& stop : tabs_) {
        LONG at;
        if (!placeTab(stop, at)) continue;
        TabStop placed = stop;
        placed.position = at;
        out.putTab(placed);
    }
    out.endTabs();
}

// The first placed stop beyond `from` wins, so this relies on tabs_ being in ascending order.
LONG Wp6Filter::nextStop(LONG from) const {
    for (const TabStop& stop : tabs_) {
        LONG at;
        if (placeTab(stop, at) && at > from) return at;
    }
    return from + kDefaultTab;
}

LONG Wp6Filter::previousStop(LONG from) const {
    // Here -1 means that no stop was found, because 0 is a usable position.
    LONG found = -1;
    for (const TabStop& stop : tabs_) {
        LONG at;
        if (placeTab(stop, at) && at < from) found = std::max(found, at);
    }
    if (found >= 0) return found;
    return from > kDefaultTab ? from - kDefaultTab : 0;
}

// The paragraph's own indents, with the part of the left margin that the page margin does not hold.
void Wp6Filter::sendIndents() {
    const bool table = inTable();
    paragraph_.left = saved.leftIndent + (table ? 0 : saved.leftExcess);
    // firstLine counts from the same origin as left, not from left itself: left 720 with a
    // firstLineIndent of -360 gives 360.
    paragraph_.firstLine = paragraph_.left + saved.firstLineIndent;
    paragraph_.right = saved.rightIndent + (table ? 0 : saved.rightAdjust);
    paragraph_.indentsChanged = false;
    putIndents();
}

void Wp6Filter::putIndents() {
    out.putIndents(paragraph_.left, paragraph_.right, paragraph_.firstLine);
}

void Wp6Filter::sendSpacing() {
    const LONG line = frame::scaleLength(saved.lineHeight, saved.spacingFactor, 256);
    out.putSpacing(static_cast<LineSpacing>(saved.spacingKind), line, 0, saved.spaceAfter);
}

void Wp6Filter::sendMargins() {
    out.putMargins(saved.leftMargin, saved.pageWidth - wordperfect::kInch);
}

// The page keeps its first left margin; later margins are an excess that the indents carry.
void Wp6Filter::leftMargin(LONG x) {
    // A saved margin of one inch counts as still open. From 1440, an x of 2160 leaves it there
    // with an excess of 720, while an x of 720 replaces it; a later 1440 then gives an excess of
    // 720.
    if (saved.leftMargin == wordperfect::kInch) {
        if (x > wordperfect::kInch) {
            saved.leftExcess = x - wordperfect::kInch;
        } else {
            saved.leftMargin = x;
            saved.leftExcess = 0;
        }
    } else {
        saved.leftExcess = x > saved.leftMargin ? x - saved.leftMargin : 0;
    }
    sendMargins();
    if (!inTable()) sendIndents();
    paragraph_.tabPosition = paragraph_.firstLine;
    // placeTab adds leftExcess to relative stops, so the stops sent earlier no longer fit once it
    // changes.
    if (tabsRelative_ && saved.tabOrigin != 0) sendTabs();
}

// Tabs before the first text of a paragraph only move where it starts; they go out with that text.
void Wp6Filter::tab() {
    if (paragraph_.textStarted) {
        out.putSpecial(SpecialChar::Tab);
        return;
    }
    ++paragraph_.pendingTabs;
    paragraph_.tabPosition = nextStop(paragraph_.tabPosition);
}

void Wp6Filter::marginRelease() {
    if (paragraph_.textStarted) return;
    paragraph_.tabPosition = previousStop(paragraph_.tabPosition);
    // A tab that has not gone out yet is simply taken back; only without one does the first line
    // itself move left.
    if (paragraph_.pendingTabs > 0) {
        --paragraph_.pendingTabs;
        return;
    }
    paragraph_.firstLine = paragraph_.tabPosition;
    paragraph_.indentsChanged = true;
    putIndents();
}

void Wp6Filter::indent(bool bothSides) {
    if (bothSides && paragraph_.textStarted) return;
    if (paragraph_.textStarted) out.putSpecial(SpecialChar::Tab);
    // tabPosition already includes the pending tabs, so sending them as well would move the text
    // twice.
    paragraph_.pendingTabs = 0;
    paragraph_.right = 0;
    paragraph_.tabPosition = nextStop(paragraph_.tabPosition);
    paragraph_.left = paragraph_.tabPosition;
    // Once text has started, the first line stays where it is and only the following lines take
    // the new indent.
    if (!paragraph_.textStarted) paragraph_.firstLine = paragraph_.tabPosition;
    // Outside a table tabPosition includes the excess margin, which is taken off so that the right
    // side moves in by the indent alone.
    if (bothSides) paragraph_.right = paragraph_.tabPosition - (inTable() ? 0 : saved.leftExcess);
    paragraph_.indentsChanged = true;
    putIndents();
}

void Wp6Filter::goTo(const Function& f, bool vertical) {
    const Record& d = f.data;
    const bool set = (d.u8(0) & 1) != 0;
    const LONG at = toTwips(d.u16(1));
    Position p{};
    if (vertical) {
        p.kind = set ? 2 : 0;
        p.vertical = at > saved.topMargin ? at - saved.topMargin : 0;
    } else {
        p.kind = set ? 1 : 0;
        p.horizontal = at;
    }
    out.gotoPosition(p);
}

}  // namespace vistrel::wp6
