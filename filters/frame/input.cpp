// The bounded reader.
#include "filters/frame/input.h"

#include "platform/kernel/file.h"

namespace vistrel::frame {

// Builds the byte, word, span and offset reads of the bounded reader, and decides what a missing
// byte means. An unknown size or a position short of the end is a failed read; at the end, reads
// are counted and the one after 65536 throws. The wider reads all rest on u8, which throws on a
// missing byte, so no half-read value is returned.
void Input::noByte() {
    const long bytes = FileSize(block_.file);
    if (bytes < 0 || tell() < bytes) throw InputFailed{};
    if (++readsAtEnd_ > kMaxReadsAtEnd) throw InputExhausted{};
}

int Input::peek() {
    const int b = get();
    if (b >= 0) unget();
    return b;
}

void Input::unget() {
    // The read that gave the end took no byte, so stepping back would give the last byte a second
    // time.
    if (endGiven_) {
        endGiven_ = false;
        return;
    }
    if (block_.next > block_.buffer && block_.filled > 0) {
        --block_.next;
        ++block_.unread;
    } else if (tell() > 0) {
        // Nothing is left to step back over in the buffer, so the stream itself is set one byte
        // back; at position 0 nothing happens.
        seek(tell() - 1);
    }
}

BYTE Input::u8() {
    const int b = get();
    if (b < 0) throw InputExhausted{};
    return static_cast<BYTE>(b);
}

WORD Input::u16le() {
    // Reading the low byte in its own statement fixes the order, which a single expression would
    // leave open: 34 12 gives 0x1234.
    const WORD low = u8();
    return static_cast<WORD>(low | (u8() << 8));
}

WORD Input::u16be() {
    const WORD high = u8();
    return static_cast<WORD>((high << 8) | u8());
}

DWORD Input::u32le() {
    const DWORD low = u16le();
    return low | (DWORD{u16le()} << 16);
}

DWORD Input::u32be() {
    const DWORD high = u16be();
    return (high << 16) | u16be();
}

void Input::read(std::span<BYTE> out) {
    if (readSome(out) != out.size()) throw InputExhausted{};
}

std::size_t Input::readSome(std::span<BYTE> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (block_.unread > 0) {
            const std::size_t n = std::min<std::size_t>(out.size() - done, static_cast<std::size_t>(block_.unread));
            std::copy(block_.next, block_.next + n, out.data() + done);
            block_.next += n;
            block_.unread -= static_cast<long>(n);
            done += n;
            continue;
        }
        // With the buffer used up, get() brings in one byte, and the next round can copy the rest
        // of a refilled buffer at once.
        const int b = get();
        if (b < 0) break;
        out[done++] = static_cast<BYTE>(b);
    }
    return done;
}

std::size_t Input::readAt(long offset, std::span<BYTE> out) {
    // A seek that fails gives 0, whereas a read that fails throws.
    if (offset < 0 || IORawSeek(block_.file, offset, SEEK_FROM_START) != 0) return 0;
    std::size_t got = 0;
    if (IORawRead(block_.file, out.data(), out.size(), &got) != 0) throw InputFailed{};
    return got;
}

long Input::size() const {
    const long bytes = FileSize(block_.file);
    return bytes < 0 ? 0 : bytes;
}

}  // namespace vistrel::frame
