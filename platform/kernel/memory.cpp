// Global memory blocks behind checked 16-bit handles.
#include "platform/kernel/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/kernel/fault.h"
#include "platform/kernel/handle_table.h"

namespace vistrel {
namespace {

// Each block's bytes lie on the C heap, owned by a Block in one process-wide table, and callers
// see only its handle. Locking looks the handle up and yields the address. The lock count serves
// GlobalUnlock alone: resizing and freeing do not consult it, so a pointer from an earlier lock
// must not be used after either.
struct Block {
    BYTE* data = nullptr;
    std::size_t size = 0;
    int locks = 0;
    ~Block() { std::free(data); }
};

HandleTable<HGLOBAL, Block>& blocks() {
    static HandleTable<HGLOBAL, Block> table;
    return table;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    if (bytes > kMaxGlobalBlock || InjectFault(Fault::Allocation)) return {};
    auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
    if (!block) return {};
    // Zero-sized blocks still get storage, so that a lock always yields a pointer.
    block->data = static_cast<BYTE*>((flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                                             : std::malloc(bytes ? bytes : 1));
    if (!block->data) return {};
    block->size = bytes;
    return blocks().add(std::move(block));
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, std::size_t bytes, UINT flags) {
    Block* block = blocks().find(handle);
    if (!block || bytes > kMaxGlobalBlock || InjectFault(Fault::Allocation)) return {};
    auto* grown = static_cast<BYTE*>(std::realloc(block->data, bytes ? bytes : 1));
    // A failed realloc leaves the old storage valid, so block->data is replaced only after this
    // test.
    if (!grown) return {};
    // Needs the old size, so it runs before the update: growing from 100 to 160 clears 60 bytes at
    // offset 100.
    if ((flags & GMEM_ZEROINIT) && bytes > block->size) std::memset(grown + block->size, 0, bytes - block->size);
    block->data = grown;
    block->size = bytes;
    return handle;
}

void* GlobalLock(HGLOBAL handle) {
    Block* block = blocks().find(handle);
    if (!block) return nullptr;
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Block* block = blocks().find(handle);
    if (!block || block->locks == 0) return 0;
    // Nonzero while locks remain: a count of 2 gives 1, a count of 1 gives 0.
    return --block->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    return blocks().remove(handle) ? HGLOBAL{} : handle;
}

std::size_t GlobalSize(HGLOBAL handle) {
    const Block* block = blocks().find(handle);
    return block ? block->size : 0;
}

std::size_t GlobalBlockCount() {
    return blocks().live();
}

}  // namespace vistrel
