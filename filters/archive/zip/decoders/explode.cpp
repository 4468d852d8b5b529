// Implode: literals and (distance, length) pairs under two or three Shannon-Fano codes that the stream gives
// in a compressed form first.
//
// Flag bit 1 gives an 8 KB dictionary (seven low distance bits) instead of 4 KB (six); flag bit 2 gives a code
// for literals and a shortest match of 3, instead of plain 8-bit literals and a shortest match of 2.
#include <array>

#include "filters/archive/zip/decoders/decoders.h"
#include "filters/archive/zip/decoders/huffman.h"

namespace vistrel::zip {
namespace {

constexpr WORD kLargeDictionary = 0x02, kLiteralCode = 0x04;
constexpr unsigned kLiteralSymbols = 256, kLengthSymbols = 64, kDistanceSymbols = 64;
constexpr unsigned kLongLength = 63;  // its length goes on in an 8-bit extra

// A code in its stored form: a byte count less one, then bytes of (repeat - 1) << 4 | (length - 1).
bool readCode(BitReader& in, unsigned symbols, PrefixCode& code) {
    std::array<BYTE, kLiteralSymbols> lengths{};
    const unsigned bytes = in.bits(8) + 1;
    unsigned k = 0;
    for (unsigned b = 0; b < bytes; ++b) {
        const DWORD v = in.bits(8);
        const unsigned repeat = (v >> 4) + 1, length = (v & 0x0F) + 1;
        if (k + repeat > symbols) return false;
        for (unsigned r = 0; r < repeat; ++r) lengths[k++] = static_cast<BYTE>(length);
    }
    if (in.overrun() || k != symbols) return false;
    return code.build(std::span(lengths).first(symbols), PrefixCode::BitSense::Inverted);
}

}  // namespace

DecodeStatus explode(BitReader& in, OutputWindow& out, WORD flags, std::uint64_t size) {
    const bool literalCoded = (flags & kLiteralCode) != 0;
    const unsigned lowBits = (flags & kLargeDictionary) ? 7 : 6;
    const unsigned shortest = literalCoded ? 3 : 2;
    PrefixCode literals, lengths, distances;
    if (literalCoded && !readCode(in, kLiteralSymbols, literals)) return DecodeStatus::Damaged;
    if (!readCode(in, kLengthSymbols, lengths) || !readCode(in, kDistanceSymbols, distances))
        return DecodeStatus::Damaged;
    while (out.total() < size) {
        if (in.bits(1) != 0) {
            const int literal = literalCoded ? literals.decode(in) : static_cast<int>(in.bits(8));
            if (literal < 0) return DecodeStatus::Damaged;
            out.put(static_cast<BYTE>(literal));
        } else {
            const DWORD low = in.bits(lowBits);
            const int high = distances.decode(in);
            int length = lengths.decode(in);
            if (high < 0 || length < 0) return DecodeStatus::Damaged;
            if (length == static_cast<int>(kLongLength)) length += static_cast<int>(in.bits(8));
            const std::size_t distance = (static_cast<std::size_t>(high) << lowBits | low) + 1;
            out.copy(distance, static_cast<std::size_t>(length) + shortest);
        }
        if (in.overrun()) return DecodeStatus::Damaged;
        if (out.stopped()) return DecodeStatus::Stopped;
    }
    return DecodeStatus::Done;
}

}  // namespace vistrel::zip
