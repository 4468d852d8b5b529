// Professional Plan's cell formats: a 16-bit format word that makes a cell a number of some kind, a date or a
// time in the file's date and time styles, or a fill of one character.
#pragma once

#include "contracts/stream_output.h"

namespace vistrel::proplan {

// The display fields of a date or time part.
struct DateFields {
    WORD displayFlags = 0;
    WORD dateTimeFlags = 0;
};

// The file's date and time styles, from its settings record.
struct DateTimeStyles {
    DateFields base{0x0100, 0};
    DateFields date{0x4000, 33};
    DateFields time{0, 2};
    WORD dateDetails = 1672;
    WORD timeDetails = 0x4000;
};
// The styles a settings record gives by its codes.
DateTimeStyles stylesOf(int dateStyle, int dateOrder, int hourStyle, int secondsStyle);

inline bool isFill(WORD format) {
    return (format & 0x3000) != 0;
}
// The character a fill format repeats.
BYTE fillCharacter(WORD format);
// The alignment of text in a cell of the format.
WORD textAlignment(WORD format);

// What a number in the format shows as: its display fields, or a fill of the cell.
enum class Shown { Number, Fill };
Shown applyFormat(DataCell& cell, WORD format, const DateTimeStyles& styles);

}  // namespace vistrel::proplan
