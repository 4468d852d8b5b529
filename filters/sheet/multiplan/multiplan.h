// The parts of the Multiplan 4 filter that tests reach: the number formats, fixed and compiled from the file's
// format pictures.
#pragma once

#include <array>
#include <span>

#include "platform/kernel/types.h"

namespace vistrel::multiplan {

// The display fields of a data cell that a format gives.
struct CellFormat {
    WORD displayType = 0;
    WORD displayFlags = 0;
    WORD dateTimeFlags = 0;
    WORD details = 0;
    bool operator==(const CellFormat&) const = default;
};

inline constexpr std::size_t kFormatCount = 64;
// The first entry that a format picture of the file fills.
inline constexpr std::size_t kFirstPictureEntry = 25;

using FormatTable = std::array<CellFormat, kFormatCount>;

// The built-in formats; entry 0, the sheet default, is set from the file.
FormatTable builtInFormats();

// A format picture, a string of operation codes that draw the value, reduced to the fields it implies.
CellFormat compilePicture(std::span<const BYTE> picture);

}  // namespace vistrel::multiplan
