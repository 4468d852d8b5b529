// Attributes, size ratios and tab lists of the WordPerfect filters.
#include "filters/wordproc/wordperfect/common/character_state.h"

namespace vistrel::wordperfect {
namespace {

// Indexed by attribute number. The size attributes at the front have empty entries because they
// are sent as a height through switchSize, not as a character attribute.
struct Meaning {
    WORD charAttr;  // 0: nothing is sent
    WORD style;     // the FontStyle bit that already shows it
};

constexpr Meaning kMeanings[kAttributeCount] = {
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {static_cast<WORD>(CharAttr::Superscript), 0},
    {static_cast<WORD>(CharAttr::Subscript), 0},
    {static_cast<WORD>(CharAttr::Outline), kStyleOutline},
    {static_cast<WORD>(CharAttr::Italic), kStyleItalic},
    {static_cast<WORD>(CharAttr::Shadow), kStyleShadow},
    {0, 0},  // redline
    {static_cast<WORD>(CharAttr::DoubleUnderline), 0},
    {static_cast<WORD>(CharAttr::Bold), kStyleBold},
    {static_cast<WORD>(CharAttr::Strikeout), 0},
    {static_cast<WORD>(CharAttr::Underline), 0},
    {static_cast<WORD>(CharAttr::SmallCaps), kStyleSmallCaps},
};

// Indexed by size attribute number. The numerators must stay distinct, since switchSize tells
// ratios apart by numerator alone.
constexpr SizeRatio kRatios[] = {{2, 1}, {15, 10}, {12, 10}, {8, 10}, {6, 10}};

// Font styles in the order a font change reports them.
constexpr struct {
    WORD style;
    Attribute attribute;
} kStyled[] = {
    {kStyleBold, Attribute::Bold},       {kStyleSmallCaps, Attribute::SmallCaps}, {kStyleShadow, Attribute::Shadow},
    {kStyleOutline, Attribute::Outline}, {kStyleItalic, Attribute::Italic},
};

CharAttr underlineOf(const CharState& state) {
    return state.underlineSpaces ? CharAttr::Underline : CharAttr::WordUnderline;
}

// The largest size attribute on: the numbers run from the largest down.
SizeRatio largestOn(WORD attributes) {
    // With bits 2 and 3 set (0x0C), bit 2 is met first and 12/10 is returned.
    for (unsigned n = 0; isSizeAttribute(n); ++n) {
        if (attributes & (1u << n)) return kRatios[n];
    }
    return {};
}

// Expects state.attributes to hold the new bit already, as largestOn reads it. Under the other
// rule the first size switched on holds: with 12/10 in force, switching 8/10 on or off leaves the
// ratio alone, and only switching 12/10 off clears it.
void switchSize(const frame::Output& out, CharState& state, Attribute a, bool on, SizeRule rule) {
    const SizeRatio ratio = sizeRatioOf(a);
    if (rule == SizeRule::LargestWins) {
        if (state.fontSize == 0) state.fontSize = kDefaultSize;
        state.ratio = largestOn(state.attributes);
    } else if (on) {
        if (state.ratio.none()) state.ratio = ratio;
    } else if (state.ratio.numerator == ratio.numerator) {
        state.ratio = {};
    }
    out.putHeight(state.height());
}

}  // namespace

SizeRatio sizeRatioOf(Attribute a) {
    const auto n = static_cast<unsigned>(a);
    return isSizeAttribute(n) ? kRatios[n] : SizeRatio{};
}

// On false, attr is left unassigned, so callers must test the result before using it.
bool charAttrOf(unsigned number, const CharState& state, CharAttr& attr) {
    if (number >= kAttributeCount || kMeanings[number].charAttr == 0) return false;
    attr = number == static_cast<unsigned>(Attribute::Underline) ? underlineOf(state)
                                                                 : static_cast<CharAttr>(kMeanings[number].charAttr);
    return true;
}

// The result tells whether the bit changed, not whether anything was sent: redline flips its bit
// and returns true without output.
bool switchAttribute(const frame::Output& out, CharState& state, unsigned number, bool on, SizeRule rule) {
    if (number >= kAttributeCount) return false;
    const auto bit = static_cast<WORD>(1u << number);
    if (((state.attributes & bit) != 0) == on) return false;
    state.attributes = static_cast<WORD>(on ? state.attributes | bit : state.attributes & ~bit);
    if (isSizeAttribute(number)) {
        switchSize(out, state, static_cast<Attribute>(number), on, rule);
        return true;
    }
    CharAttr attr;
    // While the font's own style shows the effect, switching the attribute sends nothing, because
    // the text looks the same either way.
    if (charAttrOf(number, state, attr) && (state.fontStyle & kMeanings[number].style) == 0) out.putAttr(attr, on);
    return true;
}

void applyFontStyle(const frame::Output& out, CharState& state, WORD style) {
    if (style == state.fontStyle) return;
    for (const auto& [bit, attribute] : kStyled) {
        // An attribute that is on in its own right keeps the effect showing, whatever the font
        // does.
        if (state.isOn(attribute)) continue;
        const bool had = (state.fontStyle & bit) != 0, has = (style & bit) != 0;
        CharAttr attr;
        if (had != has && charAttrOf(static_cast<unsigned>(attribute), state, attr)) out.putAttr(attr, has);
    }
    // Stored only after the loop, which compares each bit with the old style.
    state.fontStyle = style;
}

void setUnderlineSpaces(const frame::Output& out, CharState& state, bool spacesToo) {
    if (state.underlineSpaces == spacesToo) return;
    // Taken before the flag changes, so that the kind of underline that was switched on is the one
    // switched off.
    const CharAttr before = underlineOf(state);
    state.underlineSpaces = spacesToo;
    if (!state.isOn(Attribute::Underline)) return;
    out.putAttr(before, false);
    out.putAttr(underlineOf(state), true);
}

// Sends only what is on, so the receiver must start with these attributes off. An effect counts as
// on through its attribute bit or the font style.
void announce(const frame::Output& out, const CharState& state, std::span<const Attribute> order) {
    for (const Attribute a : order) {
        const auto n = static_cast<unsigned>(a);
        CharAttr attr;
        if (!charAttrOf(n, state, attr)) continue;
        if (state.isOn(a) || (state.fontStyle & kMeanings[n].style) != 0) out.putAttr(attr, true);
    }
    out.putHeight(state.height());
    out.putFontById(state.fontId);
}

// Removes left tabs from the end while each lies exactly kDefaultTab after its predecessor. Stops
// at p, p + kDefaultTab and p + 2 * kDefaultTab shrink to p alone; the first stop is never
// removed.
void dropDefaultTail(std::vector<TabStop>& stops) {
    while (stops.size() >= 2) {
        const TabStop& last = stops.back();
        if (last.type != TabType::Left || last.position - stops[stops.size() - 2].position != kDefaultTab) break;
        stops.pop_back();
    }
}

}  // namespace vistrel::wordperfect
