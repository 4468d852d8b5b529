// Prefix codes given by their code lengths: the canonical codes of deflate, and the Shannon-Fano codes of
// implode, which are the same codes read with every bit inverted.
//
// A code's first bit is its most significant. Decoding looks the next kFastBits bits up in a table and walks
// the longer codes bit by bit.
#pragma once

#include <array>
#include <span>

#include "filters/archive/zip/decoders/bits.h"

namespace vistrel::zip {

class PrefixCode {
public:
    static constexpr unsigned kMaxLength = 16;
    static constexpr std::size_t kMaxSymbols = 320;

    enum class BitSense { Canonical, Inverted };

    // lengths[s] is the length of symbol s's code, 0 when s has none. False when the lengths describe more codes
    // than fit (an over-subscribed set), or a length beyond kMaxLength.
    bool build(std::span<const BYTE> lengths, BitSense sense = BitSense::Canonical);

    // The next symbol, or -1 for bits that are no code.
    int decode(BitReader& in) const {
        const DWORD entry = fast_[in.peek(kFastBits)];
        if (entry != 0) {
            in.drop(entry & 0x1F);
            return static_cast<int>(entry >> 5);
        }
        return decodeSlowly(in);
    }

private:
    static constexpr unsigned kFastBits = 9;

    int decodeSlowly(BitReader& in) const;

    BitSense sense_ = BitSense::Canonical;
    std::array<WORD, kMaxLength + 1> count_{};   // codes of each length
    std::array<WORD, kMaxSymbols> sorted_{};     // symbols by code
    std::array<DWORD, 1u << kFastBits> fast_{};  // symbol << 5 | length; 0 for longer codes or none
};

}  // namespace vistrel::zip
