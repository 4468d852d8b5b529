// TIFF's LZW decoder.
#include "filters/bitmap/tiff/lzw.h"

#include <algorithm>
#include <cstdint>

namespace vistrel::tiff {

// Unpacks one strip's code stream into buffers of whatever length the caller passes, keeping its
// place between calls, so a string may straddle two rows. start fills in the single-byte entries
// and must come before decode. decode writes a string straight out when it fits and otherwise
// parks it in pending_, which is drained before another code is read. Table entries are links to
// earlier codes, so reset only moves next_ back; stale entries stay unread because codes are
// checked against next_.
void LzwStrip::start(std::span<const BYTE> data) {
    data_ = data;
    bitPosition_ = 0;
    ended_ = false;
    pending_.clear();
    pendingAt_ = 0;
    for (unsigned k = 0; k < 256; ++k) {
        suffix_[k] = static_cast<BYTE>(k);
        prefix_[k] = 0;
        length_[k] = 1;
    }
    reset();
}

void LzwStrip::reset() {
    width_ = 9;
    next_ = kFirstFree;
    previous_ = -1;
}

int LzwStrip::readCode() {
    // Fewer bits than a whole code count as the end of the data; decode treats -1 like the end
    // code.
    if (bitPosition_ + width_ > data_.size() * 8) return -1;
    // The code's bits lie in at most three bytes; those past the data count as 0.
    const std::size_t at = bitPosition_ / 8;
    std::uint32_t bits = std::uint32_t{data_[at]} << 16;
    if (at + 1 < data_.size()) bits |= std::uint32_t{data_[at + 1]} << 8;
    if (at + 2 < data_.size()) bits |= data_[at + 2];
    // At bit position 9 with 9-bit codes, byte 1 is loaded first and one bit is passed over, so
    // the shift is 24 - 1 - 9 = 14.
    const unsigned shift = 24 - static_cast<unsigned>(bitPosition_ % 8) - width_;
    bitPosition_ += width_;
    return static_cast<int>(bits >> shift & ((1u << width_) - 1));
}

// The chain runs from a string's last byte to its first, so the bytes are filled in backwards.
void LzwStrip::write(unsigned code, BYTE* end) const {
    // Every entry's prefix is an earlier entry, so the walk ends.
    for (BYTE* at = end - length_[code]; end-- > at;) {
        *end = suffix_[code];
        code = prefix_[code];
    }
}

void LzwStrip::emit(unsigned code) {
    const std::size_t start = pending_.size(), end = start + length_[code];
    pending_.resize(end);
    write(code, pending_.data() + end);
}

void LzwStrip::decode(std::span<BYTE> out) {
    std::size_t at = 0;
    while (at < out.size()) {
        if (pendingAt_ < pending_.size()) {
            const std::size_t n = std::min(pending_.size() - pendingAt_, out.size() - at);
            std::copy_n(pending_.begin() + static_cast<long>(pendingAt_), n, out.begin() + static_cast<long>(at));
            pendingAt_ += n;
            at += n;
            continue;
        }
        pending_.clear();
        pendingAt_ = 0;
        const int read = ended_ ? -1 : readCode();
        if (read < 0 || static_cast<unsigned>(read) == kEnd) {
            ended_ = true;
            std::fill(out.begin() + static_cast<long>(at), out.end(), BYTE{0});
            return;
        }
        const auto code = static_cast<unsigned>(read);
        if (code == kClear) {
            reset();
            continue;
        }
        if (previous_ < 0) {
            if (code >= 256) {  // after a clear only a single byte can stand
                ended_ = true;
                continue;
            }
            emit(code);
            previous_ = static_cast<int>(code);
            continue;
        }
        if (code > next_ || next_ >= kMaxCodes) {
            ended_ = true;  // a code the table cannot hold ends the strip's data
            continue;
        }
        const auto prev = static_cast<unsigned>(previous_);
        // A code equal to next_ names the entry this step is about to add: the previous string
        // plus its own first byte. After a clear and the code for A, code 258 gives AA.
        const bool known = code < next_;
        const std::size_t length = known ? length_[code] : length_[prev] + 1u;
        BYTE first;
        if (at + length <= out.size()) {
            // The whole string fits: it goes straight out.
            BYTE* to = out.data() + at;
            write(known ? code : prev, to + (known ? length : length - 1));
            first = to[0];
            if (!known) to[length - 1] = first;
            at += length;
        } else if (known) {
            emit(code);
            first = pending_[0];
        } else {
            emit(prev);
            first = pending_[0];
            pending_.push_back(first);
        }
        prefix_[next_] = static_cast<WORD>(prev);
        suffix_[next_] = first;
        length_[next_] = static_cast<WORD>(length_[prev] + 1);
        ++next_;
        // Adding entry 510 makes next_ 511, and 511 + 1 reaches 512, so the next code is read with
        // 10 bits.
        if (next_ + 1 >= (1u << width_) && width_ < 12) ++width_;
        previous_ = static_cast<int>(code);
    }
}

}  // namespace vistrel::tiff
