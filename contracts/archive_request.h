// How the archive engine asks the archive filter to extract one entry: CHDOFILTERSPECIAL with the handle of
// this request block, a progress routine, the value handed back to it, the address of the result and 0; the
// chunker passes them to the filter's VWDOSPECIAL.
#pragma once

#include <cstddef>

#include "platform/kernel/types.h"

namespace vistrel {

#pragma pack(push, 1)
// A moveable global block of 16 bytes, filled by the engine for one extraction.
struct ZipExtractRequest {
    HFILE output;  // open for writing; none: write nothing
    BYTE reserved[8];
    WORD entry;  // 0-based among the listed entries (directories and unnamed entries are not counted)
    WORD zero1;
    WORD zero2;
};
#pragma pack(pop)
static_assert(sizeof(ZipExtractRequest) == 16 && offsetof(ZipExtractRequest, entry) == 10);

// Called after every output window with the value given and the percent written; non-zero cancels.
using ExtractProgressRoutine = WORD (*)(DWORD_PTR callerValue, DWORD percent);

// The result word of an extraction.
enum ExtractResult : WORD {
    kExtractDone = 0,
    kExtractWriteFailed = 1,
    kExtractDataError = 2,
};

}  // namespace vistrel
