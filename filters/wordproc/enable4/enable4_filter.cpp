// RF70EN4 reads Enable Word Processor 4 documents: a short header, then from the text start a chain of
// records, each a length, two flag bytes and a body. Text lines hold one displayed line in code page 437 with
// one-byte codes and escapes; rulers give the margins, alignment and tab stops in columns of 144 twips; format
// lines give spacing and page breaks; one record holds the font list. Lines join into paragraphs.
#include <algorithm>
#include <array>
#include <string_view>

#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using frame::Flow;

// Ten columns make an inch of 1440 twips, so the full line of 75 columns is 10800 twips.
constexpr LONG kTwipsPerColumn = 144;
constexpr LONG kLineColumns = 75;
// addTab() drops stops beyond this number, so tabCount_ stays a valid bound for tabs_.
constexpr std::size_t kMaxTabs = 60;
constexpr std::size_t kFonts = 100;
// One less than the array holds. Both the font list reader and the font code check against this
// bound, so the last slot stays at zero.
constexpr std::size_t kMaxFontEntries = 99;
// Compared before a length is used to step on, since it marks the end and is no distance to the
// next record.
constexpr WORD kEndRecord = 0xFFFF;
constexpr int kFontListKind = 9;

// These bytes are taken as codes inside a text line and so do not reach the output as code page
// characters. The exception is the last byte of a line, which textLine() handles itself.
enum Code : int {
    kHardSpace = 0x07,
    kTab = 0x09,
    kHardHyphen = 0xC4,
    kRepeat = 0xF4,
    kSpaces = 0xF5,
    kEscape = 0xF8,
};

// The raised bit changes the meaning of the underline bit: 0x40 alone underlines, 0x80 alone is
// superscript, and 0xC0 is subscript without an underline.
enum AttributeBit : BYTE { kBoldBit = 0x04, kItalicBit = 0x08, kUnderlineBit = 0x40, kRaisedBit = 0x80 };

struct FontEntry {
    WORD id = 0;
    WORD height = 0;  // half points
};

// What a later step needs in order to go on from a record's start. The tab stops are not in here;
// seek() builds them again from the ruler whose offset is kept.
struct SaveData {
    long position = 0;
    ParaAlign align = ParaAlign::Left;
    WORD font = 0;
    WORD left = 0;              // column
    WORD right = kLineColumns;  // column: the line's width until a ruler says otherwise
    BYTE attributes = 0x10;
    BYTE numbering = 0;
    long ruler = 0;  // of the ruler in force, 0 for none
    // Zero together with font 0 means that no font code has been met yet, and read() then sends no
    // font.
    WORD height = 0;
    // Set by a format record and used up at the end of a later text line, which it turns into a
    // paragraph end.
    WORD pageBreak = 0;
    WORD strikeout = 0;
    WORD spacing = 240;  // twips, from the last format line
    // Filled once by section(), then looked up by the index that a font code carries.
    std::array<FontEntry, kFonts> fonts{};
};

struct Tab {
    TabType type = TabType::Left;
    BYTE alignChar = 0;
    LONG column = 0;
};

// Keywords after "%", in the order they are tried; "linkend" is taken before "link".
constexpr std::array<std::string_view, 25> kKeywords = {
    "alt",     "bin",     "uni",      "date",     "fnum",      "link",        "lnum",        "time",    "vtab",
    "lines",   "pages",   "pagee",    "pause",    "reset",     "control",     "density",     "include", "linkend",
    "numdate", "vcenter", "gr color", "portrait", "landscape", "gr portrait", "gr landscape"};
// The length of "gr landscape", the longest entry above. A longer keyword in the table needs a
// larger value here.
constexpr std::size_t kMaxKeyword = 12;

class Enable4Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::EnableWP4X), FormatClass::WordProcessing, "Enable Word Processor 4.x"}};
    static constexpr WORD kConstantTablesSize = 388;
    static constexpr const char* kBuildDate = "Nov  8 1993";
    static constexpr const char* kBuildTime = "16:03:27";

    // The text start is a signed word at offset 3. The state is reset before that start goes into
    // saved.position, because seek() takes the first step's place from there.
    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        in.seek(3);
        const long start = static_cast<SHORT>(in.u16le());
        in.seek(6);
        for (int i = 0; i < 5; ++i) {
            // One nonzero byte among the five at offsets 6 to 10 is enough to report the document
            // as protected.
            if (in.u8() != 0) return OpenResult::Protected;
        }
        saved = {};
        saved.position = start;
        tabs_ = {};
        tabCount_ = 0;
        in.seek(start);
        return OpenResult::Ok;
    }

    // Walks the record chain ahead of the text to find the font list, then puts the input back
    // where it was. The fonts must be known before read() meets a font code, wherever in the chain
    // their record lies.
    void section() {
        out.putSectionType(SectionType::Text);
        const long back = in.tell();
        for (;;) {
            const long head = in.tell();
            const int lo = in.get();
            const int hi = in.get();
            const int flags1 = in.get();
            const int flags2 = in.get();
            // Testing the last of the four bytes covers them all: once the input has ended, the
            // later reads fail too.
            if (flags2 < 0) break;
            const WORD length = static_cast<WORD>(lo | hi << 8);
            if (length == kEndRecord) break;
            const long body = head + 4;
            // The record's kind is the third byte of its body, behind a word. The seek below goes
            // from the body's start, so having read these three bytes does not disturb the step to
            // the next record.
            if ((flags1 & 0x80) && length > 15) {
                in.u16le();
                if (in.get() == kFontListKind) {
                    readFontList();
                    break;
                }
            }
            in.seek(body + length);
        }
        in.seek(back);
    }

    // Every step starts from the whole state: margins, layout, attributes, font, height, strike-out, spacing.
    void read() {
        // The margins stay at the full width of 10800 twips. A ruler's margins are sent as indents
        // within it, so a new ruler needs no new page margins.
        out.putMargins(0, kLineColumns * kTwipsPerColumn);
        emitLayout();
        attributesOn();
        // A return to entry 0 after another font leaves that entry's height in the state, so a
        // nonzero height gets the font sent even though its index is 0.
        if (saved.font != 0 || saved.height != 0) {
            out.putFontById(saved.fonts[saved.font].id);
            out.putHeight(saved.height);
        }
        if (saved.strikeout) out.putAttr(CharAttr::Strikeout, true);
        out.putSpacing(LineSpacing::AtLeast, saved.spacing, 0, 0);
        // These flags belong to the line or paragraph being read and are not saved, so a step
        // starts with them cleared.
        lineTabs_ = 0;
        outlineMet_ = outlineIndents_ = false;
        alignPending_ = false;
        for (;;) {
            if (record() == Flow::Stop) return;
        }
    }

    // Reading the ruler moves the input, so going to the saved position has to come last.
    void seek() {
        if (saved.ruler != 0) {
            in.seek(saved.ruler);
            parseRuler(false);
        }
        in.seek(saved.position);
    }

private:
    // Starts behind the kind byte. An entry takes 13 bytes: the id, a word passed over, the height
    // and seven more bytes.
    void readFontList() {
        in.u16le();
        const WORD count = in.u16le();
        // Entries past the limit are left unread, which does no harm because section() seeks back
        // afterwards.
        for (std::size_t i = 0; i < count && i < kMaxFontEntries; ++i) {
            saved.fonts[i].id = in.u16le();
            in.u16le();
            // A stored height of 240 becomes 24 half points, which is 12 points.
            saved.fonts[i].height = static_cast<WORD>(static_cast<SHORT>(in.u16le()) / 10);
            in.skip(7);
        }
    }

    // Reads one record and chooses its handler by the flag bits. A record of no known pattern is
    // stepped over, so it costs nothing but its own content.
    Flow record() {
        const long head = in.tell();
        const int lo = in.get();
        const int hi = in.get();
        const int f1 = in.get();
        const int f2 = in.get();
        if (f2 < 0) return endOfDocument();  // a file cut before its end record
        const WORD length = static_cast<WORD>(lo | hi << 8);
        // Bit 0x10 of the first flag byte plays no part in telling records apart.
        const int flags1 = f1 & ~0x10;
        const int flags2 = f2;
        if (length == kEndRecord) return endOfDocument();
        // A record without a body is an empty paragraph. The input already stands at the next
        // header, so no seek is needed.
        if (length == 0) return out.putBreak(BreakType::Paragraph);
        const long body = head + 4;
        if ((flags1 & 0x08) && !(flags2 & 0x02)) {
            // The offset of the body is kept, not of the header, because parseRuler() expects the
            // input at the body when seek() calls it again.
            saved.ruler = body;
            parseRuler(true);
            emitLayout();
        } else if ((flags1 & 0xEB) == 0 && (flags2 & 0x4A) == 0) {
            const Flow flow = textLine(length, flags1, flags2, body);
            // The seek comes before the flow is handed back, so a stop also leaves the input at
            // the next record.
            in.seek(body + length);
            return flow;
        } else if ((flags1 & 0xEF) == 0xC0 && (flags2 & 0x5A) == 0x48) {
            formatRecord(body);
        }
        in.seek(body + length);
        return Flow::Continue;
    }

    // Serves the end record and a file that breaks off inside a header alike, so both close the
    // document properly.
    Flow endOfDocument() {
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    // The bytes of a text line's body, one at a time; a code's arguments count toward its length.
    class Body {
    public:
        Body(frame::Input& input, WORD length) : in_(input), left_(length) {}
        bool empty() const { return left_ == 0; }
        bool last() const { return left_ == 1; }
        int left() const { return left_; }
        // Gives -1 when the body is used up. The end of the file also sets the count to zero, so
        // loops that run until empty() stop on a truncated file.
        int get() {
            if (left_ == 0) return -1;
            --left_;
            const int c = in_.get();
            if (c < 0) left_ = 0;
            return c;
        }
        // Valid after a get() that returned a byte. After a -1 nothing was counted, and giving it
        // back would make the body one byte too long; callers test for that first.
        void unget() {
            ++left_;
            in_.unget();
        }
        // Back to a place of the body read before, with the count it had left there.
        void rewind(long position, int left) {
            in_.seek(position);
            left_ = left;
        }
        long tell() const { return in_.tell(); }

    private:
        frame::Input& in_;
        int left_;
    };

    Flow textLine(WORD length, int flags1, int flags2, long body) {
        Body b(in, length);
        // The first byte of the body is read as if an escape code stood before it. A line
        // beginning with 0x14, for example, starts in bold, since 0x04 is set in it.
        escape(b, b.get());
        while (!b.empty()) {
            // Asked before the byte is taken, because get() lowers the count.
            const bool last = b.last();
            const int c = b.get();
            if (c < 0) break;
            if (last) {
                // The last byte goes out as a character even if its value is a code elsewhere,
                // since no arguments could follow it. A closing tab is dropped.
                if (c != kTab) out.putChar(static_cast<WORD>(c));
                break;
            }
            textByte(b, c);
        }
        (void)body;
        return lineEnd(length, flags1, flags2);
    }

    void textByte(Body& b, int c) {
        switch (c) {
            case kHardSpace:
                out.putSpecial(SpecialChar::HardSpace, 1);
                return;
            case kTab:
                out.putSpecial(SpecialChar::Tab, 1);
                // Tabs are counted per line so that outlineNumber() can tell which stop the text
                // has reached.
                ++lineTabs_;
                return;
            case '#':
                if (saved.numbering) {
                    outlineNumber(b);
                } else {
                    out.putChar('#');
                }
                return;
            case '%':
                keyword(b);
                return;
            case kHardHyphen:
                out.putSpecial(SpecialChar::HardHyphen, 1);
                return;
            // A count and a character follow: F4 05 2D gives five hyphens. If the body ends before
            // the character, ch is -1 and nothing is sent.
            case kRepeat: {
                const int n = b.get();
                const int ch = b.get();
                for (int i = 0; i < n && ch >= 0; ++i) {
                    if (ch == kTab) {
                        out.putSpecial(SpecialChar::Tab, 1);
                        // Repeated tabs move the text as single ones do, so they count as well.
                        ++lineTabs_;
                    } else {
                        out.putChar(static_cast<WORD>(ch));
                    }
                }
                return;
            }
            case kSpaces: {
                // The count is taken even when the spaces are dropped; left in the body, it would
                // be read as text.
                const int n = b.get();
                // Under a numbering ruler, or once an outline number was met, the indents place
                // the text and the padding is left out.
                if (saved.numbering || outlineMet_) return;
                for (int i = 0; i < n; ++i) out.putChar(' ');
                return;
            }
            case kEscape:
                escape(b, b.get());
                return;
            default:
                out.putChar(static_cast<WORD>(c));
                return;
        }
    }

    void escape(Body& b, int s) {
        if (s < 0) return;
        // Values from 01 to DF are a whole new set of attributes, not a change to one of them.
        if (s >= 1 && s <= 0xDF) {
            // attributesOff() works from the saved byte, so it must run before that byte is
            // replaced.
            attributesOff();
            saved.attributes = static_cast<BYTE>(s);
            attributesOn();
            return;
        }
        switch (s) {
            // A 04 behind the zero belongs to the code and is swallowed; another byte is text and
            // goes back.
            case 0: {
                const int n = b.get();
                if (n >= 0 && n != 4) b.unget();
                return;
            }
            // These take one argument, which has no effect here but must be read to keep it out of
            // the text.
            case 0xE0:
            case 0xE1:
            case 0xE2:
            case 0xE3:
            case 0xE4:
            case 0xE5:
            case 0xEA:
                b.get();
                return;
            case 0xE6: {
                const int k = b.get();
                // A code for the font already in force sends nothing, and an index outside the
                // list is ignored. A new font brings its own height along.
                if (k >= 0 && k != saved.font && static_cast<std::size_t>(k) < kMaxFontEntries) {
                    saved.font = static_cast<WORD>(k);
                    out.putFontById(saved.fonts[saved.font].id);
                    out.putHeight(saved.fonts[saved.font].height);
                    saved.height = saved.fonts[saved.font].height;
                }
                return;
            }
            // The code changes the output but not saved.align, which still holds the ruler's
            // alignment. The pending flag makes lineEnd() send that one again.
            case 0xE7: {
                const int a = b.get();
                if (a == 0) out.putAlign(ParaAlign::Centre);
                if (a == 1) out.putAlign(ParaAlign::Right);
                alignPending_ = true;
                return;
            }
            case 0xF0:
                b.get();
                b.get();
                return;
            // The pair 04 and 'O' toggles strike-out. With other bytes, or when the body ends too
            // early, the input returns to just behind the FD and the bytes are read as text.
            case 0xFD: {
                const long start = b.tell();
                const int leftAtStart = b.left();
                const int x = b.get();
                const int y = b.get();
                if (x == 4 && y == 'O') {
                    saved.strikeout = saved.strikeout ? 0 : 1;
                    out.putAttr(CharAttr::Strikeout, saved.strikeout != 0);
                } else {
                    b.rewind(start, leftAtStart);
                }
                return;
            }
            // Other values have no argument and no effect.
            default:
                return;
        }
    }

    // "#" under a numbering ruler: the paragraph hangs from the tab stop reached.
    void outlineNumber(Body& b) {
        const int t = lineTabs_;
        // The hanging indent needs the stop reached and the one before it. With stops at columns 5
        // and 10 and one tab read, before is 5 and at is 10; without a tab or with too few stops
        // the indents stay as they are.
        if (t >= 1 && static_cast<std::size_t>(t) < tabCount_) {
            const LONG before = tabs_[static_cast<std::size_t>(t - 1)].column;
            const LONG at = tabs_[static_cast<std::size_t>(t)].column;
            out.putIndents(kTwipsPerColumn * before, kTwipsPerColumn * (kLineColumns - saved.right),
                           kTwipsPerColumn * (saved.left - at) - kTwipsPerColumn);
            outlineIndents_ = true;
        }
        // Set even when no indents were sent: it keeps lineEnd() from taking this line for a short
        // one and lets padding spaces be dropped.
        outlineMet_ = true;
        // One space behind the number is swallowed; another byte is returned to the text.
        const int next = b.get();
        if (next >= 0 && next != ' ') b.unget();
    }

    // "%" and a keyword: the longest one the letters spell; without one, the "%" and the letters as text.
    void keyword(Body& b) {
        const long start = b.tell();
        const int leftAtStart = b.left();
        std::string typed;
        std::size_t matched = 0;
        // The line's last byte is not tried, so a keyword needs at least one more byte behind it
        // to be recognised.
        const int most = std::min<int>(kMaxKeyword, b.left() - 1);
        for (int read = 0; read < most; ++read) {
            const int c = b.get();
            if (c < 0) break;
            // Setting bit 0x20 turns ASCII capitals into small letters and leaves small letters
            // and the space alone.
            const char folded = static_cast<char>(c | 0x20);
            typed += folded;
            // A space ends the word, except in the "gr ..." keywords, which contain one.
            if (folded == ' ' && typed != "gr ") break;
            for (const std::string_view k : kKeywords) {
                // The text grows by one letter per round, so a later match replaces a shorter one:
                // "linkend" first matches "link" at four letters, then itself at seven. Length
                // decides here.
                if (k == typed) matched = typed.size();
            }
            bool prefix = false;
            for (const std::string_view k : kKeywords) prefix = prefix || k.substr(0, typed.size()) == typed;
            // Once no keyword begins with these letters, reading on cannot produce a match.
            if (!prefix) break;
        }
        // Give back what lies beyond the match.
        b.rewind(start + static_cast<long>(matched), leftAtStart - static_cast<int>(matched));
        if (matched == 0) {
            out.putChar('%');
            return;
        }
        const std::string_view word(typed.data(), matched);
        // Other keywords are consumed without output, so their letters do not show up in the text.
        if (word == "time") out.putSpecial(SpecialChar::Time, 1);
        if (word == "date" || word == "numdate") out.putSpecial(SpecialChar::Date, 1);
    }

    // Decides whether the line joins the next one or ends its paragraph.
    Flow lineEnd(WORD length, int flags1, int flags2) {
        lineTabs_ = 0;
        // A line marked as continuing gets a space in place of its line end. It returns before the
        // flags are cleared, so an alignment code or outline number stays in effect over the
        // paragraph's following lines.
        if (!(flags1 & 0x04) && (flags2 & 0x10)) {
            out.putChar(' ');
            return Flow::Continue;
        }
        // A line that leaves more than ten columns free ends its paragraph. With left 5 and right
        // 75, a length of 40 gives 55 and ends it, while 62 gives 77 and does not. The length
        // counts code bytes too.
        const bool shortLine = static_cast<unsigned>(length + saved.left + 10) < saved.right && !outlineMet_;
        Flow flow = Flow::Continue;
        if (shortLine || (flags1 & 0x04) || saved.pageBreak) {
            // An outline number's indents and an alignment code hold for their paragraph alone.
            const bool indented = outlineIndents_;
            outlineMet_ = outlineIndents_ = false;
            saved.pageBreak = 0;
            const bool resend = alignPending_;
            alignPending_ = false;
            flow = out.putBreak(BreakType::Paragraph);
            // On a stop nothing needs to be put back, because the next read() sends the full
            // layout anyway.
            if (flow == Flow::Stop) return flow;
            if (resend) out.putAlign(saved.align);
            if (indented) emitIndents();
            return flow;
        }
        if (alignPending_) {
            alignPending_ = false;
            out.putAlign(saved.align);
        }
        return flow;
    }

    void attributesOn() {
        const BYTE a = saved.attributes;
        if (a & kBoldBit) out.putAttr(CharAttr::Bold, true);
        if (a & kItalicBit) out.putAttr(CharAttr::Italic, true);
        if (a & kUnderlineBit) out.putAttr((a & kRaisedBit) ? CharAttr::Subscript : CharAttr::Underline, true);
        if ((a & kRaisedBit) && !(a & kUnderlineBit)) out.putAttr(CharAttr::Superscript, true);
    }

    // Must mirror attributesOn() bit for bit, including the choice between underline and
    // subscript, or an attribute would stay switched on.
    void attributesOff() {
        const BYTE a = saved.attributes;
        if (a & kBoldBit) out.putAttr(CharAttr::Bold, false);
        if (a & kItalicBit) out.putAttr(CharAttr::Italic, false);
        if (a & kUnderlineBit) out.putAttr((a & kRaisedBit) ? CharAttr::Subscript : CharAttr::Underline, false);
        if ((a & kRaisedBit) && !(a & kUnderlineBit)) out.putAttr(CharAttr::Superscript, false);
    }

    // The right margin becomes a distance from column 75: left 5 and right 70 give indents of 720
    // twips on both sides. The first line takes the left indent too.
    void emitIndents() {
        const LONG left = saved.left * kTwipsPerColumn;
        out.putIndents(left, (kLineColumns - static_cast<LONG>(saved.right)) * kTwipsPerColumn, left);
    }

    void emitLayout() {
        emitIndents();
        out.putAlign(saved.align);
        out.startTabs();
        for (std::size_t i = 0; i < tabCount_; ++i) {
            const Tab& t = tabs_[i];
            const TabStop stop{t.type, static_cast<WORD>(t.type == TabType::Character ? t.alignChar : 0), 0,
                               t.column * kTwipsPerColumn};
            out.putTab(stop);
        }
        out.endTabs();
    }

    void addTab(TabType type, BYTE alignChar, LONG column) {
        if (tabCount_ < kMaxTabs) tabs_[tabCount_++] = {type, alignChar, column};
    }

    static bool numberingLetter(int c) { return c == '1' || c == 'A' || c == 'I' || c == 'a' || c == 'i'; }

    // A ruler's characters: margins, alignment and stops by column. While a seek reads one again, the state
    // it sets is already in the save data.
    void parseRuler(bool live) {
        // Cleared even for the kinds that return early, which therefore leave no tab stops.
        tabCount_ = 0;
        BYTE numbering = 0;
        const WORD count = in.u16le();
        const long characters = in.tell();
        in.seek(characters + count + 2);
        const int kind = in.get();
        in.seek(characters);
        if (kind >= 20 && kind <= 23) {
            if (live) saved.numbering = 0;
            return;
        }
        // Starts from the values in force, so a ruler that names no left or right margin keeps the
        // earlier one.
        WORD left = saved.left, right = saved.right;
        ParaAlign align = saved.align;
        Body b(in, count);
        LONG column = 0;
        while (!b.empty()) {
            const int c = b.get();
            if (c < 0) break;
            switch (c) {
                case 'L':
                    left = static_cast<WORD>(column);
                    break;
                // The right margin's letter also sets the alignment: R stands for left-aligned
                // text, J for justified.
                case 'R':
                case 'r':
                    right = static_cast<WORD>(column);
                    align = ParaAlign::Left;
                    break;
                case 'J':
                case 'j':
                    right = static_cast<WORD>(column);
                    align = ParaAlign::Justify;
                    break;
                case 'T':
                case 0x14:
                    addTab(TabType::Left, 0, column);
                    break;
                case '^':
                    addTab(TabType::Centre, 0, column);
                    break;
                case 'N':
                    addTab(TabType::Character, '.', column);
                    break;
                case 'X': {
                    const int x = b.get();
                    // A printable byte behind the X is the alignment character and takes no column
                    // of its own; another byte is the next ruler character.
                    if (x >= 0x20 && x <= 0x7E) {
                        addTab(TabType::Character, static_cast<BYTE>(x), column);
                    } else {
                        addTab(TabType::Character, 0, column);
                        if (x >= 0) b.unget();
                    }
                    break;
                }
                case kRepeat: {
                    const int k = std::max(b.get(), 0);
                    const int r = b.get();
                    column = rulerRun(b, r, k, column, numbering);
                    // rulerRun() has already moved the column past the run, so the increment below
                    // must not happen.
                    continue;
                }
                default:
                    if (numberingLetter(c)) {
                        addTab(TabType::Left, 0, column);
                        numbering = 1;
                    }
                    break;
            }
            ++column;
        }
        if (live) {
            saved.left = left;
            saved.right = right;
            saved.align = align;
            saved.numbering = numbering;
        }
    }

    // A run of k ruler characters r starting at the column; the column after it.
    LONG rulerRun(Body& b, int r, int k, LONG column, BYTE& numbering) {
        if (numberingLetter(r)) {
            addTab(TabType::Left, 0, column + k + k - 1);
            numbering = 1;
            return column + k + 1;
        }
        switch (r) {
            case 'T':
                // A run of T is a stop in each column: three from column 10 give 10, 11 and 12.
                for (int i = 0; i < k; ++i) addTab(TabType::Left, 0, column + i);
                return column + k;
            case 'X': {
                const int x = b.get();
                if (x >= 0x20 && x <= 0x7E) {
                    // The count is the distance to the stop: a run of 5 from column 10 puts it at
                    // 15, and the ruler goes on at 16.
                    addTab(TabType::Character, static_cast<BYTE>(x), column + k);
                } else {
                    addTab(TabType::Character, 0, column + k);
                    if (x >= 0) b.unget();
                }
                return column + k + 1;
            }
            case 'N': {
                const int x = b.get();
                // A '-' or a missing byte stands for the default alignment character, the point.
                addTab(TabType::Character, static_cast<BYTE>(x == '-' || x < 0 ? '.' : x), column + k);
                return column + k + 1;
            }
            case '^':
                addTab(TabType::Centre, 0, column + k / 2);
                return column + 1;
            default:
                // Other characters merely take up room: a run of ten '-' from column 3 leads to
                // column 13.
                return column + k;
        }
    }

    // A format line's codes: its line spacing, or a page break.
    void formatRecord(long body) {
        const WORD m = in.u16le();
        in.skip(static_cast<long>(m) + 1);
        const int a = in.get();
        const int c = in.get();
        if (a == 6 && c == 0x0D) {
            // The spacing is written as text earlier in the body, so reading starts over from
            // there.
            in.seek(body);
            const auto passTo = [&](bool orG) {
                for (;;) {
                    const int x = in.get();
                    // The end of the file and an FF stop the search as well, so it cannot run on
                    // without end.
                    if (x < 0 || x == 0xFF || x == ' ' || (orG && x == 'g')) return;
                }
            };
            passTo(false);
            passTo(true);
            in.get();
            in.get();
            const int d1 = in.get();
            int d2 = '0';
            if (in.peek() == '.') {
                in.get();
                d2 = in.get();
            }
            const auto digit = [](int d) { return d >= '0' && d <= '9'; };
            if (digit(d1) && digit(d2)) {
                // "1.5" gives 15 * 24 = 360 twips, and "2" without a fraction gives 480. If either
                // character is no digit, the spacing in force stays.
                saved.spacing = static_cast<WORD>((10 * (d1 - '0') + (d2 - '0')) * 24);
                out.putSpacing(LineSpacing::AtLeast, saved.spacing, 0, 0);
            }
        } else if (a == 8 && c == 0x0C) {
            // Takes effect at the end of a following text line, unlike the hard page break below,
            // which goes out at once.
            saved.pageBreak = 1;
        } else if (a == 0x0A && c == 0x0A) {
            out.putSpecial(SpecialChar::HardPageBreak, 1);
        }
    }

    // Not part of the save data; it holds the stops of the ruler at saved.ruler, and seek()
    // restores that match.
    std::array<Tab, kMaxTabs> tabs_{};
    std::size_t tabCount_ = 0;
    int lineTabs_ = 0;
    bool outlineMet_ = false;
    bool outlineIndents_ = false;
    bool alignPending_ = false;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::Enable4Filter)
