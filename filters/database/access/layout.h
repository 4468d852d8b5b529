// A table's layout: per column its display format, decimal places and width, from the layout row that the
// object catalog keeps for the table.
#pragma once

#include <array>
#include <string_view>

#include "filters/frame/record.h"
#include "platform/kernel/types.h"

namespace vistrel::database::access {

inline constexpr SHORT kNoFormat = -1;
inline constexpr std::size_t kColumns = 255;

struct ColumnFormat {
    SHORT code = kNoFormat;  // a display type, or the date and time details of a date format
    DWORD flags = 0;
    BYTE decimals = 2;
    BYTE width = 12;  // in characters
    bool hasFormat() const { return code != kNoFormat; }
};

using ColumnFormats = std::array<ColumnFormat, kColumns>;

// The format code and display flags of a format text: one of the named formats, or a custom format whose
// date and time letters give the flags.
ColumnFormat namedFormat(std::string_view text);

// Parses the layout's tag stream, which starts at `start` of the row and ends at the row's limit, into the
// formats of the columns it names.
void parseLayoutTags(frame::Record<frame::ByteOrder::Little> row, std::size_t start, ColumnFormats& formats);

}  // namespace vistrel::database::access
