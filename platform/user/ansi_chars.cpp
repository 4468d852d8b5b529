// Letters and cases of ANSI text (Windows-1252): besides A-Z the accented capitals C0-DE (not D7) pair with
// E0-FE (not F7), and Š Œ Ž Ÿ with š œ ž ÿ; ß, µ, ª and º are letters without a pair.
#include "platform/user/user.h"

namespace vistrel {

namespace {

unsigned char code(char c) {
    return static_cast<unsigned char>(c);
}

// The other case of a letter, or the character itself.
unsigned char otherCase(unsigned char c, bool toUpper) {
    if (toUpper) {
        if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
        if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 16);
        if (c == 0xFF) return 0x9F;
    } else {
        if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
        if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
        if (c == 0x9F) return 0xFF;
    }
    return c;
}

}  // namespace

BOOL IsCharUpper(char c) {
    return otherCase(code(c), false) != code(c);
}

BOOL IsCharLower(char c) {
    return otherCase(code(c), true) != code(c);
}

BOOL IsCharAlpha(char c) {
    const unsigned char u = code(c);
    return IsCharUpper(c) || IsCharLower(c) || u == 0xDF || u == 0xB5 || u == 0xAA || u == 0xBA;
}

BOOL IsCharAlphaNumeric(char c) {
    return IsCharAlpha(c) || (c >= '0' && c <= '9');
}

UINT AnsiUpperBuff(char* text, UINT count) {
    for (UINT i = 0; text && i < count; ++i) text[i] = static_cast<char>(otherCase(code(text[i]), true));
    return count;
}

UINT AnsiLowerBuff(char* text, UINT count) {
    for (UINT i = 0; text && i < count; ++i) text[i] = static_cast<char>(otherCase(code(text[i]), false));
    return count;
}

}  // namespace vistrel
