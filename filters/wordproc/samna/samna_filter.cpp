// RF67SAM reads Samna documents. The file is made of 512-byte blocks. Index blocks list, in order, the blocks
// that hold the document; each lists 253 and says whether another follows, and the nth lies at n x 254 blocks.
// The document is a run of records, each 0xF5, a type, a little-endian length and its bytes: a ruler table of
// up to 60 rulers (margins and tab stops in columns), a start record, then one record for every line, with its
// ruler, its characters and their attributes. Lines join into paragraphs; 0x11 ends one. Indent characters at
// the start of a line indent the paragraph.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/frame/record.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr long kBlockSize = 512;
constexpr std::size_t kListLength = 253;
constexpr long kIndexStride = 254 * kBlockSize;
constexpr std::size_t kRulers = 60;
constexpr std::size_t kMaxTabs = 30;
constexpr LONG kTwipsPerColumn = 144;
constexpr int kRecordMark = 0xF5;

enum class RecordType : BYTE { Line = 1, RulerTable = 3, TextStart = 0xFE, End = 0xFF };

enum Attribute : BYTE {
    kHidden = 0x01,
    kBold = 0x40,
    kUnderline = 0x20,
    kDoubleUnderline = 0x10,
    kSuperscript = 0x08,
    kSubscript = 0x04,
};
constexpr auto kAttributes = wordproc::attrTable<BYTE>({
    {kBold, CharAttr::Bold},
    {kUnderline, CharAttr::Underline},
    {kDoubleUnderline, CharAttr::DoubleUnderline},
    {kSuperscript, CharAttr::Superscript},
    {kSubscript, CharAttr::Subscript},
});

enum Character : BYTE {
    kSpaceToo = 0x01,
    kParagraphEnd = 0x11,
    kTab = 0x1A,
    kEscape = 0x1B,
    kPageNumber = '#',
    kCaret = '^',
    kKeepsLineStart = 0x9F,
    kIndent = 0xAF,
    kHiddenDash = 0xC4,
    kWideSpace = 0xD0,
    kSpaceThree = 0xD1,
    kHardSpace = 0xF9,
    kIndentToo = 0xFA,
};

struct SaveData {
    long position = 0;
    DWORD line = 0;
    WORD indexBlock = 0;  // which index block lists the blocks read now
    WORD listIndex = 0;   // of the block after the current one in that list
    BYTE rightMargin = 'K';
    BYTE leftMargin = 0;
    BYTE attributes = 0;
    BYTE firstLineColumn = 0;
    BYTE leftIndentColumn = 0;
    BYTE ruler = 0;  // the ruler in force, numbered from 1; 0 before any
    bool textStarted = false;
    bool ended = false;  // no block is left in the lists
};

struct Tab {
    BYTE kind = 0xFF;  // 0xFF: none; 'N' aligns on a decimal point
    BYTE column = 0;
};

struct Ruler {
    BYTE left = 0;
    BYTE right = 'K';
    std::array<Tab, kMaxTabs> tabs{};
};

struct IndexBlock {
    bool continues = false;
    std::array<SHORT, kListLength> blocks{};
};

// The state of the line being read.
struct Line {
    bool start = true;  // no character other than indents has come yet
    bool tabSeen = false;
    bool firstOfParagraph = true;
    bool noClosingBlank = false;
    bool endsParagraph = false;
    int lastCharacter = -1;
    int indents = 0;
};

class SamnaFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Samna), FormatClass::WordProcessing, "Samna"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "14:05:35";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        rulers_ = {};
        map_ = {};
        readRulerTable();
        saved = {};
        readIndexBlock(0);
        nextBlock();
        saved.position = in.tell();
        return OpenResult::Ok;
    }

    void seek() {
        readIndexBlock(saved.indexBlock);
        in.seek(saved.position);
    }

    void read() {
        kAttributes.putAll(out, saved.attributes);
        out.putMargins(saved.leftMargin * kTwipsPerColumn, saved.rightMargin * kTwipsPerColumn);
        out.putIndents(saved.leftIndentColumn * kTwipsPerColumn, 0, saved.firstLineColumn * kTwipsPerColumn);
        if (saved.ruler != 0) sendTabs(rulers_[saved.ruler - 1]);
        firstOfParagraph_ = true;
        firstLineColumn_ = saved.firstLineColumn;
        wideSpaceSeen_ = false;
        while (readRecord() == Flow::Continue) {
        }
    }

private:
    // Blocks. A byte is counted in its block; after a block's last byte the next listed block follows.
    int next() {
        if (saved.ended) return -1;
        const int byte = in.get();
        if (byte >= 0 && in.tell() % kBlockSize == 0) nextBlock();
        return byte;
    }

    void nextBlock() {
        for (;;) {
            if (saved.listIndex >= kListLength) {
                if (!index_.continues || saved.indexBlock == 0xFFFF) break;
                readIndexBlock(saved.indexBlock + 1);
                saved.listIndex = 0;
            }
            const SHORT block = index_.blocks[saved.listIndex++];
            if (block <= 0) continue;
            in.seek(block * kBlockSize);
            if (in.peek() >= 0) return;
            break;
        }
        saved.ended = true;
    }

    void readIndexBlock(WORD number) {
        saved.indexBlock = number;
        index_ = {};
        std::array<BYTE, 6 + 2 * kListLength> bytes{};
        const std::size_t got = in.readAt(long{number} * kIndexStride, bytes);
        if (got < 6) return;
        index_.continues = word(bytes, 2) == 1;
        for (std::size_t i = 0; i < kListLength && 8 + 2 * i <= got; ++i) {
            index_.blocks[i] = static_cast<SHORT>(word(bytes, 6 + 2 * i));
        }
    }

    template <std::size_t N>
    static WORD word(const std::array<BYTE, N>& bytes, std::size_t at) {
        return frame::Record<frame::ByteOrder::Little>(bytes).u16(at);
    }

    int nextWord() {
        const int low = next();
        const int high = next();
        return low < 0 || high < 0 ? -1 : low | (high << 8);
    }

    // The ruler table stands before the text; it is read when the file opens, so that a step restored anywhere
    // has the rulers.
    void readRulerTable() {
        readIndexBlock(0);
        nextBlock();
        for (;;) {
            int byte = next();
            while (byte >= 0 && byte != kRecordMark) byte = next();
            const int type = next();
            const int length = nextWord();
            if (byte < 0 || type < 0 || length < 0) return;
            long left = std::max(length - 2, 0);
            if (type == static_cast<int>(RecordType::RulerTable)) readRulerTable(length, left);
            if (type == static_cast<int>(RecordType::TextStart) || type == static_cast<int>(RecordType::End)) return;
            if (!skip(left)) return;
        }
    }

    // Records.
    Flow readRecord() {
        int byte = next();
        while (byte >= 0 && byte != kRecordMark) byte = next();  // bytes between records are passed over
        const int type = next();
        const int length = nextWord();
        if (byte < 0 || type < 0 || length < 0) return endOfDocument();
        long left = std::max(length - 2, 0);
        switch (static_cast<RecordType>(type)) {
            case RecordType::End:
                return endOfDocument();
            case RecordType::TextStart:
                saved.textStarted = true;
                break;
            case RecordType::RulerTable:
                readRulerTable(length, left);
                break;
            case RecordType::Line:
                if (saved.textStarted) return readLine(length, left);
                break;
            default:
                break;
        }
        return skip(left) ? Flow::Continue : endOfDocument();
    }

    // Passes over the rest of a record; false when the file ends first.
    bool skip(long& left) {
        for (; left > 0; --left) {
            if (next() < 0) return false;
        }
        return true;
    }

    int take(long& left) {
        if (left <= 0) return -1;
        --left;
        return next();
    }

    Flow endOfDocument() {
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    // The ruler table: the map of ruler references, then the rulers.
    void readRulerTable(int length, long& left) {
        for (BYTE& number : map_) number = static_cast<BYTE>(std::max(take(left), 0));
        for (int i = 0; i < 96; ++i) take(left);
        long used = 156;
        for (std::size_t r = 0; r < kRulers && used + 4 < length && left > 0; ++r) {
            const int words = std::max(nextWordOf(left), 0);
            used += 2 + 2L * words;
            rulers_[r] = readRuler(words, left);
        }
    }

    int nextWordOf(long& left) {
        const int low = take(left);
        const int high = take(left);
        return low < 0 || high < 0 ? -1 : low | (high << 8);
    }

    // Six words not used, then pairs of a kind and a column: 'L' and 'R' the margins, any other a tab stop.
    Ruler readRuler(int words, long& left) {
        Ruler ruler;
        bool haveLeft = false, haveRight = false;
        std::size_t tabs = 0;
        for (int i = 0; i < words; ++i) {
            const int kind = take(left);
            const int column = take(left);
            if (kind < 0 || column < 0) break;
            if (i < 6) continue;
            if (kind == 'L' && !haveLeft) {
                ruler.left = static_cast<BYTE>(column);
                haveLeft = true;
            } else if (kind == 'R' && !haveRight) {
                ruler.right = static_cast<BYTE>(column);
                haveRight = true;
            } else if (kind != 'L' && kind != 'R' && tabs < kMaxTabs) {
                ruler.tabs[tabs++] = {static_cast<BYTE>(kind), static_cast<BYTE>(column)};
            }
        }
        return ruler;
    }

    void sendTabs(const Ruler& ruler) const {
        out.startTabs();
        for (const Tab& tab : ruler.tabs) {
            if (tab.kind == 0xFF) break;
            const bool decimal = tab.kind == 'N';
            out.putTab({decimal ? TabType::Character : TabType::Left, static_cast<WORD>(decimal ? '.' : 0), 0,
                        tab.column * kTwipsPerColumn});
        }
        out.endTabs();
    }

    // A line: its ruler, then its characters with their attributes.
    Flow readLine(int length, long& left) {
        const int reference = take(left);
        for (int i = 0; i < 12; ++i) take(left);
        const int layout = take(left);
        if (reference > 0 && reference <= static_cast<int>(kRulers) && map_[reference - 1] > 0 &&
            map_[reference - 1] <= kRulers) {
            takeRuler(map_[reference - 1]);
        }
        Line line;
        line.firstOfParagraph = firstOfParagraph_;
        if (layout == 0) {
            readPairs(std::max(length / 2 - 8, 0), left, line);
        } else {
            readRuns(left, line);
        }
        return endLine(line, left);
    }

    void takeRuler(BYTE number) {
        saved.ruler = number;
        const Ruler& ruler = rulers_[number - 1];
        sendTabs(ruler);
        if (ruler.left == saved.leftMargin && ruler.right == saved.rightMargin) return;
        saved.leftMargin = ruler.left;
        saved.rightMargin = ruler.right;
        out.putMargins(ruler.left * kTwipsPerColumn, ruler.right * kTwipsPerColumn);
        out.putIndents(ruler.left * kTwipsPerColumn, 0, ruler.left * kTwipsPerColumn);
    }

    // Layout 0: each character with its own attribute byte.
    void readPairs(int pairs, long& left, Line& line) {
        int remaining = pairs;
        for (int i = 0; i < remaining && !line.endsParagraph; ++i) {
            const int c = take(left);
            const int attribute = take(left);
            if (c < 0 || attribute < 0) return;
            if (c == kWideSpace) remaining = wideSpace(remaining);
            character(c, attribute, line);
        }
    }

    // Other layouts: the characters, then runs of an attribute byte and the count of characters it covers.
    void readRuns(long& left, Line& line) {
        const int count = std::min<long>(std::max(nextWordOf(left), 0), left);
        std::vector<int> characters;
        characters.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) characters.push_back(take(left));
        int remaining = count, run = 0, attribute = 0;
        for (std::size_t i = 0; static_cast<int>(i) < remaining && !line.endsParagraph; ++i) {
            if (run == 0) {
                attribute = std::max(take(left), 0);
                run = std::max(take(left), 1);
            }
            --run;
            if (characters[i] == kWideSpace) remaining = wideSpace(remaining);
            character(characters[i], attribute, line);
        }
    }

    // A wide space stands for the four characters it takes; the line's count drops by them.
    int wideSpace(int remaining) {
        const int drop = wideSpaceSeen_ && !wroteSinceWideSpace_ ? 0 : 4;
        wideSpaceSeen_ = true;
        wroteSinceWideSpace_ = false;
        return std::max(remaining - drop, 0);
    }

    // An attribute byte is taken whole: what it holds on, what it lacks off; a hidden character changes nothing.
    void applyAttributes(int attribute) {
        if (attribute & kHidden) return;
        kAttributes.putChanges(out, saved.attributes, static_cast<BYTE>(attribute));
        saved.attributes = static_cast<BYTE>(attribute & ~kHidden);
    }

    void character(int c, int attribute, Line& line) {
        applyAttributes(attribute);
        const bool wasStart = line.start;
        line.start = false;
        switch (c) {
            case 0:
            case kSpaceToo:
            case kCaret:
            case kSpaceThree:
            case ' ':
                write(' ');
                break;
            case kPageNumber:
                out.putSpecial(SpecialChar::PageNumber);
                break;
            case kTab:
                out.putSpecial(SpecialChar::Tab);
                line.tabSeen = true;
                break;
            case kParagraphEnd:
                line.endsParagraph = true;
                break;
            case kIndent:
            case kIndentToo:
                line.start = wasStart;
                if (wasStart && !line.tabSeen) ++line.indents;
                break;
            case kHiddenDash:
                out.putCharX(kHiddenDash, 0x02 | kHiddenChar);
                line.noClosingBlank = true;
                break;
            case kHardSpace:
                out.putSpecial(SpecialChar::HardSpace);
                break;
            case kWideSpace:
                out.putChar(' ');
                break;  // not counted as written since the wide space
            case kEscape:
                break;
            case kKeepsLineStart:
                line.start = wasStart;
                break;
            default:
                if (!(attribute & kHidden)) write(c);
                break;
        }
        line.lastCharacter = c;
    }

    void write(int c) {
        out.putChar(static_cast<WORD>(c));
        wroteSinceWideSpace_ = true;
    }

    // The end of a line record. A paragraph end finishes the record before its break, so that a reader that
    // takes the position there resumes at the next record.
    Flow endLine(Line& line, long& left) {
        const bool complete = skip(left);
        ++saved.line;
        wideSpaceSeen_ = false;
        if (line.endsParagraph) {
            const int leftColumn = std::min(saved.leftMargin + line.indents, 255);
            const int firstColumn = line.firstOfParagraph ? leftColumn : firstLineColumn_;
            if (firstColumn != saved.firstLineColumn || leftColumn != saved.leftIndentColumn) {
                saved.firstLineColumn = static_cast<BYTE>(firstColumn);
                saved.leftIndentColumn = static_cast<BYTE>(leftColumn);
                out.putIndents(leftColumn * kTwipsPerColumn, 0, firstColumn * kTwipsPerColumn);
            }
            firstOfParagraph_ = true;
            if (!complete) return endOfDocument();
            return out.putBreak(BreakType::Paragraph);
        }
        if (line.firstOfParagraph) firstLineColumn_ = std::min(saved.leftMargin + line.indents, 255);
        firstOfParagraph_ = false;
        if (!line.noClosingBlank && line.lastCharacter != ' ') out.putChar(' ');
        return complete ? Flow::Continue : endOfDocument();
    }

    IndexBlock index_;
    std::array<BYTE, kRulers> map_{};
    std::array<Ruler, kRulers> rulers_{};
    bool firstOfParagraph_ = true;
    int firstLineColumn_ = 0;  // of the paragraph in progress, from the indents of its first line
    bool wideSpaceSeen_ = false;
    bool wroteSinceWideSpace_ = false;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::SamnaFilter)
