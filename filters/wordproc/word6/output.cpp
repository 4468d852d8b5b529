// The formatting in force, taken from the file at each run and sent as differences from what was sent last:
// section margins, paragraph and character properties.
#include <algorithm>
#include <cstdlib>

#include "filters/wordproc/word6/word6.h"

namespace vistrel::word6 {
namespace {

// Turns the properties gathered from the sprm lists into calls on out. At a new paragraph
// updateProps recomputes the paragraph state and then the character state, and sends them in that
// order; within a paragraph it handles the character state alone. What was sent last is held in
// writtenPara_ and writtenChars_, and the put methods compare against these and update them at
// their end. While force_ is set, the comparison is passed over and the values go out in full.
// setSection works apart from this and sends the margins.
constexpr LONG kDefaultMargin = 1440, kDefaultPageWidth = 10800;
// A descriptor with this value in place of a list position has no sprms, so its section keeps the
// default margins.
constexpr DWORD kNoSectionList = 0xFFFFFFFF;
constexpr std::size_t kSectionDescriptorSize = 12, kSectionListAt = 2;

// Indexed by the underline code, which the Underline sprm limits to 0-7. Entries 5 to 7 are not
// listed and so equal CharAttr{}, like entry 0, which putCharProps takes as nothing to send.
constexpr CharAttr kUnderlines[8] = {CharAttr{}, CharAttr::Underline, CharAttr::WordUnderline,
                                     CharAttr::DoubleUnderline, CharAttr::DottedUnderline};

// Kinds 4 to 7 become left stops. putTabs drops bar stops before it calls this, and the alignment
// character is set for decimal stops alone.
TabStop tabStopOf(const Tab& tab) {
    static constexpr TabType kTypes[8] = {TabType::Left, TabType::Centre, TabType::Right, TabType::Character,
                                          TabType::Left, TabType::Left,   TabType::Left,  TabType::Left};
    static constexpr WORD kLeaders[8] = {' ', '.', '-', '_', 1, 0, 0, 0};
    const TabAlign align = alignOf(tab);
    return {kTypes[tab.kind & 7], static_cast<WORD>(align == TabAlign::Decimal ? '.' : 0), kLeaders[leaderOf(tab)],
            tab.position};
}

}  // namespace

// The margins of the current section: the defaults, changed by the section's sprms.
void Word6Filter::setSection() {
    // The defaults come first because a section's list holds just its changes; without this the
    // previous section's margins would carry over.
    leftMargin_ = rightMargin_ = kDefaultMargin;
    pageWidth_ = kDefaultPageWidth;
    // With no section left in the table, the text runs to the end of the main text.
    sectionEndCp_ = fib_.mainTextLength;
    if (saved.section < sectionCount_) {
        const ByteView table(sectionTable_, word::ByteOrder::Little);
        // The table starts with sectionCount_ + 1 character positions of four bytes, so a
        // section's end is the entry after its own: section 0 ends at the value in byte 4.
        sectionEndCp_ = table.u32(4 * (saved.section + 1u));
        // The descriptors follow the positions. With 3 sections they start at byte 16, so section
        // 2's is at 16 + 24 = 40 and its list position at 42.
        const std::size_t descriptor = 4 * (sectionCount_ + 1) + kSectionDescriptorSize * saved.section;
        const DWORD list = table.u32(descriptor + kSectionListAt);
        if (list != kNoSectionList) {
            BYTE length[2] = {};
            // The list is preceded by its length in two bytes, low byte first. If these cannot
            // both be read, the defaults stand.
            if (source_.readAt(static_cast<long>(list), length) == 2) {
                std::vector<BYTE> sprms(WORD(length[0] | (length[1] << 8)));
                // Cut to the bytes really read, so that a list running past the end of the stream
                // is not filled up with zeros that would be taken for codes.
                sprms.resize(source_.readAt(static_cast<long>(list) + 2, sprms));
                // Section lists go through the same applySprms as the others, which can write to
                // the paragraph and character state. That state is put back afterwards, while the
                // margins and page width stay changed.
                const CharProps chars = chars_, styleChars = styleChars_;
                const ParaProps para = para_;
                applySprms(ByteView(sprms, word::ByteOrder::Little), false);
                chars_ = chars;
                styleChars_ = styleChars;
                para_ = para;
            }
        }
    }
    // The right margin is sent as a position from the left edge: the defaults give 10800 - 1440 =
    // 9360.
    out.putMargins(leftMargin_, pageWidth_ - rightMargin_);
}

// Recomputes the paragraph state (at a new paragraph) and the character state, and sends what changed.
void Word6Filter::updateProps(bool paragraph) {
    // The paragraph must come first, since charProps starts from the character properties of the
    // paragraph's style.
    if (paragraph) paraProps();
    charProps();
    if (paragraph) putParaProps();
    // This has to follow charProps, which sets both the special mark and the picture location that
    // the header is read from.
    if (chars_.special) readPictureHeader();
    putCharProps();
}

// A paragraph run's properties: its style and sprms, then the modifier of the piece in which it ends.
void Word6Filter::paraProps() {
    const BYTE entry = cursors_.paraEntry();
    // Entry 0 stands for a run without properties of its own: style 0 is loaded and the paragraph
    // properties return to their defaults.
    if (entry == 0) {
        loadStyle(resolveStyle(0));
        para_ = ParaProps{};
    } else {
        const ByteView papx = cursors_.paraPage.properties(entry);
        // The first byte counts words, not bytes: 5 means 10 bytes. The length is held to what
        // follows that byte in the entry.
        const std::size_t length = std::min<std::size_t>(2 * std::size_t{papx.u8(0)}, papx.size() - 1);
        applySprms(papx.sub(1, length), true);
    }
    // Applied last, so that the piece's change wins over the style and the run.
    if (pieces_.complex()) applyPieceModifier(cursors_.paraModifier());
}

// A character run's properties: the paragraph style's, changed by the run's sprms and the piece's modifier.
void Word6Filter::charProps() {
    // A character run's list or a piece's modifier may hold paragraph codes, since one dispatcher
    // serves them all. Restoring para_ at the end keeps them from changing the paragraph.
    const ParaProps para = para_;
    chars_ = styleChars_;
    // Cleared so that a run without a picture location does not take over the one of the run
    // before.
    picture_.location = 0;
    const BYTE entry = cursors_.charEntry();
    if (entry != 0) {
        const ByteView chpx = cursors_.charPage.properties(entry);
        // Here the first byte counts bytes, unlike the paragraph entry's count of words.
        applySprms(chpx.sub(1, std::min<std::size_t>(chpx.u8(0), chpx.size() - 1)), false);
    }
    if (pieces_.complex()) applyPieceModifier(piece().modifier);
    para_ = para;
}

// The attributes that changed; at the start of a read step all of them, since whoever reads the step may hold
// any state.
void Word6Filter::putCharProps() {
    const CharProps& was = writtenChars_;
    const CharProps& now = chars_;
    if (force_) {
        putAllCharProps();
        return;
    }
    const auto put = [this](CharAttr attr, bool before, bool after) {
        if (before != after) out.putAttr(attr, after);
    };
    put(CharAttr::Bold, was.bold, now.bold);
    put(CharAttr::Italic, was.italic, now.italic);
    put(CharAttr::Strikeout, was.strikeout, now.strikeout);
    // The old kind is turned off before the new one is turned on. Going from 1 to 3 sends
    // Underline off, then DoubleUnderline on.
    if (was.underline != now.underline) {
        if (kUnderlines[was.underline] != CharAttr{}) out.putAttr(kUnderlines[was.underline], false);
        if (kUnderlines[now.underline] != CharAttr{}) out.putAttr(kUnderlines[now.underline], true);
    }
    put(CharAttr::AllCaps, was.allCaps, now.allCaps);
    put(CharAttr::Shadow, was.shadow, now.shadow);
    put(CharAttr::Outline, was.outline, now.outline);
    put(CharAttr::SmallCaps, was.smallCaps, now.smallCaps);
    // Lowered and raised text and the vertical position both give subscript and superscript.
    const bool sub = now.position == VerticalPosition::Subscript, super = now.position == VerticalPosition::Superscript;
    // Turning off is held back while the vertical position still asks for the same attribute: if
    // lowered ends but position is Subscript, nothing is sent.
    if (was.lowered != now.lowered && (now.lowered || !sub)) out.putAttr(CharAttr::Subscript, now.lowered);
    if (was.raised != now.raised && (now.raised || !super)) out.putAttr(CharAttr::Superscript, now.raised);
    // Both kinds of off come before the on. From Superscript to Subscript, with raised unset, this
    // sends Superscript off and then Subscript on.
    if (was.position != now.position) {
        if (was.position == VerticalPosition::Superscript && !now.raised) out.putAttr(CharAttr::Superscript, false);
        if (was.position == VerticalPosition::Subscript && !now.lowered) out.putAttr(CharAttr::Subscript, false);
        if (super) out.putAttr(CharAttr::Superscript, true);
        if (sub) out.putAttr(CharAttr::Subscript, true);
    }
    if (was.size != now.size) out.putHeight(now.size);
    if (was.font != now.font) out.putFontById(now.font);
    // Copied only now, because was refers to writtenChars_ itself and the tests above need the old
    // values.
    writtenChars_ = chars_;
}

// Sends the attributes that are off as well as those that are on, since an omitted one could
// remain set in the receiver. The four underline kinds go separately, with at most one of them on.
void Word6Filter::putAllCharProps() {
    const CharProps& c = chars_;
    const bool sub = c.lowered || c.position == VerticalPosition::Subscript;
    const bool super = c.raised || c.position == VerticalPosition::Superscript;
    const std::pair<CharAttr, bool> attrs[] = {{CharAttr::Bold, c.bold},
                                               {CharAttr::Italic, c.italic},
                                               {CharAttr::Strikeout, c.strikeout},
                                               {CharAttr::Underline, c.underline == 1},
                                               {CharAttr::WordUnderline, c.underline == 2},
                                               {CharAttr::DoubleUnderline, c.underline == 3},
                                               {CharAttr::DottedUnderline, c.underline == 4},
                                               {CharAttr::AllCaps, c.allCaps},
                                               {CharAttr::Shadow, c.shadow},
                                               {CharAttr::Outline, c.outline},
                                               {CharAttr::SmallCaps, c.smallCaps},
                                               {CharAttr::Subscript, sub},
                                               {CharAttr::Superscript, super}};
    for (const auto& [attr, on] : attrs) out.putAttr(attr, on);
    out.putHeight(c.size);
    out.putFontById(c.font);
    writtenChars_ = chars_;
}

void Word6Filter::putParaProps() {
    const ParaProps& was = writtenPara_;
    const ParaProps& now = para_;
    // A table begins with the first paragraph marked as inside one, and ends only when the
    // paragraph before was a row end.
    if (saved.inTable != now.inTable || saved.rowEnd != now.rowEnd) {
        if (!saved.inTable && now.inTable) {
            saved.firstRow = row_.firstRow = true;
            out.beginTable();
        } else if (saved.inTable && saved.rowEnd && !now.inTable) {
            out.endTable();
            // putRow keeps the table's borders from row to row, so they are cleared here;
            // otherwise the next table's cells could inherit them.
            row_.tableTop = row_.tableLeft = row_.tableBottom = row_.tableRight = 0;
            row_.insideHorizontal = row_.insideVertical = 0;
        }
    }
    // A step that starts inside a table says so again; whoever is already inside one takes no notice.
    if (force_ && saved.inTable && now.inTable) out.beginTable();
    // Must follow the tests above, which need the previous paragraph's flags.
    saved.inTable = now.inTable;
    saved.rowEnd = now.rowEnd;
    // The first line goes out as a position, not as an offset from the left indent: 720 with a
    // first-line indent of -360 is sent as 360.
    if (force_ || was.leftIndent != now.leftIndent || was.firstLineIndent != now.firstLineIndent ||
        was.rightIndent != now.rightIndent)
        out.putIndents(now.leftIndent, now.rightIndent, now.leftIndent + now.firstLineIndent);
    if (force_ || was.lineSpacing != now.lineSpacing || was.multipleLines != now.multipleLines ||
        was.spaceBefore != now.spaceBefore || was.spaceAfter != now.spaceAfter) {
        // Zero is automatic and a positive value a minimum. A negative one is exact when
        // multipleLines is 0: -240 is sent as Exactly with 240. Widening to LONG before abs keeps
        // -32768 in range.
        const SHORT line = now.lineSpacing;
        LineSpacing kind = line == 0 ? LineSpacing::Auto : LineSpacing::AtLeast;
        if (line < 0 && now.multipleLines == 0) kind = LineSpacing::Exactly;
        out.putSpacing(kind, std::abs(LONG{line}), now.spaceBefore, now.spaceAfter);
    }
    if (force_ || was.alignment != now.alignment) {
        static constexpr ParaAlign kAlign[4] = {ParaAlign::Left, ParaAlign::Centre, ParaAlign::Right,
                                                ParaAlign::Justify};
        out.putAlign(kAlign[now.alignment & 3]);
    }
    // A first-line indent, old or new, forces the tabs out even when the list is unchanged,
    // because putTabs adds a stop that depends on the indents.
    if (force_ || was.tabs != now.tabs || was.firstLineIndent != 0 || now.firstLineIndent != 0) putTabs();
    if (now.inTable && now.tabs.size() == 1 && alignOf(now.tabs[0]) == TabAlign::Decimal)
        out.putSpecial(SpecialChar::Tab, kCountsAsChar);
    // Must come after putTabs, which still reads the previous first-line indent.
    writtenPara_ = para_;
}

// The paragraph's tab stops; a paragraph with a first-line indent also gets a stop at its left indent, where
// its later lines start.
void Word6Filter::putTabs() {
    const LONG left = para_.leftIndent;
    // The previous paragraph's first-line indent counts too, so the stop is also sent just after
    // such a paragraph.
    bool extra = left != 0 && (para_.firstLineIndent != 0 || writtenPara_.firstLineIndent != 0);
    const TabStop atLeft{TabType::Left, 0, ' ', left};
    out.startTabs();
    for (const Tab& tab : para_.tabs) {
        // The extra stop is put in its place in the ascending order: with a left indent of 720 and
        // stops at 360 and 1440, the output is 360, 720, 1440.
        if (extra && tab.position > left) {
            out.putTab(atLeft);
            extra = false;
        }
        if (tab.position > 0 && alignOf(tab) != TabAlign::Bar) out.putTab(tabStopOf(tab));
    }
    // Reached with extra still set when no stop lies beyond the left indent.
    if (extra) out.putTab(atLeft);
    out.endTabs();
}

}  // namespace vistrel::word6
