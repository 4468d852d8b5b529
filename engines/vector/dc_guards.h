// Device-context state given back however a drawing ends: a throw while a chunk is made passes through here.
#pragma once

#include "platform/gdi/gdi.h"

namespace vistrel::vec {

// A region deleted at the end; selecting it as a clip region takes a copy.
class OwnedRegion {
public:
    explicit OwnedRegion(HRGN region) : region_(region) {}
    ~OwnedRegion() {
        if (region_) DeleteObject(region_);
    }
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;
    HRGN get() const { return region_; }
    explicit operator bool() const { return static_cast<bool>(region_); }

private:
    HRGN region_;
};

// Selects a rectangle of device units as the context's clip region.
inline void clipTo(HDC dc, const RECT& box) {
    const OwnedRegion clip(CreateRectRgnIndirect(&box));
    SelectClipRgn(dc, clip.get());
}

// The context as it was saved, restored at the end.
class SavedDc {
public:
    explicit SavedDc(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedDc() { RestoreDC(dc_, saved_); }
    SavedDc(const SavedDc&) = delete;
    SavedDc& operator=(const SavedDc&) = delete;

private:
    HDC dc_;
    int saved_;
};

// A memory context compatible with another, holding a bitmap compatible with that other context (a fresh
// memory context holds a monochrome one). The bitmap goes with the guard unless it is taken.
class MemoryBitmap {
public:
    MemoryBitmap(HDC compatibleWith, int width, int height) : memory_(CreateCompatibleDC(compatibleWith)) {
        if (!memory_) return;
        try {
            bitmap_ = CreateCompatibleBitmap(compatibleWith, width, height);
            if (bitmap_) old_ = SelectObject(memory_, bitmap_);
        } catch (...) {
            if (bitmap_) DeleteObject(bitmap_);
            DeleteDC(memory_);
            throw;
        }
    }
    ~MemoryBitmap() {
        if (memory_) {
            if (old_) SelectObject(memory_, old_);
            DeleteDC(memory_);
        }
        if (bitmap_) DeleteObject(bitmap_);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    bool made() const { return static_cast<bool>(bitmap_); }
    HDC dc() const { return memory_; }
    // The bitmap is the caller's from now on; the context still goes with the guard.
    HBITMAP take() {
        const HBITMAP b = bitmap_;
        if (memory_ && old_) SelectObject(memory_, old_);
        old_ = HBITMAP{};
        bitmap_ = HBITMAP{};
        return b;
    }

private:
    HDC memory_;
    HBITMAP bitmap_{};
    HBITMAP old_{};
};

}  // namespace vistrel::vec
