// Professional Plan's cell formats.
#include "filters/sheet/proplan/proplan.h"

#include "filters/sheet/common/cells.h"

namespace vistrel::proplan {
namespace {

// Turns the 16-bit format word of a cell, column or row into display fields, an alignment or a
// fill character. Date and time appearance is not in that word: stylesOf builds it from the file's
// settings, and applyFormat merges it into each date or time cell, so the styles must be ready
// before cells are written.
struct DateStyleRow {
    int code;
    DateFields fields;
    WORD dateDetails, timeDetails;
};

constexpr DateStyleRow kDateStyles[] = {
    {2, {0x4000, 33}, 1616, 0x4000}, {3, {0x4000, 33}, 720, 0x4000}, {4, {0x4000, 32}, 136, 0x3000},
    {5, {0x4000, 32}, 80, 0x3000},   {6, {0x4000, 1}, 1032, 0x3000}, {7, {0xC000, 32}, 1672, 0x4000},
    {8, {0xC000, 32}, 1616, 0x4000}, {9, {0xC000, 32}, 720, 0x4000}, {10, {0xC000, 0}, 1032, 0x3000},
};

}  // namespace

DateTimeStyles stylesOf(int dateStyle, int dateOrder, int hourStyle, int secondsStyle) {
    DateTimeStyles s;
    // A code outside 2 to 10 matches no row and leaves the date fields and both details at their
    // defaults.
    for (const DateStyleRow& row : kDateStyles) {
        if (row.code != dateStyle) continue;
        s.date = row.fields;
        s.dateDetails = row.dateDetails;
        s.timeDetails = row.timeDetails;
    }
    if (dateOrder == 2) s.base.displayFlags = 0x0200;
    if (hourStyle == 2) s.time.dateTimeFlags = 4;
    // Must follow the hour test, whose 4 becomes 20 here; only a flag value of 2 gives 18.
    if (secondsStyle == 2) s.time.dateTimeFlags = s.time.dateTimeFlags == 2 ? 18 : 20;
    return s;
}

BYTE fillCharacter(WORD format) {
    // Bits 12 and 13 choose the character: 0x2000 gives 2, so '='.
    switch ((format >> 12) & 3) {
        case 2:
            return '=';
        case 3:
            return '_';
        default:
            return '-';
    }
}

WORD textAlignment(WORD format) {
    switch ((format >> 10) & 3) {
        case 2:
            return static_cast<WORD>(sheet::CellAlign::Centre);
        case 3:
            return static_cast<WORD>(sheet::CellAlign::Right);
        default:
            return static_cast<WORD>(sheet::CellAlign::Left);
    }
}

Shown applyFormat(DataCell& cell, WORD format, const DateTimeStyles& s) {
    using D = sheet::DisplayType;
    const BYTE low = format & 0xFF, high = format >> 8;
    const WORD decimals = low & 0x0F;
    const WORD parentheses = (high & 0x40) ? sheet::kNegativeParentheses : 0;
    const auto number = [&](D type, WORD flags, WORD places) {
        cell.displayType = static_cast<WORD>(type);
        cell.displayFlags = static_cast<WORD>(flags | parentheses);
        cell.dateTimeFlags = 0;
        cell.details = places;
        return Shown::Number;
    };
    // The first matching test wins, so the order ranks the bits: 0x4182 has the percent bit too,
    // yet shows as currency with two decimals and parentheses.
    if (high & 0x01) return number(D::Currency, sheet::kThousands, decimals);
    if (low & 0x80) return number(D::Percent, 0, decimals);
    if (high & 0x02) {
        const bool withTime = (high & 0x80) != 0;
        cell.displayType = static_cast<WORD>(withTime ? D::DateTime : D::Date);
        cell.displayFlags = s.base.displayFlags | s.date.displayFlags | (withTime ? s.time.displayFlags : 0);
        cell.dateTimeFlags = s.base.dateTimeFlags | s.date.dateTimeFlags | (withTime ? s.time.dateTimeFlags : 0);
        // Date style 2 gives 0x650 | 0x4000 = 0x4650 with a time, 0x650 without.
        cell.details = withTime ? static_cast<WORD>(s.dateDetails | s.timeDetails) : s.dateDetails;
        return Shown::Number;
    }
    // Reached only without the date bit; with it, this same bit adds the time above.
    if (high & 0x80) {
        cell.displayType = static_cast<WORD>(D::Time);
        cell.displayFlags = s.time.displayFlags;
        cell.dateTimeFlags = s.time.dateTimeFlags;
        cell.details = 0x1000;
        return Shown::Number;
    }
    if (low & 0x20) return number(D::Scientific, 0, decimals);
    if (low & 0x40) return number(D::Fixed, sheet::kThousands, decimals);
    // The cell is left unchanged here, as the caller writes the fill character in its place.
    if (isFill(format)) return Shown::Fill;
    if (low & 0x10) return number(D::General, 0, 0);
    return number(D::Fixed, 0, decimals);
}

}  // namespace vistrel::proplan
