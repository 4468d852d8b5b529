// The built-in number formats, as display fields of a data cell. Formats that a file defines in its FORMAT
// records are not read: their cells show as fixed numbers with two places.
#include "filters/sheet/excel/excel.h"

namespace vistrel::excel {
namespace {

using sheet::DisplayType;

struct NumberFormat {
    DisplayType display;
    WORD details;    // decimal places, or for dates and times the order of their parts
    WORD flags;      // display flags: number style low, date style high
    WORD dateFlags;  // date and time flags
};

constexpr NumberFormat kStart = {DisplayType::Fixed, 2, 0, 0};

// Date and time parts: separators 1 '/', 2 '-'; month 0x10 full name, 0x20 short name, 0x40 number.
constexpr WORD kSlash = 0x0100, kDash = 0x0200, kShortMonth = 0x2000, kMonthNumber = 0x4000;
constexpr WORD kTwoDigitYear = 0x01, kDayShown = 0x20;
constexpr WORD kHoursMinutes = 0x02, kWithSeconds = 0x04, kTwelveHour = 0x0A, kTwelveHourSeconds = 0x0C;

// Formats 0 to 48, as Excel 2, 3 and 5 number them (Excel 4 from 9 on four further).
constexpr NumberFormat kBuiltIn[] = {
    {DisplayType::General, 2, 0, 0},  // General
    {DisplayType::Fixed, 0, 0, 0},    // 0
    {DisplayType::Fixed, 2, 0, 0},    // 0.00
    {DisplayType::Fixed, 0, sheet::kThousands, 0},
    {DisplayType::Fixed, 2, sheet::kThousands, 0},
    {DisplayType::Currency, 0, sheet::kThousands | sheet::kNegativeParentheses, 0},
    {DisplayType::Currency, 0, sheet::kThousands | sheet::kNegativeRedParentheses, 0},
    {DisplayType::Currency, 2, sheet::kThousands | sheet::kNegativeParentheses, 0},
    {DisplayType::Currency, 2, sheet::kThousands | sheet::kNegativeRedParentheses, 0},
    {DisplayType::Percent, 0, 0, 0},
    {DisplayType::Percent, 2, 0, 0},
    {DisplayType::Scientific, 2, 0, 0},
    {DisplayType::Date, 0x688, kMonthNumber | kSlash, kDayShown | kTwoDigitYear},  // m/d/yy
    {DisplayType::Date, 0x650, kShortMonth | kDash, kDayShown | kTwoDigitYear},    // d-mmm-yy
    {DisplayType::Date, 0x050, kShortMonth | kDash, kDayShown},                    // d-mmm
    {DisplayType::Date, 0x408, kShortMonth | kDash, kTwoDigitYear},                // mmm-yy
    {DisplayType::Time, 0x1000, 0, kTwelveHour},
    {DisplayType::Time, 0x1000, 0, kTwelveHourSeconds},
    {DisplayType::Time, 0x1000, 0, kHoursMinutes},
    {DisplayType::Time, 0x1000, 0, kWithSeconds},
    {DisplayType::DateTime, 0x4688, kMonthNumber | kSlash, kDayShown | kTwoDigitYear | kHoursMinutes},
    kStart,
    kStart,
    kStart,
    {DisplayType::Fixed, 0, sheet::kThousands | sheet::kNegativeParentheses, 0},  // 24
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    {DisplayType::Fixed, 0, sheet::kThousands | sheet::kNegativeParentheses, 0},     // 37
    {DisplayType::Fixed, 0, sheet::kThousands | sheet::kNegativeRedParentheses, 0},  // 38
    {DisplayType::Fixed, 2, sheet::kThousands | sheet::kNegativeParentheses, 0},     // 39
    {DisplayType::Fixed, 2, sheet::kThousands | sheet::kNegativeRedParentheses, 0},  // 40
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,
    kStart,                              // 41-47: Excel 5 below
    {DisplayType::Scientific, 1, 0, 0},  // ##0.0E+0
};
static_assert(std::size(kBuiltIn) == 49);

// Excel 5's accounting formats and its minute and second times.
constexpr NumberFormat kExcel5[] = {
    {DisplayType::Fixed, 0, sheet::kThousands | sheet::kNegativeParentheses, 0},
    {DisplayType::Currency, 0, sheet::kThousands | sheet::kNegativeParentheses, 0},
    {DisplayType::Fixed, 2, sheet::kThousands | sheet::kNegativeParentheses, 0},
    {DisplayType::Currency, 2, sheet::kThousands | sheet::kNegativeParentheses, 0},
    {DisplayType::Time, 0x1000, 0, kWithSeconds},
    {DisplayType::Time, 0x1000, 0, kWithSeconds},
    {DisplayType::Time, 0x1000, 0, kWithSeconds},
};

}  // namespace

void ExcelFilter::setNumberFormat(WORD format, DataCell& cell) const {
    NumberFormat f = kStart;
    DisplayType currency = DisplayType::Currency;
    if (version_ == Biff::V4) {
        // Excel 4's currency formats 5-8 are numbers with the same style; two more date formats follow.
        if (format >= 5 && format <= 8) currency = DisplayType::Fixed;
        if (format > 8) format = static_cast<WORD>(format - 4);
    }
    if (format < std::size(kBuiltIn)) f = kBuiltIn[format];
    if (version_ == Biff::V5 && format >= 41 && format <= 47) f = kExcel5[format - 41];
    if (f.display == DisplayType::Currency) f.display = currency;
    cell.displayType = static_cast<WORD>(f.display);
    cell.details = f.details;
    cell.displayFlags |= f.flags;
    cell.dateTimeFlags |= f.dateFlags;
}

}  // namespace vistrel::excel
