// RF67PIC shows a Lotus PIC chart picture as one drawing on a fixed page of 3200 x 2311 units at 600 an inch.
//
// After a 17-byte header the file is a stream of byte opcodes with big-endian word operands: moves, lines,
// filled polygons, texts at the current point, the text size and sixteen colours. Any other opcode, also the
// end of the file, ends the drawing. Texts are in the PC's character set.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "filters/common/vector/vector_writer.h"
#include "filters/frame/exports.h"
#include "platform/kernel/codepage.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr long kFirstOpcode = 17;
constexpr std::size_t kMostText = 511;

enum Opcode : BYTE {
    kMove = 0xA0,
    kLine = 0xA2,
    kSkipByte = 0xA7,
    kText = 0xA8,
    kTextSize = 0xAC,
    kPolygon = 0x30,         // filled alternately
    kWindingPolygon = 0xD0,  // filled by winding, outlined in black
    kFirstColour = 0xB0,
    kLastColour = 0xBF,
};

// The sixteen colours of opcodes 0xB0 to 0xBF.
constexpr std::array<DWORD, 16> kColours = {
    0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA, 0x0055AA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

struct SaveData {
    long position = 0;
    VectorPoint current;
    SHORT textWidth = 120, textHeight = 240;
    WORD align = 14;  // of the last text, which alignment codes 9 to 15 keep
    vector::VectorState state;
};

// How a text stands at the current point: the alignment, and whether it is lowered by half its height.
struct TextAlign {
    WORD align;
    bool lowered;
};

constexpr TextAlign kAligns[9] = {
    {14, true}, {8, true}, {6, false}, {10, true}, {14, false}, {0, false}, {2, false}, {8, false}, {10, false},
};

SHORT directionOf(BYTE code) {
    switch (code >> 4) {
        case 1:
            return 2700;
        case 2:
            return 1800;
        case 3:
            return 900;
        default:
            return 0;
    }
}

class PicFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::LotusPIC), FormatClass::Image, "Lotus PIC"}};

    OpenResult open(FormatId) {
        in.seek(kFirstOpcode);
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Vector);
        VectorHeader h;
        h.left = 0;
        h.top = 2311;
        h.right = 3200;
        h.bottom = 0;
        h.unitsX = h.unitsY = 600;
        h.flags = kVectorFreeColours | kVectorYUp;
        vector::VectorState& s = (saved = SaveData{}).state;
        vector::VectorWriter(out, s).header(h);
        saved.position = kFirstOpcode;
        in.seek(kFirstOpcode);
        // Kept as state and sent at the start of every step: no chunk is open yet.
        s.bkMode = static_cast<WORD>(VectorBkMode::Transparent);
        s.pen = VectorPen{static_cast<WORD>(VectorPenStyle::Solid), 1, 1, 0};
        s.brush = VectorBrush{};
        s.font = VectorFont{};
        s.font.height = saved.textHeight;
        s.font.weight = 400;
        s.font.pitchAndFamily = 16;
        s.present |= vector::VectorState::kBkMode | vector::VectorState::kPen | vector::VectorState::kBrush |
                     vector::VectorState::kFont;
    }

    void read() {
        const vector::VectorWriter w(out, saved.state);
        w.resend();
        for (;;) {
            const int op = in.get();
            if (op < 0) break;
            if (opcode(w, static_cast<BYTE>(op)) == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    // A big-endian word; past the end of the file 0xFFFF, as the bytes there read.
    SHORT word() { return static_cast<SHORT>(in.u16beOrFF()); }
    VectorPoint point() {
        const SHORT x = word();
        return {x, word()};
    }

    Flow opcode(const vector::VectorWriter& w, BYTE op) {
        switch (op) {
            case kMove:
                saved.current = point();
                return Flow::Continue;
            case kLine: {
                const VectorPoint to = point();
                w.line(saved.current, to);
                saved.current = to;
                return w.groupBreak();
            }
            case kSkipByte:
                in.get();
                return Flow::Continue;
            case kTextSize:
                saved.textWidth = word();
                saved.textHeight = word();
                return Flow::Continue;
            case kText:
                text(w);
                return w.groupBreak();
            case kPolygon:
            case kWindingPolygon:
                polygon(w, op == kWindingPolygon);
                return w.groupBreak();
            default:
                break;
        }
        if (op >= kFirstColour && op <= kLastColour) {
            const DWORD colour = kColours[op - kFirstColour];
            VectorPen pen = saved.state.pen;
            pen.colour = colour;
            w.pen(pen);
            w.brush(VectorBrushStyle::Solid, colour);
            return Flow::Continue;
        }
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    // n + 1 points, all of them, in batches under one polygon.
    void polygon(const vector::VectorWriter& w, bool winding) {
        const int n = in.get();
        std::vector<VectorPoint> points(static_cast<std::size_t>(n < 0 ? 0 : n) + 1);
        for (VectorPoint& p : points) p = point();
        w.fillMode(winding ? VectorFillMode::Winding : VectorFillMode::Alternate);
        const VectorPen own = saved.state.pen;
        if (winding) {
            VectorPen black = own;
            black.colour = 0;
            w.pen(black);
        }
        w.poly(PolyType::Polygon, points);
        if (winding) w.pen(own);
    }

    void text(const vector::VectorWriter& w) {
        const int code = in.get();
        const BYTE d = static_cast<BYTE>(code < 0 ? 0 : code);
        std::string chars;
        for (int c = in.get(); c > 0; c = in.get())
            if (chars.size() < kMostText) chars += static_cast<char>(c);
        OemToAnsiBuff(chars.data(), chars.data(), chars.size());

        const SHORT direction = directionOf(d);
        const VectorFont& font = saved.state.font;
        if (saved.textWidth != 0 || font.height != saved.textHeight || font.escapement != direction) {
            VectorFont f = font;
            f.height = saved.textHeight;
            f.width = 0;
            f.escapement = f.orientation = direction;
            w.font(f);
        }
        const unsigned kind = d & 0x0F;
        SHORT y = saved.current.y;
        if (kind < std::size(kAligns)) {
            saved.align = kAligns[kind].align;
            if (kAligns[kind].lowered) y = static_cast<SHORT>(y - saved.textHeight / 2);
        }
        w.textOut({saved.current.x, y}, saved.align, chars);
    }
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::PicFilter)
