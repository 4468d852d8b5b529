// RF70TW reads TotalWord documents: lines of code page 437 text in which single control bytes toggle attributes,
// byte 14 ends a paragraph and escapes opened by byte 8 set a font or an indent. Lines beginning "..LAYOUT" or
// "..TWFMT " switch to a numbered layout, other lines beginning ".." are dot commands, and a line beginning
// "..LYT " ends the text. The layouts follow the marker "+++LIFETREE": entries "LYT" and a number, whose ruler
// marks set the margins, the first-line indent and the tab stops in tenths of an inch, and whose items set the
// spacing, justification and font.
#include <algorithm>
#include <array>
#include <string_view>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kTwipsPerColumn = 144;
constexpr LONG kPageWidth = 12240;
constexpr int kLayouts = 1000;
constexpr int kLastLayout = 996;  // a greater number ends the layout block
constexpr int kMaxTabMarks = 30;
constexpr WORD kHidden = 6;
constexpr int kEscape = 8;

constexpr std::string_view kLifeTree = "LIFETREE";
constexpr std::string_view kLayoutSwitch = "..LAYOUT";
constexpr std::string_view kFormatSwitch = "..TWFMT ";
constexpr std::string_view kEndMark = "..LYT ++";
constexpr std::string_view kEndMarkShort = "..LYT ";
constexpr std::string_view kRulerEntry = ";MR";

enum Code : BYTE {
    kHardSpace = 0x00,
    kTab = 0x09,
    kLineFeed = 0x0A,
    kReturn = 0x0D,
    kBold = 0x12,
    kParagraphEnd = 0x14,
    kSoftHyphen = 0x16,
    kRaise = 0x18,
    kLower = 0x19,
    kStrikeout = 0x1C,
    kShadow = 0x1D,
    kUnderline = 0x1F,
};

// Attribute bits, one per flag of the format.
enum Attribute : BYTE {
    kBoldBit = 0x01,
    kStrikeBit = 0x02,
    kUnderlineBit = 0x04,
    kSuperBit = 0x08,
    kSubBit = 0x10,
    kShadowBit = 0x20,
};

// The order in which a step start turns them on, and the order in which a paragraph end turns them off.
constexpr auto kOnOrder = wordproc::attrTable<BYTE>({{kBoldBit, CharAttr::Bold},
                                                     {kStrikeBit, CharAttr::Strikeout},
                                                     {kUnderlineBit, CharAttr::Underline},
                                                     {kSuperBit, CharAttr::Superscript},
                                                     {kSubBit, CharAttr::Subscript},
                                                     {kShadowBit, CharAttr::Shadow}});
constexpr auto kOffOrder = wordproc::attrTable<BYTE>({{kSuperBit, CharAttr::Superscript},
                                                      {kSubBit, CharAttr::Subscript},
                                                      {kUnderlineBit, CharAttr::Underline},
                                                      {kShadowBit, CharAttr::Shadow},
                                                      {kBoldBit, CharAttr::Bold},
                                                      {kStrikeBit, CharAttr::Strikeout}});

struct SaveData {
    long position = 0;
    BYTE attributes = 0;
    WORD layout = 1;
    LONG left = 0;  // twips
    LONG right = 9360;
    bool justified = false;
    ParaAlign alignment = ParaAlign::Left;  // last sent
    WORD font = 0;
    LONG lineSpacing = 240;     // twips
    LONG spacingFactor = 120;   // in 1/120: single spacing
    bool hidden = false;        // the rest of a dot command's line is hidden text
    bool escapeIndent = false;  // an escape set the indents after the layout last did
    LONG escapeTab = 0;
};

struct TabMark {
    LONG position = 0;
    BYTE mark = 0;
};

class TotalWordFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::TotalWord), FormatClass::WordProcessing, "TotalWord"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "14:39:13";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        scanLayouts();
        in.seek(0);
        return OpenResult::Ok;
    }

    // Every step starts from the whole state: margins, spacing, font, the layout in force and what an escape
    // set after it, attributes and alignment.
    void read() {
        paragraphStart_ = true;
        chars_ = 0;
        tabCount_ = 0;
        alignAfterBreak_ = false;
        out.putMargins(0, kPageWidth);
        sendSpacing();
        out.putFontById(saved.font);
        parseLayout(saved.layout);
        if (saved.escapeIndent) sendEscapeIndent();
        kOnOrder.putOn(out, saved.attributes);
        out.putAlign(saved.alignment);
        int b = in.get();
        for (;;) {
            if (paragraphStart_) {
                paragraphStart_ = false;
                if (startParagraph(b) == Flow::Stop) return;
            }
            if (b == kNone) {  // a layout switch ended the paragraph: the next one starts with the next byte
                b = in.get();
                continue;
            }
            pending_ = false;
            if (byte(b) == Flow::Stop) return;
            b = pending_ ? nextByte_ : in.get();
        }
    }

private:
    static constexpr int kNone = -2;

    // The layout block: the offset of every entry's ruler.
    void scanLayouts() {
        entries_.fill(0);
        in.seek(0);
        if (!findLifeTree()) return;
        for (;;) {
            if (!findEntry()) return;
            in.get();
            const int number = readLayoutNumber();
            std::array<char, 3> kind{};
            for (char& c : kind) c = static_cast<char>(in.get());
            if (number > kLastLayout) return;
            if (std::string_view(kind.data(), kind.size()) == kRulerEntry) {
                entries_[number] = in.tell();
            } else if (entries_[number] == 0) {
                entries_[number] = entries_[1];
            }
        }
    }

    bool findLifeTree() {
        int pluses = 0;
        for (;;) {
            const int c = in.get();
            if (c < 0) return false;
            pluses = c == '+' ? pluses + 1 : 0;
            if (pluses < 3) continue;
            std::array<char, 8> word{};
            for (char& w : word) w = static_cast<char>(in.get());
            if (std::string_view(word.data(), word.size()) == kLifeTree) return true;
            pluses = 0;
        }
    }

    // Reads up to and through the next "LYT"; false at the end of the file or at byte 1A.
    bool findEntry() {
        constexpr std::string_view kLyt = "LYT";
        std::size_t matched = 0;
        for (;;) {
            const int c = in.get();
            if (c < 0 || c == 0x1A) return false;
            matched = c == kLyt[matched] ? matched + 1 : 0;
            if (matched == kLyt.size()) return true;
        }
    }

    int readLayoutNumber() {
        int number = 0;
        bool digits = true;
        for (int i = 0; i < 3; ++i) {
            const int c = in.get();
            if (digits && c >= '0' && c <= '9') {
                number = number * 10 + (c - '0');
            } else {
                digits = false;
            }
        }
        return number;
    }

    // The layout's ruler and items, read where its entry stands. Its indents and tab stops are sent whether its
    // ruler names them or not, so that what holds after a switch is what a step restored there starts from; a
    // layout without an entry has no stops and changes nothing else.
    void parseLayout(WORD number) {
        firstLine_ = 0;
        tabs_ = {};
        tabCountInLayout_ = 0;
        const long entry = number < kLayouts ? entries_[number] : 0;
        if (entry != 0) {
            const long back = in.tell();
            in.seek(entry);
            readRuler();
            readItems();
            in.seek(back);
        }
        out.putIndents(saved.left, kPageWidth - saved.right, saved.left + firstLine_);
        sendTabs();
    }

    void readRuler() {
        for (;;) {
            const int c = in.get();
            if (c < 0 || c == '\r' || tabCountInLayout_ >= kMaxTabMarks) return;
            if (std::string_view("\\#/@+<!,.").find(static_cast<char>(c)) == std::string_view::npos) continue;
            const LONG value = markValue();
            switch (c) {
                case '#':
                    firstLine_ = value;
                    break;
                case '\\':
                    saved.left = value - kTwipsPerColumn;
                    break;
                case '/':
                    saved.right = value;
                    break;
                case '@':
                    break;
                default:
                    tabs_[tabCountInLayout_++] = {value, static_cast<BYTE>(c)};
                    break;
            }
        }
    }

    // Two upper-case hexadecimal digits after a mark, and a byte behind them: a column.
    LONG markValue() {
        int value = 0;
        int digits = 0;
        for (; digits < 2; ++digits) {
            const int c = in.get();
            if (c < 0 || c == ';') break;
            value = value * 16 + hexDigit(c);
        }
        if (digits == 2) in.get();
        return static_cast<SHORT>(value * kTwipsPerColumn);
    }

    static int hexDigit(int c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    }

    enum class SpacingMode { Undecided, Lines, Distance };

    // Items separated by ";" up to a carriage return at an item's start.
    void readItems() {
        SpacingMode mode = SpacingMode::Undecided;
        bool justifyItem = false, font = false, spacing = false;
        for (;;) {
            const int c = in.get();
            if (c < 0 || c == '\r') break;
            if (c == ';') continue;
            const int second = in.get();
            int tested = second;
            if (c == 'F') {
                if (second == 'J') {
                    justifyItem = true;
                    tested = in.get();
                    justify(tested);
                } else if (second == 'D') {
                    tested = in.get();
                    mode = tested == 't' ? SpacingMode::Distance : SpacingMode::Lines;
                } else {
                    continue;  // the item ends with the byte after the F
                }
            } else if (c == 'B' && second == 'L') {
                const long number = readNumber();
                if (mode != SpacingMode::Lines && number != 0) {
                    saved.lineSpacing = static_cast<LONG>(288000 / number);
                    spacing = true;
                }
            } else if (c == 'L' && second == 'D') {
                const long number = readNumber();
                if (mode != SpacingMode::Distance && number != 0) {
                    saved.lineSpacing = static_cast<LONG>(144000 / number);
                    spacing = true;
                }
            } else if (c == 'R' && second == 'P') {
                const long number = readNumber();
                if (number < 2000) {
                    saved.spacingFactor = static_cast<LONG>((number + 100) * 12 / 10);
                    spacing = true;
                }
            } else if (c == 'T' && second == 'S') {
                saved.font = static_cast<WORD>(readNumber() / 100);
                font = true;
            } else if (c != 'B' && c != 'L' && c != 'R' && c != 'T') {
                tested = c;  // an unknown item: passed over to its ";"
                if (second == ';') continue;
                tested = second;
            }
            if (tested != ';') skipPast(';');
        }
        if (font) out.putFontById(saved.font);
        if (spacing) sendSpacing();
        if (!justifyItem && saved.justified) {
            saved.justified = false;
            saved.alignment = ParaAlign::Left;
            out.putAlign(ParaAlign::Left);
        }
    }

    void justify(int flag) {
        if (flag == 't' && !saved.justified) {
            saved.justified = true;
            sendAlignment(ParaAlign::Justify);
        } else if (flag == 'f' && saved.justified) {
            saved.justified = false;
            sendAlignment(ParaAlign::Left);
        }
    }

    void sendAlignment(ParaAlign align) {
        if (saved.alignment != align) out.putAlign(align);
        saved.alignment = align;
    }

    void skipPast(int stop) {
        for (int c = in.get(); c >= 0 && c != stop; c = in.get()) {
        }
    }

    // A number in hundredths: digits, a point and two more digits; signs are passed over. The byte that ends it
    // is taken, but for a ";".
    long readNumber() {
        long whole = 0, fraction = 0;
        int decimals = -1;
        for (;;) {
            const int c = in.get();
            if (c >= '0' && c <= '9') {
                if (decimals < 0) {
                    whole = std::min(whole * 10 + (c - '0'), 1'000'000L);
                } else if (decimals < 2) {
                    fraction += (c - '0') * (decimals == 0 ? 10 : 1);
                    ++decimals;
                }
            } else if (c == '.') {
                if (decimals < 0) decimals = 0;
            } else if (c != '+' && c != '-') {
                if (c == ';') in.unget();
                return whole * 100 + fraction;
            }
        }
    }

    void sendSpacing() const {
        out.putSpacing(LineSpacing::Exactly, saved.lineSpacing * saved.spacingFactor / 120, 0, 0);
    }

    void sendTabs() const {
        out.startTabs();
        for (int i = 0; i < tabCountInLayout_; ++i) {
            const TabMark& t = tabs_[i];
            TabType type = TabType::Left;
            WORD align = 0;
            switch (t.mark) {
                case '<':
                    type = TabType::Right;
                    break;
                case '!':
                    type = TabType::Centre;
                    break;
                case ',':
                case '.':
                    type = TabType::Character;
                    align = t.mark;
                    break;
                default:
                    break;
            }
            out.putTab({type, align, 0, t.position});
        }
        out.endTabs();
    }

    // The indent an escape sets: the left edge at the tab mark the line's tabs have reached.
    void sendEscapeIndent() const {
        out.putIndents(saved.left + saved.escapeTab, kPageWidth - saved.right, saved.left + firstLine_);
    }

    // Paragraph starts: blanks that lie inside the indents are dropped, then the line start.
    Flow startParagraph(int& b) {
        for (int k = 0; b == ' '; ++k) {
            const DWORD at = static_cast<DWORD>(k) * kTwipsPerColumn;
            if (at > static_cast<DWORD>(saved.left) && static_cast<LONG>(at) > firstLine_) out.putChar(' ');
            b = in.get();
        }
        return startLine(b);
    }

    // A line may switch the layout, end the text or hold a dot command.
    Flow startLine(int& b) {
        if (b != '.') return Flow::Continue;
        const long after = in.tell();
        std::array<char, 8> line{'.'};
        for (std::size_t i = 1; i < line.size(); ++i) line[i] = static_cast<char>(in.get());
        const std::string_view text(line.data(), line.size());
        if (text == kLayoutSwitch || text == kFormatSwitch) return switchLayout(text, b);
        if (text == kEndMark || text.substr(0, kEndMarkShort.size()) == kEndMarkShort) {
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        }
        in.seek(after);
        dotLine(b);
        return Flow::Continue;
    }

    void dotLine(int& b) {
        if (in.peek() != '.') return;
        in.get();
        if (dotCommand()) saved.hidden = true;
        b = in.get();
    }

    // The switch line is hidden, and its paragraph ends; the next paragraph starts in the new layout.
    Flow switchLayout(std::string_view keyword, int& b) {
        for (const char c : keyword) out.putCharX(static_cast<BYTE>(c), kHidden);
        int number = 0;
        for (int i = 0; i < 3; ++i) {
            const int c = in.get();
            if (c <= 0) break;
            out.putCharX(static_cast<WORD>(c), kHidden);
            if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
        }
        skipPast('\n');
        saved.layout = static_cast<WORD>(number);
        saved.escapeIndent = false;  // the new layout's indents hold from the next paragraph
        paragraphStart_ = true;
        chars_ = 0;
        tabCount_ = 0;
        b = kNone;
        if (endBreak() == Flow::Stop) return Flow::Stop;
        parseLayout(saved.layout);
        return Flow::Continue;
    }

    // After the two dots; true when the rest of the line is hidden.
    bool dotCommand() {
        out.putCharX('.', kHidden);
        out.putCharX('.', kHidden);
        const int c = in.get();
        if (c < 0) return true;
        out.putCharX(static_cast<WORD>(c), kHidden);
        if (c == '.') {
            for (int i = 0; i < 8; ++i) {
                const int h = in.get();
                if (h < 0) break;
                out.putCharX(static_cast<WORD>(h), kHidden);
            }
            return false;
        }
        const int upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        if (upper == 'H') return !headerOrFooter("EAD");
        if (upper == 'F') return !headerOrFooter("OOT");
        if (upper == 'P') {
            if (matchHidden("AGE")) out.putSpecial(SpecialChar::HardPageBreak);
            return true;
        }
        return true;
    }

    // The rest of a command word, each letter in either case; a letter that does not match is not shown.
    bool matchHidden(std::string_view rest) {
        for (const char want : rest) {
            const int c = in.get();
            const int upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
            if (upper != want) return false;
            out.putCharX(static_cast<WORD>(c), kHidden);
        }
        return true;
    }

    // "..HEAD" or "..FOOT", a number, then E or O and an alignment letter. The text stays in the body; a
    // centred or right-aligned one holds for its own paragraph only.
    bool headerOrFooter(std::string_view rest) {
        if (!matchHidden(rest)) return false;
        int c = in.get();
        while (c >= '0' && c <= '9') {
            out.putCharX(static_cast<WORD>(c), kHidden);
            c = in.get();
        }
        if (c < 0) return true;
        out.putCharX(static_cast<WORD>(c), kHidden);
        if (c != 'E' && c != 'e' && c != 'O' && c != 'o') return true;
        const int a = in.get();
        const int upper = a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a;
        ParaAlign align = ParaAlign::Left;
        if (upper == 'A' || upper == 'C' || upper == 'L' || upper == 'M' || upper == 'R') {
            out.putCharX(static_cast<WORD>(a), kHidden);
            if (upper == 'C') align = ParaAlign::Centre;
            if (upper == 'R') align = ParaAlign::Right;
        } else if (a >= 0) {
            in.unget();
        }
        out.putAlign(align);
        alignAfterBreak_ = true;
        return true;
    }

    // Bytes of the text.
    Flow byte(int b) {
        if (b < 0) {
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        }
        if (b >= 0x20) {
            if (saved.hidden) {
                out.putCharX(static_cast<WORD>(b), kHidden);
            } else {
                out.putChar(static_cast<WORD>(b));
            }
            ++chars_;
            return Flow::Continue;
        }
        switch (b) {
            case kHardSpace:
                out.putSpecial(SpecialChar::HardSpace);
                break;
            case kEscape:
                escape();
                break;
            case kTab:
                ++tabCount_;
                out.putSpecial(SpecialChar::Tab);
                break;
            case kLineFeed:
                return lineFeed();
            case kReturn:
                saved.hidden = false;
                break;
            case kBold:
                toggle(kBoldBit, CharAttr::Bold);
                break;
            case kParagraphEnd:
                return paragraphEnd();
            case kSoftHyphen:
                out.putSpecial(SpecialChar::OptionalHyphen, 2);
                break;
            case kRaise:
                shift(kSubBit, kSuperBit, CharAttr::Subscript, CharAttr::Superscript);
                break;
            case kLower:
                shift(kSuperBit, kSubBit, CharAttr::Superscript, CharAttr::Subscript);
                break;
            case kStrikeout:
                toggle(kStrikeBit, CharAttr::Strikeout);
                break;
            case kShadow:
                toggle(kShadowBit, CharAttr::Shadow);
                break;
            case kUnderline:
                toggle(kUnderlineBit, CharAttr::Underline);
                break;
            default:
                break;
        }
        return Flow::Continue;
    }

    void toggle(Attribute bit, CharAttr attr) {
        saved.attributes ^= bit;
        out.putAttr(attr, (saved.attributes & bit) != 0);
    }

    // Raising ends a lowered run first, then a raised one, else starts one; lowering likewise.
    void shift(Attribute other, Attribute self, CharAttr otherAttr, CharAttr selfAttr) {
        if (saved.attributes & other) {
            saved.attributes &= static_cast<BYTE>(~other);
            out.putAttr(otherAttr, false);
        } else if (saved.attributes & self) {
            saved.attributes &= static_cast<BYTE>(~self);
            out.putAttr(selfAttr, false);
        } else {
            saved.attributes |= self;
            out.putAttr(selfAttr, true);
        }
    }

    // 8 4 3: an indent to the tab mark reached; 8 5 2 f 5: font f. Either way up to the next 8.
    void escape() {
        const int first = in.get();
        if (first == 4 && in.get() == 3) {
            const int k = tabCount_;
            saved.escapeTab = k >= 1 && k <= tabCountInLayout_ ? tabs_[k - 1].position : 0;
            saved.escapeIndent = true;
            sendEscapeIndent();
        } else if (first == 5 && in.get() == 2) {
            const int font = in.get();
            if (font >= 0 && in.get() == 5) {
                saved.font = static_cast<WORD>(font);
                out.putFontById(saved.font);
            }
        }
        skipPast(kEscape);
    }

    // A line feed joins lines with a blank; at a paragraph's start it ends an empty paragraph.
    Flow lineFeed() {
        tabCount_ = 0;
        if (chars_ == 0) {
            paragraphStart_ = true;
            return endBreak();
        }
        out.putChar(' ');
        int b = in.get();
        while (b == ' ') b = in.get();
        if (startLine(b) == Flow::Stop) return Flow::Stop;
        pending_ = true;
        nextByte_ = b;
        return Flow::Continue;
    }

    Flow paragraphEnd() {
        paragraphStart_ = true;
        tabCount_ = 0;
        saved.hidden = false;
        in.get();
        in.get();
        kOffOrder.clear(out, saved.attributes);
        return endBreak();
    }

    // A paragraph break; the alignment a header line set lasts for its paragraph alone.
    Flow endBreak() {
        chars_ = 0;
        const Flow flow = out.putBreak(BreakType::Paragraph);
        if (alignAfterBreak_) {
            alignAfterBreak_ = false;
            out.putAlign(saved.alignment);
        }
        return flow;
    }

    std::array<long, kLayouts> entries_{};
    std::array<TabMark, kMaxTabMarks> tabs_{};
    int tabCountInLayout_ = 0;
    LONG firstLine_ = 0;
    bool paragraphStart_ = true;
    bool pending_ = false;
    int nextByte_ = 0;
    long chars_ = 0;
    int tabCount_ = 0;
    bool alignAfterBreak_ = false;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::TotalWordFilter)
