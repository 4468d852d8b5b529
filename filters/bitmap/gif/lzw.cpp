// GIF's LZW decoder and the sub-block stream it reads.
#include "filters/bitmap/gif/lzw.h"

#include <algorithm>

#include "filters/frame/filter.h"

namespace vistrel::gif {

int SubBlocks::next() {
    if (state_.ended) return -1;
    while (state_.left == 0) {
        const int length = in_.get();
        if (length < 0) frame::FilterBase::damaged();
        if (length == 0) {
            // The terminator is remembered, so later calls give -1 without reading into the block
            // that follows the image.
            state_.ended = true;
            return -1;
        }
        state_.left = length;
    }
    const int byte = in_.get();
    if (byte < 0) frame::FilterBase::damaged();
    --state_.left;
    return byte;
}

void SubBlocks::finish() {
    if (state_.ended) return;
    in_.skip(state_.left);
    state_.left = 0;
    // Each call takes a length byte and one data byte, so state_.left is already one short of the
    // length and the skip lands on the next length byte.
    while (next() >= 0) {
        in_.skip(state_.left);
        state_.left = 0;
    }
}

void LzwDecoder::start(unsigned minimumCodeSize) {
    minimum_ = minimumCodeSize;
    clear_ = 1u << minimumCodeSize;
    end_ = clear_ + 1;
    for (unsigned k = 0; k < clear_ && k < kMaxCodes; ++k) {
        prefix_[k] = 0;
        suffix_[k] = static_cast<BYTE>(k);
    }
    ended_ = false;
    bits_ = 0;
    bitCount_ = 0;
    stack_.clear();
    stack_.reserve(kMaxCodes + 1);
    reset();
}

// Old entries stay in the arrays but lie at or above next_, so none is used before it is written
// again. Unread bits are kept, since codes run on across a clear.
void LzwDecoder::reset() {
    next_ = clear_ + 2;
    width_ = minimum_ + 1;
    previous_ = -1;
}

int LzwDecoder::readCode(SubBlocks& data) {
    while (bitCount_ < width_) {
        const int byte = data.next();
        if (byte < 0) return -1;
        // New bytes go above the bits still waiting. At width 3 the byte 0x8C gives code 4, then
        // 1, and leaves the two bits 10 as the low end of the next code.
        bits_ |= static_cast<DWORD>(byte) << bitCount_;
        bitCount_ += 8;
    }
    const int code = static_cast<int>(bits_ & ((1u << width_) - 1));
    bits_ >>= width_;
    bitCount_ -= width_;
    return code;
}

BYTE LzwDecoder::pushString(unsigned code) {
    // Every entry's prefix is an earlier entry, so the walk ends within the table's size.
    while (code >= clear_) {
        stack_.push_back(suffix_[code]);
        code = prefix_[code];
    }
    stack_.push_back(suffix_[code]);
    return suffix_[code];
}

void LzwDecoder::decode(SubBlocks& data, std::span<BYTE> row) {
    std::size_t at = 0;
    while (at < row.size()) {
        // A string may cross the row's end; its rest waits here for the next call and must go out
        // before another code is read.
        if (!stack_.empty()) {
            const std::size_t n = std::min(stack_.size(), row.size() - at);
            for (std::size_t k = 0; k < n; ++k) {
                row[at++] = stack_.back();
                stack_.pop_back();
            }
            continue;
        }
        const int read = ended_ ? -1 : readCode(data);
        if (read < 0 || static_cast<unsigned>(read) == end_) {
            ended_ = true;
            std::fill(row.begin() + static_cast<long>(at), row.end(), BYTE{0});
            return;
        }
        const auto code = static_cast<unsigned>(read);
        if (code == clear_) {
            reset();
            continue;
        }
        if (previous_ < 0) {
            // The first code after a clear is a pixel; one beyond the table reads as 0.
            const unsigned pixel = code < next_ ? code : 0;
            first_ = pushString(pixel);
            previous_ = static_cast<int>(pixel);
            continue;
        }
        if (code < next_) {
            first_ = pushString(code);
        } else {
            // The string not yet in the table: the previous string and its own first byte.
            stack_.push_back(first_);
            first_ = pushString(static_cast<unsigned>(previous_));
        }
        if (next_ < kMaxCodes) {
            prefix_[next_] = static_cast<WORD>(previous_);
            suffix_[next_] = first_;
            ++next_;
            // With 3-bit codes, adding entry 7 makes next_ 8, so the next code is read with 4
            // bits. Once the table is full, the width stays at 12 until a clear.
            if (next_ == (1u << width_) && width_ < 12) ++width_;
        }
        // A code beyond the table counts as the entry just made, which keeps every prefix below
        // its own entry.
        previous_ = static_cast<int>(code < next_ - 1 || next_ == kMaxCodes ? code : next_ - 1);
    }
}

}  // namespace vistrel::gif
