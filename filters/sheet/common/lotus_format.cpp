// The Lotus format byte's tables.
#include "filters/sheet/common/lotus_format.h"

#include <cstring>

namespace vistrel::lotus {
namespace {

// Date layouts: the display flags give the separator and the month's form, the date and time flags the
// two-digit year and the day, and the details the order of weekday, month, day, year and time.
constexpr DisplayFields date(WORD flags, WORD dateTime, WORD order) {
    return {kDate, flags, dateTime, order};
}
// No alignment is given, so the cell keeps its own; the final true lets apply clear whole-number
// values.
constexpr DisplayFields timeOfDay(WORD style) {
    return {kTime, 0, style, 0x1000, std::nullopt, true};
}
constexpr DisplayFields general() {
    return {};
}
// The alignment is set explicitly to 0, left, because an absent one would leave the cell's
// alignment as it was.
constexpr DisplayFields leftGeneral() {
    return {kGeneral, 0, 0, 0, WORD{0}};
}

constexpr WORD kHoursMinutesSecondsAmPm = 12;
constexpr WORD kHoursMinutesAmPm = 10;
constexpr WORD kHoursMinutesSeconds = 4;
constexpr WORD kHoursMinutes = 2;

}  // namespace

// The number of places travels in the details field. Comma is Fixed with the flags that Currency
// also uses. An empty result tells the caller that the format's kind is not one of these five, so
// its low bits are not a count of places here.
std::optional<DisplayFields> numericFormat(BYTE format) {
    const WORD places = placesOf(format);
    switch (kindOf(format)) {
        case FormatKind::Fixed:
            return DisplayFields{kFixed, 0, 0, places};
        case FormatKind::Scientific:
            return DisplayFields{kScientific, 0, 0, places};
        case FormatKind::Currency:
            return DisplayFields{kCurrency, kParenthesesAndThousands, 0, places};
        case FormatKind::Percent:
            return DisplayFields{kPercent, 0, 0, places};
        case FormatKind::Comma:
            return DisplayFields{kFixed, kParenthesesAndThousands, 0, places};
        default:
            return std::nullopt;
    }
}

// Takes the code alone, not the whole format byte. Codes without a case of their own fall to
// general, so every input gives usable fields.
DisplayFields specialCode(unsigned code) {
    switch (code) {
        case 0:  // +/- bars
            return leftGeneral();
        case 2:
            return date(0x2200, 0x21, 0x650);  // 31-Dec-99
        case 3:
            return date(0x2200, 0x20, 0x50);  // 31-Dec
        case 4:
            return date(0x2200, 0x01, 0x408);  // Dec-99
        case 5:                                // text: the formula shown
            return leftGeneral();
        case 7:
            return timeOfDay(kHoursMinutesSecondsAmPm);
        case 8:
            return timeOfDay(kHoursMinutesAmPm);
        case 9:
            return date(0x4100, 0x21, 0x688);  // 12/31/99
        case 10:
            return date(0x4100, 0x20, 0x88);  // 12/31
        case 11:
            return timeOfDay(kHoursMinutesSeconds);
        case 12:
            return timeOfDay(kHoursMinutes);
        case 16:
            return date(0x4100, 0x01, 0x408);
        case 17:
            return date(0x4100, 0x21, 0x650);
        case 18:
            return date(0x4800, 0x21, 0x2D0);
        case 19:
            return date(0x2000, 0, 8);
        case 20:
            return date(0x2800, 0x20, 0x88);
        case 21:
            return date(0xA800, 0, 0x408);
        case 22:
            return date(0xA800, 0x20, 0x688);
        case 23:
            return date(0, 0x40, 1);
        case 24:
            return date(0x1000, 0, 8);
        case 25:
            return date(0, 0x80, 1);
        case 26:
            return date(0x8000, 0, 0x200);
        case 27:
            return date(0, 1, 0x200);
        case 28:
            return date(0x9800, 0x20, 0x688);
        case 30:
            return {kBoolean};
        default:  // 1 general, 6 hidden, 13-15 and 29
            return general();
    }
}

// Only the date and time codes 2 to 4 and 7 to 12 share their layouts with specialCode. Code 13 is
// left aligned here but plain general there, and codes from 16 up, which have date layouts or
// Boolean there, are general here.
DisplayFields release3SpecialCode(unsigned code) {
    switch (code) {
        case 0:
        case 5:
        case 13:
            return leftGeneral();
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            return specialCode(code);
        default:
            return general();
    }
}

void apply(DataCell& cell, const DisplayFields& fields) {
    cell.displayType = fields.displayType;
    // Flags are added to those the cell already has, so a scale code set earlier survives, while
    // type and details are replaced. Applying a second format to the same cell would therefore mix
    // the flags of both.
    cell.displayFlags |= fields.displayFlags;
    cell.dateTimeFlags |= fields.dateTimeFlags;
    cell.details = fields.details;
    if (fields.alignment) cell.alignment = *fields.alignment;
    // A time is shown from the fraction of a day, which an unscaled integer lacks, so its value is
    // cleared: 5 becomes 0. With kScaleHundredths in bits 4 to 7, a stored 150 means 1.5 and is
    // kept. The test must follow the merging of flags above, and it relies on the storage type
    // being set before apply is called.
    const bool unscaledInteger = cell.storage == StorageType::Integer && (cell.displayFlags & 0xF0) == 0;
    if (fields.timeOfDay && unscaledInteger) std::memset(cell.value, 0, sizeof cell.value);
}

// The results are CellAlign's values: 1 right, 2 centre, 3 fill, 0 left. A byte that is no known
// prefix, the apostrophe included, gives left. The grave accent means right only when the caller
// says so through graveIsRight.
WORD labelAlignment(BYTE prefix, bool graveIsRight) {
    switch (prefix) {
        case '"':
            return 1;
        case '`':
            return graveIsRight ? 1 : 0;
        case '^':
            return 2;
        case '\\':
            return 3;
        default:
            return 0;
    }
}

}  // namespace vistrel::lotus
