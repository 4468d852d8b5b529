// The records of the Macintosh formats, which store their fields big-endian, and their fixed-point lengths.
#pragma once

#include "filters/frame/record.h"

namespace vistrel::mac {

using Record = frame::Record<frame::ByteOrder::Big>;

// A 16.16 fixed-point length in points, in twips: the fraction counts in steps of 1/20 point, and the sum is
// kept to 16 bits as the formats store twips.
constexpr LONG fixedToTwips(DWORD fixed) {
    const auto whole = static_cast<SHORT>(fixed >> 16);
    const auto fraction = static_cast<WORD>(fixed & 0xFFFF);
    return static_cast<SHORT>(whole * 20 + fraction / 3276);
}

}  // namespace vistrel::mac
