/*
 * Makes text and font names fit for RTF or tagged output, byte by byte, by escaping or dropping
 * what the format would read as syntax.
 */
#include "engines/common/escapes.h"

namespace vistrel {

void appendRtfChar(std::string& out, BYTE c) {
    // Small hex digits: some readers take no others.
    static constexpr char kHex[] = "0123456789abcdef";
    if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x80) {
        // Byte 0xE9 becomes \'e9; control characters, line breaks included, take this form too.
        out += "\\'";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    } else {
        out += static_cast<char>(c);
    }
}

void appendRtfText(std::string& out, std::string_view text) {
    for (const char c : text) appendRtfChar(out, static_cast<BYTE>(c));
}

std::string rtfFaceName(std::string_view face) {
    std::string out;
    for (const char c : face) {
        // A semicolon ends a font table entry in RTF, so it is dropped.
        if (c != ';') appendRtfChar(out, static_cast<BYTE>(c));
    }
    return out;
}

std::string tagFaceName(std::string_view face, bool dropComma) {
    std::string out;
    for (const char c : face) {
        if (c == '<' || c == '>' || (dropComma && c == ',') || static_cast<BYTE>(c) < 0x20) continue;
        out += c;
    }
    return out;
}

}  // namespace vistrel
