// Number forms that several database formats store: Paradox's big-endian values whose sign bit is flipped so
// that they sort as bytes, and the 8-byte packed decimal of the field sections.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "platform/kernel/types.h"

namespace vistrel::database {

// A 16-bit integer: the stored bits with the top bit flipped; all bits 0 is an empty value.
std::optional<LONG> flippedShort(std::span<const BYTE, 2> bytes);
// A 32-bit integer stored alike.
std::optional<LONG> flippedLong(std::span<const BYTE, 4> bytes);
// A day number: the top bit set marks a value, which is the rest of the bits; anything else is empty.
std::optional<LONG> flippedDay(std::span<const BYTE, 4> bytes);
// An IEEE double: a positive value has its top bit set, a negative one has every bit inverted; all bits 0 is an
// empty value.
std::optional<double> flippedDouble(std::span<const BYTE, 8> bytes);

// The 8-byte packed decimal: byte 0 the sign in bit 7 and an exponent in bits 0-6, bytes 1-7 fourteen BCD
// digits, most significant first; the value is the fourteen digits as an integer times 10^(exponent - 70).
// Built from the digits of an integer, most significant first, and the number of them that stand after the
// decimal point: leading zeros are dropped, digits beyond fourteen cut, and zero is all zero bytes.
using PackedDecimal = std::array<BYTE, 8>;
PackedDecimal packedDecimal(bool negative, std::string_view digits, int decimals);

}  // namespace vistrel::database
