// RF67TXT reads IBM DisplayWrite 3, 4 and 5 documents: DCA revisable-form text, a stream of records (a big-endian
// length that counts the 5-byte introducer, a class, a type and a flag byte, then the body) kept in chained runs of
// 512-byte blocks (block_stream.h). Text records carry EBCDIC characters, one-byte control codes and control
// sequences (0x2B, a class, a length and a function, then the parameters); formatting records carry page and tab
// formats, which are stored as primary or alternate units and replayed where the text asks for them. A read step
// resumes at a raw file offset, located again in the run list.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/dca_text.h"
#include "filters/wordproc/displaywrite/block_stream.h"

namespace vistrel {
namespace {

using frame::Flow;
using namespace dca;
using displaywrite::BlockStream;

constexpr std::size_t kMaxTabs = 40;
constexpr LONG kColumn = 144;  // a character column of a tenth of an inch, in twips
constexpr long kNoUnit = -1;

// The record classes a DisplayWrite stream holds.
enum RecordClass : BYTE { kEnd = 0xE1, kUnitMode = 0xE2, kUnitUse = 0xE3, kFormatUnit = 0xE6, kText = 0xE8 };
constexpr BYTE kBodyText = 7;

// The stored formatting units; a replay reads one at its place in the stream.
enum Unit : std::size_t { kPrimaryPage, kPrimaryTabs, kAlternatePage, kAlternateTabs, kUnits };
enum class UnitMode : BYTE { Primary = 0, Alternate = 1, Listed = 2, Other = 3 };

struct SaveData {
    long position = 0;   // the raw file offset of the next byte
    LONG bytesLeft = 0;  // in the body of the current record; every byte read counts it down
    SHORT spacingUnit = 0;
    BYTE spacingCount = 0;
    WORD tabCount = 0;
    std::array<LONG, kMaxTabs> tabs{};
    std::array<BYTE, kMaxTabs> tabKinds{};
    WORD subdocKind = 0;  // 1 header, 2 footer, while one is open
    WORD subdocWhich = 0;
    bool subdocOpen = false;
    WORD indentLevel = 0;
    LONG leftMargin = 1440;
    LONG rightMargin = 10800;
    LONG leftMarker = 0;  // nonzero while an indent tab is in force in the paragraph
    LONG firstMarker = 0;
    BYTE alignment = static_cast<BYTE>(ParaAlign::Left);
    BYTE nextAlignment = 0;  // a page format's, read inside a line with text: in force from the next line
    bool special = false;    // chooses flags 2 for some special characters
    WORD font = 0;
    WORD height = 24;
    Script script = Script::None;
    bool bold = false;
    bool underline = false;
    bool strikeout = false;
    WORD characterOffset = 0;  // 256 while the symbol code page is selected
    std::array<long, kUnits> units{kNoUnit, kNoUnit, kNoUnit, kNoUnit};
    UnitMode mode = UnitMode::Primary;
};

// The header or footer an E8 record of types 0 to 6 opens: kind and which.
constexpr std::array<std::pair<WORD, WORD>, 7> kSubdocOfType{{{1, 3}, {1, 3}, {1, 2}, {1, 1}, {2, 3}, {2, 2}, {2, 1}}};

struct NamedFont {
    WORD id;
    const char* face;
};
constexpr NamedFont kFontNames[] = {
    {1, "advocate"},
    {2, "delegate"},
    {3, "ocr-b"},
    {4, "polygo pica"},
    {5, "orator"},
    {6, "light italic 10"},
    {7, "ocr-m"},
    {8, "scribe 10"},
    {9, "large pica"},
    {10, "cyrillic 22"},
    {11, "courier 10"},
    {12, "prestige pica"},
    {13, "artisan 10"},
    {14, "manifold"},
    {15, "bookface academic"},
    {16, "latin 10 high speed"},
    {17, "1403 ocr"},
    {18, "courier italic 10"},
    {19, "ocr-a"},
    {20, "pica"},
    {21, "katakana light"},
    {22, "printing & publishing"},
    {23, "light italic 10 mod"},
    {24, "ocr-cd"},
    {25, "presentor"},
    {80, "scribe"},
    {81, "artisan 12"},
    {82, "auto elite"},
    {83, "elite"},
    {84, "script"},
    {85, "courier 12"},
    {86, "prestige elite"},
    {87, "letter gothic"},
    {88, "high speed latin 12"},
    {89, "large elite"},
    {90, "dual gothic"},
    {91, "light italic 12"},
    {92, "courier 12 italic"},
    {93, "polygo elite"},
    {94, "diplomat"},
    {95, "adjutant"},
    {96, "olde world"},
    {97, "light italic 12 mod"},
    {155, "boldface italic"},
    {156, "thesis"},
    {157, "title"},
    {158, "modern"},
    {159, "boldface"},
    {160, "essay"},
    {161, "arcadia"},
    {162, "essay italic"},
    {163, "essay bold"},
    {165, "high speed latin psm"},
    {221, "prestige 15"},
    {222, "gothic 15"},
    {223, "courier 15"},
    {224, "rotated data 1 15"},
};
constexpr WORD kFontCount = 225;

// What the record reader gives the text loop.
enum class Next { Text, Stopped, End };

class DisplayWriteFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::IBMDisplayWrite2Or3), FormatClass::WordProcessing, "IBM DisplayWrite 3"},
        {static_cast<WORD>(FormatId::IBMDisplayWrite4), FormatClass::WordProcessing, "IBM DisplayWrite 4"},
        {static_cast<WORD>(FormatId::IBMDisplayWrite5), FormatClass::WordProcessing, "IBM DisplayWrite 5"},
    };
    static constexpr WORD kConstantTablesSize = 1480;
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "14:40:01";

    OpenResult open(FormatId) {
        charSet = CharSet::Ebcdic;
        openName = kFormats[0].name;  // every version goes by the first one's name
        saved = {};
        in.seek(0);
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Text);
        out.startFontTable();
        const NamedFont* named = std::begin(kFontNames);
        for (WORD id = 0; id < kFontCount; ++id) {
            const bool hasName = named != std::end(kFontNames) && named->id == id;
            out.putFontTableEntry(id, static_cast<WORD>(FontFamily::None), hasName ? named->face : "");
            if (hasName) ++named;
        }
        out.endFontTable();
    }

    void read() {
        const long at = in.tell();
        stream_.load();
        saved.script = Script::None;
        line_.column = 0;
        line_.hasContent = false;
        previous_ = 0;
        line_.pending.clear();
        if (!position(at)) return;
        sendState();
        while (step() == Flow::Continue) {
        }
    }

    // The byte reader: every byte counts down the record.
    int byte() {
        --saved.bytesLeft;
        return stream_.get();
    }
    int word() {
        const int high = byte();
        const int low = byte();
        return high < 0 || low < 0 ? 0 : static_cast<SHORT>((high << 8) | low);
    }
    // The parameters of the control sequence being read that are left.
    void skip() { skipBytes(parameters_); }

private:
    // Places the stream where the step begins. The first step of the file reads the records before the first
    // text record; every other step locates its offset in the runs.
    bool position(long at) {
        if (at == 0) {
            if (!stream_.begin()) return endDocument();
            saved.bytesLeft = 0;
            switch (nextRecord()) {
                case Next::End:
                    return endDocument();
                case Next::Stopped:
                    return false;
                case Next::Text:
                    return true;
            }
        }
        if (!stream_.locate(at)) out.bailOut(1);
        return true;
    }

    void sendState() {
        sendTabs();
        out.putMargins(saved.leftMargin, saved.rightMargin);
        if (marked()) {
            const LONG indent = tabAt(saved.indentLevel - 1);
            out.putIndents(indent, 0, indent);
        } else {
            out.putIndents(0, 0, 0);
        }
        out.putAlign(static_cast<ParaAlign>(saved.alignment));
        out.putFontById(saved.font);
        out.putHeight(saved.height);
        if (saved.bold) out.putAttr(CharAttr::Bold, true);
        if (saved.underline) out.putAttr(CharAttr::Underline, true);
        if (saved.strikeout) out.putAttr(CharAttr::Strikeout, true);
        sendSpacing();
    }

    void skipBytes(long count) {
        for (long i = 0; i < count; ++i) {
            if (byte() < 0) return;
        }
    }

    // Records

    Next nextRecord() {
        for (;;) {
            const long at = stream_.tell();
            std::array<int, 5> head{};
            for (int& b : head) {
                b = byte();
                if (b < 0) return Next::End;
            }
            const int length = (head[0] << 8) | head[1];
            saved.bytesLeft = length - 5;
            previous_ = 1;
            const int kind = head[2];
            const int type = head[3];
            if (kind == kText && type <= kBodyText) return textRecord(type);
            if (!formattingRecord(kind, type, head[4], at)) return Next::End;
        }
    }

    Next textRecord(int type) {
        if (saved.subdocOpen) {
            saved.subdocOpen = false;
            saved.subdocKind = saved.subdocWhich = 0;
            if (out.putBreak(BreakType::SubdocEnd) == Flow::Stop) return Next::Stopped;
        }
        if (type == kBodyText) return Next::Text;
        const auto [kind, which] = kSubdocOfType[static_cast<std::size_t>(type)];
        saved.subdocOpen = true;
        saved.subdocKind = kind;
        saved.subdocWhich = which;
        if (out.putBreak(BreakType::SubdocBegin) == Flow::Stop) return Next::Stopped;
        out.subdocInfo(kind, which);
        return Next::Text;
    }

    // Acts on a record other than text; false when it ends the document.
    bool formattingRecord(int kind, int type, int flag, long at) {
        switch (kind) {
            case kEnd:
                if (type == 6 || (type == 1 && flag == 2)) return false;
                break;
            case kUnitMode:
                if (type == 1 || type == 2 || type == 4) {
                    saved.mode = type == 1 ? UnitMode::Primary : type == 2 ? UnitMode::Alternate : UnitMode::Other;
                    return true;  // the records inside its body follow
                }
                break;
            case kUnitUse:
                if (type == 1 || type == 3) replayFormat(kPrimaryPage, kPrimaryTabs);
                if (type == 2) replayFormat(kAlternatePage, kAlternateTabs);
                break;
            case kFormatUnit:
                if (type == 1) pageFormatRecord(at);
                if (type == 2) tabFormatRecord(at);
                break;
            default:
                break;
        }
        skipBody();
        return true;
    }

    void skipBody() {
        if (saved.bytesLeft > 0) skipBytes(saved.bytesLeft);
    }

    void pageFormatRecord(long at) {
        if (saved.mode == UnitMode::Primary) saved.units[kPrimaryPage] = at;
        if (saved.mode == UnitMode::Alternate) {
            saved.units[kAlternatePage] = at;
            return;
        }
        pageFormat(saved.bytesLeft, true);
    }

    void tabFormatRecord(long at) {
        if (saved.mode == UnitMode::Primary) saved.units[kPrimaryTabs] = at;
        if (saved.mode == UnitMode::Alternate) saved.units[kAlternateTabs] = at;
        if (saved.bytesLeft > 5 && saved.mode != UnitMode::Alternate) {
            byte();
            const int units = byte();
            tabList(saved.bytesLeft, units);
        }
    }

    // A page format of n bytes: a word we do not use, the font, the size, five bytes, the margins, the line
    // spacing, four bytes and the alignment. A replay reads no further than the alignment.
    void pageFormat(long n, bool whole) {
        word();
        const auto font = static_cast<WORD>(word());
        const auto height = static_cast<WORD>(word() / 6);
        skipBytes(5);
        const LONG left = word();
        const LONG right = word();
        if (left != saved.leftMargin || right != saved.rightMargin) {
            saved.leftMargin = left;
            saved.rightMargin = right;
            out.putMargins(left, right);
        }
        clearMarkers();
        saved.spacingUnit = static_cast<SHORT>(word());
        saved.spacingCount = static_cast<BYTE>(std::max(byte(), 0));
        sendSpacing();
        skipBytes(4);
        const ParaAlign align = alignmentOf(byte());
        if (line_.hasContent) {
            saved.nextAlignment = static_cast<BYTE>(align);
        } else {
            setAlignment(align);
        }
        if (!whole) return;
        skipBytes(n - 23);
        if (height != saved.height) {
            saved.height = height;
            out.putHeight(height);
        }
        if (font != saved.font) {
            saved.font = font;
            out.putFontById(font);
        }
    }

    static ParaAlign alignmentOf(int code) {
        switch (code) {
            case 2:
                return ParaAlign::Right;
            case 3:
                return ParaAlign::Centre;
            case 4:
                return ParaAlign::Justify;
            default:
                return ParaAlign::Left;
        }
    }

    void setAlignment(ParaAlign align) {
        if (saved.alignment == static_cast<BYTE>(align)) return;
        saved.alignment = static_cast<BYTE>(align);
        out.putAlign(align);
    }

    // A tab list of n bytes, three an entry: a kind and a position, in columns unless the units flag is 1. A
    // position of 1 or 0 is no stop.
    void tabList(long n, int unitsFlag) {
        saved.tabCount = 0;
        while (n > 0 && n % 3 == 0 && saved.tabCount < kMaxTabs) {
            const int kind = byte();
            LONG position = word();
            n -= 3;
            if (position != 0) --position;
            if (unitsFlag != 1) position *= kColumn;
            if (position == 0) continue;
            saved.tabs[saved.tabCount] = position;
            saved.tabKinds[saved.tabCount] = static_cast<BYTE>(std::max(kind, 0));
            ++saved.tabCount;
        }
        skipBytes(n);
        sendTabs();
    }

    void sendTabs() const {
        out.startTabs();
        for (std::size_t i = 0; i < saved.tabCount; ++i) out.putTab(tabStopOf(saved.tabKinds[i], saved.tabs[i]));
        out.endTabs();
    }

    // A stored page and tab format read again at its own place; the stream and the record then go on where they
    // were.
    void replayFormat(Unit page, Unit tabs) {
        replayUnit(saved.units[page], true);
        replayUnit(saved.units[tabs], false);
    }

    void replayUnit(long offset, bool page) {
        if (offset == kNoUnit) return;
        const BlockStream::Place here = stream_.place();
        const LONG left = saved.bytesLeft;
        if (stream_.locate(offset)) {
            std::array<int, 5> head{};
            bool whole = true;
            for (int& b : head) {
                b = byte();
                whole = whole && b >= 0;
            }
            if (whole) page ? replayPage(head) : replayTabs(head);
        }
        stream_.restore(here);
        saved.bytesLeft = left;
    }

    void replayPage(const std::array<int, 5>& head) {
        if (head[2] == kFormatUnit && head[3] == 1) {
            pageFormat(0, false);
        } else if (head[0] == kSequence && head[1] == kDocument && head[3] == 0x05) {
            stream_.putBack(head[4]);
            pageFormat(0, false);
        }
    }

    void replayTabs(const std::array<int, 5>& head) {
        if (head[2] == kFormatUnit && head[3] == 2) {
            const int length = (head[0] << 8) | head[1];
            byte();
            const int units = byte();
            tabList(length - 7, units);
        } else if (head[0] == kSequence && head[1] == kFormat) {
            tabList(head[2] - 3, head[4]);
        }
    }

    // Text

    Flow step() {
        if (saved.bytesLeft <= 0) {
            switch (nextRecord()) {
                case Next::End:
                    endDocument();
                    return Flow::Stop;
                case Next::Stopped:
                    return Flow::Stop;
                case Next::Text:
                    break;
            }
        }
        const int code = byte();
        if (code < 0) {
            endDocument();
            return Flow::Stop;
        }
        const Flow flow = act(code);
        previous_ = code;
        return flow;
    }

    bool endDocument() {
        writeOut();
        if (saved.subdocOpen) {
            saved.subdocOpen = false;
            out.putBreak(BreakType::SubdocEnd);
        }
        out.putBreak(BreakType::EndOfFile);
        return false;
    }

    Flow act(int code) { return readTextCode(*this, code); }

    // The codes that this form reads in its own way.
    template <class Handler>
    friend Flow dca::readTextCode(Handler&, int);
    LineState& line() { return line_; }

    Flow endPage() { return pageEnd(); }

    // A new line shows as a blank unless a blank or a syllable hyphen came just before.
    Flow nextLine() {
        newLine();
        if (previous_ != kSpace && previous_ != kSyllableHyphen) out.putCharX(kSpace, 0x02);
        return Flow::Continue;
    }

    void requiredPageEnd() {
        writeOut();
        out.putSpecial(SpecialChar::HardPageBreak);
        sendParagraphReset(paragraphReset());
        line_.column = 0;
        line_.hasContent = false;
    }

    void special(SpecialChar special) { writeSpecial(special); }

    void syllableHyphen() {
        writeOut();
        out.putSpecial(SpecialChar::OptionalHyphen);
        ++line_.column;
        line_.hasContent = true;
    }

    void writeOut() { line_.writeOut(out); }

    // Special characters that the special-character flag marks with flags 2.
    void writeSpecial(SpecialChar special) {
        writeOut();
        out.putSpecial(special, saved.special ? WORD{0x02} : WORD{kCountsAsChar});
    }

    void lineReset() { endScript(out, saved.script); }

    bool marked() const { return saved.leftMarker != 0 || saved.firstMarker != 0; }

    void clearMarkers() {
        if (!marked()) return;
        saved.leftMarker = saved.firstMarker = 0;
        out.putIndents(0, 0, 0);
    }

    // The state a paragraph's end resets is reset before its break, where a reader may take the position; what
    // the reset sends follows the break. Gives what is to be sent: whether indents were in force, and whether
    // the alignment was other than left.
    std::pair<bool, bool> paragraphReset() {
        lineReset();
        saved.indentLevel = 0;
        const bool wasMarked = marked();
        saved.leftMarker = saved.firstMarker = 0;
        const bool wasAligned = saved.alignment != static_cast<BYTE>(ParaAlign::Left);
        saved.alignment = static_cast<BYTE>(ParaAlign::Left);
        saved.nextAlignment = 0;
        return {wasMarked, wasAligned};
    }

    void sendParagraphReset(std::pair<bool, bool> reset) const {
        if (reset.first) out.putIndents(0, 0, 0);
        if (reset.second) out.putAlign(ParaAlign::Left);
    }

    Flow endParagraph() {
        writeOut();
        const auto reset = paragraphReset();
        if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        sendParagraphReset(reset);
        line_.column = 0;
        line_.hasContent = false;
        return Flow::Continue;
    }

    Flow endLine() {
        writeOut();
        lineReset();
        const bool realigned = takeNextAlignment();
        if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        if (realigned) out.putAlign(static_cast<ParaAlign>(saved.alignment));
        line_.column = indentColumn();
        line_.hasContent = false;
        return Flow::Continue;
    }

    void newLine() {
        writeOut();
        lineReset();
        if (takeNextAlignment()) out.putAlign(static_cast<ParaAlign>(saved.alignment));
        line_.column = indentColumn();
        line_.hasContent = false;
    }

    // Puts a held alignment in force; true when that changes the alignment.
    bool takeNextAlignment() {
        const BYTE next = std::exchange(saved.nextAlignment, BYTE{0});
        if (next == 0 || next == saved.alignment) return false;
        saved.alignment = next;
        return true;
    }

    // A page end is a line end that shows as a blank; the blank belongs to the next record when this one is used
    // up.
    Flow pageEnd() {
        newLine();
        if (saved.bytesLeft <= 0) {
            switch (nextRecord()) {
                case Next::End:
                    endDocument();
                    return Flow::Stop;
                case Next::Stopped:
                    return Flow::Stop;
                case Next::Text:
                    break;
            }
        }
        out.putChar(kSpace);
        return Flow::Continue;
    }

    void indentTab() {
        writeOut();
        ++saved.indentLevel;
        line_.column = nextTabColumn(line_.column);
        saved.leftMarker = tabAt(saved.indentLevel);
        if (!line_.hasContent) {
            saved.firstMarker = saved.leftMarker;
        } else {
            out.putSpecial(SpecialChar::Tab, 0x02);
        }
        const LONG indent = tabAt(saved.indentLevel - 1);
        out.putIndents(indent, 0, indent);
    }

    // A stop at or past those stored counts as position 0.
    LONG tabAt(int index) const {
        return index >= 0 && index < saved.tabCount ? saved.tabs[static_cast<std::size_t>(index)] : 0;
    }

    int indentColumn() const { return static_cast<int>(static_cast<DWORD>(tabAt(saved.indentLevel)) / kColumn); }

    // The column of the first stop past a column; 5 when there is none. A stop before the margin, read as unsigned,
    // stands millions of columns across, so the column's place is reckoned wider than a LONG.
    int nextTabColumn(int column) const {
        const std::int64_t place = std::int64_t{column} * kColumn;
        for (std::size_t i = 0; i < saved.tabCount; ++i) {
            if (saved.tabs[i] > place) return static_cast<int>(static_cast<DWORD>(saved.tabs[i]) / kColumn);
        }
        return 5;
    }

    void sendSpacing() const {
        const DWORD product = static_cast<DWORD>(saved.spacingUnit * saved.spacingCount);
        out.putSpacing(LineSpacing::Exactly, static_cast<LONG>(product / 2), 0, 0);
    }

    // Control sequences: the class, the length (counting itself and the function) and the function.
    void sequence() {
        const int kind = byte();
        const int length = byte();
        const int function = byte();
        if (kind < 0 || length < 0 || function < 0) return;
        parameters_ = std::max(length - 2, 0);
        switch (kind) {
            case kCharacter:
                characterSequence(function);
                break;
            case kFormat:
                formatSequence(function, length);
                break;
            case kDocument:
                documentSequence(function, length);
                break;
            case kSpecial:
                if (function == 0x62 || function == 0x66) saved.special = function == 0x62;
                skip();
                break;
            case kFields:
                fieldSequence(function);
                break;
            default:
                skip();
                break;
        }
    }

    void characterSequence(int function) {
        if (!dca::characterSequence(function, *this, saved, out)) skip();
    }

    void formatSequence(int function, int length) {
        switch (function) {
            case 0x01: {
                const int units = byte();
                tabList(length - 3, units);
                break;
            }
            case 0x09:
                saved.spacingCount = static_cast<BYTE>(std::max(byte(), 0));
                sendSpacing();
                break;
            case 0x11:
                saved.leftMargin = word();
                saved.rightMargin = word();
                out.putMargins(saved.leftMargin, saved.rightMargin);
                clearMarkers();
                break;
            case 0x15:
                saved.spacingUnit = static_cast<SHORT>(word());
                sendSpacing();
                break;
            default:
                skip();
                break;
        }
    }

    void documentSequence(int function, int length) {
        switch (function) {
            case 0x02:
                saved.indentLevel = 0;
                out.putIndents(0, 0, 0);
                saved.mode = UnitMode::Listed;
                break;
            case 0x04:
                saved.indentLevel = 0;
                out.putIndents(0, 0, 0);
                replayFormat(kPrimaryPage, kPrimaryTabs);
                break;
            case 0x05:
                pageFormat(length - 2, true);
                break;
            case 0x0F:
                centring();
                break;
            case 0x47:
                writeSpecial(SpecialChar::PageNumber);
                skip();
                break;
            default:
                if (!attributeSequence(function, *this, saved, out)) skip();
                break;
        }
    }

    // An alignment for the line, whose leading blanks then only make room: they are written hidden.
    void centring() {
        const int code = byte();
        const ParaAlign align = code == 1 ? ParaAlign::Centre : code == 2 ? ParaAlign::Right : ParaAlign::Left;
        saved.alignment = static_cast<BYTE>(align);
        out.putAlign(align);
        while (saved.bytesLeft > 0) {
            const int next = byte();
            if (next != kSpace) {
                if (next >= 0) {
                    stream_.putBack(next);
                    ++saved.bytesLeft;
                }
                return;
            }
            out.putCharX(kSpace, kCountsAsChar | 0x02 | kHiddenChar);
        }
    }

    void fieldSequence(int function) {
        if (function == 0x88) writeSpecial(SpecialChar::Date);
        if (function == 0x89) writeSpecial(SpecialChar::Time);
        skip();
    }

    BlockStream stream_{in};
    LineState line_;
    int previous_ = 0;    // the last code read; 1 just after a record was opened
    int parameters_ = 0;  // of the control sequence being read
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::DisplayWriteFilter)
