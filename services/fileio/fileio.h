// KX70IO: buffered reading of the viewed file for filters and identification, and raw operations on handles.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace vistrel {

// The read block that a caller owns and this module fills. Callers read inline through IOGetByte; the rest is
// the module's own.
struct IOReadBlock {
    static constexpr std::size_t kBufferSize = 16384;

    long unread = 0;             // bytes still unread in the buffer
    const BYTE* next = nullptr;  // the next unread byte
    HFILE file;                  // a filter's seek writes its current handle here first
    long bufferStart = 0;        // file offset of buffer[0]
    long filled = 0;             // bytes in the buffer
    BYTE buffer[kBufferSize];
};

// 1: binds the block to a handle; callers seek first.
VISTREL_EXPORT void IOBind(IOReadBlock* block, HFILE file);
// 2: the next byte read is the one at the position; -1 on failure. Origins as _llseek.
VISTREL_EXPORT long IOSeek(IOReadBlock* block, long position, int origin);
// 3: the position of the byte read next.
VISTREL_EXPORT long IOTell(const IOReadBlock* block);
// 4: refills and returns the next byte (0-255), -1 when none is left.
VISTREL_EXPORT int IONextByte(IOReadBlock* block);
// 5, 6, 7: raw operations on the handle, bypassing (and not moving) any read block.
VISTREL_EXPORT int IORawSeek(HFILE file, long position, int origin);
VISTREL_EXPORT long IORawTell(HFILE file);
VISTREL_EXPORT int IORawRead(HFILE file, void* buffer, std::size_t count, std::size_t* read);
// 8, 9: open a file by name for reading, and close it.
VISTREL_EXPORT HFILE IOOpen(const std::string& path, UINT mode);
VISTREL_EXPORT void IOClose(HFILE file);
// 10: raw write.
VISTREL_EXPORT int IOWrite(HFILE file, const void* buffer, std::size_t count, std::size_t* written);

// The inline read: the next byte, or -1 at the end of the file.
inline int IOGetByte(IOReadBlock* block) {
    if (block->unread > 0) {
        --block->unread;
        return *block->next++;
    }
    return IONextByte(block);
}

}  // namespace vistrel
