// The characters that the bytes of a face stand for: ANSI, except in a symbol face, whose bytes stand for the
// signs it draws in their places.
#pragma once

#include <string>

namespace vistrel::drivers {

// Symbol is the one symbol face the drawing layer knows.
bool IsSymbolFace(const std::string& face);

// The character byte c stands for in the face; in a symbol face, a byte without a sign of its own stands for
// its ANSI character.
char32_t FaceCharacter(const std::string& face, unsigned char c);

}  // namespace vistrel::drivers
