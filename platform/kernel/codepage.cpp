// Code page tables: Windows-1252 and code page 437 by their Unicode code points.
#include "platform/kernel/codepage.h"

#include <array>

#include "vistrel/ansi.h"

namespace vistrel {
namespace {

// Code page 437 0x80-0xFF.
constexpr char16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The ANSI byte for a code point, or 0 when Windows-1252 has none.
BYTE ansiOf(char32_t u) {
    // In these ranges Windows-1252 bytes equal their code points; only 0x80 to 0x9F need the
    // search below, for example for U+0192, which sits at 0x83.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<BYTE>(u);
    for (int i = 0x80; i < 0xA0; ++i) {
        if (AnsiToUnicode(static_cast<BYTE>(i)) == u) return static_cast<BYTE>(i);
    }
    return 0;
}

// What Windows-1252 shows in place of a character it lacks.
BYTE nearestAnsi(char32_t u) {
    if (u >= 0x2500 && u <= 0x257F) {
        static constexpr char16_t horizontal[] = {0x2500, 0x2550};
        static constexpr char16_t vertical[] = {0x2502, 0x2551};
        for (char16_t h : horizontal) {
            if (u == h) return '-';
        }
        for (char16_t v : vertical) {
            if (u == v) return '|';
        }
        // Only the plain single and double lines keep their direction; corners and junctions, such
        // as U+2557, all become a plus sign.
        return '+';
    }
    if (u >= 0x2580 && u <= 0x259F) return '#';
    switch (u) {
        case 0x03B1:
            return 'a';
        case 0x03B4:
            return 'd';
        case 0x03B5:
            return 'e';
        case 0x03C0:
            return 'p';
        case 0x03C3:
            return 's';
        case 0x03C4:
            return 't';
        case 0x03C6:
            return 'f';
        case 0x0393:
            return 'G';
        case 0x0398:
            return 'T';
        case 0x03A3:
            return 'S';
        case 0x03A6:
            return 'F';
        case 0x03A9:
            return 'O';
        case 0x2219:
            // The middle dot U+00B7 has this same byte, so OEM 0xF9 and 0xFA both become 0xB7,
            // while the way back gives 0xFA.
            return 0xB7;
        case 0x221A:
            return 'v';
        case 0x2248:
            return '=';
        case 0x2261:
            return '=';
        case 0x2264:
            return '<';
        case 0x2265:
            return '>';
        case 0x207F:
            return 'n';
        case 0x20A7:
            return 'P';
        case 0x25A0:
            return 0xA6;
        default:
            return '?';
    }
}

// Both directions are filled in one pass over the OEM bytes, with the ASCII half mapping to
// itself.
struct Tables {
    std::array<BYTE, 256> oemToAnsi{};
    std::array<BYTE, 256> ansiToOem{};
    Tables() {
        for (int c = 0; c < 256; ++c) ansiToOem[c] = '?';
        for (int c = 0; c < 128; ++c) {
            oemToAnsi[c] = static_cast<BYTE>(c);
            ansiToOem[c] = static_cast<BYTE>(c);
        }
        for (int c = 128; c < 256; ++c) {
            const char32_t u = kOemHigh[c - 128];
            const BYTE a = ansiOf(u);
            oemToAnsi[c] = a ? a : nearestAnsi(u);
            // Only exact matches are entered in reverse. OEM 0x80 is U+00C7, so 0xC7 leads back to
            // 0x80, but OEM 0xC9 becomes a plus sign and the plus sign stays itself. Without the
            // test, characters with no ANSI byte would overwrite the entry for byte 0.
            if (a) ansiToOem[a] = static_cast<BYTE>(c);
        }
    }
};

// Built on the first conversion and only read afterwards.
const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

void OemToAnsiBuff(const char* oem, char* ansi, std::size_t count) {
    const auto& map = tables().oemToAnsi;
    // The cast to BYTE matters where char is signed, as bytes from 0x80 up would give negative
    // indexes. Each byte depends only on the one at its own position, which is why converting in
    // place works. A zero byte maps to itself and doesn't end the loop; count alone does.
    for (std::size_t i = 0; i < count; ++i) ansi[i] = static_cast<char>(map[static_cast<BYTE>(oem[i])]);
}

// Converting to OEM and back can lose characters, since each one without an OEM byte has already
// become a question mark.
void AnsiToOemBuff(const char* ansi, char* oem, std::size_t count) {
    const auto& map = tables().ansiToOem;
    for (std::size_t i = 0; i < count; ++i) oem[i] = static_cast<char>(map[static_cast<BYTE>(ansi[i])]);
}

}  // namespace vistrel
