// The number package: binary numbers (32-bit integers, IEEE singles and doubles, 80-bit extended reals) turned
// into eighteen decimal digits by exact integer arithmetic on a 64-bit mantissa, and those digits written in
// fixed or exponent notation. No floating-point instruction touches a value on its way to the digits, so every
// machine shows the same text for the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/kernel/types.h"

namespace vistrel::grid {

// What a floating conversion found. Only a normal number makes digits.
enum class NumClass : BYTE { Normal = 0, Zero = 1, NaN = 2, Infinity = 3, Denormal = 4 };

// The decimal form of a converted number.
struct NumDigits {
    static constexpr int kSignificant = 18;
    char sign = ' ';            // ' ' or '-'
    std::int16_t exponent = 0;  // the power of ten of the first digit: 123.45 has 2, 0.05 has -2
    // The digits, the first nonzero unless the number is zero; '0' past the eighteenth, where rounding may
    // carry into.
    std::array<char, 24> digits = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                                   '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
};

struct NumResult {
    NumClass kind = NumClass::Zero;
    NumDigits digits;  // meaningful for NumClass::Normal
};

// An 80-bit extended real as stored: the 64-bit mantissa with its explicit integer bit, then the sign and the
// 15-bit exponent biased by 16383.
struct Extended80 {
    std::uint64_t mantissa = 0;
    WORD signExponent = 0;

    static Extended80 fromBytes(std::span<const BYTE, 10> bytes);
    // The nearest double: an infinity beyond the double range, 0 below it.
    double toDouble() const;
};

// An entry of the package's tables of powers of ten: the mantissa with its leading 1 in bit 63, rounded to
// nearest, the exponent biased by 32767 (the value is mantissa / 2^63 * 2^(exponent - 32767)) and the power.
struct NumPower {
    std::uint64_t mantissa;
    WORD exponent;
    std::int16_t decimalExponent;
};
inline constexpr std::size_t kNumPowerCount = 14;

// 10^4096, 10^2048, ... 10^2, 10^1 and 1; and 10^-4096 ... 10^-1 and 1.
std::span<const NumPower, kNumPowerCount> numPowersOfTen();
std::span<const NumPower, kNumPowerCount> numReciprocalsOfTen();

// Each conversion multiplies the value by the scale factor first when one is given.
NumResult numFromFloat(float value, std::optional<double> scale = std::nullopt);
NumResult numFromDouble(double value, std::optional<double> scale = std::nullopt);
NumResult numFromExtended(const Extended80& value, std::optional<double> scale = std::nullopt);
NumDigits numFromLong(std::int32_t value, std::optional<double> scale = std::nullopt);
NumDigits numFromULong(std::uint32_t value, std::optional<double> scale = std::nullopt);

// The number without its sign in fixed notation with the given decimals, rounded half up; width '#' characters
// when it needs more than the width (a place for a sign counted).
std::string numFixedText(NumDigits digits, BYTE width, BYTE decimals);

// The number without its sign as d.ddd followed by E, the exponent's sign and at least two exponent digits;
// width '#' characters when the text would be longer than the width.
std::string numExpText(NumDigits digits, BYTE width, BYTE decimals);

// A packed decimal real: byte 0 the sign (bit 7) and an exponent of excess 70 (bits 0-6), then fourteen BCD
// digits, the most significant first. A byte 0 of zero is the value 0 whatever the digits.
double packedDecimalToDouble(std::span<const BYTE, 8> bytes);

}  // namespace vistrel::grid
