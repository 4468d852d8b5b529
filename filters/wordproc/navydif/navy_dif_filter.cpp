// RF70DIF reads Navy DIF documents: text in code page 437 whose formatting is carried by escape sequences. Line
// ends in the file mean nothing; ESC E ends a paragraph. Control sequences ESC [ ... with a final byte set
// attributes ('m'), margins and indents in character columns ('$' with '@', 'A' and 'F'), the line unit
// ('$' with '\'), centring (SP F), special characters and tab rulers: numbers separated by ';', closed by 'N'
// for plain stops or 'G' for decimal ones.
#include <algorithm>
#include <array>
#include <optional>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kPageWidth = 10800;
constexpr std::size_t kMaxTabs = 99;
constexpr int kEscape = 0x1B;

struct SaveData {
    long position = 0;
    long plainRuler = 0;    // just after the '[' of the ruler in force, when it is a plain one; 0 when not
    long decimalRuler = 0;  // the same for a decimal one
    LONG lineUnit = 120;    // the line spacing is two units
    LONG leftMargin = 0;
    LONG temporaryIndent = 0;
    LONG rightMargin = 10080;
    WORD columnUnit = 144;  // twips a character column
    bool bold = false;
    bool strikeout = false;
    bool italic = false;
};

enum class RulerKind { Plain, Decimal };

// What a control sequence holds: its first byte, the value its digits give (if any) and its final byte.
struct ControlSequence {
    int firstCode = 0;  // the first byte less '/', which two forms read as a number
    std::optional<int> value;
    int final = -1;
};

// The attributes a step sends, in this order.
constexpr wordproc::AttrOf<SaveData> kAttributes[] = {
    {CharAttr::Bold, [](const SaveData& s) { return s.bold; }},
    {CharAttr::Strikeout, [](const SaveData& s) { return s.strikeout; }},
    {CharAttr::Italic, [](const SaveData& s) { return s.italic; }},
};

class NavyDifFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::NavyDIF), FormatClass::WordProcessing, "Navy DIF"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:21:44";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(0);
        return OpenResult::Ok;
    }

    void read() {
        wordproc::putAttrsOn<SaveData>(out, kAttributes, saved);
        out.putSpacing(LineSpacing::Exactly, 2 * saved.lineUnit, 0, 0);
        out.putMargins(0, kPageWidth);
        out.putAlign(ParaAlign::Left);
        sendIndents();
        const long start = in.tell();  // where the step begins: a reader that just reads on never restores
        replayRuler();
        in.seek(start);
        centring_ = centringEnds_ = false;
        while (readByte() == Flow::Continue) {
        }
    }

private:
    Flow readByte() {
        const int byte = in.get();
        if (byte < 0) {
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        }
        if (byte == kEscape) return escape();
        if (byte == ' ') {
            if (centring_) out.putAlign(ParaAlign::Centre);
            out.putChar(' ');
        } else if (byte == '\t') {
            out.putSpecial(SpecialChar::Tab);
        } else if (byte > ' ') {
            out.putChar(static_cast<WORD>(byte));
        }
        return Flow::Continue;
    }

    Flow escape() {
        const int kind = in.get();
        if (kind == 'E') return endParagraph();
        if (kind == '[') controlSequence();
        return Flow::Continue;
    }

    // The paragraph's end: a temporary indent and centring last for their paragraph alone. The indent is taken
    // back before the break, where a reader may take the position, and sent again after it.
    Flow endParagraph() {
        const bool indented = saved.temporaryIndent != 0;
        const bool wasCentred = centring_ || centringEnds_;
        saved.temporaryIndent = 0;
        centring_ = centringEnds_ = false;
        const Flow flow = out.putBreak(BreakType::Paragraph);
        if (flow == Flow::Stop) return flow;
        if (wasCentred) out.putAlign(ParaAlign::Left);
        if (indented) sendIndents();
        return flow;
    }

    void sendIndents() const {
        const LONG indent = std::max<LONG>(std::max(saved.leftMargin, saved.temporaryIndent), 0);
        out.putIndents(indent, kPageWidth - saved.rightMargin, indent);
    }

    // Control sequences.
    void controlSequence() {
        const long start = in.tell();
        const ControlSequence sequence = readSequence();
        if (!sequence.value) {
            shortForm(sequence);
            return;
        }
        const int value = *sequence.value;
        switch (sequence.final) {
            case 'm':
                attribute(value);
                break;
            case ' ':
                if (in.get() == 'F') toggleCentring();
                break;
            case '$':
                measure(value, sequence.firstCode);
                break;
            case ';':
                readRuler(value, start, false);
                break;
            default:
                break;
        }
    }

    // The first byte, then one to three digits and the final byte. Two digits before 'm' are two hexadecimal
    // ones, as the attribute codes are written.
    ControlSequence readSequence() {
        ControlSequence sequence;
        int byte = in.get();
        sequence.firstCode = byte - '/';
        while (byte == '0') byte = in.get();
        if (!isDigit(byte)) {
            sequence.final = byte;
            return sequence;
        }
        const int d1 = byte - '0';
        const int b2 = in.get();
        if (!isDigit(b2)) {
            sequence.value = d1;
            sequence.final = b2;
            return sequence;
        }
        const int d2 = b2 - '0';
        const int b3 = in.get();
        if (b3 == 'm') {
            sequence.value = d1 * 16 + d2;
            sequence.final = 'm';
        } else if (isDigit(b3)) {
            sequence.value = d1 * 100 + d2 * 10 + (b3 - '0');
            sequence.final = in.get();
        } else {
            sequence.value = d1 * 10 + d2;
            sequence.final = b3;
        }
        return sequence;
    }

    static bool isDigit(int byte) { return byte >= '0' && byte <= '9'; }

    // The forms without digits: centring, the narrow column unit and special characters.
    void shortForm(const ControlSequence& sequence) {
        const int next = sequence.final == ' ' || sequence.final == '$' ? in.get() : -1;
        if (sequence.final == ' ') {
            if (next == 'F') toggleCentring();
            if (next == 'K' && sequence.firstCode == 1) saved.columnUnit = 120;
            return;
        }
        if (sequence.final != '$') return;
        switch (next) {
            case 'H':
                out.putSpecial(SpecialChar::HardSpace);
                break;
            case 'I':
                out.putSpecial(SpecialChar::HardHyphen);
                break;
            case 'a':
                out.putSpecial(SpecialChar::OptionalHyphen);
                break;
            case '`':
                out.putSpecial(SpecialChar::Tab);
                break;
            default:
                break;
        }
    }

    // A second toggle ends the centring at the paragraph's end.
    void toggleCentring() {
        if (centring_) {
            centringEnds_ = true;
            return;
        }
        centring_ = true;
        out.putAlign(ParaAlign::Centre);
    }

    void attribute(int code) {
        switch (code) {
            case 0x01:
                setAttribute(saved.bold, CharAttr::Bold, true);
                break;
            case 0x22:
                setAttribute(saved.bold, CharAttr::Bold, false);
                break;
            case 0x04:
                setAttribute(saved.italic, CharAttr::Italic, true);
                break;
            case 0x24:
                setAttribute(saved.italic, CharAttr::Italic, false);
                break;
            case 0x09:
                setAttribute(saved.strikeout, CharAttr::Strikeout, true);
                break;
            case 0x29:
                setAttribute(saved.strikeout, CharAttr::Strikeout, false);
                break;
            default:
                break;
        }
    }

    void setAttribute(bool& flag, CharAttr attr, bool on) const {
        flag = on;
        out.putAttr(attr, on);
    }

    // '$' and the byte behind it: an indent or margin in columns, or the line unit.
    void measure(int value, int firstCode) {
        const LONG columns = LONG{value} * saved.columnUnit;
        switch (in.get()) {
            case 'F':
                saved.temporaryIndent = columns;
                sendIndents();
                break;
            case '@':
                saved.leftMargin = columns;
                sendIndents();
                break;
            case 'A':
                saved.rightMargin = columns;
                sendIndents();
                break;
            case '\\':
                saved.lineUnit = LONG{firstCode} * 120;
                out.putSpacing(LineSpacing::Exactly, 2 * saved.lineUnit, 0, 0);
                break;
            default:
                break;
        }
    }

    // Tab rulers. The ruler in force is read again at every step from its place in the file.
    void replayRuler() {
        tabs_ = {};
        tabCount_ = 0;
        const long ruler = saved.decimalRuler ? saved.decimalRuler : saved.plainRuler;
        if (ruler == 0) {
            sendTabs(RulerKind::Plain);
            return;
        }
        in.seek(ruler);
        readRuler(readFirstNumber(), ruler, true);
    }

    // The first number of a ruler read again: zeros passed over, one or two digits and the separator behind.
    int readFirstNumber() {
        int byte = in.get();
        while (byte == '0') byte = in.get();
        if (!isDigit(byte)) return 0;
        const int next = in.get();
        if (!isDigit(next)) return byte - '0';
        in.get();
        return (byte - '0') * 10 + (next - '0');
    }

    int getSkippingZeros() {
        int byte = in.get();
        while (byte == '0') byte = in.get();
        return byte;
    }

    // The numbers of a ruler after its first, up to the closing letter; a number right before the letter is not
    // a stop.
    void readRuler(int first, long start, bool replaying) {
        std::array<int, kMaxTabs> numbers{};
        std::size_t count = 0;
        std::optional<int> number = first;
        int separator = -1;
        for (;;) {
            if (number && count < kMaxTabs) numbers[count++] = *number;
            number.reset();
            int byte = getSkippingZeros();
            if (byte < 0) break;
            if (isDigit(byte)) {
                const int next = in.get();
                if (isDigit(next)) {
                    number = (byte - '0') * 10 + (next - '0');
                    byte = getSkippingZeros();
                } else {
                    number = byte - '0';
                    byte = next;
                }
            }
            separator = byte;
            if (separator < 0 || separator == 'N' || separator == 'G') break;
        }
        const RulerKind kind = separator == 'N' ? RulerKind::Plain : RulerKind::Decimal;
        tabs_ = numbers;
        tabCount_ = count;
        if (!replaying) {
            // A ruler replaces whichever was in force, so that the one read again is the one in force.
            saved.plainRuler = kind == RulerKind::Plain ? start : 0;
            saved.decimalRuler = kind == RulerKind::Decimal ? start : 0;
        }
        sendTabs(kind);
    }

    void sendTabs(RulerKind kind) const {
        out.startTabs();
        const LONG unit = saved.columnUnit;
        for (std::size_t i = 0; i < tabCount_; ++i) {
            if (kind == RulerKind::Plain) {
                out.putTab({TabType::Left, 0, ' ', unit * tabs_[i]});
            } else {
                out.putTab({TabType::Character, '.', ' ', unit * tabs_[i] - 10 * unit});
            }
        }
        out.endTabs();
    }

    std::array<int, kMaxTabs> tabs_{};
    std::size_t tabCount_ = 0;
    bool centring_ = false;
    bool centringEnds_ = false;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::NavyDifFilter)
