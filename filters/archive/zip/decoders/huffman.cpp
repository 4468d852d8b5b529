// Building and walking prefix codes from their lengths.
#include "filters/archive/zip/decoders/huffman.h"

namespace vistrel::zip {
namespace {

DWORD reversed(DWORD code, unsigned length) {
    DWORD r = 0;
    for (unsigned k = 0; k < length; ++k) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

}  // namespace

bool PrefixCode::build(std::span<const BYTE> lengths, BitSense sense) {
    sense_ = sense;
    count_.fill(0);
    fast_.fill(0);
    if (lengths.size() > kMaxSymbols) return false;
    for (const BYTE length : lengths) {
        if (length > kMaxLength) return false;
        ++count_[length];
    }
    count_[0] = 0;
    long left = 1;  // codes still free at the current length
    for (unsigned length = 1; length <= kMaxLength; ++length) {
        left = left * 2 - count_[length];
        if (left < 0) return false;
    }
    std::array<WORD, kMaxLength + 2> offset{};
    for (unsigned length = 1; length <= kMaxLength; ++length) offset[length + 1] = offset[length] + count_[length];
    std::array<DWORD, kMaxLength + 1> next{};  // the next canonical code of each length
    DWORD code = 0;
    for (unsigned length = 1; length <= kMaxLength; ++length) {
        next[length] = code;
        code = (code + count_[length]) << 1;
    }
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0) continue;
        sorted_[offset[length]++] = static_cast<WORD>(symbol);
        DWORD c = next[length]++;
        if (length > kFastBits) continue;
        if (sense == BitSense::Inverted) c = ~c & ((DWORD{1} << length) - 1);
        const DWORD index = reversed(c, length);  // the code's first bit is read first, into bit 0
        for (DWORD high = 0; high < (DWORD{1} << (kFastBits - length)); ++high)
            fast_[index | (high << length)] = static_cast<DWORD>(symbol) << 5 | length;
    }
    return true;
}

int PrefixCode::decodeSlowly(BitReader& in) const {
    DWORD code = 0;   // the bits read so far
    DWORD first = 0;  // the first code of the current length
    DWORD index = 0;  // of that code's symbol in sorted_
    const DWORD flip = sense_ == BitSense::Inverted ? 1 : 0;
    for (unsigned length = 1; length <= kMaxLength; ++length) {
        code |= in.bits(1) ^ flip;
        const DWORD count = count_[length];
        if (code - first < count) return sorted_[index + code - first];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
        if (in.overrun()) return -1;
    }
    return -1;
}

}  // namespace vistrel::zip
