// Tab-stop changes as Word 1 to 5 store them in a property list: a length byte, a count of positions to
// delete with the positions (and, in the tolerant form, a tolerance for each), then a count of stops to add with
// their positions and type bytes. What a type byte's bits mean is each format's own.
#pragma once

#include <vector>

#include "contracts/stream_output.h"
#include "filters/wordproc/word/common/byte_view.h"

namespace vistrel::word {

// A tab stop's alignment, once each format has taken it from its type byte.
enum class TabAlign : BYTE { Left = 0, Centre = 1, Right = 2, Decimal = 3, Bar = 4 };

// The stream-output tab stop of Word 1 to 5: a decimal stop aligns on '.', and leader 1 to 3 is dots, hyphens
// or a line.
TabStop tabStopFrom(TabAlign align, BYTE leader, LONG position);

struct TabEntry {
    LONG position = 0;  // twips
    BYTE type = 0;      // alignment and leader, as the format packs them
    bool operator==(const TabEntry&) const = default;
};

struct TabChange {
    std::vector<WORD> deletes;
    std::vector<WORD> tolerances;  // one per deletion, in the tolerant form
    std::vector<TabEntry> additions;

    bool empty() const { return deletes.empty() && additions.empty(); }
};

// Reads the operand from the reader; a cut operand gives what it holds.
TabChange readTabChange(ByteReader& reader, bool tolerant);

// Deletes and merges, keeping at most capacity stops. Deletion walks the stops in order against the delete list,
// moving on in the list only at a stop that matches its position; a tolerance also deletes the stops within
// half of it. The additions then merge in by position, an addition replacing a stop at its own position;
// additions that isBar names, and stops at position 0 passed in the merge, are dropped.
void applyTabChange(std::vector<TabEntry>& tabs, const TabChange& change, bool (*isBar)(BYTE type),
                    std::size_t capacity);

}  // namespace vistrel::word
