// The fixed sizes of the codes 0xC0-0xCF, the WordPerfect character sets as Macintosh characters, and the line
// styles of table cells.
#include <utility>

#include "filters/wordproc/macwordperfect/mwp_filter.h"

namespace vistrel::mwp {
namespace {

// Holds the tables for fixed-size codes, extended characters and cell lines, with the functions
// that search them. The filter reads a code from 0xC0 to 0xCF by the size found here, and a
// character code's set and number then lead through macCharacterOf to one Macintosh byte. The
// sizes count the code byte at both ends. They must stay between 3 and 11, because skipHidden
// subtracts 3 and fixedLength reads all but the first byte into a buffer of 10.
constexpr BYTE kFixedSizes[16] = {5, 8, 7, 4, 3, 7, 10, 7, 4, 5, 6, 6, 7, 9, 7, 4};

using Entry = std::pair<BYTE, BYTE>;  // character number, Macintosh code

// Multinational characters.
constexpr Entry kSet1[] = {
    {1, 0xE1},  {2, 0xF7},  {3, 0xF6},  {4, 0xD1},  {5, 0x2F},  {6, 0xAB},  {7, 0xAC},   {8, 0xF8},   {9, 0xD5},
    {10, 0xD5}, {11, 0xD5}, {12, 0xE2}, {13, 0xD5}, {14, 0xA1}, {15, 0xFA}, {16, 0xFD},  {17, 0xFC},  {18, 0xFE},
    {19, 0xFF}, {20, 0xAB}, {21, 0xF8}, {22, 0xF9}, {23, 0xA7}, {26, 0xE7}, {27, 0x87},  {28, 0xE5},  {29, 0x89},
    {30, 0x80}, {31, 0x8A}, {32, 0xCB}, {33, 0x88}, {34, 0x81}, {35, 0x8C}, {36, 0xAE},  {37, 0xBE},  {38, 0x82},
    {39, 0x8D}, {40, 0x83}, {41, 0x8E}, {42, 0xE6}, {43, 0x90}, {44, 0xE8}, {45, 0x91},  {46, 0xE9},  {47, 0x8F},
    {48, 0xEA}, {49, 0x92}, {50, 0xEB}, {51, 0x94}, {52, 0xEC}, {53, 0x95}, {54, 0xED},  {55, 0x93},  {56, 0x84},
    {57, 0x96}, {58, 0xEE}, {59, 0x97}, {60, 0xEF}, {61, 0x99}, {62, 0x85}, {63, 0x9A},  {64, 0xF1},  {65, 0x98},
    {66, 0xF2}, {67, 0x9C}, {68, 0xF3}, {69, 0x9E}, {70, 0x86}, {71, 0x9F}, {72, 0xF4},  {73, 0x9D},  {75, 0xD8},
    {76, 0xCC}, {77, 0x8B}, {80, 0xAF}, {81, 0xBF}, {82, 0xCD}, {83, 0x9B}, {166, 0xCE}, {167, 0xCF},
};
// Phonetic symbols.
constexpr Entry kSet3[] = {{8, 0xD1}};
// Typographic symbols. Number 7 is the inverted exclamation mark.
constexpr Entry kSet4[] = {
    {0, 0xA5},  {5, 0xA6},  {6, 0xA4},  {7, 0xC1},  {8, 0xC0},  {9, 0xC7},  {10, 0xC8}, {11, 0xA3}, {13, 0xB4},
    {14, 0xC4}, {15, 0xBB}, {16, 0xBC}, {19, 0xA2}, {22, 0xA8}, {23, 0xA9}, {24, 0xDB}, {27, 0xD4}, {28, 0xD5},
    {29, 0xD4}, {30, 0xD2}, {31, 0xD3}, {32, 0xD2}, {33, 0xD0}, {34, 0xD1}, {39, 0xA0}, {41, 0xAA}, {50, 0xD0},
    {56, 0xC9}, {62, 0xE2}, {63, 0xE3}, {75, 0xE4}, {77, 0xD1}, {78, 0xF5},
};
// Iconic symbols.
constexpr Entry kSet5[] = {{1, 0xD7}, {14, 0xC3}};
// Mathematical symbols.
constexpr Entry kSet6[] = {
    {0, 0xD0},  {1, 0xB1},  {2, 0xB2},  {3, 0xB3},  {6, 0xDA},  {8, 0xD6},  {18, 0xB7}, {19, 0xB0}, {20, 0xC2},
    {33, 0xA1}, {37, 0xB5}, {40, 0xBA}, {41, 0xB8}, {44, 0xB6}, {72, 0xAF}, {77, 0xC7}, {78, 0xC8}, {99, 0xAD},
};
// Greek.
constexpr Entry kSet8[] = {{33, 0xB9}, {50, 0xBD}};

// Searches from the start, so the first entry with the number would win. Zero means not found,
// which works because no table maps a character to code 0.
template <std::size_t N>
BYTE lookUp(const Entry (&table)[N], BYTE character) {
    for (const auto& [number, code] : table) {
        if (number == character) return code;
    }
    return 0;
}

}  // namespace

// The low four bits pick the entry, so the index stays in range for any byte, but the size has
// meaning just for 0xC0-0xCF. For 0xC3 it is 4: the code, two data bytes and the code again.
std::size_t fixedLengthSize(BYTE code) {
    return kFixedSizes[code & 0x0F];
}

// The set comes first here, while putExtendedChar takes the character first; both are bytes, so a
// swap would compile. Set 4 with character 24 gives 0xDB. An unknown set, or a gap such as
// character 24 of set 1, gives 0, and putExtendedChar then sends nothing.
BYTE macCharacterOf(BYTE set, BYTE character) {
    switch (set) {
        case 1:
            return lookUp(kSet1, character);
        case 3:
            return lookUp(kSet3, character);
        case 4:
            return lookUp(kSet4, character);
        case 5:
            return lookUp(kSet5, character);
        case 6:
            return lookUp(kSet6, character);
        case 8:
            return lookUp(kSet8, character);
        default:
            return 0;
    }
}

Border borderOf(BYTE lineStyle) {
    switch (lineStyle) {
        case 0:
            return wordperfect::kNoBorder;
        case 1:
            return {15, 0, kBorderHairline};
        case 3:
        case 4:
            return {15, 0, kBorderThick};
        // Both double styles have 45 in the first field, three times the 15 of the single-line
        // ones.
        case 7:
            return {45, 0, kBorderDouble};
        case 8:
            return {45, 0, kBorderDouble | kBorderThick};
        // Styles without a case, such as 2, 5 and 6, still get a plain single line instead of
        // none.
        default:
            return {15, 0, kBorderSingle};
    }
}

}  // namespace vistrel::mwp
