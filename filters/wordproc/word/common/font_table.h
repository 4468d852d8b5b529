// The font table of Word for Windows and Word 6: a length word, then one entry a font, each a count of the bytes
// that follow it, a Windows pitch-and-family byte, bytes that only some versions have, and the name.
#pragma once

#include "filters/frame/output.h"
#include "filters/wordproc/word/common/byte_view.h"

namespace vistrel::word {

struct FontTableLayout {
    std::size_t nameAt;      // of the name, counted from the entry's count byte
    std::size_t maxName;     // bytes of a name kept
    std::size_t leastCount;  // the smallest count an entry may give
};

// Sends the entries of the table at position as font-table entries numbered from firstId, as much of the
// table as the source holds. The table ends at an entry that counts too few bytes or runs past its end.
void putFontTable(const frame::Output& out, ByteSource& source, DWORD position, DWORD length,
                  const FontTableLayout& layout, DWORD firstId);

}  // namespace vistrel::word
