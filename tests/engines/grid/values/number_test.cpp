// The number package: its powers of ten, the classes of special values, and the digits it gives in fixed and
// exponent notation, held against the C library's own correctly rounded conversion over a sweep of doubles.
#include "engines/grid/values/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace vistrel::grid {
namespace {

NumDigits digitsOf(double value) {
    const NumResult result = numFromDouble(value);
    EXPECT_EQ(result.kind, NumClass::Normal) << value;
    return result.digits;
}

Extended80 extended(WORD signExponent, std::uint64_t mantissa) {
    return {mantissa, signExponent};
}

TEST(NumberPackage, PowersOfTenAreRoundedToNearest) {
    const auto up = numPowersOfTen();
    const auto down = numReciprocalsOfTen();
    struct Case {
        std::size_t index;
        NumPower power;
        NumPower reciprocal;
    };
    const Case cases[] = {
        {12, {0xA000000000000000, 32770, 1}, {0xCCCCCCCCCCCCCCCD, 32763, -1}},
        {11, {0xC800000000000000, 32773, 2}, {0xA3D70A3D70A3D70A, 32760, -2}},
        {7, {0x9DC5ADA82B70B59E, 32873, 32}, {0xCFB11EAD453994BA, 32660, -32}},
        {0, {0xC46052028A20979B, 46373, 4096}, {0xA6DD04C8D2CE9FDE, 19160, -4096}},
        {13, {0x8000000000000000, 32767, 0}, {0x8000000000000000, 32767, 0}},
    };
    for (const auto& [index, power, reciprocal] : cases) {
        EXPECT_EQ(up[index].mantissa, power.mantissa) << index;
        EXPECT_EQ(up[index].exponent, power.exponent) << index;
        EXPECT_EQ(up[index].decimalExponent, power.decimalExponent) << index;
        EXPECT_EQ(down[index].mantissa, reciprocal.mantissa) << index;
        EXPECT_EQ(down[index].exponent, reciprocal.exponent) << index;
        EXPECT_EQ(down[index].decimalExponent, reciprocal.decimalExponent) << index;
    }
    // Every entry lies where its power says, to the precision of a long double.
    for (std::size_t i = 0; i < kNumPowerCount; ++i) {
        for (const NumPower& entry : {up[i], down[i]}) {
            const long double log10Value =
                std::log10(static_cast<long double>(entry.mantissa) / 9223372036854775808.0L) +
                (entry.exponent - 32767) * std::log10(2.0L);
            EXPECT_NEAR(static_cast<double>(log10Value), entry.decimalExponent, 1e-12) << i;
        }
    }
}

TEST(NumberPackage, SortsOutSpecialValuesBeforeAnyArithmetic) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        NumClass kind;
    };
    const Case doubles[] = {
        {0.0, NumClass::Zero},
        {-0.0, NumClass::Zero},
        {std::numeric_limits<double>::quiet_NaN(), NumClass::NaN},
        {kInf, NumClass::Infinity},
        {-kInf, NumClass::Infinity},
        {std::numeric_limits<double>::denorm_min(), NumClass::Denormal},
        {std::numeric_limits<double>::min(), NumClass::Normal},
    };
    for (const auto& [value, kind] : doubles) EXPECT_EQ(numFromDouble(value).kind, kind) << value;
    EXPECT_EQ(numFromFloat(std::numeric_limits<float>::denorm_min()).kind, NumClass::Denormal);
    EXPECT_EQ(numFromFloat(-std::numeric_limits<float>::infinity()).kind, NumClass::Infinity);

    struct ExtendedCase {
        Extended80 value;
        NumClass kind;
    };
    const ExtendedCase extendeds[] = {
        {extended(0x7FFF, 0x8000000000000000), NumClass::Infinity},  // only the integer bit
        {extended(0xFFFF, 0xC000000000000000), NumClass::NaN},
        {extended(0x0000, 0x0000000000000001), NumClass::Denormal},
        {extended(0x0000, 0x8000000000000000), NumClass::Denormal},
        {extended(0x8000, 0), NumClass::Zero},
        {extended(0x3FFF, 0), NumClass::Zero},  // a zero mantissa under a nonzero exponent
        {extended(0x3FFF, 0x8000000000000000), NumClass::Normal},
    };
    for (const auto& [value, kind] : extendeds) EXPECT_EQ(numFromExtended(value).kind, kind) << value.signExponent;
}

TEST(NumberPackage, FixedNotationRoundsHalfUpAndCarries) {
    struct Case {
        double value;
        BYTE decimals;
        const char* expected;
    };
    const Case cases[] = {
        {99.96, 1, "100.0"},
        {999.6, 0, "1000"},
        {9.96, 1, "10.0"},
        {0.006, 2, "0.01"},
        {0.004, 2, "0.00"},
        {0.6, 0, "1"},
        {0.06, 0, "0"},
        {0.05, 1, "0.1"},
        {1234.5, 2, "1234.50"},
        {-1234.567, 2, "1234.57"},  // the text carries no sign
        {0.000123, 6, "0.000123"},
        {0.000123, 3, "0.000"},
        {12345678901234567890.0, 0, "12345678901234567100"},      // past the 18th digit only zeros
        {0x1p123, 0, "10633823966279326900000000000000000000"},   // 38 digits and the sign's place: 39
        {0x1p127, 0, "#######################################"},  // 40 places
        {1.5, 38, "#######################################"},
    };
    for (const auto& [value, decimals, expected] : cases) {
        EXPECT_EQ(numFixedText(digitsOf(value), 39, decimals), expected) << value << " " << int{decimals};
    }
}

TEST(NumberPackage, ExponentNotation) {
    struct Case {
        double value;
        BYTE decimals;
        const char* expected;
    };
    const Case cases[] = {
        {1.5e12, 2, "1.50E+12"},
        {0.000123, 1, "1.2E-04"},
        {0.000123, 0, "1E-04"},
        {9.96, 1, "1.0E+01"},
        {1e300, 2, "1.00E+300"},
        {1e-150, 2, "1.00E-150"},
        {123456.0, 0, "1E+05"},
        {5.0, 3, "5.000E+00"},
        {0.5, 20, "5.00000000000000000000E-01"},  // zeros past the 18th digit
    };
    for (const auto& [value, decimals, expected] : cases) {
        EXPECT_EQ(numExpText(digitsOf(value), 39, decimals), expected) << value << " " << int{decimals};
    }
    // More decimals than the width holds give the width in '#', as fixed notation does.
    EXPECT_EQ(numExpText(digitsOf(1.0), 39, 33), "1." + std::string(33, '0') + "E+00");
    EXPECT_EQ(numExpText(digitsOf(1.0), 39, 34), std::string(39, '#'));
    EXPECT_EQ(numExpText(digitsOf(1.0), 39, 250), std::string(39, '#'));
    // An exponent of four digits, from an extended real of 2^3339 (1.3777...E+1005).
    EXPECT_EQ(numExpText(numFromExtended(extended(0x3FFF + 3339, 0x8000000000000000)).digits, 39, 4), "1.3777E+1005");
}

TEST(NumberPackage, DigitsAgreeWithCorrectlyRoundedConversion) {
    // Doubles of every magnitude with arbitrary mantissas, from a fixed linear congruential sequence. Fourteen
    // significant digits leave four digits of margin for the truncating arithmetic, and the C library writes at
    // least two exponent digits too, so the texts compare whole.
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (int i = 0; i < 4000; ++i) {
        state = state * 6364136223846793005 + 1442695040888963407;
        const std::uint64_t bits = (state >> 12) | (std::uint64_t{(state % 2046) + 1} << 52);
        const double value = std::bit_cast<double>(bits);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.13E", std::fabs(value));
        ASSERT_EQ(numExpText(digitsOf(value), 39, 13), expected) << value;
        std::snprintf(expected, sizeof expected, "%.6f", std::fabs(std::fmod(value, 1e8)));
        ASSERT_EQ(numFixedText(digitsOf(std::fmod(value, 1e8)), 39, 6), expected) << value;
    }
}

// The same for extended reals of the whole exponent range, where the large powers of ten do the scaling; the
// C library reads them as long doubles where those have the same layout.
TEST(NumberPackage, ExtendedDigitsAgreeWithCorrectlyRoundedConversion) {
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "skipped: long double is not the 80-bit extended real here";
    } else {
        std::uint64_t state = 0xD1B54A32D192ED03;
        for (int i = 0; i < 4000; ++i) {
            state = state * 6364136223846793005 + 1442695040888963407;
            const Extended80 value{state | (std::uint64_t{1} << 63), static_cast<WORD>(1 + (state >> 17) % 0x7FFE)};
            long double same = 0;
            std::memcpy(&same, &value.mantissa, 8);
            std::memcpy(reinterpret_cast<BYTE*>(&same) + 8, &value.signExponent, 2);
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.13LE", same);
            const NumResult result = numFromExtended(value);
            ASSERT_EQ(result.kind, NumClass::Normal);
            ASSERT_EQ(numExpText(result.digits, 39, 13), expected) << value.signExponent << " " << value.mantissa;
        }
    }
}

TEST(NumberPackage, ExtendedRealsReachTheirWholeRange) {
    // The largest and smallest normal extended reals, and an unnormal mantissa that is shifted up to its
    // integer bit (0x4000... under the exponent of 1 is 0.5).
    struct Case {
        Extended80 value;
        const char* expected;
    };
    const Case cases[] = {
        {extended(0x7FFE, 0xFFFFFFFFFFFFFFFF), "1.18973149535723E+4932"},
        {extended(0x0001, 0x8000000000000000), "3.36210314311209E-4932"},
        {extended(0x3FFF, 0x4000000000000000), "5.00000000000000E-01"},
        {extended(0xBFFF, 0x0000000000000003), "-3.2526065174565E-19"},
    };
    for (const auto& [value, expected] : cases) {
        const NumResult result = numFromExtended(value);
        ASSERT_EQ(result.kind, NumClass::Normal) << expected;
        const std::string sign = result.digits.sign == '-' ? "-" : "";
        const BYTE decimals = sign.empty() ? 14 : 13;
        EXPECT_EQ(sign + numExpText(result.digits, 39, decimals), expected);
    }
}

TEST(NumberPackage, IntegersAndScaleFactors) {
    struct Case {
        NumDigits digits;
        BYTE decimals;
        const char* expected;
    };
    const Case cases[] = {
        {numFromLong(0), 2, "0.00"},
        {numFromLong(-2147483647 - 1), 0, "2147483648"},
        {numFromULong(4294967295u), 0, "4294967295"},
        {numFromLong(12345, 0.01), 2, "123.45"},
        {numFromLong(1200455, 0.01), 2, "12004.55"},
        {numFromULong(3, 0.0625), 4, "0.1875"},
        {numFromLong(-7, 5000), 0, "35000"},
        {numFromDouble(0.25, 100.0).digits, 1, "25.0"},
    };
    for (const auto& [digits, decimals, expected] : cases) {
        EXPECT_EQ(numFixedText(digits, 39, decimals), expected);
    }
    EXPECT_EQ(numFromLong(-5).sign, '-');
    EXPECT_EQ(numFromLong(0).sign, ' ');
    EXPECT_EQ(numFromLong(0).exponent, 0);
    EXPECT_EQ(numFromLong(5, 0.01).exponent, -2);
    EXPECT_EQ(numFromLong(12345, 0.01).exponent, 2);
}

TEST(NumberPackage, PackedDecimals) {
    struct Case {
        std::array<BYTE, 8> bytes;
        double expected;
    };
    const Case cases[] = {
        {{0x46, 0, 0, 0, 0, 0, 0x01, 0x23}, 123.0},               // excess 70: 10^0
        {{0xC5, 0, 0, 0, 0, 0, 0x01, 0x25}, -12.5},               // sign, 10^-1
        {{0x00, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}, 0.0},  // byte 0 of zero
        {{0x48, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}, 1234567890123400.0},
        {{0x7F, 0, 0, 0, 0, 0, 0, 0x01}, 1e57},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_DOUBLE_EQ(packedDecimalToDouble(std::span<const BYTE, 8>(bytes)), expected) << expected;
    }
}

}  // namespace
}  // namespace vistrel::grid
