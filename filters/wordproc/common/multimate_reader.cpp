// The MultiMate document reader: codes, format lines, columns, headers and footers, paragraph by paragraph.
#include "filters/wordproc/common/multimate_reader.h"

#include <algorithm>

namespace vistrel::multimate {
namespace {

using frame::Flow;

// The character mode of 0xFF m.
enum Mode : BYTE { kNoUnderline = 0x02, kPassOver = 0x10, kLineDrawing = 0x20, kTakesCell = 0x80 };

// Box-drawing characters by style (single or double vertical and horizontal lines) and by the connections of
// the code's low four bits: 1 up, 2 down, 4 right, 8 left.
constexpr BYTE kBoxDrawing[4][16] = {
    {0x00, 0xB3, 0xB3, 0xB3, 0xC4, 0xC0, 0xDA, 0xC3, 0xC4, 0xD9, 0xBF, 0xB4, 0xC4, 0xC1, 0xC2, 0xC5},
    {0x00, 0xBA, 0xBA, 0xBA, 0xC4, 0xD3, 0xD6, 0xC7, 0xC4, 0xBD, 0xB7, 0xB6, 0xC4, 0xD0, 0xD2, 0xD7},
    {0x00, 0xB3, 0xB3, 0xB3, 0xCD, 0xD4, 0xD5, 0xC6, 0xCD, 0xBE, 0xB8, 0xB5, 0xCD, 0xCF, 0xD1, 0xD8},
    {0x00, 0xBA, 0xBA, 0xBA, 0xCD, 0xC8, 0xC9, 0xCC, 0xCD, 0xBC, 0xBB, 0xB9, 0xCD, 0xCA, 0xCB, 0xCE},
};

bool isDigit(int byte) {
    return byte >= '0' && byte <= '9';
}
bool isLetter(int byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// An indent already at 255 stays there when one cell is added; a plain cast would wrap it to 0.
BYTE clampCell(int cell) {
    return static_cast<BYTE>(std::clamp(cell, 0, 255));
}

}  // namespace

// Letters count from 0 in either case and digits keep their value, so 'B' and '1' both give 1.
// Other bytes are pinned to the nearest digit: anything below '1' gives 1, which covers the 0 that
// a failed header read returns, and any non-letter above '9' gives 9.
WORD fontNumberOf(int code) {
    if (code >= 'A' && code <= 'Z') return static_cast<WORD>(code - 'A');
    if (code >= 'a' && code <= 'z') return static_cast<WORD>(code - 'a');
    if (code < '1') return 1;
    if (code > '9') return 9;
    return static_cast<WORD>(code - '0');
}

// Returns the first stop at or after `from`, or -1 when that stop is not left of `right`. With
// stops 5, 12 and 20, a search from 12 gives 12 if `right` is 40 and -1 if it is 12. A decimal
// search also marks the stop it returns, and the mark lasts until the list is next sent or reset.
int TabStops::find(int from, int right, bool decimalTab) {
    for (int i = 0; i < kMaxTabs && positions[i] != 0; ++i) {
        if (positions[i] < from) continue;
        if (positions[i] >= right) return -1;
        if (decimalTab) decimal[i] = true;
        return positions[i];
    }
    return -1;
}

// Sends the complete list each time, in twips: position 10 at 144 twips per cell goes out as 1440.
// Sending uses up the decimal marks, so the same list sent again has left tabs only.
void TabStops::put(const frame::Output& out, BYTE decimalChar, LONG twipsPerCell) {
    out.startTabs();
    for (int i = 0; i < kMaxTabs && positions[i] != 0; ++i) {
        const TabType type = decimal[i] ? TabType::Character : TabType::Left;
        out.putTab({type, decimalChar, 0, positions[i] * twipsPerCell});
        decimal[i] = false;
    }
    out.endTabs();
}

// The spacings are multiples of the 240 that '1' gives: '+' is one and a half times that, '=' two
// and a half, 'H' a half and 'Q' a quarter. Any other byte, a page's or the text's end included,
// keeps the spacing in force.
WORD lineSpacingOf(int code, WORD inForce) {
    switch (code) {
        case '1':
            return 240;
        case '2':
            return 480;
        case '3':
            return 720;
        case '+':
            return 360;
        case '=':
            return 600;
        case 'H':
            return 120;
        case 'Q':
            return 60;
        default:
            return inForce;
    }
}

// These are the heights pitchOf pairs with codes 1 to 9, so a size digit in the text and the pitch
// in the header agree; '4' gives 24, as pitchOf's default does. The range test keeps the index
// inside the nine entries.
WORD heightOfSizeDigit(int digit) {
    constexpr WORD kHeights[] = {48, 40, 28, 24, 20, 18, 16, 14, 13};
    return digit >= '1' && digit <= '9' ? kHeights[digit - '1'] : 24;
}

// Takes the raw number, not a digit character. The first value is the cell width in twips, by
// which cell positions are multiplied: 144 is ten cells to the inch, 120 is twelve. Code 4 and
// unknown codes share the default.
Pitch pitchOf(int code) {
    switch (code) {
        case 1:
            return {288, 48};
        case 2:
            return {240, 40};
        case 3:
            return {169, 28};
        case 5:
            return {120, 20};
        case 6:
            return {109, 18};
        case 7:
            return {96, 16};
        case 8:
            return {87, 14};
        case 9:
            return {82, 13};
        default:
            return {144, 24};
    }
}

// Below 64, bits 4 and 5 choose the row and the low four bits the connections: 0x15 is row 1,
// entry 5 (up and right), which gives 0xD3. The four codes listed after that become the solid
// block and the three shades of the OEM character set; other codes pass through unchanged.
BYTE lineDrawingChar(BYTE code) {
    if (code < 64) return kBoxDrawing[(code >> 4) & 3][code & 15];
    switch (code) {
        case 129:
            return 219;
        case 130:
            return 178;
        case 132:
            return 177;
        case 136:
            return 176;
        default:
            return code;
    }
}

// Format lines -------------------------------------------------------------------------------------------------

void DocumentReader::applySpacingCode(int code) {
    state_.lineSpacing = lineSpacingOf(code, state_.lineSpacing);
}

// Positions count from 1 at the spacing code. "[" opens a text column and "]" closes it; each column's right
// position follows the last byte read. A page's end (0) or the text's end (-1) also ends the line.
void DocumentReader::decodeFormatLine(bool quietly) {
    // The first column starts open with its right edge in step with `position`, so a line without
    // brackets still yields one column. After the spacing code, ten plain bytes and the
    // end-of-line byte, both stand at 12, because the terminator is counted before it is examined.
    for (auto& column : columns_) column = {0, 255};
    columns_[0] = {0, 1};
    applySpacingCode(source_.next());
    if (!quietly) out_.putSpacing(LineSpacing::AtLeast, state_.lineSpacing, 0, 0);

    int position = 1, column = 0, tabCount = 0, margin = 1;
    bool counting = true, open = true;
    for (;;) {
        const int byte = source_.next();
        ++position;
        if (counting) ++margin;
        if (column < 8) ++columns_[column].right;
        if (byte <= 0) {
            // The page's end is given back so that handle() meets it and ends the page; swallowed
            // here, it would let reading run past the page without the page change being made.
            if (byte == 0) source_.pushBack();
            break;
        }
        if (byte == '[' && column < 8) {
            columns_[column].left = columns_[column].right = static_cast<BYTE>(position);
            open = true;
            counting = false;
        } else if (byte == ']' && column < 8) {
            // `margin` stops growing at the first bracket. After "[" it equals the first column's
            // left position; a "]" with no "[" before it means there is no margin, hence 0.
            if (counting) margin = 0;
            counting = false;
            const int after = source_.next();
            ++position;
            open = false;
            if (after >= '2' && after <= '8') {
                equalColumns(after - '0', margin, tabCount);
                column = after - '0';
            } else {
                ++column;
                source_.pushBack();
            }
        } else if (byte == kTab) {
            // Stops beyond kMaxTabs are dropped.
            if (tabCount < kMaxTabs) tabs_.positions[tabCount++] = static_cast<BYTE>(position);
        } else if (byte == kEndOfLine) {
            // A column still open at the end of the line counts too: "[..][.." has closed one and
            // opened another, which makes two. After "]n" `open` is false, so the count set from
            // the digit stands.
            if (open && column != 8) ++column;
            break;
        }
    }
    // The 0 closes the list for find() and put(), and cuts off stops left over from a longer
    // earlier line.
    tabs_.positions[tabCount] = 0;
    tabs_.decimal.fill(false);
    state_.columns = static_cast<BYTE>(column);
    // From here on, another format line on this page ends a paragraph. Quiet decoding, used on
    // opening and seeking, leaves the flag and the sink alone.
    if (!quietly) state_.flags &= ~kTopOfPage;
}

// "]n" gives n columns as wide as the first, each beginning the margin and the rest of the line further right,
// and repeats the first column's tabs in each.
void DocumentReader::equalColumns(int count, int margin, int& tabCount) {
    // Take a first column from 5 to 25 with margin 5 and nothing after the digit: width is 20 and
    // `rest` 3, so the second column runs from 25 + 5 + 3 = 33 to 53 and the third from 61 to 81.
    // A tab at 10 is repeated at 38 and 66.
    const int width = columns_[0].right - columns_[0].left;
    int rest = 3;
    for (;;) {
        const int byte = source_.next();
        if (byte == kEndOfLine || byte <= 0) break;
        ++rest;
    }
    // The terminator goes back because decodeFormatLine() still has to see it to finish the line.
    source_.pushBack();
    // Fixed before copying, since `tabCount` grows in the loop and the copies would otherwise be
    // copied again.
    const int firstTabs = tabCount;
    for (int i = 1; i < count; ++i) {
        columns_[i].left = static_cast<BYTE>(columns_[i - 1].right + margin + rest);
        columns_[i].right = static_cast<BYTE>(columns_[i].left + width);
    }
    for (int i = 1; i < count; ++i) {
        for (int t = 0; t < firstTabs && tabCount < kMaxTabs; ++t) {
            tabs_.positions[tabCount++] = static_cast<BYTE>(tabs_.positions[t] + columns_[i].left - columns_[0].left);
        }
    }
}

// Puts the first column's edges in force but leaves the running indent as it is; callers that want
// the indent at the new margin set it themselves.
void DocumentReader::takeFirstColumn() {
    state_.left = columns_[0].left;
    state_.right = columns_[0].right;
}

// Reading -------------------------------------------------------------------------------------------------------

void DocumentReader::read() {
    stop_ = false;
    // The slot indexes the attribute and height arrays, so a restored state is held to the last
    // valid one.
    state_.slot = std::min<BYTE>(state_.slot, kHeaderSlot);
    // Still set when the sink stopped reading at the break that opened a header or footer. That
    // break has been sent but the announcement has not, so it must come before any text.
    if (state_.flags & kAnnouncementPending) {
        state_.flags &= ~kAnnouncementPending;
        out_.subdocInfo(state_.headerFooterKind, state_.headerFooterWhich);
    }
    // A new reading assumes the sink knows nothing, so layout, alignment and height are all due,
    // and the attributes are sent as changes from an empty word.
    pending_ = {.layout = true, .align = true, .height = true};
    switchAttributes(0);
    if (state_.underline) out_.putAttr(CharAttr::Underline, true);
    out_.putFontById(state_.font);
    out_.putSpacing(LineSpacing::AtLeast, state_.lineSpacing, 0, 0);
    breakType_ = 1;
    WORD last = 1;
    for (;;) {
        startParagraph(last);
        line_ = {};
        line_.position = state_.lineIndent;
        while (!line_.ends) handle(source_.next());
        // The break that ended this paragraph decides what startParagraph() sends before the next
        // one. The end-of-file break is itself sent before the loop is left.
        last = breakType_;
        if (endParagraph() == Flow::Stop || last == static_cast<WORD>(BreakType::EndOfFile)) return;
    }
}

void DocumentReader::startParagraph(WORD lastBreak) {
    if (lastBreak == static_cast<WORD>(BreakType::SubdocBegin)) {
        state_.flags &= ~kAnnouncementPending;
        out_.subdocInfo(state_.headerFooterKind, state_.headerFooterWhich);
    }
    // leaveHeaderFooter() has already put the state back to the body's. Only the sink is behind,
    // so the differences are sent from the values noted there.
    if (lastBreak == static_cast<WORD>(BreakType::SubdocEnd) && leftHeaderFooter_) {
        // The body goes on in its own attributes, whatever the header or footer turned on.
        leftHeaderFooter_ = false;
        switchAttributes(wordBeforeLeaving_);
        if (underlineBeforeLeaving_) out_.putAttr(CharAttr::Underline, false);
        if (state_.heights[state_.slot] != heightBeforeLeaving_) out_.putHeight(state_.heights[state_.slot]);
    }
    if (lastBreak == static_cast<WORD>(BreakType::SubdocBegin) ||
        lastBreak == static_cast<WORD>(BreakType::SubdocEnd)) {
        // The break type carries over from paragraph to paragraph; without this reset the next one
        // would also end as a header or footer boundary.
        breakType_ = 1;
    }
    // The full layout includes indents and tabs, so it settles those two as well. Otherwise each
    // is sent only if the last paragraph disturbed it.
    if (pending_.layout) {
        pending_.layout = pending_.indent = pending_.decimalTabs = false;
        emitLayout();
    } else {
        if (pending_.indent) {
            const LONG indent = state_.lineIndent * measures_.twipsPerCell;
            out_.putIndents(indent, 0, indent);
        }
        if (pending_.decimalTabs) emitTabStops();
        pending_.indent = pending_.decimalTabs = false;
    }
    if (pending_.align) out_.putAlign(ParaAlign::Left);
    if (pending_.height) out_.putHeight(state_.heights[state_.slot]);
    pending_.align = pending_.height = false;
}

// Raised and lowered text ends with its paragraph; the break is sent with everything for the next one final.
Flow DocumentReader::endParagraph() {
    WORD& word = state_.attributes[state_.slot];
    if (word & kSuperscriptBit) out_.putAttr(CharAttr::Superscript, false);
    if (word & kSubscriptBit) out_.putAttr(CharAttr::Subscript, false);
    word &= ~(kSuperscriptBit | kSubscriptBit);
    // Sends the list with the decimal stops this paragraph used. The flag stays set on purpose:
    // put() has cleared the marks, so startParagraph() sends the list again as plain left tabs and
    // the next paragraph does not inherit them.
    if (pending_.decimalTabs) emitTabStops();
    if (line_.indentSet) pending_.indent = true;
    return out_.putBreak(static_cast<BreakType>(breakType_));
}

// Codes within the line ------------------------------------------------------------------------------------------

bool LineCodes::handleLineCode(int byte) {
    // Text after a decimal tab is pushed left of the stop, so the cells counted since then do not
    // show where the line stands. With the stop at 20, the decimal character resumes at 20 and its
    // own sending makes that 21; a tab resumes at 21, so its search does not find stop 20 again.
    if (line_.alignChar >= 0 &&
        (byte == kTab || byte == kIndentTab || byte == kDecimalTab || byte == line_.alignChar)) {
        line_.position = line_.alignTab + (byte == line_.alignChar ? 0 : 1);
        line_.alignChar = -1;
    }
    switch (byte) {
        case kReturn:
        case kSoftSpace:
        case kRubout:
        case kSoftCell:
            ++line_.position;
            return true;
        case kDoubleUnderline:
            toggle(kDoubleUnderlineBit);
            return true;
        case kBold:
            toggle(kBoldBit);
            return true;
        case kStrikeout:
            toggle(kStrikeoutBit);
            return true;
        case kShadow:
            toggle(kShadowBit);
            return true;
        case kRaise:
        case kLower:
            raiseOrLower(byte == kRaise);
            return true;
        case kIndentTab:
            indentTab();
            return true;
        case kCentre:
            out_.putAlign(ParaAlign::Centre);
            // Centring lasts for one paragraph; the pending flag makes the next start left-aligned
            // again.
            pending_.align = true;
            // Lies beyond any stop, as stops are stored from byte values, so a later tab on this
            // line finds none and moves one cell.
            line_.position = 2000;
            return true;
        case kFont:
            fontChange();
            return true;
        case kTab:
            tab();
            return true;
        case kCharacterNumber:
            characterByNumber();
            return true;
        case kIgnored:
        case kIgnoredToo:
            return true;
        case kHardSpace:
        case kOptionalHyphen:
            sendSpecial(byte == kHardSpace ? SpecialChar::HardSpace : SpecialChar::OptionalHyphen);
            line_.empty = false;
            ++line_.position;
            return true;
        case kDecimalTab:
            decimalTab();
            return true;
        default:
            return false;
    }
}

void LineCodes::sendChar(BYTE code) {
    line_.empty = false;
    if (markedText()) {
        out_.putCharX(code, 7);
    } else {
        out_.putChar(code);
    }
    ++line_.position;
}

// Only sends. The caller moves the position, because a tab goes to a stop while a hard space takes
// one cell.
void LineCodes::sendSpecial(SpecialChar code) const {
    out_.putSpecial(code, markedText() ? 7 : kCountsAsChar);
}

void LineCodes::tab() {
    line_.empty = false;
    sendSpecial(SpecialChar::Tab);
    const int stop = findTabStop(line_.position, false);
    // One past the stop, since the search includes its starting position: from 4 with a stop at 10
    // the line stands at 11, and the next tab looks further right. Without a stop the tab counts
    // as one cell.
    line_.position = stop >= 0 ? stop + 1 : line_.position + 1;
}

// On an empty line the indent tab moves the paragraph's indent to the next tab position; after text it indents
// the lines that follow.
void LineCodes::indentTab() {
    const LONG tpc = measures_.twipsPerCell;
    const int stop = findTabStop(line_.position, false);
    BYTE& indent = lineIndent();
    if (line_.empty) {
        indent = stop >= 0 ? static_cast<BYTE>(stop) : clampCell(indent + 1);
        out_.putIndents(indent * tpc, 0, indent * tpc);
        line_.position = indent + 1;
    } else {
        sendSpecial(SpecialChar::Tab);
        if (stop >= 0) {
            // The first line keeps its indent and only the left indent moves to the stop, which
            // gives a hanging paragraph. The stored indent is not changed, so the next paragraph
            // does not inherit the stop.
            out_.putIndents(stop * tpc, 0, indent * tpc);
            line_.position = stop + 1;
        } else {
            ++line_.position;
        }
    }
    // Makes endParagraph() ask for the indent to be sent again, and makes a line holding only an
    // indent tab count as used when a column code follows.
    line_.indentSet = true;
}

void LineCodes::decimalTab() {
    sendSpecial(SpecialChar::Tab);
    const int stop = findTabStop(line_.position, true);
    if (stop < 0) {
        line_.alignChar = -1;
        ++line_.position;
        return;
    }
    // Remembered so that handleLineCode() can set the position right when the decimal character or
    // another tab arrives. The search has marked the stop as decimal; the list itself goes out
    // when the paragraph ends.
    line_.alignChar = measures_.decimal;
    line_.alignTab = stop;
    pending_.decimalTabs = true;
    line_.position = stop + 1;
}

// Takes at most three digits and leaves the rest as text: "2005" gives character 200 followed by a
// "5". A value outside 32 to 254 sends nothing but still takes a cell.
void LineCodes::characterByNumber() {
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        const int digit = takeDigit();
        if (digit < 0) break;
        value = value * 10 + (digit - '0');
    }
    line_.empty = false;
    if (value >= 32 && value <= 254) {
        sendChar(static_cast<BYTE>(value));
    } else {
        ++line_.position;
    }
}

// The document ----------------------------------------------------------------------------------------------------

void DocumentReader::handle(int byte) {
    if (byte < 0) {  // the text ends, wherever it is
        line_.ends = true;
        breakType_ = static_cast<WORD>(BreakType::EndOfFile);
        return;
    }
    // Passed-over and line-drawing characters; a page's end still ends the page.
    if ((state_.mode & kPassOver) && byte != kEndOfPage && byte != kMode) {
        line_.empty = false;
        ++line_.position;
        return;
    }
    // The modes are tested before the codes, so a byte that would be a code elsewhere is drawn as
    // a line character here. A mode code still gets through; otherwise the mode could not be left.
    if ((state_.mode & kLineDrawing) && byte != kEndOfPage && byte != kMode) {
        sendChar(lineDrawingChar(static_cast<BYTE>(byte)));
        return;
    }
    if (handleLineCode(byte)) return;
    switch (byte) {
        case kEndOfPage:
            pageEnd(false);
            break;
        case kPageBreak:
            pageEnd(true);
            break;
        case kFirstColumn:
            // Must come before the column change, which looks at whether the line has ended to
            // decide between sending the layout now and leaving it to the next paragraph.
            endParagraphIfLineUsed();
            changeColumn(0);
            break;
        case kNextColumn:
        case kNextColumnToo:
            endParagraphIfLineUsed();
            nextColumn();
            break;
        case kMarkedTextToggle:
            state_.flags ^= kMarkedText;
            // An end of line straight after the toggle belongs to it; left in place, it would add
            // an empty paragraph.
            takeIfEndOfLine();
            line_.position = state_.lineIndent;
            break;
        case kFooter:
            headerFooter(2);
            break;
        case kHeader:
            headerFooter(1);
            break;
        case kEndOfLine:
            line_.ends = true;
            // Undoes any indent tab, so the next paragraph begins at the column's left edge.
            state_.lineIndent = state_.left;
            break;
        case kFormatLine:
            formatLine();
            break;
        case kMode:
            characterMode();
            break;
        default:
            sendChar(static_cast<BYTE>(byte));
            break;
    }
}

// Attributes ----------------------------------------------------------------------------------------------------

void DocumentReader::raiseOrLower(bool raise) {
    // Each code first cancels its opposite: a raise after a lower only returns to the baseline,
    // and a second raise is needed to start superscript.
    const WORD ends = raise ? kSubscriptBit : kSuperscriptBit;
    const WORD starts = raise ? kSuperscriptBit : kSubscriptBit;
    WORD& word = state_.attributes[state_.slot];
    if (word & ends) {
        word &= ~ends;
        sendAttribute(ends, false);
    } else {
        word |= starts;
        sendAttribute(starts, true);
    }
}

// Each column slot has its own word, so an attribute turned on in one column is still on when the
// text returns there.
void DocumentReader::toggle(WORD bit) {
    WORD& word = state_.attributes[state_.slot];
    word ^= bit;
    sendAttribute(bit, word & bit);
}

void DocumentReader::sendAttribute(WORD bit, bool on) const {
    kAttributes.send(out_, bit, on);
}

// Sends what leads from the attribute word given to the current slot's.
void DocumentReader::switchAttributes(WORD from) const {
    kAttributes.putChanges(out_, from, state_.attributes[state_.slot]);
}

// Layout and tabs -----------------------------------------------------------------------------------------------

void DocumentReader::emitLayout() {
    // At 144 twips per cell, an indent of 5 and a right edge of 65 go out as 720 and 9360. The
    // left margin stays 0 because the column's left edge is carried by the indents.
    const LONG tpc = measures_.twipsPerCell;
    out_.putMargins(0, state_.right * tpc);
    if (measures_.layoutSendsSpacing) out_.putSpacing(LineSpacing::AtLeast, state_.lineSpacing, 0, 0);
    out_.putIndents(state_.lineIndent * tpc, 0, state_.lineIndent * tpc);
    // A new layout starts with plain left tabs; marks from an earlier decimal tab must not leak
    // into it.
    tabs_.decimal.fill(false);
    emitTabStops();
}

void DocumentReader::emitTabStops() {
    tabs_.put(out_, measures_.decimal, measures_.twipsPerCell);
}

// Bounding the search by the current column's right edge keeps a tab from jumping to a stop that
// belongs to a column further right.
int DocumentReader::findTabStop(int from, bool decimal) {
    return tabs_.find(from, state_.right, decimal);
}

// Pages and columns ---------------------------------------------------------------------------------------------

void DocumentReader::pageEnd(bool pageBreak) {
    line_.ends = true;
    // A header or footer still open when its page ends is closed here, before the source moves on,
    // so it cannot take in the next page's text.
    if (state_.flags & kInHeaderFooter) {
        breakType_ = static_cast<WORD>(BreakType::SubdocEnd);
        leaveHeaderFooter();
    } else if (state_.flags & kMarkedText) {
        state_.flags = 0;
    }
    if (source_.nextPage()) {
        // Lets a format line that opens the page take effect without first ending an empty
        // paragraph.
        state_.flags |= kTopOfPage;
    } else {
        // Replaces a header or footer's closing break when no page follows, so that read() stops.
        breakType_ = static_cast<WORD>(BreakType::EndOfFile);
    }
    if (pageBreak) out_.putSpecial(SpecialChar::HardPageBreak, kCountsAsChar);
    changeColumn(0);
}

void DocumentReader::endParagraphIfLineUsed() {
    if (!line_.empty || line_.indentSet) line_.ends = true;
}

void DocumentReader::nextColumn() {
    if (state_.slot == kHeaderSlot) {
        changeColumn(kHeaderSlot);  // a header or footer has one column
        return;
    }
    // Goes round the columns: with three, the slots run 0, 1, 2 and back to 0. With one column, or
    // none counted, it stays at 0.
    const int next = state_.slot + 1;
    changeColumn(next >= std::min<int>(state_.columns, 8) ? 0 : next);
}

void DocumentReader::changeColumn(int slot) {
    // Noted before the slot changes, so that only real differences between the two slots are sent.
    const WORD noted = state_.attributes[state_.slot];
    const WORD notedHeight = state_.heights[state_.slot];
    state_.slot = static_cast<BYTE>(std::clamp(slot, 0, kHeaderSlot));
    const Column& column = columns_[state_.slot == kHeaderSlot ? 0 : state_.slot];
    state_.left = column.left;
    state_.right = column.right;
    state_.lineIndent = state_.left;
    afterColumnChange(noted, notedHeight);
    if (line_.ends) {
        // Also at the top of a page: the page's text takes the new column's layout even when no format line
        // comes first.
        pending_.layout = true;
        return;
    }
    // The line was still empty, so the paragraph goes on and takes the new column's layout at
    // once. The flags are cleared to keep startParagraph() from sending it all a second time.
    if (pending_.height) out_.putHeight(state_.heights[state_.slot]);
    pending_.layout = pending_.height = pending_.indent = pending_.decimalTabs = false;
    emitLayout();
    line_.position = state_.lineIndent;
}

// The current slot's attributes against those of the slot left; a changed height waits for its moment.
void DocumentReader::afterColumnChange(WORD noted, WORD notedHeight) {
    if (state_.attributes[state_.slot] != noted) switchAttributes(noted);
    if (state_.heights[state_.slot] != notedHeight) pending_.height = true;
}

void DocumentReader::formatLine() {
    // Must be read before decoding, which clears the flag.
    line_.ends = !(state_.flags & kTopOfPage);
    // The place just after the format line mark, where seek() starts decoding again; it has to be
    // noted before the decoder moves on.
    state_.formatLine = source_.position();
    decodeFormatLine(false);
    const WORD noted = state_.attributes[state_.slot];
    const WORD notedHeight = state_.heights[state_.slot];
    if (!(state_.flags & kInHeaderFooter)) state_.slot = 0;
    afterColumnChange(noted, notedHeight);
    takeFirstColumn();
    state_.lineIndent = state_.left;
    if (line_.ends) {
        pending_.layout = true;
        return;
    }
    if (pending_.height) out_.putHeight(state_.heights[state_.slot]);
    pending_.height = false;
    emitLayout();
    line_.position = state_.lineIndent;
}

// Tabs in the text ----------------------------------------------------------------------------------------------

// Codes with an argument ----------------------------------------------------------------------------------------

// A font letter changes the number only; a size digit changes the number and the height, and sends both.
void DocumentReader::fontChange() {
    // A byte that is neither a letter nor a digit from 1 to 9 still sets a font number through
    // fontNumberOf(), but is given back to be read as text or as a code. A letter's font is not
    // sent here.
    const int code = source_.next();
    if (code < 0) {
        source_.pushBack();
        return;
    }
    state_.font = fontNumberOf(code);
    if (code >= '1' && code <= '9') {
        state_.heights[state_.slot] = heightOfSizeDigit(code);
        out_.putFontById(state_.font);
        out_.putHeight(state_.heights[state_.slot]);
    } else if (!isLetter(code)) {
        source_.pushBack();
    }
}

// Returns the character, not its value. A byte that is no digit, the text's end included, stays
// for the next read.
int DocumentReader::takeDigit() {
    const int byte = source_.next();
    if (isDigit(byte)) return byte;
    source_.pushBack();
    return -1;
}

void DocumentReader::characterMode() {
    const int mode = source_.next();
    if (mode < 0) {
        source_.pushBack();
        return;
    }
    state_.mode = static_cast<BYTE>(mode);
    const bool noUnderline = state_.mode & kNoUnderline;
    // The bit means "no underline", so equal values mean a change is due: mode 0x02 with underline
    // on turns it off, mode 0 with underline off turns it on.
    if (noUnderline == state_.underline) {
        state_.underline = !noUnderline;
        out_.putAttr(CharAttr::Underline, state_.underline);
    }
    // The byte after a pass-over mode is swallowed and takes a cell, unless it is the end of the
    // page or text. The test below is separate, so mode 0x90 takes two cells.
    if (state_.mode & kPassOver) {
        if (source_.next() <= 0) source_.pushBack();
        line_.empty = false;
        ++line_.position;
    }
    if (state_.mode & kTakesCell) {
        line_.empty = false;
        ++line_.position;
    }
}

// Headers and footers -------------------------------------------------------------------------------------------

// A header or footer code ends the paragraph and opens the header or footer, or closes the one open. The first
// of a kind applies to every page; later ones to the pages of their parity.
void DocumentReader::headerFooter(WORD kind) {
    line_.ends = true;
    // Either code closes what is open; the kind is not compared.
    if (state_.flags & kInHeaderFooter) {
        breakType_ = static_cast<WORD>(BreakType::SubdocEnd);
        leaveHeaderFooter();
    } else {
        breakType_ = static_cast<WORD>(BreakType::SubdocBegin);
        if (kind == 2) {
            // A footer code may carry a number of one or two digits not starting with 0. It is
            // consumed so that it does not appear as footer text.
            const int digit = source_.next();
            if (digit >= '1' && digit <= '9') {
                if (!isDigit(source_.next())) source_.pushBack();
            } else {
                source_.pushBack();
            }
        }
        const WORD noted = state_.attributes[state_.slot];
        const WORD notedHeight = state_.heights[state_.slot];
        enterHeaderFooter();
        switchAttributes(noted);
        if (state_.heights[state_.slot] != notedHeight) out_.putHeight(state_.heights[state_.slot]);
        const int parity = source_.pageParity();
        BYTE& mark = kind == 1 ? state_.headerParity : state_.footerParity;
        state_.headerFooterKind = kind;
        // A mark of 0 means none of this kind has been seen, hence the 1 added to the parity. With
        // pages counted from 0, a first header on page 0 is sent with 3, a later one on page 1
        // with 1 and one on page 2 with 2.
        if (mark == 0) {
            mark = static_cast<BYTE>(1 + parity);
            state_.headerFooterWhich = 3;
        } else {
            state_.headerFooterWhich = parity == 0 ? 2 : 1;
        }
    }
    takeIfEndOfLine();
    line_.position = state_.lineIndent;
}

void DocumentReader::enterHeaderFooter() {
    // Assigned rather than added, so marked text and the top-of-page state end here.
    state_.flags = kInHeaderFooter | kAnnouncementPending;
    if (state_.underline) out_.putAttr(CharAttr::Underline, false);
    state_.underline = false;
    state_.slot = kHeaderSlot;
    takeFirstColumn();
    // The header or footer starts from the first column's attributes and height, whichever column
    // the text was in, and its own changes stay in its slot.
    state_.attributes[kHeaderSlot] = state_.attributes[0];
    state_.heights[kHeaderSlot] = state_.heights[0];
}

// Done before the break that ends the header or footer, so that the body's state is final there; what the
// sink must be told follows the break.
void DocumentReader::leaveHeaderFooter() {
    leftHeaderFooter_ = true;
    // These must be noted while the slot is still the header's; after the reset below they would
    // be the body's values and no difference would be seen. The body resumes in the first column,
    // even if it was left in another.
    wordBeforeLeaving_ = state_.attributes[state_.slot];
    heightBeforeLeaving_ = state_.heights[state_.slot];
    underlineBeforeLeaving_ = state_.underline;
    state_.flags = 0;
    state_.underline = false;
    state_.slot = 0;
    takeFirstColumn();
}

void DocumentReader::takeIfEndOfLine() {
    if (source_.next() != kEndOfLine) source_.pushBack();
}

}  // namespace vistrel::multimate
