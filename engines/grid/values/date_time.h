// Date and time texts of cells and fields shown as dates, times or both: day numbers relative to the section's
// date base turned into calendar dates by integer arithmetic, day fractions and second counts into clock times,
// and the parts placed in the order the value's layout gives.
#pragma once

#include <cstdint>
#include <string>

#include "engines/grid/values/value_format.h"
#include "platform/kernel/types.h"

namespace vistrel::grid {

// The first Julian day number that has a Gregorian date here; earlier days show no date.
inline constexpr std::int64_t kFirstCalendarDay = 1721424;

struct CalendarDate {
    int day = 0;  // 1-31, or 0 without a date
    int month = 0;
    std::int64_t year = 0;
    int weekday = 0;  // 0 Sunday ... 6 Saturday
};

struct ClockTime {
    std::uint64_t hours = 0;  // not limited to a day when the value is a count of seconds
    int minutes = 0;
    int seconds = 0;
};

// The date of a Julian day number, after the section's leap-day correction (dateFlags bit 0).
CalendarDate dayToDate(std::int64_t dayNumber, WORD dateFlags, ValueModel model = ValueModel::Cell);
CalendarDate gregorianFromDay(std::int64_t dayNumber);
int weekday(std::int64_t dayNumber);

// The seconds of the time of day that a day count's fraction gives, rounded to the nearest second: 0 to 86400,
// where 86400 is a time within half a second of the next midnight.
DWORD dayFractionToSeconds(double days);
ClockTime splitSeconds(std::uint64_t seconds);

// The text of a value shown as date and time (5), date (6) or time (7); factor is its scale factor (1.0 without
// a scale code).
std::string formatDateTime(const ValueFormat& format, const ValueBytes& value, const DateBase& base, double factor,
                           ValueModel model);

}  // namespace vistrel::grid
