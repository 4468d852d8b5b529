// RF70MANU reads Lotus Manuscript documents: command lines (a letter, its operands, the rest of the line to
// CR LF) and text runs, each started by a "T" line and ended by a 0 byte. Command lines before the body set
// formats per outline level, named formats, headers and footers; in the body they set the outline level and the
// format of the text that follows. A paragraph's indent, alignment, font, spacing and tabs come from the first
// format that sets them: the C line, the B line, the heading format of its level, its text format, level 0's.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

// Walks a document of command lines and writes its text with full paragraph formats. open() scans
// the lines before the body once for what later steps need, then rewinds; read() alternates
// between commands(), which gathers formats until a text run starts, and text(), which writes
// bytes until the run's 0 byte. paragraphProperties() merges the gathered formats and sends what
// differs from the values sent last. Resumable state lies in SaveData; the B and C line records do
// not, so seek() rebuilds them from saved offsets before a step goes on from another place.
constexpr LONG kTwipsPerTenth = 144;
constexpr LONG kPageWidth = 11520;
constexpr int kLevels = 10;
constexpr int kExtraLevels = 9;
constexpr std::size_t kMaxTabs = 50;
constexpr BYTE kUnset = 255;
// Also the fallback of the spacing lookup, where it works as a real value: 100 * 24 / 10 is 240
// twips.
constexpr WORD kSpacingUnset = 100;
// Tenths of an inch, so the level indents add at most six inches.
constexpr int kMaxExtraIndent = 60;
constexpr std::size_t kMaxFormatName = 15;

// commands() serves the first two modes, text() the last. A note goes back to kBodyCommands, so
// that command lines can stand before its text; the end of a header or footer goes back to
// kBeforeBody.
enum Mode : BYTE { kBeforeBody = 0, kBodyCommands = 1, kText = 2 };
enum Subdoc : BYTE { kNoSubdoc = 0, kHeaderFooter = 1, kNote = 2 };
// Set whenever a group of command lines starts and cleared by a CW line; the end of the next run
// then leaves the B line's format in force.
enum Flags : BYTE { kReplaceBLine = 0x04 };
enum Pending : WORD { kTabsPending = 0x02, kMarginsPending = 0x08 };

// Attribute bits, in the file's order.
enum Attribute : WORD {
    kBold = 0x001,
    kUnderline = 0x002,
    kItalic = 0x004,
    kSuperscript = 0x008,
    kSubscript = 0x010,
    kDoubleUnderline = 0x020,
    kWordUnderline = 0x040,
    kSmallCaps = 0x080,
    kStrikeout = 0x100,
};
constexpr auto kAttributes = wordproc::attrTable<WORD>({{kBold, CharAttr::Bold},
                                                        {kUnderline, CharAttr::Underline},
                                                        {kItalic, CharAttr::Italic},
                                                        {kSuperscript, CharAttr::Superscript},
                                                        {kSubscript, CharAttr::Subscript},
                                                        {kDoubleUnderline, CharAttr::DoubleUnderline},
                                                        {kWordUnderline, CharAttr::WordUnderline},
                                                        {kSmallCaps, CharAttr::SmallCaps},
                                                        {kStrikeout, CharAttr::Strikeout}});
// The order in which a text line's start switches them.
constexpr auto kTextStartOrder = wordproc::attrTable<WORD>({{kBold, CharAttr::Bold},
                                                            {kSmallCaps, CharAttr::SmallCaps},
                                                            {kStrikeout, CharAttr::Strikeout},
                                                            {kDoubleUnderline, CharAttr::DoubleUnderline},
                                                            {kWordUnderline, CharAttr::WordUnderline},
                                                            {kUnderline, CharAttr::Underline},
                                                            {kItalic, CharAttr::Italic},
                                                            {kSuperscript, CharAttr::Superscript},
                                                            {kSubscript, CharAttr::Subscript}});

// Positions are tenths of an inch, closed by the first kUnset or by the end of the array. A kind
// is the file's letter; kUnset there gives a left tab.
struct TabList {
    std::array<BYTE, kMaxTabs> positions{};
    std::array<BYTE, kMaxTabs> kinds{};
    TabList() {
        positions.fill(kUnset);
        kinds.fill(kUnset);
    }
    bool set() const { return positions[0] != kUnset; }
    bool operator==(const TabList&) const = default;
};

// A format: what a level's heading or text format, or a B or C line, sets.
struct Format {
    WORD attributes = 0;
    // Not set is 255 for the bytes, 0 for the font and 100 for the spacing, so a font of 0 or a
    // spacing of 100 read from the file lets the next format in the order decide.
    BYTE indentCode = kUnset;
    WORD font = 0;
    WORD spacing = kSpacingUnset;
    // Kept as the character read, such as '2', where the other codes are kept as numbers.
    BYTE justification = kUnset;
    WORD tabCount = 0;
};

// A B or C line's format, with its own tab list and margin addition.
struct LineFormat {
    Format format;
    TabList tabs;
    // Tenths of an inch added to the left indent.
    BYTE margin = kUnset;
};

// The state a step is resumed from. The level formats are kept in full, since F lines in the body
// can change them; the B and C records are kept as the offsets of their lines.
struct SaveData {
    long position = 0;
    Mode mode = kBeforeBody;
    BYTE flags = kReplaceBLine;
    BYTE heading = 0;
    Subdoc subdoc = kNoSubdoc;
    BYTE which = 0;
    BYTE kind = 0;  // 1 header, 2 footer
    // From here to firstSent, the values sent last, which paragraphProperties() compares so that
    // unchanged ones are not repeated.
    ParaAlign alignSent = ParaAlign::Justify;
    WORD fontSent = 0;
    WORD spacingSent = 0;
    LONG leftSent = 0;
    LONG firstSent = 0;
    // Holds both pending bits, so margins and tabs go out with the first formats.
    WORD pending = 0x0E;
    WORD noteCounter = 0;
    WORD height = 24;
    WORD attributes = 0;
    WORD attributesInBody = 0;  // kept over a note
    // Never below 0 but not capped here: the lookups cap it at 9.
    SHORT level = 0;
    // -1 when there is no line to rebuild from, here and for bLine.
    long cLine = -1;
    long bLine = -1;
    std::array<Format, kLevels> headings{};
    std::array<Format, kLevels> texts{};
};

// The end of the file where a command line, a text run or a named format block still goes on.
struct DocumentEnds {};

// Apart from rebuilding_, the fields beside saved fall into three groups: facts of the whole file
// that open() finds, the two line records that seek() rebuilds, and tabsSent_, which read()
// refreshes by sending everything. A new field must fit one of these or go into SaveData, or a
// resumed step would differ from a straight run.
class ManuscriptFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::LotusManuscript10), FormatClass::WordProcessing, "Lotus Manuscript 1"},
        {static_cast<WORD>(FormatId::LotusManuscript20), FormatClass::WordProcessing, "Lotus Manuscript 2"}};
    static constexpr const char* kBuildDate = "Jun 21 1993";
    static constexpr const char* kBuildTime = "09:12:55";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        openName = kFormats[0].name;  // both versions go by the first one's name
        saved = {};
        version_ = 2;
        bodyStartMode_ = false;
        namedFormats_ = -1;
        // 100 means not set: two digits reach 99 at most, so no value in the file can equal it.
        extraIndents_.fill(100);
        defaultExtra_ = 0;
        headingTabs_.fill(TabList{});
        textTabs_.fill(TabList{});
        // Text has one stop at half an inch until a format sets others, as the text lists of all
        // levels fall back on level 0.
        textTabs_[0].positions[0] = 5;
        bRecord_ = {};
        cRecord_ = {};
        scanOpeningCommands();
        // The scan has filled the level formats; they are dropped because read() starts at offset
        // 0 and meets the same lines again. The tab lists and extra indents stay.
        saved = {};
        bRecord_ = {};
        in.seek(0);
        return OpenResult::Ok;
    }

    // Every step starts with the attributes on and the whole paragraph format, whatever was sent before.
    void read() {
        kAttributes.putOn(out, saved.attributes);
        // Inside a header, footer or note the margins stay pending, as paragraphProperties() holds
        // them back there.
        saved.pending |= kTabsPending | kMarginsPending;
        paragraphProperties(true);
        out.putHeight(saved.height);
        // The end of the file can be met deep inside a command or a text run; caught here, it
        // still gives a cut file its closing breaks.
        try {
            for (;;) {
                if (saved.mode == kText) {
                    if (text() == Flow::Stop) return;
                } else if (!commands()) {
                    endDocument();
                    return;
                }
            }
        } catch (const DocumentEnds&) {
            endDocument();
        }
    }

    // The records start empty and are filled by the same commands as in a straight run. The
    // rebuild moves the input, so the seek to the saved position comes last; rebuilding_ keeps it
    // from marking tabs as pending.
    void seek() {
        bRecord_ = {};
        cRecord_ = {};
        rebuilding_ = true;
        if (saved.bLine >= 0) rebuildFrom(saved.bLine, 'B');
        if (saved.cLine >= 0) rebuildFrom(saved.cLine, 'C');
        rebuilding_ = false;
        in.seek(saved.position);
    }

private:
    int next() {
        const int c = in.get();
        if (c < 0) throw DocumentEnds{};
        return c;
    }

    // To the line feed that ends the line.
    void skipLine() {
        while (next() != '\n') {
        }
    }

    // Up to count decimal digits; the first other byte stays.
    int digits(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            // get() and not next(), so that the end of the file ends the number and not the
            // document. digits(2) on 123 gives 12 and leaves the 3; no digit at all gives 0.
            const int c = in.get();
            if (c < '0' || c > '9') {
                if (c >= 0) in.unget();
                break;
            }
            value = value * 10 + (c - '0');
        }
        return value;
    }

    void endDocument() {
        // An open header, footer or note is closed first, so that begin and end breaks stay
        // paired.
        if (saved.subdoc != kNoSubdoc) out.putBreak(BreakType::SubdocEnd);
        out.putBreak(BreakType::EndOfFile);
    }

    // What holds for the whole file is read at the open from the lines before the body: the version, the
    // level formats' tab stops, the extra indents, where the named formats stand and how the body starts. A
    // step made again from a later place finds them so.
    void scanOpeningCommands() {
        try {
            for (;;) {
                // The start of the line is kept, since the search for a named format must see the
                // FN itself.
                const long line = in.tell();
                const int c = next();
                if (c == '*') {
                    const int d = next();
                    if (d == 'R') {
                        const int v = next();
                        if (v >= '0' && v <= '9') version_ = v - '0';
                    } else if (d == 'B') {
                        // A 1 after *B turns on the marking of headings by S lines.
                        bodyStartMode_ = in.peek() == '1';
                        return;
                    } else if (d == 'E') {
                        return;
                    }
                    skipLine();
                } else if (c == 'F') {
                    if (in.peek() == 'N') namedFormats_ = line;
                    // Fills the tab lists and extra indents that outlast the scan.
                    if (formatCommand()) skipLine();
                } else if (c == 'T') {
                    // Text is passed by its closing 0 byte, as its lines could look like commands.
                    while (next() != 0) {
                    }
                } else if (c != '\n') {
                    skipLine();
                }
            }
        } catch (const DocumentEnds&) {
        }
    }

    // Command lines until text starts; false at "*E".
    bool commands() {
        // A new group of lines replaces the B line's format unless a CW line in it clears this
        // again.
        saved.flags |= kReplaceBLine;
        // The first B line of a group notes its offset and empties the record; later ones add to
        // it.
        bool bSeen = false, cSeen = false;
        for (;;) {
            const long line = in.tell();
            const int c = next();
            switch (c) {
                case '*': {
                    const int d = next();
                    if (d == 'E') return false;
                    if (d == 'R') {
                        const int v = next();
                        if (v >= '0' && v <= '9') version_ = v - '0';
                        saved.mode = kBeforeBody;
                    } else if (d == 'B') {
                        saved.bLine = saved.cLine = -1;
                        saved.attributes = 0;
                        saved.mode = kBodyCommands;
                        skipLine();
                        return true;
                    }
                    skipLine();
                    break;
                }
                case '+':
                case '-':
                    // The level stops at 0, so surplus minus lines do nothing.
                    saved.level = static_cast<SHORT>(std::max(0, saved.level + (c == '+' ? 1 : -1)));
                    skipLine();
                    break;
                case 'B':
                    // Inside a note the offset stays that of the paragraph around it, which goes
                    // on after the note.
                    if (!bSeen && saved.subdoc != kNote) {
                        bSeen = true;
                        saved.bLine = line;
                        bRecord_ = {};
                    }
                    bLine(next());
                    skipLine();
                    break;
                case 'C':
                    // The C record needs no emptying here, as runEnd() does that after every run
                    // outside a note.
                    if (!cSeen && saved.subdoc != kNote) {
                        cSeen = true;
                        saved.cLine = line;
                    }
                    cLineCommand(next());
                    skipLine();
                    break;
                case 'F':
                    if (formatCommand()) skipLine();
                    break;
                case 'P':
                    pageCommand();
                    skipLine();
                    break;
                case 'S':
                    // SB3 makes the next text ordinary; another S line makes it a heading if the
                    // body opened with *B1. runEnd() clears the mark.
                    if (bodyStartMode_) saved.heading = 1;
                    if (next() == 'B' && next() == '3') saved.heading = 0;
                    // The last byte read may be the line feed; put back, it lets skipLine() stop
                    // at this line and not swallow the next.
                    in.unget();
                    skipLine();
                    break;
                case 'T':
                    startText();
                    return true;
                default:
                    // An escape code where a command letter is due, as after a note's text. It is
                    // put back for text() to take, so a note's closing code is reached without a T
                    // line.
                    if ((version_ == 2 && c == 0x13) || (version_ == 1 && c == 0xFF)) {
                        in.unget();
                        saved.mode = kText;
                        return true;
                    }
                    // The byte may itself be the line feed of a blank line.
                    in.unget();
                    skipLine();
                    break;
            }
        }
    }

    void bLine(int letter) {
        switch (letter) {
            case 'F':
                formatItem(bRecord_.format, &bRecord_.tabs);
                break;
            case 'G':
                // Without an FN block there is nowhere to look, and the caller passes over the
                // line.
                if (namedFormats_ >= 0) namedFormat();
                break;
            case 'L':
                bRecord_.margin = static_cast<BYTE>(digits(2));
                break;
            case 'M':
            case 'R':
                digits(2);
                break;
            default:
                break;
        }
    }

    void cLineCommand(int letter) {
        switch (letter) {
            case 'F':
                formatItem(cRecord_.format, &cRecord_.tabs);
                break;
            case 'L':
                cRecord_.margin = static_cast<BYTE>(digits(2));
                break;
            case 'W':
                // Tells runEnd() to keep the B line's format for the text after this one.
                saved.flags = static_cast<BYTE>(saved.flags & ~kReplaceBLine);
                digits(2);
                break;
            case 'R':
                digits(2);
                break;
            default:
                break;
        }
    }

    // "F" lines: a level's heading or text format, the B line's, a level's extra indent, the named formats.
    // False when the line is already passed over.
    bool formatCommand() {
        // The level digit is optional: F2HI1 sets indent code 1 in the heading format of level 2,
        // and FHJ2 sets justification '2' in that of level 0.
        int level = 0;
        int c = next();
        if (c >= '0' && c <= '9') {
            level = c - '0';
            c = next();
        }
        switch (c) {
            case 'H':
                formatItem(saved.headings[static_cast<std::size_t>(level)],
                           &headingTabs_[static_cast<std::size_t>(level)]);
                break;
            case 'T':
                formatItem(saved.texts[static_cast<std::size_t>(level)], &textTabs_[static_cast<std::size_t>(level)]);
                break;
            case 'S':
                formatItem(bRecord_.format, &bRecord_.tabs);
                break;
            case 'I': {
                const bool minus = in.peek() == '-';
                if (minus) in.get();
                const int value = digits(2);
                // Level 0 gives the default for levels without a value of their own. Level 9 has
                // no entry, as the sum in paragraphProperties() ends at entry 7.
                if (level == 0) {
                    defaultExtra_ = value;
                } else if (level < kExtraLevels) {
                    extraIndents_[static_cast<std::size_t>(level)] = minus ? -value : value;
                }
                break;
            }
            case 'N':
                // Before the body the block is passed in whole, or the B lines in its definitions
                // would be taken for commands in force.
                if (saved.mode == kBeforeBody) {
                    passNamedFormats();
                    return false;
                }
                break;
            default:
                break;
        }
        return true;
    }

    // Named format definitions, each opened by "FN" and a name and separated by NULs; "FN" and a NUL ends them.
    void passNamedFormats() {
        if (in.peek() == 0) {
            in.get();
            skipLine();
            return;
        }
        // Searched byte by byte for F, N and NUL in a row, since the definitions hold line ends
        // and NULs of their own.
        int previous = 0;
        for (;;) {
            const int c = next();
            if (previous == 'F' && c == 'N' && in.peek() == 0) {
                in.get();
                skipLine();
                return;
            }
            previous = c;
        }
    }

    // "BG" and a name: the B lines of that named format.
    void namedFormat() {
        std::string name;
        // Cut at 15 characters, just as findNamedFormat() cuts the names it compares.
        for (int c = next(); c != 0 && c != '\r' && name.size() < kMaxFormatName; c = next()) {
            name += static_cast<char>(c);
        }
        // The search leaves the BG line, and every way out returns here, so that the caller's
        // skipLine() ends the right line.
        const long back = in.tell();
        in.seek(namedFormats_);
        try {
            // On success the input stands behind the name, at the lines of its definition.
            if (!findNamedFormat(name)) {
                in.seek(back);
                return;
            }
            for (;;) {
                int c = in.get();
                while (c == 0 || c == '\r' || c == '\n') c = in.get();
                if (c < 0) break;
                const int d = in.get();
                if (c == 'F' && d == 'N') break;
                // BF lines are the ones applied; others are passed up to a line feed or NUL.
                // formatItem() can throw at the end of the file, which is caught below so that the
                // document itself goes on.
                if (c == 'B' && d == 'F') formatItem(bRecord_.format, &bRecord_.tabs);
                while (c >= 0 && c != '\n' && c != 0) c = in.get();
                if (c < 0) break;
            }
        } catch (const DocumentEnds&) {
        }
        in.seek(back);
    }

    bool findNamedFormat(const std::string& name) {
        int previous = 0;
        for (;;) {
            const int c = in.get();
            // The end of the file here means that the name is unknown, not that the document ends.
            if (c < 0) return false;
            if (previous == 'F' && c == 'N') {
                if (in.peek() == 0) return false;
                std::string found;
                for (int n = in.get(); n > 0 && n != '\r' && found.size() < kMaxFormatName; n = in.get()) {
                    found += static_cast<char>(n);
                }
                if (found == name) return true;
            }
            previous = c;
        }
    }

    // One item goes into its own field and leaves the others alone, so several lines add up in one
    // format: I2 stores indent code 2, and a later L150 stores spacing 150 beside it.
    void formatItem(Format& format, TabList* tabs) {
        const int item = next();
        switch (item) {
            case 'A':
                digits(5);
                break;
            case 'F':
                format.font = static_cast<WORD>(digits(1));
                break;
            case 'I':
                format.indentCode = static_cast<BYTE>(digits(1));
                break;
            case 'J':
                format.justification = static_cast<BYTE>(next());
                break;
            case 'L':
                format.spacing = static_cast<WORD>(digits(4));
                break;
            case 'T':
                format.tabCount = readTabs(*tabs);
                // A list that was read has to go out again; during a rebuild the saved bits must
                // stay as they were.
                if (!rebuilding_) saved.pending |= kTabsPending;
                break;
            default:
                in.unget();
                break;
        }
    }

    // For 05,10R15 and a line end, 5 is taken and the comma passed, 10 takes R as its kind, and 15
    // is taken with the CR put back: three stops, and kUnset in the fourth place. A kind letter
    // stands where the comma would.
    WORD readTabs(TabList& tabs) {
        std::size_t count = 0;
        for (;;) {
            const int first = in.peek();
            if (first < '0' || first > '9') break;
            const int position = digits(2);
            const int kind = in.get();
            const bool letter = kind == 'R' || kind == 'C' || kind == 'D' || kind == 'I';
            if (!letter && kind != ',' && kind >= 0) in.unget();
            // Stops beyond the fiftieth are still read, so that the input ends up behind the list,
            // but they are not kept.
            if (count < kMaxTabs) {
                tabs.positions[count] = static_cast<BYTE>(position);
                if (letter) tabs.kinds[count] = static_cast<BYTE>(kind);
                ++count;
            }
        }
        // Closes the list, or the stops of a longer earlier one would show behind it.
        if (count < kMaxTabs) tabs.positions[count] = kUnset;
        return static_cast<WORD>(count);
    }

    void pageCommand() {
        int c = next();
        if (c >= '0' && c <= '9') {
            // P4HB gives which 1 and kind 1; PFB gives which 3 and kind 2. Both wait for the T
            // line that opens the header or footer.
            saved.which = c == '4' ? 1 : 2;
            c = next();
        } else {
            saved.which = 3;
        }
        const int d = next();
        if (c == 'H' && d == 'B') saved.kind = 1;
        if (c == 'F' && d == 'B') saved.kind = 2;
        in.unget();
    }

    // Before the body, text opens a subdocument if a P line has set the kind. In the body, a run
    // starts plain, or bold when it is a heading, so attributes left on by the last run do not
    // carry over.
    void startText() {
        if (saved.mode == kBeforeBody && saved.kind != 0) {
            out.putBreak(BreakType::SubdocBegin);
            out.subdocInfo(saved.kind, saved.which);
            saved.subdoc = kHeaderFooter;
            saved.attributes = 0;
        } else if (saved.mode != kBeforeBody) {
            const WORD wanted = saved.heading && bodyStartMode_ ? kBold : 0;
            kTextStartOrder.putChanges(out, saved.attributes, wanted);
            saved.attributes = wanted;
            // The lines before the text have set its paragraph's format: it holds from here.
            paragraphProperties(false);
        }
        saved.mode = kText;
    }

    void setAttribute(WORD bit, bool on) { kAttributes.change(out, saved.attributes, bit, on); }

    void attributesOff() { kAttributes.clear(out, saved.attributes); }

    // Takes one byte or code of a run. In version 1, 17 breaks the paragraph and 255 is a prefix;
    // version 2 writes 17 as a character, passes over 255 and has two more bytes after a tab.
    Flow text() {
        const int b = next();
        switch (b) {
            case 0:
                return runEnd();
            case 16:
                out.putSpecial(SpecialChar::Tab, 1);
                if (version_ == 2) {
                    next();
                    next();
                }
                return Flow::Continue;
            case 17:
                if (version_ == 1) return paragraphBreak();
                break;
            case 18: {
                // Read in a statement of its own, since the order in which arguments are evaluated
                // is not fixed.
                const int a = next();
                attributeCode(a, next());
                return Flow::Continue;
            }
            case 19:
                return escape(false);
            case 26:
            case 28:
            case 1:
            case 2:
                return Flow::Continue;
            case 29:
                return paragraphBreak();
            case 30:
                out.putSpecial(SpecialChar::HardSpace, 1);
                return Flow::Continue;
            case 31:
                out.putSpecial(SpecialChar::OptionalHyphen, 1);
                return Flow::Continue;
            case 255:
                if (version_ == 1) return versionOneCode(next());
                return Flow::Continue;
            default:
                break;
        }
        out.putChar(static_cast<WORD>(b));
        return Flow::Continue;
    }

    // The heading mark and the line formats last for one run. A note's run leaves the records
    // alone, as they belong to the paragraph around it.
    Flow runEnd() {
        saved.heading = 0;
        if (saved.subdoc != kNote) {
            cRecord_ = {};
            // A rebuild now starts behind the run, so the C lines of the finished paragraph are
            // not taken up again.
            saved.cLine = in.tell();
            if (saved.flags & kReplaceBLine) {
                saved.bLine = in.tell();
                bRecord_ = {};
            }
        }
        if (saved.subdoc == kHeaderFooter) {
            // The header's paragraph ends inside it, and the body gains no empty one.
            saved.mode = kBeforeBody;
            saved.subdoc = kNoSubdoc;
            // With the kind cleared, a further T line before the body opens no subdocument until
            // another P line sets one.
            saved.kind = 0;
            out.putBreak(BreakType::Paragraph);
            out.putBreak(BreakType::SubdocEnd);
            return Flow::Continue;
        }
        saved.mode = kBodyCommands;
        return paragraphBreak();
    }

    // A Stop from the break goes up through text() and ends the read step.
    Flow paragraphBreak() {
        paragraphProperties(false);
        return out.putBreak(BreakType::Paragraph);
    }

    // 18, a, b: the attributes in force.
    void attributeCode(int a, int b) {
        // The pair states all nine attributes, so absent bits switch theirs off. 18, 1, 4 is bold
        // with double underline; 18, 2, 0 underlines words, while 18, 2, 2 gives the plain
        // underline, as the bit in b goes first.
        if (a == 0 && (b == 0 || (b & 0x80))) attributesOff();
        setAttribute(kBold, a & 0x01);
        setAttribute(kWordUnderline, (a & 0x02) && !(b & 0x02));
        setAttribute(kItalic, a & 0x04);
        setAttribute(kStrikeout, a & 0x20);
        setAttribute(kSubscript, a & 0x08);
        setAttribute(kSuperscript, a & 0x10);
        // With 0x08 set, b means small caps and its 0x02 gives no underline.
        setAttribute(kUnderline, (b & 0x02) && !(b & 0x08) && !(b & 0x20));
        setAttribute(kDoubleUnderline, (b & 0x04) || (b & 0x10));
        setAttribute(kSmallCaps, b & 0x08);
    }

    Flow versionOneCode(int c) {
        // 0x82 and 0x81 are told apart before the bits are tested, or 0x82 would switch on
        // underline and 0x81 bold.
        if (c == 0x82) return escape(true);
        if (c == 0) {
            attributesOff();
        } else if (c != 0x81) {
            static constexpr std::array<std::pair<int, WORD>, 6> kBits = {
                {{1, kBold}, {2, kUnderline}, {4, kItalic}, {8, kSubscript}, {0x10, kSuperscript}, {0x20, kStrikeout}}};
            for (const auto& [mask, bit] : kBits) {
                // These codes add to what is on, such as 5 for bold and italic; the code 0 takes
                // everything off.
                if (c & mask) setAttribute(bit, true);
            }
        }
        return Flow::Continue;
    }

    // 19: notes, and escapes whose contents are passed over.
    Flow escape(bool fromVersionOne) {
        if (saved.subdoc == kNote) {
            // Version 2 closes a note with 19 and ')', version 1 with the same code that opened
            // it.
            const bool ends = version_ == 2 ? in.peek() == ')' : fromVersionOne;
            if (ends) {
                if (version_ == 2) next();
                saved.subdoc = kNoSubdoc;
                out.putBreak(BreakType::SubdocEnd);
                saved.attributes = saved.attributesInBody;
                // The note may have sent other formats, so the body's are compared and sent again
                // where they differ.
                paragraphProperties(false);
                return Flow::Continue;
            }
        }
        int number = -1;
        if (version_ == 2 && !fromVersionOne) {
            // Two digits tell the escapes of version 2 apart; 1 and 6 open notes.
            number = digits(2);
        }
        // A note does not open inside another: in version 2 its contents go to the loop below.
        if (saved.subdoc != kNote && (fromVersionOne || number == 1 || number == 6)) {
            out.putBreak(BreakType::SubdocBegin);
            if (number == 6) {
                out.subdocInfo(4, 4);
            } else {
                // Counted from 0; notes opened by number 6 take no number.
                out.subdocInfo(3, saved.noteCounter);
                ++saved.noteCounter;
            }
            next();
            saved.subdoc = kNote;
            // The note's own command lines are read next, up to its T line.
            saved.mode = kBodyCommands;
            // Must come before attributesOff(), which clears them.
            saved.attributesInBody = saved.attributes;
            attributesOff();
            return Flow::Continue;
        }
        if (version_ != 2) return Flow::Continue;
        if (number == 17) {
            next();
            const int d = digits(1);
            if (d != 0) {
                out.putCharX(static_cast<WORD>(next()), 2);
                out.putCharX(']', 2);
            }
        } else if (number == 23) {
            next();
            next();
        }
        // Escapes nest: 19 with ')' closes one, 19 with another byte opens one. After an inner
        // opening the depth is 2, and two closings bring it to 1 and 0.
        for (int depth = 1; depth > 0;) {
            if (next() != 19) continue;
            if (next() == ')') {
                --depth;
            } else {
                ++depth;
            }
        }
        return Flow::Continue;
    }

    // The first format, in the order of precedence, that sets a value.
    template <class Get, class IsSet, class T>
    T resolve(Get get, IsSet isSet, T fallback) const {
        const std::size_t level = static_cast<std::size_t>(std::min<int>(saved.level, kLevels - 1));
        // Null slots are passed over. In a heading, level 0's heading format comes before the
        // level's text format, so a font set for all headings there wins over the font of the
        // text.
        const Format* order[6] = {&cRecord_.format, &bRecord_.format,    nullptr,
                                  nullptr,          &saved.texts[level], &saved.texts[0]};
        if (saved.heading) {
            order[2] = &saved.headings[level];
            order[3] = &saved.headings[0];
        }
        for (const Format* f : order) {
            if (f && isSet(get(*f))) return get(*f);
        }
        return fallback;
    }

    // Unlike resolve(), a heading does not fall back on the text lists: without heading stops the
    // result is null, and paragraphProperties() sends an empty list.
    const TabList* resolveTabs() const {
        const std::size_t level = static_cast<std::size_t>(std::min<int>(saved.level, kLevels - 1));
        if (cRecord_.tabs.set()) return &cRecord_.tabs;
        if (bRecord_.tabs.set()) return &bRecord_.tabs;
        const auto& lists = saved.heading ? headingTabs_ : textTabs_;
        if (lists[level].set()) return &lists[level];
        if (lists[0].set()) return &lists[0];
        return nullptr;
    }

    // The distance by which indent codes move a line. A level list that starts with a stop at 0 is
    // passed over, as it would give no indent; 5, half an inch, is left when nothing else holds.
    int firstTab() const {
        const std::size_t level = static_cast<std::size_t>(std::min<int>(saved.level, kLevels - 1));
        if (cRecord_.tabs.set()) return cRecord_.tabs.positions[0];
        if (bRecord_.tabs.set()) return bRecord_.tabs.positions[0];
        const auto& lists = saved.heading ? headingTabs_ : textTabs_;
        for (const TabList* list : {&lists[level], &lists[0]}) {
            if (list->set() && list->positions[0] > 0) return list->positions[0];
        }
        return 5;
    }

    // Indents, alignment, font, spacing and tabs; a step start sends them whatever was sent before.
    void paragraphProperties(bool all) {
        // Inside a subdocument the bit stays set, and the margins go out at the first call outside
        // it.
        if ((saved.pending & kMarginsPending) && saved.subdoc == kNoSubdoc) {
            saved.pending = static_cast<WORD>(saved.pending & ~kMarginsPending);
            out.putMargins(0, kPageWidth);
        }
        const auto byteSet = [](BYTE v) { return v != kUnset; };
        const BYTE code = resolve([](const Format& f) { return f.indentCode; }, byteSet, BYTE{0});
        const int tab = firstTab();
        // With a first tab of 5, code 1 puts the first line at 720 twips and the rest at 0; code 2
        // puts the first line at 0 and the rest at 720, a hanging indent.
        LONG left = code >= 2 ? tab : 0;
        LONG first = code == 1 ? tab : 0;
        // The C line's addition takes the place of the B line's; the two are not summed.
        if (cRecord_.margin != kUnset) {
            left += cRecord_.margin;
        } else if (bRecord_.margin != kUnset) {
            left += bRecord_.margin;
        }
        int extra = 0;
        const int level = std::min<int>(saved.level, kLevels - 1);
        // Levels 0 and 1 get nothing extra. With a default of 5 and a 3 for level 1, level 3 sums
        // entries 0 and 1 to 5 + 3 = 8 tenths. Entry 0 stands for the default, since an FI line
        // without a level sets that instead.
        for (int l = 0; l <= level - 2; ++l) {
            const int value = extraIndents_[static_cast<std::size_t>(l)];
            extra += value == 100 ? defaultExtra_ : value;
        }
        // Entries can be negative; a sum of zero or less moves nothing.
        if (extra > 0) {
            left += std::min(extra, kMaxExtraIndent);
            first += std::min(extra, kMaxExtraIndent);
        }
        if (all || left != saved.leftSent || first != saved.firstSent) {
            saved.leftSent = left;
            saved.firstSent = first;
            out.putIndents(left * kTwipsPerTenth, 0, first * kTwipsPerTenth);
        }
        const BYTE j = resolve([](const Format& f) { return f.justification; }, byteSet, BYTE{'0'});
        const ParaAlign align = j == '1'   ? ParaAlign::Right
                                : j == '2' ? ParaAlign::Centre
                                : j == '3' ? ParaAlign::Justify
                                           : ParaAlign::Left;
        if (all || align != saved.alignSent) {
            saved.alignSent = align;
            out.putAlign(align);
        }
        const WORD font = resolve([](const Format& f) { return f.font; }, [](WORD v) { return v != 0; }, WORD{0});
        if (all || font != saved.fontSent) {
            saved.fontSent = font;
            out.putFontById(font);
        }
        const WORD spacing = resolve([](const Format& f) { return f.spacing; },
                                     [](WORD v) { return v != kSpacingUnset; }, kSpacingUnset);
        if (all || spacing != saved.spacingSent) {
            saved.spacingSent = spacing;
            // The value is in hundredths of a 240 twip line: 150 gives 360. Four digits give at
            // most 23997, which fits a WORD.
            out.putSpacing(LineSpacing::Exactly, static_cast<WORD>(spacing * 24u / 10u), 0, 0);
        }
        // The stops are sent again whenever the list that holds changes, such as after a heading.
        const TabList* resolved = resolveTabs();
        const TabList wanted = resolved ? *resolved : TabList{};
        // The pending bit sends a list even when its contents equal those sent last.
        if (all || (saved.pending & kTabsPending) || !(wanted == tabsSent_)) {
            saved.pending = static_cast<WORD>(saved.pending & ~kTabsPending);
            tabsSent_ = wanted;
            out.startTabs();
            // Without a list, the start and end calls go out with no stop between them.
            if (const TabList* list = resolved) {
                for (std::size_t i = 0; i < kMaxTabs && list->positions[i] != kUnset; ++i) {
                    TabStop stop{TabType::Left, 0, 0, list->positions[i] * kTwipsPerTenth};
                    switch (list->kinds[i]) {
                        case 'C':
                            stop.type = TabType::Centre;
                            break;
                        case 'D':
                            stop.type = TabType::Character;
                            stop.alignChar = '.';
                            break;
                        case 'I':
                            stop.type = TabType::Character;
                            stop.alignChar = ',';
                            break;
                        case 'R':
                            stop.type = TabType::Right;
                            break;
                        default:
                            break;
                    }
                    out.putTab(stop);
                }
            }
            out.endTabs();
        }
    }

    // A B or C line's record again, from its lines in the file.
    void rebuildFrom(long offset, int letter) {
        in.seek(offset);
        try {
            // The offset may be the end of a run, with other lines before the first B or C line;
            // they are passed here.
            for (;;) {
                const int c = next();
                if (c == 'B' || c == 'C' || c == 'T' || c == '*') {
                    in.unget();
                    break;
                }
                in.unget();
                skipLine();
            }
            for (;;) {
                const int c = next();
                // A group ends at its text or at a star line. For the B record a C line ends it
                // too, while for the C record the B lines in between are passed over.
                if (c == '*' || c == 'T' || (letter == 'B' && c == 'C')) return;
                if (c == letter) {
                    if (letter == 'B') {
                        bLine(next());
                    } else {
                        cLineCommand(next());
                    }
                } else if (c == 'F' && letter == 'B' && in.peek() == 'S') {
                    in.get();
                    formatItem(bRecord_.format, &bRecord_.tabs);
                } else {
                    // Put back so that skipLine() finds the line feed even when the line is blank.
                    in.unget();
                }
                skipLine();
            }
        } catch (const DocumentEnds&) {
        }
    }

    int version_ = 2;
    // Set by *B1: S lines then mark headings, and the text of a heading starts bold.
    bool bodyStartMode_ = false;
    long namedFormats_ = -1;
    std::array<int, kExtraLevels> extraIndents_{};
    int defaultExtra_ = 0;
    std::array<TabList, kLevels> headingTabs_{};
    std::array<TabList, kLevels> textTabs_{};
    LineFormat bRecord_;
    LineFormat cRecord_;
    bool rebuilding_ = false;
    // Not part of SaveData, because the full send at the start of read() sets it before it is
    // compared.
    TabList tabsSent_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::ManuscriptFilter)
