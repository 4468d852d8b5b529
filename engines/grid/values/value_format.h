// How a value is to be shown, read alike from a spreadsheet's data cell and from a database's field description,
// and the few points where the two engines show the same value differently.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "contracts/stream_output.h"
#include "engines/grid/values/number.h"
#include "platform/kernel/types.h"

namespace vistrel::grid {

enum class DisplayType : WORD {
    General = 0,
    Currency = 1,
    Percent = 2,
    Scientific = 3,
    Fixed = 4,
    DateTime = 5,
    Date = 6,
    Time = 7,
    Boolean = 8,
};

// The low byte of the display flags: the number style.
enum NumberStyle : WORD {
    kNegativeInParentheses = 0x01,
    kNegativeInRed = 0x02,
    kNegativeInRedParentheses = 0x04,
    kThousands = 0x08,
    kScaleCodeMask = 0xF0,
};

struct ValueFormat {
    StorageType storage = StorageType::Empty;
    WORD displayType = 0;
    WORD displayFlags = 0;
    WORD dateTimeFlags = 0;
    WORD details = 0;  // decimals, or the layout of a date's parts

    static ValueFormat of(const DataCell& cell);
    static ValueFormat of(const FieldInfo& field);
};

// The stored bytes of a value, zero beyond what was given.
struct ValueBytes {
    std::array<BYTE, 10> bytes{};

    ValueBytes() = default;
    explicit ValueBytes(std::span<const BYTE> stored);

    std::int32_t asLong() const;
    std::uint32_t asULong() const;
    float asSingle() const;
    double asDouble() const;
    Extended80 asExtended() const;
    std::span<const BYTE, 8> asPacked() const { return std::span<const BYTE, 8>(bytes.data(), 8); }

    // The value of a numeric storage type as a double; none for the other types.
    std::optional<double> asReal(StorageType storage) const;
};

// The section's day 0 and its flags (bit 0: the file's day count includes 29 February 1900).
struct DateBase {
    DWORD julianDay = 0;
    WORD flags = 0;
};

// Which engine a value is shown for.
enum class ValueModel {
    Cell,   // spreadsheet: negatives may be red; unknown storage shows -1
    Field,  // database: never red; unknown storage shows -666; integer times are always seconds
};

}  // namespace vistrel::grid
