// The system's own tables from the filters' character sets to ANSI, shared by the chunker and the text reader.
// An entry of 1 marks a character that ANSI cannot show.
#pragma once

#include <array>

#include "contracts/stream_output.h"

namespace vistrel {

using CharTable = std::array<BYTE, 256>;

// Macintosh Roman: controls and characters without an ANSI equivalent map to 1.
const CharTable& macintoshToAnsi();
// EBCDIC code page 500: codes below 0x40 and unassigned codes map to 1.
const CharTable& ebcdicToAnsi();
// Code page 437, through the system's OEM-to-ANSI conversion.
const CharTable& oemToAnsi();

// The table for a filter's character set word: Macintosh and EBCDIC by their tables, ANSI (3, and 5 where the
// caller takes it as ANSI) as null, everything else as OEM.
const CharTable* tableForCharSet(WORD charSet, bool fiveIsAnsi);

}  // namespace vistrel
