// Property lists of Word for Windows 1 and 2: one code byte, then its operand, whose size the code fixes or
// the operand's first bytes give. Lists change paragraph, character, section, picture and table-row
// properties; codes that this filter does not show are skipped by their size.
#include <algorithm>
#include <array>

#include "filters/wordproc/winword/winword.h"

namespace vistrel::winword {
namespace {

// Applies a property list code by code, to the character and paragraph records the caller passes
// by reference and to the row, picture and margin fields of the filter itself. applySprms cuts
// most operands out of the list by kOperandSizes, then offers code and operand to applySprm,
// applyCharSprm and applyTableSprm until one returns true. Codes act in list order on what earlier
// ones left: a row definition has to come before the codes that edit its cells, and rowEnd has to
// be set by then. Toggles and the majority code also read the style of workingPap_.
enum class Sprm : BYTE {
    Style = 2,
    StylePermutation = 3,
    Alignment = 5,
    Tabs = 15,
    RightIndent = 16,
    LeftIndent = 17,
    NestLeftIndent = 18,
    FirstLineIndent = 19,
    LineSpacing = 20,
    SpaceBefore = 21,
    SpaceAfter = 22,
    TabsWithTolerance = 23,
    InTable = 24,
    RowEnd = 25,
    BorderTop = 30,
    BorderLeft = 31,
    BorderBottom = 32,
    BorderRight = 33,
    BorderTop2 = 38,
    BorderLeft2 = 39,
    BorderBottom2 = 40,
    BorderRight2 = 41,
    CharDefaults = 57,
    CharOfStyle = 58,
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
    Colour = 73,
    Height = 74,
    Position = 76,
    Majority = 78,
    PictureBorderKind = 94,
    PictureScaling = 95,
    PictureBorderTop = 96,
    PictureBorderLeft = 97,
    PictureBorderBottom = 98,
    PictureBorderRight = 99,
    PageWidth = 139,
    LeftMargin = 141,
    RightMargin = 142,
    RowAlignment = 146,
    RowLeftEdge = 147,
    RowHalfGap = 148,
    RowDefinition = 152,
    RowHeight = 153,
    RowDefinition2 = 154,
    CellShadings = 155,
    CellBorders = 157,
    CellInsert = 158,
    CellDelete = 159,
    CellWidths = 160,
    CellMerge = 161,
    CellSplit = 162,
    CellBorders2 = 163,
    CellRangeShading = 164,
};

using word::Operand;
using word::OperandSize;

// Each size has to match what the handler reads: 95 takes 15 bytes, three skipped and six words.
// Codes without an enumerator, such as 70, are listed too, because a wrong size would make the
// loop take operand bytes for the next code and misread the rest of the list.
constexpr word::OperandTable kOperandSizes =
    word::OperandTable{}
        .fixed({2, 4, 5, 24, 25, 29, 58, 73, 74, 75, 76, 77, 94, 117, 118, 121, 122, 133, 134, 137, 138}, 1)
        .range(6, 14, 1)
        .range(60, 67, 1)
        .fixed({69}, 1)
        .range(125, 128, 1)
        .range(16, 22, 2)
        .range(26, 28, 2)
        .range(30, 36, 2)
        .range(38, 43, 2)
        .fixed({45, 68, 71, 72, 115, 116, 119, 120, 123, 124, 135, 136, 139, 140, 141, 142}, 2)
        .range(47, 49, 2)
        .range(52, 55, 2)
        .range(96, 99, 2)
        .range(129, 132, 2)
        .range(143, 148, 2)
        .fixed({153, 159, 161, 162}, 2)
        .fixed({70}, 3)
        .fixed({158, 160, 164, 165}, 4)
        .fixed({157, 163}, 5)
        .fixed({78}, 9)
        .fixed({95}, 15)
        .counted({3}, Operand::CountByte)
        .counted({15, 23}, Operand::TabChange)
        .counted({152, 154}, Operand::LengthWord)
        .counted({155}, Operand::ShadingList);

// The operand of the code at the reader, as a reader of its own; the list reader moves past it.
ByteReader operandOf(BYTE code, ByteReader& list) {
    const OperandSize size = kOperandSizes[code];
    switch (size.kind) {
        case Operand::Fixed:
            return ByteReader(list.take(size.size));
        case Operand::CountByte: {
            const BYTE count = list.u8();
            return ByteReader(list.take(count));
        }
        case Operand::TabChange:
            break;  // read in place: its counts give its size
        case Operand::LengthWord: {
            const WORD length = list.u16();
            // The length word counts its own two bytes: 29 leaves 27, a two-cell row definition
            // with one count byte, three edges and two 10-byte descriptors. A length below 2 gives
            // an empty operand instead of wrapping round to a huge one.
            return ByteReader(list.take(length >= 2 ? length - 2u : 0u));
        }
        case Operand::ShadingList: {
            const WORD length = list.u16();
            // Unlike the row definition's, this length leaves out its own word: 8 means four
            // shadings.
            return ByteReader(list.take(length));
        }
    }
    return list;
}

// Bit 7 makes the operand relative to the style: 0 and 1 switch the property off and on, 0x80
// takes the style's value and 0x81 its opposite.
bool toggle(bool styleValue, BYTE operand) {
    const bool bit = (operand & 1) != 0;
    return (operand & 0x80) ? bit != styleValue : bit;
}

bool isBar(BYTE type) {
    return tabAlign(type) == TabAlign::Bar;
}

}  // namespace

// The target is a copy, but its chp and pap are references, so changes reach the caller's records.
// An early return keeps what the codes before it changed.
void WinWordFilter::applySprms(const ByteView& bytes, SprmTarget target, bool mayStartWithStyle) {
    ByteReader list(bytes);
    bool first = mayStartWithStyle;
    while (!list.atEnd()) {
        const BYTE code = list.u8();
        if (kOperandSizes[code].kind == Operand::TabChange) {
            const word::TabChange change =
                word::readTabChange(list, static_cast<Sprm>(code) == Sprm::TabsWithTolerance);
            word::applyTabChange(target.pap.tabs, change, &isBar, WinPap::kMaxTabs);
        } else {
            // The operand has a reader of its own and the list already stands at the next code, so
            // a handler may read only part of it without upsetting the loop.
            ByteReader operand = operandOf(code, list);
            if (operand.left() < kOperandSizes[code].size) return;  // cut short by the end of the list
            if (static_cast<Sprm>(code) == Sprm::CellShadings && operand.left() / 2 > TableRow::kMaxCells)
                return;  // more shadings than a row can have cells: the rest of the list is not applied
            // A handler that returns false has read nothing, so the next one gets the operand
            // whole.
            if (!applySprm(code, operand, target, first) && !applyCharSprm(code, operand, target))
                applyTableSprm(code, operand, target);
        }
        // Tested after the code has acted, so a tab change that runs past the end is applied
        // before the loop stops.
        if (list.ranOut()) return;
        first = false;
    }
}

// Paragraph, section and picture codes; false for a code that is not one of them.
bool WinWordFilter::applySprm(BYTE code, ByteReader& o, SprmTarget& t, bool first) {
    WinPap& pap = t.pap;
    switch (static_cast<Sprm>(code)) {
        case Sprm::Style:
            // Taking the style replaces both records whole and would wipe out what earlier codes
            // of the list set, so only the first code may do it; anywhere else it is consumed
            // without effect.
            if (first) applyStyleSprm(o.u8(), t);
            return true;
        case Sprm::StylePermutation:
            // An empty operand leaves the former permutation in place; one longer than the style
            // sheet is trimmed, so 40 bytes with 30 styles keep 30.
            if (t.reading && pieces_.complex() && o.left() > 0) {
                const ByteView p = o.take(std::min(o.left(), styles_.size()));
                permutation_.assign(p.bytes().begin(), p.bytes().end());
            }
            return true;
        case Sprm::Alignment:
            pap.alignment = o.u8();
            return true;
        case Sprm::RightIndent:
            pap.rightIndent = o.s16();
            return true;
        case Sprm::LeftIndent:
            pap.leftIndent = o.s16();
            return true;
        case Sprm::NestLeftIndent:
            // Adds to the indent in force and stops at 0: 720 with an operand of -1000 gives 0,
            // not -280.
            pap.leftIndent = static_cast<SHORT>(std::max(0, pap.leftIndent + o.s16()));
            return true;
        case Sprm::FirstLineIndent:
            pap.firstLineIndent = o.s16();
            return true;
        case Sprm::LineSpacing:
            pap.lineSpacing = o.s16();
            return true;
        case Sprm::SpaceBefore:
            pap.spaceBefore = o.u16();
            return true;
        case Sprm::SpaceAfter:
            pap.spaceAfter = o.u16();
            return true;
        case Sprm::InTable:
            pap.inTable = o.u8() != 0;
            return true;
        case Sprm::RowEnd:
            pap.rowEnd = o.u8() != 0;
            return true;
        case Sprm::BorderTop:
        // Codes 30 to 33 and 38 to 41 fill the same four fields, so the last one in the list wins.
        case Sprm::BorderTop2:
            pap.borderTop = o.u16();
            return true;
        case Sprm::BorderLeft:
        case Sprm::BorderLeft2:
            pap.borderLeft = o.u16();
            return true;
        case Sprm::BorderBottom:
        case Sprm::BorderBottom2:
            pap.borderBottom = o.u16();
            return true;
        case Sprm::BorderRight:
        case Sprm::BorderRight2:
            pap.borderRight = o.u16();
            return true;
        case Sprm::PictureBorderKind:
            picture_.borderKind = o.u8();
            return true;
        case Sprm::PictureScaling:
            o.skip(3);  // a byte and a word that nothing uses
            picture_.scaleX = o.u16();
            picture_.scaleY = o.u16();
            picture_.cropLeft = o.s16();
            picture_.cropTop = o.s16();
            picture_.cropRight = o.s16();
            picture_.cropBottom = o.s16();
            return true;
        case Sprm::PictureBorderTop:
            picture_.borderTop = o.u16();
            return true;
        case Sprm::PictureBorderLeft:
            picture_.borderLeft = o.u16();
            return true;
        case Sprm::PictureBorderBottom:
            picture_.borderBottom = o.u16();
            return true;
        case Sprm::PictureBorderRight:
            picture_.borderRight = o.u16();
            return true;
        case Sprm::PageWidth:
            // Uses the margins in force: 12240 less two margins of 1440 gives 9360. A margin code
            // that comes later corrects the width itself, so either order ends with the same
            // width.
            textWidth_ = o.s16() - leftMargin_ - rightMargin_;
            return true;
        case Sprm::LeftMargin: {
            const LONG margin = o.s16();
            // The width has to change before leftMargin_ is overwritten, since it needs the old
            // margin: going from 1440 to 1800 takes 9360 to 9000.
            textWidth_ += leftMargin_ - margin;
            leftMargin_ = margin;
            return true;
        }
        case Sprm::RightMargin: {
            const LONG margin = o.s16();
            textWidth_ += rightMargin_ - margin;
            rightMargin_ = margin;
            return true;
        }
        default:
            return false;
    }
}

// A list that starts with a style code takes the style's properties before its own.
void WinWordFilter::applyStyleSprm(BYTE code, SprmTarget& t) {
    if (!t.reading) return;  // a style names its base in the style sheet, not in its list
    // styleCode has to run first: it builds the style, and styleOf returns null for one not yet
    // built. An undefined style becomes code 0, which is then also the code stored in pap.
    const BYTE style = styleCode(code);
    const WinStyle* s = styleOf(style);
    t.chp = s ? s->chp : WinChp{};
    t.pap = s ? s->pap : WinPap{};
    t.pap.style = style;
    putParaChanges();
}

const WinChp& WinWordFilter::paragraphStyleChp() const {
    // Returned for a style that is undefined or not yet built; static because the caller goes on
    // using the reference after the call.
    static const WinChp defaults;
    const WinStyle* style = styleOf(workingPap_.style);
    return style ? style->chp : defaults;
}

// Character codes; false for a code that is not one of them.
bool WinWordFilter::applyCharSprm(BYTE code, ByteReader& o, SprmTarget& t) {
    WinChp& chp = t.chp;
    // Toggles start from this style and not from chp, so 0x81 twice in a list gives the same
    // result as once.
    const WinChp& style = paragraphStyleChp();
    switch (static_cast<Sprm>(code)) {
        case Sprm::CharDefaults:
            chp = {};
            return true;
        case Sprm::CharOfStyle:
            // Only a list stored in the file goes back to styleChp_; from memory the code changes
            // nothing. The special flag survives because it tells what the character is, not how
            // it looks.
            if (t.source == ListSource::File) {
                const bool special = chp.special;
                chp = styleChp_;
                chp.special = special;
            }
            return true;
        case Sprm::Bold:
            chp.bold = toggle(style.bold, o.u8());
            return true;
        case Sprm::Italic:
            chp.italic = toggle(style.italic, o.u8());
            return true;
        case Sprm::Strikeout:
            chp.strikeout = toggle(style.strikeout, o.u8());
            return true;
        case Sprm::Outline:
            chp.outline = toggle(style.outline, o.u8());
            return true;
        case Sprm::Shadow:
            chp.shadow = toggle(style.shadow, o.u8());
            return true;
        case Sprm::SmallCaps:
            chp.smallCaps = toggle(style.smallCaps, o.u8());
            return true;
        case Sprm::AllCaps:
            chp.allCaps = toggle(style.allCaps, o.u8());
            return true;
        case Sprm::Hidden:
            chp.hidden = toggle(style.hidden, o.u8());
            return true;
        case Sprm::Font:
            chp.font = o.u16();
            return true;
        case Sprm::Underline:
            chp.underline = word::underlineOf(o.u8());
            return true;
        case Sprm::Colour:
            // Version 1 codes are moved up by one, so 0 there becomes colour 1; version 2 codes
            // are kept as they stand.
            chp.colour = static_cast<BYTE>(o.u8() + (version_ == 1 ? 1 : 0));
            return true;
        case Sprm::Height:
            chp.height = o.u8();
            return true;
        case Sprm::Position: {
            const BYTE v = o.u8();
            chp.position = word::positionOf(v);
            return true;
        }
        case Sprm::Majority:
            o.u8();
            applyMajority(o.take(8), chp, style);
            return true;
        default:
            return false;
    }
}

// The properties that equal a given set (a character exception on the defaults) go back to the paragraph
// style's.
void WinWordFilter::applyMajority(const ByteView& exception, WinChp& chp, const WinChp& style) {
    // The exception may hold 8 bytes at most, the size of this array; a shorter one is filled up
    // with zeros.
    std::array<BYTE, 8> bytes{};
    std::copy(exception.bytes().begin(), exception.bytes().end(), bytes.begin());
    bytes[1] |= 0x7E;
    WinChp majority;
    applyChpx(majority, ByteView(bytes, word::ByteOrder::Little), false);
    const auto reset = [](auto& value, const auto& given, const auto& styleValue) {
        // Each property is decided alone: if run and given set are both bold and the style is not,
        // bold goes off, while a run whose bold differs from the set keeps its own.
        if (value == given) value = styleValue;
    };
    reset(chp.bold, majority.bold, style.bold);
    reset(chp.italic, majority.italic, style.italic);
    reset(chp.strikeout, majority.strikeout, style.strikeout);
    reset(chp.outline, majority.outline, style.outline);
    reset(chp.shadow, majority.shadow, style.shadow);
    reset(chp.smallCaps, majority.smallCaps, style.smallCaps);
    reset(chp.allCaps, majority.allCaps, style.allCaps);
    reset(chp.hidden, majority.hidden, style.hidden);
    reset(chp.special, majority.special, style.special);
    reset(chp.position, majority.position, style.position);
    reset(chp.underline, majority.underline, style.underline);
    reset(chp.font, majority.font, style.font);
    reset(chp.height, majority.height, style.height);
    reset(chp.colour, majority.colour, style.colour);
}

// Table-row codes. The row's own values always act; the codes that edit cells only in a row end's paragraph
// read with the table codes allowed, and are otherwise only consumed.
bool WinWordFilter::applyTableSprm(BYTE code, ByteReader& o, SprmTarget& t) {
    switch (static_cast<Sprm>(code)) {
        case Sprm::RowAlignment: {
            const WORD v = o.u16();
            row_.alignment = static_cast<WORD>(v == 1   ? ParaAlign::Centre
                                               : v == 2 ? ParaAlign::Right
                                                        : ParaAlign::Left);
            return true;
        }
        case Sprm::RowLeftEdge:
            row_.leftEdge = o.s16();
            return true;
        case Sprm::RowHalfGap:
            row_.halfGap = o.u16();
            return true;
        case Sprm::RowHeight:
            row_.height = o.s16();
            return true;
        case Sprm::RowDefinition:
        case Sprm::RowDefinition2:
            applyRowDefinition(o);
            return true;
        default:
            // rowEnd is tested at each code, so a row-end code earlier in the same list already
            // lets the cell codes after it act.
            return t.tableCodes && t.pap.rowEnd && editCells(code, o);
    }
}

// Codes that edit the cells of the row being defined; false for a code that is not one of them.
bool WinWordFilter::editCells(BYTE code, ByteReader& o) {
    auto& cells = row_.cells;
    const auto span = [&](BYTE first, BYTE limit) {
        // Both ends are held to the number of cells: with 5 cells, 3 to 9 becomes 3 to 5, which is
        // cells 3 and 4. The ends are not swapped when the first is above the limit.
        return std::pair<std::size_t, std::size_t>{std::min<std::size_t>(first, cells.size()),
                                                   std::min<std::size_t>(limit, cells.size())};
    };
    // The first cell and the cell past the last, in the order the record gives them.
    const auto readSpan = [&] {
        // Read in two statements because C++ does not fix the order in which a call's arguments
        // are evaluated; inside one call the limit might be read first.
        const BYTE first = o.u8();
        const BYTE limit = o.u8();
        return span(first, limit);
    };
    switch (static_cast<Sprm>(code)) {
        case Sprm::CellShadings: {
            const std::size_t n = o.left() / 2;
            for (std::size_t i = 0; i < n; ++i) {
                const WORD shading = o.u16();
                // Three shadings on five cells leave the last two cells as they were; shadings
                // beyond the last cell are read and dropped.
                if (i < cells.size()) cells[i].shading = shading;
            }
            return true;
        }
        case Sprm::CellBorders:
        case Sprm::CellBorders2: {
            const BYTE first = o.u8(), limit = o.u8(), mask = o.u8();
            const WORD value = o.u16();
            const auto [a, b] = span(first, limit);
            for (std::size_t i = a; i < b; ++i) {
                // The mask picks the sides, and the others keep their borders: 5 sets top and
                // bottom.
                if (mask & 1) cells[i].top = value;
                if (mask & 2) cells[i].left = value;
                if (mask & 4) cells[i].bottom = value;
                if (mask & 8) cells[i].right = value;
            }
            return true;
        }
        case Sprm::CellInsert: {
            const BYTE at = o.u8(), count = o.u8();
            const WORD width = o.u16();
            // A position equal to the cell count appends; one beyond it would give insert an
            // invalid iterator.
            if (at > cells.size()) return true;
            // Insertion stops at 32 cells: with 30 in the row and a count of 5, two are added. The
            // inner min keeps the unsigned subtraction from wrapping.
            const std::size_t room = TableRow::kMaxCells - std::min(cells.size(), TableRow::kMaxCells);
            TableCell fresh;
            fresh.width = width;
            cells.insert(cells.begin() + at, std::min<std::size_t>(count, room), fresh);
            return true;
        }
        case Sprm::CellDelete: {
            const auto [a, b] = readSpan();
            // erase needs its range in order, so a span whose first cell is not below its limit
            // must not reach it.
            if (a < b) cells.erase(cells.begin() + static_cast<long>(a), cells.begin() + static_cast<long>(b));
            return true;
        }
        case Sprm::CellWidths: {
            const BYTE first = o.u8(), limit = o.u8();
            const WORD width = o.u16();
            const auto [a, b] = span(first, limit);
            for (std::size_t i = a; i < b; ++i) cells[i].width = width;
            return true;
        }
        case Sprm::CellMerge: {
            const auto [a, b] = readSpan();
            // A span of 1 to 4 marks cell 1 as the first and cells 2 and 3 as merged. A first cell
            // past the row makes a equal to cells.size(), and nothing is marked.
            if (a < cells.size()) cells[a].firstMerged = true;
            for (std::size_t i = a + 1; i < b; ++i) cells[i].merged = true;
            return true;
        }
        case Sprm::CellSplit: {
            const auto [a, b] = readSpan();
            // Clears both flags, whichever part of a merge the cell was; widths, borders and
            // shadings stay.
            for (std::size_t i = a; i < b; ++i) cells[i].firstMerged = cells[i].merged = false;
            return true;
        }
        case Sprm::CellRangeShading: {
            const BYTE first = o.u8(), limit = o.u8();
            const WORD shading = o.u16();
            const auto [a, b] = span(first, limit);
            for (std::size_t i = a; i < b; ++i) cells[i].shading = shading;
            return true;
        }
        default:
            return false;
    }
}

// A row definition: a cell count n, n + 1 edges (the first the row's left edge), then a 10-byte descriptor a
// cell: merge flags and four border codes. A descriptor cut short supplies what it holds.
void WinWordFilter::applyRowDefinition(ByteReader& o) {
    const std::size_t n = std::min<std::size_t>(o.u8(), TableRow::kMaxCells);
    // Replaces all cells, so widths, shadings and merges set by earlier codes are lost. A count of
    // 0 leaves the row without cells and its left edge unchanged.
    row_.cells.assign(n, TableCell{});
    if (n == 0) return;
    SHORT previous = o.s16();
    row_.leftEdge = previous;
    for (TableCell& cell : row_.cells) {
        const SHORT edge = o.s16();
        // Widths are differences of neighbouring edges: -108, 2052 and 4212 give a left edge of
        // -108 and two cells of 2160.
        cell.width = static_cast<WORD>(edge - previous);
        previous = edge;
    }
    // A second pass, because the descriptors start only after the last edge. Cells left without
    // one keep their width, with no merge flags and border codes of 0.
    for (TableCell& cell : row_.cells) {
        if (o.left() < 2) break;
        const WORD flags = o.u16();
        cell.firstMerged = (flags & 1) != 0;
        cell.merged = (flags & 2) != 0;
        WORD* borders[] = {&cell.top, &cell.left, &cell.bottom, &cell.right};
        for (WORD* b : borders) {
            if (o.left() < 2) break;
            *b = o.u16();
        }
    }
}

}  // namespace vistrel::winword
