// RF70M11 reads Mass 11 documents. A 500-byte header, whose bytes 115 and 116 give the left offset in columns,
// is followed by word-aligned records: a little-endian length that counts a type byte and the data, then those.
// A record of type 5 is a format line, a ruler of column marks that sets the line spacing, the margins, the
// indents, justification and the tab stops; every other record is a text line of characters, two-byte
// attribute controls (bold, underline, scripts, three alternate character maps, special characters, header and
// footer codes) and embedded commands "<keyword=parameter>", which are kept as hidden text.
#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string_view>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

// Twips run 1440 to the inch, so this makes ten columns to the inch. A mark's place in a format
// line and the header's left offset are both turned into positions with it.
constexpr LONG kTwipsPerColumn = 144;
// This is column 75 (75 * 144), used until a J or R mark moves the right edge.
constexpr LONG kDefaultRight = 10800;
constexpr long kHeaderSize = 500;
constexpr long kLeftOffsetDigits = 115;
// A record may declare up to 65534 bytes of data. What goes beyond this many is skipped in the
// file, not carried over to the next line.
constexpr std::size_t kMaxRecordData = 1063;
// The size includes the closing NUL, so at most 251 bytes of a format line are kept.
constexpr std::size_t kFormatLineSize = 252;
constexpr std::size_t kMaxTabs = 40;
// The places before this one hold no marks; the digits at 2 and 3 give the line height. Starting
// here also guarantees that addTab can look at the character before a mark.
constexpr std::size_t kFirstMark = 4;
// The closing '>' must lie at most 39 bytes after the '<', or the '<' is taken as ordinary text.
constexpr std::size_t kCommandReach = 40;
constexpr BYTE kFormatLineRecord = 5;

// The bytes outside 0x20 to 0x7D that textByte acts on; it drops the others. The two blank values
// are also understood as codes after a control byte.
enum Lead : BYTE {
    kTwoBlanks = 0x03,
    kBlank = 0x04,
    kMappedControl = 0x81,
    kAttributesOff = 0x83,
    kControl = 0x85,
    // For this lead and kControlAfterOne, one byte stands between the lead and its control byte
    // and is thrown away.
    kMappedControlAfterOne = 0x89,
    kAttributesOffToo = 0x8B,
    kControlAfterOne = 0x8D,
};

// These bits may be combined: 0x03 turns on bold and underline together. They only turn attributes
// on; turning them off takes one of the kAttributesOff leads.
enum ControlBit : BYTE {
    kBoldOn = 0x01,
    kUnderlineOn = 0x02,
    kCode = 0x04,
    kSubscriptOn = 0x08,
    kSuperscriptOn = 0x10
};

// These are compared as whole bytes, not as bits, so 0x41 turns bold on but selects no map.
enum ControlByte : BYTE { kMap2 = 0x30, kRaised = 0x34, kMap1 = 0x40, kMap3 = 0x80, kSkipFE = 0xFE, kSkipFF = 0xFF };

// The codes that follow a control byte with its code bit set.
enum Code : BYTE {
    kParagraphEnd = ' ',
    kDoubleUnderline = '"',
    kHash = '#',
    kOptionalHyphen = '*',
    kHardHyphen = '-',
    kParagraphEndToo = 'A',
    kPageBreak = 'B',
    kCentre = 'C',
    kDate = 'D',
    kEndNote = 'E',
    kNote = 'F',
    kPageBreakToo = 'P',
    kTab = 'T',
    kHardSpace = '~',
};

// The open sub-document, as its opening code or command gives it.
enum class Subdoc : WORD { None = 0, Header = 1, Footer = 2, Note = 3, CommandBlock = 4 };

// Characters of the three alternate maps, for bytes 30 to 127; 0 stands for a blank.
using CharacterMap = std::array<BYTE, 98>;
// The first index is the map number less one, the second the byte less 30. With map 1, byte 33
// reads entry 3 of the first table.
constexpr std::array<CharacterMap, 3> kMaps = {{
    {0x00, 0x00, 0x00, 0xFB, 0xA9, 0xC4, 0xF4, 0xF5, 0xB3, 0xDA, 0xC0, 0xBF, 0xD9, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x5C, 0x2F, 0x00, 0x00, 0x3E, 0x5B, 0xF9, 0x5D, 0xF1, 0xF3, 0x00, 0xF2, 0x00,
     0x00, 0x00, 0xEC, 0xF6, 0x00, 0x00, 0xE8, 0xE2, 0x7E, 0x00, 0xE9, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00,
     0x00, 0xF8, 0xE4, 0x00, 0x14, 0xFB, 0xEA, 0x00, 0x00, 0x00, 0x00, 0xEF, 0x00, 0x00, 0x00, 0xAA, 0xE0,
     0xE1, 0x00, 0xEB, 0xEE, 0xED, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE6, 0x00, 0x00, 0xE3, 0x00, 0x00,
     0xE5, 0xE7, 0xF7, 0x9F, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x18, 0x1A, 0x19, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x2F, 0xBA, 0xFA, 0xC4, 0x00, 0x5C, 0x00, 0xCD, 0x00, 0x00, 0xC7, 0x00,
     0x00, 0xB5, 0xD5, 0xB8, 0xD4, 0xBE, 0xD6, 0xB7, 0xD3, 0xBD, 0xC6, 0x00, 0xCF, 0x00, 0xB6, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2F, 0x00, 0x00, 0x00, 0x5C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x5C, 0xF0, 0xD1, 0x00, 0xD2, 0xB3, 0x00, 0xDB, 0xCD,
     0xCE, 0xCA, 0xC9, 0xCB, 0xBB, 0xC8, 0xBC, 0x00, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5, 0xD8, 0xD7, 0xC4, 0xCC,
     0x00, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0xB9, 0xBA, 0x00, 0x00, 0xF9, 0xDB, 0x00},
    {0x9E, 0x9F, 0xDB, 0xAD, 0x9B, 0x9C, 0x00, 0x9D, 0x00, 0x00, 0x00, 0xA9, 0xA6, 0xAE, 0x00, 0x00, 0x00,
     0x00, 0xF8, 0xF1, 0xFD, 0x00, 0x00, 0xE6, 0x14, 0xD9, 0x00, 0x00, 0xA7, 0xAF, 0xAC, 0xAB, 0x00, 0xA8,
     0x91, 0x00, 0x8F, 0x8E, 0x8E, 0x8F, 0x92, 0x80, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0xA5, 0x00, 0x00, 0x00, 0x00, 0x99, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9A, 0x00, 0x00, 0xE1, 0x85, 0xA0,
     0x83, 0x84, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B, 0xF0, 0xA4, 0xA5,
     0xA2, 0x93, 0x94, 0x94, 0x00, 0x8D, 0x97, 0xA3, 0x96, 0x81, 0x98, 0x00, 0x00},
}};
constexpr int kFirstMapped = 30;
constexpr int kLastMapped = 127;

// The embedded commands, in the order they are matched. A word's leading capitals are what a keyword must
// hold; the lower-case rest may follow, written either way.
constexpr std::string_view kKeywords =
    "BB Eb PItch CW Columns Document DAte DR FIle Font PS GF Bh EH BF EF LS Orientation Arc BOX BC EC CIRcle Line "
    "Join CI Number NS LN LF LM LR LT OF Page XY DP PL PT So Vt VERtical SCale TIme VR I1 I2 I3 I4 I5 I6 I7 I8 I9 "
    "I10 I11 I11 I12 I13 I14 I15 I16 I17 I18 I19 I20 N1 N2 N3 N4 N5 N6 N7 N8 N9 N10 N11 N12 N13 N14 N15 N16 N17 "
    "N18 N19 N20 T1s T2s T3s T4s T5s T6s T7s T8s T9s T10s T11s T12s T13s T14s T15s T16s T17s T18s T19s T20s ";

// None means that no listed keyword matched. Other means a listed keyword that has no effect here
// except that its text is hidden.
enum class Command { None, BeginHeader, EndHeader, BeginFooter, EndFooter, BeginBlock, EndBlock, Other };

// These are the values last sent to the output, which lets setAttr send only changes. The map is
// not sent as an attribute; it changes which characters are written.
struct Attributes {
    bool bold = false;
    bool underline = false;
    bool doubleUnderline = false;
    bool subscript = false;
    bool superscript = false;
    BYTE map = 0;  // 1 to 3, or 0 for none
};
// The order in which a step sends them.
constexpr wordproc::AttrOf<Attributes> kAttributes[] = {
    {CharAttr::Bold, [](const Attributes& a) { return a.bold; }},
    {CharAttr::Underline, [](const Attributes& a) { return a.underline; }},
    {CharAttr::DoubleUnderline, [](const Attributes& a) { return a.doubleUnderline; }},
    {CharAttr::Subscript, [](const Attributes& a) { return a.subscript; }},
    {CharAttr::Superscript, [](const Attributes& a) { return a.superscript; }},
};

// Where the format lines have put the margins and indents; a line sets only what it marks.
struct Ruler {
    LONG right = kDefaultRight;
    LONG leftIndent = 0;
    LONG firstLine = 0;
    // This is a position from the left, not a width. The indent sent is the right edge less this,
    // so 10800 with a mark at column 70 (10080) gives 720.
    LONG rightIndentMark = kDefaultRight;
    // The value goes to the output as a ParaAlign. The code relies on three values: 1 as the
    // ordinary one, 3 for a centred line and 4 for a justified one.
    WORD alignment = 1;
    WORD alignmentBefore = 1;  // what a centred line returns to
};

struct SaveData {
    long position = 0;
    Subdoc subdoc = Subdoc::None;
    WORD which = 0;
    WORD openLevels = 0;  // sub-documents begun and not yet ended, which may nest
    Attributes attributes;
    Ruler ruler;
    // The line is kept as text because tab stops and line spacing are not held in the ruler.
    // Sending the state again rebuilds them by applying this line once more.
    std::array<char, kFormatLineSize> formatLine{};  // the one in force, NUL-terminated
};

// The bytes of one record, read with a cursor that gives -1 past their end.
class Line {
public:
    std::span<const BYTE> bytes() const { return {bytes_.data(), size_}; }
    // Starts a new record and gives the room to read into. The size is only what was asked for, so
    // resize must follow with the number of bytes really read, which must not be larger.
    std::span<BYTE> fill(std::size_t size) {
        size_ = std::min(size, kMaxRecordData);
        at_ = 0;
        return {bytes_.data(), size_};
    }
    void resize(std::size_t size) { size_ = size; }
    int next() { return at_ < size_ ? bytes_[at_++] : -1; }
    std::size_t at() const { return at_; }
    void moveTo(std::size_t at) { at_ = std::min(at, size_); }
    std::size_t size() const { return size_; }
    // The index is not checked, and bytes of an earlier record may remain past size(), so callers
    // must stay below it.
    BYTE operator[](std::size_t i) const { return bytes_[i]; }

private:
    std::array<BYTE, kMaxRecordData> bytes_{};
    std::size_t size_ = 0;
    std::size_t at_ = 0;
};

class Mass11Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Mass11), FormatClass::WordProcessing, "Mass 11"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:40:48";
    static constexpr WORD kConstantTablesSize = 806;

    // The header is not checked beyond the left offset's digits.
    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(kLeftOffsetDigits);
        const int first = in.get();
        const int second = in.get();
        int columns = first - '0';
        // A blank in the second place means a single digit: "5 " gives 5 columns, or 720 twips,
        // and "12" gives 12 columns, or 1728.
        if (second != ' ') columns = 10 * columns + (second - '0');
        leftOffset_ = kTwipsPerColumn * columns;
        in.seek(kHeaderSize);
        return OpenResult::Ok;
    }

    void read() {
        // Straight after open this sends alignment 1, margins from the left offset to 10800 twips
        // beyond it, and indents of zero, so the output has a layout even before the first format
        // line.
        sendState();
        while (readRecord() == Flow::Continue) {
        }
    }

private:
    // The whole state again: the attributes, the paragraph's layout, the sub-document and the format line.
    void sendState() {
        wordproc::putAttrsOn<Attributes>(out, kAttributes, saved.attributes);
        if (saved.subdoc != Subdoc::None) out.subdocInfo(static_cast<WORD>(saved.subdoc), saved.which);
        out.putAlign(static_cast<ParaAlign>(saved.ruler.alignment));
        sendMargins();
        sendIndents();
        // The ruler already holds what this line marks, so applying it finds no change and sends
        // neither margins nor indents. That is why both are sent separately above.
        if (saved.formatLine[0] != '\0') applyFormatLine();
    }

    // Ruler positions are counted from the left offset, so the offset shifts both edges. With an
    // offset of 1440 the default margins are 1440 and 12240.
    void sendMargins() const { out.putMargins(leftOffset_, leftOffset_ + saved.ruler.right); }
    void sendIndents() const {
        const Ruler& r = saved.ruler;
        out.putIndents(r.leftIndent, r.right - r.rightIndentMark, r.firstLine);
    }

    // Records.
    Flow readRecord() {
        // Records start at even positions, so an odd one means a filler byte. A record at 500 with
        // length 5 has its type at 502 and data up to 506; byte 507 is passed over and the next
        // begins at 508.
        if (in.tell() % 2 != 0 && in.get() < 0) return endOfFile();
        const int low = in.get();
        const int high = low < 0 ? -1 : in.get();
        if (high < 0) return endOfFile();
        const std::size_t length = static_cast<std::size_t>(high << 8 | low);
        // This must be tested before the type byte is taken off the length, since zero less one
        // would wrap round to a huge size.
        if (length == 0) return Flow::Continue;  // a record with neither type nor data
        const int type = in.get();
        if (type < 0) return endOfFile();
        const std::size_t size = length - 1;
        line_.resize(in.readSome(line_.fill(size)));
        // Passes over what did not fit in the buffer, so that the next read starts at the next
        // record and not in the middle of this one's data.
        if (size > line_.size()) in.skip(static_cast<long>(size - line_.size()));
        if (type == kFormatLineRecord) {
            keepFormatLine();
            applyFormatLine();
            return Flow::Continue;
        }
        return textLine();
    }

    Flow endOfFile() {
        saved.subdoc = Subdoc::None;
        saved.which = 0;
        // Ends the sub-documents the text left open, one break for each level, before the end of
        // the file is reported.
        while (saved.openLevels > 0) {
            // The level is taken off before its break is sent. If the output stops here, the saved
            // count holds just the ends still to be sent.
            --saved.openLevels;
            if (out.putBreak(BreakType::SubdocEnd) == Flow::Stop) return Flow::Stop;
        }
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    // Format lines.
    void keepFormatLine() {
        const std::span<const BYTE> bytes = line_.bytes();
        const std::size_t length = std::min(bytes.size(), kFormatLineSize - 1);
        // Clearing first keeps the tail of a longer earlier line from showing behind a shorter
        // one, and leaves the last byte as the closing NUL.
        saved.formatLine = {};
        std::copy_n(bytes.begin(), length, saved.formatLine.begin());
    }

    void applyFormatLine() {
        // The text runs to the first NUL, so a zero byte within the record's data ends the marks
        // there.
        const std::string_view text(saved.formatLine.data());
        Ruler& r = saved.ruler;
        // The marks change the ruler one at a time, so the old values are kept and the margins and
        // indents go out at most once, after the whole line is read.
        const Ruler before = r;
        // Tab stops start afresh with each format line, while margins and indents that the line
        // does not mark stay as they were.
        tabCount_ = 0;
        for (std::size_t i = kFirstMark; i < text.size(); ++i) {
            // A mark's place in the text is its column: an 'R' at place 65 puts the right edge at
            // 9360 twips.
            mark(text, i, kTwipsPerColumn * static_cast<LONG>(i));
        }
        if (r.right != before.right) sendMargins();
        // The right indent is measured from the right position, so it moves with it.
        if (r.right != before.right || r.leftIndent != before.leftIndent || r.firstLine != before.firstLine ||
            r.rightIndentMark != before.rightIndentMark) {
            sendIndents();
        }
        // Digits "10" give a line height of 120 and so a spacing of 240; "12" gives 150 and so
        // 300.
        out.putSpacing(LineSpacing::AtLeast, 2 * lineHeight(text), 0, 0);
        out.putTabs({tabs_.data(), tabCount_});
    }

    // Twelve twips a point, and half a point more for sizes that end in 2 or 7.
    static LONG lineHeight(std::string_view text) {
        const auto digit = [&](std::size_t i) {
            // A place that is missing or holds no digit counts as zero, so " 6" reads as 6.
            return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : 0;
        };
        const int points = 10 * digit(2) + digit(3);
        return 12 * points + (points % 10 == 2 || points % 10 == 7 ? 6 : 0);
    }

    void mark(std::string_view text, std::size_t i, LONG position) {
        Ruler& r = saved.ruler;
        switch (text[i]) {
            case '<':
                r.rightIndentMark = position;
                break;
            case 'B':
                r.leftIndent = position;
                break;
            case 'L':
                r.firstLine = position;
                break;
            case 'J':
                r.right = position;
                if (r.alignment != 4) setAlignment(4);
                break;
            case 'R':
                r.right = position;
                if (r.alignment == 4) setAlignment(1);
                break;
            case '>':
                addTab(text, i, 2, 0, position);  // the format's own numbers: 2 is its centre tab, 3 its right tab
                break;
            case 'T':
            case 'W':
                addTab(text, i, 1, 0, position);
                break;
            case 'V':
                addTab(text, i, 3, 0, position);
                break;
            case 'D':
                // The character after the mark is the one numbers line up on: "D," aligns on the
                // comma. With no such character after it, or at the end of the line, the tab
                // aligns on a full stop.
                addTab(text, i, 4, alignedOn(i + 1 < text.size() ? text[i + 1] : '\0'), position);
                break;
            default:
                break;
        }
    }

    static WORD alignedOn(char next) {
        constexpr std::string_view kAlignable = "$%()*,./:=";
        return next != '\0' && kAlignable.find(next) != std::string_view::npos ? static_cast<BYTE>(next) : '.';
    }

    void addTab(std::string_view text, std::size_t i, WORD type, WORD alignChar, LONG position) {
        // Tab stops beyond the fortieth are dropped, since the array has no room for them.
        if (tabCount_ >= kMaxTabs) return;
        WORD leader = ' ';
        // The character just before the mark chooses what fills the gap: "_T" gives underscores,
        // ",T" gives dots, "-T" gives hyphens, and others give blanks.
        switch (text[i - 1]) {
            case '_':
                leader = '_';
                break;
            case ',':
                leader = '.';
                break;
            case '-':
                leader = '-';
                break;
            default:
                break;
        }
        tabs_[tabCount_++] = {static_cast<TabType>(type), alignChar, leader, position};
    }

    void setAlignment(WORD alignment) {
        saved.ruler.alignment = alignment;
        out.putAlign(static_cast<ParaAlign>(alignment));
    }

    // Text lines.
    Flow textLine() {
        Ruler& r = saved.ruler;
        // Centring lasts for one text record. The next one first goes back to the alignment that
        // centre() put aside, before its own codes are read.
        if (r.alignment == 3) setAlignment(r.alignmentBefore);
        paragraphEnds_ = false;
        for (int byte = line_.next(); byte >= 0; byte = line_.next()) textByte(byte);
        if (!paragraphEnds_) return Flow::Continue;  // the next record goes on with the paragraph
        return out.putBreak(BreakType::Paragraph);
    }

    void textByte(int byte) {
        // This range lies within the one the maps cover, so putMapped can take its bytes without a
        // further check.
        if (byte >= 0x20 && byte <= 0x7D) {
            // While a map is in force '<' is a character like the others and opens no command.
            if (saved.attributes.map != 0) {
                putMapped(byte);
            } else if (byte == '<') {
                command();
            } else {
                out.putChar(static_cast<WORD>(byte));
            }
            return;
        }
        switch (byte) {
            case kTwoBlanks:
                out.putChar(' ');
                out.putChar(' ');
                break;
            case kBlank:
                out.putChar(' ');
                break;
            case kMappedControl:
                control(kMappedControl);
                // With this lead a map serves for a single character: 0x81 0x40 0x21 writes entry
                // 3 of map 1 and then drops the map and the attributes.
                if (saved.attributes.map != 0) mappedCharacter(saved.attributes.map);
                break;
            case kAttributesOff:
            case kAttributesOffToo:
                attributesOff();
                break;
            case kControl:
                control(kControl);
                // With this lead a chosen map stays in force for the plain bytes that follow,
                // until a kAttributesOff lead or a mapped character clears it.
                break;
            case kMappedControlAfterOne:
                line_.next();
                if (const int c = control(kMappedControlAfterOne); c >= 0 && (c & kMap3) && saved.attributes.map != 0)
                    mappedCharacter(3);
                break;
            case kControlAfterOne:
                line_.next();
                control(kControlAfterOne);
                break;
            default:
                break;
        }
    }

    // The byte after a control byte, written from a map, and the end of the attributes it began.
    void mappedCharacter(BYTE map) {
        const int byte = line_.next();
        if (byte >= kFirstMapped && byte <= kLastMapped) {
            saved.attributes.map = map;
            putMapped(byte);
        }
        // This runs even when the byte is outside the maps or the record has ended, so the map and
        // attributes do not leak into later text.
        attributesOff();
    }

    // The caller must have a map in force, 1 to 3, and a byte from 30 to 127, as neither index is
    // checked here.
    void putMapped(int byte) const {
        const BYTE ch = kMaps[saved.attributes.map - 1][static_cast<std::size_t>(byte - kFirstMapped)];
        out.putChar(ch == 0 ? WORD{' '} : WORD{ch});
    }

    // Double underline is a toggle of its own and keeps its state.
    void attributesOff() {
        Attributes& a = saved.attributes;
        setAttr(a.bold, CharAttr::Bold, false);
        setAttr(a.underline, CharAttr::Underline, false);
        setAttr(a.subscript, CharAttr::Subscript, false);
        setAttr(a.superscript, CharAttr::Superscript, false);
        a.map = 0;
    }

    void setAttr(bool& flag, CharAttr attr, bool on) const {
        if (flag == on) return;
        flag = on;
        out.putAttr(attr, on);
    }

    // A control byte and what it takes after it; gives the control byte, or -1 past the record's end.
    int control(BYTE lead) {
        const int c = line_.next();
        if (c < 0) return c;
        // These two values and kRaised also contain attribute and code bits, so they must be dealt
        // with before the bit tests. Otherwise 0xFE, for one, would turn underline on and take a
        // code.
        if (c == kSkipFE || c == kSkipFF) {
            if (line_.next() == ' ' && lead != kMappedControl) {
                for (int byte = line_.next(); byte == ' '; byte = line_.next()) {
                }
            }
            return c;
        }
        if (c == kRaised) {
            const int byte = line_.next();
            // Only this one character gets the flag; the attributes in force are left alone.
            if (byte >= 0) out.putCharX(static_cast<WORD>(byte), 2);
            return c;
        }
        Attributes& a = saved.attributes;
        if (c & kBoldOn) setAttr(a.bold, CharAttr::Bold, true);
        if (c & kUnderlineOn) setAttr(a.underline, CharAttr::Underline, true);
        if (c & kSubscriptOn) setAttr(a.subscript, CharAttr::Subscript, true);
        if (c & kSuperscriptOn) setAttr(a.superscript, CharAttr::Superscript, true);
        if (c & kCode) {
            // The attribute bits are handled first, so a byte such as 0x05 turns bold on before
            // its code takes effect.
            const int code = line_.next();
            if (code >= 0) codeAfterControl(code);
        } else if (c == kMap1) {
            a.map = 1;
        } else if (c == kMap2) {
            a.map = 2;
        } else if (c == kMap3) {
            a.map = 3;
        }
        return c;
    }

    void codeAfterControl(int code) {
        switch (code) {
            case kTwoBlanks:
                out.putChar(' ');
                out.putChar(' ');
                break;
            case kBlank:
                out.putChar(' ');
                break;
            case kParagraphEnd:
            case kParagraphEndToo:
                // The break waits until textLine has read the whole record, so characters after
                // this code still belong to the paragraph. The bytes 0x85 0x04 0x41 are one way to
                // get here.
                paragraphEnds_ = true;
                break;
            case kDoubleUnderline: {
                bool& flag = saved.attributes.doubleUnderline;
                setAttr(flag, CharAttr::DoubleUnderline, !flag);
                break;
            }
            case kHash:
                out.putChar('#');
                break;
            case kOptionalHyphen:
                out.putSpecial(SpecialChar::OptionalHyphen);
                break;
            case kHardHyphen:
                out.putSpecial(SpecialChar::HardHyphen);
                break;
            case kPageBreak:
            case kPageBreakToo:
                out.putSpecial(SpecialChar::HardPageBreak);
                break;
            case kCentre:
                centre();
                break;
            case kDate:
                out.putSpecial(SpecialChar::Date);
                break;
            case kEndNote:
                endSubdoc();
                break;
            case kNote:
                beginSubdoc(Subdoc::Note, 0);
                break;
            case kTab:
                out.putSpecial(SpecialChar::Tab);
                break;
            case kHardSpace:
                out.putSpecial(SpecialChar::HardSpace);
                break;
            default:
                // Unknown codes are kept in the output as hidden characters and not lost.
                out.putCharX(static_cast<WORD>(code), kHiddenFlags);
                break;
        }
    }

    void centre() {
        Ruler& r = saved.ruler;
        // A second centre code in the same line must not store 3 as the alignment to return to, or
        // the centring would never end.
        if (r.alignment == 3) return;
        r.alignmentBefore = r.alignment;
        setAlignment(3);
    }

    // Sub-documents.
    void beginSubdoc(Subdoc kind, WORD which) {
        // The kind and number are saved before the break is sent. If the output stops at the
        // break, the info is not sent here, but sendState sends it from the saved state on the
        // next read.
        saved.subdoc = kind;
        saved.which = which;
        ++saved.openLevels;
        if (out.putBreak(BreakType::SubdocBegin) == Flow::Continue) out.subdocInfo(static_cast<WORD>(kind), which);
    }

    void endSubdoc() {
        saved.subdoc = Subdoc::None;
        saved.which = 0;
        // The count is unsigned, so an end code without a beginning would wrap it round, and
        // endOfFile would then send tens of thousands of ends.
        if (saved.openLevels > 0) --saved.openLevels;
        out.putBreak(BreakType::SubdocEnd);
    }

    // Embedded commands.
    void command() {
        // The cursor has already passed the '<', so its place is one back. The search works by
        // index and leaves the cursor alone, so a failed match goes on with the byte after '<'.
        const std::size_t open = line_.at() - 1;
        const std::size_t reach = std::min(open + kCommandReach, line_.size());
        // Zero can stand for "not found" here, because the search starts at least one place into
        // the line.
        std::size_t equals = 0;
        std::size_t close = 0;
        for (std::size_t i = open + 1; i < reach; ++i) {
            if (line_[i] == '>') {
                close = i;
                break;
            }
            // The last '=' before the '>' counts, so an earlier one becomes part of the keyword.
            if (line_[i] == '=') equals = i;
        }
        const std::string keyword = visible(open + 1, equals);
        if (close == 0 || equals == 0 || keyword.empty()) {
            out.putChar('<');
            return;
        }
        const Command matched = match(keyword);
        // The command acts before its text is written, so the text of an opening command falls
        // inside the sub-document it opens, and that of a closing one falls after it.
        if (matched != Command::None) run(matched, visible(equals + 1, close));
        const WORD flags = matched == Command::None ? WORD{kCountsAsChar} : kHiddenFlags;
        for (std::size_t i = open; i <= close; ++i) out.putCharX(line_[i], flags);
        // Moves past the '>' so that the command's text is not read again as ordinary characters.
        line_.moveTo(close + 1);
    }

    // The bytes from 0x30 up between two places of the line.
    std::string visible(std::size_t from, std::size_t to) const {
        std::string text;
        for (std::size_t i = from; i < to; ++i) {
            // This drops blanks and control bytes, so "< B H = 1 >" gives the keyword "BH" and the
            // parameter "1".
            if (line_[i] >= 0x30) text += static_cast<char>(line_[i]);
        }
        return text;
    }

    // The first word that fits wins, so the order of the list matters. "F" is too short for FIle
    // and falls to Font, while "E" is taken by Eb before EH is reached.
    static Command match(std::string_view keyword) {
        std::size_t index = 0;
        for (std::size_t start = 0; start < kKeywords.size(); ++index) {
            // Every word, the last included, must be followed by a blank. Without it the search
            // would give npos, start would wrap to 0 and a keyword that fits nothing would loop
            // for ever.
            const std::size_t end = kKeywords.find(' ', start);
            if (matches(keyword, kKeywords.substr(start, end - start))) return commandOf(index);
            start = end + 1;
        }
        return Command::None;
    }

    // Each byte agrees with the word as listed or in capitals, and the keyword holds the word's capitals.
    static bool matches(std::string_view keyword, std::string_view word) {
        // A keyword longer than the word cannot fit, and ruling it out here keeps the comparison
        // below inside the word. It also keeps "I10" from matching I1.
        if (keyword.size() > word.size()) return false;
        std::size_t required = 0;
        while (required < word.size() && !std::islower(static_cast<unsigned char>(word[required]))) ++required;
        if (keyword.size() < required) return false;
        for (std::size_t i = 0; i < keyword.size(); ++i) {
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
            if (keyword[i] != word[i] && keyword[i] != upper) return false;
        }
        return true;
    }

    // The numbers are places in kKeywords counted from zero: Bh is 12 and EC is 21. A word added
    // or removed before EC shifts them, and these cases must follow.
    static Command commandOf(std::size_t index) {
        switch (index) {
            case 12:
                return Command::BeginHeader;
            case 13:
                return Command::EndHeader;
            case 14:
                return Command::BeginFooter;
            case 15:
                return Command::EndFooter;
            case 20:
                return Command::BeginBlock;
            case 21:
                return Command::EndBlock;
            default:
                return Command::Other;
        }
    }

    // The parameter's first '1' or '2' says which header or footer; a command block opens only for a '1'.
    void run(Command command, std::string_view parameter) {
        const std::size_t digit = parameter.find_first_of("12");
        const char which = digit == std::string_view::npos ? '\0' : parameter[digit];
        switch (command) {
            case Command::BeginHeader:
            case Command::BeginFooter: {
                // With neither digit in the parameter the number last saved is used again.
                // "<BF=2>" opens a footer with number 1.
                WORD number = saved.which;
                if (which == '1') number = 3;
                if (which == '2') number = 1;
                beginSubdoc(command == Command::BeginHeader ? Subdoc::Header : Subdoc::Footer, number);
                break;
            }
            case Command::BeginBlock:
                if (parameter.find('1') != std::string_view::npos) beginSubdoc(Subdoc::CommandBlock, 0);
                break;
            case Command::EndHeader:
            case Command::EndFooter:
            case Command::EndBlock:
                // An end command takes effect only if its parameter holds a '1' or a '2';
                // otherwise the sub-document stays open.
                if (which != '\0') endSubdoc();
                break;
            default:
                break;
        }
    }

    static constexpr WORD kHiddenFlags = 7;

    Line line_;
    // This is not part of the saved state and is set only by open, which must therefore run on
    // this object before read.
    LONG leftOffset_ = 0;
    std::array<TabStop, kMaxTabs> tabs_{};
    std::size_t tabCount_ = 0;
    bool paragraphEnds_ = false;  // a code of the record asked for its paragraph to end with it
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::Mass11Filter)
