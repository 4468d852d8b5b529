// Character exceptions, property lists and piece modifiers of Mac Word 4 and 5, and how their differences
// are sent. A character exception sets attributes on the defaults: its first byte holds attribute bits, its
// second presence flags, then font, height, position and underline as far as its count reaches. A property list
// is a code byte and its operand, big-endian; a paragraph exception's list changes the default paragraph.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "filters/wordproc/common/char_attrs.h"
#include "filters/wordproc/macword/macword.h"

namespace vistrel::macword {
namespace {

// Works out the properties of runs and paragraphs and sends what has changed to out. runChars
// rebuilds newChp_ from a run's exception, paraProps rebuilds pap_ from a paragraph's, and
// applyPrm lays the piece's modifier over either. Property lists go through applySprms, which
// tries a code as a paragraph property first and then as a character one; tab changes take a way
// of their own. putCharChanges compares newChp_ with writtenChp_, so it has to follow the steps
// that change newChp_. With sendAll_ set, paraProps and putCharChanges send the whole state
// instead of the differences.
enum class Sprm : BYTE {
    Alignment = 5,
    Tabs = 15,
    RightIndent = 16,
    LeftIndent = 17,
    FirstLineIndent = 19,
    LineSpacing = 20,
    SpaceBefore = 21,
    SpaceAfter = 22,
    TabsWithTolerance = 23,
    InTable = 24,
    RowEnd = 25,
    PlainText = 57,
    PlainText2 = 58,
    Bold = 60,
    Italic = 61,
    Strikeout = 62,
    Outline = 63,
    Shadow = 64,
    SmallCaps = 65,
    AllCaps = 66,
    Hidden = 67,
    Font = 68,
    Underline = 69,
    Height = 74,
    Position = 76,
    HeightWord = 79,
    HeightStep = 80,
};

using word::Operand;
using word::OperandSize;

// Codes without a handler need their right size here too, because applySprms steps over them by
// it: one wrong size and operand bytes would be read as codes. The counted kinds carry their
// length in the list itself.
constexpr word::OperandTable kOperandSizes =
    word::OperandTable{}
        .fixed({2, 4, 5, 14, 24, 25, 29, 57, 58, 69, 73, 74, 75, 76, 77, 94, 117, 118, 121, 122}, 1)
        .range(6, 11, 1)
        .range(60, 67, 1)
        .range(125, 128, 1)
        .range(16, 17, 2)
        .range(19, 22, 2)
        .range(26, 28, 2)
        .range(30, 36, 2)
        .fixed({68, 71, 119, 120, 123, 124, 153, 159, 161, 162}, 2)
        .range(129, 132, 2)
        .range(146, 148, 2)
        .fixed({56, 70, 79, 80}, 3)
        .fixed({158, 160}, 4)
        .fixed({157, 163}, 5)
        .fixed({78, 83, 95}, 9)
        .counted({3}, Operand::CountByte)
        .counted({15, 23}, Operand::TabChange)
        .counted({152, 154}, Operand::LengthWord);

// Takes the operand off the list and returns a reader bounded to it, so a handler that reads less,
// or nothing, still leaves the list at the next code. A count byte of 3 moves the list on by 4
// bytes, the count included. Tab changes do not come here, as applySprms hands them to
// applyTabChange.
ByteReader operandOf(BYTE code, ByteReader& list) {
    const OperandSize size = kOperandSizes[code];
    switch (size.kind) {
        case Operand::CountByte: {
            const BYTE count = list.u8();
            return ByteReader(list.take(count));
        }
        case Operand::LengthWord: {
            const WORD length = list.u16();
            return ByteReader(list.take(length));
        }
        default:
            return ByteReader(list.take(size.size));
    }
}

// Tells word::applyTabChange which type bytes are bars; putTabs leaves the same tabs out when it
// sends the list.
bool isBar(BYTE type) {
    return tabAlign(type) == TabAlign::Bar;
}

// One function per underline kind, so that each can stand in the table below as a plain function
// pointer. As underline holds a single value, at most one of the four underline attributes is on
// at a time.
template <Underline U>
bool underlined(const MacChp& c) {
    return c.underline == U;
}

// The order in which putCharChanges sends attributes, at a step's start as well as for
// differences. Hidden and special have no row, so a change in them alone sends no attribute.
constexpr wordproc::AttrOf<MacChp> kAttrOrder[] = {
    {CharAttr::Bold, [](const MacChp& c) { return c.bold; }},
    {CharAttr::Italic, [](const MacChp& c) { return c.italic; }},
    {CharAttr::Strikeout, [](const MacChp& c) { return c.strikeout; }},
    {CharAttr::Underline, &underlined<Underline::Single>},
    {CharAttr::WordUnderline, &underlined<Underline::Word>},
    {CharAttr::DottedUnderline, &underlined<Underline::Dotted>},
    {CharAttr::DoubleUnderline, &underlined<Underline::Double>},
    {CharAttr::AllCaps, [](const MacChp& c) { return c.allCaps; }},
    {CharAttr::Shadow, [](const MacChp& c) { return c.shadow; }},
    {CharAttr::Outline, [](const MacChp& c) { return c.outline; }},
    {CharAttr::SmallCaps, [](const MacChp& c) { return c.smallCaps; }},
    {CharAttr::Subscript, [](const MacChp& c) { return c.position == Position::Subscript; }},
    {CharAttr::Superscript, [](const MacChp& c) { return c.position == Position::Superscript; }},
};

// Byte 1 of a character exception: each set bit sets the attribute.
enum AttributeBits : BYTE {
    kBold = 0x80,
    kItalic = 0x40,
    kStrikeout = 0x20,
    kOutline = 0x10,
    kShadow = 0x08,
    kSmallCaps = 0x04,
    kAllCaps = 0x02,
    kHidden = 0x01
};
// Byte 2: presence flags.
enum PresenceBits : BYTE {
    // Sets a property by itself, while the flags below announce a value further on in the
    // exception.
    kSpecial = 0x40,
    kHasFont = 0x10,
    kHasHeight = 0x08,
    kHasUnderline = 0x04,
    kHasPosition = 0x02
};

// Expects the exception without its count byte, and chp at the defaults. Each return marks a
// length at which the exception may end; what lies beyond keeps the value it had.
void decodeChpx(MacChp& chp, const ByteView& x) {
    const std::size_t k = x.size();
    if (k == 0) return;
    const BYTE a = x.u8(0);
    chp.bold = a & kBold;
    chp.italic = a & kItalic;
    chp.strikeout = a & kStrikeout;
    chp.outline = a & kOutline;
    chp.shadow = a & kShadow;
    chp.smallCaps = a & kSmallCaps;
    chp.allCaps = a & kAllCaps;
    chp.hidden = a & kHidden;
    if (k == 1) return;
    const BYTE has = x.u8(1);
    if (has & kSpecial) chp.special = true;
    // The font number is big-endian in bytes 2 and 3. An exception that ends after byte 2 gives
    // the high byte alone, with 0 for the low one.
    if ((has & kHasFont) && k > 2) chp.font = static_cast<WORD>((x.u8(2) << 8) | (k > 3 ? x.u8(3) : 0));
    if (k <= 4) return;
    if (has & kHasHeight) chp.height = x.u8(4);
    if (k == 5) return;
    // A zero position byte leaves the position as it is even when its flag is set.
    if (has & kHasPosition && x.u8(5) != 0) chp.position = word::positionOf(x.u8(5));
    if (k <= 7) return;
    if (has & kHasUnderline) {
        // Bits 1-3 choose the kind and the other bits are masked off: 0x04 gives word underlining,
        // while 0x02 falls to the default and gives a single line.
        switch (x.u8(7) & 0x0E) {
            case 0:
                break;
            case 6:
                chp.underline = Underline::Double;
                break;
            case 8:
                chp.underline = Underline::Dotted;
                break;
            case 4:
                chp.underline = Underline::Word;
                break;
            default:
                chp.underline = Underline::Single;
                break;
        }
    }
}

TabStop tabStopOf(const TabEntry& tab) {
    return word::tabStopFrom(tabAlign(tab.type), tabLeader(tab.type), tab.position);
}

}  // namespace

// A run's character properties: the defaults with the run's exception.
void MacWordFilter::runChars() {
    // Starting from the defaults keeps the previous run's attributes out of this one. It also
    // drops whatever applyPrm has set in newChp_, so the character modifier has to be applied
    // after this.
    newChp_ = {};
    if (const BYTE entry = runs_.charEntry(); entry != 0) {
        const ByteView chpx = runs_.charPage.properties(entry);
        // Byte 0 is the count of the bytes behind it. It is held to what the view has left, so a
        // count that is too large cannot carry decodeChpx past the end.
        decodeChpx(newChp_, chpx.sub(1, std::min<std::size_t>(chpx.u8(0), chpx.size() - 1)));
    }
}

// Applies the codes in list order, so a later one overrides an earlier one. The mode decides which
// character codes act and where the height codes have their value. A code that nobody handles is
// passed over, its operand already taken.
void MacWordFilter::applySprms(const ByteView& bytes, ListMode mode) {
    ByteReader list(bytes);
    while (!list.atEnd()) {
        const BYTE code = list.u8();
        if (kOperandSizes[code].kind == Operand::TabChange) {
            applyTabChange(code, list, mode);
        } else {
            ByteReader operand = operandOf(code, list);
            if (operand.left() < kOperandSizes[code].size) return;  // cut short by the end of the list
            if (!applyParaSprm(code, operand)) applyCharSprm(code, operand, mode);
        }
        // Catches a tab change or a counted operand that asked for more than the list held.
        if (list.ranOut()) return;
    }
}

// Codes that act in every mode: paragraph properties, and the font and height that a paragraph may set.
bool MacWordFilter::applyParaSprm(BYTE code, ByteReader& o) {
    switch (static_cast<Sprm>(code)) {
        case Sprm::Alignment:
            pap_.alignment = o.u8();
            return true;
        case Sprm::RightIndent:
            pap_.rightIndent = o.s16();
            return true;
        case Sprm::LeftIndent:
            pap_.leftIndent = o.s16();
            return true;
        case Sprm::FirstLineIndent:
            pap_.firstLineIndent = o.s16();
            return true;
        case Sprm::LineSpacing:
            pap_.lineSpacing = o.s16();
            return true;
        case Sprm::SpaceBefore:
            pap_.spaceBefore = o.u16();
            return true;
        case Sprm::SpaceAfter:
            pap_.spaceAfter = o.u16();
            return true;
        case Sprm::InTable:
            pap_.inTable = o.u8() != 0;
            // Entering a table clears alignment and indents set earlier in the list, so order
            // matters: a left indent of 720 before this code ends as 0, but after it stays 720.
            if (pap_.inTable) pap_.alignment = pap_.leftIndent = pap_.firstLineIndent = pap_.rightIndent = 0;
            return true;
        case Sprm::RowEnd:
            pap_.rowEnd = o.u8() != 0;
            return true;
        case Sprm::Font:
            // The font is character state although it is handled here, so a paragraph's own list
            // can set it in newChp_.
            newChp_.font = o.u16();
            return true;
        default:
            return false;
    }
}

bool MacWordFilter::applyCharSprm(BYTE code, ByteReader& o, ListMode mode) {
    MacChp& chp = newChp_;
    const auto sprm = static_cast<Sprm>(code);
    if (sprm == Sprm::HeightWord || sprm == Sprm::HeightStep) {
        if (mode != ListMode::Page) o.u8();  // in the file the value follows a byte; on a page it comes first
        const WORD value = o.u16();
        // The step is added modulo 65536, which lets it lower the height: 24 plus 0xFFFE gives 22.
        chp.height = static_cast<WORD>(sprm == Sprm::HeightWord ? value : chp.height + value);
        return true;
    }
    // From here on a code acts only in a piece's character list; in a paragraph's list it is
    // passed over.
    if (mode != ListMode::FileCharacter) return false;
    // Bit 0 alone decides: 1 switches the attribute on, 0 and 2 switch it off.
    const auto bit = [&o] { return (o.u8() & 1) != 0; };
    switch (sprm) {
        case Sprm::PlainText:
        case Sprm::PlainText2: {
            // Everything except these four properties returns to its default, so bold, underlining
            // and hidden text are cleared. The operand has no influence.
            const MacChp kept = chp;
            chp = {};
            chp.font = kept.font;
            chp.height = kept.height;
            chp.special = kept.special;
            chp.position = kept.position;
            return true;
        }
        case Sprm::Bold:
            chp.bold = bit();
            return true;
        case Sprm::Italic:
            chp.italic = bit();
            return true;
        case Sprm::Strikeout:
            chp.strikeout = bit();
            return true;
        case Sprm::Outline:
            chp.outline = bit();
            return true;
        case Sprm::Shadow:
            chp.shadow = bit();
            return true;
        case Sprm::SmallCaps:
            chp.smallCaps = bit();
            return true;
        case Sprm::AllCaps:
            chp.allCaps = bit();
            return true;
        case Sprm::Hidden:
            chp.hidden = bit();
            return true;
        case Sprm::Underline:
            chp.underline = word::underlineOf(o.u8());
            return true;
        case Sprm::Height:
            chp.height = o.u8();
            return true;
        case Sprm::Position:
            chp.position = word::positionOf(o.u8());
            return true;
        default:
            return false;
    }
}

// A tab change in a paragraph's context goes out at once, even when it leaves the list as it was.
void MacWordFilter::applyTabChange(BYTE code, ByteReader& list, ListMode mode) {
    // The change is read before the mode is looked at, because reading is what moves the list to
    // the next code, even when the change is then dropped.
    const word::TabChange change = word::readTabChange(list, static_cast<Sprm>(code) == Sprm::TabsWithTolerance);
    if (mode == ListMode::FileCharacter || change.empty()) return;
    word::applyTabChange(pap_.tabs, change, &isBar, MacPap::kMaxTabs);
    putTabs();
}

// A piece's modifier: bit 15 set names a property list of the complex part; clear, it holds one property, its
// code in bits 8-14 and its value in bits 0-6. The character context takes the current piece's modifier, the
// paragraph context that of the piece in which the paragraph ends.
void MacWordFilter::applyPrm(Context context) {
    if (!pieces_.complex()) return;
    const bool character = context == Context::Character;
    const WORD modifier = character ? piece().modifier : runs_.paraModifier();
    if (modifier & 0x8000) {
        const std::size_t list = modifier & 0x7FFF;
        if (list >= pieces_.propertyListCount()) return;
        // The list may alter pap_, which then no longer matches the page entry alone. Forgetting
        // the entry makes paraProps rebuild pap_ for the next paragraph; otherwise one with the
        // same entry would inherit this piece's changes.
        runs_.paraPage.lastApplied = word::PropertyPageCursor::kNoneApplied;
        applySprms(pieces_.propertyList(list), character ? ListMode::FileCharacter : ListMode::FileParagraph);
        return;
    }
    // For example, 0x0502 gives code 5 and value 2, which paraProps sends as right alignment. A
    // modifier of 0 gives code 0, which matches no case and changes nothing.
    const BYTE code = (modifier >> 8) & 0x7F;
    const BYTE value = modifier & 0x7F;
    if (static_cast<Sprm>(code) == Sprm::Alignment) {
        pap_.alignment = value;
        runs_.paraPage.lastApplied = word::PropertyPageCursor::kNoneApplied;
        return;
    }
    if (!character) return;
    if (static_cast<Sprm>(code) == Sprm::Height) {
        // A zero height is ignored in this short form, whereas in a property list it is taken as
        // it stands.
        if (value != 0) newChp_.height = value;
    } else if (static_cast<Sprm>(code) == Sprm::Position) {
        newChp_.position = value == 0 ? Position::Normal : Position::Superscript;
    } else {
        // Wrapped as a one-byte operand, the value can go through the same code as a list: 0x3C01
        // is code 60 with value 1 and switches bold on.
        const BYTE operand[1] = {value};
        ByteReader reader(ByteView(operand, word::ByteOrder::Big));
        applyCharSprm(code, reader, ListMode::FileCharacter);
    }
}

// A paragraph's properties, sent as differences from those in force before it.
void MacWordFilter::paraProps() {
    const MacPap was = pap_;
    const BYTE entry = runs_.paraEntry();
    // While the entry stays the same, pap_ already holds its properties and the list need not be
    // read again. Entry 0 stands for the defaults.
    if (entry != runs_.paraPage.lastApplied) {
        runs_.paraPage.lastApplied = entry;
        pap_ = {};
        if (entry != 0) {
            const ByteView papx = runs_.paraPage.properties(entry);
            // Byte 0 counts words, itself included. A count of 7 gives 14 bytes and so a list of 6
            // from byte 8 on; a count of 4 or less leaves no list.
            const std::size_t length = std::min<std::size_t>(2 * std::size_t{papx.u8(0)}, papx.size());
            constexpr std::size_t kListStart = 8;
            if (length > kListStart) applySprms(papx.sub(0, length).from(kListStart), ListMode::Page);
        }
    }
    // Comes after the page's list so that the piece's modifier wins, and after lastApplied is set
    // so that applyPrm can clear it again.
    applyPrm(Context::Paragraph);
    const MacPap& now = pap_;
    // The first line is stored relative to the left indent but sent as a position: a left indent
    // of 720 with a first line of -360 goes out as 360. A change in any of the three sends them
    // all.
    if (sendAll_ || was.leftIndent != now.leftIndent || was.firstLineIndent != now.firstLineIndent ||
        was.rightIndent != now.rightIndent)
        out.putIndents(now.leftIndent, now.rightIndent, now.leftIndent + now.firstLineIndent);
    if (sendAll_ || was.lineSpacing != now.lineSpacing || was.spaceBefore != now.spaceBefore ||
        was.spaceAfter != now.spaceAfter) {
        // The sign of the line spacing carries its kind: 240 is sent as at least 240, -240 as
        // exactly 240, and 0 as automatic.
        const LineSpacing kind = now.lineSpacing == 0  ? LineSpacing::Auto
                                 : now.lineSpacing > 0 ? LineSpacing::AtLeast
                                                       : LineSpacing::Exactly;
        out.putSpacing(kind, std::abs(now.lineSpacing), now.spaceBefore, now.spaceAfter);
    }
    // An alignment above 3 sends nothing as a difference, but at the start of a step it goes out
    // as left, so that the reader gets a definite value.
    if ((sendAll_ || was.alignment != now.alignment) && (now.alignment <= 3 || sendAll_)) {
        static constexpr ParaAlign kAlign[] = {ParaAlign::Left, ParaAlign::Centre, ParaAlign::Right,
                                               ParaAlign::Justify};
        out.putAlign(now.alignment <= 3 ? kAlign[now.alignment] : ParaAlign::Left);
    }
    // A list that is not empty has already gone out from applyTabChange when it changed. What
    // remains is the case where the new paragraph has no tabs and the old one had some.
    if (sendAll_ || (now.tabs.empty() && !was.tabs.empty())) putTabs();
}

void MacWordFilter::putTabs() {
    // The list goes out whole, without bars and tabs at position 0. An empty list still sends its
    // start and end.
    out.startTabs();
    for (const TabEntry& tab : pap_.tabs) {
        if (tab.position != 0 && tabAlign(tab.type) != TabAlign::Bar) out.putTab(tabStopOf(tab));
    }
    out.endTabs();
}

// At the start of a read step every attribute, the height and the font are sent: whoever reads the step may
// hold any state.
void MacWordFilter::putCharChanges() {
    if (sendAll_) {
        for (const auto& a : kAttrOrder) out.putAttr(a.attr, a.on(newChp_));
    } else {
        wordproc::putAttrChanges<MacChp>(out, kAttrOrder, writtenChp_, newChp_);
    }
    if (sendAll_ || newChp_.height != writtenChp_.height) out.putHeight(newChp_.height);
    if (sendAll_ || newChp_.font != writtenChp_.font) out.putFontById(newChp_.font);
    // The next differences are taken against what has just been sent; without this copy they would
    // be measured from an older state.
    writtenChp_ = newChp_;
}

}  // namespace vistrel::macword
