// The control-word lexer.
//
// A control word is a backslash, up to seven kept letters (lower-cased), an optional signed number and one
// delimiter. Parameters are signed 16-bit values, so digits accumulate with 16-bit wrapping, as the writers of
// the format assumed. Only a space, CR or LF delimiter belongs to the word: anything else ("\b0," or "\par}")
// is ordinary input, so no text is lost after a word.
#include "filters/wordproc/rtf/lexer.h"

namespace vistrel::rtf {
namespace {

constexpr int kMaxNumberLength = 7;  // characters of a number that count, its sign included

bool isLetter(int b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}
bool isDigit(int b) {
    return b >= '0' && b <= '9';
}
bool isDelimiterTaken(int b) {
    return b == ' ' || b == '\r' || b == '\n';
}

// Hexadecimal digits as the format's readers took them: a byte that is not one counts as its value less '0'.
int hexDigit(int b) {
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return b - '0';
}

// Ends a word or number: a space, CR or LF is part of it, any other byte is read again.
void endControl(frame::Input& in, int b) {
    if (b >= 0 && !isDelimiterTaken(b)) in.unget();
}

// The number that follows a word; the first character is a digit or '-'.
void readNumber(frame::Input& in, int first, Control& c) {
    bool negative = first == '-';
    std::uint16_t value = negative ? 0 : static_cast<std::uint16_t>(first - '0');
    int kept = 1;
    int b = in.get();
    for (; isDigit(b); b = in.get()) {
        if (kept++ < kMaxNumberLength) value = static_cast<std::uint16_t>(value * 10 + (b - '0'));
    }
    endControl(in, b);
    if (negative) value = static_cast<std::uint16_t>(-value);
    c.hasNumber = true;
    c.number = static_cast<SHORT>(value);
}

void readWord(frame::Input& in, int first, Control& c) {
    int length = 0;
    int b = first;
    for (; isLetter(b); b = in.get()) {
        if (length < kMaxWordLength) c.word[length++] = static_cast<char>(b | 0x20);
    }
    c.word[length] = 0;
    c.kind = ControlKind::Word;
    if (isDigit(b) || b == '-') {
        readNumber(in, b, c);
    } else {
        endControl(in, b);
    }
}

Control symbol(ControlKind kind, BYTE value = 0) {
    Control c;
    c.kind = kind;
    c.value = value;
    return c;
}

Control word(const char* text) {
    Control c;
    c.kind = ControlKind::Word;
    for (int i = 0; text[i] && i < kMaxWordLength; ++i) c.word[i] = text[i];
    return c;
}

Control hexCharacter(frame::Input& in) {
    const int high = in.get();
    if (high < 0) return {};
    const int low = in.get();
    if (low < 0) return {};
    return symbol(ControlKind::Hex, static_cast<BYTE>(hexDigit(high) * 16 + hexDigit(low)));
}

}  // namespace

Control readControl(frame::Input& in) {
    const int b = in.get();
    if (isLetter(b)) {
        Control c;
        readWord(in, b, c);
        return c;
    }
    switch (b) {
        case '{':
        case '}':
        case '\\':
            return symbol(ControlKind::Literal, static_cast<BYTE>(b));
        case '\'':
            return hexCharacter(in);
        case '*':
            return symbol(ControlKind::Destination);
        case '~':
            return symbol(ControlKind::HardSpace);
        case '_':
            return symbol(ControlKind::HardHyphen);
        case '-':
            return word("-");
        case '\r':
        case '\n':
            return word("par");
        default:
            break;
    }
    if (isDigit(b)) {
        Control c;
        readNumber(in, b, c);  // a number without a word, which matches nothing
        c.kind = ControlKind::None;
        return c;
    }
    return {};  // any other control symbol is dropped; the end of the file stays the end
}

WORD readUnsigned(frame::Input& in) {
    std::uint16_t value = 0;
    int b = in.get();
    for (; isDigit(b); b = in.get()) value = static_cast<std::uint16_t>(value * 10 + (b - '0'));
    if (b >= 0) in.unget();
    return value;
}

void skipGroup(frame::Input& in) {
    long depth = 1;
    for (int b = in.get(); b >= 0; b = in.get()) {
        if (b == '\\') {
            if (in.get() < 0) return;
        } else if (b == '{') {
            ++depth;
        } else if (b == '}' && --depth == 0) {
            return;
        }
    }
}

}  // namespace vistrel::rtf
