// RF70WM reads WordMARC documents. The file is a chain of records, each a big-endian length that counts the
// whole record, its data and two trailing bytes; the data of the records in turn is the text: characters in
// code page 437, single control bytes (tabs, line and paragraph ends, special characters) and escape sequences
// of ESC, a length N and a command K. Command 2 holds a formatting block of subrecords: tab rulers, margins,
// line spacing and the alignment characters of decimal tabs.
#include <algorithm>
#include <array>
#include <string>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kTwipsPerColumn = 144;
constexpr std::size_t kMaxTabs = 100;
constexpr std::size_t kDecimalTabBits = 104;
constexpr int kEscape = 0x1B;

enum Control : BYTE {
    kArmedEnd = 4,
    kHardHyphen = 5,
    kHardSpace = 6,
    kSoftHyphen = 7,
    kDecimalTab = 8,
    kTab = 9,
    kIgnored = 11,
    kParagraphEnd = 13,
};

enum class Command : BYTE {
    FormatBlock = 2,
    PageBreak = 3,
    UnderlineOn = 4,
    UnderlineOff = 5,
    StruckCharacter = 6,
    AttributedCharacter = 7,
    Shifted = 8,
    Number = 10,
    ArmParagraphEnd = 11,
    Nothing = 12,
    Centre = 14,
    Indent = 15,
    Character = 16,
};

enum class Subrecord : BYTE {
    TabRuler = 1,
    Margins = 2,
    DoubledSpacing = 3,
    Skip3 = 5,
    AlignmentCharacters = 7,
    Spacing = 8,
    Skip5 = 9,
    Counted = 10,
};

struct SaveData {
    long position = 0;
    long recordLeft = 0;  // bytes of the current record still to read, its trailer included; 0 at a record start
    long ruler = 0;       // the file offset of the count byte of the ruler in force; 0 when none
    bool bold = false;
    bool underline = false;
    bool superscript = false;
    bool subscript = false;
    bool italic = false;
    WORD tabIndex = 0;
    bool endArmed = false;
    BYTE spacingCount = 2;  // in half lines of 120 twips
    LONG leftMargin = 0;
    LONG rightMargin = 9216;
    LONG indent = 0;
    std::array<BYTE, kDecimalTabBits / 8> decimalTabs{};  // by tab index: which tabs of the ruler are decimal ones
};

// The attributes a step sends, in this order.
constexpr wordproc::AttrOf<SaveData> kAttributes[] = {
    {CharAttr::Bold, [](const SaveData& s) { return s.bold; }},
    {CharAttr::Underline, [](const SaveData& s) { return s.underline; }},
    {CharAttr::Superscript, [](const SaveData& s) { return s.superscript; }},
    {CharAttr::Subscript, [](const SaveData& s) { return s.subscript; }},
    {CharAttr::Italic, [](const SaveData& s) { return s.italic; }},
};

class WordMarcFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::WordMarc), FormatClass::WordProcessing, "WORDMARC"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "14:43:13";

    // A document holds a formatting block before its end.
    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(0);
        if (!findFormatBlock()) return frame::kNotThisFormat;
        saved = {};
        in.seek(0);
        return OpenResult::Ok;
    }

    void read() {
        centred_ = false;
        scanned_ = false;
        wordproc::putAttrsOn<SaveData>(out, kAttributes, saved);
        out.putAlign(ParaAlign::Left);
        sendSpacing();
        out.putIndents(saved.indent, 0, 0);
        out.putMargins(saved.leftMargin, saved.rightMargin);
        replayRuler();
        while (readItem() == Flow::Continue) {
        }
    }

private:
    // Records.
    int dataByte() {
        const int byte = in.get();
        if (byte < 0) {
            saved.recordLeft = 0;
            return -1;
        }
        if (--saved.recordLeft <= 2) {
            const bool trailer = in.get() >= 0 && in.get() >= 0;
            saved.recordLeft = 0;
            if (!trailer) return -1;
        }
        return byte;
    }

    // The next byte of the text, opening the next record where one ends.
    int textByte() {
        if (saved.recordLeft == 0) {
            const int high = in.get();
            const int low = in.get();
            if (high < 0 || low < 0) return -1;
            saved.recordLeft = ((high > 5 ? 0 : high) << 8 | low) - 2;
        }
        return dataByte();
    }

    void skipRecord() {
        in.skip(std::max<long>(saved.recordLeft, 0));
        saved.recordLeft = 0;
    }

    void drop(int count) {
        for (int i = 0; i < count && dataByte() >= 0; ++i) {
        }
    }

    bool findFormatBlock() {
        for (int byte = textByte(); byte >= 0; byte = textByte()) {
            if (byte != kEscape) continue;
            const int length = dataByte();
            if (dataByte() == static_cast<int>(Command::FormatBlock)) return true;
            drop(length - 1);
        }
        return false;
    }

    // The text.
    Flow readItem() {
        const int byte = textByte();
        if (byte < 0) {
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        }
        switch (byte) {
            case 0:
            case kIgnored:
                return Flow::Continue;
            case kArmedEnd:
                return saved.endArmed ? endParagraph() : Flow::Continue;
            case kHardHyphen:
                special(SpecialChar::HardHyphen);
                break;
            case kHardSpace:
                special(SpecialChar::HardSpace);
                break;
            case kSoftHyphen:
                special(SpecialChar::OptionalHyphen);
                break;
            case kDecimalTab:
                if (!scanned_) scanDecimalTabs();
                special(SpecialChar::Tab);
                break;
            case kTab:
                special(SpecialChar::Tab);
                break;
            case kParagraphEnd:
                return endParagraph();
            case kEscape:
                return escape();
            default:
                character(byte);
                break;
        }
        return Flow::Continue;
    }

    void special(SpecialChar code) {
        out.putSpecial(code);
        endOfItem();
    }

    // A plain character ends the bold and italic that a character of command 7 turned on.
    void character(int byte) {
        if (saved.bold) setAttribute(saved.bold, CharAttr::Bold, false);
        if (saved.italic) setAttribute(saved.italic, CharAttr::Italic, false);
        out.putChar(static_cast<WORD>(byte));
        endOfItem();
    }

    void endOfItem() {
        if (saved.recordLeft == 0) saved.tabIndex = 0;
    }

    void setAttribute(bool& flag, CharAttr attr, bool on) const {
        flag = on;
        out.putAttr(attr, on);
    }

    // A paragraph's end: centring, the indent and the tab index are taken back before the break, where a reader
    // may take the position, and sent after it for the next paragraph.
    Flow endParagraph() {
        const bool wasCentred = centred_;
        const bool wasIndented = saved.indent != 0;
        saved.endArmed = false;
        saved.indent = 0;
        saved.tabIndex = 0;
        centred_ = false;
        scanned_ = false;
        const Flow flow = out.putBreak(BreakType::Paragraph);
        if (flow == Flow::Stop) return flow;
        if (wasCentred) out.putAlign(ParaAlign::Left);
        if (wasIndented) out.putIndents(0, 0, 0);
        return flow;
    }

    // Escape sequences.
    Flow escape() {
        const int length = dataByte();
        const int command = dataByte();
        if (length < 0 || command < 0) return Flow::Continue;
        switch (static_cast<Command>(command)) {
            case Command::FormatBlock:
                formatBlock(length);
                break;
            case Command::PageBreak:
                drop(length - 1);
                out.putSpecial(SpecialChar::HardPageBreak);
                if (centred_) out.putAlign(ParaAlign::Left);
                centred_ = false;
                scanned_ = false;
                saved.tabIndex = 0;
                break;
            case Command::UnderlineOn:
            case Command::UnderlineOff: {
                if (length > 1) drop(1);
                const bool on = static_cast<Command>(command) == Command::UnderlineOn;
                if (saved.underline != on) setAttribute(saved.underline, CharAttr::Underline, on);
                break;
            }
            case Command::StruckCharacter:
                struckCharacter();
                break;
            case Command::AttributedCharacter:
                attributedCharacter();
                break;
            case Command::Shifted:
                shifted(length);
                break;
            case Command::Number:
                number(length);
                break;
            case Command::ArmParagraphEnd:
                saved.endArmed = true;
                skipRecord();
                break;
            case Command::Nothing:
                break;
            case Command::Centre:
                drop(2);
                out.putAlign(ParaAlign::Centre);
                centred_ = true;
                break;
            case Command::Indent: {
                drop(1);
                const int columns = dataByte();
                saved.indent = (std::max(columns, 0) + 1) * kTwipsPerColumn;
                out.putIndents(saved.indent, 0, 0);
                break;
            }
            case Command::Character: {
                const int byte = dataByte();
                if (byte >= 0) out.putChar(static_cast<WORD>(byte));
                break;
            }
            default:
                otherCommand(command, length);
                break;
        }
        return Flow::Continue;
    }

    void otherCommand(int command, int length) {
        switch (command) {
            case 17:
            case 19:
            case 25:
            case 27:
                skipRecord();
                break;
            case 1:
            case 9:
            case 13:
            case 18:
            case 26:
            case 28:
                drop(length - 1);
                break;
            default:
                if (command >= 20 && command <= 24) drop(length - 1);
                break;  // 0 and codes above 28 hold nothing
        }
    }

    void struckCharacter() {
        const int count = dataByte();
        const int byte = dataByte();
        out.putAttr(CharAttr::Strikeout, true);
        if (byte >= 0) out.putChar(static_cast<WORD>(byte));
        out.putAttr(CharAttr::Strikeout, false);
        drop(count - 1);
    }

    void attributedCharacter() {
        const int flags = dataByte();
        if (flags >= 0 && (flags & 0x40) && !saved.bold) setAttribute(saved.bold, CharAttr::Bold, true);
        if (flags >= 0 && (flags & 0x20) && !saved.italic) setAttribute(saved.italic, CharAttr::Italic, true);
        const int byte = dataByte();
        if (byte >= 0) out.putChar(static_cast<WORD>(byte));
    }

    // Characters raised below level 7 and lowered above it.
    void shifted(int length) {
        const int level = dataByte();
        if (level >= 0 && level < 7 && !saved.superscript) setAttribute(saved.superscript, CharAttr::Superscript, true);
        if (level > 7 && !saved.subscript) setAttribute(saved.subscript, CharAttr::Subscript, true);
        for (int i = 0; i < length - 2; ++i) {
            const int byte = dataByte();
            if (byte < 0) break;
            out.putChar(static_cast<WORD>(byte));
        }
        if (saved.superscript) {
            out.putAttr(CharAttr::Superscript, false);
        } else if (saved.subscript) {
            out.putAttr(CharAttr::Subscript, false);
        }
        saved.superscript = saved.subscript = false;
    }

    void number(int length) {
        const int high = dataByte();
        const int low = dataByte();
        drop(length - 3);
        const unsigned value =
            (static_cast<unsigned>(std::max(high, 0)) << 8) | static_cast<unsigned>(std::max(low, 0));
        for (const char digit : std::to_string(value)) out.putChar(static_cast<WORD>(digit));
    }

    // Formatting blocks.
    void formatBlock(int type) {
        if (type == 1 || type == 2) {
            skipRecord();
            return;
        }
        drop(2);
        while (saved.recordLeft > 0) {
            const int id = dataByte();
            if (id < 0) break;
            subrecord(id);
        }
    }

    void subrecord(int id) {
        switch (static_cast<Subrecord>(id)) {
            case Subrecord::TabRuler:
                saved.ruler = in.tell();
                readRuler([this] { return dataByte(); }, false);
                break;
            case Subrecord::Margins:
                margins();
                break;
            case Subrecord::DoubledSpacing:
                drop(2);
                saved.spacingCount = static_cast<BYTE>(std::max(dataByte(), 0) * 2);  // the count is a byte
                sendSpacing();
                break;
            case Subrecord::Skip3:
                drop(3);
                break;
            case Subrecord::AlignmentCharacters:
                alignmentCharacters();
                break;
            case Subrecord::Spacing:
                drop(2);
                saved.spacingCount = static_cast<BYTE>(std::max(dataByte(), 0));
                sendSpacing();
                break;
            case Subrecord::Skip5:
                drop(5);
                break;
            case Subrecord::Counted: {
                drop(4);
                const int high = dataByte();
                const int low = dataByte();
                drop((std::max(high, 0) << 8) | std::max(low, 0));
                break;
            }
            default:
                drop(2 * std::max(dataByte(), 0));
                break;
        }
    }

    void sendSpacing() const { out.putSpacing(LineSpacing::Exactly, 120 * LONG{saved.spacingCount}, 0, 0); }

    void margins() {
        const int count = dataByte();
        for (int i = 0; i < count; ++i) {
            const int high = dataByte();
            const int low = dataByte();
            if (high < 0 || low < 0) break;
            const LONG at = (LONG{(high << 8) | low} - 1) * kTwipsPerColumn;
            if (i == 0) saved.leftMargin = at;
            if (i == 1) saved.rightMargin = at;
        }
        out.putMargins(saved.leftMargin, saved.rightMargin);
    }

    void alignmentCharacters() {
        const int count = dataByte();
        for (int i = 0; i < count; ++i) {
            dataByte();
            const int character = dataByte();
            if (character < 0) break;
            if (static_cast<std::size_t>(i) < kMaxTabs)
                alignment_[static_cast<std::size_t>(i)] = static_cast<BYTE>(character);
        }
    }

    // A count byte and as many big-endian column numbers; a count of 0 keeps the stops in force.
    template <class Next>
    void readRuler(Next next, bool replaying) {
        const int count = next();
        if (count > 0) tabCount_ = 0;
        if (count > 0 && !replaying) saved.decimalTabs = {};
        for (int i = 0; i < count; ++i) {
            const int high = next();
            const int low = next();
            if (high < 0 || low < 0) break;
            if (tabCount_ < kMaxTabs) tabs_[tabCount_++] = static_cast<WORD>((high << 8) | low);
        }
        sendTabs();
    }

    // The ruler in force, read again at its place in the file itself, apart from the records.
    void replayRuler() {
        tabCount_ = 0;
        if (saved.ruler == 0) {
            sendTabs();
            return;
        }
        std::array<BYTE, 1 + 2 * 255> bytes{};
        const std::size_t got = in.readAt(saved.ruler, bytes);
        std::size_t at = 0;
        readRuler([&] { return at < got ? int{bytes[at++]} : -1; }, true);
    }

    void sendTabs() const {
        out.startTabs();
        for (std::size_t i = 0; i < tabCount_; ++i) {
            const LONG position = LONG{tabs_[i]} * kTwipsPerColumn;
            if (isDecimal(i)) {
                out.putTab({TabType::Character, alignment_[i], ' ', position});
            } else {
                out.putTab({TabType::Left, 0, ' ', position});
            }
        }
        out.endTabs();
    }

    // The first decimal tab of a line marks which of the tabs from it to the line's end are decimal ones.
    void scanDecimalTabs() {
        scanned_ = true;
        const long start = in.tell();
        std::size_t index = saved.tabIndex;
        bool added = mark(index++);
        for (int byte = in.get(); byte >= 0 && byte != kParagraphEnd; byte = in.get()) {
            if (byte == kTab) ++index;
            if (byte == kDecimalTab) added = mark(index++) || added;
        }
        saved.tabIndex = static_cast<WORD>(std::min<std::size_t>(index, 0xFFFF));
        in.seek(start);
        if (added) sendTabs();
    }

    // Whether the tab is newly known as a decimal one; a line of more tabs than the set holds marks no more.
    bool mark(std::size_t index) {
        if (index >= kDecimalTabBits || isDecimal(index)) return false;
        saved.decimalTabs[index / 8] = static_cast<BYTE>(saved.decimalTabs[index / 8] | (1u << (index % 8)));
        return true;
    }

    bool isDecimal(std::size_t index) const {
        return index < kDecimalTabBits && (saved.decimalTabs[index / 8] >> (index % 8)) & 1u;
    }

    std::array<WORD, kMaxTabs> tabs_{};
    std::size_t tabCount_ = 0;
    std::array<BYTE, kMaxTabs> alignment_{};
    bool centred_ = false;
    bool scanned_ = false;  // the decimal tabs of the line are known
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::WordMarcFilter)
