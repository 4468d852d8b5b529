// RF99FLCH, a page reader of the smallest kind that hosts the Freelance charts, for their tests. It serves a
// test id, 1598. The file is "FLCH", then records {WORD type (bit 15: continued), WORD length, data}:
//
//     3            a new page: the section ends, and the next one starts at this record
//     10           a plain line across the page, then a break (an object before or after a chart)
//     11           the current font's height becomes the record's word (as a text block would set it)
//     501-503      the chart's begin, data and end records
//     14, 0x7FFF   the end of the drawing
//
// Colour number n draws palette entry n - 18 when n is over 17, else entry n. It keeps its chart progress and
// its attributes in the save data and rebuilds a pending chart in its seek, as the presentation reader does.
#include <cstring>

#include "filters/common/vector/vector_writer.h"
#include "filters/frame/exports.h"
#include "filters/vector/freelance/chart.h"

namespace vistrel {
namespace {

constexpr WORD kPage = 3, kLine = 10, kFontHeight = 11, kEnd = 14, kEndOfFile = 0x7FFF;

struct SaveData {
    long position = 0;
    freelance::ChartProgress chart;
    vector::VectorState state;
};

class RecordInput : public freelance::ChartInput {
public:
    explicit RecordInput(frame::Input& in) : in_(in) {}

    BYTE byte() override {
        const int b = in_.get();
        return b < 0 ? BYTE{0xFF} : static_cast<BYTE>(b);
    }
    WORD word() override {
        const WORD low = byte();
        return static_cast<WORD>(low | byte() << 8);
    }
    DWORD dword() override {
        const DWORD low = word();
        return low + DWORD{word()} * 65536u;
    }
    void skip(long count) override { in_.skip(count); }
    long tell() override { return in_.tell(); }
    void seek(long position) override { in_.seek(position); }
    long recordStart() override { return start_; }
    WORD recordType() override { return type_; }
    WORD recordLength() override { return length_; }
    bool continued() override { return continued_; }
    void nextRecord() override {
        start_ = in_.tell();
        const WORD type = word();
        length_ = word();
        type_ = type & 0x7FFF;
        continued_ = (type & 0x8000) != 0;
    }
    DWORD colour(DWORD number) override { return 0x01000000u + (number > 17 ? number - 18 : number); }

private:
    frame::Input& in_;
    long start_ = 0;
    WORD type_ = 0, length_ = 0;
    bool continued_ = false;
};

class ChartHostFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {{1598, FormatClass::Vector, "Test Chart Page"}};

    OpenResult open(FormatId) {
        BYTE magic[4] = {};
        if (in.readSome(magic) != sizeof magic || std::memcmp(magic, "FLCH", 4) != 0) return OpenResult::BadFile;
        saved.position = in.tell();
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Vector);
        VectorHeader header;
        header.left = 0;
        header.top = 7500;
        header.right = 10000;
        header.bottom = 0;
        header.unitsX = header.unitsY = 1000;
        header.flags = 6;
        out.putVectorHeader(&header);
        out.startPalette();
        for (int k = 0; k < 40; ++k)
            out.putPaletteEntry(static_cast<BYTE>(k * 97 % 256), static_cast<BYTE>(k * 53 % 200),
                                static_cast<BYTE>(255 - k * 31 % 256));
        out.endPalette();
        saved.chart.newPage();
        saved.state = vector::VectorState{};
        // The page's default font, as a page reader sets it at every section.
        saved.state.font.height = 400;
        saved.state.font.weight = 400;
        saved.state.font.pitchAndFamily = 0x30;
        std::strcpy(saved.state.font.faceName, "Arial");
        saved.state.present |= vector::VectorState::kFont;
        // The page record that starts this section is part of it.
        if (peekType() == kPage) {
            input_.nextRecord();
            input_.skip(input_.recordLength());
        }
    }

    void read() {
        const vector::VectorWriter w(out, saved.state);
        w.resend();
        const freelance::ChartOutput chartOut{w, saved.state};
        if (saved.chart.pending() && chart_.step(input_, chartOut, saved.chart) == frame::Flow::Stop) return;
        for (;;) {
            input_.nextRecord();
            const WORD type = input_.recordType();
            const long end = input_.tell() + input_.recordLength();
            if (type == kEnd || type == kEndOfFile) {
                out.putBreak(BreakType::EndOfFile);
                return;
            }
            if (type == kPage) {
                in.seek(input_.recordStart());
                out.putBreak(BreakType::EndOfSection);
                return;
            }
            if (type == 501) {
                chart_.begin(input_, saved.chart);
            } else if (type == 502) {
                chart_.data(input_, saved.chart);
            } else if (type == 503) {
                if (chart_.end(input_, chartOut, saved.chart) == frame::Flow::Stop) return;
            } else if (type == kLine) {
                in.seek(end);
                w.pen(VectorPenStyle::Solid, 20, 0x02000000);
                w.line({100, 100}, {9900, 100});
                if (w.groupBreak() == frame::Flow::Stop) return;
            } else if (type == kFontHeight) {
                VectorFont font = saved.state.font;
                font.height = static_cast<SHORT>(input_.word());
                std::strcpy(font.faceName, "Arial");
                font.weight = 400;
                w.font(font);
                in.seek(end);
            } else {
                in.seek(end);
            }
        }
    }

    void seek() {
        in.seek(saved.position);
        if (saved.chart.rebuildOnSeek()) chart_.rebuild(input_, saved.chart);
    }

private:
    WORD peekType() {
        const long at = in.tell();
        const WORD type = input_.word() & 0x7FFF;
        in.seek(at);
        return type;
    }

    RecordInput input_{in};
    freelance::Chart chart_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::ChartHostFilter)
