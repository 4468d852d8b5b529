// Field descriptions and values as every database filter writes them: one FieldInfo per field, fixed values with
// SOPUTFIELD, and counted texts in pieces of at most 128 characters.
#pragma once

#include <span>
#include <string_view>

#include "contracts/stream_output.h"
#include "filters/frame/output.h"

namespace vistrel::database {

enum class Alignment : WORD { Left = 0, Right = 1, Centre = 2 };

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

// A field as a filter describes it. The display flags are one 32-bit value: the display-flags word in the low
// half and the date and time flags in the high half.
struct FieldSpec {
    std::string_view name;
    DWORD width = 0;  // in characters
    StorageType storage = StorageType::FixedText;
    DisplayType display = DisplayType::General;
    DWORD flags = 0;
    WORD details = 0;  // decimals, date layout, or the length of a fixed text
    Alignment alignment = Alignment::Left;
};

// The FieldInfo record of the field; a name longer than the record holds is cut (the reader keeps 39 characters).
FieldInfo fieldInfo(const FieldSpec& spec);

// The longest piece of a counted text.
inline constexpr std::size_t kTextPiece = 128;

// Writes a counted text as the value of the next field: a first piece and further pieces of at most 128
// characters, the last one saying that no more follow. An empty text is one empty piece.
void putText(const frame::Output& out, std::span<const BYTE> text);
inline void putText(const frame::Output& out, std::string_view text) {
    putText(out, std::span<const BYTE>(reinterpret_cast<const BYTE*>(text.data()), text.size()));
}

}  // namespace vistrel::database
