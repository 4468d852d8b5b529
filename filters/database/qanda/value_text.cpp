// Number, money, date and time texts.
#include "filters/database/qanda/value_text.h"

#include <cctype>
#include <vector>

namespace vistrel::database::qanda {
namespace {

// Turns stored value strings into display text under the file's settings. Numbers and money split
// at the point and share the grouping and the cutting of decimals; dates split into year, month
// and day and are put together again by style; times are rebuilt from the hours and the text after
// the colon. The work is on strings, so long numbers lose no digits, and only months and hours go
// through parseInt.
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// The integer part with its sign in front and its digits grouped in threes.
std::string integerPart(std::string_view digits, bool grouped, const Settings& s) {
    // Signs come off first so that they do not count as digits in the grouping: -1234567 becomes
    // -1,234,567.
    std::string sign;
    while (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        sign += digits.front();
        digits.remove_prefix(1);
    }
    if (!grouped || digits.size() <= 3) return sign + std::string(digits);
    const char separator = s.decimalComma ? '.' : ',';
    std::string text = sign;
    // The first group takes what is left over from threes, 1 digit of 7, or a full 3 when nothing
    // is left over, as with 6.
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    text += digits.substr(0, first);
    for (std::size_t at = first; at < digits.size(); at += 3) {
        text += separator;
        text += digits.substr(at, 3);
    }
    return text;
}

std::string decimalsOf(std::string_view fraction, int count) {
    // Tested before the casts, since the marker is not a count. Otherwise a short fraction is
    // filled with zeros: for 2 places 5 gives 50 and 567 gives 56.
    if (count == kAllDecimals) return std::string(fraction);
    std::string text(fraction.substr(0, static_cast<std::size_t>(count)));  // cut, not rounded
    text.resize(static_cast<std::size_t>(count), '0');
    return text;
}

std::vector<std::string> dateParts(std::string_view stored) {
    std::vector<std::string> parts(1);
    for (const char c : stored) {
        // Only the first two separators split; later ones stay in the day. Missing parts come out
        // empty, so the caller can index three parts.
        if ((c == '/' || c == '-') && parts.size() < 3) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    parts.resize(3);
    return parts;
}

bool among(int value, std::initializer_list<int> values) {
    for (const int v : values) {
        if (v == value) return true;
    }
    return false;
}

std::string dropLeadingZero(std::string text) {
    if (text.size() > 1 && text[0] == '0') text.erase(0, 1);
    return text;
}

}  // namespace

// Keeps the low 16 bits at each digit, so long input cannot overflow the int: 70000 gives 4464 and
// 40000 gives -25536. Reading stops at the first character that is no digit, and text without
// digits gives 0.
SHORT parseInt(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = (value * 10 + (text[at] - '0')) & 0xFFFF;
    return static_cast<SHORT>(negative ? -value : value);
}

std::string numberText(std::string_view stored, int decimals, bool grouped, const Settings& s) {
    const std::size_t point = std::min(stored.find('.'), stored.size());
    std::string text = integerPart(stored.substr(0, point), grouped, s);
    const std::string_view fraction = point < stored.size() ? stored.substr(point + 1) : std::string_view{};
    // A number stored without a point gets no decimals, whatever the field asks for: with 2
    // decimals 12 stays 12, while 12.5 becomes 12.50.
    if (decimals > 0 && point < stored.size()) text += (s.decimalComma ? ',' : '.') + decimalsOf(fraction, decimals);
    return text;
}

std::string moneyText(std::string_view stored, bool grouped, const Settings& s) {
    const std::size_t point = std::min(stored.find('.'), stored.size());
    std::string amount = integerPart(stored.substr(0, point), grouped, s);
    // Unlike numbers, money is filled up even without a stored point: 1234 with 2 decimals and
    // grouping becomes 1,234.00. A place other than 1 or 2 shows no symbol.
    if (s.moneyDecimals > 0) {
        const std::string_view fraction = point < stored.size() ? stored.substr(point + 1) : std::string_view{};
        amount += (s.decimalComma ? ',' : '.') + decimalsOf(fraction, s.moneyDecimals);
    }
    const std::string symbol(1, s.currency);
    const std::string blank = s.currencyBlank ? " " : "";
    if (s.currencyPlace == 1) return symbol + blank + amount;
    if (s.currencyPlace == 2) return amount + blank + symbol;
    return amount;
}

// From 1994/03/05 style 1 makes Mar 5, 1994, style 3 makes 3/5/94 and style 17 makes 05.03.94.
std::string dateText(std::string_view stored, const Settings& s) {
    const int d = s.dateStyle;
    std::vector<std::string> parts = dateParts(stored);
    std::string year = parts[0].substr(0, 6), month = parts[1], day = parts[2];
    const bool named = among(d, {1, 2, 11, 12});
    if (named || among(d, {3, 4, 5, 6, 13, 14})) day = dropLeadingZero(day);
    if (among(d, {3, 4, 5, 6, 13, 14})) month = dropLeadingZero(month);
    if (named) {
        // Only months 1 to 12 have names; another month shows as stored.
        const int m = parseInt(month);
        if (m >= 1 && m <= 12) month = d <= 2 ? std::string(kMonths[m - 1], 3) : kMonths[m - 1];
    }
    if (among(d, {3, 4, 7, 8, 13, 15, 17}) && year.size() >= 2 && year.compare(0, 2, "19") == 0) year = year.substr(2);
    if (d == 1 || d == 11) return month + " " + day + ", " + year;
    if (d == 2 || d == 12) return day + " " + month + " " + year;
    if (among(d, {4, 6, 8, 10})) return day + "/" + month + "/" + year;
    if (d == 17 || d == 18) return day + "." + month + "." + year;
    if (d == 19) return year + "-" + month + "-" + day;
    if (d == 20) return year + "/" + month + "/" + day;
    // The remaining styles put the month first. A style without a case of its own ends here too,
    // with a slash up to 10 and a dash above.
    const char separator = d <= 10 ? '/' : '-';
    return month + separator + day + separator + year;
}

// In style 1 a stored 13:05 becomes 1:05 pm, 00:30 becomes 12:30 am, 12:00 becomes 12:00 N and
// 24:00 becomes 12:00 M. Style 3 gives 13.05. The hours are printed as a number, so 09:05 loses
// its leading zero.
std::string timeText(std::string_view stored, const Settings& s) {
    const std::size_t colon = std::min(stored.find(':'), stored.size());
    const int storedHours = parseInt(stored.substr(0, colon));
    const std::string rest(colon < stored.size() ? stored.substr(colon + 1) : std::string_view{});
    const bool twelve = s.timeStyle == 1;
    int hours = storedHours;
    if (twelve && hours == 0) hours = 12;
    if (twelve && hours > 12) hours -= 12;
    std::string text = std::to_string(hours) + (s.timeStyle == 3 ? "." : ":") + rest;
    if (!twelve) return text;
    const bool onTheHour = stored.size() >= 2 && stored.substr(stored.size() - 2) == "00";
    // The suffix goes by the stored hours, because the shown ones have already been folded to 1 to
    // 12.
    if ((storedHours == 12 || storedHours == 24) && onTheHour) return text + (storedHours == 12 ? " N" : " M");
    return text + (storedHours < 12 ? " am" : " pm");
}

}  // namespace vistrel::database::qanda
