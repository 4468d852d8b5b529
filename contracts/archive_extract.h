// Extraction of one archive entry: what an engine hands an archive filter's special routine through the
// chunker's CHDOFILTERSPECIAL, and what it gets back.
//
// The five request words of CHDOFILTERSPECIAL (and of the filter's VWDOSPECIAL after its file handle):
//   1  the HGLOBAL of a ZipExtractRequest, in the low 16 bits;
//   2  the progress routine, an ArchiveProgress;
//   3  the caller's value, handed back unchanged as the progress routine's first argument;
//   4  the address of the WORD that receives the ArchiveExtractResult;
//   5  unused, 0.
// The filter writes the entry's bytes to the request's output handle, calls the progress routine after each
// window it writes (and once with 100 at the end), and stores the result. A nonzero answer from the progress
// routine cancels: the filter stops writing and the result stays what it was. The caller owns the request and
// the output file: it sets the file's date and time, closes it, and removes it after a failure or a cancel.
#pragma once

#include "platform/kernel/types.h"

namespace vistrel {

// Filled by the caller for one extraction.
struct ZipExtractRequest {
    HFILE output;      // open for writing; none, or the value 0xFFFF, writes nothing
    const char* name;  // the caller's name buffer; the filter does not read it
    WORD entry;        // 0-based among the listed entries (directories and unnamed entries not counted)
    WORD reserved[2] = {0, 0};
};

// (caller value, percent 0 to 100) -> nonzero to cancel.
using ArchiveProgress = WORD (*)(DWORD_PTR caller, DWORD percent);

enum class ArchiveExtractResult : WORD {
    Ok = 0,
    WriteFailed = 1,  // the output could not be written, or was written short
    DataError = 2,    // no such entry, a damaged or cut header or data, a method not read, a CRC or size that differs
};

}  // namespace vistrel
