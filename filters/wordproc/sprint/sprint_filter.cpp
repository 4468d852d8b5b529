// RF70SPT reads Sprint documents: text in code page 437 in which single control bytes turn attributes on (kept on
// a small stack that one byte ends), mark tabs, tabs aligned on a character, hidden text, page breaks and
// paragraph ends. Byte 11 starts a format line of letter commands up to its line feed: margins (L, R), the
// indent (I), alignment (J), tab stops (T) and line spacing ("spacing"), all in columns of 144 twips.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kTwipsPerColumn = 144;
constexpr LONG kPageRight = 9360;
constexpr std::size_t kTabs = 30;
constexpr std::size_t kStackDepth = 8;
constexpr WORD kHiddenFlags = 0x02 | kHiddenChar;

enum Code : BYTE {
    kBold = 2,
    kItalic = 5,
    kAlignedTab = 6,
    kTab = 9,
    kFormatLine = 11,
    kPageBreak = 12,
    kParagraphEnd = 13,
    kEndAttribute = 14,
    kHidden = 15,
    kRaise = 17,
    kLower = 19,
    kUnderline = 21,
    kWordUnderline = 23,
    kStrikeout = 24,
    kHardSpace = 28,
    kSoftHyphen = 30,
    kSpace = 31,
};

// The attributes the save data keeps, in the order the end-attribute byte looks at them.
enum Flag : std::size_t {
    kBoldFlag,
    kItalicFlag,
    kUnderlineFlag,
    kWordUnderlineFlag,
    kStrikeFlag,
    kSuperFlag,
    kSubFlag
};
constexpr std::array<CharAttr, 7> kFlagAttrs = {CharAttr::Bold,          CharAttr::Italic,    CharAttr::Underline,
                                                CharAttr::WordUnderline, CharAttr::Strikeout, CharAttr::Superscript,
                                                CharAttr::Subscript};

struct SaveData {
    long position = 0;
    long formatLine = -1;  // just after the byte 11 of the format line in force; -1 before any
    std::array<bool, 7> flags{};
    bool hidden = false;
    BYTE alignment = 1;
    std::array<BYTE, kStackDepth> stack{};  // stream-output codes of the attributes, in the order turned on
    WORD depth = 0;
    WORD tabIndex = 0;
    WORD lineSpacing = 240;
    LONG indent = 0;
    std::array<BYTE, kTabs> alignOn{};  // by stop: 0 a plain stop, else the character an aligned tab lines up on
};

// What a format line sets beside the save data, read again at every step.
struct Layout {
    LONG left = 0;
    LONG right = kPageRight;
    std::array<LONG, kTabs> tabs{};  // columns
};

class SprintFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Sprint), FormatClass::WordProcessing, "Sprint"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "14:36:58";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(0);
        return OpenResult::Ok;
    }

    void read() {
        fieldOpen_ = false;
        tabWritten_ = false;
        out.putMargins(0, kPageRight);  // margins act through the indents alone
        if (saved.formatLine < 0) {
            defaultLayout();
        } else {
            const long at = in.tell();
            in.seek(saved.formatLine);
            replaying_ = true;  // its bytes were kept as hidden characters where it stands
            const Flow flow = readFormatLine();
            replaying_ = false;
            if (flow == Flow::Stop) return;
            in.seek(at);
        }
        out.putAlign(static_cast<ParaAlign>(saved.alignment));
        for (std::size_t i = 0; i < kFlagAttrs.size(); ++i) {
            if (saved.flags[i]) out.putAttr(kFlagAttrs[i], true);
        }
        while (readByte() == Flow::Continue) {
        }
    }

private:
    void defaultLayout() {
        layout_ = {};
        for (std::size_t i = 0; i < kTabs; ++i) layout_.tabs[i] = static_cast<LONG>(5 * (i + 1));
        sendTabs();
        out.putAlign(ParaAlign::Left);
        out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
    }

    Flow readByte() {
        const int byte = in.get();
        if (byte < 0) {
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        }
        if (byte >= 0x20) {
            if (saved.hidden) {
                out.putCharX(static_cast<WORD>(byte), kHiddenFlags);
            } else {
                out.putChar(static_cast<WORD>(byte));
            }
            return Flow::Continue;
        }
        return control(byte);
    }

    Flow control(int byte) {
        switch (byte) {
            case kBold:
                turnOn(kBoldFlag);
                break;
            case kItalic:
                turnOn(kItalicFlag);
                break;
            case kUnderline:
                turnOn(kUnderlineFlag);
                break;
            case kWordUnderline:
                turnOn(kWordUnderlineFlag);
                break;
            case kStrikeout:
                turnOn(kStrikeFlag);
                break;
            case kRaise:
                shift(kSuperFlag, kSubFlag);
                break;
            case kLower:
                shift(kSubFlag, kSuperFlag);
                break;
            case kEndAttribute:
                endAttribute();
                break;
            case kHidden:
                saved.hidden = true;
                break;
            case kAlignedTab:
                alignedTab();
                break;
            case kTab:
                if (!tabWritten_) out.putSpecial(SpecialChar::Tab);
                tabWritten_ = false;
                break;
            case kFormatLine: {
                saved.formatLine = in.tell();
                if (readFormatLine() == Flow::Stop) return Flow::Stop;
                return out.putBreak(BreakType::Paragraph);
            }
            case kPageBreak:
                out.putSpecial(SpecialChar::HardPageBreak);
                break;
            case kParagraphEnd:
                saved.tabIndex = 0;
                return out.putBreak(BreakType::Paragraph);
            case kHardSpace:
                out.putSpecial(SpecialChar::HardSpace);
                break;
            case kSoftHyphen:
                out.putSpecial(SpecialChar::OptionalHyphen);
                break;
            case kSpace:
                out.putChar(' ');
                break;
            default:
                break;  // other control bytes, the line feed among them
        }
        return Flow::Continue;
    }

    // Attributes.
    void push(CharAttr attr) {
        if (saved.depth < kStackDepth) saved.stack[saved.depth++] = static_cast<BYTE>(attr);
    }

    void turnOn(Flag flag) {
        if (!saved.flags[flag]) {
            saved.flags[flag] = true;
            out.putAttr(kFlagAttrs[flag], true);
        }
        push(kFlagAttrs[flag]);
    }

    // A raise ends a superscript, stops at a subscript, or begins a subscript; a lowering is its mirror.
    void shift(Flag ends, Flag stops) {
        const Flag begins = stops;
        if (saved.flags[ends]) {
            saved.flags[ends] = false;
            out.putAttr(kFlagAttrs[ends], false);
            if (saved.depth > 0) --saved.depth;
        } else if (!saved.flags[stops]) {
            saved.flags[begins] = true;
            out.putAttr(kFlagAttrs[begins], true);
            push(kFlagAttrs[begins]);
        }
    }

    // Ends hidden text, or the attribute on top of the stack, whose flag goes with it.
    void endAttribute() {
        if (saved.hidden) {
            saved.hidden = false;
            return;
        }
        if (saved.depth == 0) return;
        if (std::none_of(saved.flags.begin(), saved.flags.end(), [](bool on) { return on; })) {
            saved.depth = 0;
            return;
        }
        const auto attr = static_cast<CharAttr>(saved.stack[--saved.depth]);
        out.putAttr(attr, false);
        for (std::size_t i = 0; i < kFlagAttrs.size(); ++i) {
            if (kFlagAttrs[i] == attr) saved.flags[i] = false;
        }
    }

    // An aligned tab: the field from this 6 to the next holds a 9 and the character that the tab aligns on. The
    // 6 that closes the field does nothing.
    void alignedTab() {
        if (fieldOpen_) {
            fieldOpen_ = false;
            return;
        }
        fieldOpen_ = true;
        const long at = in.tell();
        bool pending = false, marked = false;
        for (int byte = in.get(); byte >= 0 && byte != kAlignedTab; byte = in.get()) {
            if (byte != kTab || pending) continue;
            const int character = in.get();
            if (saved.tabIndex < kTabs && character > 0) {
                marked = saved.alignOn[saved.tabIndex] != character;
                saved.alignOn[saved.tabIndex] = static_cast<BYTE>(character);
            }
            ++saved.tabIndex;
            pending = true;
            if (character == kAlignedTab) break;
        }
        in.seek(at);
        if (marked) sendTabs();
        if (pending) {
            out.putSpecial(SpecialChar::Tab);
            tabWritten_ = true;
        }
    }

    void sendTabs() const {
        out.startTabs();
        for (std::size_t i = 0; i < kTabs; ++i) {
            const BYTE on = saved.alignOn[i];
            out.putTab({on ? TabType::Character : TabType::Left, on, on ? WORD{' '} : WORD{0},
                        layout_.tabs[i] * kTwipsPerColumn});
        }
        out.endTabs();
    }

    // The format line, up to its line feed; its bytes are kept as hidden characters.
    Flow readFormatLine() {
        layout_ = {};
        bool sawLeft = false, sawRight = false, sawIndent = false, sawTabs = false, sawAlign = false;
        for (;;) {
            const int byte = in.get();
            if (byte < 0) {
                if (out.putBreak(BreakType::EndOfFile) == Flow::Stop) return Flow::Stop;
                break;
            }
            if (byte == '\n') break;
            hide(byte);
            switch (byte) {
                case 'I':
                    saved.indent = number().value_or(0) * kTwipsPerColumn;
                    sawIndent = true;
                    sendIndents(saved.indent);
                    break;
                case 'L':
                    if (const auto n = number()) layout_.left = *n * kTwipsPerColumn, sawLeft = true;
                    break;
                case 'R':
                    if (const auto n = number()) layout_.right = *n * kTwipsPerColumn, sawRight = true;
                    break;
                case 'J':
                    justify();
                    sawAlign = true;
                    break;
                case 'T':
                    readTabs();
                    sawTabs = true;
                    break;
                case 's':
                case 'S':
                    lineSpacing();
                    break;
                case kSpace:
                    if (!replaying_) out.putCharX(' ', 0x02);
                    break;
                default:
                    break;
            }
        }
        endFormatLine(sawLeft, sawRight, sawIndent, sawTabs, sawAlign);
        return Flow::Continue;
    }

    void endFormatLine(bool sawLeft, bool sawRight, bool sawIndent, bool sawTabs, bool sawAlign) {
        if (!sawRight) layout_.right = kPageRight;
        if (!sawLeft) layout_.left = 0;
        out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
        if (!sawIndent && saved.indent != 0) {
            saved.indent = 0;
            sendIndents(0);
        }
        if (!sawTabs) {
            for (std::size_t i = 0; i < kTabs; ++i) layout_.tabs[i] = static_cast<LONG>(5 * (i + 1));
        }
        if (!replaying_) saved.alignOn = {};  // marks made since the line was first read stay
        sendTabs();
        if (!sawAlign && saved.alignment != 1) {
            saved.alignment = 1;
            out.putAlign(ParaAlign::Left);
        }
    }

    void sendIndents(LONG firstLine) const { out.putIndents(layout_.left, kPageRight - layout_.right, firstLine); }

    void hide(int byte) const {
        if (byte >= 0x20 && !replaying_) out.putCharX(static_cast<WORD>(byte), kHiddenFlags);
    }

    // At most three digits; other bytes in it are passed over, and ',', a carriage return or the end of the file
    // end it. Nothing when it has no digits.
    std::optional<LONG> number() {
        std::optional<LONG> value;
        int digits = 0;
        for (int byte = in.get(); byte >= 0 && byte != '\r'; byte = in.get()) {
            hide(byte);
            if (byte == ',') break;
            if (byte >= '0' && byte <= '9' && digits < 3) {
                value = value.value_or(0) * 10 + (byte - '0');
                ++digits;
            }
        }
        return value;
    }

    void justify() {
        const int next = in.get();
        if (next != ' ') {
            saved.alignment = static_cast<BYTE>(ParaAlign::Justify);
            out.putAlign(ParaAlign::Justify);
            if (next == '\n') in.unget();  // the byte after J is taken, but for the line's end
            return;
        }
        const int kind = in.get();
        const BYTE wanted = kind == 'R' ? 2 : kind == 'C' ? 3 : 0;
        if (wanted != 0 && wanted != saved.alignment) {
            saved.alignment = wanted;
            out.putAlign(static_cast<ParaAlign>(wanted));
        }
    }

    // Columns separated by blanks; the stops after the last go on at the step between the last two.
    void readTabs() {
        std::size_t count = 0;
        LONG value = 0;
        bool inValue = false;
        for (int byte = in.get(); byte >= 0; byte = in.get()) {
            hide(byte);
            const bool ends = byte == ',' || byte == '\r';
            if (byte >= '0' && byte <= '9') {
                value = std::min<LONG>(value * 10 + (byte - '0'), 999);
                inValue = true;
            } else if (inValue && (byte == ' ' || ends)) {
                if (count < kTabs) layout_.tabs[count++] = value;
                value = 0;
                inValue = false;
            }
            if (ends) break;
        }
        const LONG interval = count >= 2   ? layout_.tabs[count - 1] - layout_.tabs[count - 2]
                              : count == 1 ? layout_.tabs[0]
                                           : 5;
        for (std::size_t i = count; i < kTabs; ++i) layout_.tabs[i] = (i ? layout_.tabs[i - 1] : 0) + interval;
    }

    // "spacing", then a whole number and its unit.
    void lineSpacing() {
        for (const char c : std::string_view("pacing")) {
            const int byte = in.get();
            hide(byte);
            if (byte != c) return;
        }
        int byte = in.get();
        while (byte == ' ') byte = (hide(byte), in.get());
        long n = 0;
        while (byte >= '0' && byte <= '9') {
            hide(byte);
            n = std::min(n * 10 + (byte - '0'), 9999L);
            byte = in.get();
        }
        std::array<char, 2> unit{'l', 'i'};
        for (int i = 0; i < 22 && byte >= 0 && byte != '\r' && byte != ',' && byte != ' '; ++i, byte = in.get()) {
            hide(byte);
            if (i < 2) unit[static_cast<std::size_t>(i)] = static_cast<char>(byte);
            if (i == 0) unit[1] = '\0';
        }
        if (byte >= 0) in.unget();
        saved.lineSpacing = static_cast<WORD>(std::min<long>(spacingOf(n, std::string_view(unit.data(), 2)), 0xFFFF));
    }

    static long spacingOf(long n, std::string_view unit) {
        if (unit == "po" || unit == "pt") return 20 * n;
        if (unit == "li" || unit == "pi") return 240 * n;
        if (unit == "in") return 1440 * n;
        if (unit == "cm") return 100 * n * 720 / 127;
        if (unit == "mm") return 100 * n * 720 / 1270;
        return 240;
    }

    Layout layout_;
    bool fieldOpen_ = false;   // an aligned tab's field is open, up to its closing 6
    bool tabWritten_ = false;  // the aligned tab of the field wrote the tab that its 9 stands for
    bool replaying_ = false;   // the format line in force is read again at a step's start
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::SprintFilter)
