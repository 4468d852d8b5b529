// Paradox's flipped numbers and the packed decimal.
#include "filters/database/common/numbers.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vistrel::database {
namespace {

// Decodes big-endian stored values into native numbers, giving nothing for the patterns that mean
// empty, and packs decimal digits into BCD.
constexpr int kPackedDigits = 14;
constexpr int kExcess = 70;

template <std::size_t N>
std::uint64_t bigEndian(std::span<const BYTE, N> bytes) {
    std::uint64_t v = 0;
    for (const BYTE b : bytes) v = (v << 8) | b;
    return v;
}

}  // namespace

std::optional<LONG> flippedShort(std::span<const BYTE, 2> bytes) {
    const auto raw = static_cast<WORD>(bigEndian(bytes));
    if (raw == 0) return std::nullopt;
    // 0x8005 gives 5 and 0x7FFF gives -1; -32768 would be stored as 0, so it reads as empty.
    return static_cast<SHORT>(raw ^ 0x8000);
}

std::optional<LONG> flippedLong(std::span<const BYTE, 4> bytes) {
    const auto raw = static_cast<DWORD>(bigEndian(bytes));
    if (raw == 0) return std::nullopt;
    return static_cast<LONG>(raw ^ 0x80000000u);
}

std::optional<LONG> flippedDay(std::span<const BYTE, 4> bytes) {
    const auto raw = static_cast<DWORD>(bigEndian(bytes));
    if (!(raw & 0x80000000u)) return std::nullopt;
    return static_cast<LONG>(raw & 0x7FFFFFFFu);
}

std::optional<double> flippedDouble(std::span<const BYTE, 8> bytes) {
    std::uint64_t raw = bigEndian(bytes);
    if (raw == 0) return std::nullopt;
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    // 1.0 is stored as BF F0 and zeros, and clearing the top bit restores 3F F0.
    raw = (raw & kTop) ? raw & ~kTop : ~raw;
    return std::bit_cast<double>(raw);
}

PackedDecimal packedDecimal(bool negative, std::string_view digits, int decimals) {
    PackedDecimal packed{};
    // With no nonzero digit the search gives npos; the minimum keeps substr in range.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    const std::string_view significant = digits.substr(first);
    if (significant.empty()) return packed;
    // "12345" with 2 decimals gives 59: 12345000000000 x 10^-11 = 123.45. Digits cut later still
    // count here, which keeps the magnitude.
    const int exponent = kExcess - kPackedDigits + static_cast<int>(significant.size()) - decimals;
    // The clamp keeps the exponent out of the sign bit.
    packed[0] = static_cast<BYTE>(std::clamp(exponent, 1, 0x7F) | (negative ? 0x80 : 0));
    for (std::size_t k = 0; k < significant.size() && k < kPackedDigits; ++k) {
        const auto digit = static_cast<BYTE>(significant[k] - '0');
        packed[1 + k / 2] |= static_cast<BYTE>(k % 2 == 0 ? digit << 4 : digit);
    }
    return packed;
}

}  // namespace vistrel::database
