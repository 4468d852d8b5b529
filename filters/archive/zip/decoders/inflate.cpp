// Deflate: stored, fixed-code and dynamic-code blocks.
//
// Two readings are kept from the archiver this reads after: a stored block is refused only when LEN and NLEN
// share a set bit (not when NLEN is merely not LEN's complement), and a distance reaching before the start of
// the output reads zeros. The stream must reach its final block: input that ends first is damage.
#include <array>

#include "filters/archive/zip/decoders/decoders.h"
#include "filters/archive/zip/decoders/huffman.h"

namespace vistrel::zip {
namespace {

constexpr unsigned kEndOfBlock = 256;
// The largest counts a dynamic block can announce, 257 + 31 and 1 + 31; together they make
// PrefixCode::kMaxSymbols.
constexpr unsigned kLiteralCodes = 288, kDistanceCodes = 32, kLengthCodes = 19;

// The smallest length or distance of a symbol, and how many extra bits are read and added to it.
struct Base {
    WORD base;
    BYTE extra;
};

// Indexed by symbol - 257: symbol 266 is entry 9, so 13 plus one extra bit gives a length of 13 or
// 14.
constexpr Base kLengths[29] = {{3, 0},   {4, 0},   {5, 0},   {6, 0},   {7, 0},  {8, 0},  {9, 0},  {10, 0},
                               {11, 1},  {13, 1},  {15, 1},  {17, 1},  {19, 2}, {23, 2}, {27, 2}, {31, 2},
                               {35, 3},  {43, 3},  {51, 3},  {59, 3},  {67, 4}, {83, 4}, {99, 4}, {115, 4},
                               {131, 5}, {163, 5}, {195, 5}, {227, 5}, {258, 0}};
constexpr Base kDistances[30] = {{1, 0},     {2, 0},     {3, 0},     {4, 0},      {5, 1},      {7, 1},
                                 {9, 2},     {13, 2},    {17, 3},    {25, 3},     {33, 4},     {49, 4},
                                 {65, 5},    {97, 5},    {129, 6},   {193, 6},    {257, 7},    {385, 7},
                                 {513, 8},   {769, 8},   {1025, 9},  {1537, 9},   {2049, 10},  {3073, 10},
                                 {4097, 11}, {6145, 11}, {8193, 12}, {12289, 12}, {16385, 13}, {24577, 13}};
// The order in which a dynamic block gives the lengths of the code-length code.
constexpr BYTE kLengthOrder[kLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Block : unsigned { Stored = 0, Fixed = 1, Dynamic = 2, Reserved = 3 };

DecodeStatus copyStored(BitReader& in, OutputWindow& out) {
    // LEN starts on a byte boundary. The reader buffers whole bytes, so count_ % 8 is what remains
    // of the byte that held the block header.
    in.alignToByte();
    const DWORD length = in.bits(16);
    const DWORD complement = in.bits(16);
    if ((length & complement) != 0) return DecodeStatus::Damaged;
    for (DWORD k = 0; k < length; ++k) {
        out.put(static_cast<BYTE>(in.bits(8)));
        // Tested for each byte, so that a short input claiming up to 65535 bytes ends at once
        // instead of writing padding zeros.
        if (in.overrun()) return DecodeStatus::Damaged;
        if (out.stopped()) return DecodeStatus::Stopped;
    }
    return DecodeStatus::Done;
}

// Decodes symbols until the end-of-block one. A pair is read in stream order: length symbol, its
// extra bits, distance symbol, its extra bits.
DecodeStatus decodeCodes(BitReader& in, OutputWindow& out, const PrefixCode& literals, const PrefixCode& distances) {
    for (;;) {
        const int symbol = literals.decode(in);
        if (symbol < 0 || in.overrun()) return DecodeStatus::Damaged;
        if (symbol < static_cast<int>(kEndOfBlock)) {
            out.put(static_cast<BYTE>(symbol));
        } else if (symbol == kEndOfBlock) {
            return DecodeStatus::Done;
        } else {
            const unsigned l = static_cast<unsigned>(symbol) - kEndOfBlock - 1;
            // Symbols 286 and 287 have codes in the fixed set but no length, and give 29 and 30
            // here.
            if (l >= std::size(kLengths)) return DecodeStatus::Damaged;
            const std::size_t length = kLengths[l].base + in.bits(kLengths[l].extra);
            const int d = distances.decode(in);
            if (d < 0 || d >= static_cast<int>(std::size(kDistances))) return DecodeStatus::Damaged;
            const std::size_t distance = kDistances[d].base + in.bits(kDistances[d].extra);
            // Checked before the copy, so that a distance made partly of padding bits produces no
            // output.
            if (in.overrun()) return DecodeStatus::Damaged;
            out.copy(distance, length);
        }
        if (out.stopped()) return DecodeStatus::Stopped;
    }
}

// Built on first use and then shared by every fixed block. The literal lengths use up the code
// space exactly: 152 codes of 8 bits, 112 of 9 and 24 of 7. All 32 distance symbols get 5 bits,
// though 30 and 31 are refused when decoded.
const std::pair<PrefixCode, PrefixCode>& fixedCodes() {
    static const std::pair<PrefixCode, PrefixCode> codes = [] {
        std::array<BYTE, kLiteralCodes> literal{};
        for (unsigned s = 0; s < kLiteralCodes; ++s) literal[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        std::array<BYTE, kDistanceCodes> distance{};
        distance.fill(5);
        std::pair<PrefixCode, PrefixCode> c;
        c.first.build(literal);
        c.second.build(distance);
        return c;
    }();
    return codes;
}

// Reads a dynamic block's code lengths and builds its two codes; false when they are damaged.
bool readDynamicCodes(BitReader& in, PrefixCode& literals, PrefixCode& distances) {
    const unsigned literalCount = in.bits(5) + 257;
    const unsigned distanceCount = in.bits(5) + 1;
    const unsigned lengthCount = in.bits(4) + 4;
    std::array<BYTE, kLengthCodes> lengthLengths{};
    // Lengths that are not sent stay 0, meaning no code. At most 15 + 4 = 19 are sent, which is
    // the size of kLengthOrder.
    for (unsigned k = 0; k < lengthCount; ++k) lengthLengths[kLengthOrder[k]] = static_cast<BYTE>(in.bits(3));
    PrefixCode lengthCode;
    if (!lengthCode.build(lengthLengths)) return false;
    // Both sets of lengths share one array because they form a single run: a repeat may start
    // among the literal lengths and end among the distance lengths.
    std::array<BYTE, kLiteralCodes + kDistanceCodes> lengths{};
    const unsigned total = literalCount + distanceCount;
    for (unsigned k = 0; k < total;) {
        const int symbol = lengthCode.decode(in);
        if (symbol < 0 || in.overrun()) return false;
        if (symbol < 16) {
            lengths[k++] = static_cast<BYTE>(symbol);
            continue;
        }
        unsigned repeat = 0;
        BYTE value = 0;
        if (symbol == 16) {
            // Symbol 16 repeats the previous length, so it cannot come first.
            if (k == 0) return false;
            value = lengths[k - 1];
            repeat = 3 + in.bits(2);
        } else if (symbol == 17) {
            repeat = 3 + in.bits(3);
        } else {
            repeat = 11 + in.bits(7);
        }
        // Keeps the writes inside the announced total. With total 258 and k at 250, a repeat of 11
        // is refused.
        if (k + repeat > total) return false;
        while (repeat-- > 0) lengths[k++] = value;
    }
    // This index always belongs to the literal set, since literalCount is at least 257.
    if (lengths[kEndOfBlock] == 0) return false;  // a block that could never end
    return literals.build(std::span(lengths).first(literalCount)) &&
           distances.build(std::span(lengths).subspan(literalCount, distanceCount));
}

}  // namespace

// Decodes block after block into the same window, so a distance may reach back into earlier
// blocks. Done leaves a partly filled window behind: the caller's finish() hands it over, and only
// then is that part held against the limit.
DecodeStatus inflate(BitReader& in, OutputWindow& out) {
    PrefixCode literals, distances;
    bool final = false;
    while (!final) {
        final = in.bits(1) != 0;
        const auto type = static_cast<Block>(in.bits(2));
        // Padding zeros would read as a stored block that is not final, so the header is checked
        // before it is acted on.
        if (in.overrun()) return DecodeStatus::Damaged;
        // Stays as it is for a reserved block type and for dynamic code lengths that cannot be
        // used.
        DecodeStatus status = DecodeStatus::Damaged;
        switch (type) {
            case Block::Stored:
                status = copyStored(in, out);
                break;
            case Block::Fixed:
                status = decodeCodes(in, out, fixedCodes().first, fixedCodes().second);
                break;
            case Block::Dynamic:
                if (readDynamicCodes(in, literals, distances)) status = decodeCodes(in, out, literals, distances);
                break;
            case Block::Reserved:
                break;
        }
        if (status != DecodeStatus::Done) return status;
        if (out.stopped()) return DecodeStatus::Stopped;
    }
    return DecodeStatus::Done;
}

}  // namespace vistrel::zip
