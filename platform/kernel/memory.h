// Global memory: blocks whose handle crosses a module boundary, locked around their use.
#pragma once

#include <utility>

#include "platform/kernel/types.h"

namespace vistrel {

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// The largest block we hand out; a larger request fails like any allocation.
inline constexpr std::size_t kMaxGlobalBlock = std::size_t{1} << 30;

VISTREL_EXPORT HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// Grows or shrinks the block; new bytes are zeroed with GMEM_ZEROINIT. Returns the same handle, or none on failure
// (the block is then unchanged).
VISTREL_EXPORT HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
// Null for a stale or unknown handle.
VISTREL_EXPORT void* GlobalLock(HGLOBAL block);
VISTREL_EXPORT BOOL GlobalUnlock(HGLOBAL block);
// Returns none when freed, the handle itself when it was unknown.
VISTREL_EXPORT HGLOBAL GlobalFree(HGLOBAL block);
VISTREL_EXPORT std::size_t GlobalSize(HGLOBAL block);
// Number of live blocks, for tests that look for leaks.
VISTREL_EXPORT std::size_t GlobalBlockCount();

// Locks a block for the guard's lifetime.
template <class T = BYTE>
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL block) : block_(block), data_(static_cast<T*>(GlobalLock(block))) {}
    ~GlobalLockGuard() {
        if (data_) GlobalUnlock(block_);
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

    T* get() const { return data_; }
    T* operator->() const { return data_; }
    T& operator*() const { return *data_; }
    explicit operator bool() const { return data_ != nullptr; }
    std::size_t bytes() const { return GlobalSize(block_); }

private:
    HGLOBAL block_;
    T* data_;
};

// Owns a global block and frees it when it goes.
class GlobalBlock {
public:
    GlobalBlock() = default;
    explicit GlobalBlock(HGLOBAL block) : block_(block) {}
    ~GlobalBlock() { reset(); }
    GlobalBlock(GlobalBlock&& other) noexcept : block_(std::exchange(other.block_, HGLOBAL{})) {}
    GlobalBlock& operator=(GlobalBlock&& other) noexcept {
        if (this != &other) {
            reset();
            block_ = std::exchange(other.block_, HGLOBAL{});
        }
        return *this;
    }
    HGLOBAL get() const { return block_; }
    HGLOBAL release() { return std::exchange(block_, HGLOBAL{}); }
    void reset() {
        if (block_) GlobalFree(std::exchange(block_, HGLOBAL{}));
    }
    explicit operator bool() const { return static_cast<bool>(block_); }

private:
    HGLOBAL block_;
};

}  // namespace vistrel
