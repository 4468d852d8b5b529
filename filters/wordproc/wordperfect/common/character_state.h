// What the WordPerfect filters share about characters: the measure of 1/1200 inch, the attribute numbers with
// the stream-output attribute each shows, the fonts whose own style already shows an attribute, the size
// attributes as ratios of the font size, and the tab list that every read step sends again.
#pragma once

#include <span>
#include <vector>

#include "contracts/stream_output.h"
#include "filters/frame/output.h"

namespace vistrel::wordperfect {

// WordPerfect measures lengths in 1/1200 inch.
constexpr LONG toTwips(LONG units) {
    return units * 6 / 5;
}
inline constexpr LONG kInch = 1440;       // twips
inline constexpr LONG kDefaultTab = 720;  // the spacing of default tab stops, twips
inline constexpr WORD kDefaultSize = 24;  // half points
inline constexpr LONG kLetterWidth = 12240;

// The attribute numbers, the same in every WordPerfect version.
enum class Attribute : BYTE {
    ExtraLarge = 0,
    VeryLarge = 1,
    Large = 2,
    Small = 3,
    Fine = 4,
    Superscript = 5,
    Subscript = 6,
    Outline = 7,
    Italic = 8,
    Shadow = 9,
    Redline = 10,
    DoubleUnderline = 11,
    Bold = 12,
    Strikeout = 13,
    Underline = 14,
    SmallCaps = 15,
};
inline constexpr unsigned kAttributeCount = 16;

constexpr WORD bitOf(Attribute a) {
    return static_cast<WORD>(1u << static_cast<unsigned>(a));
}

// What a font already shows by its own style; such an attribute is not sent for it again.
enum FontStyle : WORD {
    kStyleItalic = 0x01,
    kStyleOutline = 0x02,
    kStyleShadow = 0x04,
    kStyleSmallCaps = 0x08,
    kStyleBold = 0x10,
};

// A size attribute makes the character height a ratio of the font size; numerator 0 is none.
struct SizeRatio {
    BYTE numerator = 0;
    BYTE denominator = 1;
    bool none() const { return numerator == 0; }
};
SizeRatio sizeRatioOf(Attribute a);
constexpr bool isSizeAttribute(unsigned number) {
    return number <= static_cast<unsigned>(Attribute::Fine);
}

// How the size attributes combine. The 6.0 reader keeps the first one switched on until it goes off again;
// the 5.x reader shows the largest of those on.
enum class SizeRule : BYTE { FirstWins, LargestWins };

// The character formatting in force: part of every WordPerfect filter's save data.
struct CharState {
    WORD attributes = 0;  // bit n: attribute n is on
    WORD fontStyle = 0;   // FontStyle bits of the current font
    WORD fontSize = kDefaultSize;
    WORD fontId = 0;
    SizeRatio ratio;
    bool underlineSpaces = true;  // underline mode: spaces too, or words only

    bool isOn(Attribute a) const { return (attributes & bitOf(a)) != 0; }
    WORD height() const {
        return ratio.none() ? fontSize : static_cast<WORD>(fontSize * ratio.numerator / ratio.denominator);
    }
};

// The stream-output attribute of an attribute number, or none (size attributes, redline, numbers from 16 up).
bool charAttrOf(unsigned number, const CharState& state, CharAttr& attr);

// Switches attribute `number` on or off and sends what shows. The bit changes even where the font's own style
// already shows it and nothing is sent; an on or off that changes no bit does nothing. Returns whether the bit
// changed.
bool switchAttribute(const frame::Output& out, CharState& state, unsigned number, bool on, SizeRule rule);

// A new font's style: attributes that the attribute word does not hold follow the font's style.
void applyFontStyle(const frame::Output& out, CharState& state, WORD style);

// The underline mode: an underline in force changes between plain and word underline.
void setUnderlineSpaces(const frame::Output& out, CharState& state, bool spacesToo);

// Sends every attribute in force, in the order given, with the character height and the font.
void announce(const frame::Output& out, const CharState& state, std::span<const Attribute> order);

// Drops the tail of a tab-set list that only repeats the default spacing of half an inch.
void dropDefaultTail(std::vector<TabStop>& stops);

}  // namespace vistrel::wordperfect
