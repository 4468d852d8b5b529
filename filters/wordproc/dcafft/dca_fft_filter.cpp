// RF70FFT reads IBM DCA final-form text: one stream of EBCDIC characters, single-byte control codes and control
// sequences (0x2B, a class, a length and a function, then the parameters), from the start of the file to its
// end. Blanks and tabs wait in a list until a character writes them out, so that backspaces can cancel them;
// tab stops, margins, spacing, fonts and attributes come in sequences, and positions are in twips, or in
// character columns of 144 twips.
#include <algorithm>
#include <array>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"
#include "filters/wordproc/common/dca_text.h"

namespace vistrel {
namespace {

using frame::Flow;
using namespace dca;

constexpr std::size_t kMaxTabs = 40;
constexpr LONG kColumn = 144;

struct SaveData {
    long position = 0;
    WORD tabCount = 0;
    std::array<LONG, kMaxTabs> tabs{};
    LONG leftMarker = 0;  // the left and first-line indents of an indent tab in force; 0 when none
    LONG firstMarker = 0;
    LONG leftMargin = 2160;
    LONG rightMargin = 10800;
    long tabSequence = 0;  // the file offset of the last tab-setting sequence's 0x2B
    bool haveTabSequence = false;
    WORD spacingUnit = 240;
    WORD spacingCount = 2;
    WORD indentLevel = 0;
    Script script = Script::None;
    bool bold = false;
    bool underline = false;
    bool strikeout = false;
    WORD font = 0;
    WORD height = 24;
    BYTE alignment = static_cast<BYTE>(ParaAlign::Left);
    WORD characterOffset = 0;  // 256 for the symbol code page
};

// The attributes a step sends, in this order.
constexpr wordproc::AttrOf<SaveData> kAttributes[] = {
    {CharAttr::Bold, [](const SaveData& s) { return s.bold; }},
    {CharAttr::Underline, [](const SaveData& s) { return s.underline; }},
    {CharAttr::Strikeout, [](const SaveData& s) { return s.strikeout; }},
};

class DcaFinalFormFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::IBMDCAFFT), FormatClass::WordProcessing, "IBM DCA/Final Form Text"}};
    static constexpr WORD kConstantTablesSize = 576;
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:32:53";

    OpenResult open(FormatId) {
        charSet = CharSet::Ebcdic;
        saved = {};
        in.seek(0);
        return OpenResult::Ok;
    }

    void read() {
        saved.script = Script::None;
        replayTabSequence();
        out.putMargins(saved.leftMargin, saved.rightMargin);
        out.putIndents(saved.leftMarker, 0, saved.firstMarker);
        out.putAlign(static_cast<ParaAlign>(saved.alignment));
        wordproc::putAttrsOn<SaveData>(out, kAttributes, saved);
        out.putFontById(saved.font);
        out.putHeight(saved.height);
        sendSpacing();
        line_.pending.clear();
        line_.column = 0;
        line_.hasContent = false;
        while (readCode() == Flow::Continue) {
        }
    }

    // The parameters of the control sequence being read.
    int byte() { return in.get(); }
    int word() {
        const int high = in.get();
        const int low = in.get();
        return high < 0 || low < 0 ? 0 : static_cast<SHORT>((high << 8) | low);
    }
    void skip() { in.skip(parameters_); }

private:
    Flow readCode() {
        const int code = in.get();
        if (code < 0) {
            writeOut();
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        }
        return readTextCode(*this, code);
    }

    // The codes that this form reads in its own way.
    template <class Handler>
    friend Flow dca::readTextCode(Handler&, int);
    LineState& line() { return line_; }

    // A page end and a new line end the line without a break.
    Flow nextLine() {
        writeOut();
        lineReset();
        line_.hasContent = false;
        line_.column = indentColumn();
        return Flow::Continue;
    }
    Flow endPage() { return nextLine(); }

    void requiredPageEnd() {
        writeOut();
        out.putSpecial(SpecialChar::HardPageBreak);
        paragraphReset();
        sendParagraphReset();
        line_.column = 0;
        line_.hasContent = false;
    }

    void special(SpecialChar special) { written(special); }
    void syllableHyphen() { written(SpecialChar::OptionalHyphen); }

    void written(SpecialChar special) {
        writeOut();
        out.putSpecial(special);
        ++line_.column;
        line_.hasContent = true;
    }

    void writeOut() { line_.writeOut(out); }

    void lineReset() { endScript(out, saved.script); }

    // The resets of a paragraph's end are made before its break, where a reader may take the position; the
    // indents they undo are sent after it.
    bool paragraphReset() {
        lineReset();
        saved.indentLevel = 0;
        const bool marked = saved.leftMarker != 0 || saved.firstMarker != 0;
        saved.leftMarker = saved.firstMarker = 0;
        return marked;
    }

    void sendParagraphReset() const { out.putIndents(0, 0, 0); }

    Flow endParagraph() {
        writeOut();
        const bool marked = paragraphReset();
        const Flow flow = out.putBreak(BreakType::Paragraph);
        if (flow == Flow::Stop) return flow;
        if (marked) sendParagraphReset();
        line_.column = 0;
        line_.hasContent = false;
        return flow;
    }

    Flow endLine() {
        writeOut();
        lineReset();
        const Flow flow = out.putBreak(BreakType::Paragraph);
        if (flow == Flow::Stop) return flow;
        line_.column = indentColumn();
        line_.hasContent = false;
        return flow;
    }

    void indentTab() {
        writeOut();
        ++saved.indentLevel;
        const int column = nextTabColumn(line_.column);
        saved.leftMarker = column * kColumn;
        if (!line_.hasContent) {
            saved.firstMarker = saved.leftMarker;
        } else {
            out.putSpecial(SpecialChar::Tab, 0x02);
        }
        line_.column = column;
        out.putIndents(saved.leftMarker, 0, saved.firstMarker);
    }

    // Tab stops and columns.
    static int columnOf(LONG position) { return static_cast<SHORT>(position & 0xFFFF) / kColumn; }

    int nextTabColumn(int column) const {
        for (std::size_t i = 0; i < saved.tabCount; ++i) {
            if (saved.tabs[i] > column * kColumn) return columnOf(saved.tabs[i]);
        }
        return 5;
    }

    // The column after a line end: the stop of the indent level; a level past the stops reaches no stop.
    int indentColumn() const {
        std::size_t walked = 0;
        while (walked < saved.indentLevel && walked < saved.tabCount && saved.tabs[walked] > 0) ++walked;
        return walked > 0 ? columnOf(saved.tabs[walked - 1]) : 5;
    }

    void sendSpacing() const {
        const auto line = static_cast<WORD>(saved.spacingUnit * saved.spacingCount) / 2;  // a 16-bit product
        out.putSpacing(LineSpacing::Exactly, line, 0, 0);
    }

    // A tab list of n bytes, three an entry: a kind and a big-endian position, in columns unless the units flag
    // is 1.
    void readTabList(int length, int unitsFlag) {
        saved.tabCount = 0;
        out.startTabs();
        int left = length;
        while (left > 0 && left % 3 == 0 && saved.tabCount < kMaxTabs) {
            const int kind = in.get();
            const int high = in.get();
            const int low = in.get();
            left -= 3;
            if (kind < 0 || low < 0) break;
            LONG position = (high << 8) | low;
            if (position != 0) --position;
            if (unitsFlag != 1) position *= kColumn;
            saved.tabs[saved.tabCount++] = position;
            out.putTab(tabStopOf(kind, position));
        }
        out.endTabs();
        in.skip(std::max(left, 0));
    }

    // The tab stops in force come from the last tab-setting sequence before the step, read again at its place;
    // before the first, there are none.
    void replayTabSequence() {
        if (!saved.haveTabSequence) {
            saved.tabCount = 0;
            out.startTabs();
            out.endTabs();
            return;
        }
        const long at = in.tell();
        in.seek(saved.tabSequence);
        std::array<BYTE, 5> head{};
        if (in.readSome(head) != head.size()) out.bailOut(1);
        readTabList(head[2] - 3, head[4]);
        in.seek(at);
    }

    // Control sequences: the class, the length (counting itself and the function) and the function.
    void sequence() {
        const long start = in.tell() - 1;
        const int kind = in.get();
        const int length = in.get();
        const int function = in.get();
        if (kind < 0 || length < 0 || function < 0) return;
        parameters_ = std::max(length - 2, 0);
        switch (kind) {
            case kCharacter:
                characterSequence(function);
                break;
            case kFormat:
                formatSequence(function, length, start);
                break;
            case kDocument:
                documentSequence(function);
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
        if (function == 0x15) {
            out.putChar(0x7C);
        } else if (!dca::characterSequence(function, *this, saved, out)) {
            skip();
        }
    }

    void formatSequence(int function, int length, long start) {
        switch (function) {
            case 0x01: {
                saved.tabSequence = start;
                saved.haveTabSequence = true;
                const int units = in.get();
                readTabList(length - 3, units);
                break;
            }
            case 0x09:
                saved.spacingCount = static_cast<WORD>(std::max(in.get(), 0));
                sendSpacing();
                break;
            case 0x0D:
                justification();
                break;
            case 0x11:
                margins();
                break;
            case 0x15:
                saved.spacingUnit = static_cast<WORD>(word());
                sendSpacing();
                break;
            default:
                skip();
                break;
        }
    }

    void justification() {
        const int a = in.get();
        const int b = in.get();
        if (b != 0x64) return;
        const auto justify = static_cast<BYTE>(ParaAlign::Justify);
        const auto left = static_cast<BYTE>(ParaAlign::Left);
        if (a > 0 && saved.alignment != justify) {
            saved.alignment = justify;
            out.putAlign(ParaAlign::Justify);
        } else if (a == 0 && saved.alignment == justify) {
            saved.alignment = left;
            out.putAlign(ParaAlign::Left);
        }
    }

    // Margins in twips; 0 keeps the margin in force.
    void margins() {
        const int left = word();
        const int right = word();
        if (left != 0) saved.leftMargin = left;
        if (right != 0) saved.rightMargin = right;
        saved.indentLevel = 0;
        out.putMargins(saved.leftMargin, saved.rightMargin);
        if (saved.leftMarker != 0 || saved.firstMarker != 0) {
            saved.leftMarker = saved.firstMarker = 0;
            out.putIndents(0, 0, 0);
        }
    }

    void documentSequence(int function) {
        if (attributeSequence(function, *this, saved, out)) return;
        if (function == 0x47) {
            writeOut();
            out.putSpecial(SpecialChar::PageNumber);
        }
        skip();
    }

    void fieldSequence(int function) {
        if (function == 0x88 || function == 0x89) {
            writeOut();
            out.putSpecial(function == 0x88 ? SpecialChar::Date : SpecialChar::Time);
        }
        skip();
    }

    LineState line_;
    int parameters_ = 0;  // of the control sequence being read
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::DcaFinalFormFilter)
