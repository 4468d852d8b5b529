// Q&A values as text, in the file's own settings: numbers and money grouped and with their decimals, dates and
// times in the chosen styles.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/types.h"

namespace vistrel::database::qanda {

struct Settings {
    char currency = '$';
    BYTE currencyPlace = 1;  // 1 in front, 2 behind
    bool currencyBlank = false;
    int moneyDecimals = 2;
    bool decimalComma = false;
    BYTE timeStyle = 0;
    BYTE dateStyle = 0;
};

inline constexpr int kAllDecimals = 127;

// A number stored as digits with a point: its integer part, grouped in threes when asked, and exactly the
// decimals asked for (all stored ones for kAllDecimals), when the stored text has any.
std::string numberText(std::string_view stored, int decimals, bool grouped, const Settings& s);
std::string moneyText(std::string_view stored, bool grouped, const Settings& s);
// A date stored as year, month and day, with '/' or '-' between them.
std::string dateText(std::string_view stored, const Settings& s);
// A time stored as hours, ':' and what follows.
std::string timeText(std::string_view stored, const Settings& s);
// Decimal conversion: leading blanks skipped, an optional sign.
SHORT parseInt(std::string_view text);

}  // namespace vistrel::database::qanda
