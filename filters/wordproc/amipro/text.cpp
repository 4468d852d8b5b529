// The document text: characters, codes, style names and line ends.
#include <algorithm>

#include "filters/wordproc/amipro/amipro.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel::amipro {
namespace {

// Reads the text byte by byte and sends characters, formats and breaks to the output. startStep
// rebuilds the reading state from the save data, read sends the formats in force and then feeds
// byte, which passes line ends to lineEnd and codes to code. What was last sent stands in saved,
// so styles send only differences and a later step can take over. p_ holds the place in the
// paragraph: 0 at its start, 1 after a style name, 2 after a code, 4 after text. Flow::Stop
// travels up from a break and ends the step.
constexpr std::size_t kDefaultTabCount = 20;
constexpr LONG kDefaultTabStep = 720;
// Bytes of a layout name beyond this are read but not kept.
constexpr std::size_t kPageNameSize = 14;

// What a code leaves the byte loop to do.
enum CodeResult : int {
    // The reading goes on after the code and p_ stays as it is.
    kNothing = 0,
    kCharacter = 52,
    // command() returns this without reading on; code() then skips to the end of the code.
    kSkipNested = 70,
    kPageBreak = 112,
    kTableStart = 116,
};

// Pairs the same ten bits as kChangeOrder in another order. attributesOff uses this table and the
// other changes use kChangeOrder, so a new attribute must go into both.
constexpr auto kOffOrder = wordproc::attrTable<WORD>({{kCaps, CharAttr::AllCaps},
                                                      {kBold, CharAttr::Bold},
                                                      {kUnderline, CharAttr::Underline},
                                                      {kWordUnderline, CharAttr::WordUnderline},
                                                      {kDoubleUnderline, CharAttr::DoubleUnderline},
                                                      {kStrikeout, CharAttr::Strikeout},
                                                      {kItalic, CharAttr::Italic},
                                                      {kSmallCaps, CharAttr::SmallCaps},
                                                      {kSubscript, CharAttr::Subscript},
                                                      {kSuperscript, CharAttr::Superscript}});
constexpr auto kChangeOrder = wordproc::attrTable<WORD>({{kBold, CharAttr::Bold},
                                                         {kItalic, CharAttr::Italic},
                                                         {kUnderline, CharAttr::Underline},
                                                         {kWordUnderline, CharAttr::WordUnderline},
                                                         {kDoubleUnderline, CharAttr::DoubleUnderline},
                                                         {kStrikeout, CharAttr::Strikeout},
                                                         {kCaps, CharAttr::AllCaps},
                                                         {kSmallCaps, CharAttr::SmallCaps},
                                                         {kSubscript, CharAttr::Subscript},
                                                         {kSuperscript, CharAttr::Superscript}});

// The attribute that the character after "<+" or "<-" names, or 0.
WORD attributeOfCode(int x) {
    // The two arrays run in parallel: "#" is at index 2 and gives kUnderline, "+" at index 9 gives
    // kCaps. An entry added to one needs its partner in the other.
    static constexpr std::string_view kCodes = "!\"#$%&'()+";
    static constexpr std::array<Attribute, 10> kByCode = {
        kBold,        kItalic,    kUnderline, kWordUnderline,   kStrikeout,
        kSuperscript, kSubscript, kSmallCaps, kDoubleUnderline, kCaps};
    // The end of input is negative and would turn into some character in the cast, so it is sorted
    // out first.
    if (x < 0) return 0;
    const std::size_t i = kCodes.find(static_cast<char>(x));
    return i == std::string_view::npos ? 0 : kByCode[i];
}

// Tells byte() when a cell's text may be a number; whether it is one is settled by putCellNumber.
bool isNumberStart(int b) {
    return b == '$' || b == '%' || b == ',' || b == '-' || b == '.' || (b >= '0' && b <= '9');
}

}  // namespace

// Every step starts from the save data: the table action left pending, the layout and ruler in force, the
// table and cell being read, and the page format.
void AmiProFilter::startStep() {
    // The last step stopped at the break before a table or after its last row; what should have
    // followed that break is done now.
    if (saved.tableAction == TableAction::Begin) {
        out.beginTable();
        loadTable(saved.tableFrame);
    } else if (saved.tableAction == TableAction::End) {
        endTable();
    }
    saved.tableAction = TableAction::None;

    // Taken after the pending action, since endTable moves the position to the text behind the
    // table.
    const long back = in.tell();
    currentStyle_ = defaultStyleIndex();
    if (saved.layout != 0) {
        in.seek(saved.layout);
        readPageLayout();
    } else {
        // The margins without a layout. The page's stops are dropped too, unless a ruler in the
        // text is in force.
        leftMargin_ = 1440;
        rightMargin_ = 10800;
        if (!(saved.flags & kRulerInForce)) pageTabCount_ = 0;
    }
    // Read after the layout, so that the ruler's stops take the place of those there. Nothing is
    // sent here; read() does that once all values are known.
    if (saved.ruler != 0 && (saved.flags & kRulerInForce)) {
        in.seek(saved.ruler);
        readRuler(false);
    } else if (saved.flags & kDefaultRuler) {
        setDefaultPageTabs();
    }
    in.seek(back);
}

void AmiProFilter::read() {
    startStep();
    p_ = 0;
    // The page, the paragraph and the characters as they stand.
    out.putMargins(leftMargin_, rightMargin_);
    out.putIndents(saved.left, saved.right, saved.firstLine);
    out.putAlign(saved.align);
    out.putSpacing(saved.spacing.kind, saved.spacing.line, saved.spacing.before, saved.spacing.after);
    putTabsInForce();
    kChangeOrder.putOn(out, saved.format.attributes);
    out.putHeight(saved.format.height);
    // An empty face means that no font has been chosen, so none is sent.
    if (saved.format.face[0] != 0) {
        out.putFontByName(static_cast<WORD>(saved.format.family | 0x1000), saved.format.face.data());
    }
    if (inTable()) {
        // startStep may have loaded the table already; it is read again only if table_ belongs to
        // another frame.
        if (table_.frame != saved.tableFrame && !loadTable(saved.tableFrame)) {
            saved.tableReturn = 0;  // the table cannot be read again: go on after it
            out.endTable();
        } else if (!saved.inCellText && nextCell() == Flow::Stop) {
            return;
        }
    }
    // Forces the first paragraph to compare its style, as the saved formats may include changes
    // made by codes.
    saved.lastStyle = kNoStyle;
    for (;;) {
        if (byte(in.get()) == Flow::Stop) return;
    }
}

// Handles one byte, reading further ones where it needs them. A paragraph's formats are sent
// lazily, by startParagraph at its first text or code, so that a leading style name can come
// before them.
Flow AmiProFilter::byte(int b) {
    switch (b) {
        case -1:
        case 0:
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        case '\t':
            if (p_ == 0) startParagraph();
            out.putSpecial(SpecialChar::Tab, 1);
            p_ = 4;
            return Flow::Continue;
        case '\r':
            return lineEnd();
        case '<':
            if (p_ == 0) startParagraph();
            // A code leaves p_ below 4, so a line end after it still counts as one without text,
            // and a number in a cell is still recognised.
            if (p_ < 4) p_ = 2;
            // A doubled "<" stands for the character itself.
            if (in.peek() == '<') {
                in.get();
                out.putChar('<');
                p_ = 4;
                return Flow::Continue;
            }
            return code();
        case '>':
            if (in.peek() == '>') {
                in.get();
                if (p_ == 0) startParagraph();
                p_ = 4;
                out.putChar('>');
                return Flow::Continue;
            }
            // A single ">" closes the text that holds it: a cell in a table, the document
            // elsewhere.
            if (inTable()) return cellEnd();
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        case '@':
            // Only at the start of a paragraph does "@" open a style name; later it is a plain
            // character, and "@@" at the start writes one "@".
            if (p_ != 0) {
                p_ = 4;
                out.putChar('@');
            } else if (in.peek() == '@') {
                in.get();
                startParagraph();
                p_ = 4;
                out.putChar('@');
            } else {
                applyNamedStyle();
                p_ = 1;
            }
            return Flow::Continue;
        default:
            break;
    }
    // Other control bytes, among them a lone LF, write nothing.
    if (b < ' ') return Flow::Continue;
    if (isNumberStart(b)) {
        if (p_ == 0) startParagraph();
        // Looked up after startParagraph, which may have changed currentStyle_.
        const Style& style = styles_[currentStyle_];
        // A number is tried only before other text of the paragraph. The byte is put back because
        // putCellNumber reads the text from its beginning; on failure it leaves the position
        // behind this byte, which is then written below.
        if (inTable() && p_ < 4 && style.numberKind != 2) {
            in.unget();
            if (putCellNumber(style)) {
                p_ = 4;
                return Flow::Continue;
            }
        }
        p_ = 4;
        out.putChar(static_cast<WORD>(b));
        return Flow::Continue;
    }
    if (p_ == 0) startParagraph();
    p_ = 4;
    out.putChar(static_cast<WORD>(b));
    return Flow::Continue;
}

// CR LF inside a paragraph's text wraps a line; an empty line ends the paragraph. A lone CR is dropped.
Flow AmiProFilter::lineEnd() {
    const int lf = in.get();
    if (lf != '\n') {
        if (lf >= 0) in.unget();
        return Flow::Continue;
    }
    if (p_ == 4) {
        const int next = in.get();
        // One line end only wraps: "ab" CR LF "cd" comes out as "abcd". The byte looked at is put
        // back for byte() to handle.
        if (next != '\r') {
            if (next >= 0) in.unget();
            return Flow::Continue;
        }
        const int second = in.get();
        if (second >= 0 && second != '\n') in.unget();
        attributesOff();
        // The cell closes right here, and cellEnd writes the break. A paragraph break as well
        // would leave an empty paragraph in the cell.
        if (inTable() && in.peek() == '>') return Flow::Continue;
        return paragraphEnd();
    }
    // No text since the paragraph began, so this single line end already finishes it.
    attributesOff();
    if (inTable() && in.peek() == '>') return Flow::Continue;
    return paragraphEnd();
}

Flow AmiProFilter::paragraphEnd() {
    currentStyle_ = defaultStyleIndex();
    saved.lastStyle = kNoStyle;  // the next paragraph takes its style's formats again
    p_ = 0;
    // Stored before the break, so that a step that stops there resumes inside this cell's text and
    // does not look for the next cell.
    if (inTable()) saved.inCellText = 1;
    return breakThenReset(BreakType::Paragraph);
}

// A break that ends a paragraph or a cell, after which an alignment code no longer holds. The save data says
// so before the break, so that a step that starts after it starts left-aligned too.
Flow AmiProFilter::breakThenReset(BreakType type) {
    const bool reset = saved.alignChanged != 0;
    if (reset) {
        saved.alignChanged = 0;
        saved.align = ParaAlign::Left;
    }
    if (out.putBreak(type) == Flow::Stop) return Flow::Stop;
    // Sent after the break, so that it applies to the new paragraph and not to the one just ended.
    if (reset) out.putAlign(ParaAlign::Left);
    return Flow::Continue;
}

// Carries out what interpretCode asks for, then swallows a line end directly behind the code.
Flow AmiProFilter::code() {
    const int result = interpretCode(in.get());
    switch (result) {
        case kCharacter:
            p_ = 4;
            break;
        case kSkipNested:
            bracketBoy(1);
            break;
        case kPageBreak:
            out.putSpecial(SpecialChar::HardPageBreak, 2);
            // After a hard page break alignment and spacing start from their defaults; they are
            // sent only if they differ from that.
            if (saved.align != ParaAlign::Left) {
                saved.align = ParaAlign::Left;
                out.putAlign(saved.align);
            }
            if (saved.spacing != Spacing{}) {
                saved.spacing = {};
                out.putSpacing(saved.spacing.kind, saved.spacing.line, saved.spacing.before, saved.spacing.after);
            }
            break;
        case kTableStart: {
            const Flow flow = enterTable(saved.tableFrame);
            p_ = 0;
            // Returns at once, because enterTable has placed the stream at a cell's text or back
            // in the document, and a line end there is not part of this code.
            return flow;
        }
        default:
            break;
    }
    // A CR LF right after a code ends no paragraph.
    const int c = in.get();
    if (c == '\r') {
        const int lf = in.get();
        if (lf == '\n') {
            // The next line is treated as a paragraph start, though no break is written.
            p_ = 0;
        } else if (lf >= 0) {
            in.unget();
        }
    } else if (c >= 0) {
        in.unget();
    }
    return Flow::Continue;
}

// Gets the byte after "<". Characters that the file cannot hold directly are written as a key and
// a shifted byte; the in.get() after them takes the closing ">".
int AmiProFilter::interpretCode(int b) {
    switch (b) {
        case '\\': {
            const int x = in.get();
            if (x == 127) {
                out.putCharX(255, 1);
            } else if (x >= 0) {
                // Adds 128, so "i", 105, gives 233. Byte 127 would give 255, which goes through
                // putCharX instead.
                out.putChar(static_cast<WORD>((x + 128) & 0xFF));
            }
            in.get();
            return kCharacter;
        }
        case '*': {
            const int x = in.get();
            // Subtracting 32 would turn "7" and "*" into the control values 23 and 10; they are
            // sent as special characters.
            if (x == '7') {
                out.putSpecial(SpecialChar::OptionalHyphen, 1);
            } else if (x == '*') {
                out.putSpecial(SpecialChar::HardLineBreak, 1);
            } else if (x >= 0) {
                out.putChar(static_cast<WORD>((x - 32) & 0xFF));
            }
            in.get();
            return kCharacter;
        }
        case '/': {
            const int x = in.get();
            // 0x60 plus 64 is 0xA0, sent as a hard space; other bytes are written after the shift,
            // such as 0x69 as 0xA9.
            if (x == 0x60) {
                out.putSpecial(SpecialChar::HardSpace, 1);
            } else if (x >= 0) {
                out.putChar(static_cast<WORD>((x + 64) & 0xFF));
            }
            in.get();
            return kCharacter;
        }
        case ';':
            in.get();
            out.putChar('>');
            return kCharacter;
        case '[':
            in.get();
            out.putChar('[');
            return kCharacter;
        case '+':
        case '-': {
            const int x = in.get();
            if (b == '+') {
                attributeOn(x);
            } else {
                attributeOff(x);
            }
            // In an empty "<+>" the ">" has been read already, and another get would swallow a
            // byte of the text.
            if (x != '>') in.get();
            return kNothing;
        }
        case ':':
            return command();
        case '>':  // an empty code
        case -1:
            return kNothing;
        default:
            // Unknown codes are skipped to their matching ">", including codes nested in them.
            bracketBoy(1);
            return kNothing;
    }
}

void AmiProFilter::attributeOn(int x) {
    // A blank in place of a key turns off all attributes at once.
    if (x == ' ') {
        attributesOff();
        return;
    }
    if (const WORD bit = attributeOfCode(x)) {
        kChangeOrder.change(out, saved.format.attributes, bit, true);
        return;
    }
    if (x >= '@' && x <= 'C') {
        // "@" maps to 1, "A" to 2, "B" to 3 and "C" to 4, so the order of ParaAlign matters.
        const auto align = static_cast<ParaAlign>(x - '@' + 1);
        if (align != saved.align) {
            saved.align = align;
            out.putAlign(align);
        }
        // Marks the alignment as coming from a code, so that the next paragraph or cell break sets
        // it back to the left; after "@" there is nothing to undo.
        saved.alignChanged = x != '@';
    }
}

void AmiProFilter::attributeOff(int x) {
    if (x == ' ') {
        attributesOff();
        return;
    }
    if (const WORD bit = attributeOfCode(x)) kChangeOrder.change(out, saved.format.attributes, bit, false);
}

// Handles the codes that start with "<:", and reads each to its closing ">" unless the result
// leaves that to code().
int AmiProFilter::command() {
    const int x = in.get();
    switch (x) {
        case 'N':
            readNumber();
            bracketBoy(1);
            return kNothing;
        case 'F':
            return kSkipNested;
        case '>':
            return kNothing;
        case 'A': {
            const int number = readNumber();
            // The code is finished first, since putPicture returns to the position it was called
            // at.
            skipPast('>');
            putPicture(number);
            return kNothing;
        }
        case 't':
            return tableCode();
        case 'I': {
            const LONG a = readNumber();
            const LONG b = readNumber();
            const LONG c = readNumber();
            const LONG d = readNumber();
            // The first number is a base for both indents: 720, 360, 0 and 500 give a first line
            // at 1080, a left indent of 720 and a right one of 500.
            saved.firstLine = a + b;
            saved.left = a + c;
            saved.right = d;
            out.putIndents(saved.left, saved.right, saved.firstLine);
            skipPast('>');
            return kNothing;
        }
        case 'p':
            return pageBreakCode();
        case 'R':
            rulerCode();
            return kNothing;
        case 'S':
            spacingCode();
            return kNothing;
        case 'f':
            fontCode();
            return kNothing;
        case 'D':
            out.putSpecial(SpecialChar::Date, 1);
            skipPast('>');
            return kCharacter;
        case 'P':
            out.putSpecial(SpecialChar::PageNumber, 1);
            skipPast('>');
            return kCharacter;
        case -1:
            return kNothing;
        default:
            bracketBoy(1);
            return kNothing;
    }
}

// "<:f" height, family letter and face: a change of font; "<:f>" returns to the style's.
void AmiProFilter::fontCode() {
    // The file's height is ten times the stored one: 240 becomes 24. A value under 10 gives 0 and
    // leaves the height alone.
    const SHORT height = static_cast<SHORT>(readNumber() / 10);
    if (height >= 1 && static_cast<WORD>(height) != saved.format.height) {
        saved.format.height = static_cast<WORD>(height);
        out.putHeight(saved.format.height);
    }
    const int b = in.get();
    if (b < 0) return;
    if (b == '>') {
        const CharFormat& style = styles_[currentStyle_].format;
        saved.format.height = style.height;
        saved.format.family = style.family;
        saved.format.face = style.face;
        out.putHeight(style.height);
        // The family is stored without the bit 0x1000, which is added in the calls that send a
        // font.
        out.putFontByName(static_cast<WORD>(style.family | 0x1000), style.face.data());
        return;
    }
    std::string face;
    // Preset for the case of a missing family and face, so that the rest of that code is skipped
    // at the end as well.
    int end = ',';
    if (b == ',') {
        saved.format.family = kDefaultFamily;
    } else {
        saved.format.family = static_cast<WORD>((b - 32) & 0xFF);
        // The face ends at "," or ">". Bytes beyond kFaceSize are read but not kept.
        for (end = in.get(); end >= 0 && end != ',' && end != '>'; end = in.get()) {
            if (face.size() < kFaceSize) face += static_cast<char>(end);
        }
    }
    saved.format.setFace(face);
    // A code without a face sends no font, though the saved face is now empty, so the next style
    // with a face counts as a change.
    if (!face.empty()) out.putFontByName(static_cast<WORD>(saved.format.family | 0x1000), face.c_str());
    if (end == ',') skipPast('>');
}

// Changes the kind and line value, and keeps the space before and after. After "+", -1 is
// automatic with 240, -2 and -3 are at least 360 and 480, and a positive number is exact. Other
// values, such as 0, change nothing.
void AmiProFilter::spacingCode() {
    const int b = in.get();
    if (b == '+') {
        const SHORT n = readNumber();
        if (n == -1) {
            saved.spacing.kind = LineSpacing::Auto;
            saved.spacing.line = 240;
        } else if (n == -2 || n == -3) {
            saved.spacing.kind = LineSpacing::AtLeast;
            saved.spacing.line = n == -2 ? 360 : 480;
        } else if (n >= 1) {
            saved.spacing.kind = LineSpacing::Exactly;
            saved.spacing.line = n;
        }
    } else {
        saved.spacing.kind = LineSpacing::Auto;
        saved.spacing.line = 240;
    }
    // A ">" read as the first byte has closed the code already; skipping on would lose text up to
    // the next one.
    if (b != '>') skipPast('>');
    out.putSpacing(saved.spacing.kind, saved.spacing.line, saved.spacing.before, saved.spacing.after);
}

// "<:R" and a ruler puts that ruler in force; "<:R>" the default stops.
void AmiProFilter::rulerCode() {
    const int next = in.peek();
    if (next >= '1' && next <= '9') {
        // Kept before the ruler is read, so that startStep can seek here and read it again.
        // Peeking has left the first digit in place.
        saved.ruler = in.tell();
        saved.flags = static_cast<BYTE>(saved.flags & ~kDefaultRuler);
        readRuler(true);
        skipPast('>');
    } else if (next == '>') {
        in.get();
        // The two flags exclude each other here, and startStep relies on them to choose between
        // rereading a ruler and the default stops.
        saved.flags = static_cast<BYTE>((saved.flags & ~kRulerInForce) | kDefaultRuler);
        setDefaultPageTabs();
        putPageTabs();
    } else {
        bracketBoy(1);
    }
}

void AmiProFilter::setDefaultPageTabs() {
    pageTabs_ = {};
    // Twenty stops at 720, 1440 and so on up to 14400. pageTabs_ must have room for
    // kDefaultTabCount entries.
    for (std::size_t k = 1; k <= kDefaultTabCount; ++k) {
        pageTabs_[k - 1] = {1, static_cast<LONG>(k) * kDefaultTabStep};
    }
    pageTabCount_ = kDefaultTabCount;
}

// Fills the page's stops from the current position. A ruler count of zero or less leaves no stops
// and does not set kRulerInForce. With send false the stops are only loaded, as startStep needs.
void AmiProFilter::readRuler(bool send) {
    pageTabCount_ = 0;
    const SHORT rulers = readNumber();
    if (rulers > 0) {
        const SHORT count = readNumber();
        saved.flags |= kRulerInForce;
        // A negative count becomes 0 and a large one is cut to the array's size; the stops beyond
        // it are left unread.
        const std::size_t kept = static_cast<std::size_t>(std::clamp<int>(count, 0, kMaxPageTabs));
        pageTabs_ = {};
        // If the fields stop early, the remaining entries keep position 0, and putPageTabs passes
        // over those.
        for (std::size_t i = 0; i < kept && !fieldStopped_; ++i) {
            pageTabs_[i].code = static_cast<WORD>(readNumber());
            pageTabs_[i].position = readNumber();
        }
        pageTabCount_ = kept;
    }
    if (send) putPageTabs();
}

// "<:p" starts a page, maybe with a layout named in a nested code.
int AmiProFilter::pageBreakCode() {
    int opens = 0;
    // Reads to the first ">". Without a nested code that was the end of the code itself; otherwise
    // the number of "<" seen equals the levels still open behind it.
    for (int c = in.get(); c >= 0 && c != '>'; c = in.get()) {
        if (c == '<') ++opens;
    }
    std::string name;
    for (int depth = opens; depth > 0;) {
        const int c = in.get();
        if (c < 0) break;
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (depth == 1 && name.size() < kPageNameSize) {
            name += static_cast<char>(c);
        }
    }
    if (!name.empty()) {
        findLayout(name);
        // The layout's format goes out here, before code() writes the page break.
        putPageFormat();
    }
    return kPageBreak;
}

int AmiProFilter::tableCode() {
    // A table inside a cell's text would take the place to return to, and without a table no cell is read.
    if (inTable() || !haveTables_) {
        bracketBoy(1);
        return kNothing;
    }
    const int number = readNumber();
    // The position is now at the next line, which enterTable keeps as the place to return to.
    skipLine();
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const FrameEntry& f = frames_[i];
        // The same conditions that loadTable checks, so a frame it would refuse for its size is
        // not chosen.
        const bool fits = f.rows > 0 && f.columns > 0 && f.rows * f.columns <= kMaxTableCells;
        if ((f.flags & (1u << 20)) && f.number == static_cast<WORD>(number) && f.data != 0 && fits) {
            // An index into frames_, not the table's number. It goes into the save data because
            // later steps load the table by it.
            saved.tableFrame = static_cast<WORD>(i);
            return kTableStart;
        }
    }
    saved.tableFrame = 0;
    return kNothing;
}

// A paragraph without a style name takes the default style's formats.
void AmiProFilter::startParagraph() {
    currentStyle_ = defaultStyleIndex();
    if (currentStyle_ != saved.lastStyle) sendStyleDifferences(styles_[currentStyle_]);
    saved.lastStyle = currentStyle_;
    // The previous named style brought its own tab stops; the default style's stops, or the
    // standard ones, replace them once.
    if (!saved.tabsPending) return;
    saved.tabsPending = 0;
    const Style& style = styles_[currentStyle_];
    if (style.tabBlock != 0) {
        putStyleTabs(style.tabBlock);
    } else {
        putDefaultTabs();
    }
}

// Compares with what was last sent, including changes made by codes in the text. A style thus
// undoes such changes, and equal formats cost no output.
void AmiProFilter::sendStyleDifferences(const Style& style) {
    putCharFormat(style.format);
    const Indents now{saved.firstLine, saved.left, saved.right};
    if (!(style.indents == now)) {
        saved.firstLine = style.indents.firstLine;
        saved.left = style.indents.left;
        saved.right = style.indents.right;
        out.putIndents(saved.left, saved.right, saved.firstLine);
    }
    if (style.align != saved.align) {
        saved.align = style.align;
        out.putAlign(saved.align);
    }
    if (!(style.spacing == saved.spacing)) {
        saved.spacing = style.spacing;
        out.putSpacing(saved.spacing.kind, saved.spacing.line, saved.spacing.before, saved.spacing.after);
    }
}

// "@name@": a style loaded before, or one loaded now from the header's style sections.
void AmiProFilter::applyNamedStyle() {
    std::string name;
    int c = in.get();
    // Blanks and bytes outside plain ASCII are dropped from the name but count toward the limit of
    // kStyleNameSize.
    for (std::size_t n = 0; c >= 0 && c != '@' && n < kStyleNameSize; ++n, c = in.get()) {
        if (c > ' ' && c < 127) name += static_cast<char>(c);
    }
    // The name was too long: the rest up to the closing "@" must not appear as text.
    if (c >= 0 && c != '@') skipPast('@');
    if (styleCount_ == 0) return;
    for (std::size_t i = 0; i < styleCount_; ++i) {
        if (styles_[i].name == name) {
            applyStyle(static_cast<BYTE>(i));
            return;
        }
    }
    // The table is full: the first two styles stay, and the slot of index 2 is the next to be
    // filled again.
    if (styleCount_ == kMaxStyles) styleCount_ = 2;
    const long back = in.tell();
    in.seek(0);
    std::string line;
    while (readLine(line)) {
        const Keyword k = keywordOf(line);
        if (k == Keyword::HeaderEnd) break;
        // The name is read only for a style section; other sections are skipped to the next
        // bracket.
        if (k == Keyword::Style && readName(kStyleNameSize - 1) == name) {
            // Taken before loadStyle, as the slot the new style is to have.
            const BYTE index = static_cast<BYTE>(styleCount_);
            loadStyle(name);
            applyStyle(index);
            break;
        }
        skipToBracket();
    }
    // The search ran through the header, so the text position is restored whether or not the style
    // was found.
    in.seek(back);
}

void AmiProFilter::applyStyle(BYTE index) {
    currentStyle_ = index;
    const Style& style = styles_[index];
    sendStyleDifferences(style);
    saved.lastStyle = index;
    if (style.tabBlock != 0) {
        // Remembers that these stops belong to this style, so that startParagraph replaces them
        // for a paragraph without a name.
        saved.tabsPending = 1;
        putStyleTabs(style.tabBlock);
    }
}

// Style stops are not held in memory: they are read from the file at the given position, and the
// text position is restored afterwards. A count of zero or less leaves the stops in force
// unchanged.
void AmiProFilter::putStyleTabs(long position) {
    const long back = in.tell();
    in.seek(position);
    const SHORT count = readNumber();
    if (count > 0) {
        saved.tabs = TabsInForce::Style;
        // Kept so that putTabsInForce can send the same stops again in a later step.
        saved.tabBlock = position;
        out.startTabs();
        for (SHORT i = 0; i < count && !fieldStopped_; ++i) {
            FileTab tab;
            tab.code = static_cast<WORD>(readNumber());
            tab.position = readNumber();
            // An entry at position 0 is no stop and is left out.
            if (tab.position != 0) {
                const TabStop stop = tabStopOf(tab);
                out.putTab(stop);
            }
        }
        out.endTabs();
    }
    in.seek(back);
}

// Repeats the stops that were in force when the last step ended; saved.tabs tells which of the
// three sources they came from.
void AmiProFilter::putTabsInForce() {
    switch (saved.tabs) {
        case TabsInForce::Page:
            putPageTabs();
            break;
        case TabsInForce::Defaults:
            putDefaultTabs();
            break;
        case TabsInForce::Style:
            putStyleTabs(saved.tabBlock);
            break;
    }
}

// With no stops, startTabs and endTabs still go out as an empty list.
void AmiProFilter::putPageTabs() {
    saved.tabs = TabsInForce::Page;
    out.startTabs();
    for (std::size_t i = 0; i < pageTabCount_; ++i) {
        if (pageTabs_[i].position == 0) continue;
        const TabStop stop = tabStopOf(pageTabs_[i]);
        out.putTab(stop);
    }
    out.endTabs();
}

// Sends the same positions as setDefaultPageTabs, but leaves pageTabs_ alone, so the page's own
// stops remain available.
void AmiProFilter::putDefaultTabs() {
    out.startTabs();
    saved.tabs = TabsInForce::Defaults;
    for (std::size_t k = 1; k <= kDefaultTabCount; ++k) {
        const TabStop stop{TabType::Left, 0, ' ', static_cast<LONG>(k) * kDefaultTabStep};
        out.putTab(stop);
    }
    out.endTabs();
}

// Follows the choice of a new layout: the indents go back to 0 in the save data and in the output
// alike, while alignment and spacing are repeated as they stand.
void AmiProFilter::putPageFormat() {
    out.putMargins(leftMargin_, rightMargin_);
    saved.firstLine = saved.left = saved.right = 0;
    out.putIndents(0, 0, 0);
    out.putAlign(saved.align);
    out.putSpacing(saved.spacing.kind, saved.spacing.line, saved.spacing.before, saved.spacing.after);
    putPageTabs();
}

// Affects the character attributes alone; height and face stay. It runs before paragraph and cell
// ends, so attributes set by codes do not reach the next text.
void AmiProFilter::attributesOff() {
    kOffOrder.clear(out, saved.format.attributes);
}

void AmiProFilter::putCharFormat(const CharFormat& format) {
    kChangeOrder.putChanges(out, saved.format.attributes, format.attributes);
    if (format.height != saved.format.height) out.putHeight(format.height);
    if (format.face != saved.format.face && format.face[0] != 0) {
        out.putFontByName(static_cast<WORD>(format.family | 0x1000), format.face.data());
    }
    // Stored last, because the comparisons above need the old format. It is taken over whole, even
    // if an empty face was not sent.
    saved.format = format;
}

}  // namespace vistrel::amipro
