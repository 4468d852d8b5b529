// What the document engine offers besides its window procedure: the procedure itself for tests that drive an
// instance directly, and its save as RTF.
#pragma once

#include <string>

#include "engines/document/view.h"

namespace vistrel::doc {

// The record of 2135: a chunk's plain text and the chunk offset of each character, in blocks the host frees.
#pragma pack(push, 1)
struct ChunkTextRecord {
    WORD chunk;
    WORD characters;
    WORD text;     // global handle: the characters and two zero bytes
    WORD offsets;  // global handle: a WORD chunk offset per character and for the first zero byte
};
#pragma pack(pop)
static_assert(sizeof(ChunkTextRecord) == 8);

LRESULT documentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance);

// 0 when the whole document was written to the path; otherwise the path is as it was.
LRESULT saveAsRtf(View& view, const char* path);

}  // namespace vistrel::doc
