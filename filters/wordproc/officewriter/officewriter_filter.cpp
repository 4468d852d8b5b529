// RF67OW reads OfficeWriter documents. The file is made of 512-byte blocks: the first holds the version, the
// second the header, the third the footer and the fourth on the text, each part beginning with a ruler and
// ending with the byte 0xDE. In the text, bytes from 0x20 to 0x7E are characters in code page 437 and single control
// bytes toggle attributes, write tabs, set hanging indents through indent tabs, centre, end lines and paragraphs,
// choose fonts and start rulers. A ruler is a line of columns: its first byte gives the line spacing, 0x10 marks a tab
// stop, and 0x11 ends it at the right margin.
#include <algorithm>
#include <array>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kTwipsPerColumn = 144;
constexpr long kBlockSize = 512;
constexpr long kHeaderBlock = 1;
constexpr long kFooterBlock = 2;
constexpr std::size_t kMaxTabs = 251;

enum Code : BYTE {
    kSkipRun = 0x00,  // like 0xFA: a run of the same byte is passed over
    kLiteral = 0x01,  // the next byte is a character
    kCentre = 0x04,
    kTab = 0x10,
    kParagraphEnd = 0x11,
    kBold = 0x13,
    kSuperscript = 0x18,
    kSubscript = 0x19,
    kIndentTab = 0x1A,
    kPlainTab = 0x1E,
    kLineEnd = 0x7F,
    kFont = 0x9F,
    kRuler = 0xB3,
    kPageEnd = 0xC1,
    kBlockEnd = 0xDE,
    kHardSpace = 0xF0,
    kSkipRunToo = 0xFA,
    kUnderline = 0xFE,
};

enum Attribute : WORD { kBoldOn = 0x02, kUnderlineOn = 0x04, kSuperscriptOn = 0x08, kSubscriptOn = 0x10 };
constexpr auto kAttributes = wordproc::attrTable<WORD>({
    {kBoldOn, CharAttr::Bold},
    {kUnderlineOn, CharAttr::Underline},
    {kSuperscriptOn, CharAttr::Superscript},
    {kSubscriptOn, CharAttr::Subscript},
});

struct SaveData {
    long position = 0;
    long ruler = 0;  // the position of the last ruler's first byte; 0 before any
    WORD lineSpacing = 240;
    WORD font = 1;
    WORD attributes = 0;
    WORD indentColumn = 0;  // of the paragraph in progress
    WORD height = 24;
    WORD lineColumn = 0;  // where the next line begins, which a line that ends on a hanging indent moves
};

struct Ruler {
    std::array<WORD, kMaxTabs> tabs{};
    std::size_t tabCount = 0;
    WORD right = 60;  // column
};

class OfficeWriterFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::OfficeWriter), FormatClass::WordProcessing, "OfficeWriter"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:51:54";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        ruler_ = {};
        in.seek(kBlockSize);
        saved.position = kBlockSize;
        return OpenResult::Ok;
    }

    void seek() {
        ruler_ = {};
        if (saved.ruler > 0) {
            in.seek(saved.ruler);
            readRuler();
        }
        in.seek(saved.position);
    }

    void read() {
        column_ = saved.lineColumn;
        kAttributes.putAll(out, saved.attributes);
        out.putMargins(0, ruler_.right * kTwipsPerColumn);
        out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
        out.putIndents(0, 0, 0);
        out.putAlign(ParaAlign::Left);
        sendTabs();
        out.putHeight(saved.height);
        out.putFontById(saved.font);
        tabIndex_ = 0;
        pendingIndent_ = 0;
        centred_ = false;
        inSubdoc_ = false;
        if (blockOf(in.tell()) == kHeaderBlock) beginSubdoc(1);
        for (;;) {
            const int byte = in.get();
            if (byte < 0) {
                endOfDocument();
                return;
            }
            if (byte >= 0x20 && byte <= 0x7E) {
                ++column_;
                out.putChar(static_cast<WORD>(byte));
            } else if (control(byte) == Flow::Stop) {
                return;
            }
        }
    }

private:
    Flow control(int byte) {
        switch (byte) {
            case kLiteral: {
                ++column_;
                const int next = in.get();
                if (next >= 0) out.putChar(static_cast<WORD>(next));
                break;
            }
            case kSkipRun:
            case kSkipRunToo:
                while (in.peek() == byte) in.get();
                break;
            case kCentre:
                out.putAlign(ParaAlign::Centre);
                centred_ = true;
                break;
            case kTab:
                out.putSpecial(SpecialChar::Tab);
                advanceToStop();
                break;
            case kIndentTab:
                advanceToStop();
                pendingIndent_ = column_;
                break;
            case kPlainTab:
                out.putSpecial(SpecialChar::Tab);
                ++column_;
                ++tabIndex_;
                break;
            case kParagraphEnd:
                return endParagraph();
            case kLineEnd:
            case kPageEnd:
                return endLine(byte == kPageEnd);
            case kBold:
                toggle(kBoldOn);
                break;
            case kUnderline:
                toggle(kUnderlineOn);
                break;
            case kSuperscript:
                toggle(kSuperscriptOn);
                break;
            case kSubscript:
                toggle(kSubscriptOn);
                break;
            case kFont: {
                const int number = in.get();
                saved.font = static_cast<WORD>(std::max(number - '1', 0));
                out.putFontById(saved.font);
                break;
            }
            case kRuler:
                saved.ruler = in.tell();
                readRuler();
                writeRuler();
                break;
            case kHardSpace:
                ++column_;
                out.putSpecial(SpecialChar::HardSpace);
                break;
            case kBlockEnd:
                return endBlock();
            default:
                break;
        }
        return Flow::Continue;
    }

    void toggle(Attribute bit) { kAttributes.put(out, saved.attributes, bit, (saved.attributes & bit) == 0); }

    // A tab goes to the first stop beyond the column, where there is one.
    void advanceToStop() {
        while (tabIndex_ < ruler_.tabCount && ruler_.tabs[tabIndex_] <= column_) ++tabIndex_;
        ++column_;
        if (tabIndex_ < ruler_.tabCount && ruler_.tabs[tabIndex_] > column_) column_ = ruler_.tabs[tabIndex_] + 1;
        ++tabIndex_;
    }

    // A paragraph ends. What the next one starts with is made final before the break, where a reader may take
    // the position; a hanging indent set in the paragraph applies to it alone.
    Flow endParagraph() {
        const bool hanging = pendingIndent_ != 0;
        if (hanging) out.putIndents(pendingIndent_ * kTwipsPerColumn, 0, 0);
        saved.lineColumn = saved.indentColumn;
        if (hanging) saved.indentColumn = 0;
        return breakAndReset(hanging, false);
    }

    Flow endLine(bool pageEnd) {
        const bool hanging = pendingIndent_ != 0;
        if (hanging) {
            out.putIndents(pendingIndent_ * kTwipsPerColumn, 0, 0);
            saved.indentColumn = pendingIndent_;
        }
        saved.lineColumn = saved.indentColumn;
        if (hanging) saved.indentColumn = 0;
        return breakAndReset(hanging, pageEnd);
    }

    Flow breakAndReset(bool hanging, bool pageEnd) {
        const bool wasCentred = centred_;
        pendingIndent_ = 0;
        centred_ = false;
        const Flow flow = out.putBreak(BreakType::Paragraph);
        if (flow == Flow::Stop) return flow;
        column_ = saved.lineColumn;
        tabIndex_ = 0;
        if (pageEnd) out.putSpecial(SpecialChar::HardPageBreak, 2);
        if (hanging) out.putIndents(0, 0, 0);
        if (wasCentred) out.putAlign(ParaAlign::Left);
        return flow;
    }

    // 0xDE ends the part of the block it lies in: the header, the footer, or the text and with it the document.
    Flow endBlock() {
        const long block = blockOf(in.tell() - 1);
        if (block > kFooterBlock) return endOfDocument();
        if (inSubdoc_) out.putBreak(BreakType::SubdocEnd);
        inSubdoc_ = false;
        if (block == kHeaderBlock) beginSubdoc(2);
        in.seek((block + 1) * kBlockSize);
        return Flow::Continue;
    }

    static long blockOf(long position) { return position / kBlockSize; }

    // Kind 1 a header, 2 a footer; both on every page.
    void beginSubdoc(WORD kind) {
        out.putBreak(BreakType::SubdocBegin);
        out.subdocInfo(kind, 3);
        inSubdoc_ = true;
    }

    Flow endOfDocument() {
        if (inSubdoc_) out.putBreak(BreakType::SubdocEnd);
        inSubdoc_ = false;
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    // The ruler behind 0xB3, its bytes counted from 1.
    void readRuler() {
        ruler_.tabCount = 0;
        int count = 1;
        int byte = in.get();
        saved.lineSpacing = spacingOf(byte);
        while (byte >= 0 && byte != kParagraphEnd) {
            byte = in.get();
            ++count;
            if (byte == kTab && ruler_.tabCount < kMaxTabs)
                ruler_.tabs[ruler_.tabCount++] = static_cast<WORD>(count - 1);
        }
        previousRight_ = ruler_.right;
        ruler_.right = static_cast<WORD>(std::min(count + 1, 0xFFFF));
    }

    static WORD spacingOf(int byte) {
        switch (byte) {
            case '2':
                return 480;
            case '3':
                return 720;
            case 'H':
                return 120;
            case 'Q':
                return 60;
            case 'W':
                return 360;
            default:
                return 240;
        }
    }

    void writeRuler() const {
        out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
        if (ruler_.right != previousRight_) {
            out.putMargins(saved.indentColumn * kTwipsPerColumn, ruler_.right * kTwipsPerColumn);
        }
        sendTabs();
    }

    void sendTabs() const {
        out.startTabs();
        for (std::size_t i = 0; i < ruler_.tabCount; ++i) {
            out.putTab({TabType::Left, 0, 0, ruler_.tabs[i] * kTwipsPerColumn});
        }
        out.endTabs();
    }

    Ruler ruler_;
    WORD previousRight_ = 60;
    int column_ = 0;
    std::size_t tabIndex_ = 0;
    int pendingIndent_ = 0;
    bool centred_ = false;
    bool inSubdoc_ = false;  // a step never begins inside one but for the header at the first
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::OfficeWriterFilter)
