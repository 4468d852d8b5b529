// Dates and times: the calendar of Julian day numbers, clock times from day fractions and second counts, and
// the placing of a value's weekday, day, month, year and time in the order its layout gives.
#include "engines/grid/values/date_time.h"

#include <array>
#include <cmath>

#include "engines/grid/values/format.h"

namespace vistrel::grid {
namespace {

constexpr std::int64_t kLastDayOfFebruary1900 = 2415079;
constexpr std::int64_t kKnownSunday = 2445127;  // 6 June 1982
constexpr double kDayNumberLimit = 4294967296.0;
constexpr std::uint64_t kSecondsPerDay = 86400;

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> kShortWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thr", "Fri", "Sat"};

// The high byte of the display flags.
enum DateStyle : WORD {
    kSlash = 0x0100,
    kDash = 0x0200,
    kDot = 0x0400,
    kSpace = 0x0800,
    kMonthName = 0x1000,
    kMonthShortName = 0x2000,
    kMonthNumber = 0x4000,
    kFourDigitYear = 0x8000,
};

// The date and time flags.
enum DateTimeStyle : WORD {
    kTwoDigitYear = 0x01,
    kTimeStyleMask = 0x1E,
    kDayShown = 0x20,
    kWeekdayName = 0x40,
    kWeekdayShortName = 0x80,
};

enum class TimeStyle : WORD {
    HoursMinutes = 2,
    HoursMinutesSeconds = 4,
    Clock12Minutes = 10,
    Clock12Seconds = 12,
    LettersMinutes = 18,
    LettersSeconds = 20,
};

// The five parts a layout places, by their 3-bit fields in the details word.
enum class Part { Weekday = 0, Month = 1, Day = 2, Year = 3, Time = 4 };

int partPosition(WORD layout, Part part) {
    return (layout >> (3 * static_cast<int>(part))) & 7;
}

// A decimal number, zero-padded to `width` digits after any minus sign.
std::string padded(std::int64_t value, int width, char pad = '0') {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), pad);
    return value < 0 ? "-" + digits : digits;
}

std::string separatorOf(WORD displayFlags) {
    if (displayFlags & kSlash) return "/";
    if (displayFlags & kDash) return "-";
    if (displayFlags & kDot) return ".";
    if (displayFlags & kSpace) return " ";
    return {};
}

std::string timeText(const ClockTime& time, WORD dateTimeFlags) {
    const std::string hours = std::to_string(time.hours);
    const std::string hours12 = std::to_string((time.hours + 11) % 12 + 1);
    const std::string minutes = padded(time.minutes, 2);
    const std::string seconds = padded(time.seconds, 2);
    const char* noon = time.hours < 12 ? "am" : "pm";
    switch (static_cast<TimeStyle>(dateTimeFlags & kTimeStyleMask)) {
        case TimeStyle::HoursMinutes:
            return hours + ":" + minutes;
        case TimeStyle::HoursMinutesSeconds:
            return hours + ":" + minutes + ":" + seconds;
        case TimeStyle::Clock12Minutes:
            return hours12 + ":" + minutes + " " + noon;
        case TimeStyle::Clock12Seconds:
            return hours12 + ":" + minutes + ":" + seconds + " " + noon;
        case TimeStyle::LettersMinutes:
            return hours + "h" + minutes + "m";
        case TimeStyle::LettersSeconds:
            return hours + "h" + minutes + "m" + seconds + "s";
    }
    return {};
}

std::string monthText(int month, WORD displayFlags) {
    if (month < 1 || month > 12) return {};
    if (displayFlags & kMonthName) return kMonths[static_cast<std::size_t>(month - 1)];
    if (displayFlags & kMonthShortName) return kShortMonths[static_cast<std::size_t>(month - 1)];
    if (displayFlags & kMonthNumber) return padded(month, 2, ' ');
    return {};
}

std::string yearText(std::int64_t year, const ValueFormat& format) {
    if (year > 9999 || year < -9999) year = 0;
    if ((format.displayFlags & kFourDigitYear) || year < 1900 || year > 1999) return padded(year, 4);
    if (format.dateTimeFlags & kTwoDigitYear) return padded(year % 100, 2);
    return {};
}

std::string weekdayText(int weekday, WORD dateTimeFlags) {
    const auto index = static_cast<std::size_t>(weekday);
    if (dateTimeFlags & kWeekdayName) return kWeekdays[index];
    if (dateTimeFlags & kWeekdayShortName) return kShortWeekdays[index];
    return {};
}

// The parts in the slots of the layout; each is followed by the separator when it and the next slot both hold
// a part of the date proper, else by a space.
std::string placeParts(const CalendarDate& date, const ClockTime& time, const ValueFormat& format) {
    const WORD layout = format.details;
    // Each slot holds the last part placed in it; a slot counts as the date's when any date part was placed there.
    constexpr int kNone = -1;
    std::array<int, 6> slots;
    slots.fill(kNone);
    std::array<bool, 7> datePosition{};
    for (const Part part : {Part::Month, Part::Day, Part::Year, Part::Time, Part::Weekday}) {
        const int position = partPosition(layout, part);
        if (position < 1 || position > 5) continue;
        slots[static_cast<std::size_t>(position)] = static_cast<int>(part);
        if (part == Part::Month || part == Part::Day || part == Part::Year) {
            datePosition[static_cast<std::size_t>(position)] = true;
        }
    }
    // A part is made only when the layout gives it a slot.
    const auto text = [&](Part part) {
        switch (part) {
            case Part::Month:
                return monthText(date.month, format.displayFlags);
            case Part::Day:
                return (format.dateTimeFlags & kDayShown) ? std::to_string(date.day) : std::string();
            case Part::Year:
                return yearText(date.year, format);
            case Part::Time:
                return timeText(time, format.dateTimeFlags);
            case Part::Weekday:
                return weekdayText(date.weekday, format.dateTimeFlags);
        }
        return std::string();
    };
    const std::string separator = separatorOf(format.displayFlags);
    std::string out;
    for (std::size_t slot = 1; slot <= 5; ++slot) {
        if (slots[slot] == kNone) continue;
        const std::string part = text(static_cast<Part>(slots[slot]));
        if (part.empty()) continue;
        out += part;
        out += datePosition[slot] && datePosition[slot + 1] ? separator : " ";
    }
    return out;
}

// A time of day that rounded up to midnight is the midnight that starts the next day.
bool wrapMidnight(std::uint64_t& seconds) {
    if (seconds < kSecondsPerDay) return false;
    seconds = 0;
    return true;
}

// The seconds of a time display: a count of seconds for integers where the engine reads them so, otherwise the
// fraction of a day.
std::uint64_t timeSeconds(StorageType storage, double v, bool scaled, ValueModel model) {
    const bool integer = storage == StorageType::Integer || storage == StorageType::Unsigned;
    if (integer && model == ValueModel::Field) {
        const double whole = std::trunc(v);
        if (whole >= 0) return static_cast<std::uint64_t>(whole);
        const double ofDay = std::fmod(whole, static_cast<double>(kSecondsPerDay));
        return static_cast<std::uint64_t>(ofDay + kSecondsPerDay) % kSecondsPerDay;
    }
    if (integer && !scaled && v >= 1.0) return static_cast<std::uint64_t>(v);
    std::uint64_t seconds = dayFractionToSeconds(v);
    wrapMidnight(seconds);
    return seconds;
}

}  // namespace

int weekday(std::int64_t dayNumber) {
    return static_cast<int>(((dayNumber - kKnownSunday) % 7 + 7) % 7);
}

// ACM Algorithm 199, in 64 bits so that no day number of the 32-bit range overflows it.
CalendarDate gregorianFromDay(std::int64_t dayNumber) {
    CalendarDate date;
    if (dayNumber == 0) return date;
    const std::int64_t j = dayNumber - 1721119;
    const std::int64_t c = (4 * j - 1) / 146097;
    const std::int64_t d = (4 * j - 1 - 146097 * c) / 4;
    const std::int64_t y = (4 * d + 3) / 1461;
    const std::int64_t d2 = (4 * d + 3 - 1461 * y + 4) / 4;
    const std::int64_t m = (5 * d2 - 3) / 153;
    date.day = static_cast<int>(std::abs((5 * d2 - 3 - 153 * m + 5) / 5));
    date.year = 100 * c + y;
    if (m < 10) {
        date.month = static_cast<int>(std::abs(m + 3));
    } else {
        date.month = static_cast<int>(std::abs(m - 9));
        ++date.year;
    }
    return date;
}

CalendarDate dayToDate(std::int64_t dayNumber, WORD dateFlags, ValueModel model) {
    // The file counted a 29 February 1900, which never was.
    if ((dateFlags & 1) && dayNumber > kLastDayOfFebruary1900) --dayNumber;
    CalendarDate date;
    if (dayNumber >= kFirstCalendarDay) date = gregorianFromDay(dayNumber);
    if (dayNumber >= kFirstCalendarDay || model == ValueModel::Cell) date.weekday = weekday(dayNumber);
    return date;
}

DWORD dayFractionToSeconds(double days) {
    if (!std::isfinite(days)) return 0;
    double fraction = std::fmod(days, 1.0);
    if (fraction < 0) fraction += 1.0;
    const auto tenths = static_cast<DWORD>(fraction * 864000.0);
    return tenths % 10 < 5 ? tenths / 10 : (tenths + 5) / 10;
}

ClockTime splitSeconds(std::uint64_t seconds) {
    return {seconds / 3600, static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60)};
}

std::string formatDateTime(const ValueFormat& format, const ValueBytes& value, const DateBase& base, double factor,
                           ValueModel model) {
    static const std::string kDateSpam = "DateSpam";
    const std::optional<double> stored = value.asReal(format.storage);
    if (!stored) return kDateSpam;
    const double v = *stored * factor;
    if (!std::isfinite(v)) return kDateSpam;

    CalendarDate date;
    ClockTime time;
    if (static_cast<DisplayType>(format.displayType) == DisplayType::Time) {
        time = splitSeconds(timeSeconds(format.storage, v, scaleCode(format.displayFlags).scaled, model));
    } else {
        const double x = base.julianDay + v;
        if (!(x > -1.0 && x < kDayNumberLimit)) return kDateSpam;
        auto day = static_cast<std::int64_t>(x);
        if (static_cast<DisplayType>(format.displayType) == DisplayType::DateTime) {
            std::uint64_t seconds = dayFractionToSeconds(x);
            if (wrapMidnight(seconds)) ++day;
            time = splitSeconds(seconds);
        }
        date = dayToDate(day, base.flags, model);
    }
    return placeParts(date, time, format);
}

}  // namespace vistrel::grid
