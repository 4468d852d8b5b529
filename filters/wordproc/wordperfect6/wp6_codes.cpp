// The code table and character sets of the 6.0 document area.
#include <cstddef>

#include "filters/wordproc/wordperfect6/wp6_format.h"

namespace vistrel::wp6 {
namespace {

// Both ends belong to the range. The keys must be packed as variable() builds them, group in the
// high byte and subgroup in the low one, so that a range of subgroups is a plain numeric range.
struct KeyRange {
    WORD first, last;
    Action action;
};

constexpr WORD k(Group g, BYTE s) {
    return key(g, s);
}

// The first match wins, but the ranges do not overlap, so their order carries no meaning; a new
// range must keep that. Subgroups in the gaps, such as 0x14 to 0x16 of EndOfLine, come out as
// Ignore, and the caller has by then read past the whole function.
constexpr KeyRange kVariableActions[] = {
    {k(Group::EndOfLine, 0x01), k(Group::EndOfLine, 0x03), Action::Space},
    {k(Group::EndOfLine, 0x04), k(Group::EndOfLine, 0x07), Action::ParagraphEnd},
    {k(Group::EndOfLine, 0x08), k(Group::EndOfLine, 0x09), Action::PageEnd},
    {k(Group::EndOfLine, 0x0A), k(Group::EndOfLine, 0x0A), Action::TableCell},
    {k(Group::EndOfLine, 0x0B), k(Group::EndOfLine, 0x0D), Action::TableRow},
    {k(Group::EndOfLine, 0x0E), k(Group::EndOfLine, 0x10), Action::TableRowPageEnd},
    {k(Group::EndOfLine, 0x11), k(Group::EndOfLine, 0x13), Action::TableEnd},
    {k(Group::EndOfLine, 0x17), k(Group::EndOfLine, 0x19), Action::ParagraphEnd},
    {k(Group::EndOfLine, 0x1A), k(Group::EndOfLine, 0x1C), Action::PageEnd},
    {k(Group::Page, 0x00), k(Group::Page, 0x00), Action::TopMargin},
    {k(Group::Page, 0x11), k(Group::Page, 0x11), Action::PageWidth},
    {k(Group::Column, 0x00), k(Group::Column, 0x00), Action::LeftMargin},
    {k(Group::Column, 0x01), k(Group::Column, 0x01), Action::RightMargin},
    {k(Group::Paragraph, 0x00), k(Group::Paragraph, 0x00), Action::LineHeight},
    {k(Group::Paragraph, 0x01), k(Group::Paragraph, 0x01), Action::SpacingFactor},
    {k(Group::Paragraph, 0x04), k(Group::Paragraph, 0x04), Action::TabSet},
    {k(Group::Paragraph, 0x05), k(Group::Paragraph, 0x05), Action::Justification},
    {k(Group::Paragraph, 0x0A), k(Group::Paragraph, 0x0A), Action::SpaceAfter},
    {k(Group::Paragraph, 0x0B), k(Group::Paragraph, 0x0B), Action::FirstLineIndent},
    {k(Group::Paragraph, 0x0C), k(Group::Paragraph, 0x0C), Action::LeftIndent},
    {k(Group::Paragraph, 0x0D), k(Group::Paragraph, 0x0D), Action::RightIndent},
    {k(Group::Character, 0x00), k(Group::Character, 0x00), Action::DecimalChar},
    {k(Group::Character, 0x02), k(Group::Character, 0x02), Action::UnderlineMode},
    {k(Group::Character, 0x04), k(Group::Character, 0x04), Action::HorizontalPosition},
    {k(Group::Character, 0x05), k(Group::Character, 0x05), Action::VerticalPosition},
    {k(Group::Character, 0x1A), k(Group::Character, 0x1A), Action::Font},
    {k(Group::Character, 0x1B), k(Group::Character, 0x1B), Action::FontSize},
    {k(Group::Character, 0x1E), k(Group::Character, 0x1E), Action::Leader},
    {k(Group::Character, 0x2A), k(Group::Character, 0x2A), Action::TableDefinition},
    {k(Group::Character, 0x2B), k(Group::Character, 0x2B), Action::TableBegin},
    {k(Group::Character, 0x2C), k(Group::Character, 0x2C), Action::ColumnDefinition},
    {k(Group::Character, 0x42), k(Group::Character, 0x42), Action::HiddenOn},
    {k(Group::Character, 0x43), k(Group::Character, 0x43), Action::HiddenOff},
    {k(Group::Style, 0x08), k(Group::Style, 0x08), Action::IgnoreLineEnds},
    {k(Group::Style, 0x09), k(Group::Style, 0x09), Action::HonourLineEnds},
    {k(Group::Box, 0x00), k(Group::Box, 0x02), Action::Box},
    {k(Group::Box, 0x03), k(Group::Box, 0x03), Action::Line},
    {k(Group::Tab, 0x00), k(Group::Tab, 0x03), Action::MarginRelease},
    {k(Group::Tab, 0x08), k(Group::Tab, 0x0B), Action::OtherTab},
    {k(Group::Tab, 0x10), k(Group::Tab, 0x13), Action::Tab},
    {k(Group::Tab, 0x30), k(Group::Tab, 0x33), Action::Indent},
    {k(Group::Tab, 0x38), k(Group::Tab, 0x3B), Action::LeftRightIndent},
    {k(Group::Tab, 0x40), k(Group::Tab, 0x40), Action::Centre},
    {k(Group::Tab, 0x48), k(Group::Tab, 0x48), Action::Centre},
    {k(Group::Tab, 0x50), k(Group::Tab, 0x53), Action::Tab},
    {k(Group::Tab, 0x80), k(Group::Tab, 0x80), Action::FlushRight},
    {k(Group::Tab, 0x90), k(Group::Tab, 0x93), Action::Tab},
    {k(Group::Tab, 0xD0), k(Group::Tab, 0xD3), Action::Tab},
};

// Like KeyRange, with both ends included, for functions that are a single byte and carry no data.
struct ByteRange {
    BYTE first, last;
    Action action;
};

// These actions reach act() with a null function. An action that needs function data would be
// dropped there without effect, so list only those that act() handles itself. Codes in the gaps,
// such as 0xBA to 0xBC, are ignored.
constexpr ByteRange kSingleActions[] = {
    {0x80, 0x80, Action::Space},        {0x81, 0x81, Action::HardSpace},      {0x82, 0x83, Action::OptionalHyphen},
    {0x84, 0x84, Action::HardHyphen},   {0x85, 0x85, Action::OptionalHyphen}, {0xB4, 0xB5, Action::PageEnd},
    {0xB6, 0xB9, Action::ParagraphEnd}, {0xBD, 0xBF, Action::TableEnd},       {0xC0, 0xC5, Action::TableRow},
    {0xC6, 0xC6, Action::TableCell},    {0xC7, 0xC8, Action::PageEnd},        {0xC9, 0xC9, Action::ParagraphEnd},
    {0xCA, 0xCA, Action::PageEnd},      {0xCB, 0xCC, Action::ParagraphEnd},   {0xCD, 0xCF, Action::Space},
};

// Extended characters with an ANSI form, by set: {number, ANSI}; every other number has none.
struct Mapping {
    // An ANSI value of 0 cannot be used in an entry, because lookUp() returns 0 for a number that
    // has no form.
    BYTE number, ansi;
};

// Set 1 from 26 on runs through the accented letters in pairs of capital and small.
constexpr BYTE kSet1Letters[] = {
    0xc1, 0xe1, 0xc2, 0xe2, 0xc4, 0xe4, 0xc0, 0xe0, 0xc5, 0xe5, 0xc6, 0xe6, 0xc7, 0xe7, 0xc9, 0xe9,
    0xca, 0xea, 0xcb, 0xeb, 0xc8, 0xe8, 0xcd, 0xed, 0xce, 0xee, 0xcf, 0xef, 0xcc, 0xec, 0xd1, 0xf1,
    0xd3, 0xf3, 0xd4, 0xf4, 0xd6, 0xf6, 0xd2, 0xf2, 0xda, 0xfa, 0xdb, 0xfb, 0xdc, 0xfc, 0xd9, 0xf9,
    0x9f, 0xff, 0xc3, 0xe3, 0xd0, 0x00, 0xd8, 0xf8, 0xd5, 0xf5, 0xdd, 0xfd, 0xd0, 0xf0, 0xde, 0xfe,
};
// Number 26 is the first entry of kSet1Letters and, with 64 entries, 89 is the last. The entry for
// 79 is 0, so that number counts as having no ANSI form.
constexpr unsigned kSet1FirstLetter = 26;
// The numbers of set 1 below the run of letters. Adding one of 26 to 89 here would have no effect,
// because ansiOf() tries the run first.
constexpr Mapping kSet1[] = {{1, 0xb7}, {2, 0x7e},  {3, 0x5e},  {5, 0x2f},  {6, 0xb4}, {7, 0xa8},
                             {8, 0xaf}, {14, 0xb0}, {17, 0xb8}, {21, 0xaf}, {23, 0xdf}};
constexpr Mapping kSet2[] = {{0, 0xb4}, {17, 0xaf}, {18, 0xb4}, {23, 0x5e}, {25, 0x7e}, {31, 0xa8}, {40, 0xb8}};
// Different numbers may share one ANSI form, as 27 and 29 do, so the mapping cannot be turned
// round to recover the number.
constexpr Mapping kSet4[] = {{1, 0xb0},  {3, 0xb7},  {5, 0xb6},  {6, 0xa7},  {7, 0xa1},  {8, 0xbf},  {9, 0xab},
                             {10, 0xbb}, {11, 0xa3}, {12, 0xa5}, {15, 0xaa}, {16, 0xba}, {17, 0xbd}, {18, 0xbc},
                             {19, 0xa2}, {20, 0xb2}, {22, 0xae}, {23, 0xa9}, {24, 0xa4}, {25, 0xbe}, {26, 0xb3},
                             {27, 0x91}, {28, 0x92}, {29, 0x91}, {50, 0xad}, {78, 0xb9}};
constexpr Mapping kSet6[] = {{0, 0x2d},  {1, 0xb1},  {5, 0x2f},  {6, 0x2f},  {7, 0x5c},  {8, 0xf7},
                             {9, 0x7c},  {20, 0xac}, {31, 0xb7}, {32, 0xb7}, {34, 0x95}, {35, 0xc5},
                             {36, 0xb0}, {37, 0xb5}, {38, 0xaf}, {39, 0xd7}, {45, 0xb4}, {62, 0xd8}};

// A plain scan from first up to but not including last, so the tables need no sorting. The number
// is compared unreduced: 256 does not match an entry for 0.
BYTE lookUp(const Mapping* first, const Mapping* last, unsigned number) {
    for (const Mapping* m = first; m != last; ++m) {
        if (m->number == number) return m->ansi;
    }
    return 0;
}

// The index is the character set number, so the order must not change and a new name can go in
// only at the end. A name here does not mean that the set is drawn: extendedCharacter() sends
// nothing for sets 0 and 12.
constexpr const char* kSetFonts[] = {
    "Ascii",
    "WP MultinationalA Roman",
    "WP Phonetic",
    "WP BoxDrawing",
    "WP TypographicSymbols",
    "WP IconicSymbolsA",
    "WP MathA",
    "WP MathExtendedA",
    "WP Greek Century",
    "WP Hebrew David",
    "WP CyrillicA",
    "WP Japanese",
    "WP Als Characters",
    "WP Arabic Sihafa",
    "WP ArabicScript Sihafa",
    "WP MultiNationalB Roman",
    "WP IconicSymbolsB",
    "WP MathB",
    "WP MathExtendedB",
    "WP CyrillicB",
};

}  // namespace

// dispatch() indexes this with the byte less one: 0x01 gives the first entry and 0x20 the last.
// All 32 entries are needed, because the index is not checked.
const std::array<BYTE, 32> kDefaultSet = {0xe5, 0xc5, 0xe6, 0xc6, 0xe4, 0xc4, 0xe1, 0xe0, 0xe2, 0xe3, 0xc3,
                                          0xe7, 0xc7, 0xeb, 0xe9, 0xc9, 0xe8, 0xea, 0xed, 0xf1, 0xd1, 0xf8,
                                          0xd8, 0xf5, 0xd5, 0xf6, 0xd6, 0xfc, 0xdc, 0xfa, 0xf9, 0xdf};

// Unlisted codes give Ignore, so an unknown single-byte function is dropped and reading goes on
// with the next byte.
Action singleAction(BYTE code) {
    for (const ByteRange& r : kSingleActions) {
        if (code >= r.first && code <= r.last) return r.action;
    }
    return Action::Ignore;
}

// The code is the group shifted up by eight bits plus the subgroup. An unlisted pair gives Ignore
// and is not treated as damage.
Action variableAction(WORD code) {
    for (const KeyRange& r : kVariableActions) {
        if (code >= r.first && code <= r.last) return r.action;
    }
    return Action::Ignore;
}

// A result of 0 means no ANSI form, and extendedCharacter() then turns to the font of the set. The
// set comes first here but second in extendedCharacter(); both are plain unsigned, so a swap would
// compile.
BYTE ansiOf(unsigned set, unsigned number) {
    switch (set) {
        case 1:
            // Number 30 takes entry 4, which is 0xc4. Numbers outside the run go to the short
            // list, where those above 89 find nothing.
            if (number >= kSet1FirstLetter && number < kSet1FirstLetter + std::size(kSet1Letters)) {
                return kSet1Letters[number - kSet1FirstLetter];
            }
            return lookUp(std::begin(kSet1), std::end(kSet1), number);
        case 2:
            return lookUp(std::begin(kSet2), std::end(kSet2), number);
        case 4:
            return lookUp(std::begin(kSet4), std::end(kSet4), number);
        case 6:
            return lookUp(std::begin(kSet6), std::end(kSet6), number);
        // The other sets have no table, so each of their characters is drawn from a font or left
        // out.
        default:
            return 0;
    }
}

// Sets past the end of the table give null, which the caller must test before it uses the name.
const char* setFontName(unsigned set) {
    return set < std::size(kSetFonts) ? kSetFonts[set] : nullptr;
}

}  // namespace vistrel::wp6
