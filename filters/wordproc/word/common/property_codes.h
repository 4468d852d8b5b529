// Property lists of the Word formats: a code byte, then an operand whose size the code fixes or whose first
// bytes give. Each filter keeps its own table of sizes, built here from lists of codes, and the character
// values that Word's lists share.
#pragma once

#include <array>
#include <initializer_list>

#include "platform/kernel/types.h"

namespace vistrel::word {

// How the size of a code's operand is known: fixed by the code, given by a count byte or a length word in
// front of it, or read in place (a tab change, whose counts give its size).
enum class Operand : BYTE { Fixed, CountByte, TabChange, LengthWord, ShadingList };

struct OperandSize {
    Operand kind = Operand::Fixed;
    BYTE size = 0;  // bytes of a fixed operand; the least a counted one must hold
};

// The operand size of every code, 0 bytes for a code that is not listed.
class OperandTable {
public:
    constexpr OperandTable& fixed(std::initializer_list<int> codes, BYTE size) {
        for (int c : codes) at(c) = {Operand::Fixed, size};
        return *this;
    }
    constexpr OperandTable& range(int first, int last, BYTE size) {
        for (int c = first; c <= last; ++c) at(c) = {Operand::Fixed, size};
        return *this;
    }
    constexpr OperandTable& counted(std::initializer_list<int> codes, Operand kind) {
        for (int c : codes) at(c) = {kind, 0};
        return *this;
    }
    constexpr OperandSize operator[](BYTE code) const { return sizes_[code]; }

private:
    constexpr OperandSize& at(int code) { return sizes_[static_cast<BYTE>(code)]; }

    std::array<OperandSize, 256> sizes_{};
};

enum class Underline : BYTE { None, Single, Word, Double, Dotted };
enum class Position : BYTE { Normal, Superscript, Subscript };

// The underline of a property code's operand: any value not listed is a single line.
constexpr Underline underlineOf(BYTE value) {
    switch (value) {
        case 0:
            return Underline::None;
        case 2:
            return Underline::Word;
        case 3:
            return Underline::Double;
        case 4:
            return Underline::Dotted;
        default:
            return Underline::Single;
    }
}

// A raise in half points: up to 127 raises, above lowers.
constexpr Position positionOf(BYTE value) {
    if (value == 0) return Position::Normal;
    return value < 128 ? Position::Superscript : Position::Subscript;
}

}  // namespace vistrel::word
