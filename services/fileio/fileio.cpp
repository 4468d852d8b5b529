// KX70IO: a buffer over a file handle whose position is the handle's own until the buffer needs refilling.
#include "services/fileio/fileio.h"

#include "platform/kernel/file.h"
#include "platform/kernel/module.h"

namespace vistrel {
namespace {

// With nothing filled or unread, IOTell gives the position back and the next IOGetByte has to
// refill from there.
void empty(IOReadBlock* block, long position) {
    block->bufferStart = position;
    block->filled = 0;
    block->unread = 0;
    block->next = block->buffer;
}

}  // namespace

void IOBind(IOReadBlock* block, HFILE file) {
    block->file = file;
    empty(block, 0);
}

// The file handle isn't moved here; the refill does that. With bufferStart 1000 and filled 500, a
// seek to 1200 leaves 300 bytes unread, and one to 1500 leaves none, so the next read refills at
// 1500.
long IOSeek(IOReadBlock* block, long position, int origin) {
    long target = position;
    if (origin == SEEK_FROM_CURRENT) target = IOTell(block) + position;
    if (origin == SEEK_FROM_END) {
        const long size = FileSize(block->file);
        if (size < 0) return -1;
        target = size + position;
    }
    if (target < 0) return -1;
    // A seek inside what the buffer holds only moves the pointer.
    if (block->filled > 0 && target >= block->bufferStart && target <= block->bufferStart + block->filled) {
        const long offset = target - block->bufferStart;
        block->next = block->buffer + offset;
        block->unread = block->filled - offset;
        return target;
    }
    empty(block, target);
    return target;
}

long IOTell(const IOReadBlock* block) {
    return block->bufferStart + (block->filled - block->unread);
}

int IONextByte(IOReadBlock* block) {
    const long position = IOTell(block);
    // The raw calls may have moved the handle since the last refill, so it is set again each time.
    if (_llseek(block->file, position, SEEK_FROM_START) != position) return -1;
    const long got = _lread(block->file, block->buffer, IOReadBlock::kBufferSize);
    if (got <= 0) {
        // At the end or on failure the position is kept, so IOTell stays right and a later call
        // tries again.
        empty(block, position);
        return -1;
    }
    block->bufferStart = position;
    block->filled = got;
    block->next = block->buffer + 1;
    block->unread = got - 1;
    return block->buffer[0];
}

int IORawSeek(HFILE file, long position, int origin) {
    return _llseek(file, position, origin) < 0 ? -1 : 0;
}

long IORawTell(HFILE file) {
    return _llseek(file, 0, SEEK_FROM_CURRENT);
}

// A short read, even of 0 bytes at the end, returns 0; only the count in read tells.
int IORawRead(HFILE file, void* buffer, std::size_t count, std::size_t* read) {
    const long got = _lread(file, buffer, count);
    if (read) *read = got > 0 ? static_cast<std::size_t>(got) : 0;
    return got < 0 ? -1 : 0;
}

HFILE IOOpen(const std::string& path, UINT mode) {
    return _lopen(path, mode);
}

void IOClose(HFILE file) {
    _lclose(file);
}

// A short write is a failure that still reports its count: 60 of 100 bytes gives -1 with 60 in
// written.
int IOWrite(HFILE file, const void* buffer, std::size_t count, std::size_t* written) {
    const long put = _lwrite(file, buffer, count);
    if (written) *written = put > 0 ? static_cast<std::size_t>(put) : 0;
    return put < 0 || static_cast<std::size_t>(put) != count ? -1 : 0;
}

}  // namespace vistrel
