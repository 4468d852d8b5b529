/* ANSI text, as the system gives it, is Windows-1252. Converting it for a Linux caller. */
#ifndef VISTREL_ANSI_H
#define VISTREL_ANSI_H

#ifdef __cplusplus
#include <cstddef>
#include <string>

namespace vistrel {

/* The Unicode code point of an ANSI byte; the five bytes that Windows-1252 leaves undefined give U+FFFD. */
constexpr char32_t AnsiToUnicode(unsigned char ansi) {
    constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (ansi < 0x80 || ansi >= 0xA0) return ansi;
    const char16_t u = kHigh[ansi - 0x80];
    return u ? u : 0xFFFD;
}

inline void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

/* Appends ANSI text as UTF-8. */
inline void AppendAnsiAsUtf8(std::string& out, const char* ansi, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(ansi[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            AppendUtf8(out, AnsiToUnicode(b));
        }
    }
}

}  // namespace vistrel
#endif

#endif
