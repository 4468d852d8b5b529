// RF67WS2 reads WordStar 2000 documents: text in code page 437 in which every formatting instruction is a
// command between two bytes 0x7F, the opening one, a command code from 1 to 118, its parameters, and the closing
// one. A ruler command holds the margins and up to thirty tab stops in character columns (144 twips each);
// indents are counted in tab stops from the left margin. Headers, footers and notes are commands that open and
// close a sub-document around their text.
#include <algorithm>
#include <array>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kTwipsPerColumn = 144;
constexpr int kMaxTabs = 30;
constexpr int kCommandMark = 0x7F;

enum class Command : BYTE {
    EndOfDocument = 1,
    Space = 2,
    SoftReturn = 3,
    Italic = 4,
    Bold = 5,
    Underline = 6,
    Subscript = 8,
    Superscript = 9,
    HardSpace = 16,
    ParagraphEnd = 17,
    Centre = 19,
    Indent = 20,
    IndentBoth = 21,
    Outdent = 22,
    IndentsOff = 23,
    Note = 26,
    Font = 28,
    FontSize = 29,
    SoftHyphen = 30,
    SoftHyphenAtLineEnd = 31,
    IndentAfterSoftReturn = 40,
    IndentAfterHardReturn = 41,
    RightAlign = 63,
    HeaderFirst = 64,  // 64-66 headers, 67-69 footers: every page, even pages, odd pages
    FooterLast = 69,
    SubDocument = 70,
    PageBreak = 71,
    SoftPageEnd = 72,
    ConditionalPage = 73,
    PageNumber = 74,
    NextColumn = 88,
    NextColumnToo = 89,
    Columns = 90,
    Ruler = 91,
    ColumnLayout = 96,
    Justify = 98,
    UnderlineStyle = 102,
    LineSpacing = 105,
    LineEndsEndParagraphs = 118,
};

// Character attributes as the format keeps them, one bit each.
enum Attribute : BYTE {
    kBold = 0x01,
    kUnderline = 0x02,
    kItalic = 0x04,
    kSuperscript = 0x08,
    kSubscript = 0x10,
};

enum LineEnd : BYTE { kHardReturn = 0x01, kSoftReturn = 0x02 };
enum Alignment : BYTE { kCentred = 0x01, kJustified = 0x02 };
enum class Subdoc : BYTE { None, Note, HeaderOrFooter, Other };

// What a command leaves to do once its closing mark is read. Columns begin where the line ends, hard or soft.
enum class Then { ReadOn, EndParagraph, EndColumnParagraph };
// Where reading stands after a command.
enum class Read { InParagraph, NextParagraph, Stop };

// Indents counted in tab stops: the left one, the extra one after a hard and after a soft return, the right one.
struct Counters {
    SHORT left = 0;
    SHORT afterHard = 0;
    SHORT afterSoft = 0;
    SHORT right = 0;
};

struct SaveData {
    long position = 0;
    BYTE attributes = 0;
    BYTE setAside = 0;  // the body's attributes while a header, footer or note is read
    BYTE noteAttributes = 0;
    BYTE lineEnd = kHardReturn;
    Counters counters;
    BYTE gutterTwo = 0;   // between two columns
    BYTE gutterMore = 0;  // between three or more
    BYTE column = 0;
    Subdoc subdoc = Subdoc::None;
    BYTE columns = 0;
    BYTE alignment = 0;
    bool lineEndsIgnored = true;
    WORD noteNumber = 1;
    SHORT firstIndent = 0;  // in tab stops, as the left and right ones
    SHORT leftIndent = 0;
    SHORT rightIndent = 0;
    WORD height = 24;
    long ruler = -1;            // file position of the ruler in force
    BYTE underlineStyle = '1';  // '0' underlines words only
    WORD lineSpacing = 240;
    WORD font = 0;
};

struct Tab {
    bool decimal = false;
    SHORT column = 0;
};

// The ruler in force, read again from its position when a step is restored.
struct Ruler {
    SHORT left = 0;
    SHORT right = 64;
    std::array<bool, kMaxTabs> decimalAt{};  // an entry's kind lasts until a ruler gives that entry another
    std::array<Tab, kMaxTabs> tabs{};
    int tabCount = 0;

    void setDefault() {
        *this = {};
        tabCount = 12;
        for (int i = 0; i < tabCount; ++i) tabs[i] = {false, static_cast<SHORT>(5 * (i + 1))};
    }
};

// The margins of the column in force, and how the tab stops lie against them.
struct ColumnLayout {
    LONG left = 0;
    LONG right = 0;
    int tabsInside = 0;  // strictly between the margins
    int tabsLeft = 0;    // at or left of the left margin
};

class WordStar2000Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Wordstar2000), FormatClass::WordProcessing, "WordStar 2000"}};
    static constexpr WORD kUserSaveDataSize = 0;

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        ruler_.setDefault();
        in.seek(0);
        return OpenResult::Ok;
    }

    void seek() {
        ruler_.setDefault();
        if (saved.ruler >= 0) {
            in.seek(saved.ruler);
            readRuler(false);
        }
        in.seek(saved.position);
    }

    void read() {
        sendAttributes();
        sendTabs();
        for (;;) {
            startParagraph();
            if (readParagraph() == Flow::Stop) return;
        }
    }

private:
    // Everything a paragraph needs before its text, sent at every paragraph start so that a step restored at any
    // paragraph reads on exactly as a straight read does.
    void startParagraph() {
        lineStart_ = true;
        layout_ = columnLayout();
        copies_ = saved.counters;
        saved.leftIndent = saved.counters.left;
        applyExtraIndent();
        out.putMargins(layout_.left * kTwipsPerColumn, layout_.right * kTwipsPerColumn);
        sendIndents();
        sendAlignment();
        out.putFontById(saved.font);
        out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
        out.putHeight(saved.height);
    }

    // The extra indent that applies after a hard or after a soft return.
    void applyExtraIndent() {
        const bool afterHard = saved.lineEnd & kHardReturn;
        const SHORT extra = afterHard ? saved.counters.afterHard : saved.counters.afterSoft;
        if (extra == 0) return;
        saved.leftIndent = limitLeft(saved.leftIndent + extra);
        if (afterHard) saved.firstIndent = saved.leftIndent;
    }

    Flow readParagraph() {
        for (;;) {
            const int byte = in.get();
            if (byte < 0) return endDocument();
            if (byte == kCommandMark) {
                const Read read = command();
                if (read == Read::Stop) return Flow::Stop;
                if (read == Read::NextParagraph) return Flow::Continue;
                continue;
            }
            if ((byte == '\r' || byte == '\n') && !saved.lineEndsIgnored) return endParagraph();
            if (byte == '\t') {
                out.putSpecial(SpecialChar::Tab);
            } else if (byte >= 0x20) {
                out.putChar(static_cast<WORD>(byte));
            } else if (byte == '\r' || byte == '\n') {
                continue;  // line ends that the document does not count leave the line as it was
            }
            lineStart_ = false;
        }
    }

    // A paragraph ends: the state of the next one is made final before the break, where a reader may take the
    // position.
    Flow endParagraph(bool hardReturn = true) {
        if (saved.counters.right != 0) sendIndents();
        saved.counters = copies_;
        if (hardReturn) saved.lineEnd = kHardReturn;
        if (indentResetPending_) saved.firstIndent = saved.leftIndent = saved.rightIndent = 0;
        indentResetPending_ = false;
        if (alignResetPending_ && !(saved.alignment & kJustified)) saved.alignment = 0;
        alignResetPending_ = false;
        return out.putBreak(BreakType::Paragraph);
    }

    Flow endDocument() {
        saved.lineEnd = kHardReturn;
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    // After the opening 0x7F: the code, what it does, and everything up to the closing 0x7F passed over. A
    // command that ends a paragraph ends it behind the closing mark, so that the position a reader takes there
    // is outside the command.
    Read command() {
        const int code = in.get();
        if (code < 0 || code == static_cast<int>(Command::EndOfDocument)) return endOfData();
        const Then then = perform(static_cast<Command>(code));
        for (;;) {
            const int byte = in.get();
            if (byte < 0) return endOfData();
            if (byte == kCommandMark) break;
        }
        if (then == Then::ReadOn) return Read::InParagraph;
        const Flow flow = endParagraph(then == Then::EndParagraph);
        return flow == Flow::Stop ? Read::Stop : Read::NextParagraph;
    }

    Read endOfData() {
        endDocument();
        return Read::Stop;
    }

    Then perform(Command code) {
        const auto value = static_cast<int>(code);
        if (value >= static_cast<int>(Command::HeaderFirst) && value <= static_cast<int>(Command::FooterLast)) {
            headerOrFooter(value - static_cast<int>(Command::HeaderFirst));
            return Then::ReadOn;
        }
        if (isIndentCommand(code) && saved.subdoc != Subdoc::None) return Then::ReadOn;
        switch (code) {
            case Command::Space:
                in.get();
                out.putChar(' ');
                break;
            case Command::SoftReturn:
                if (!saved.lineEndsIgnored) {
                    lineStart_ = true;
                    saved.lineEnd = kSoftReturn;
                }
                break;
            case Command::Italic:
                toggle(kItalic);
                break;
            case Command::Bold:
                toggle(kBold);
                break;
            case Command::Underline:
                toggle(kUnderline);
                break;
            case Command::Subscript:
                toggle(kSubscript);
                break;
            case Command::Superscript:
                toggle(kSuperscript);
                break;
            case Command::HardSpace:
                out.putSpecial(SpecialChar::HardSpace);
                break;
            case Command::ParagraphEnd:
                return Then::EndParagraph;
            case Command::Centre:
                out.putAlign(ParaAlign::Centre);
                saved.alignment |= kCentred;
                alignResetPending_ = true;
                break;
            case Command::RightAlign:
                out.putAlign(ParaAlign::Right);
                alignResetPending_ = true;
                break;
            case Command::Justify:
                justify();
                break;
            case Command::Indent:
            case Command::IndentBoth:
            case Command::Outdent:
            case Command::IndentsOff:
            case Command::IndentAfterSoftReturn:
            case Command::IndentAfterHardReturn:
                indent(code);
                break;
            case Command::Note:
                note();
                break;
            case Command::SubDocument:
                subDocument();
                break;
            case Command::Font:
                passOver(2);
                saved.font = static_cast<WORD>(readNumber(5));
                out.putFontById(saved.font);
                break;
            case Command::FontSize:
                passOver(2);
                readNumber(2);
                break;
            case Command::SoftHyphen:
            case Command::SoftHyphenAtLineEnd:
                out.putSpecial(SpecialChar::OptionalHyphen, 2);
                break;
            case Command::PageBreak:
                pageBreak();
                break;
            case Command::SoftPageEnd:
                saved.lineEnd &= ~kSoftReturn;
                break;
            case Command::ConditionalPage: {
                const auto lines = readNumber(10);
                if (lines == 254 || lines == 255) pageBreak();
                break;
            }
            case Command::PageNumber:
                out.putSpecial(SpecialChar::PageNumber, 2);
                break;
            case Command::NextColumn:
            case Command::NextColumnToo:
                nextColumn();
                break;
            case Command::Columns:
                return columns();
            case Command::Ruler:
                ruler();
                break;
            case Command::ColumnLayout:
                columnLayoutCommand();
                break;
            case Command::UnderlineStyle: {
                const int style = in.get();
                if (style >= 0) saved.underlineStyle = static_cast<BYTE>(style);
                break;
            }
            case Command::LineSpacing:
                lineSpacing();
                break;
            case Command::LineEndsEndParagraphs:
                saved.lineEndsIgnored = false;
                break;
            default:
                break;
        }
        return Then::ReadOn;
    }

    static bool isIndentCommand(Command code) {
        switch (code) {
            case Command::Indent:
            case Command::IndentBoth:
            case Command::Outdent:
            case Command::IndentsOff:
            case Command::IndentAfterSoftReturn:
            case Command::IndentAfterHardReturn:
            case Command::Ruler:
                return true;
            default:
                return false;
        }
    }

    // Attributes.
    // The attributes in the order a step sends them; underlining as its style has it.
    wordproc::AttrTable<BYTE, 5> attributes() const {
        return wordproc::attrTable<BYTE>({
            {kBold, CharAttr::Bold},
            {kItalic, CharAttr::Italic},
            {kUnderline, saved.underlineStyle == '0' ? CharAttr::WordUnderline : CharAttr::Underline},
            {kSuperscript, CharAttr::Superscript},
            {kSubscript, CharAttr::Subscript},
        });
    }

    void toggle(BYTE bit) { attributes().put(out, saved.attributes, bit, (saved.attributes & bit) == 0); }

    void sendAttributes() const { attributes().putAll(out, saved.attributes); }

    // Sub-documents: the body's attributes are set aside while one is read and come back, sent whole, at its end.
    void beginSubdoc(Subdoc kind, BYTE attributes, WORD subdocKind, WORD which) {
        out.putBreak(BreakType::SubdocBegin);
        out.subdocInfo(subdocKind, which);
        saved.subdoc = kind;
        saved.setAside = saved.attributes;
        saved.attributes = attributes;
        sendAttributes();
    }

    void endSubdoc() {
        saved.subdoc = Subdoc::None;
        saved.attributes = saved.setAside;
        sendAttributes();
        out.putBreak(BreakType::SubdocEnd);
    }

    void note() {
        if (saved.subdoc == Subdoc::None) {
            beginSubdoc(Subdoc::Note, saved.noteAttributes, 3, saved.noteNumber);
            ++saved.noteNumber;
        } else if (saved.subdoc == Subdoc::Note) {
            saved.noteAttributes = saved.attributes;
            endSubdoc();
        }
        lineStart_ = false;
        saved.lineEnd = kHardReturn;
    }

    // Which: 0-2 headers, 3-5 footers, each of every, even and odd pages.
    void headerOrFooter(int which) {
        if (saved.subdoc == Subdoc::None) {
            beginSubdoc(Subdoc::HeaderOrFooter, 0, static_cast<WORD>(1 + which / 3), static_cast<WORD>(1 + which % 3));
        } else if (saved.subdoc == Subdoc::HeaderOrFooter) {
            endSubdoc();
        }
    }

    void subDocument() {
        if (saved.subdoc == Subdoc::None) {
            beginSubdoc(Subdoc::Other, 0, 4, 4);
        } else if (saved.subdoc == Subdoc::Other) {
            endSubdoc();
        }
    }

    // Paragraph alignment.
    void sendAlignment() {
        if (saved.alignment & kJustified) {
            out.putAlign(ParaAlign::Justify);
            return;
        }
        saved.alignment = 0;
        out.putAlign(ParaAlign::Left);
    }

    void justify() {
        passOver(1);
        const int mode = in.get();
        if (mode == '0') {
            out.putAlign(ParaAlign::Left);
            saved.alignment &= ~kJustified;
        } else if (mode > '0') {
            out.putAlign(ParaAlign::Justify);
            saved.alignment |= kJustified;
        }
        alignResetPending_ = true;
    }

    void lineSpacing() {
        passOver(2);
        switch (readNumber(5)) {
            case 1:
                saved.lineSpacing = 480;
                break;
            case 2:
                saved.lineSpacing = 720;
                break;
            case 3:
                saved.lineSpacing = 360;
                break;
            case 4:
                saved.lineSpacing = 180;
                break;
            case 5:
                saved.lineSpacing = 120;
                break;
            default:
                saved.lineSpacing = 240;
                break;
        }
        out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
    }

    void pageBreak() {
        saved.lineEnd |= kHardReturn;
        out.putSpecial(SpecialChar::HardPageBreak);
    }

    // Indents.
    SHORT limitLeft(int indent) const {
        return static_cast<SHORT>(std::min(indent, layout_.tabsInside - layout_.tabsLeft));
    }

    void indent(Command code) {
        Counters& c = saved.counters;
        const bool afterHard = saved.lineEnd & kHardReturn;
        switch (code) {
            case Command::Indent:
                ++c.left;
                saved.leftIndent = limitLeft(saved.leftIndent + 1);
                if (lineStart_ && afterHard) saved.firstIndent = c.left;
                break;
            case Command::IndentBoth:
                ++c.left;
                ++c.right;
                saved.leftIndent = limitLeft(saved.leftIndent + 1);
                saved.firstIndent = saved.leftIndent;
                break;
            case Command::Outdent:
                --c.left;
                saved.leftIndent = limitLeft(saved.leftIndent - 1);
                if (afterHard) saved.firstIndent = saved.leftIndent;
                break;
            case Command::IndentsOff:
                copies_ = {};
                if (lineStart_) {
                    c = {};
                    saved.firstIndent = saved.leftIndent = saved.rightIndent = 0;
                } else {
                    indentResetPending_ = true;
                }
                break;
            case Command::IndentAfterSoftReturn:
                ++c.afterSoft;
                saved.leftIndent = limitLeft(saved.leftIndent + 1);
                break;
            case Command::IndentAfterHardReturn:
                ++c.afterHard;
                saved.leftIndent = limitLeft(saved.leftIndent + 1);
                saved.firstIndent = saved.leftIndent;
                break;
            default:
                break;
        }
        sendIndents();
    }

    // The column of tab stop number n, counted from 1; 0 where there is no such stop.
    LONG tabColumn(int number) const {
        if (number < 1 || number > ruler_.tabCount) return 0;
        return ruler_.tabs[number - 1].column;
    }

    void sendIndents() {
        const int inside = layout_.tabsInside, left = layout_.tabsLeft;
        const LONG first = saved.firstIndent == 0 ? 0 : tabColumn(left + saved.firstIndent);
        const LONG leftColumn = tabColumn(left + saved.leftIndent);
        LONG right = 0;
        const int r = saved.counters.right;
        if (r != 0 && saved.leftIndent > 0 && saved.leftIndent < inside) {
            saved.rightIndent = static_cast<SHORT>(inside - r - left - saved.leftIndent);
            if (saved.rightIndent >= 0) right = layout_.right - tabColumn(inside - r + 1);
        }
        out.putIndents(leftColumn * kTwipsPerColumn, right * kTwipsPerColumn, first * kTwipsPerColumn);
    }

    // Rulers and columns.
    void ruler() {
        passOver(64);
        saved.ruler = in.tell();
        readRuler(true);
        layout_ = columnLayout();
        saved.leftIndent = saved.firstIndent = saved.counters.left;
        applyExtraIndent();
        sendIndents();
    }

    // The margins and thirty entries of a kind and a column; entries strictly between the margins are stops.
    void readRuler(bool send) {
        ruler_.left = static_cast<SHORT>(readByte() - 1);
        ruler_.right = static_cast<SHORT>(readByte() - 1);
        if (send) out.putMargins(ruler_.left * kTwipsPerColumn, ruler_.right * kTwipsPerColumn);
        ruler_.tabCount = 0;
        for (int i = 0; i < kMaxTabs; ++i) {
            const int kind = readByte();
            const int stored = readByte();  // the column plus one, signed
            const auto column = static_cast<SHORT>((stored >= 0x80 ? stored - 0x100 : stored) - 1);
            if (kind == 1 || kind == 2) ruler_.decimalAt[i] = kind == 2;
            if (column > ruler_.left && column < ruler_.right) {
                ruler_.tabs[ruler_.tabCount++] = {ruler_.decimalAt[i], column};
            }
        }
        if (send) sendTabs();
    }

    int readByte() {
        const int byte = in.get();
        return byte < 0 ? 0 : byte;
    }

    void sendTabs() const {
        out.startTabs();
        for (int i = 0; i < ruler_.tabCount; ++i) {
            const Tab& tab = ruler_.tabs[i];
            out.putTab({tab.decimal ? TabType::Character : TabType::Left, static_cast<WORD>(tab.decimal ? '.' : 0), 0,
                        tab.column * kTwipsPerColumn});
        }
        out.endTabs();
    }

    ColumnLayout columnLayout() const {
        ColumnLayout layout{ruler_.left, ruler_.right, ruler_.tabCount, 0};
        const int n = saved.columns;
        if (n <= 1 || saved.subdoc != Subdoc::None) return layout;
        const int gutter = n == 2 ? saved.gutterTwo : saved.gutterMore;
        const LONG width = ((1 - n) * gutter + ruler_.right - ruler_.left) / n;
        layout.right = layout.left + width;
        layout.tabsInside = layout.tabsLeft = 0;
        for (int i = 0; i < ruler_.tabCount; ++i) {
            const LONG column = ruler_.tabs[i].column;
            if (column <= layout.left) ++layout.tabsLeft;
            if (column > layout.left && column < layout.right) ++layout.tabsInside;
        }
        return layout;
    }

    void sendColumnMargins() {
        layout_ = columnLayout();
        out.putMargins(layout_.left * kTwipsPerColumn, layout_.right * kTwipsPerColumn);
    }

    void nextColumn() {
        if (saved.columns != 0) saved.column = static_cast<BYTE>(saved.column % saved.columns + 1);
        sendColumnMargins();
    }

    // A column count: more than one starts the columns in a paragraph of their own.
    Then columns() {
        passOver(1);
        const auto count = static_cast<BYTE>(std::min<long>(readNumber(2), 99));
        const bool hadColumns = saved.columns > 1;
        saved.columns = count;
        if (count > 1) {
            saved.column = 1;
            return Then::EndColumnParagraph;
        }
        if (hadColumns) sendColumnMargins();
        return Then::ReadOn;
    }

    void columnLayoutCommand() {
        saved.columns = static_cast<BYTE>(std::min<long>(readNumber(1), 9));
        saved.gutterTwo = static_cast<BYTE>(std::min<long>(readNumber(3), 255));
        saved.gutterMore = static_cast<BYTE>(std::min<long>(readNumber(3), 255));
        if (saved.columns > 1) saved.column = 1;
    }

    // Parameters.
    void passOver(int count) {
        for (int i = 0; i < count && in.get() >= 0; ++i) {
        }
    }

    // A decimal number of at most the given bytes: spaces are passed over, and the first other byte ends it and
    // is taken with it, but for the closing mark, which stays to end the command. 0 when it has no digits.
    long readNumber(int maxBytes) {
        long value = 0;
        for (int i = 0; i < maxBytes; ++i) {
            const int byte = in.get();
            if (byte == ' ') continue;
            if (byte == kCommandMark) in.unget();
            if (byte < '0' || byte > '9') break;
            value = std::min(value * 10 + (byte - '0'), 99999999L);
        }
        return value;
    }

    Ruler ruler_;
    ColumnLayout layout_;
    Counters copies_;  // the counters as the paragraph began, which its end brings back
    bool lineStart_ = true;
    bool alignResetPending_ = false;
    bool indentResetPending_ = false;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::WordStar2000Filter)
