// The reader of MultiMate document text, which the document filters share: a stream of code page 437 bytes in
// which one-byte codes switch attributes, columns, headers and footers, and format lines (0xB3 up to 0xAE) give
// the line spacing, up to eight text columns and the tab positions, all counted in character cells. Each filter
// supplies the bytes from its own page and block structure.
#pragma once

#include <array>

#include "filters/frame/output.h"
#include "filters/wordproc/common/char_attrs.h"
#include "platform/kernel/types.h"

namespace vistrel::multimate {

// The one-byte codes of the text.
enum Code : int {
    kEndOfPage = 0x00,
    kFirstColumn = 0x04,
    kReturn = 0x0D,
    kSoftSpace = 0x0F,
    kNextColumn = 0x11,
    kMarkedTextToggle = 0x13,
    kDoubleUnderline = 0x17,
    kRaise = 0x18,
    kLower = 0x19,
    kIndentTab = 0x1A,
    kNextColumnToo = 0x1B,
    kCentre = 0x1D,
    kRubout = 0x7F,
    kFont = 0x9E,
    kFooter = 0x9F,
    kEndOfLine = 0xAE,
    kTab = 0xAF,
    kBold = 0xB2,
    kFormatLine = 0xB3,
    kPageBreak = 0xC1,
    kSoftCell = 0xC3,
    kStrikeout = 0xC5,
    kShadow = 0xC7,
    kHeader = 0xD7,
    kCharacterNumber = 0xE6,
    kIgnored = 0xEB,
    kHardSpace = 0xED,
    kIgnoredToo = 0xEF,
    kOptionalHyphen = 0xF7,
    kDecimalTab = 0xFE,
    kMode = 0xFF,
};

// The attributes that the codes switch, as bits of an attribute word, in the order they are sent.
enum Attribute : WORD {
    kBoldBit = 0x01,
    kDoubleUnderlineBit = 0x02,
    kShadowBit = 0x04,
    kSuperscriptBit = 0x08,
    kSubscriptBit = 0x10,
    kStrikeoutBit = 0x20,
};
constexpr auto kAttributes = wordproc::attrTable<WORD>({{kBoldBit, CharAttr::Bold},
                                                        {kDoubleUnderlineBit, CharAttr::DoubleUnderline},
                                                        {kShadowBit, CharAttr::Shadow},
                                                        {kSuperscriptBit, CharAttr::Superscript},
                                                        {kSubscriptBit, CharAttr::Subscript},
                                                        {kStrikeoutBit, CharAttr::Strikeout}});

constexpr int kColumnSlots = 9;  // slots 0-7 for the text columns, 8 for headers and footers
constexpr int kHeaderSlot = 8;
constexpr int kMaxTabs = 50;

enum ReaderFlag : BYTE {
    kInHeaderFooter = 0x01,
    kAnnouncementPending = 0x02,  // the header or footer's kind is still to be sent
    kMarkedText = 0x04,
    kTopOfPage = 0x08,
};

// Everything the reader changes while reading; a filter keeps it in its save data.
struct ReaderState {
    BYTE flags = kTopOfPage;
    BYTE left = 0;  // the text column in force, in cells
    BYTE right = 0;
    BYTE mode = 3;  // the last character mode (0xFF m)
    bool underline = false;
    std::array<WORD, kColumnSlots> attributes{};
    std::array<WORD, kColumnSlots> heights{};
    BYTE slot = 0;
    BYTE columns = 0;
    BYTE headerParity = 0;  // 0 until the first header, then 1 + the page parity there
    BYTE footerParity = 0;
    WORD font = 0;
    WORD lineSpacing = 240;
    WORD headerFooterKind = 0;  // 1 header, 2 footer
    WORD headerFooterWhich = 0;
    BYTE lineIndent = 0;
    long formatLine = 0;  // the position just after the 0xB3 of the format line in force
};

// The tab positions of a format line in cells, ended by a 0, and the stops that a decimal tab has used since
// they were last sent.
struct TabStops {
    std::array<BYTE, kMaxTabs + 1> positions{};
    std::array<bool, kMaxTabs + 1> decimal{};

    // The first position at or after from, when it lies before right; -1 else. A decimal tab marks its stop.
    int find(int from, int right, bool decimalTab);
    // Sends the stops, those marked as aligned on the decimal character, and clears the marks.
    void put(const frame::Output& out, BYTE decimalChar, LONG twipsPerCell);
};

// What the line being read holds.
struct Line {
    bool empty = true;
    bool indentSet = false;
    int alignChar = -1;  // a decimal tab is open
    int alignTab = 0;
    int position = 0;
    bool ends = false;
};

// The text of a document, as its filter serves it.
class ByteSource {
public:
    // The next text byte; 0 where a page's blocks end and a further page exists; -1 where the text ends.
    virtual int next() = 0;
    // The next call gives the byte given last again.
    virtual void pushBack() = 0;
    // The file position of the next byte.
    virtual long position() = 0;
    // Moves to the first byte of the following page that has text; false when there is none.
    virtual bool nextPage() = 0;
    // 0 or 1: the parity of the page being read.
    virtual int pageParity() const = 0;

protected:
    ~ByteSource() = default;
};

// What the document says of its measures when it is opened.
struct Measures {
    LONG twipsPerCell = 144;
    BYTE decimal = '.';
    bool layoutSendsSpacing = true;
};

// The font number and height a pitch or font code gives.
WORD fontNumberOf(int code);
WORD heightOfSizeDigit(int digit);  // "1"-"9"
// The line spacing of a format line's spacing code; the spacing in force for a code that gives none.
WORD lineSpacingOf(int code, WORD inForce);

// The pitch code's cell width and height.
struct Pitch {
    LONG twipsPerCell;
    WORD height;
};
Pitch pitchOf(int code);

// The line-drawing code's character in code page 437.
BYTE lineDrawingChar(BYTE code);

// The codes that act within a line, which every MultiMate text reads alike. What the text keeps of its
// attributes, marked text, line indent and tabs, and how it takes a code's argument, is the owner's.
class LineCodes {
public:
    // Acts on a code that works within the line; false for a code the owner handles itself.
    bool handleLineCode(int byte);

protected:
    // Pending work for the next paragraph start.
    struct Pending {
        bool layout = false;
        bool align = false;
        bool height = false;
        bool indent = false;
        bool decimalTabs = false;
    };

    explicit LineCodes(const frame::Output& out) : out_(out) {}
    ~LineCodes() = default;

    virtual bool markedText() const = 0;
    virtual BYTE& lineIndent() = 0;
    virtual int findTabStop(int from, bool decimal) = 0;
    virtual void toggle(WORD bit) = 0;
    // Raising ends lowered text, else raises; lowering ends raised text, else lowers.
    virtual void raiseOrLower(bool raise) = 0;
    virtual void fontChange() = 0;
    // The next byte when it is a digit, taken; -1, and nothing taken, else.
    virtual int takeDigit() = 0;

    void sendChar(BYTE code);
    void sendSpecial(SpecialChar code) const;

    const frame::Output& out_;
    Measures measures_;
    Pending pending_;
    Line line_;

private:
    void tab();
    void indentTab();
    void decimalTab();
    void characterByNumber();
};

class DocumentReader : private LineCodes {
public:
    DocumentReader(const frame::Output& out, ReaderState& state, ByteSource& source)
        : LineCodes(out), state_(state), source_(source) {}

    void setMeasures(const Measures& measures) { measures_ = measures; }
    const Measures& measures() const { return measures_; }

    // Decodes the format line whose spacing code is the next byte, without sending anything.
    void decodeFormatLineQuietly() { decodeFormatLine(true); }
    // The left and right positions of text column 1.
    void takeFirstColumn();

    // One read step: the whole state, then paragraphs until the reader stops or the text ends.
    void read();

private:
    struct Column {
        BYTE left = 0;
        BYTE right = 0;
    };
    void decodeFormatLine(bool quietly);
    void applySpacingCode(int code);
    void equalColumns(int count, int margin, int& tabCount);

    void startParagraph(WORD lastBreak);
    frame::Flow endParagraph();
    void handle(int byte);
    bool markedText() const override { return (state_.flags & kMarkedText) != 0; }
    BYTE& lineIndent() override { return state_.lineIndent; }
    int findTabStop(int from, bool decimal) override;
    void toggle(WORD bit) override;
    void raiseOrLower(bool raise) override;
    void fontChange() override;
    int takeDigit() override;
    void switchAttributes(WORD from) const;
    void sendAttribute(WORD bit, bool on) const;
    void emitLayout();
    void emitTabStops();

    void pageEnd(bool pageBreak);
    void endParagraphIfLineUsed();
    void changeColumn(int slot);
    void afterColumnChange(WORD noted, WORD notedHeight);
    void nextColumn();
    void formatLine();
    void characterMode();
    void headerFooter(WORD kind);
    void enterHeaderFooter();
    void leaveHeaderFooter();
    void takeIfEndOfLine();

    ReaderState& state_;
    ByteSource& source_;

    std::array<Column, 8> columns_{};
    TabStops tabs_;

    WORD breakType_ = 1;
    bool stop_ = false;
    bool leftHeaderFooter_ = false;  // a header or footer ended at this paragraph's end
    WORD wordBeforeLeaving_ = 0;
    WORD heightBeforeLeaving_ = 0;
    bool underlineBeforeLeaving_ = false;
};

}  // namespace vistrel::multimate
