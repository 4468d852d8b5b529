// Data cells and field descriptions for the formatter's tests: a value of any storage type with its display.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "contracts/stream_output.h"
#include "engines/grid/values/value_format.h"

namespace vistrel::grid::test {

struct Value {
    StorageType storage;
    std::array<BYTE, 10> bytes{};
};

inline Value bitsValue(StorageType storage, std::uint64_t bits, std::size_t size) {
    Value value{storage};
    for (std::size_t i = 0; i < size; ++i) value.bytes[i] = static_cast<BYTE>(bits >> (8 * i));
    return value;
}

inline Value dbl(double v) {
    return bitsValue(StorageType::Double, std::bit_cast<std::uint64_t>(v), 8);
}
inline Value sgl(float v) {
    return bitsValue(StorageType::Single, std::bit_cast<std::uint32_t>(v), 4);
}
inline Value lng(std::int32_t v) {
    return bitsValue(StorageType::Integer, static_cast<std::uint32_t>(v), 4);
}
inline Value ulng(std::uint32_t v) {
    return bitsValue(StorageType::Unsigned, v, 4);
}
inline Value ext(WORD signExponent, std::uint64_t mantissa) {
    Value value = bitsValue(StorageType::Extended, mantissa, 8);
    value.bytes[8] = static_cast<BYTE>(signExponent);
    value.bytes[9] = static_cast<BYTE>(signExponent >> 8);
    return value;
}
inline Value packed(std::array<BYTE, 8> bytes) {
    Value value{StorageType::PackedDecimal};
    std::copy(bytes.begin(), bytes.end(), value.bytes.begin());
    return value;
}
inline Value ofType(WORD storage) {
    return {static_cast<StorageType>(storage)};
}

// How the value is shown: display type, display flags, date and time flags, details.
struct Display {
    WORD type = 0;
    WORD flags = 0;
    WORD dateTime = 0;
    WORD details = 0;
};

inline DataCell dataCell(const Value& value, const Display& display) {
    DataCell cell{};
    cell.size = sizeof(DataCell);
    cell.storage = value.storage;
    cell.displayType = display.type;
    cell.displayFlags = display.flags;
    cell.dateTimeFlags = display.dateTime;
    cell.details = display.details;
    std::memcpy(cell.value, value.bytes.data(), sizeof cell.value);
    return cell;
}

inline FieldInfo fieldInfo(StorageType storage, const Display& display) {
    FieldInfo field{};
    field.size = sizeof(FieldInfo);
    field.storage = storage;
    field.displayType = display.type;
    field.displayFlags = display.flags;
    field.dateTimeFlags = display.dateTime;
    field.details = display.details;
    return field;
}

// The layout word of a date: the slot (1-5) of each part, 0 where it is not shown.
inline WORD layout(int weekday, int month, int day, int year, int time) {
    return static_cast<WORD>(weekday | month << 3 | day << 6 | year << 9 | time << 12);
}

}  // namespace vistrel::grid::test
