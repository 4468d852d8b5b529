// The Lotus format byte and what a cell's display fields become from it. The byte is shared by the whole
// family: bit 7 protects the cell, bits 4-6 are the kind (fixed, scientific, currency, percent, comma, two
// unused, special) and bits 0-3 the decimal places, or for the special kind a code that names a date, time or
// other form. The release 1 and 2 files and their descendants know more special codes than release 3 does.
#pragma once

#include <optional>

#include "contracts/stream_output.h"

namespace vistrel::lotus {

// The display fields of a data cell, as a format gives them. Flags are added to what the cell holds (a scale
// code set from the value's own form survives); the type and details replace it.
struct DisplayFields {
    WORD displayType = 0;
    WORD displayFlags = 0;
    WORD dateTimeFlags = 0;
    WORD details = 0;
    std::optional<WORD> alignment;  // a format that places its cell itself
    bool timeOfDay = false;         // a time of day: a whole number stands for no time
};

enum DisplayType : WORD {
    kGeneral = 0,
    kCurrency = 1,
    kPercent = 2,
    kScientific = 3,
    kFixed = 4,
    kDateTime = 5,
    kDate = 6,
    kTime = 7,
    kBoolean = 8,
};

// Number flags of the display flags' low byte.
inline constexpr WORD kThousands = 0x08;
inline constexpr WORD kParenthesesAndThousands = 0x09;

enum class FormatKind : BYTE { Fixed, Scientific, Currency, Percent, Comma, Unused5, Unused6, Special };

constexpr FormatKind kindOf(BYTE format) {
    return static_cast<FormatKind>((format >> 4) & 7);
}
constexpr BYTE placesOf(BYTE format) {
    return format & 0x0F;
}
// 0x7F and 0xFF stand for the sheet's default format.
constexpr bool isDefaultFormat(BYTE format) {
    return format == 0x7F || format == 0xFF;
}

// The fields of the five numeric kinds (fixed, scientific, currency, percent, comma); none for the others.
std::optional<DisplayFields> numericFormat(BYTE format);

// The special codes of the release 1 and 2 family (and of Works and Quattro, which extend them with codes
// beyond 15 that their own records select).
DisplayFields specialCode(unsigned code);
// The special codes of release 3 and 4.
DisplayFields release3SpecialCode(unsigned code);

// Sets the cell's display fields from the fields; a time of day clears a whole-number value first, since the
// engine takes an integer in a time display as a count of seconds rather than of days.
void apply(DataCell& cell, const DisplayFields& fields);

// The text of a label's alignment prefix: '"' right, '^' centre, '\' fill, anything else left. Release 1 and 2
// also take '`' as right.
WORD labelAlignment(BYTE prefix, bool graveIsRight);

}  // namespace vistrel::lotus
