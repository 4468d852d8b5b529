// User-defined formats: a picture string whose first letter says number (N) or date and time (T), read into
// the display fields. The details word records the order of the date's parts: each part found takes the next
// of five positions.
#include <cctype>

#include "filters/sheet/qpw/qpw_filter.h"

namespace vistrel::qpw {
namespace {

enum class Mode { None, Number, DateTime };
// Each value is the shift of a three-bit field in the details word, wide enough for the positions
// 1 to 5 that order() stores.
enum Part : unsigned { kWeekday = 0, kMonth = 3, kDay = 6, kYear = 9, kHour = 12 };

// Walks the picture once, from left to right. When a handler runs, k_ already stands behind its
// character, so peek() shows the one after it; a handler that recognises a longer word moves k_
// over the rest.
class PictureReader {
public:
    explicit PictureReader(std::string_view s) : s_(s) {}

    // A semicolon outside quotation marks ends the reading. A picture that is empty or has no mode
    // letter gives a Format of zeros.
    Format read() {
        while (k_ < s_.size()) {
            const char c = s_[k_++];
            if (c == ';') break;
            step(c);
        }
        return f_;
    }

private:
    char peek(std::size_t ahead = 0) const { return k_ + ahead < s_.size() ? s_[k_ + ahead] : '\0'; }
    static bool is(char c, char letter) { return std::tolower(static_cast<unsigned char>(c)) == letter; }
    bool takeIf(char letter) {
        if (!is(peek(), letter)) return false;
        ++k_;
        return true;
    }
    void order(Part part) {
        // For "TMM/DD/YY" the month adds 1 << 3, the day 2 << 6 and the year 3 << 9, so details
        // becomes 8 + 128 + 1536 = 1672. After the fifth part the position stays at 5.
        f_.details = static_cast<WORD>(f_.details | ((position_ + 1) << part));
        if (position_ < 4) ++position_;
    }
    void month() {
        f_.displayFlags |= 0x4100;
        order(kMonth);
    }
    void minutes() { f_.dateTimeFlags |= 2; }

    void step(char c) {
        if (is(c, 'n')) {
            mode_ = Mode::Number;
        } else if (is(c, 't')) {
            mode_ = Mode::DateTime;
            f_.displayType = 5;
        } else if (c == '"' || c == '\'') {
            while (k_ < s_.size() && s_[k_] != '"' && s_[k_] != '\'') ++k_;
            // Passes the closing mark, which would otherwise open a new quoted run; an unclosed
            // quote has already reached the end.
            if (k_ < s_.size()) ++k_;
        } else if (mode_ == Mode::Number) {
            number(c);
        } else if (mode_ == Mode::DateTime) {
            dateTime(c);
        }
    }

    void number(char c) {
        if (c == '$') f_.displayType = 1;
        if (c == '%') f_.displayType = 2;
        if (is(c, 'e')) f_.displayType = 3;
        if (c == ',') f_.displayFlags |= 8;
        if (c == '.') {
            while (peek() == '0' || peek() == '9') {
                ++f_.details;
                ++k_;
            }
        }
        if (is(c, 'h')) {
            order(kHour);
            hour_ = true;
            takeIf('h');
        } else if (is(c, 'y')) {
            year();
        } else if (is(c, 's')) {
            seconds();
        }
    }

    void dateTime(char c) {
        if (c == '.') {
            f_.displayFlags |= 0x400;
        } else if (is(c, 'd')) {
            f_.dateTimeFlags |= 0x20;
            order(kDay);
            takeIf('d');
        } else if (is(c, 'h')) {
            order(kHour);
            hour_ = true;
            takeIf('h');
        } else if (is(c, 'm')) {
            monthOrMinutes();
        } else if (is(c, 'w')) {
            weekday();
        } else if (is(c, 'y')) {
            year();
        } else if (is(c, 's')) {
            seconds();
        } else if (c == 'A' && k_ + 2 < s_.size() + 0 && is(peek(), 'm') && is(peek(2), 'm')) {
            k_ += 3;
            // Adds bit 8 to the minutes or seconds flag set so far, so it has to come behind those
            // parts: "THH:MM:SS AMPM" goes from 4 to 12.
            if (f_.dateTimeFlags & 4) {
                f_.dateTimeFlags = static_cast<WORD>((f_.dateTimeFlags & ~4) | 0x0C);
            } else if (f_.dateTimeFlags & 2) {
                f_.dateTimeFlags = static_cast<WORD>((f_.dateTimeFlags & ~2) | 0x0A);
            }
        }
    }

    // "Mi" gives minutes and "Mo", "Mon" or "Month" a month; a bare M or MM gives minutes once an
    // hour has been seen, otherwise a month.
    void monthOrMinutes() {
        if (takeIf('i')) return minutes();
        if (is(peek(), 'o')) {
            ++k_;
            if (is(peek(), 'n') && is(peek(1), 't')) {
                // The letters are consumed here because step() would take the n or t for a mode
                // letter. If the string ends after the t, k_ moves by two so as not to pass the
                // end.
                k_ += peek(2) ? 3 : 2;
                f_.displayFlags |= 0x1800;
                order(kMonth);
            } else if (is(peek(), 'n')) {
                ++k_;
                f_.displayFlags |= 0x2800;
                order(kMonth);
            } else {
                month();
            }
            return;
        }
        if (takeIf('m')) {
            if (is(peek(), 'o') || !hour_) return month();
            return minutes();
        }
        if (hour_) return minutes();
        month();
    }

    void weekday() {
        if (is(peek(), 'd')) {
            f_.dateTimeFlags |= 0x80;
        } else if (is(peek(), 'e')) {
            f_.dateTimeFlags |= 0x40;
        } else {
            return;
        }
        f_.displayFlags |= 0x800;
        order(kWeekday);
        while (k_ < s_.size() && !is(s_[k_], 'y')) ++k_;
    }

    void year() {
        std::size_t run = 1;
        while (is(peek(), 'y')) {
            ++run;
            ++k_;
        }
        if (run > 2) {
            f_.displayFlags |= 0x8000;
        } else {
            f_.dateTimeFlags |= 1;
        }
        order(kYear);
    }

    void seconds() {
        takeIf('s');
        // Seconds replace the minutes flag: "THH:MM:SS" goes from 2 to 4. Without an hour before
        // them they change nothing.
        if (hour_) f_.dateTimeFlags = static_cast<WORD>((f_.dateTimeFlags & ~2) | 4);
    }

    std::string_view s_;
    std::size_t k_ = 0;
    Mode mode_ = Mode::None;
    unsigned position_ = 0;
    bool hour_ = false;
    Format f_;
};

}  // namespace

Format parseUserFormat(std::string_view picture) {
    return PictureReader(picture).read();
}

}  // namespace vistrel::qpw
