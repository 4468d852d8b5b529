// Reduce: a probabilistic front end that codes each byte by the byte before it, through follower sets, and
// behind it a run coder in which the byte 144 (DLE) introduces a (length, distance) pair.
//
// The follower sets come first, from the set of byte 255 down to that of byte 0: a 6-bit count, then that
// many 8-bit followers. A byte whose predecessor has followers is either a 1 bit and a literal, or a 0 bit and
// the follower's index in the fewest bits that can number them (at least one).
#include <array>

#include "filters/archive/zip/decoders/decoders.h"

namespace vistrel::zip {
namespace {

constexpr BYTE kDle = 144;

struct FollowerSets {
    std::array<std::array<BYTE, 64>, 256> followers{};
    std::array<BYTE, 256> count{};
};

unsigned indexBits(unsigned count) {
    unsigned bits = 1;
    while ((1u << bits) < count) ++bits;
    return bits;
}

// The probabilistic front end: the next byte, given the one before.
BYTE nextByte(BitReader& in, const FollowerSets& sets, BYTE last) {
    const unsigned n = sets.count[last];
    if (n == 0 || in.bits(1) != 0) return static_cast<BYTE>(in.bits(8));
    const unsigned index = in.bits(indexBits(n));
    return index < n ? sets.followers[last][index] : 0;  // an index past the set: damage that the CRC shows
}

// The run coder's states after a DLE.
enum class State { Plain, AfterDle, LongLength, Distance };

}  // namespace

DecodeStatus unreduce(BitReader& in, OutputWindow& out, unsigned factor, std::uint64_t size) {
    if (factor < 1 || factor > 4) return DecodeStatus::Damaged;
    const unsigned lengthMask = 0xFFu >> factor;
    const unsigned distanceShift = 8 - factor;
    FollowerSets sets;
    for (int set = 255; set >= 0; --set) {
        sets.count[set] = static_cast<BYTE>(in.bits(6));
        for (unsigned k = 0; k < sets.count[set]; ++k) sets.followers[set][k] = static_cast<BYTE>(in.bits(8));
    }
    if (in.overrun()) return DecodeStatus::Damaged;
    State state = State::Plain;
    BYTE last = 0, pair = 0;
    std::size_t length = 0;
    while (out.total() < size) {
        const BYTE c = nextByte(in, sets, last);
        last = c;
        if (in.overrun()) return DecodeStatus::Damaged;
        switch (state) {
            case State::Plain:
                if (c == kDle) {
                    state = State::AfterDle;
                } else {
                    out.put(c);
                }
                break;
            case State::AfterDle:
                if (c == 0) {
                    out.put(kDle);
                    state = State::Plain;
                } else {
                    pair = c;
                    length = c & lengthMask;
                    state = length == lengthMask ? State::LongLength : State::Distance;
                }
                break;
            case State::LongLength:
                length += c;
                state = State::Distance;
                break;
            case State::Distance:
                out.copy(((static_cast<std::size_t>(pair) >> distanceShift) << 8) + c + 1, length + 3);
                state = State::Plain;
                break;
        }
        if (out.stopped()) return DecodeStatus::Stopped;
    }
    return DecodeStatus::Done;
}

}  // namespace vistrel::zip
