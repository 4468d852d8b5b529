// The number package: loading binary numbers into a register of a 64-bit mantissa and a biased exponent,
// multiplying registers exactly (the product's low half is dropped), scaling by powers of ten into [1, 10) and
// reading off the digits. The powers of ten are computed once, exactly, from big integers.
#include "engines/grid/values/number.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace vistrel::grid {
namespace {

// The 64 x 64-bit products are exact in 128 bits; both compilers offer the type as an extension.
__extension__ using u128 = unsigned __int128;

// The value is mantissa / 2^63 * 2^(exponent - kBias); the leading 1 of a nonzero mantissa is in bit 63.
constexpr int kBias = 32767;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

struct NumRegister {
    std::uint64_t mantissa = 0;
    int exponent = 0;  // biased; 0 with mantissa 0 is zero
    bool negative = false;

    bool isZero() const { return mantissa == 0; }
};

// A product of registers. Signs combine, exponents add, and the 128-bit product of the mantissas is
// normalised by its upper half; the truncation makes a product at most one unit low in its last bit.
NumRegister multiply(const NumRegister& a, const NumRegister& b) {
    if (a.isZero() || b.isZero()) return {};
    int exponent = (a.exponent - kBias) + (b.exponent - kBias) + kBias + 1;
    const bool negative = a.negative != b.negative;
    if (exponent < 0 || exponent > 0xFFFF) return {~std::uint64_t{0}, 0xFFFF, negative};
    const u128 product = u128{a.mantissa} * b.mantissa;
    std::uint64_t high = static_cast<std::uint64_t>(product >> 64);
    std::uint64_t low = static_cast<std::uint64_t>(product);
    while ((high & kTopBit) == 0) {
        high = (high << 1) | (low >> 63);
        low <<= 1;
        --exponent;
    }
    if (exponent <= 0) return {};  // below the smallest register: no input comes near it
    return {high, exponent, negative};
}

bool lessThan(const NumRegister& a, const NumRegister& b) {
    return a.exponent != b.exponent ? a.exponent < b.exponent : a.mantissa < b.mantissa;
}

// --- Powers of ten -------------------------------------------------------------------------------------------

// A non-negative big integer of 32-bit limbs, least significant first: just what the power tables need.
class BigInt {
public:
    explicit BigInt(std::uint32_t value) : limbs_{value} {}

    static BigInt powerOfTwo(int n) {
        BigInt result(0);
        result.limbs_.assign(static_cast<std::size_t>(n / 32) + 1, 0);
        result.limbs_.back() = std::uint32_t{1} << (n % 32);
        return result;
    }

    BigInt operator*(const BigInt& other) const {
        BigInt result(0);
        result.limbs_.assign(limbs_.size() + other.limbs_.size(), 0);
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
                const std::uint64_t sum = std::uint64_t{limbs_[i]} * other.limbs_[j] + result.limbs_[i + j] + carry;
                result.limbs_[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            result.limbs_[i + other.limbs_.size()] = static_cast<std::uint32_t>(carry);
        }
        result.trim();
        return result;
    }

    int bitLength() const { return static_cast<int>(32 * (limbs_.size() - 1)) + std::bit_width(limbs_.back()); }

    bool bit(int n) const {
        if (n < 0) return false;
        const auto limb = static_cast<std::size_t>(n / 32);
        return limb < limbs_.size() && ((limbs_[limb] >> (n % 32)) & 1) != 0;
    }

    bool atLeast(const BigInt& other) const {
        if (limbs_.size() != other.limbs_.size()) return limbs_.size() > other.limbs_.size();
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] > other.limbs_[i];
        }
        return true;
    }

    void subtract(const BigInt& other) {  // *this >= other
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t difference = std::int64_t{limbs_[i]} - borrow;
            if (i < other.limbs_.size()) difference -= other.limbs_[i];
            borrow = difference < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
        }
        trim();
    }

    void doubleIt() {
        std::uint32_t carry = 0;
        for (auto& limb : limbs_) {
            const std::uint32_t next = limb >> 31;
            limb = (limb << 1) | carry;
            carry = next;
        }
        if (carry) limbs_.push_back(carry);
    }

private:
    void trim() {
        while (limbs_.size() > 1 && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// 10^n as a register, the mantissa rounded to nearest.
NumPower powerEntry(const BigInt& power, int n) {
    const int length = power.bitLength();
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 64; ++i) mantissa = (mantissa << 1) | (power.bit(length - 1 - i) ? 1 : 0);
    int exponent = kBias + length - 1;
    if (length > 64 && power.bit(length - 65) && ++mantissa == 0) {
        mantissa = kTopBit;
        ++exponent;
    }
    return {mantissa, static_cast<WORD>(exponent), static_cast<std::int16_t>(n)};
}

// 1 / 10^n, rounded to nearest: 65 bits of 2^(64 + L) / 10^n by long division, where 10^n has L bits, and the
// last of them rounds.
NumPower reciprocalEntry(const BigInt& power, int n) {
    const int length = power.bitLength();
    BigInt remainder = BigInt::powerOfTwo(length);
    u128 quotient = 0;
    for (int i = 0; i < 65; ++i) {
        if (i > 0) remainder.doubleIt();
        quotient <<= 1;
        if (remainder.atLeast(power)) {
            remainder.subtract(power);
            quotient |= 1;
        }
    }
    const u128 rounded = (quotient + 1) >> 1;
    const auto decimal = static_cast<std::int16_t>(-n);
    if (rounded >> 64) return {kTopBit, static_cast<WORD>(kBias - length + 1), decimal};
    return {static_cast<std::uint64_t>(rounded), static_cast<WORD>(kBias - length), decimal};
}

using PowerTable = std::array<NumPower, kNumPowerCount>;
struct PowerTables {
    PowerTable up;
    PowerTable down;
};

PowerTables makePowerTables() {
    PowerTables tables;
    tables.up.back() = tables.down.back() = {kTopBit, kBias, 0};
    BigInt power(10);
    for (int i = kNumPowerCount - 2, n = 1; i >= 0; --i, n *= 2) {
        tables.up[static_cast<std::size_t>(i)] = powerEntry(power, n);
        tables.down[static_cast<std::size_t>(i)] = reciprocalEntry(power, n);
        if (i > 0) power = power * power;
    }
    return tables;
}

const PowerTables& powerTables() {
    static const PowerTables tables = makePowerTables();
    return tables;
}

NumRegister registerOf(const NumPower& power) {
    return {power.mantissa, power.exponent, false};
}

// --- Decimal conversion ----------------------------------------------------------------------------------------

bool atLeastTen(const NumRegister& a) {
    return a.exponent > kBias + 3 || (a.exponent == kBias + 3 && (a.mantissa >> 56) >= 0xA0);
}

// Each step multiplies by at least ten, so the loops need about two steps per table entry; the limit only
// guards the invariant that a register being scaled is never zero.
constexpr int kMaxScalingSteps = 4 * kNumPowerCount;
constexpr std::size_t kLastPower = kNumPowerCount - 1;

NumDigits toDigits(NumRegister a) {
    NumDigits result;
    if (a.isZero()) return result;
    result.sign = a.negative ? '-' : ' ';
    a.negative = false;
    int e = 0;
    const PowerTables& tables = powerTables();
    // Down by the largest power not above A; the final 1 is never reached, as A is at least 10.
    for (int step = 0; atLeastTen(a) && step < kMaxScalingSteps; ++step) {
        std::size_t i = 0;
        while (tables.up[i].exponent > a.exponent) ++i;
        a = multiply(a, registerOf(tables.down[i]));
        e += tables.up[i].decimalExponent;
    }
    // Up by the smallest reciprocal not below A, at least by 10; truncation may leave A just below 1, and then
    // one more step follows.
    for (int step = 0; a.exponent < kBias && !a.isZero() && step < kMaxScalingSteps; ++step) {
        std::size_t i = 0;
        while (lessThan(registerOf(tables.down[i]), a)) ++i;
        i = std::min(i, kLastPower - 1);
        a = multiply(a, registerOf(tables.up[i]));
        e += tables.down[i].decimalExponent;
    }
    // The integer part in the top four bits, a small bias against the truncations, then one digit at a time.
    std::uint64_t fraction = a.mantissa >> std::clamp(kBias + 3 - a.exponent, 0, 63);
    fraction += 2;
    if ((fraction >> 60) >= 10) {
        fraction = std::uint64_t{1} << 60;
        ++e;
    }
    constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 60) - 1;
    for (int i = 0; i < NumDigits::kSignificant; ++i) {
        result.digits[i] = static_cast<char>('0' + (fraction >> 60));
        fraction &= kFractionMask;
        fraction = (fraction << 1) + (fraction << 3);
    }
    result.exponent = static_cast<std::int16_t>(e);
    return result;
}

// --- Loading -----------------------------------------------------------------------------------------------------

struct Loaded {
    NumClass kind;
    NumRegister value;
};

// An IEEE single or double by its fields: the hidden bit joins the fraction at the top of the mantissa.
Loaded loadIeee(std::uint64_t bits, int fractionBits, int exponentBits) {
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << fractionBits) - 1);
    const int field = static_cast<int>((bits >> fractionBits) & ((1u << exponentBits) - 1));
    const bool negative = ((bits >> (fractionBits + exponentBits)) & 1) != 0;
    const int allOnes = (1 << exponentBits) - 1;
    if (field == allOnes) return {fraction ? NumClass::NaN : NumClass::Infinity, {}};
    if (field == 0) return {fraction ? NumClass::Denormal : NumClass::Zero, {}};
    const int bias = allOnes >> 1;
    return {NumClass::Normal, {kTopBit | (fraction << (63 - fractionBits)), field - bias + kBias, negative}};
}

Loaded loadDouble(double value) {
    return loadIeee(std::bit_cast<std::uint64_t>(value), 52, 11);
}

// An extended real carries its integer bit. A mantissa without it (an unnormal, which files do hold) is shifted
// up to it, and a zero mantissa under a nonzero exponent is zero: as it stands neither could be scaled.
Loaded loadExtended(const Extended80& value) {
    const int field = value.signExponent & 0x7FFF;
    const bool negative = (value.signExponent & 0x8000) != 0;
    if (field == 0x7FFF) return {(value.mantissa << 1) ? NumClass::NaN : NumClass::Infinity, {}};
    if (field == 0) return {value.mantissa ? NumClass::Denormal : NumClass::Zero, {}};
    if (value.mantissa == 0) return {NumClass::Zero, {}};
    const int shift = std::countl_zero(value.mantissa);
    return {NumClass::Normal, {value.mantissa << shift, field - 16383 + kBias - shift, negative}};
}

NumRegister loadMagnitude(std::uint32_t magnitude, bool negative) {
    if (magnitude == 0) return {};
    const int shift = std::countl_zero(magnitude);
    return {std::uint64_t{magnitude << shift} << 32, kBias + 31 - shift, negative};
}

NumRegister scaled(const NumRegister& value, std::optional<double> scale) {
    return scale ? multiply(value, loadDouble(*scale).value) : value;
}

NumResult convert(const Loaded& loaded, std::optional<double> scale) {
    if (loaded.kind != NumClass::Normal) return {loaded.kind, {}};
    return {NumClass::Normal, toDigits(scaled(loaded.value, scale))};
}

// --- Texts -------------------------------------------------------------------------------------------------------

// Rounds half up at digit position `at` (0-based), carrying leftwards; a carry out of the first digit makes the
// number one digit longer.
void roundAt(NumDigits& digits, int at) {
    digits.digits[at] = static_cast<char>(digits.digits[at] + 5);
    for (int i = at; i > 0 && digits.digits[i] > '9'; --i) {
        digits.digits[i] = static_cast<char>(digits.digits[i] - 10);
        ++digits.digits[i - 1];
    }
    if (digits.digits[0] > '9') {
        digits.digits[0] = static_cast<char>(digits.digits[0] - 10);
        for (int i = at + 1; i > 0; --i) digits.digits[i] = digits.digits[i - 1];
        digits.digits[0] = '1';
        ++digits.exponent;
    }
}

// The digits in order, '0' once the significant ones are used up.
class DigitReader {
public:
    explicit DigitReader(const NumDigits& digits) : digits_(digits) {}
    char next() { return used_ < NumDigits::kSignificant ? digits_.digits[used_++] : '0'; }

private:
    const NumDigits& digits_;
    int used_ = 0;
};

std::string hashes(int count) {
    return std::string(static_cast<std::size_t>(std::max(count, 0)), '#');
}

void appendExponent(std::string& out, int e) {
    out += 'E';
    out += e < 0 ? '-' : '+';
    const std::string digits = std::to_string(e < 0 ? -e : e);
    if (digits.size() < 2) out += '0';
    out += digits;
}

}  // namespace

std::span<const NumPower, kNumPowerCount> numPowersOfTen() {
    return powerTables().up;
}
std::span<const NumPower, kNumPowerCount> numReciprocalsOfTen() {
    return powerTables().down;
}

Extended80 Extended80::fromBytes(std::span<const BYTE, 10> bytes) {
    Extended80 value;
    for (int i = 7; i >= 0; --i) value.mantissa = (value.mantissa << 8) | bytes[static_cast<std::size_t>(i)];
    value.signExponent = static_cast<WORD>(bytes[8] | (bytes[9] << 8));
    return value;
}

NumResult numFromFloat(float value, std::optional<double> scale) {
    return convert(loadIeee(std::bit_cast<std::uint32_t>(value), 23, 8), scale);
}

NumResult numFromDouble(double value, std::optional<double> scale) {
    return convert(loadDouble(value), scale);
}

NumResult numFromExtended(const Extended80& value, std::optional<double> scale) {
    return convert(loadExtended(value), scale);
}

NumDigits numFromLong(std::int32_t value, std::optional<double> scale) {
    const auto magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return toDigits(scaled(loadMagnitude(magnitude, value < 0), scale));
}

NumDigits numFromULong(std::uint32_t value, std::optional<double> scale) {
    return toDigits(scaled(loadMagnitude(value, false), scale));
}

std::string numFixedText(NumDigits digits, BYTE width, BYTE decimals) {
    const int d = decimals;
    if (digits.exponent <= NumDigits::kSignificant) {
        const int at = digits.exponent + d + 1;
        if (at >= 0 && at < NumDigits::kSignificant) roundAt(digits, at);
    }
    const int e = digits.exponent;
    const int need = 1 + std::max(e + 1, 1) + (d > 0 ? 1 + d : 0);
    if (d > width || need > width) return hashes(width);
    // The text fits the width, which is a byte: it is made in place and copied once.
    std::array<char, 256> out;
    std::size_t n = 0;
    DigitReader reader(digits);
    if (e < 0) {
        if (d == 0) return "0";
        out[n++] = '0';
        out[n++] = '.';
        for (int i = 0; i < d; ++i) out[n++] = i < -e - 1 ? '0' : reader.next();
        return std::string(out.data(), n);
    }
    for (int i = 0; i <= e; ++i) out[n++] = reader.next();
    if (d > 0) {
        out[n++] = '.';
        for (int i = 0; i < d; ++i) out[n++] = reader.next();
    }
    return std::string(out.data(), n);
}

std::string numExpText(NumDigits digits, BYTE width, BYTE decimals) {
    const int significant = decimals + 1;
    if (significant < NumDigits::kSignificant) roundAt(digits, significant);
    const int e = digits.exponent;
    const int exponentDigits = std::max(static_cast<int>(std::to_string(e < 0 ? -e : e).size()), 2);
    const int length = 1 + (significant > 1 ? significant : 0) + 2 + exponentDigits;
    if (length > width) return hashes(width);
    if (decimals >= 247) return hashes((decimals + 9) % 256);
    DigitReader reader(digits);
    std::string out(1, reader.next());
    if (significant > 1) {
        out += '.';
        for (int i = 1; i < significant; ++i) out += reader.next();
    }
    appendExponent(out, e);
    return out;
}

double packedDecimalToDouble(std::span<const BYTE, 8> bytes) {
    if (bytes[0] == 0) return 0.0;
    double digits = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i) digits = digits * 100 + (bytes[i] >> 4) * 10 + (bytes[i] & 0x0F);
    const int exponent = (bytes[0] & 0x7F) - 70;
    // Powers of ten up to 10^22 are exact doubles, so most values come out correctly rounded.
    double power = 1.0;
    for (int i = 0; i < std::abs(exponent); ++i) power *= 10.0;
    const double magnitude = exponent < 0 ? digits / power : digits * power;
    return (bytes[0] & 0x80) ? -magnitude : magnitude;
}

}  // namespace vistrel::grid
