// Property modifiers (sprms) of Word 6: a code byte, then an operand whose size the code fixes or whose first
// bytes give it. Lists of them make up the styles, the character and paragraph runs, the pieces' modifiers and
// the sections; codes this filter does not show are skipped by their size.
#include <algorithm>
#include <array>

#include "filters/wordproc/word/common/property_codes.h"
#include "filters/wordproc/word6/sprm.h"
#include "filters/wordproc/word6/word6.h"

namespace vistrel::word6 {
namespace {

using word::Operand;
using word::OperandSize;

// Reads lists of sprms and applies them to the filter's current paragraph, character, row, picture
// and section state. applySprms cuts a list into codes and operands with the sizes in this table,
// and applySprm handles style, paragraph and section codes itself and passes the rest to
// applyRowSprm or applyCharSprm. The order of a list matters, because later codes overwrite or
// build on earlier ones. Some codes carry a list of their own and come back to applySprms. A wrong
// size here would make the rest of a list be read out of step.
constexpr word::OperandTable kOperandSizes =
    word::OperandTable{}
        .range(4, 11, 1)
        .fixed({13,  14,  24,  25,  29,  37,  44,  50,  51,  71,  75,  94,  98,  100, 104, 117,
                118, 119, 131, 132, 138, 139, 142, 143, 146, 147, 158, 159, 162, 185, 186},
               1)
        .range(65, 67, 1)
        .range(85, 92, 1)
        .range(150, 153, 1)
        .fixed({2,   26,  27,  28,  42,  43,  69,  72,  80,  93,  96,  97,  99,  101, 102, 107, 109, 110, 140,
                141, 144, 145, 148, 149, 160, 161, 164, 165, 166, 167, 182, 183, 184, 189, 195, 197, 198},
               2)
        .range(16, 19, 2)
        .range(21, 22, 2)
        .range(30, 36, 2)
        .range(38, 41, 2)
        .range(45, 49, 2)
        .range(154, 157, 2)
        .range(168, 171, 2)
        .fixed({73, 136, 137}, 3)
        .fixed({20, 70, 74, 84, 95, 105, 106, 192, 194, 196, 200}, 4)
        .fixed({68, 193, 199}, 5)
        .fixed({187}, 12)
        .fixed({120}, 13)
        .counted({3, 12, 15, 23, 81, 103, 108, 133, 191}, Operand::CountByte)
        .counted({188, 190}, Operand::LengthWord);

// The operand of the code at the reader, as a reader of its own; the list reader moves past it. The counted
// forms keep their count byte, since some codes read it again.
ByteReader operandOf(BYTE code, ByteReader& list) {
    const OperandSize size = kOperandSizes[code];
    switch (size.kind) {
        case Operand::CountByte: {
            // A copy, so that looking at the count does not move the list's own reader.
            ByteReader peek = list;
            const std::size_t count = peek.u8();
            // The count leaves itself out: a count of 4 takes 5 bytes.
            return ByteReader(list.take(count + 1));
        }
        case Operand::LengthWord: {
            ByteReader peek = list;
            // The length word is part of what is taken, so less than 2 is raised to 2; otherwise
            // its own bytes would be read as the next codes.
            const std::size_t length = std::max<std::size_t>(peek.u16(), 2);
            return ByteReader(list.take(length));
        }
        default:  // Word 6 has only fixed and counted operands
            break;
    }
    // An operand longer than the rest of the list shows in the list reader's ranOut, which
    // applySprms tests before it uses the operand.
    return ByteReader(list.take(size.size));
}

// Tab changes: positions to delete (with a tolerance in the second form), then stops to add in order.
void changeTabs(std::vector<Tab>& tabs, ByteReader& operand, bool tolerant) {
    operand.u8();  // the count, which the parts give again
    const BYTE deletes = operand.u8();
    // The tolerances start at zero, so the first form deletes only stops at exactly the given
    // positions.
    std::vector<SHORT> gone(deletes), tolerance(deletes, 0);
    for (auto& p : gone) p = operand.s16();
    if (tolerant) {
        // All the positions come before all the tolerances, so the two loops cannot be joined.
        for (auto& t : tolerance) t = operand.s16();
    }
    std::vector<Tab> kept;
    for (const Tab& tab : tabs) {
        bool deleted = false;
        for (std::size_t i = 0; i < gone.size(); ++i) {
            // Position 720 with tolerance 25 deletes stops from 695 to 745. The sums are made in
            // int, so they cannot overflow a SHORT.
            const int low = gone[i] - std::abs(int{tolerance[i]}), high = gone[i] + std::abs(int{tolerance[i]});
            deleted = deleted || (tab.position >= low && tab.position <= high);
        }
        if (!deleted) kept.push_back(tab);
    }
    const BYTE additions = operand.u8();
    std::vector<Tab> added(additions);
    for (auto& a : added) a.position = operand.s16();
    // The kinds follow as a block after the last position, again in a loop of their own.
    for (auto& a : added) a.kind = operand.u8();
    // If the operand is cut short, the new stops are not reliable and all of them are dropped; the
    // deletions still hold.
    if (operand.ranOut()) added.resize(0);
    // std::merge needs both lists sorted by position. The stable sort leaves new stops at the same
    // position in the order in which they were stored.
    std::stable_sort(added.begin(), added.end(), [](const Tab& a, const Tab& b) { return a.position < b.position; });
    tabs.clear();
    // On equal positions the new stop goes before the kept one.
    std::merge(added.begin(), added.end(), kept.begin(), kept.end(), std::back_inserter(tabs),
               [](const Tab& a, const Tab& b) { return a.position < b.position; });
    // Past the limit the stops furthest to the right are lost.
    if (tabs.size() > ParaProps::kMaxTabs) tabs.resize(ParaProps::kMaxTabs);
}

}  // namespace

// Applies a list of sprms; with styleFirst the list begins with a style index that applies as the style code.
void Word6Filter::applySprms(const ByteView& list, bool styleFirst) {
    ByteReader reader(list);
    if (styleFirst) {
        // Braces fix the order of the two reads, so the low byte comes first. The array must
        // outlive the call below, because the operand reads from it.
        const BYTE style[2] = {static_cast<BYTE>(reader.u8()), static_cast<BYTE>(reader.u8())};
        // With fewer than two bytes there is no style index and the list is left unapplied.
        if (reader.ranOut()) return;
        ByteReader operand(ByteView(style, word::ByteOrder::Little));
        applySprm(static_cast<BYTE>(Sprm::Style), operand);
    }
    while (!reader.atEnd()) {
        const BYTE code = reader.u8();
        // The code gets a reader of its own, so one that reads too little of its operand, or is
        // not handled, does not disturb the position of the next.
        ByteReader operand = operandOf(code, reader);
        if (reader.ranOut()) break;  // a cut operand ends the list
        applySprm(code, operand);
    }
}

// Bit 7 takes the style's value as the base and bit 0 inverts the base. So 0 is off, 1 is on, 0x80
// is the style's value and 0x81 its opposite.
bool Word6Filter::toggle(BYTE operand, bool styleValue) const {
    return ((operand & 0x80) ? styleValue : false) != ((operand & 1) != 0);
}

// Writes straight into the filter's members. Callers that must not change some of them, such as
// charProps and setSection, save them first and put them back.
void Word6Filter::applySprm(BYTE code, ByteReader& operand) {
    switch (static_cast<Sprm>(code)) {
        case Sprm::Style: {
            const WORD s = resolveStyle(operand.u16());
            loadStyle(s);
            return;
        }
        case Sprm::StylePermutation:
            applyPermutation(operand, true);
            return;
        case Sprm::HeadingLevel: {
            const BYTE n = operand.u8();
            // Acts only on styles 19 to 27, and changes the style's number without loading its
            // properties: style 19 with 2 asks for style 21.
            if (para_.style >= 19 && para_.style <= 27) para_.style = chars_.style = resolveStyle(para_.style + n);
            return;
        }
        case Sprm::Alignment:
            // The mask keeps the value within the four alignments that putParaProps looks up.
            para_.alignment = operand.u8() & 3;
            return;
        case Sprm::Tabs:
        case Sprm::TabsWithTolerance:
            // Both codes share one operand layout, apart from the tolerances in the second.
            changeTabs(para_.tabs, operand, code == static_cast<BYTE>(Sprm::TabsWithTolerance));
            return;
        case Sprm::RightIndent:
            para_.rightIndent = operand.s16();
            return;
        case Sprm::LeftIndent:
            para_.leftIndent = operand.s16();
            return;
        case Sprm::NestLeftIndent:
            // Relative to the indent so far, so its place in the list matters: 720 with -360 gives
            // 360.
            para_.leftIndent = static_cast<SHORT>(para_.leftIndent + operand.s16());
            return;
        case Sprm::FirstLineIndent:
            para_.firstLineIndent = operand.s16();
            return;
        case Sprm::LineSpacing:
            para_.lineSpacing = operand.s16();
            para_.multipleLines = operand.u16();
            return;
        case Sprm::SpaceBefore:
            para_.spaceBefore = operand.u16();
            return;
        case Sprm::SpaceAfter:
            para_.spaceAfter = operand.u16();
            return;
        case Sprm::InTable:
            para_.inTable = operand.u8() != 0;
            return;
        case Sprm::RowEnd:
            // From here on in the list the cell codes take effect, as applyRowSprm tests this
            // flag.
            para_.rowEnd = operand.u8() != 0;
            return;
        case Sprm::BorderTop:
            para_.borderTop = operand.u16();
            return;
        case Sprm::BorderLeft:
            para_.borderLeft = operand.u16();
            return;
        case Sprm::BorderBottom:
            para_.borderBottom = operand.u16();
            return;
        case Sprm::BorderRight:
            para_.borderRight = operand.u16();
            return;
        case Sprm::PageWidth:
            // The page width and the two margins are section properties; setSection sets their
            // defaults before it applies a list.
            pageWidth_ = operand.u16();
            return;
        case Sprm::LeftMargin:
            leftMargin_ = operand.u16();
            return;
        case Sprm::RightMargin:
            rightMargin_ = operand.u16();
            return;
        default:
            break;
    }
    // The row codes are taken to be those from RowAlignment upwards, so a code above it that is
    // not a row code must be handled in the switch before this test.
    if (code >= static_cast<BYTE>(Sprm::RowAlignment)) {
        applyRowSprm(code, operand);
    } else {
        applyCharSprm(code, operand);
    }
}

void Word6Filter::applyCharSprm(BYTE code, ByteReader& operand) {
    CharProps& c = chars_;
    // The paragraph style's characters are the base for the toggles below, not the run's present
    // values. Repeating a toggle therefore gives the same result and does not flip it back.
    const CharProps& style = paraStyleChars();
    switch (static_cast<Sprm>(code)) {
        case Sprm::PictureLocation:
            operand.u8();
            picture_.location = operand.u32();
            // A location marks the character as special, which makes updateProps read the
            // picture's header. Location 0 means no picture and leaves the mark as it is.
            if (picture_.location != 0) c.special = true;
            return;
        case Sprm::Data:
            c.data = (operand.u8() & 1) != 0;
            return;
        case Sprm::Symbol:
        case Sprm::SymbolToo:
            operand.u8();
            // The special mark is what tells a symbol from ordinary text; the font and the
            // character code follow in the operand.
            c.special = true;
            c.symbolFont = operand.u16();
            c.symbolChar = operand.u8();
            return;
        case Sprm::Ole2:
            c.ole2 = (operand.u8() & 1) != 0;
            return;
        case Sprm::CharStyle: {
            const WORD s = resolveStyle(operand.u16());
            const Style* found = styleAt(s);
            // The style replaces the whole set, so direct formatting given earlier in the list is
            // lost. An unknown style gives the defaults but keeps its number.
            c = found ? found->chars : CharProps{};
            c.style = s;
            return;
        }
        case Sprm::CharStylePermutation:
            applyPermutation(operand, false);
            return;
        case Sprm::CharDefaults:
            c = CharProps{};
            return;
        case Sprm::CharOfParaStyle: {
            // The special mark says what kind of character this is, not how it looks, so it
            // survives the change to the paragraph style's formatting.
            const bool special = c.special;
            c = style;
            c.style = para_.style;
            c.special = special;
            return;
        }
        case Sprm::Bold:
            c.bold = toggle(operand.u8(), style.bold);
            return;
        case Sprm::Italic:
            c.italic = toggle(operand.u8(), style.italic);
            return;
        case Sprm::Strikeout:
            c.strikeout = toggle(operand.u8(), style.strikeout);
            return;
        case Sprm::Outline:
            c.outline = toggle(operand.u8(), style.outline);
            return;
        case Sprm::Shadow:
            c.shadow = toggle(operand.u8(), style.shadow);
            return;
        case Sprm::SmallCaps:
            c.smallCaps = toggle(operand.u8(), style.smallCaps);
            return;
        case Sprm::AllCaps:
            c.allCaps = toggle(operand.u8(), style.allCaps);
            return;
        case Sprm::Hidden:
            c.hidden = toggle(operand.u8(), style.hidden);
            return;
        case Sprm::Font:
            c.font = operand.u16();
            return;
        case Sprm::Underline:
            // Three bits, which keeps the value a valid index into the eight underline kinds used
            // for output.
            c.underline = operand.u8() & 7;
            return;
        case Sprm::SizePosition: {
            const BYTE size = operand.u8();
            // Size 0 means no change, whereas the position below is always set.
            if (size != 0) c.size = size;
            operand.u8();
            const WORD position = operand.u16();
            // The position is read without sign, so a negative shift becomes a large number: -6
            // reads as 65530 and counts as lowered, while 6 counts as raised.
            c.lowered = position >= 128;
            c.raised = position >= 1 && position < 128;
            return;
        }
        case Sprm::Colour:
            c.colour = operand.u8();
            return;
        case Sprm::Size:
            c.size = operand.u16();
            return;
        case Sprm::Position:
        case Sprm::PositionToo: {
            const WORD position = operand.u16();
            // Zero ends both shifts; otherwise 128 is again the line between raised and lowered.
            if (position == 0) {
                c.lowered = c.raised = false;
            } else if (position < 128) {
                c.raised = true;
            } else {
                c.lowered = true;
            }
            return;
        }
        case Sprm::Majority:
        case Sprm::MajorityToo:
            operand.u8();
            // Whatever remains after the count byte is itself a list of sprms.
            applyMajority(operand.take(operand.left()));
            return;
        case Sprm::VerticalPosition:
            // Kept apart from raised and lowered, although both can give subscript and
            // superscript; putCharProps brings the two together.
            c.position = static_cast<VerticalPosition>(operand.u8() & 3);
            return;
        case Sprm::SizeAbsolute:
            operand.u16();
            c.size = operand.u16();
            return;
        case Sprm::SizeIncrease: {
            operand.u16();
            // Added up in int, so a large change cannot wrap round before the clamp. A result
            // below 8, even a negative one, becomes 8.
            const int size = int{c.size} + operand.s16() + 4;
            c.size = static_cast<WORD>(std::clamp(size, 8, 32766));
            return;
        }
        case Sprm::Special:
            c.special = (operand.u8() & 1) != 0;
            return;
        case Sprm::Object:
            c.object = (operand.u8() & 1) != 0;
            return;
        case Sprm::PictureBorderFlags:
            picture_.borderFlags = operand.u8();
            return;
        case Sprm::PictureScaling:
            operand.u8();
            // The reads must follow the operand's order: the two scales, then the crops left, top,
            // right and bottom, which are signed.
            picture_.scaleX = operand.u16();
            picture_.scaleY = operand.u16();
            picture_.cropLeft = operand.s16();
            picture_.cropTop = operand.s16();
            picture_.cropRight = operand.s16();
            picture_.cropBottom = operand.s16();
            return;
        case Sprm::PictureBorderTop:
            picture_.borderTop = operand.u16();
            return;
        case Sprm::PictureBorderLeft:
            picture_.borderLeft = operand.u16();
            return;
        case Sprm::PictureBorderBottom:
            picture_.borderBottom = operand.u16();
            return;
        case Sprm::PictureBorderRight:
            picture_.borderRight = operand.u16();
            return;
        default:
            return;  // shown nowhere: its operand was skipped by its size
    }
}

// The majority rule: attributes that equal what the listed properties alone give take the paragraph style's.
void Word6Filter::applyMajority(const ByteView& list) {
    // applySprms can only write to chars_, so the member serves as a scratch area: the run's
    // properties are set aside, the list is applied to the defaults, and the run's are put back
    // before the comparison.
    const CharProps kept = chars_;
    chars_ = CharProps{};
    applySprms(list, false);
    const CharProps majority = chars_;
    chars_ = kept;
    CharProps& c = chars_;
    const CharProps& s = paraStyleChars();
    const auto settle = [](auto& field, const auto& major, const auto& style) {
        // If the list gives bold and the run is bold, the run takes the style's bold, on or off. A
        // run that differs from the list keeps its own value.
        if (field == major) field = style;
    };
    // Only the fields named here are settled; others, such as hidden and colour, keep the run's
    // values.
    settle(c.bold, majority.bold, s.bold);
    settle(c.italic, majority.italic, s.italic);
    settle(c.strikeout, majority.strikeout, s.strikeout);
    settle(c.outline, majority.outline, s.outline);
    settle(c.shadow, majority.shadow, s.shadow);
    settle(c.smallCaps, majority.smallCaps, s.smallCaps);
    settle(c.allCaps, majority.allCaps, s.allCaps);
    settle(c.font, majority.font, s.font);
    settle(c.position, majority.position, s.position);
    settle(c.size, majority.size, s.size);
    settle(c.raised, majority.raised, s.raised);
    settle(c.lowered, majority.lowered, s.lowered);
    settle(c.underline, majority.underline, s.underline);
}

// A style permutation: a paragraph (or character) style in the range takes the style listed for it.
void Word6Filter::applyPermutation(ByteReader& operand, bool paragraph) {
    operand.u8();  // the count
    operand.u16();
    const WORD first = operand.u16(), last = operand.u16();
    // A reference, so the match below changes the paragraph's or the character's style number in
    // place. Only the number changes; no properties are loaded here.
    WORD& style = paragraph ? para_.style : chars_.style;
    // The list has one entry for each style from first to last. With first 10, last 12 and entries
    // 30, 31, 32, style 11 becomes 31. The ranOut test also ends the loop when last is larger than
    // the operand can cover.
    for (WORD k = 0; first + k <= last && !operand.ranOut(); ++k) {
        const WORD to = operand.u16();
        if (operand.ranOut()) return;
        if (style == first + k) {
            style = resolveStyle(to);
            if (paragraph) chars_.style = style;
            // Leaving at the first match keeps the new number from being mapped a second time by a
            // later entry.
            return;
        }
    }
}

// A piece's modifier: with bit 0 set the number of a list of the piece table's, otherwise one sprm with a
// one-byte operand.
void Word6Filter::applyPieceModifier(WORD modifier) {
    if (modifier & 1) {
        // The bits above bit 0 are the number: modifier 5 selects list 2. An empty list changes
        // nothing.
        const ByteView list = pieces_.propertyList(modifier >> 1);
        if (list.size() != 0) applySprms(list, false);
        return;
    }
    // Bits 1-7 are the code and bits 8-15 its operand: 0x020A means code 5 with operand 2.
    const BYTE code = (modifier >> 1) & 0x7F;
    // Code 0 means that the piece has no modifier.
    if (code == 0) return;
    // The modifier carries one byte of operand; a sprm whose operand is longer reads zeros up to the four bytes
    // held here, and no further.
    const BYTE operand[4] = {static_cast<BYTE>(modifier >> 8), 0, 0, 0};
    // At least one byte, so that the operand byte is present even where the table gives no fixed
    // size, and at most four: a code listed with 12 bytes gets 4.
    const std::size_t size = std::min(std::max<std::size_t>(kOperandSizes[code].size, 1), sizeof operand);
    ByteReader reader(ByteView(std::span<const BYTE>(operand, size), word::ByteOrder::Little));
    // Goes to applySprm directly, since the code and its operand are already separated and there
    // is no list to step through.
    applySprm(code, reader);
}

}  // namespace vistrel::word6
