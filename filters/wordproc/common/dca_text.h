// The text vocabulary of IBM's Document Content Architecture, which DisplayWrite's revisable form and the final
// form share: EBCDIC codes, the control sequences that 0x2B introduces, the tab kinds of a tab list, and the list
// of blanks and tabs held back so that backspaces can still cancel them.
#pragma once

#include <array>
#include <cstddef>

#include "contracts/stream_output.h"
#include "filters/frame/output.h"

namespace vistrel::dca {

enum Code : BYTE {
    kTab = 0x05,
    kRequiredCarrierReturn = 0x06,  // ends a paragraph
    kSuperscript = 0x09,
    kPageEnd = 0x0C,
    kCarrierReturn = 0x0D,
    kNewLine = 0x15,
    kBackspace = 0x16,
    kUnitBackspace = 0x1A,
    kSequence = 0x2B,
    kBackspaceToo = 0x36,
    kSubscript = 0x38,
    kIndentTab = 0x39,
    kRequiredPageEnd = 0x3A,
    kSpace = 0x40,
    kRequiredSpace = 0x41,
    kRequiredHyphen = 0x60,
    kSyllableHyphen = 0xCA,
};

// A code that is a character of the text: every code above the blank but the required blank and the two hyphens,
// which are controls.
constexpr bool isCharacterCode(int code) {
    return code > kSpace && code != kRequiredSpace && code != kRequiredHyphen && code != kSyllableHyphen;
}

// The classes of control sequences, each with its own functions.
enum SequenceClass : BYTE { kCharacter = 0xD1, kFormat = 0xD2, kDocument = 0xD4, kSpecial = 0xD8, kFields = 0xD9 };

// The stop a tab-list entry of the kind gives.
TabStop tabStopOf(int kind, LONG position);

// The script in force. The superscript and subscript codes shift it: a shift toward one ends the other, or
// begins itself where neither is in force. A line's end ends it.
enum class Script : BYTE { None, Superscript, Subscript };
void shiftScript(const frame::Output& out, Script& script, Script toward);
void endScript(const frame::Output& out, Script& script);

// An attribute that a control sequence turns on or off, kept in its flag.
void setAttribute(const frame::Output& out, bool& flag, CharAttr attr, bool on);

// The character sequences that both forms read alike, kept in the save data's characterOffset, font, height and
// bold: the code page (the symbol page's characters stand 256 up), the font and its size, and bold on and off.
// False for any other function, whose parameters are left unread. The reader gives byte(), word() (a signed
// big-endian word) and skip() (the parameters of the sequence that are left).
template <class Reader, class Saved>
bool characterSequence(int function, Reader& reader, Saved& saved, const frame::Output& out) {
    switch (function) {
        case 0x01:
            reader.word();
            saved.characterOffset = reader.word() == 259 ? 256 : 0;
            return true;
        case 0x05:
            saved.font = static_cast<WORD>(reader.word());
            saved.height = static_cast<WORD>(reader.word() / 6);
            reader.byte();
            out.putFontById(saved.font);
            out.putHeight(saved.height);
            return true;
        case 0x75:
            reader.word();
            reader.word();
            return true;
        case 0x8A:
            setAttribute(out, saved.bold, CharAttr::Bold, true);
            reader.skip();
            return true;
        case 0x8E:
            setAttribute(out, saved.bold, CharAttr::Bold, false);
            return true;
        default:
            return false;
    }
}

// The document sequences that both forms read alike, kept in the save data's underline and strikeout:
// underlining and striking out, on and off. False for any other function, whose parameters are left unread.
template <class Reader, class Saved>
bool attributeSequence(int function, Reader& reader, Saved& saved, const frame::Output& out) {
    switch (function) {
        case 0x0A:
            reader.word();
            setAttribute(out, saved.underline, CharAttr::Underline, true);
            return true;
        case 0x0E:
            setAttribute(out, saved.underline, CharAttr::Underline, false);
            return true;
        case 0x72:
            setAttribute(out, saved.strikeout, CharAttr::Strikeout, true);
            reader.skip();
            return true;
        case 0x76:
            setAttribute(out, saved.strikeout, CharAttr::Strikeout, false);
            return true;
        default:
            return false;
    }
}

// Blanks and tabs are held back until a character or a code writes them out: backspaces that come first cancel
// them, and the cancelled ones are written as hidden characters.
class PendingBlanks {
public:
    static constexpr std::size_t kCapacity = 513;

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kCapacity; }
    void addBlank() { add(0); }
    void addTab(int column) { add(static_cast<BYTE>(column)); }
    void backspace() {
        if (!empty()) ++backspaces_;
    }
    // Writes every entry; the backspaces that are not used up wait for the next write-out.
    void writeOut(const frame::Output& out);
    void clear() { count_ = backspaces_ = 0; }

private:
    void add(BYTE entry) { entries_[count_++] = entry; }

    std::array<BYTE, kCapacity> entries_{};  // 0 a blank, else the column a tab goes to
    std::size_t count_ = 0;
    int backspaces_ = 0;
};

// The line being read: the blanks held back, the column reached, and whether it holds anything yet.
struct LineState {
    PendingBlanks pending;
    int column = 0;
    bool hasContent = false;

    void writeOut(const frame::Output& out) { pending.writeOut(out); }
    // A blank (column 0) or the column a tab reaches; a full list is written out first.
    void hold(const frame::Output& out, int to) {
        if (pending.full()) writeOut(out);
        pending.addTab(to);
    }
};

// Reads one code of the text. Characters, blanks, tabs, backspaces and the script shifts are read alike by both
// forms; the filter, as the handler, gives the rest. It has `out`, `saved.script`, `saved.characterOffset`,
// `LineState& line()` and `int nextTabColumn(int)`, and answers the codes that end or reset something
// (endParagraph, endLine, endPage and nextLine give the flow) and those it writes in its own way (sequence,
// indentTab, requiredPageEnd, special and syllableHyphen).
template <class Handler>
frame::Flow readTextCode(Handler& h, int code) {
    LineState& line = h.line();
    if (isCharacterCode(code)) {
        line.writeOut(h.out);
        ++line.column;
        line.hasContent = true;
        h.out.putChar(static_cast<WORD>(code + h.saved.characterOffset));
        return frame::Flow::Continue;
    }
    switch (code) {
        case kTab:
            line.hasContent = true;
            line.column = h.nextTabColumn(line.column);
            line.hold(h.out, line.column);
            break;
        case kSpace:
            ++line.column;
            line.hasContent = true;
            line.hold(h.out, 0);
            break;
        case kRequiredCarrierReturn:
            return h.endParagraph();
        case kCarrierReturn:
            return h.endLine();
        case kPageEnd:
            return h.endPage();
        case kNewLine:
            return h.nextLine();
        case kSuperscript:
            shiftScript(h.out, h.saved.script, Script::Superscript);
            break;
        case kSubscript:
            shiftScript(h.out, h.saved.script, Script::Subscript);
            break;
        case kBackspace:
        case kUnitBackspace:
        case kBackspaceToo:
            line.pending.backspace();
            break;
        case kSequence:
            h.sequence();
            break;
        case kIndentTab:
            h.indentTab();
            break;
        case kRequiredPageEnd:
            h.requiredPageEnd();
            break;
        case kRequiredSpace:
            h.special(SpecialChar::HardSpace);
            break;
        case kRequiredHyphen:
            h.special(SpecialChar::HardHyphen);
            break;
        case kSyllableHyphen:
            h.syllableHyphen();
            break;
        default:
            break;  // other codes up to 0x3F mean nothing in the text
    }
    return frame::Flow::Continue;
}

}  // namespace vistrel::dca
