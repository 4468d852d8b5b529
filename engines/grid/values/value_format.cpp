// Reading a value's format from a data cell or a field description, and its stored bytes by storage type.
#include "engines/grid/values/value_format.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vistrel::grid {

// Gathers what formatting needs from two sources into common types: ValueFormat::of copies the
// same five fields from a cell or a field description, and ValueBytes holds the stored bytes in a
// fixed buffer. The as... readers put numbers together from that buffer, lowest byte first, and
// asReal picks the reader by storage type.
ValueFormat ValueFormat::of(const DataCell& cell) {
    return {cell.storage, cell.displayType, cell.displayFlags, cell.dateTimeFlags, cell.details};
}

ValueFormat ValueFormat::of(const FieldInfo& field) {
    return {field.storage, field.displayType, field.displayFlags, field.dateTimeFlags, field.details};
}

// Input past ten bytes is cut and shorter input keeps zeros behind it, so the readers never run
// off the buffer.
ValueBytes::ValueBytes(std::span<const BYTE> stored) {
    std::copy_n(stored.begin(), std::min(stored.size(), bytes.size()), bytes.begin());
}

std::uint32_t ValueBytes::asULong() const {
    // The top byte is widened first: as a promoted int, a byte of 0x80 or more would be shifted
    // into the sign bit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
}

std::int32_t ValueBytes::asLong() const {
    return static_cast<std::int32_t>(asULong());
}

float ValueBytes::asSingle() const {
    return std::bit_cast<float>(asULong());
}

double ValueBytes::asDouble() const {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[static_cast<std::size_t>(i)];
    return std::bit_cast<double>(bits);
}

Extended80 ValueBytes::asExtended() const {
    return Extended80::fromBytes(std::span<const BYTE, 10>(bytes));
}

std::optional<double> ValueBytes::asReal(StorageType storage) const {
    switch (storage) {
        case StorageType::Integer:
            return asLong();
        case StorageType::Unsigned:
            return asULong();
        case StorageType::Single:
            return asSingle();
        case StorageType::Double:
            return asDouble();
        case StorageType::Extended:
            return asExtended().toDouble();
        case StorageType::PackedDecimal:
            return packedDecimalToDouble(asPacked());
        default:
            // No value here means the type is not numeric, which differs from a stored 0.
            return std::nullopt;
    }
}

double Extended80::toDouble() const {
    const int field = signExponent & 0x7FFF;
    const bool negative = (signExponent & 0x8000) != 0;
    double magnitude = 0;
    if (field == 0x7FFF) {
        // The shift drops the explicit integer bit, so the fraction alone tells NaN from infinity.
        magnitude = (mantissa << 1) ? std::nan("") : HUGE_VAL;
    } else {
        // A denormal's exponent is that of field 1.
        magnitude = std::ldexp(static_cast<double>(mantissa), std::max(field, 1) - 16383 - 63);
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace vistrel::grid
