// The bit reader's refill and the output window's hand-over.
#include "filters/archive/zip/decoders/bits.h"

#include <algorithm>
#include <cstring>

namespace vistrel::zip {

std::size_t MemorySource::read(std::span<BYTE> out) {
    const std::size_t n = std::min(out.size(), bytes_.size());
    if (n > 0) std::memcpy(out.data(), bytes_.data(), n);
    bytes_ = bytes_.subspan(n);
    return n;
}

// Tops the buffer up in whole bytes until it holds n bits, each new byte landing above those
// already there. With n at most 24 it never holds more than 31 bits.
void BitReader::fill(unsigned n) {
    while (count_ < n) {
        if (next_ == filled_ && !ended_) {
            filled_ = source_.read(block_);
            next_ = 0;
            ended_ = filled_ == 0;
        }
        if (next_ < filled_) {
            buffer_ |= std::uint64_t{block_[next_++]} << count_;
        } else {
            // Padding lies above the real bits, so drop() knows it was taken once count_ falls
            // below padding_.
            padding_ += 8;  // zeros past the end
        }
        count_ += 8;
    }
}

OutputWindow::OutputWindow(std::size_t size, OutputSink& sink, std::uint64_t limit)
    : window_(size, 0), sink_(sink), limit_(limit) {}

void OutputWindow::flush() {
    const std::size_t n = fill_;
    // Emptied before the early returns, because put() goes on storing at fill_ even after a stop.
    fill_ = 0;
    if (stopped_) return;
    if (written_ + n > limit_) {
        overflowed_ = stopped_ = true;
        return;
    }
    written_ += n;
    if (!sink_.write(std::span<const BYTE>(window_.data(), n))) stopped_ = true;
}

}  // namespace vistrel::zip
