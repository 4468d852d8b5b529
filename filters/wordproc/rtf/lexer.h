// The control-word lexer: what follows a backslash in an RTF file.
#pragma once

#include <cstdint>

#include "filters/frame/input.h"

namespace vistrel::rtf {

enum class ControlKind : std::uint8_t {
    None,         // a control symbol that means nothing here, or the end of the file
    Word,         // letters, perhaps with a number: \b0, \fs24; also \- and a backslash before a line end
    Literal,      // \{, \} or \\: the character itself
    Hex,          // \'hh: a character by its code
    HardSpace,    // \~
    HardHyphen,   // \_
    Destination,  // \*: the rest of the group is skipped
};

inline constexpr int kMaxWordLength = 7;  // letters beyond the seventh are read and dropped

struct Control {
    ControlKind kind = ControlKind::None;
    char word[kMaxWordLength + 1] = {};  // lower case, NUL-ended
    bool hasNumber = false;
    LONG number = 0;
    BYTE value = 0;  // the character of a Literal or Hex
};

// Reads the control that follows a backslash. The byte that ends a word or its number is taken when it is a
// space, CR or LF, and is otherwise left to be read as ordinary input.
Control readControl(frame::Input& in);

// Decimal digits as an unsigned 16-bit value (0 when none follow); the first byte that is not a digit is left.
WORD readUnsigned(frame::Input& in);

// Skips the rest of a group whose opening brace has been read, counting braces and passing over the byte after
// every backslash, until the group closes or the file ends.
void skipGroup(frame::Input& in);

}  // namespace vistrel::rtf
