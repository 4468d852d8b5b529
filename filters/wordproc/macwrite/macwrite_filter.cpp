// RF70MCW reads MacWrite II documents.
//
// The file, perhaps behind a MacBinary header, is made of 256-byte blocks. The first two hold the document
// header: the page width, margins and columns, and the resolution in which lengths are given. From block 3 on
// a chain of blocks holds the character formats (font, size, style), the rulers (indents, spacing, alignment
// and 20 tab stops) and the window records, the first of which names the block that describes the text: its
// length, the list of text blocks with the characters each holds, and the lists of runs and paragraphs, each
// entry a count of characters in one format or under one ruler. The text itself lies at the start of each
// text block and is read directly.
//
// The whole structure is read when the file is opened, so that a read step can go on from a few counts and
// indexes: the characters left in the text, its block, its run and its paragraph, and the format and ruler in
// force. Characters are written in the PC character set, through a table of the Macintosh characters.
#include <algorithm>
#include <array>

#include "filters/frame/exports.h"
#include "filters/wordproc/mac/common/macbinary.h"
#include "filters/wordproc/macwrite/macwrite_structure.h"

namespace vistrel {
namespace {

using frame::Flow;
using macwrite::Ruler;
using macwrite::Span;
using macwrite::Structure;

inline constexpr LONG kTwipsPerTenth = 144;
inline constexpr DWORD kNoTab = 0xFFFFFFFF;
inline constexpr BYTE kAutoUnit = 0xFF;

// Style bits of a format.
enum Style : WORD {
    kBold = 0x0001,
    kItalic = 0x0002,
    kUnderline = 0x0004,
    kOutline = 0x0008,
    kShadow = 0x0010,
    kSuperscript = 0x0020,
    kSubscript = 0x0040,
    kHardSpaces = 0x0080,  // spaces and hyphens of the run do not break lines
    kSmallCaps = 0x0800,
    kWordUnderline = 0x1000,
    kDoubleUnderline = 0x2000,
};
constexpr struct {
    WORD bit;
    CharAttr attr;
} kStyles[] = {
    {kBold, CharAttr::Bold},
    {kItalic, CharAttr::Italic},
    {kUnderline, CharAttr::Underline},
    {kOutline, CharAttr::Outline},
    {kShadow, CharAttr::Shadow},
    {kSuperscript, CharAttr::Superscript},
    {kSubscript, CharAttr::Subscript},
    {kSmallCaps, CharAttr::SmallCaps},
    {kWordUnderline, CharAttr::WordUnderline},
    {kDoubleUnderline, CharAttr::DoubleUnderline},
};

// Macintosh characters from 0x80 up in code page 437; 0x40 where it has none.
constexpr BYTE kToPc[128] = {
    0x8E, 0x8F, 0x80, 0x90, 0xA5, 0x99, 0x9A, 0xA0, 0x85, 0x83, 0x84, 0x40, 0x86, 0x87, 0x82, 0x8A,  //
    0x88, 0x89, 0xA1, 0x8D, 0x8C, 0x8B, 0xA4, 0xA2, 0x95, 0x93, 0x94, 0x40, 0xA3, 0x97, 0x96, 0x81,  //
    0x40, 0xF8, 0x9B, 0x9C, 0x15, 0x07, 0x14, 0xE1, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x92, 0x40,  //
    0xEC, 0xF1, 0xF3, 0xF2, 0x9D, 0xE6, 0xEB, 0xE4, 0x40, 0xE3, 0x40, 0xA6, 0xA7, 0xEA, 0x91, 0x40,  //
    0xA8, 0xAD, 0xAA, 0xFB, 0x9F, 0xF7, 0x40, 0xAE, 0xAF, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,  //
    0x40, 0x40, 0x22, 0x22, 0x27, 0x27, 0xF6, 0x40, 0x98, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,  //
    0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,  //
    0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00,  //
};

struct Tab {
    BYTE kind = 0;
    BYTE leader = 0;
    SHORT position = 0;  // tenths of an inch from the page's left edge
    BYTE alignChar = 0;
    bool operator==(const Tab&) const = default;
};

// The paragraph format in force, as written.
struct Paragraph {
    LONG left = 0, firstLine = 0, right = 0;  // tenths of an inch; the left from the margin, the first line from it
    WORD align = 0;
    WORD spacingKind = 3;
    LONG line = 240, before = 0, after = 0;  // twips
    WORD tabCount = 0;
    std::array<Tab, macwrite::kRulerTabs> tabs{};
};

struct SaveData {
    long position = 0;
    LONG textLeft = 0, paragraphLeft = 0, blockLeft = 0, runLeft = 0;  // characters
    WORD blockIndex = 0, runIndex = 0, paragraphIndex = 0;
    WORD formatIndex = 0, rulerIndex = 0;  // of the run and paragraph in force
    macwrite::Format format;
    Paragraph paragraph;
    bool indentsPending = false, spacingPending = false, alignPending = false, tabsPending = false;
};

class MacWriteFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MacWriteII), FormatClass::WordProcessing, "MacWrite II"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:42:32";
    static constexpr WORD kConstantTablesSize = sizeof kToPc;

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        base_ = mac::dataForkByTypeAndCreator(in, "MW2DMWII");
        if (!macwrite::loadStructure(in, base_, doc_)) return OpenResult::BadFile;
        saved.textLeft = static_cast<LONG>(std::min<DWORD>(doc_.textLength, 0x7FFFFFFF));
        saved.runIndex = firstWithCharacters(doc_.runs);
        saved.paragraphIndex = firstWithCharacters(doc_.paragraphs);
        if (saved.runIndex < doc_.runs.size()) {
            saved.runLeft = doc_.runs[saved.runIndex].count;
            saved.formatIndex = doc_.runs[saved.runIndex].index;
            applyFormat(saved.formatIndex, false);
        }
        if (saved.paragraphIndex < doc_.paragraphs.size()) {
            saved.paragraphLeft = doc_.paragraphs[saved.paragraphIndex].count;
            saved.rulerIndex = doc_.paragraphs[saved.paragraphIndex].index;
            applyRuler(saved.rulerIndex, true, false);
        }
        if (!doc_.textBlocks.empty()) {
            saved.blockLeft = doc_.textBlocks[0].count;
            in.seek(macwrite::blockOffset(base_, doc_.textBlocks[0].index));
        }
        saved.indentsPending = saved.spacingPending = saved.alignPending = saved.tabsPending = false;
        return OpenResult::Ok;
    }

    void read() {
        announce();
        for (;;) {
            if (saved.textLeft <= 0) {
                out.putBreak(BreakType::EndOfFile);
                return;
            }
            if (!toTextWithCharacters()) {
                out.putBreak(BreakType::EndOfFile);
                return;
            }
            const int byte = in.get();
            if (byte < 0) {  // the text runs on past the end of the file
                out.putBreak(BreakType::EndOfFile);
                return;
            }
            if (step(static_cast<BYTE>(byte)) == Flow::Stop) return;
        }
    }

private:
    static WORD firstWithCharacters(const std::vector<Span>& spans) {
        WORD i = 0;
        while (i < spans.size() && spans[i].count == 0) ++i;
        return i;
    }

    // The whole state, as every read step begins.
    void announce() {
        for (const auto& [bit, attr] : kStyles) {
            if (saved.format.style & bit) out.putAttr(attr, true);
        }
        out.putMargins(doc_.margin * kTwipsPerTenth, doc_.rightEdge * kTwipsPerTenth);
        putTabs();
        putIndents();
        putSpacing();
        out.putFontById(saved.format.font);
        out.putHeight(static_cast<WORD>(saved.format.size / 2));
        putAlign();
        saved.indentsPending = saved.spacingPending = saved.alignPending = saved.tabsPending = false;
    }

    // One character of the text and what follows it: a new run, paragraph or text block is taken before the
    // paragraph break, so that the position the break takes starts the next paragraph.
    Flow step(BYTE byte) {
        --saved.textLeft;
        --saved.blockLeft;
        --saved.runLeft;
        --saved.paragraphLeft;
        bool paragraphEnds = putByte(byte);
        if (saved.runLeft <= 0 && saved.textLeft > 0) nextRun();
        if (saved.paragraphLeft <= 0 && saved.textLeft > 0) {
            nextParagraph();
            paragraphEnds = true;
        }
        if (saved.blockLeft <= 0 && saved.textLeft > 0) toTextWithCharacters();
        if (paragraphEnds) {
            if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        }
        putPending();
        return Flow::Continue;
    }

    // Moves on to the next text block when this one is used up; false when there is none.
    bool toTextWithCharacters() {
        while (saved.blockLeft == 0) {
            if (saved.blockIndex + 1u >= doc_.textBlocks.size()) return false;
            const Span& next = doc_.textBlocks[++saved.blockIndex];
            saved.blockLeft = next.count;
            in.seek(macwrite::blockOffset(base_, next.index));
        }
        return true;
    }

    // Writes a character; true when it ends the paragraph.
    bool putByte(BYTE byte) {
        const bool hard = (saved.format.style & kHardSpaces) != 0;
        switch (byte) {
            case 0x0D:
                return true;
            case ' ':
                if (hard) {
                    out.putSpecial(SpecialChar::HardSpace);
                } else {
                    out.putChar(' ');
                }
                return false;
            case '-':
                if (hard) {
                    out.putSpecial(SpecialChar::HardHyphen);
                } else {
                    out.putChar('-');
                }
                return false;
            case 0x02:
                out.putSpecial(SpecialChar::PageNumber);
                return false;
            case 0x09:
                out.putSpecial(SpecialChar::Tab);
                return false;
            case 0x0C:
                out.putSpecial(SpecialChar::HardPageBreak);
                return false;
            case 0x15:
            case 0x16:
            case 0x17:
            case 0x18:
            case 0x19:
                out.putSpecial(SpecialChar::Date);
                return false;
            case 0x1A:
                out.putSpecial(SpecialChar::Time);
                return false;
            case 0x1F:
                out.putSpecial(SpecialChar::OptionalHyphen);
                return false;
            case 0xD0:
            case 0xD1:
                out.putChar('-');
                return false;
            case 0xD2:
            case 0xD3:
                out.putChar('"');
                return false;
            case 0xD4:
            case 0xD5:
                out.putChar('\'');
                return false;
            default:
                break;
        }
        if (byte > 0x20 && byte < 0x7F) {
            out.putChar(byte);
        } else if (byte >= 0x80 && kToPc[byte - 0x80] != 0) {
            out.putChar(kToPc[byte - 0x80]);
        }
        return false;
    }

    void nextRun() {
        const std::vector<Span>& runs = doc_.runs;
        while (saved.runIndex + 1u < runs.size()) {
            const Span& run = runs[++saved.runIndex];
            if (run.count == 0) continue;
            saved.runLeft = run.count;
            if (run.index != saved.formatIndex) {
                saved.formatIndex = run.index;
                applyFormat(run.index, true);
            }
            return;
        }
        saved.runLeft = saved.textLeft;  // the runs end before the text: the last format goes on
    }

    void nextParagraph() {
        const std::vector<Span>& paragraphs = doc_.paragraphs;
        while (saved.paragraphIndex + 1u < paragraphs.size()) {
            const Span& paragraph = paragraphs[++saved.paragraphIndex];
            if (paragraph.count == 0) continue;
            saved.paragraphLeft = paragraph.count;
            if (paragraph.index != saved.rulerIndex) {
                saved.rulerIndex = paragraph.index;
                applyRuler(paragraph.index, false, true);
            }
            return;
        }
        saved.paragraphLeft = saved.textLeft;  // the paragraphs end before the text: one more to its end
    }

    // Takes a format of the table; an index beyond it leaves the format in force.
    void applyFormat(WORD index, bool output) {
        if (index >= doc_.formats.size()) return;
        const macwrite::Format& next = doc_.formats[index];
        macwrite::Format& current = saved.format;
        if (output) {
            if (next.font != current.font) out.putFontById(next.font);
            if (next.size != current.size) out.putHeight(static_cast<WORD>(next.size / 2));
            for (const auto& [bit, attr] : kStyles) {
                if ((next.style ^ current.style) & bit) out.putAttr(attr, (next.style & bit) != 0);
            }
        }
        current = next;
    }

    // Takes a ruler of the table; an index beyond it leaves the paragraph format in force. Its changes are
    // written after the paragraph break.
    void applyRuler(WORD index, bool defaultTabs, bool output) {
        if (index >= doc_.rulers.size()) return;
        const Ruler& r = doc_.rulers[index];
        Paragraph next = saved.paragraph;
        next.left = doc_.tenths(r.left);
        next.firstLine = doc_.tenths(r.firstLine);
        next.right = doc_.columns > 1 ? doc_.rightEdge - doc_.margin - doc_.columnWidth
                                      : std::max<LONG>(doc_.tenths(r.right), 0);
        next.align = r.align;
        spacing(r, next);
        next.tabCount = 0;
        for (std::size_t k = 0; k < r.tabs.size(); ++k) {
            const macwrite::RulerTab& t = r.tabs[k];
            LONG at;
            if (t.position != kNoTab) {
                at = doc_.margin + doc_.tenths(static_cast<LONG>(t.position));
            } else if (defaultTabs) {
                at = doc_.margin + 5 * static_cast<LONG>(k + 1);
            } else {
                continue;
            }
            next.tabs[next.tabCount++] = {t.kind, t.leader, static_cast<SHORT>(at), t.alignChar};
        }

        Paragraph& current = saved.paragraph;
        if (next.spacingKind != current.spacingKind || next.line != current.line || next.before != current.before ||
            next.after != current.after)
            saved.spacingPending = true;
        if (output) {
            if (next.left != current.left || next.firstLine != current.firstLine || next.right != current.right)
                saved.indentsPending = true;
            if (next.align != current.align) saved.alignPending = true;
            if (next.tabCount != current.tabCount ||
                !std::equal(next.tabs.begin(), next.tabs.begin() + next.tabCount, current.tabs.begin()))
                saved.tabsPending = true;
        }
        current = next;
    }

    static void spacing(const Ruler& r, Paragraph& p) {
        const auto scaled = [](LONG value, int shift) {
            return static_cast<LONG>((static_cast<long long>(value) * 15) >> shift);
        };
        switch (static_cast<BYTE>(r.lineUnit)) {
            case 0:
            case 2:
            case 3:
            case 4:
                p.line = scaled(r.line, 16);
                break;
            case kAutoUnit:
                p.line = static_cast<LONG>(((static_cast<long long>(r.line) + 65536) * 15) >> 12);
                break;
            default:
                p.line = 240;
                break;
        }
        p.before = r.beforeUnit == 0xFFFFFFFF ? scaled(r.before, 12) : 0;
        p.after = r.afterUnit == 0xFFFFFFFF ? scaled(r.after, 12) : 0;
        p.spacingKind = static_cast<BYTE>(r.lineUnit) == kAutoUnit ? 2 : 3;
    }

    void putPending() {
        if (saved.indentsPending) putIndents();
        if (saved.spacingPending) putSpacing();
        if (saved.alignPending) putAlign();
        if (saved.tabsPending) putTabs();
        saved.indentsPending = saved.spacingPending = saved.alignPending = saved.tabsPending = false;
    }

    // A hanging first line lies left of the paragraph's indent.
    void putIndents() const {
        const Paragraph& p = saved.paragraph;
        out.putIndents(p.left * kTwipsPerTenth, p.right * kTwipsPerTenth, (p.left + p.firstLine) * kTwipsPerTenth);
    }
    void putSpacing() const {
        const Paragraph& p = saved.paragraph;
        out.putSpacing(static_cast<LineSpacing>(p.spacingKind), p.line, p.before, p.after);
    }
    void putAlign() const {
        switch (saved.paragraph.align) {
            case 1:
                out.putAlign(ParaAlign::Centre);
                break;
            case 2:
                out.putAlign(ParaAlign::Right);
                break;
            case 3:
                out.putAlign(ParaAlign::Justify);
                break;
            default:
                out.putAlign(ParaAlign::Left);
                break;
        }
    }
    void putTabs() const {
        const Paragraph& p = saved.paragraph;
        out.startTabs();
        for (WORD i = 0; i < p.tabCount; ++i) {
            const Tab& t = p.tabs[i];
            TabStop stop{TabType::Left, 0, t.leader, (t.position - doc_.margin - 1) * kTwipsPerTenth};
            if (t.kind == 1) stop.type = TabType::Centre;
            if (t.kind == 2) stop.type = TabType::Right;
            if (t.kind == 3) {
                stop.type = TabType::Character;
                stop.alignChar = '.';
            }
            out.putTab(stop);
        }
        out.endTabs();
    }

    long base_ = 0;
    Structure doc_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::MacWriteFilter)
