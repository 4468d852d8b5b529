// RF67SMT reads SmartWare II word-processor documents: a font table near the start, then the text, in which
// printable bytes are characters and bytes 0xE0 to 0xFF are control codes, several with counted records after
// them: paragraph formats, rulers of tab stops, tabs, fonts and attributes, page records that hold the header
// and footer text, and column records. A paragraph ends at a control code.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

// Columns and twips convert through this factor throughout: the default margins of 720 and 10800
// twips in SaveData are columns 5 and 75.
constexpr LONG kTwipsPerColumn = 144;
constexpr std::size_t kMaxFonts = 32;
constexpr std::size_t kMaxRulers = 150;
constexpr std::size_t kHeldRulers = 40;
constexpr std::size_t kMaxStops = 30;
constexpr std::size_t kTabPositions = 8;
// A page record with this header length counts as having an empty header, and makes no page break.
constexpr WORD kEmptyHeader = 10;

// kCounted decides whether countedByte() or controlByte() takes the next byte. The header and
// footer bits are set only while kCounted is, and the footer bit replaces the header bit halfway
// through a page record. kColumns falls at the end of a paragraph unless carried_ is set, and
// kEnded makes the next paragraph() stop.
enum Mode : BYTE { kColumns = 0x01, kHeaderBlock = 0x08, kFooterBlock = 0x10, kCounted = 0x20, kEnded = 0x40 };
enum Attribute : BYTE {
    kSubscript = 0x04,
    kSuperscript = 0x08,
    kItalic = 0x10,
    kBold = 0x20,
    kUnderline = 0x40,
    kBoldUnderline = 0x80,
};
constexpr auto kAttributes = wordproc::attrTable<BYTE>({{kItalic, CharAttr::Italic},
                                                        {kBold, CharAttr::Bold},
                                                        {kUnderline, CharAttr::Underline},
                                                        {kSuperscript, CharAttr::Superscript},
                                                        {kSubscript, CharAttr::Subscript}});

struct Font {
    BYTE id = 0;
    WORD height = 100;  // tenths of a point
    WORD style = 0;
    bool superscript = false;
    bool subscript = false;
};

struct Stop {
    BYTE kind = 0;
    BYTE column = 0;
};

// What read() and paragraph() need to take up the text between two paragraphs. The fields ending
// in Sent hold what the output was last given, so that later codes send only changes; a new output
// call for margins, font or height must keep them in step.
struct SaveData {
    long position = 0;
    BYTE leftColumn = 0;
    BYTE firstColumn = 0;
    BYTE attributes = 0;
    WORD height = 100;
    WORD fontId = 0;
    WORD ruler = 0xFFFF;  // index of the ruler in force
    // The column the last tab reached, kept for each column position that a column record can
    // select.
    std::array<BYTE, kTabPositions> tabColumns{};
    BYTE tabsMet = 0;
    BYTE mode = 0;
    // Bit 0 asks paragraph() to put out a page break before it reads on. While it is set,
    // formatRecord() does not send its format.
    BYTE deferredBreak = 0;
    WORD countLeft = 0;
    // The left column of the last format record; a record that starts further left than this ends
    // the columns.
    WORD columnStart = 0;
    LONG left = 720;
    LONG right = 10800;
    LONG firstLine = 0;
    WORD stopCount = 0;
    WORD fontSent = 0xFFFF;
    WORD spacing = 240;
    BYTE nothingSent = 1;
    ParaAlign align = ParaAlign::Left;
    WORD heightSent = 0xFFFF;
    LONG rightSent = 0;
    LONG leftSent = 0;
    LONG firstSent = 0;
    BYTE emptyHeader = 0;                 // after an empty header, 0 bytes end no paragraph until the next one starts
    std::array<Stop, kMaxStops> stops{};  // of the ruler in force
    WORD sentCount = 0;
    std::array<Stop, kMaxStops> sent{};  // the stops sent last, which every step sends again
};

// The end of the file before the end code, which ends the text.
struct TextEnds {};

// The calls nest as read(), paragraph(), byte(), then one of the two byte handlers. A handler
// returns End::None to go on in the same paragraph, and paragraph() turns any other result into a
// break.
class SmartWareFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::SmartWareII), FormatClass::WordProcessing, "SmartWare II"}};
    static constexpr const char* kBuildDate = "Apr  6 1993";
    static constexpr const char* kBuildTime = "10:05:44";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        fonts_.clear();
        rulers_.clear();
        return OpenResult::Ok;
    }

    // The font table must be read first, since the text starts where that reading stops. A file
    // that runs out inside the table keeps the fonts read so far. The position is set after saved
    // is cleared, or it would be lost.
    void section() {
        out.putSectionType(SectionType::Text);
        fonts_.clear();
        in.seek(0);
        try {
            readFontTable();
        } catch (const frame::InputExhausted&) {
        }
        saved = {};
        saved.position = in.tell();
    }

    // Every step starts with the paragraph format, every attribute's state, the font, the height and the tab
    // stops in force.
    void read() {
        out.putAlign(saved.align);
        out.putSpacing(LineSpacing::Exactly, saved.spacing, 0, 0);
        out.putMargins(saved.left, saved.right);
        out.putIndents(0, 0, saved.firstLine);
        // These record what has just been sent, so that formatRecord() and putCharFormat() compare
        // with the real state of the output.
        saved.leftSent = saved.left;
        saved.rightSent = saved.right;
        saved.firstSent = saved.firstLine;
        kAttributes.putOn(out, saved.attributes);
        out.putFontById(saved.fontId);
        // Heights are kept in tenths of a point and sent in half points: 100 becomes 20, which is
        // 10 points.
        out.putHeight(static_cast<WORD>(saved.height / 5));
        saved.fontSent = saved.fontId;
        saved.heightSent = saved.height;
        if (saved.sentCount > 0) putStops(saved.sent, saved.sentCount);
        tabPosition_ = 0;
        previousLeft_ = saved.left;
        previousRight_ = saved.right;
        try {
            for (;;) {
                if (paragraph() == Flow::Stop) return;
            }
        } catch (const TextEnds&) {
            out.putBreak(BreakType::EndOfFile);
        }
    }

private:
    // Running out of input throws, so the record readers need no checks of their own; read()
    // catches it and closes the text.
    int next() {
        const int c = in.get();
        if (c < 0) throw TextEnds{};
        return c;
    }

    WORD word() {
        // The low byte is read in its own statement because the operands of | have no fixed order.
        // Bytes 0x90 and 0x00 give 144.
        const int lo = next();
        return static_cast<WORD>(lo | next() << 8);
    }

    // A count of zero or less reads nothing, which tabRecord() relies on when a length is 0.
    void skip(long n) {
        for (long i = 0; i < n; ++i) next();
    }

    // This reads through the input directly and not through next(), so a short file does not raise
    // TextEnds here. The 0xDA record is passed over by its length byte, and the table is the run
    // of 0xE2 records right after it; without one, no font table is sent.
    void readFontTable() {
        in.skip(200);
        for (int c = in.get(); c >= 0 && c != 0xDA; c = in.get()) {
        }
        const int n = in.get();
        in.get();
        if (n > 1) in.skip(n - 1);
        if (in.peek() != 0xE2) return;
        out.startFontTable();
        while (in.peek() == 0xE2 && fonts_.size() < kMaxFonts) {
            in.get();
            const WORD length = in.u16le();
            Font f;
            std::string name;
            // An entry this short carries no font, but a default Font is still added below,
            // because selectFont() finds fonts by their place in the table.
            if (length <= 2) {
                in.skip(2);
            } else {
                in.u8();
                f.id = in.u8();
                in.skip(4);
                f.height = in.u16le();
                f.style = in.u16le();
                const WORD script = in.u16le();
                f.superscript = script & 1;
                f.subscript = script & 2;
                in.skip(10);
                // The name is read up to its 0 byte even when only 24 characters are kept, so that
                // the next record starts in the right place.
                for (int c = in.get(); c > 0; c = in.get()) {
                    if (name.size() < 24) name += static_cast<char>(c);
                }
                if (name.size() == 1 && name[0] >= 1 && name[0] <= 3) {
                    static constexpr const char* kNames[] = {"standard", "draft", "quality"};
                    name = kNames[name[0] - 1];
                }
                out.putFontTableEntry(f.id, 1, name.c_str());
            }
            fonts_.push_back(f);
        }
        out.endFontTable();
    }

    // The attributes in force, with bold-and-underline counted as both.
    static BYTE effective(BYTE bits) {
        // kAttributes has no entry for kBoldUnderline, so the bit is split before states are
        // compared. Going from 0x80 to 0x20 compares 0x60 with 0x20 and turns off only the
        // underline.
        BYTE e = bits & static_cast<BYTE>(~kBoldUnderline);
        if (bits & kBoldUnderline) e |= kBold | kUnderline;
        return e;
    }

    void putCharFormat(BYTE oldBits, BYTE newBits) {
        kAttributes.putChanges(out, effective(oldBits), effective(newBits));
        if (saved.fontId != saved.fontSent) {
            saved.fontSent = saved.fontId;
            out.putFontById(saved.fontId);
        }
        if (saved.height != saved.heightSent) {
            saved.heightSent = saved.height;
            out.putHeight(static_cast<WORD>(saved.height / 5));
        }
    }

    // Joins the attributes asked for in the text with those of the font itself. An index beyond
    // the table changes the attributes and leaves font and height as they were. The output gets
    // the font's id, not its index.
    void selectFont(BYTE bits, std::size_t index) {
        const BYTE old = saved.attributes;
        BYTE now = bits;
        if (index < fonts_.size()) {
            const Font& f = fonts_[index];
            // The style word holds its bold and underline flags in the high byte and italic in the
            // low one: 0x0440 gives bold and italic.
            const int high = f.style >> 8;
            const bool boldFlag = high & 0x0C;
            const bool underlineFlag = high & 0x60;
            if (boldFlag && underlineFlag) now |= kBoldUnderline;
            if (boldFlag) now |= kBold;
            if (underlineFlag) now |= kUnderline;
            if (f.style & 0x40) now |= kItalic;
            if (f.superscript) now |= kSuperscript;
            if (f.subscript) now |= kSubscript;
            saved.fontId = f.id;
            saved.height = f.height;
        }
        saved.attributes = now;
        putCharFormat(old, now);
    }

    void attributesOff() {
        const BYTE old = saved.attributes;
        saved.attributes = 0;
        putCharFormat(old, 0);
    }

    void putStops() {
        // The copy is kept apart from stops because selectRuler() can change stops without sending
        // them, and read() has to repeat what was sent.
        saved.sent = saved.stops;
        saved.sentCount = saved.stopCount;
        putStops(saved.sent, saved.sentCount);
    }

    void putStops(const std::array<Stop, kMaxStops>& stops, std::size_t count) {
        out.startTabs();
        for (std::size_t i = 0; i < count; ++i) {
            const Stop& s = stops[i];
            // Stops are held as columns from the edge of the page but sent relative to the left
            // margin: column 10 with a margin of 720 goes out as 1440 - 720 = 720.
            const TabStop stop{s.kind == 2 ? TabType::Character : TabType::Left, '.', 0,
                               s.column * kTwipsPerColumn - saved.left};
            out.putTab(stop);
        }
        out.endTabs();
    }

    // A ruler's stops at the read position.
    void readRuler() {
        const WORD n = word();
        // The length is in bytes and each stop takes three, a kind and a position in twips. A
        // length of 7 gives two stops and one byte to pass over; a position of 1440 is column 10.
        const std::size_t entries = n / 3u;
        saved.stopCount = 0;
        for (std::size_t i = 0; i < entries; ++i) {
            const int kind = next();
            const WORD position = word();
            // Stops past the thirtieth are read and dropped, which keeps the read position right.
            if (i < kMaxStops) saved.stops[i] = {static_cast<BYTE>(kind), static_cast<BYTE>(position / 144)};
        }
        saved.stopCount = static_cast<WORD>(std::min(entries, kMaxStops));
        skip(n - static_cast<long>(entries) * 3);
    }

    // Finds the first stop to the right of the column, so a tab that stands on a stop moves to the
    // next one. Past the last stop it gives the last stop's column, and without stops the column
    // stays as it is.
    int nextTab(int column) const {
        for (std::size_t i = 0; i < saved.stopCount; ++i) {
            if (saved.stops[i].column > column) return saved.stops[i].column;
        }
        return saved.stopCount > 0 ? saved.stops[saved.stopCount - 1].column : column;
    }

    // Handles one paragraph, or one pending break or end left by the call before. The members
    // cleared here last for one paragraph only, while saved.mode carries blocks and columns over
    // to the next.
    Flow paragraph() {
        column_ = 0;
        lastRightColumn_ = -1;
        zeroInBody_ = false;
        carried_ = false;
        if (!(saved.mode & kColumns)) saved.columnStart = 0;
        if (saved.deferredBreak & 1) {
            saved.deferredBreak = 0;
            out.putSpecial(SpecialChar::HardPageBreak, 1);
            return out.putBreak(BreakType::Paragraph);
        }
        if (saved.mode & kEnded) {
            saved.mode = static_cast<BYTE>(saved.mode & ~kEnded);
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        }
        saved.emptyHeader = 0;
        bool lineHasByte = false;
        for (;;) {
            const int b = next();
            const End end = byte(b, lineHasByte);
            if (end == End::None) continue;
            // Columns go on into the next paragraph only when a 0 byte or a counted text block
            // ended this one.
            if (!carried_) saved.mode = static_cast<BYTE>(saved.mode & ~kColumns);
            if (end == End::Document) {
                // The mark stays in the saved state, so a further call to paragraph() stops
                // instead of reading past the end code.
                saved.mode |= kEnded;
                return out.putBreak(BreakType::EndOfFile);
            }
            return out.putBreak(BreakType::Paragraph);
        }
    }

    enum class End { None, Paragraph, Document };

    // Only characters written here clear nothingSent, which decides whether a page record makes a
    // page break. The caller passes counts as false for characters that must not move column_.
    void character(int b, bool counts) {
        out.putChar(static_cast<WORD>(b));
        saved.nothingSent = 0;
        if (counts) ++column_;
    }

    End byte(int b, bool& lineHasByte) {
        if (saved.mode & kCounted) return countedByte(b, lineHasByte);
        return controlByte(b, lineHasByte);
    }

    // Reads text in a header, a footer or a counted block, where control codes have no effect and
    // % starts a field. The count alone does not end the block: a 0 byte met when the count is 0
    // does, in blockZero().
    End countedByte(int b, bool& lineHasByte) {
        if (saved.countLeft > 0) --saved.countLeft;
        if (b == 0) return blockZero(lineHasByte);
        lineHasByte = true;
        if (b != '%') {
            character(b, true);
            return End::None;
        }
        const long back = in.tell();
        const int c = next();
        if (saved.countLeft > 0) --saved.countLeft;
        // Setting bit 0x20 makes the letter lower case, so %D and %d both give the date.
        switch (c | 0x20) {
            case 'd':
                out.putSpecial(SpecialChar::Date, 1);
                return End::None;
            case 'p':
                out.putSpecial(SpecialChar::PageNumber, 1);
                return End::None;
            case 't':
                out.putSpecial(SpecialChar::Time, 1);
                return End::None;
            default:
                break;
        }
        if (c == '[') {
            std::string inside;
            // A font field holds at most four characters before its bracket. In %[B2] the closing
            // bracket comes at i = 2, so three more bytes leave the count, and font 2 is selected
            // with bold.
            for (int i = 0; i < 5; ++i) {
                const int d = next();
                if (d == ']') {
                    saved.countLeft = static_cast<WORD>(std::max(0, saved.countLeft - i - 1));
                    BYTE bits = 0;
                    int index = 0;
                    for (char ch : inside) {
                        if (ch >= '0' && ch <= '9') index = index * 10 + (ch - '0');
                        if (ch == 'B') bits |= kBold;
                        if (ch == 'U') bits |= kUnderline;
                    }
                    selectFont(bits, static_cast<std::size_t>(index));
                    return End::None;
                }
                inside += static_cast<char>(d);
            }
            // With no closing bracket in reach, the % is plain text. Reading goes back to just
            // after it and the bracket is counted again, since it will be read a second time.
            in.seek(back);
            ++saved.countLeft;
            character('%', true);
            return End::None;
        }
        out.putCharX('%', 2);
        out.putCharX(static_cast<WORD>(c), 2);
        return End::None;
    }

    // A 0 byte in a header, a footer or a counted text block.
    End blockZero(bool& lineHasByte) {
        const bool hadByte = lineHasByte;
        lineHasByte = false;
        // A page record holds two texts, the header and then the footer. The first 0 byte at count
        // 0 brings the footer's length and turns the attributes off; the second ends counted
        // reading and passes over the data that follows.
        if (saved.mode & (kHeaderBlock | kFooterBlock)) {
            if (saved.countLeft == 0) {
                if (saved.mode & kHeaderBlock) {
                    saved.countLeft = word();  // the footer's length stands between the two texts
                    saved.mode = static_cast<BYTE>((saved.mode & ~kHeaderBlock) | kFooterBlock);
                    attributesOff();
                } else {
                    attributesOff();
                    saved.mode = static_cast<BYTE>(saved.mode & ~(kFooterBlock | kCounted));
                    skip(word());
                }
            }
            if (saved.emptyHeader) return End::None;
            // A 0 byte with no text before it makes no empty paragraph, unless this paragraph has
            // already met a 0 byte in the body.
            return hadByte || zeroInBody_ ? End::Paragraph : End::None;
        }
        if (saved.countLeft == 0) {
            attributesOff();
            saved.mode = static_cast<BYTE>(saved.mode & ~kCounted);
        }
        zeroInBody_ = true;
        if (saved.mode & kColumns) carried_ = true;
        return saved.emptyHeader ? End::None : End::Paragraph;
    }

    End controlByte(int b, bool& lineHasByte) {
        if (b != 0) lineHasByte = true;
        if (b == 0) {
            zeroInBody_ = true;
            if (saved.mode & kColumns) carried_ = true;
            return saved.emptyHeader ? End::None : End::Paragraph;
        }
        if (b == 0x20) {
            out.putSpecial(SpecialChar::HardSpace, 1);
            ++column_;
            return End::None;
        }
        // Codes 33 to 125 move the column; the other character codes below 0xE0, and 0xF6, are
        // written without moving it.
        if ((b >= 33 && b <= 125)) {
            character(b, true);
            return End::None;
        }
        if (b < 0xE0 || b == 0xF6) {
            character(b, false);
            return End::None;
        }
        switch (b) {
            case 0xE0:
            case 0xF8:
                skip(next());
                return End::None;
            case 0xE2:
                tabRecord();
                return End::None;
            case 0xE3:
                selectRuler(word());
                return End::None;
            case 0xE4:
                character(' ', true);
                return End::None;
            case 0xE5:
                out.putCharX(' ', 2);
                ++column_;
                return End::None;
            case 0xE6:
                columnRecord();
                return End::None;
            case 0xE7:
                rulerRecord();
                return End::None;
            case 0xE8:
            case 0xE9:
                out.putSpecial(SpecialChar::OptionalHyphen, 2);
                return End::None;
            case 0xEA:
                // A page break among columns would cut the row in two, so it waits until the next
                // paragraph() call.
                if (saved.mode & kColumns) {
                    saved.deferredBreak = 1;
                    return End::None;
                }
                out.putSpecial(SpecialChar::HardPageBreak, 1);
                return End::Paragraph;
            case 0xEB:
                if (saved.mode & kColumns) saved.deferredBreak = 1;
                return End::None;
            case 0xEE:
                return End::Document;
            case 0xEF:
                saved.tabsMet = 0;
                saved.tabColumns[tabPosition_] = 0;
                if (saved.mode & kColumns) {
                    ++column_;
                    return End::None;
                }
                return End::Paragraph;
            case 0xF0:
                out.putChar(' ');
                return End::None;
            case 0xF1: {
                // The top three bits are attributes and the low five the font's index: 0x23 is
                // bold in font 3. Five bits reach just the 32 fonts of kMaxFonts.
                const int f = next();
                selectFont(static_cast<BYTE>(f & 0xE0), static_cast<std::size_t>(f & 0x1F));
                return End::None;
            }
            case 0xF2:
                return pageRecord();
            case 0xF4:
                return formatRecord();
            case 0xF7:
                attributesOff();
                word();
                next();
                // The count has to be in place before the paragraph ends, because the block's text
                // is read by the next paragraph().
                saved.countLeft = word();
                saved.mode |= kCounted;
                if (saved.mode & kColumns) {
                    saved.columnStart = saved.leftColumn;
                    carried_ = true;
                }
                return End::Paragraph;
            case 0xFA:
                out.putSpecial(SpecialChar::Tab, 1);
                column_ = nextTab(column_);
                return End::None;
            case 0xFB: {
                word();
                word();
                if (next() == 0xFB) {
                    // saved.align is left alone, so the centring lasts only until a step or a
                    // format record sends the alignment again.
                    if (saved.align == ParaAlign::Left) out.putAlign(ParaAlign::Centre);
                } else {
                    out.putSpecial(SpecialChar::Tab, 1);
                }
                return End::None;
            }
            case 0xFC:
                skip(92);
                return End::None;
            case 0xFD:
            case 0xFE:
                next();
                return End::None;
            case 0xFF:
                // The byte after 0xFF is a character whatever its value: 0xFF 0xE5 writes 0xE5 and
                // not the space that 0xE5 alone gives.
                character(next(), false);
                return End::None;
            default:  // 0xE1, 0xEC, 0xED, 0xF3, 0xF5, 0xF9
                return End::None;
        }
    }

    void tabRecord() {
        const WORD length = word();
        const int kind = next();
        // The length includes the kind byte already read.
        skip(static_cast<long>(length) - 1);
        if (kind != 2) return;
        const std::size_t p = std::min<std::size_t>(tabPosition_, kTabPositions - 1);
        if (column_ == 0 && saved.tabsMet > 0) column_ = saved.tabColumns[p];
        // Outside columns a tab counts from where the last tab landed, not from the text. With
        // stops at 5, 10 and 20, a first tab from column 0 goes to 5; if text then runs to column
        // 12, the next tab goes to 10. Within columns it would go from 12 to 20.
        const int from = saved.tabsMet > 0 && !(saved.mode & kColumns) ? saved.tabColumns[p] : column_;
        column_ = nextTab(from);
        saved.tabColumns[p] = static_cast<BYTE>(column_);
        out.putSpecial(SpecialChar::Tab, 1);
        ++saved.tabsMet;
    }

    // Rulers are decided by index: those below 40 are held, the others read again from the file.
    void selectRuler(WORD number) {
        // Rulers are numbered from 1 in the order rulerRecord() met them, and 0 selects none. A
        // number not met yet is noted in saved.ruler, but the stops stay as they were.
        const int index = number - 1;
        if (index < 0) return;
        saved.ruler = static_cast<WORD>(index);
        if (static_cast<std::size_t>(index) >= rulers_.size()) return;
        const long back = in.tell();
        in.seek(rulers_[static_cast<std::size_t>(index)]);
        readRuler();
        in.seek(back);
        if (static_cast<std::size_t>(index) >= kHeldRulers) putStops();
    }

    void rulerRecord() {
        const long at = in.tell();
        // A ruler is known by the position of its length word, which is where readRuler() has to
        // start. Looking it up first keeps a ruler that is read twice from taking a second number
        // and shifting those after it.
        auto it = std::find(rulers_.begin(), rulers_.end(), at);
        if (it == rulers_.end() && rulers_.size() < kMaxRulers) {
            rulers_.push_back(at);
            it = rulers_.end() - 1;
        }
        if (it != rulers_.end()) saved.ruler = static_cast<WORD>(it - rulers_.begin());
        readRuler();
        putStops();
    }

    End pageRecord() {
        next();
        const WORD header = word();
        attributesOff();
        saved.mode |= kHeaderBlock | kCounted;
        saved.countLeft = header;
        saved.emptyHeader = header == kEmptyHeader ? 1 : 0;
        // The first page record must not open the document with an empty page, so the break is
        // made only once a character has been written.
        if (!saved.nothingSent && header != kEmptyHeader) {
            out.putSpecial(SpecialChar::HardPageBreak, 1);
            return End::Paragraph;
        }
        return End::None;
    }

    End formatRecord() {
        const LONG first = static_cast<SHORT>(word());
        word();
        const LONG left = word();
        const LONG right = word();
        const int alignByte = next();
        const int spacingByte = next();
        saved.align = alignByte == 0   ? ParaAlign::Justify
                      : alignByte == 2 ? ParaAlign::Right
                      : alignByte == 3 ? ParaAlign::Centre
                                       : ParaAlign::Left;
        saved.spacing = static_cast<WORD>(spacingByte * 120);
        saved.leftColumn = static_cast<BYTE>(left / 144);
        // Rounds a positive indent up to whole columns: 144 gives 1 and 145 gives 2. Further down,
        // an indent other than 0 becomes a column of the page by adding the left column.
        saved.firstColumn = static_cast<BYTE>((first + 143) / 144);
        const int rightColumn = static_cast<int>(right / 144);
        End end = End::None;
        // Only plain body text takes the new margins at once. In columns, in counted text or
        // before a held page break the margins sent stay in force.
        if ((saved.mode & (kColumns | kHeaderBlock | kFooterBlock | kCounted)) == 0 && !saved.deferredBreak) {
            saved.left = left;
            saved.right = right;
            saved.firstLine = first;
            if (left != saved.leftSent || right != saved.rightSent) out.putMargins(left, right);
            if (first != saved.firstSent) out.putIndents(0, 0, first);
            out.putAlign(saved.align);
            out.putSpacing(LineSpacing::Exactly, saved.spacing, 0, 0);
            saved.leftSent = left;
            saved.rightSent = right;
            saved.firstSent = first;
        }
        if (saved.firstColumn != 0) saved.firstColumn = static_cast<BYTE>(saved.firstColumn + saved.leftColumn);
        if (saved.mode & kColumns) {
            // The record carries on the row if it starts no further left than the last one and its
            // right edge is not behind the text. With the last left column at 20 and text up to
            // column 15, a record from 30 to 50 is reached by writing 15 spaces; one that starts
            // at 5 ends the columns.
            if (saved.leftColumn >= saved.columnStart && rightColumn >= column_) {
                for (; column_ < saved.leftColumn; ++column_) out.putCharX(' ', 2);
            } else {
                // The text after the columns gets margins wide enough for both the last record and
                // this one: 2880 to 5760 followed by 720 to 10800 gives 720 to 10800.
                saved.left = std::min(left, previousLeft_);
                saved.right = std::max(right, previousRight_);
                saved.mode = static_cast<BYTE>(saved.mode & ~kColumns);
                carried_ = false;
                if (saved.left != saved.leftSent || saved.right != saved.rightSent) {
                    out.putMargins(saved.left, saved.right);
                }
                if (first != saved.firstSent) out.putIndents(0, 0, first);
                saved.leftSent = saved.left;
                saved.rightSent = saved.right;
                saved.firstSent = first;
                column_ = 0;
                end = End::Paragraph;
            }
        }
        saved.columnStart = saved.leftColumn;
        previousLeft_ = left;
        previousRight_ = right;
        lastRightColumn_ = rightColumn;
        return end;
    }

    void columnRecord() {
        saved.mode |= kColumns;
        const int d = next();
        word();
        word();
        // Positions count from 1 and wrap after eight, which keeps the index inside tabColumns: 1
        // and 9 both give 0, and so does 0.
        tabPosition_ = static_cast<std::size_t>(std::max(0, word() - 1)) % kTabPositions;
        next();
        const int e = next();
        const int flags = next();
        if (d == 0 && e == 0 && lastRightColumn_ >= 0) {
            for (int i = lastRightColumn_; i < saved.leftColumn; ++i) character(' ', true);
        } else if (d == 1 && saved.firstColumn != 0 && (flags & 1)) {
            for (int i = saved.leftColumn; i < saved.firstColumn; ++i) {
                out.putCharX(' ', 2);
                ++column_;
            }
        }
        // A break code right after the record is taken here, so controlByte() never meets it, and
        // the break goes out when the next paragraph() starts.
        const int following = in.peek();
        if (following == 0xEA || following == 0xEB || following == 0xF2) {
            in.get();
            saved.deferredBreak = 1;
        }
    }

    std::vector<Font> fonts_;
    // File positions of the rulers met so far; the place in the list is the ruler's index.
    std::vector<long> rulers_;
    int column_ = 0;
    std::size_t tabPosition_ = 0;
    LONG previousLeft_ = 0;
    LONG previousRight_ = 0;
    // The right column of the last format record in this paragraph, or -1 before one.
    int lastRightColumn_ = -1;
    bool zeroInBody_ = false;
    bool carried_ = false;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::SmartWareFilter)
