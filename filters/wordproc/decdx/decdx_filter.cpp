// RF70DX reads DEC DX documents. The text starts at offset 118; version 3.1 holds it as a plain byte stream,
// version 3.0 (whose first byte is 't') cuts the same stream into records, each led by a little-endian byte
// count. In the text, '{' leads escape pairs (attributes and the edges of blocks), '|' leads codes (characters
// of three alternate sets, tabs, line ends, page ends and rulers), a command block holds embedded commands such
// as "{(horizontal_p12" that set the pitch, the line pitch and justification, and 0xFF 0xFF ends it all.
#include <algorithm>
#include <array>
#include <string_view>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr long kTextStart = 118;
constexpr LONG kTwipsPerColumn = 144;
constexpr LONG kRulerRight = 11376;
// A ruler's numbers are columns; a larger one is damage, held at this, so that the indents made from it stay finite.
constexpr DWORD kMaxRulerColumn = 0xFFFF;
constexpr LONG kMarginLeft = 720;
constexpr LONG kMarginRight = 11520;
constexpr std::size_t kMaxTabs = 99;
constexpr std::size_t kMaxSetSequence = 20;
constexpr std::size_t kCommandLookahead = 30;
constexpr std::size_t kMaxPutBack = 4;
constexpr int kEnd = 0xFF;

enum Escape : BYTE {
    kBoldOff = '"',
    kBoldOn = '#',
    kUnderlineOff = '$',
    kUnderlineOn = '%',
    kHardLinesOn = '&',
    kSoftLinesOn = '\'',
    kSuperscriptOff = '(',
    kSuperscriptOn = ')',
    kSubscriptOff = '*',
    kSubscriptOn = '+',
};

enum Code : BYTE { kCharacter = 'H', kTab = 'I', kLineEnd = 'J', kPageEnd = 'L', kRuler = 'N', kRulerEnd = 'O' };

enum class Block : WORD { None = 0, Command = 1, Open = 2, Centred = 3 };

enum ModeBit : WORD { kSoftLineEnds = 1, kAfterTab = 2 };

// Characters of the alternate sets 2, 3 and 4 for the bytes 0x20 to 0x7F, and for "|;" to "|>".
using CharacterSet = std::array<BYTE, 96>;
constexpr std::array<CharacterSet, 3> kSets = {{
    {0x00, 0xAD, 0x9B, 0x9C, 0x00, 0x9D, 0x00, 0x1B, 0x00, 0x00, 0xA6, 0xAE, 0x00, 0x00, 0x00, 0x00,
     0xF8, 0xF1, 0xFD, 0x00, 0x00, 0xE6, 0x14, 0xFA, 0x00, 0x00, 0xA7, 0xAF, 0xAC, 0xAB, 0x00, 0xA8,
     0x00, 0x00, 0x00, 0x00, 0x8E, 0x8F, 0x92, 0x80, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0xA5, 0x00, 0x00, 0x00, 0x00, 0x99, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9A, 0x00, 0x00, 0x00,
     0x85, 0xA0, 0x83, 0x00, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
     0x00, 0xA4, 0x95, 0xA2, 0x93, 0x00, 0x94, 0x00, 0x00, 0x97, 0xA3, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0xF4, 0xF5, 0xB3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF3, 0x00, 0xF2, 0x00,
     0x00, 0xE0, 0x00, 0xF6, 0x00, 0x00, 0x00, 0xE2, 0x7E, 0xF7, 0xE9, 0x00, 0x00, 0x00, 0x00, 0xF0,
     0x00, 0x00, 0x00, 0xE4, 0x00, 0x00, 0xFB, 0xEA, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEF, 0x00, 0x00,
     0xAA, 0x00, 0xE1, 0x00, 0xEB, 0x00, 0xED, 0x00, 0x00, 0x00, 0xE9, 0x00, 0x00, 0x00, 0x00, 0x00,
     0xE3, 0x00, 0x00, 0xE5, 0xE7, 0x00, 0x9F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0xE0, 0x00, 0xF6, 0x00, 0x00, 0x00, 0xE2, 0x7E, 0xF7, 0xE9, 0x00, 0x00, 0x00, 0x00, 0xF0,
     0x00, 0x00, 0x00, 0xE4, 0x00, 0x00, 0xFB, 0xEA, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEF, 0x00, 0x00,
     0xAA, 0x00, 0xE1, 0x00, 0xEB, 0x00, 0xED, 0x00, 0x00, 0x00, 0xE9, 0x00, 0x00, 0x00, 0x00, 0x00,
     0xE3, 0x00, 0x00, 0xE5, 0xE7, 0x00, 0x9F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x04, 0x16, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xF1, 0x00, 0x00, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5, 0x00,
     0x00, 0xC4, 0x00, 0x00, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
}};
constexpr std::array<std::array<BYTE, 4>, 3> kBarSets = {{
    {0x96, 0x81, 0x98, 0x00},
    {0x1B, 0x18, 0x1A, 0x19},
    {0x00, 0x00, 0x00, 0x00},
}};

// Where the byte reader stands: the file position, the bytes left in a 3.0 record, the bytes put back.
struct ReaderState {
    long position = 0;
    WORD recordLeft = 0;
    std::array<BYTE, kMaxPutBack> putBack{};  // the next byte last
    BYTE putBackCount = 0;
};

struct SaveData {
    long position = 0;  // kept equal to reader.position: the frame's own tell and seek use it
    ReaderState reader;
    long ruler = 0;  // the position after the last ruler's "|N"; 0 when none
    WORD rulerRecordLeft = 0;
    LONG left = 0;
    LONG right = kRulerRight;
    LONG hanging = 0;
    WORD lineSpacing = 240;
    bool spacingSent = false;
    WORD height = 0;  // half points; 0 until a command sets the pitch
    bool bold = false;
    bool underline = false;
    bool superscript = false;
    bool subscript = false;
    BYTE alignment = 0;  // 0 until a ruler or a block sets one
    Block block = Block::None;
    WORD mode = 0;
    bool tabMark = false;    // a tab came in this paragraph and no '&' has ended what follows it
    bool boldNoted = false;  // a '#' after a tab, which its '&' takes back
    bool inWord = false;
    bool counting = true;  // in soft line ends, no blank or control has come since the last '''
    WORD counted = 0;      // characters since the last line end
};

// The attributes a step sends, in this order.
constexpr wordproc::AttrOf<SaveData> kAttributes[] = {
    {CharAttr::Bold, [](const SaveData& s) { return s.bold; }},
    {CharAttr::Underline, [](const SaveData& s) { return s.underline; }},
    {CharAttr::Superscript, [](const SaveData& s) { return s.superscript; }},
    {CharAttr::Subscript, [](const SaveData& s) { return s.subscript; }},
};

class DecDxFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::DECDX30AndBelow), FormatClass::WordProcessing, "DEC DX 3.0 and below"},
        {static_cast<WORD>(FormatId::DECDX31), FormatClass::WordProcessing, "DEC DX 3.1"},
    };
    static constexpr const char* kBuildDate = "Aug  9 1993";
    static constexpr const char* kBuildTime = "13:32:40";
    static constexpr WORD kConstantTablesSize = 296;

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        const int first = in.get();
        if (first < 0) return frame::kNotThisFormat;
        records_ = first == 't';
        openName = kFormats[records_ ? 0 : 1].name;  // the version that the file shows
        in.seek(kTextStart);
        saved.reader.position = saved.position = kTextStart;
        return OpenResult::Ok;
    }

    void tell() { saved.position = saved.reader.position = in.tell(); }
    void seek() {
        saved.reader.position = saved.position;
        in.seek(saved.position);
    }

    void read() {
        saved.reader.position = in.tell();
        if (saved.reader.position == kTextStart) saved.ruler = 0;
        if (saved.ruler != 0) replayRuler();
        sendState();
        while (readItem() == Flow::Continue) {
        }
    }

private:
    // The byte reader. A byte put back is taken again before the file's next.
    int get() {
        ReaderState& r = saved.reader;
        if (r.putBackCount > 0) return r.putBack[--r.putBackCount];
        return records_ ? recordByte() : streamByte();
    }

    void putBack(int byte) {
        ReaderState& r = saved.reader;
        if (byte < 0 || r.putBackCount >= kMaxPutBack) return;
        r.putBack[r.putBackCount++] = static_cast<BYTE>(byte);
    }

    // A carriage return goes with the byte after it.
    int streamByte() {
        int byte = in.get();
        while (byte == '\r') {
            if (in.get() < 0) return -1;
            byte = in.get();
        }
        return byte;
    }

    int recordByte() {
        WORD& left = saved.reader.recordLeft;
        while (left == 0) {
            const int low = in.get();
            const int high = low < 0 ? -1 : in.get();
            if (high < 0) return -1;
            left = static_cast<WORD>(high << 8 | low);
        }
        const int byte = in.get();
        if (byte >= 0) --left;
        return byte;
    }

    ReaderState mark() {
        saved.reader.position = in.tell();
        return saved.reader;
    }
    void backTo(const ReaderState& state) {
        saved.reader = state;
        in.seek(state.position);
    }

    // The state at a step's start: the ruler in force read again, then what came after it.
    void replayRuler() {
        const SaveData kept = saved;
        backTo({saved.ruler, saved.rulerRecordLeft, {}, 0});
        readRuler();
        const ReaderState reader = kept.reader;
        saved = kept;
        backTo(reader);
    }

    void sendState() const {
        wordproc::putAttrsOn<SaveData>(out, kAttributes, saved);
        if (saved.alignment != 0) out.putAlign(static_cast<ParaAlign>(saved.alignment));
        if (saved.height != 0) out.putHeight(saved.height);
        if (saved.spacingSent) out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
    }

    Flow readItem() {
        const int byte = get();
        switch (byte) {
            case -1:
                return endOfText();
            case '{':
                escape();
                return Flow::Continue;
            case '|':
                return code();
            case kEnd: {
                const int next = get();
                if (next == kEnd) return endOfText();
                putBack(next);
                return Flow::Continue;
            }
            default:
                if (byte >= 0x20) textByte(byte);
                return Flow::Continue;
        }
    }

    Flow endOfText() const {
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    void textByte(int byte) {
        out.putChar(static_cast<WORD>(byte));
        const bool soft = saved.mode & kSoftLineEnds;
        saved.inWord = byte != ' ' && soft && byte != '-';
        if (soft && (byte < 0x21 || byte > 0x7A)) saved.counting = false;
        if (!soft || saved.counting) count();
    }

    void count() {
        if (saved.counted < 0xFFFF) ++saved.counted;
    }

    void setAlignment(BYTE alignment) {
        if (saved.alignment == alignment) return;
        saved.alignment = alignment;
        out.putAlign(static_cast<ParaAlign>(alignment));
    }

    void setAttr(bool& flag, CharAttr attr, bool on) const {
        flag = on;
        out.putAttr(attr, on);
    }

    // Escapes.
    void escape() {
        int c = get();
        if (c == '@') {
            const int d = get();
            if (d != 0) {
                putBack(d);
                writeAt();
                return;
            }
            c = get();
        }
        if (c >= 0) escapeCode(c);
    }

    void writeAt() {
        out.putChar('@');
        count();
    }

    void escapeCode(int c) {
        switch (c) {
            case kBoldOff:
                setAttr(saved.bold, CharAttr::Bold, false);
                break;
            case kBoldOn:
                if (saved.tabMark) {
                    saved.boldNoted = true;  // bold does not begin after a tab
                } else {
                    setAttr(saved.bold, CharAttr::Bold, true);
                }
                break;
            case kUnderlineOff:
                setAttr(saved.underline, CharAttr::Underline, false);
                break;
            case kUnderlineOn:
                setAttr(saved.underline, CharAttr::Underline, true);
                break;
            case kHardLinesOn:
                hardLines();
                break;
            case kSoftLinesOn:
                saved.mode |= saved.tabMark ? kAfterTab : kSoftLineEnds;
                saved.counting = true;
                break;
            case kSuperscriptOff:
                if (saved.block == Block::Command) {
                    saved.block = Block::None;
                } else {
                    setAttr(saved.superscript, CharAttr::Superscript, false);
                }
                break;
            case kSuperscriptOn:
                if (nextIs('|', 'L', true)) {
                    saved.block = Block::Command;
                } else {
                    setAttr(saved.superscript, CharAttr::Superscript, true);
                }
                break;
            case kSubscriptOff:
                if (saved.block == Block::Open || saved.block == Block::Centred) {
                    saved.block = Block::None;
                } else {
                    setAttr(saved.subscript, CharAttr::Subscript, false);
                }
                break;
            case kSubscriptOn:
                subscriptOrBlock();
                break;
            default:
                break;
        }
    }

    void hardLines() {
        if (!saved.tabMark) {
            saved.mode &= static_cast<WORD>(~kSoftLineEnds);
            return;
        }
        saved.mode &= static_cast<WORD>(~kAfterTab);
        saved.tabMark = false;
        if (saved.boldNoted) saved.bold = false;
        saved.boldNoted = false;
    }

    // Whether the next two bytes are the pair given; they are put back unless consumed and matched.
    bool nextIs(int first, int second, bool keep) {
        const int a = get();
        const int b = a < 0 ? -1 : get();
        const bool matched = a == first && b == second;
        if (keep || !matched) {
            putBack(b);
            putBack(a);
        }
        return matched;
    }

    void subscriptOrBlock() {
        if (nextIs('|', 'L', true)) {
            saved.block = Block::Open;
        } else if (nextIs('|', 'J', false)) {
            setAlignment(3);
            saved.block = Block::Centred;
        } else {
            setAttr(saved.subscript, CharAttr::Subscript, true);
        }
    }

    // Codes.
    Flow code() {
        int c = get();
        if (c == '@' || c == '\r') {
            const int after = get();
            if (after == (c == '@' ? 0 : '\n')) {
                c = get();
            } else {
                writeAt();
                putBack(after);
                c = after;
            }
        }
        switch (c) {
            case kCharacter:
                character();
                break;
            case kTab:
                out.putSpecial(SpecialChar::Tab);
                saved.tabMark = true;
                count();
                break;
            case kLineEnd:
                return lineEnd();
            case kPageEnd:
                pageEnd();
                break;
            case kRuler:
                saved.ruler = mark().position;
                saved.rulerRecordLeft = saved.reader.recordLeft;
                readRuler();
                break;
            default:
                break;
        }
        return Flow::Continue;
    }

    // A line end is a blank within soft line ends, else the paragraph's end; centring lasts for one line.
    Flow lineEnd() {
        if (saved.inWord) out.putSpecial(SpecialChar::OptionalHyphen);
        saved.inWord = false;
        const bool soft = (saved.mode & kSoftLineEnds) && saved.counted > 0;
        saved.counted = 0;
        if (soft) {
            out.putChar(' ');
            return Flow::Continue;
        }
        const bool centred = saved.alignment == 3;
        if (centred) saved.alignment = 1;
        saved.tabMark = saved.boldNoted = false;  // a tab's mark lasts for the read step, which ends here
        if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        if (centred) out.putAlign(ParaAlign::Left);
        return Flow::Continue;
    }

    void pageEnd() {
        if (saved.block == Block::Command) {
            embeddedCommand();
            saved.block = Block::Open;
        } else if (saved.block != Block::Open && !(saved.mode & kSoftLineEnds)) {
            out.putSpecial(SpecialChar::HardPageBreak);
        }
    }

    // "|H": a hard space or a character of an alternate set, after an "@" pair and any escapes.
    void character() {
        skipAtPair();
        while (peekIs('{')) {
            get();
            escape();
        }
        skipAtPair();
        const int blank = get();
        if (blank != ' ') {
            putBack(blank);
            return;
        }
        int kind = get();
        if (kind == '@') {
            get();
            kind = get();
        }
        switch (kind) {
            case ' ':
                out.putSpecial(SpecialChar::HardSpace);
                count();
                dropThroughM();
                break;
            case '2':
            case '3':
            case '4':
                setCharacter(static_cast<std::size_t>(kind - '2'));
                break;
            default:
                if (std::string_view("!\"#$5").find(static_cast<char>(kind)) != std::string_view::npos) {
                    dropThroughM();
                } else {
                    putBack(kind);
                }
                break;
        }
    }

    void skipAtPair() {
        const int byte = get();
        if (byte == '@') {
            get();
        } else {
            putBack(byte);
        }
    }

    // The bytes of a set sequence, through its 'M' and no further than its bound.
    std::size_t readThroughM(std::array<int, kMaxSetSequence>& bytes) {
        std::size_t n = 0;
        while (n < kMaxSetSequence) {
            const int byte = get();
            if (byte < 0) break;
            bytes[n++] = byte;
            if (byte == 'M') return n;
        }
        return 0;  // no 'M' within the bound: the sequence is dropped there
    }

    void dropThroughM() {
        std::array<int, kMaxSetSequence> bytes{};
        readThroughM(bytes);
    }

    void setCharacter(std::size_t set) {
        std::array<int, kMaxSetSequence> bytes{};
        const std::size_t n = readThroughM(bytes);
        if (n == 0) return;
        BYTE ch = 0;
        if (bytes[0] == '|' && n > 1 && bytes[1] >= ';' && bytes[1] <= '>') {
            ch = kBarSets[set][static_cast<std::size_t>(bytes[1] - ';')];
        } else {
            int b = bytes[0];
            if (b == '@' && n > 2 && bytes[1] == 0) b = bytes[2];
            if (b >= 0x20 && b <= 0x7F) ch = kSets[set][static_cast<std::size_t>(b - 0x20)];
        }
        if (ch == 0 || ch == 0x7E) return;
        out.putChar(ch);
        if (!(saved.mode & kSoftLineEnds)) count();
    }

    // Rulers: hexadecimal numbers, each ended by a letter that says what it is.
    void readRuler() {
        std::array<TabStop, kMaxTabs> tabs{};
        std::size_t tabCount = 0;
        DWORD n = 0;
        bool positioned = false;
        saved.hanging = 0;
        const auto at = [&](DWORD factor) { return static_cast<LONG>(std::min(n, kMaxRulerColumn) * factor); };
        const auto addTab = [&](TabType type, WORD alignChar) {
            if (tabCount < kMaxTabs) tabs[tabCount++] = {type, alignChar, ' ', at(kTwipsPerColumn)};
        };
        for (int byte = get(); byte >= 0 && byte != kRulerEnd; byte = get()) {
            switch (byte) {
                case '@': {
                    const int next = get();
                    if (next != 0) {
                        putBack(next);
                        tabCount = 0;
                    }
                    continue;
                }
                case 'A':
                    addTab(TabType::Character, '.');
                    break;
                case 'B':
                    addTab(static_cast<TabType>(2), 0);  // the format's centre tab keeps its number
                    break;
                case 'C':
                    addTab(TabType::Left, 0);
                    break;
                case 'H':
                    saved.hanging = at(kTwipsPerColumn);
                    addTab(TabType::Left, 0);
                    positioned = true;
                    break;
                case 'I':
                    saved.left = at(kTwipsPerColumn);
                    positioned = true;
                    break;
                case 'D':
                case 'F':
                case 'K':
                case 'M':
                    saved.left = at(kTwipsPerColumn);
                    setSpacing(spacingOf(byte));
                    positioned = true;
                    break;
                case 'E':
                case 'G':
                    saved.right = at(kTwipsPerColumn);
                    setAlignment(byte == 'E' ? 1 : 4);
                    positioned = true;
                    break;
                case 'J':
                    saved.right = at(2 * kTwipsPerColumn);
                    saved.alignment = 3;
                    out.putAlign(ParaAlign::Centre);
                    positioned = true;
                    break;
                case 'L':
                    break;
                default:
                    n = n * 16 + static_cast<DWORD>(byte - 0x30);  // wraps on a damaged ruler
                    continue;
            }
            n = 0;
        }
        out.putTabs({tabs.data(), tabCount});
        out.putMargins(kMarginLeft, kMarginRight);
        if (positioned) {
            out.putIndents(saved.left + saved.hanging - kTwipsPerColumn, kRulerRight - saved.right,
                           saved.left - kTwipsPerColumn);
        }
    }

    static WORD spacingOf(int letter) {
        switch (letter) {
            case 'F':
                return 480;
            case 'K':
                return 360;
            case 'M':
                return 120;
            default:
                return 240;
        }
    }

    void setSpacing(WORD spacing) {
        saved.lineSpacing = spacing;
        saved.spacingSent = true;
        out.putSpacing(LineSpacing::Exactly, spacing, 0, 0);
    }

    // Embedded commands: "{(" and a name, read in lower case, that set the pitch, the line pitch or
    // justification.
    void embeddedCommand() {
        const ReaderState start = mark();
        std::array<char, kCommandLookahead> text{};
        for (char& c : text) {
            const int byte = get();
            if (byte < 0) break;
            c = static_cast<char>(byte >= '@' && byte <= 'Z' ? byte + 0x20 : byte);
        }
        backTo(start);
        const std::string_view look(text.data(), text.size());
        if (look.substr(0, 2) != "{(") return;
        const std::string_view name = look.substr(2, 3);
        if ((name == "hor" && look.substr(12, 2) == "_p") || (name == "ver" && look.substr(10, 2) == "_p")) {
            pitch(name == "hor");
        } else if (name == "jus" && look.substr(9, 2) == "_o") {
            if (look[11] == 'n') setAlignment(4);
        }
        if (name == "hor" || name == "ver" || name == "jus") skipPastCommandEnd();
    }

    void pitch(bool horizontal) {
        int byte = get();
        for (; byte >= 0 && (byte < '0' || byte > '9'); byte = get()) {
            if (byte == '|' && peekIs('L')) {
                putBack('|');
                return;
            }
        }
        if (byte < 0) return;
        int value = byte - '0';
        const int second = get();
        if (second >= '0' && second <= '9') {
            value = 10 * value + (second - '0');
        } else {
            putBack(second);
        }
        if (value <= 0 || value > 20) return;
        if (horizontal) {
            saved.height = static_cast<WORD>(240 / value);
            out.putHeight(saved.height);
        } else {
            setSpacing(static_cast<WORD>(1440 / value));
        }
    }

    bool peekIs(int byte) {
        const int next = get();
        putBack(next);
        return next == byte;
    }

    void skipPastCommandEnd() {
        for (int byte = get(); byte >= 0; byte = get()) {
            if (byte == '|' && get() == 'L') return;
        }
    }

    bool records_ = false;  // version 3.0
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::DecDxFilter)
