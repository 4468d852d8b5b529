// Lengths that a file gives as a product of its fields over a unit: a picture's goal size less its crops times a
// per-mille scale, a line height times a fixed-point spacing factor. Two 16-bit fields multiply past 32 bits, so
// the product is taken at 64 bits, and the quotient is held to what a LONG can carry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/kernel/types.h"

namespace vistrel::frame {

// length * factor / unit, rounded toward zero as the formats' own arithmetic does; unit is not 0.
constexpr LONG scaleLength(LONG length, LONG factor, LONG unit) {
    const std::int64_t quotient = std::int64_t{length} * factor / unit;
    return static_cast<LONG>(
        std::clamp<std::int64_t>(quotient, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// A picture's size on the page in twips: its goal size less the crops at both ends, scaled per mille.
constexpr LONG scaledPictureLength(WORD goal, SHORT cropBefore, SHORT cropAfter, WORD perMille) {
    return scaleLength(LONG{goal} - cropBefore - cropAfter, perMille, 1000);
}

}  // namespace vistrel::frame
