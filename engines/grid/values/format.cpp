// The formatter of data cells and field values: empty and error values, booleans, and numbers in general,
// currency, percent, scientific and fixed display; dates and times go to date_time.cpp.
#include "engines/grid/values/format.h"

#include <algorithm>
#include <bit>

#include "engines/grid/values/date_time.h"
#include "engines/grid/values/number.h"

namespace vistrel::grid {
namespace {

struct ScaleRow {
    double factor;
    BYTE digits;
};

constexpr ScaleRow kScaleCodes[16] = {
    {1.0, 0},    {0.01, 2},     {5000, 0},   {500, 0}, {0.05, 2}, {0.005, 3}, {0.0005, 4}, {0.00005, 5},
    {0.0625, 4}, {0.015625, 6}, {0.0001, 4}, {1.0, 0}, {1.0, 0},  {1.0, 0},   {1.0, 0},    {1.0, 0},
};

// Every number text fits 39 characters; wider ones are written as that many '#'.
constexpr BYTE kNumberWidth = 39;

const char* classText(NumClass kind) {
    switch (kind) {
        case NumClass::Zero:
            return "0";
        case NumClass::NaN:
            return "IEEE NaN";
        case NumClass::Infinity:
            return "IEEE Infinity";
        case NumClass::Denormal:
            return "IEEE Denorm";
        case NumClass::Normal:
            break;
    }
    return "IEEE Bad";
}

// --- Booleans ----------------------------------------------------------------------------------------------------

// The low 16 bits of a finite binary real truncated toward zero, worked exactly from its fields: the mantissa m
// scaled by 2^shift, where only bits below 2^16 matter. None for a NaN or an infinity.
std::optional<std::uint32_t> truncatedLow16(std::uint64_t mantissa, int shift, bool negative) {
    std::uint32_t low = 0;
    if (shift >= 16 || shift <= -64) {
        low = 0;
    } else if (shift >= 0) {
        low = static_cast<std::uint32_t>(((mantissa & 0xFFFF) << shift) & 0xFFFF);
    } else {
        low = static_cast<std::uint32_t>((mantissa >> -shift) & 0xFFFF);
    }
    return negative ? (0x10000 - low) & 0xFFFF : low;
}

std::optional<std::uint32_t> ieeeLow16(std::uint64_t bits, int fractionBits, int exponentBits) {
    const int allOnes = (1 << exponentBits) - 1;
    const int field = static_cast<int>((bits >> fractionBits) & static_cast<std::uint64_t>(allOnes));
    if (field == allOnes) return std::nullopt;
    if (field == 0) return 0;  // below 1
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << fractionBits) - 1)) | (std::uint64_t{1} << fractionBits);
    const bool negative = ((bits >> (fractionBits + exponentBits)) & 1) != 0;
    return truncatedLow16(mantissa, field - (allOnes >> 1) - fractionBits, negative);
}

std::optional<std::uint32_t> booleanInteger(StorageType storage, const ValueBytes& value) {
    switch (storage) {
        case StorageType::Integer:
        case StorageType::Unsigned:
            return value.asULong() & 0xFFFF;
        case StorageType::Single:
            return ieeeLow16(std::bit_cast<std::uint32_t>(value.asSingle()), 23, 8);
        case StorageType::Double:
            return ieeeLow16(std::bit_cast<std::uint64_t>(value.asDouble()), 52, 11);
        case StorageType::PackedDecimal:
            return ieeeLow16(std::bit_cast<std::uint64_t>(packedDecimalToDouble(value.asPacked())), 52, 11);
        case StorageType::Extended: {
            const Extended80 real = value.asExtended();
            const int field = real.signExponent & 0x7FFF;
            if (field == 0x7FFF) return std::nullopt;
            return truncatedLow16(real.mantissa, std::max(field, 1) - 16383 - 63, (real.signExponent & 0x8000) != 0);
        }
        default:
            return std::nullopt;
    }
}

std::string booleanText(StorageType storage, const ValueBytes& value) {
    const auto integer = booleanInteger(storage, value);
    if (!integer) return "BoolSpam";
    return *integer ? "True" : "False";
}

// --- Numbers -----------------------------------------------------------------------------------------------------

struct Converted {
    NumClass kind = NumClass::Normal;
    NumDigits digits;
    BYTE significant = 0;  // the digits a floating type holds; for integers the scale code's decimal places
    bool integer = false;
};

Converted convert(StorageType storage, const ValueBytes& value, std::optional<double> factor, BYTE scaleDigits,
                  ValueModel model) {
    constexpr BYTE kSingleDigits = 9;
    constexpr BYTE kDoubleDigits = 14;
    const auto real = [](const NumResult& result, BYTE significant) {
        return Converted{result.kind, result.digits, significant, false};
    };
    switch (storage) {
        case StorageType::Integer:
            return {NumClass::Normal, numFromLong(value.asLong(), factor), scaleDigits, true};
        case StorageType::Unsigned:
            return {NumClass::Normal, numFromULong(value.asULong(), factor), scaleDigits, true};
        case StorageType::Single:
            return real(numFromFloat(value.asSingle(), factor), kSingleDigits);
        case StorageType::Double:
            return real(numFromDouble(value.asDouble(), factor), kDoubleDigits);
        case StorageType::Extended:
            return real(numFromExtended(value.asExtended(), factor), kDoubleDigits);
        case StorageType::PackedDecimal:
            return real(numFromDouble(packedDecimalToDouble(value.asPacked()), factor), kDoubleDigits);
        default:
            // A storage type the filters do not write: a visible marker number, never a factor.
            if (model == ValueModel::Field) return real(numFromDouble(-666.0), kDoubleDigits);
            return {NumClass::Normal, numFromLong(-1), scaleDigits, true};
    }
}

// General display's trailing zeros go, and then a trailing point; the first character always stays.
void cutTrailingZeros(std::string& digits) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits.size() > 1 && digits.back() == '.') digits.pop_back();
}

// A comma before every group of three digits of the leading run of digits.
std::string withThousands(const std::string& digits) {
    const auto run = static_cast<std::size_t>(
        std::find_if(digits.begin(), digits.end(), [](char c) { return c < '0' || c > '9'; }) - digits.begin());
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        out += digits[i];
        const std::size_t following = run - i - 1;
        if (i < run && following > 0 && following % 3 == 0) out += ',';
    }
    return out;
}

// General display shows an integer with its scale code's places (an unscaled one with none) and a real with as
// many places as its significant digits leave after the integer part; the other displays take the value's own
// count. Trailing zeros of general display are cut later.
BYTE decimalsOf(const ValueFormat& format, const Converted& number, bool general, bool exponent) {
    if (!general) return static_cast<BYTE>(format.details);  // decimals are a byte wide
    if (exponent) return 2;
    if (number.integer) return number.significant;
    return static_cast<BYTE>(std::max(number.significant - number.digits.exponent, 0));
}

std::string numberText(const ValueFormat& format, const ValueBytes& value, std::optional<double> factor,
                       BYTE scaleDigits, ValueModel model, bool& red) {
    const Converted number = convert(format.storage, value, factor, scaleDigits, model);
    if (number.kind != NumClass::Normal) return classText(number.kind);

    const auto display = static_cast<DisplayType>(format.displayType);
    const bool general = format.displayType == 0 || format.displayType > 8;
    const bool negative = number.digits.sign == '-';
    const bool parentheses = negative && (format.displayFlags & (kNegativeInParentheses | kNegativeInRedParentheses));
    if (negative && model == ValueModel::Cell && (format.displayFlags & (kNegativeInRed | kNegativeInRedParentheses))) {
        red = true;
    }

    const int e = number.digits.exponent;
    const bool exponent = display == DisplayType::Scientific || (general && (e > 10 || e < -5));
    const BYTE decimals = decimalsOf(format, number, general, exponent);
    std::string digits = exponent ? numExpText(number.digits, kNumberWidth, decimals)
                                  : numFixedText(number.digits, kNumberWidth, decimals);
    if (general && !exponent && decimals > 0) cutTrailingZeros(digits);

    const bool thousands = format.displayFlags & kThousands;
    if (!negative && !thousands && display != DisplayType::Currency && display != DisplayType::Percent) return digits;
    std::string out;
    if (negative) out += parentheses ? '(' : '-';
    if (display == DisplayType::Currency) out += '$';
    out += thousands ? withThousands(digits) : digits;
    if (display == DisplayType::Percent) out += '%';
    if (parentheses) out += ')';
    return out;
}

std::string formatValue(const ValueFormat& format, const ValueBytes& value, const DateBase& base, ValueModel model,
                        bool& red) {
    if (format.storage == StorageType::Empty) return {};
    if (format.storage == StorageType::Error) return "[Error]";
    const ScaleCode scale = scaleCode(format.displayFlags);
    switch (static_cast<DisplayType>(format.displayType)) {
        case DisplayType::Percent:
            return numberText(format, value, scale.factor * 100.0, scale.digits, model, red);
        case DisplayType::DateTime:
        case DisplayType::Date:
        case DisplayType::Time:
            return formatDateTime(format, value, base, scale.factor, model);
        case DisplayType::Boolean:
            return booleanText(format.storage, value);
        default: {
            const auto factor = scale.scaled ? std::optional<double>(scale.factor) : std::nullopt;
            return numberText(format, value, factor, scale.digits, model, red);
        }
    }
}

}  // namespace

ScaleCode scaleCode(WORD displayFlags) {
    const unsigned code = (displayFlags & kScaleCodeMask) >> 4;
    return {kScaleCodes[code].factor, kScaleCodes[code].digits, code >= 1 && code <= 10};
}

CellText formatDataCell(const DataCell& cell, const DateBase& base) {
    CellText result;
    result.text = formatValue(ValueFormat::of(cell), ValueBytes(cell.value), base, ValueModel::Cell, result.red);
    result.alignment = cell.alignment;
    return result;
}

std::string formatFieldValue(const FieldInfo& field, std::span<const BYTE> value, const DateBase& base) {
    bool red = false;  // the database engine draws no value in red
    return formatValue(ValueFormat::of(field), ValueBytes(value), base, ValueModel::Field, red);
}

std::string fieldValueText(const FieldInfo& field, std::span<const BYTE> value, const DateBase& base) {
    if (field.storage == StorageType::FixedText) {
        const auto stored = value.first(std::min<std::size_t>(field.details, value.size()));
        const auto end = std::find(stored.begin(), stored.end(), BYTE{0});
        return {stored.begin(), end};
    }
    if (field.storage == StorageType::CountedText) {
        if (value.size() < sizeof(WORD)) return {};
        const std::size_t count = value[0] | (value[1] << 8);
        const auto stored = value.subspan(sizeof(WORD), std::min(count, value.size() - sizeof(WORD)));
        std::string text;
        // A NUL would end the text for every reader of what the grid writes.
        for (const BYTE c : stored) {
            if (c != 0) text += static_cast<char>(c);
        }
        return text;
    }
    return formatFieldValue(field, value, base);
}

}  // namespace vistrel::grid
