// Tab-stop changes.
#include "filters/wordproc/word/common/tab_change.h"

#include <algorithm>

namespace vistrel::word {
namespace {

// Reads a tab change from a property list, applies it to a list of stops and converts single stops
// for output. applyTabChange first has deleteStops build a list without the deleted stops, then
// merges the additions into that list. The merge compares only the two front entries, so it counts
// on both lists being in ascending position.
std::vector<TabEntry> deleteStops(const std::vector<TabEntry>& tabs, const TabChange& change) {
    std::vector<bool> gone(tabs.size(), false);
    std::size_t next = 0;
    for (std::size_t i = 0; i < tabs.size() && next < change.deletes.size(); ++i) {
        // A stop that an earlier tolerance took out can't use up the next deletion.
        if (gone[i] || tabs[i].position != change.deletes[next]) continue;
        gone[i] = true;
        if (next < change.tolerances.size()) {
            // Half the stored value counts on each side: a deletion at 1000 with tolerance 50
            // takes stops from 975 to 1025, including ones already passed.
            const LONG at = change.deletes[next], tolerance = change.tolerances[next] / 2;
            for (std::size_t k = 0; k < tabs.size(); ++k) {
                if (tabs[k].position >= at - tolerance && tabs[k].position <= at + tolerance) gone[k] = true;
            }
        }
        ++next;
    }
    std::vector<TabEntry> left;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (!gone[i]) left.push_back(tabs[i]);
    }
    return left;
}

}  // namespace

TabChange readTabChange(ByteReader& reader, bool tolerant) {
    TabChange change;
    reader.u8();  // the operand's length, which the counts give again
    const BYTE deletes = reader.u8();
    for (BYTE i = 0; i < deletes && !reader.ranOut(); ++i) change.deletes.push_back(reader.u16());
    // Without tolerances the list stays empty, and deleteStops then matches exact positions only.
    for (BYTE i = 0; tolerant && i < deletes && !reader.ranOut(); ++i) change.tolerances.push_back(reader.u16());
    const BYTE additions = reader.u8();
    for (BYTE i = 0; i < additions && !reader.ranOut(); ++i)
        change.additions.push_back({static_cast<LONG>(reader.u16()), 0});
    // The type bytes follow all the positions, so they need a second pass.
    for (auto& addition : change.additions) addition.type = reader.u8();
    return change;
}

void applyTabChange(std::vector<TabEntry>& tabs, const TabChange& change, bool (*isBar)(BYTE type),
                    std::size_t capacity) {
    // An empty change leaves the list alone, even one longer than capacity.
    if (change.empty()) return;
    const std::vector<TabEntry> stops = deleteStops(tabs, change);
    const auto& adds = change.additions;
    std::vector<TabEntry> merged;
    std::size_t i = 0, j = 0;
    while (i < stops.size() && j < adds.size()) {
        if (stops[i].position >= adds[j].position) {
            // The old stop goes even when the addition is a bar and is itself dropped. Stops 720
            // and 1440 with additions 720 and 1000 give the new 720, 1000, then 1440.
            if (stops[i].position == adds[j].position) ++i;
            if (!isBar(adds[j].type)) merged.push_back(adds[j]);
            ++j;
        } else {
            if (stops[i].position != 0) merged.push_back(stops[i]);
            ++i;
        }
    }
    for (; j < adds.size(); ++j) {
        if (!isBar(adds[j].type)) merged.push_back(adds[j]);
    }
    merged.insert(merged.end(), stops.begin() + static_cast<long>(i), stops.end());
    // The cut falls on the end of the list, so the stops furthest along are lost.
    if (merged.size() > capacity) merged.resize(capacity);
    tabs = std::move(merged);
}

TabStop tabStopFrom(TabAlign align, BYTE leader, LONG position) {
    TabStop stop{TabType::Left, 0, ' ', position};
    switch (align) {
        case TabAlign::Centre:
            stop.type = TabType::Centre;
            break;
        case TabAlign::Right:
            stop.type = TabType::Right;
            break;
        case TabAlign::Decimal:
            stop.type = TabType::Character;
            stop.alignChar = '.';
            break;
        default:
            break;
    }
    static constexpr WORD kLeaders[8] = {' ', '.', '-', '_', ' ', ' ', ' ', ' '};
    // The mask keeps the index inside the table: a leader of 9 reads entry 1, a dot.
    stop.leaderChar = kLeaders[leader & 7];
    return stop;
}

}  // namespace vistrel::word
