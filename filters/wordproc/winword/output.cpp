// The formatting in force, taken from the file at each run and sent as differences from what was sent last:
// section margins, paragraph and character properties, table rows and pictures.
#include <algorithm>
#include <cstring>

#include "filters/frame/scaling.h"
#include "filters/wordproc/common/char_attrs.h"
#include "filters/wordproc/winword/winword.h"

namespace vistrel::winword {
namespace {

// Defaults that stand when the section has no property list: a left margin of 1440 and a text
// width of 9360 put the right edge sent by sectionProps at 10800.
constexpr LONG kDefaultMargin = 1440, kDefaultTextWidth = 9360;
// Byte 0 of the exception is its length in 16-bit words, so these offsets count from that byte.
constexpr std::size_t kPapxStyle = 1, kPapxList = 8;  // offsets in a paragraph exception

// Gives the table below one plain function for each underline kind. The kind is a single value, so
// a change from single to double underline shows as two changes, one off and one on.
template <Underline U>
bool underlined(const WinChp& c) {
    return c.underline == U;
}

// Both the full send and the sending of differences walk this table in this order. Hidden text is
// absent because runChars turns it into a flag in the saved state.
constexpr wordproc::AttrOf<WinChp> kAttrOrder[] = {
    {CharAttr::Bold, [](const WinChp& c) { return c.bold; }},
    {CharAttr::Italic, [](const WinChp& c) { return c.italic; }},
    {CharAttr::Strikeout, [](const WinChp& c) { return c.strikeout; }},
    {CharAttr::WordUnderline, &underlined<Underline::Word>},
    {CharAttr::DoubleUnderline, &underlined<Underline::Double>},
    {CharAttr::DottedUnderline, &underlined<Underline::Dotted>},
    {CharAttr::Underline, &underlined<Underline::Single>},
    {CharAttr::AllCaps, [](const WinChp& c) { return c.allCaps; }},
    {CharAttr::Shadow, [](const WinChp& c) { return c.shadow; }},
    {CharAttr::Outline, [](const WinChp& c) { return c.outline; }},
    {CharAttr::SmallCaps, [](const WinChp& c) { return c.smallCaps; }},
    {CharAttr::Subscript, [](const WinChp& c) { return c.position == Position::Subscript; }},
    {CharAttr::Superscript, [](const WinChp& c) { return c.position == Position::Superscript; }},
};

TabStop tabStopOf(const TabEntry& tab) {
    return word::tabStopFrom(tabAlign(tab.type), tabLeader(tab.type), tab.position);
}

}  // namespace

// The margins of the current section; Word 1 has one section with the defaults.
void WinWordFilter::sectionProps() {
    leftMargin_ = rightMargin_ = kDefaultMargin;
    textWidth_ = kDefaultTextWidth;
    sectionEndCp_ = fib_.mainTextLength;
    if (saved.section < sectionCount_) {
        // The table holds sectionCount_ + 1 text positions of 4 bytes, then 6-byte entries with
        // the list's file position at offset 2. With 3 sections, section 1 ends at the position in
        // byte 8 and its list position is at 16 + 6 + 2 = 24.
        const ByteView table(sectionTable_, word::ByteOrder::Little);
        sectionEndCp_ = table.u32(4 * (saved.section + 1u));
        const DWORD list = table.u32(4 * (sectionCount_ + 1) + 6 * saved.section + 2);
        if (list != 0xFFFFFFFF) {
            // A count byte precedes the list, so 256 bytes hold the longest one. Shrinking to what
            // was read keeps stale zeros out of the reader near the end of the file.
            std::vector<BYTE> bytes(256);
            bytes.resize(source_.readAt(static_cast<long>(list), bytes));
            ByteReader reader(ByteView(bytes, word::ByteOrder::Little));
            const ByteView sprms = reader.take(reader.u8());
            // Scratch targets that applySprms requires; they are dropped afterwards, so a
            // section's list can't disturb the current run's properties.
            WinChp chp;
            WinPap pap;
            applySprms(sprms, {chp, pap, false, false, ListSource::File}, false);
        }
    }
    out.putMargins(leftMargin_, leftMargin_ + textWidth_);
}

// A paragraph run's properties: its style, its exception's list, then the modifier of the piece it ends in.
void WinWordFilter::paraProps() {
    const BYTE entry = runs_.paraEntry();
    if (entry != runs_.paraPage.lastApplied) {
        // Recorded before the properties are applied, because applyPrm may reset it to
        // kNoneApplied. A later run with the same entry is then decoded again instead of keeping a
        // modifier that belongs to another piece.
        runs_.paraPage.lastApplied = entry;
        if (entry != 0) {
            const ByteView papx = runs_.paraPage.properties(entry);
            // The length is in words: a first byte of 10 gives 20 bytes, of which 12 are left for
            // the list after offset 8. It is capped at the bytes present.
            const std::size_t length = std::min<std::size_t>(2 * std::size_t{papx.u8(0)}, papx.size());
            BYTE code = papx.u8(kPapxStyle);
            // Codes map from 1, so code 3 reads permutation_[2]. Code 0 and codes past the table
            // stay as they are.
            if (code != 0 && code <= permutation_.size()) code = permutation_[code - 1u];
            code = styleCode(code);
            const WinStyle* style = styleOf(code);
            workingPap_ = style ? style->pap : WinPap{};
            newChp_ = style ? style->chp : WinChp{};
            // Set after the style's properties are copied, since that copy overwrites the whole
            // record.
            workingPap_.style = code;
            applySprms(papx.sub(0, length).from(kPapxList), {newChp_, workingPap_, true, true, ListSource::Memory},
                       false);
            if (pieces_.complex()) applyPrm(runs_.paraModifier(), Context::Paragraph);
        } else {
            newChp_ = {};
            workingPap_ = {};
        }
        // Kept as the starting point of each character run, including what the paragraph's list
        // and modifier changed in newChp_.
        styleChp_ = newChp_;
    }
    putParaChanges();
}

// A character run's properties: the paragraph style's, changed by the run's exception and then by the piece's
// modifier, which may hide or show the text.
void WinWordFilter::runChars() {
    // Exceptions invert attributes, so each run must start from the style and not from the run
    // before. In a bold style, a run with the bold bit is plain, and the next run without an
    // exception is bold again.
    newChp_ = styleChp_;
    const BYTE entry = runs_.charEntry();
    if (entry != 0) {
        const ByteView chpx = runs_.charPage.properties(entry);
        applyChpx(newChp_, chpx.sub(1, std::min<std::size_t>(chpx.u8(0), chpx.size() - 1)));
    }
    if (pieces_.complex()) applyPrm(piece().modifier, Context::Character);
    if (newChp_.hidden) {
        // Hidden properties set the flag at once, but it is cleared only outside a field, so
        // visible properties inside a field leave it as it was.
        saved.specialFlags |= kHiddenText;
    } else if (saved.field == FieldState::None) {
        saved.specialFlags &= static_cast<BYTE>(~kHiddenText);
    }
    putCharChanges();
}

// At the start of a read step every attribute is sent, on or off: whoever reads the step may hold any state.
void WinWordFilter::putCharChanges() {
    if (sendAll_) {
        for (const auto& a : kAttrOrder) out.putAttr(a.attr, a.on(newChp_));
    } else {
        wordproc::putAttrChanges<WinChp>(out, kAttrOrder, writtenChp_, newChp_);
    }
    if (newChp_.height != writtenChp_.height) out.putHeight(newChp_.height);
    if (newChp_.font != writtenChp_.font) out.putFontById(newChp_.font);
    writtenChp_ = newChp_;
}

void WinWordFilter::putParaChanges() {
    const WinPap& was = writtenPap_;
    const WinPap& now = workingPap_;
    // A row with merged cells, as noted by putRow, forces a full send just as the start of a read
    // step does.
    const bool all = rowMerge_ || sendAll_;
    if (was.inTable != now.inTable || was.rowEnd != now.rowEnd) {
        if (!was.inTable && now.inTable) {
            out.beginTable();
        } else if (was.inTable && was.rowEnd && !now.inTable) {
            out.endTable();
        }
    }
    // The three indents go out together. The first line is stored relative to the left indent but
    // sent as a position: left 720 with first line -360 sends 360.
    if (all || was.leftIndent != now.leftIndent || was.firstLineIndent != now.firstLineIndent ||
        was.rightIndent != now.rightIndent)
        out.putIndents(now.leftIndent, now.rightIndent, now.leftIndent + now.firstLineIndent);
    if (all || was.lineSpacing != now.lineSpacing || was.spaceBefore != now.spaceBefore ||
        was.spaceAfter != now.spaceAfter) {
        // The sign selects the kind: 0 is automatic, 240 is at least 240, and -240 is exactly 240.
        const LineSpacing kind = now.lineSpacing == 0  ? LineSpacing::Auto
                                 : now.lineSpacing > 0 ? LineSpacing::AtLeast
                                                       : LineSpacing::Exactly;
        out.putSpacing(kind, std::abs(now.lineSpacing), now.spaceBefore, now.spaceAfter);
    }
    // The alignment is a byte from the file and may exceed 3. Such a value is passed over as a
    // difference, and goes out as left when everything is sent.
    if ((all || was.alignment != now.alignment) && (now.alignment <= 3 || sendAll_)) {
        static constexpr ParaAlign kAlign[] = {ParaAlign::Left, ParaAlign::Centre, ParaAlign::Right,
                                               ParaAlign::Justify};
        out.putAlign(now.alignment <= 3 ? kAlign[now.alignment] : ParaAlign::Left);
    }
    // The stop added for a hanging paragraph isn't in the tab list, so equal lists don't prove
    // equal stops. If either paragraph hangs, the stops are sent again.
    const bool hanging = was.hanging() || now.hanging();
    if (all || hanging || was.tabs != now.tabs) putTabs(now.hanging());
    if (now.inTable && now.tabs.size() == 1 && tabAlign(now.tabs[0].type) == TabAlign::Decimal)
        out.putSpecial(SpecialChar::Tab, 1);
    // Must come last: was refers to writtenPap_, and an earlier copy would make every comparison
    // equal.
    writtenPap_ = workingPap_;
}

// A hanging paragraph also gets a stop at its left indent, where its later lines start.
void WinWordFilter::putTabs(bool hanging) {
    const LONG left = workingPap_.leftIndent;
    bool extra = hanging && left != 0;
    out.startTabs();
    if (extra && workingPap_.tabs.empty()) out.putTab({TabType::Left, 0, ' ', left});
    for (const TabEntry& tab : workingPap_.tabs) {
        // Puts the extra stop in order, before the first tab beyond the indent: left 720 with tabs
        // at 360 and 1440 sends 360, 720, 1440.
        if (extra && tab.position > left) {
            out.putTab({TabType::Left, 0, ' ', left});
            extra = false;
        }
        if (tab.position != 0 && tabAlign(tab.type) != TabAlign::Bar) out.putTab(tabStopOf(tab));
    }
    out.endTabs();
}

// A row's format and its cells, then the row is defined afresh by the paragraphs that follow.
void WinWordFilter::putRow() {
    const SHORT h = row_.height;
    // Height 0 gives kind 1, 300 gives kind 2, and -300 gives kind 3 with 300 sent as the height.
    const WORD heightKind = h == 0 ? 1 : h > 0 ? 2 : 3;
    out.putRowFormat(row_.leftEdge, static_cast<WORD>(std::abs(h)), heightKind, row_.halfGap, row_.alignment,
                     static_cast<WORD>(row_.cells.size()));
    rowMerge_ = false;
    WORD previous = 0;
    for (std::size_t i = 0; i < row_.cells.size(); ++i) {
        const TableCell& c = row_.cells[i];
        WORD merge = 0;
        if (c.firstMerged) {
            merge = kMergedWithNext;
            rowMerge_ = true;
        } else if (c.merged) {
            // The link to the next cell is inherited from the cell before and dropped at the end
            // of the group. Three merged cells get next, then next with previous, then previous.
            merge = previous | kMergedWithPrevious;
            if (i + 1 == row_.cells.size() || !row_.cells[i + 1].merged) merge &= static_cast<WORD>(~kMergedWithNext);
        }
        previous = merge;
        const TableCellInfo info{c.width, merge, 0, border(c.left), border(c.right), border(c.top), border(c.bottom)};
        out.putCellInfo(info);
    }
    row_ = {};
}

// A picture in the text, its data in the viewed file or in a linked file.
void WinWordFilter::putPicture() {
    constexpr WORD kModeLinkedFile = 98, kModeMetafileWhole = 99;
    constexpr WORD kFormatLinkedTiff = 1501, kFormatWhole = 5003, kFormatMetafile = 5000;
    const Picture& p = picture_;
    // readPicture sets the position of a linked picture to 0, so the mapping mode has to be tested
    // as well.
    if (p.position == 0 && p.mappingMode != kModeLinkedFile) return;  // nothing to show
    GraphicObject g{};
    g.kind = previousPicture_.position != 0 ? 3 : kGraphicPicture;
    if (p.mappingMode == kModeLinkedFile) {
        g.formatId = kFormatLinkedTiff;
        g.inOtherFile = 1;
        // The record starts zeroed and the last byte is never written, so a long name is cut but
        // still terminated.
        std::strncpy(g.fileName, p.linkedFile.c_str(), sizeof g.fileName - 1);
        static constexpr WORD kKinds[] = {kBorderSingle, kBorderThick, kBorderDouble, kBorderShadow};
        const Border frame{15, 0, p.borderKind < 4 ? kKinds[p.borderKind] : WORD{kBorderSingle}};
        g.left = g.top = g.bottom = g.right = frame;
    } else {
        const bool whole = p.mappingMode == kModeMetafileWhole;
        g.formatId = whole ? kFormatWhole : kFormatMetafile;
        g.dataOffset = whole ? p.position : p.position + p.headerLength;
        // The subtraction is unsigned, so the header length is capped: 100 bytes with a header of
        // 68 leave 32, and a header of 120 leaves 0 instead of wrapping.
        g.dataLength = whole ? p.totalLength : p.totalLength - std::min<DWORD>(p.headerLength, p.totalLength);
        g.left = border(p.borderLeft);
        g.top = border(p.borderTop);
        g.bottom = border(p.borderBottom);
        g.right = border(p.borderRight);
    }
    g.height = p.goalHeight;
    g.width = p.goalWidth;
    g.cropTop = p.cropTop;
    g.cropLeft = p.cropLeft;
    g.cropBottom = p.cropBottom;
    g.cropRight = p.cropRight;
    g.scaledHeight = frame::scaledPictureLength(p.goalHeight, p.cropTop, p.cropBottom, p.scaleY);
    g.scaledWidth = frame::scaledPictureLength(p.goalWidth, p.cropLeft, p.cropRight, p.scaleX);
    if (g.kind == 3) {
        g.objectOffset = previousPicture_.position + previousPicture_.headerLength;
        g.objectLength =
            previousPicture_.totalLength - std::min<DWORD>(previousPicture_.headerLength, previousPicture_.totalLength);
    }
    out.putGraphic(g);
    // applyChpx copies picture_ to previousPicture_ before reading the next header. With the
    // position cleared, a picture already sent isn't attached to the next one as its object.
    picture_.position = 0;
}

}  // namespace vistrel::winword
