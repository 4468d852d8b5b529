// The code table of the 6.0 document area: what each byte class means, the lengths of the fixed-length
// functions, the keys of the variable-length functions the filter acts on, and the character sets.
#pragma once

#include <array>

#include "platform/kernel/types.h"

namespace vistrel::wp6 {

// Variable-length functions: group code, subgroup, WORD total length, flags, optional prefix ids, data, and
// the group code again. The function is known by its key, group × 256 + subgroup.
enum class Group : BYTE {
    EndOfLine = 0xD0,
    Page = 0xD1,
    Column = 0xD2,
    Paragraph = 0xD3,
    Character = 0xD4,
    Style = 0xDD,
    Box = 0xDF,
    Tab = 0xE0,
};

constexpr WORD key(Group group, BYTE subgroup) {
    return static_cast<WORD>((static_cast<unsigned>(group) << 8) | subgroup);
}

inline constexpr BYTE kFirstVariable = 0xD0, kFirstFixed = 0xF0;
inline constexpr BYTE kPrefixIdsPresent = 0x80, kSkipWhole = 0x40;
inline constexpr std::size_t kVariableHeader = 4;  // group, subgroup, WORD length

// Total lengths of the fixed-length functions F0 to FF, both code bytes included; FF has none.
inline constexpr std::array<BYTE, 16> kFixedLength = {4, 5, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 8, 8, 0};

enum class Fixed : BYTE { ExtendedChar = 0xF0, Undo = 0xF1, AttributeOn = 0xF2, AttributeOff = 0xF3 };
inline constexpr BYTE kUndoBegin = 0, kUndoEnd = 1;

// What the filter does for a code. Single-byte functions and variable-length keys both map to these.
enum class Action : BYTE {
    Ignore,
    Space,
    HardSpace,
    OptionalHyphen,
    HardHyphen,
    ParagraphEnd,
    PageEnd,
    TableCell,
    TableRow,
    TableRowPageEnd,
    TableEnd,
    TopMargin,
    PageWidth,
    LeftMargin,
    RightMargin,
    LineHeight,
    SpacingFactor,
    TabSet,
    Justification,
    SpaceAfter,
    FirstLineIndent,
    LeftIndent,
    RightIndent,
    DecimalChar,
    UnderlineMode,
    HorizontalPosition,
    VerticalPosition,
    Font,
    FontSize,
    Leader,
    TableDefinition,
    TableBegin,
    ColumnDefinition,
    HiddenOn,
    HiddenOff,
    IgnoreLineEnds,
    HonourLineEnds,
    Box,
    Line,
    MarginRelease,
    OtherTab,
    Tab,
    Indent,
    LeftRightIndent,
    Centre,
    FlushRight,
};

// Single-byte functions 0x80 to 0xCF.
Action singleAction(BYTE code);
// Variable-length functions by key; Ignore for all others.
Action variableAction(WORD key);

// Codes 1 to 32 are characters of a default extended set.
extern const std::array<BYTE, 32> kDefaultSet;
// The ANSI form of character `number` of character set `set`, or 0 when it has none.
BYTE ansiOf(unsigned set, unsigned number);
// The font that draws a character set, or null for sets that the filter cannot draw.
const char* setFontName(unsigned set);

}  // namespace vistrel::wp6
