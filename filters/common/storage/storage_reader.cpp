// The buffered reader over an IO object.
#include <algorithm>
#include <cstring>

#include "filters/common/storage/storage_reader.h"

namespace vistrel::compound {

// Buffers an object's bytes and serves them singly, as fixed-width numbers or in blocks. The
// position seen by callers is base_ + filled_ - unread_, while the object itself stands behind the
// buffer, at base_ + filled_. fill() moves the buffer forward, seek() reuses it where it can, and
// large block reads go around it. Code that moves the object has to restore this relation, or the
// next refill brings bytes from the wrong place.
void IoReader::empty(std::uint64_t at) {
    base_ = at;
    filled_ = 0;
    unread_ = 0;
    cursor_ = buffer_;
}

int IoReader::fill() {
    // The old buffer is used up when a refill comes, so its length moves base_ to where the object
    // stands. After a failed refill filled_ is 0, and another call adds nothing.
    base_ += filled_;
    filled_ = 0;
    unread_ = 0;
    cursor_ = buffer_;
    DWORD got = 0;
    if (!object_ || object_->routines.read(object_, buffer_, kBufferSize, &got) != IO_OK) got = 0;
    // At the end the position stays put, however often the caller asks again.
    if (got == 0) return -1;
    filled_ = std::min<std::size_t>(got, kBufferSize);
    // The first byte is returned at once and so already counts as read.
    unread_ = filled_ - 1;
    cursor_ = buffer_ + 1;
    return buffer_[0];
}

int IoReader::peek() {
    const int b = get();
    if (b >= 0) unget();
    return b;
}

void IoReader::unget() {
    if (cursor_ > buffer_) {
        --cursor_;
        ++unread_;
    } else if (tell() > 0) {
        seek(static_cast<LONG>(tell() - 1));
    }
}

BYTE IoReader::u8() {
    const int b = get();
    if (b < 0) throw frame::InputExhausted{};
    return static_cast<BYTE>(b);
}

WORD IoReader::u16le() {
    // The low byte is read in a statement of its own because C++ does not fix the order in which
    // the operands of | are evaluated. Bytes 34 12 give 0x1234.
    const WORD low = u8();
    return static_cast<WORD>(low | (u8() << 8));
}

WORD IoReader::u16be() {
    const WORD high = u8();
    return static_cast<WORD>((high << 8) | u8());
}

DWORD IoReader::u32le() {
    const DWORD low = u16le();
    return low | (DWORD{u16le()} << 16);
}

DWORD IoReader::u32be() {
    const DWORD high = u16be();
    return (high << 16) | u16be();
}

void IoReader::read(std::span<BYTE> out) {
    // On a short read the bytes that were there are already in the span and consumed when the
    // exception leaves.
    if (readSome(out) != out.size()) throw frame::InputExhausted{};
}

std::size_t IoReader::readSome(std::span<BYTE> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (unread_ > 0) {
            const std::size_t n = std::min(out.size() - done, unread_);
            std::memcpy(out.data() + done, cursor_, n);
            cursor_ += n;
            unread_ -= n;
            done += n;
            continue;
        }
        // With an empty buffer, a request for 20000 bytes goes directly to the object. If that
        // brings 15000, the remaining 5000 are below kBufferSize and come through fill().
        if (out.size() - done >= kBufferSize) {
            // A large read goes straight into the caller's bytes, in one request to the object.
            base_ += filled_;
            filled_ = 0;
            cursor_ = buffer_;
            const std::size_t want = std::min<std::size_t>(out.size() - done, 0x7FFFFFFF);
            DWORD got = 0;
            if (!object_ || object_->routines.read(object_, out.data() + done, static_cast<DWORD>(want), &got) != IO_OK)
                got = 0;
            got = static_cast<DWORD>(std::min<std::size_t>(got, want));
            if (got == 0) break;
            base_ += got;
            done += got;
            continue;
        }
        const int b = fill();
        if (b < 0) break;
        out[done++] = static_cast<BYTE>(b);
    }
    return done;
}

bool IoReader::seek(LONG offset, WORD origin) {
    if (!object_) return false;
    // The sum is formed in 64 bits, so a step back past the start shows as negative and is refused
    // with the position unchanged.
    std::int64_t target = offset;
    if (origin == IOSEEK_CURRENT) target = std::int64_t{tell()} + offset;
    if (origin == IOSEEK_END) {
        DWORD end = 0;
        if (object_->routines.seek(object_, IOSEEK_END, offset) != IO_OK ||
            object_->routines.tell(object_, &end) != IO_OK) {
            empty(base_ + filled_ - unread_);
            return false;
        }
        target = end;
    }
    if (target < 0 || target > 0xFFFFFFFF) return false;
    const auto at = static_cast<std::uint64_t>(target);
    if (at >= base_ && at < base_ + filled_) {
        // Inside the buffer: only the cursor moves. The object already stands behind the buffer, unless the
        // look for the end moved it.
        unread_ = static_cast<std::size_t>(base_ + filled_ - at);
        cursor_ = buffer_ + (at - base_);
        if (origin != IOSEEK_END) return true;
        return object_->routines.seek(object_, IOSEEK_START, static_cast<LONG>(base_ + filled_)) == IO_OK;
    }
    empty(at);
    return object_->routines.seek(object_, IOSEEK_START, static_cast<LONG>(at)) == IO_OK;
}

}  // namespace vistrel::compound
