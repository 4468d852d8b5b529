// Date and time texts: the calendar against a day-by-day count, the leap-day correction, layouts and
// separators, clock styles, rounding at midnight, and values that have no date at all.
#include "engines/grid/values/date_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "engines/grid/values/format.h"
#include "tests/engines/grid/values/value_builders.h"

namespace vistrel::grid {
namespace {

using namespace test;

constexpr WORD kDateTime = 5, kDate = 6, kTime = 7;
// The display flags' high byte.
constexpr WORD kSlash = 0x0100, kDash = 0x0200, kDot = 0x0400, kSpace = 0x0800;
constexpr WORD kMonthName = 0x1000, kMonthShort = 0x2000, kMonthNumber = 0x4000, kFourDigits = 0x8000;
// The date and time flags, with the time styles.
constexpr WORD kTwoDigitYear = 0x01, kDayShown = 0x20, kWeekdayName = 0x40, kWeekdayShort = 0x80;
constexpr WORD kHm = 2, kHms = 4, kClockHm = 10, kClockHms = 12, kLettersHm = 18, kLettersHms = 20;

constexpr DateBase kExcel{2415020, 1};  // day 1 is 1 January 1900, counting a 29 February 1900

// Day, full month name and year, then the time.
const Display kLongDate{kDate, kSpace | kMonthName | kFourDigits, kDayShown, layout(0, 2, 1, 3, 0)};
const Display kTimeOnly{kTime, 0, kHm, layout(0, 0, 0, 0, 1)};

Display withStyle(Display display, WORD style) {
    display.dateTime = static_cast<WORD>(display.dateTime | style);
    return display;
}

struct Case {
    Value value;
    Display display;
    DateBase base;
    const char* expected;
};

void expectTexts(std::span<const Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(formatDataCell(dataCell(c.value, c.display), c.base).text, c.expected)
            << "display " << c.display.type << " flags " << c.display.flags << " style " << c.display.dateTime;
    }
}

// The date of a day number, counted forward one day at a time from 1 January 1900.
TEST(Calendar, AgreesWithADayByDayCountOverFourHundredYears) {
    int day = 1, month = 1, year = 1900, weekday = 1;  // a Monday
    const auto daysIn = [](int m, int y) {
        constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return m == 2 && leap ? 29 : kDays[m - 1];
    };
    for (std::int64_t n = 2415021; n < 2415021 + 146097; ++n) {
        const CalendarDate date = dayToDate(n, 0);
        ASSERT_EQ(date.day, day) << n;
        ASSERT_EQ(date.month, month) << n;
        ASSERT_EQ(date.year, year) << n;
        ASSERT_EQ(date.weekday, weekday) << n;
        weekday = (weekday + 1) % 7;
        if (++day > daysIn(month, year)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
}

// Day numbers of the whole 32-bit range, where 4j - 1 no longer fits 32 bits, go back to themselves through
// the usual day number of a Gregorian date.
TEST(Calendar, HoldsAcrossTheWholeDayNumberRange) {
    const auto dayNumberOf = [](const CalendarDate& d) {
        const std::int64_t a = (14 - d.month) / 12;
        const std::int64_t y = d.year + 4800 - a;
        const std::int64_t m = d.month + 12 * a - 3;
        return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    };
    for (const std::int64_t n : {std::int64_t{1721424}, std::int64_t{2451545}, std::int64_t{538000000},
                                 std::int64_t{538976288}, std::int64_t{2147483647}, std::int64_t{4294967295}}) {
        const CalendarDate date = gregorianFromDay(n);
        EXPECT_EQ(dayNumberOf(date), n);
    }
    const CalendarDate y2k = gregorianFromDay(2451545);
    EXPECT_EQ(y2k.day, 1);
    EXPECT_EQ(y2k.month, 1);
    EXPECT_EQ(y2k.year, 2000);
    EXPECT_EQ(gregorianFromDay(0).month, 0);
    // Days before the calendar: no date; the database engine shows no weekday either.
    EXPECT_EQ(dayToDate(1000, 0).month, 0);
    EXPECT_EQ(dayToDate(0, 0, ValueModel::Cell).weekday, 1);
    EXPECT_EQ(dayToDate(0, 0, ValueModel::Field).weekday, 0);
}

TEST(FormatDateTime, Dates) {
    const Display numeric{kDate, kSlash | kMonthNumber, kDayShown | kTwoDigitYear, layout(0, 1, 2, 3, 0)};
    const Case cases[] = {
        {dbl(59), kLongDate, kExcel, "28 February 1900 "},
        {dbl(60), kLongDate, kExcel, "28 February 1900 "},  // the 29 February 1900 that never was
        {dbl(61), kLongDate, kExcel, "1 March 1900 "},
        {dbl(36526), kLongDate, kExcel, "1 January 2000 "},
        {lng(36526), kLongDate, kExcel, "1 January 2000 "},
        {dbl(1), kLongDate, {2415019, 0}, "31 December 1899 "},
        {dbl(36526), numeric, kExcel, " 1/1/2000 "},  // outside 1900-1999 the year has four digits
        {dbl(36525), numeric, kExcel, "12/31/99 "},
        {dbl(36525), {kDate, kDash | kMonthShort, kDayShown, layout(0, 2, 1, 3, 0)}, kExcel, "31-Dec-"},
        {dbl(36525),
         {kDate, kDot | kMonthNumber | kFourDigits, kDayShown, layout(0, 2, 1, 3, 0)},
         kExcel,
         "31.12.1999 "},
        // Without a separator bit, neighbouring parts of the date run together.
        {dbl(36525), {kDate, kMonthName, kDayShown, layout(0, 1, 2, 3, 0)}, kExcel, "December31"},
        {dbl(25569), {kDate, 0, kWeekdayShort | kDayShown, layout(1, 0, 2, 0, 0)}, kExcel, "Thr 1 "},
        {dbl(25569), {kDate, 0, kWeekdayName, layout(1, 0, 0, 0, 0)}, kExcel, "Thursday "},
        // A later part takes the slot of an earlier one: here the weekday the month's.
        {dbl(25569), {kDate, kMonthName, kWeekdayName, layout(1, 1, 0, 0, 0)}, kExcel, "Thursday "},
        {dbl(-1000000), {kDate, kFourDigits, 0, layout(0, 1, 0, 2, 0)}, kExcel, "0000 "},  // before the calendar
        {dbl(36526.75), {kDate, 0, kHm, layout(0, 0, 0, 0, 1)}, kExcel, "0:00 "},          // a date shows no time
        {ofType(3), kLongDate, kExcel, "DateSpam"},
        {ofType(12), kLongDate, kExcel, "DateSpam"},
    };
    expectTexts(cases);
}

TEST(FormatDateTime, Times) {
    const Case cases[] = {
        {dbl(0.75), withStyle(kTimeOnly, kClockHm - kHm), {}, "6:00 pm "},
        {dbl(0.0), withStyle(kTimeOnly, kClockHm - kHm), {}, "12:00 am "},
        {dbl(0.5), withStyle(kTimeOnly, kClockHm - kHm), {}, "12:00 pm "},
        {dbl(-0.25), kTimeOnly, {}, "18:00 "},  // negative values taken modulo one day
        {dbl(0.5 + 61.0 / 86400), {kTime, 0, kHms, layout(0, 0, 0, 0, 1)}, {}, "12:01:01 "},
        {dbl(0.5 + 61.0 / 86400), {kTime, 0, kClockHms, layout(0, 0, 0, 0, 1)}, {}, "12:01:01 pm "},
        {dbl(0.5 + 61.0 / 86400), {kTime, 0, kLettersHm, layout(0, 0, 0, 0, 1)}, {}, "12h01m "},
        {dbl(0.5 + 61.0 / 86400), {kTime, 0, kLettersHms, layout(0, 0, 0, 0, 1)}, {}, "12h01m01s "},
        {dbl(0.5), {kTime, 0, 6, layout(0, 0, 0, 0, 1)}, {}, ""},  // no such style
        // Unscaled integers are counts of seconds; reals and scaled integers are fractions of a day.
        {lng(3661), {kTime, 0, kHms, layout(0, 0, 0, 0, 1)}, {}, "1:01:01 "},
        {ulng(90000), {kTime, 0, kHms, layout(0, 0, 0, 0, 1)}, {}, "25:00:00 "},
        {dbl(12345.6789), {kTime, 0, kClockHm, layout(0, 0, 0, 0, 1)}, {}, "4:17 pm "},
        {lng(75), {kTime, 0x10, kHm, layout(0, 0, 0, 0, 1)}, {}, "18:00 "},  // 0.75 of a day
        // Within half a second of midnight is the midnight that starts the next day.
        {dbl(0.9999999), kTimeOnly, {}, "0:00 "},
        {dbl(0.9999999), withStyle(kTimeOnly, kClockHm - kHm), {}, "12:00 am "},
        {dbl(0.99999), kTimeOnly, {}, "23:59 "},
    };
    expectTexts(cases);
}

TEST(FormatDateTime, DateAndTime) {
    const Display both{kDateTime, kSpace | kMonthName | kFourDigits, kDayShown | kHm, layout(0, 2, 1, 3, 4)};
    const Case cases[] = {
        {dbl(36526.75), both, kExcel, "1 January 2000 18:00 "},
        {dbl(36526.9999999), both, kExcel, "2 January 2000 0:00 "},
        {dbl(36891.9999999), both, kExcel, "1 January 2001 0:00 "},
        {lng(36526), both, kExcel, "1 January 2000 0:00 "},
    };
    expectTexts(cases);
}

// Values that have no day number or time of day give a defined text, never a conversion out of range.
TEST(FormatDateTime, ValuesWithoutADate) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Display dateTime{kDateTime, kFourDigits, kDayShown | kHm, layout(0, 2, 1, 3, 4)};
    for (const WORD type : {kDateTime, kDate}) {
        Display display = dateTime;
        display.type = type;
        for (const Value& value : {dbl(kNaN), dbl(kInf), dbl(-kInf), dbl(1e300), dbl(-1e300), dbl(4294967296.0),
                                   dbl(-2415021.0), sgl(std::numeric_limits<float>::quiet_NaN()),
                                   ext(0x7FFF, 0x8000000000000000), ext(0x7FFE, 0xFFFFFFFFFFFFFFFF)}) {
            EXPECT_EQ(formatDataCell(dataCell(value, display), kExcel).text, "DateSpam") << type;
        }
    }
    for (const Value& value : {dbl(kNaN), dbl(kInf), dbl(-kInf), ext(0xFFFF, 0x8000000000000000)}) {
        EXPECT_EQ(formatDataCell(dataCell(value, kTimeOnly), kExcel).text, "DateSpam");
    }
    EXPECT_EQ(formatDataCell(dataCell(dbl(1e300), kTimeOnly), kExcel).text, "0:00 ");
    EXPECT_EQ(formatDataCell(dataCell(dbl(-1e300), kTimeOnly), kExcel).text, "0:00 ");
    // The last day number there is: its year is past four digits, so it shows as 0.
    const Display year{kDate, kFourDigits, 0, layout(0, 0, 0, 1, 0)};
    EXPECT_EQ(formatDataCell(dataCell(ulng(4294967295u), year), DateBase{}).text, "0000 ");
    EXPECT_EQ(formatDataCell(dataCell(ulng(4294967295u), year), {1, 0}).text, "DateSpam");
}

TEST(FormatFieldValue, TimesOfIntegerFieldsAreAlwaysSeconds) {
    const Display hms{kTime, 0, kHms, layout(0, 0, 0, 0, 1)};
    struct FieldCase {
        Value value;
        Display display;
        const char* expected;
    };
    const FieldCase cases[] = {
        {lng(3661), hms, "1:01:01 "},
        {dbl(3661.0), hms, "0:00:00 "},  // a real is a fraction of a day
        {lng(0), hms, "0:00:00 "},
        {lng(-60), hms, "23:59:00 "},
        {lng(7500), {kTime, 0x10, kHms, layout(0, 0, 0, 0, 1)}, "0:01:15 "},  // scaled: 75 seconds
        {dbl(0.75), hms, "18:00:00 "},
    };
    for (const auto& [value, display, expected] : cases) {
        EXPECT_EQ(formatFieldValue(fieldInfo(value.storage, display), value.bytes, kExcel), expected) << expected;
    }
}

}  // namespace
}  // namespace vistrel::grid
