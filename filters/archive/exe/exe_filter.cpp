// RF70EXE shows a DOS or Windows executable as a document: one labelled line for each field of its DOS header
// and, for a segmented executable, of its new header, then its segment table and its name tables.
//
// Only "NE" new headers are read: a later executable (PE, say) shows its DOS part alone. A part is built from
// the file when it is first reached; the save data names the part and its next line.
#include <optional>

#include "filters/archive/exe/exe_report.h"
#include "filters/frame/exports.h"

namespace vistrel::exe {
namespace {

using frame::Flow;

// What open answers for a file shorter than the DOS header or without its MZ signature.
constexpr OpenResult kNotThisFormat = static_cast<OpenResult>(-1);
constexpr WORD kHeaderSize = 64;
// Counted in words, so it stands for byte 24 of the DOS header.
constexpr unsigned kRelocationTableWord = 12;
constexpr WORD kTextHeight = 20;  // half points

// Parts are rebuilt from the file, so these numbers are all that read needs to go on where it
// stopped.
struct SaveData {
    WORD part = 0;  // Part
    WORD line = 0;  // the next line of the part
    WORD zero = 0;
};
// Three WORDs with no padding between or after them; a new field changes the size of the saved
// state.
static_assert(sizeof(SaveData) == 6);

constexpr TabStop tab(TabType type, LONG position) {
    return {type, 0, 0, position};
}

class ExeFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::EXEFile), FormatClass::WordProcessing, "Executable"}};

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        // The length is tested first, so a file of fewer than 64 bytes is refused before the
        // signature bytes are looked at.
        if (in.readAt(0, headers_.dos) != kHeaderSize || headers_.dos[0] != 'M' || headers_.dos[1] != 'Z')
            return kNotThisFormat;
        // Must run before the first part is chosen, because it sets the segmented flag that
        // decides the choice.
        findNewHeader();
        saved = {};
        saved.part = static_cast<WORD>(headers_.segmented ? Part::General : Part::DosHeader);
        return OpenResult::Ok;
    }

    // Puts one line and one paragraph break per turn until the break answers Stop or the report is
    // finished.
    void read() {
        bool formatted = false;
        for (;;) {
            const auto part = static_cast<Part>(saved.part);
            // Tab stops differ between parts, so they are put at the first line of each part and
            // again whenever a call resumes in the middle of one.
            if (!formatted || saved.line == 0) putFormatting(part);
            formatted = true;
            if (part == Part::Finished) {
                out.putBreak(BreakType::EndOfFile);
                return;
            }
            const std::vector<Line>& lines = linesOf(part);
            if (saved.line < lines.size()) write(lines[saved.line]);
            if (++saved.line >= lines.size()) {
                saved.part = static_cast<WORD>(nextPart(part));
                saved.line = 0;
            }
            if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return;
        }
    }

    // The position lives entirely in the save data, which read keeps current, so there is nothing
    // more to record or restore.
    void tell() {}
    void seek() {}

private:
    void findNewHeader() {
        // Words 30 and 31 are the low and high halves of the offset at byte 60: 0x0080 and 0x0000
        // give 128.
        const long offset = headers_.dosWord(30) | static_cast<long>(headers_.dosWord(31)) << 16;
        // The offset counts only if the relocation table starts at byte 64 or later, and it must
        // itself point past the DOS header. Each early return leaves the segmented flag unset.
        if (headers_.dosWord(kRelocationTableWord) < kHeaderSize || offset < kHeaderSize) return;
        if (in.readAt(offset, headers_.ne) != kHeaderSize || headers_.ne[0] != 'N' || headers_.ne[1] != 'E') return;
        headers_.segmented = true;
        headers_.neOffset = offset;
    }

    // Holds the lines of one part at a time; the reference it returns shows other lines once a
    // different part is asked for.
    const std::vector<Line>& linesOf(Part part) {
        if (cachedPart_ != part) {
            // The part is recorded only after its lines are built, so if building throws, the old
            // pair of part and lines still matches.
            lines_ = partLines(part, headers_, in);
            cachedPart_ = part;
        }
        return lines_;
    }

    void putFormatting(Part part) const {
        out.putHeight(kTextHeight);
        if (part == Part::Segments) {
            // One stop for each of the six cells in a row of segmentLines; a cell added there
            // needs a stop here.
            static constexpr TabStop kStops[] = {tab(TabType::Right, 720),  tab(TabType::Right, 1440),
                                                 tab(TabType::Right, 2520), tab(TabType::Right, 3240),
                                                 tab(TabType::Right, 3960), tab(TabType::Left, 4140)};
            out.putTabs(kStops);
            out.putIndents(4140, 0, 0);
        } else if (part == Part::ImportedNames) {
            static constexpr TabStop kStops[] = {tab(TabType::Left, 3744)};
            out.putTabs(kStops);
            out.putIndents(3744, 0, 0);
        } else {  // the header parts, and the end of the report, which follows the DOS header
            // Labels end at the first stop and values begin at the second. The rows of the two
            // name tables, an index and a name, use the same pair.
            static constexpr TabStop kStops[] = {tab(TabType::Right, 2880), tab(TabType::Left, 3100)};
            out.putTabs(kStops);
            out.putIndents(3100, 0, 0);
        }
    }

    void text(std::string_view s) const {
        // The cast keeps bytes of 0x80 and above from becoming negative where char is signed.
        for (const char c : s) out.putChar(static_cast<BYTE>(c));
    }
    void tabulate() const { out.putSpecial(SpecialChar::Tab); }

    // Each case switches off the attributes it switched on, and the paragraph break is left to
    // read.
    void write(const Line& line) const {
        switch (line.kind) {
            case Line::Kind::Title:
                out.putAttr(CharAttr::Bold, true);
                out.putAttr(CharAttr::Underline, true);
                text(line.label);
                out.putAttr(CharAttr::Bold, false);
                out.putAttr(CharAttr::Underline, false);
                // With the paragraph break that read adds, this leaves a blank line below the
                // title.
                out.putSpecial(SpecialChar::HardLineBreak);
                break;
            case Line::Kind::Headings:
                for (const std::string& heading : line.cells) {
                    tabulate();
                    out.putAttr(CharAttr::DoubleUnderline, true);
                    text(heading);
                    out.putAttr(CharAttr::DoubleUnderline, false);
                }
                break;
            case Line::Kind::Labelled:
                tabulate();
                out.putAttr(CharAttr::Italic, true);
                text(line.label);
                out.putAttr(CharAttr::Italic, false);
                tabulate();
                text(line.value);
                break;
            // The first tab passes over the label column, so the value lines up under the one
            // above it.
            case Line::Kind::More:
                tabulate();
                tabulate();
                text(line.value);
                break;
            case Line::Kind::Cells:
                for (const std::string& cell : line.cells) {
                    tabulate();
                    text(cell);
                }
                break;
            case Line::Kind::Empty:
                break;
        }
    }

    Headers headers_;
    // Empty until the first request, so that request differs from it whatever part is asked for.
    std::optional<Part> cachedPart_;
    std::vector<Line> lines_;
};

}  // namespace
}  // namespace vistrel::exe

VISTREL_FILTER(vistrel::exe::ExeFilter)
