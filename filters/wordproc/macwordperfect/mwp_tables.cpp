// Tables and graphics boxes of Mac WordPerfect documents.
//
// A table starts with a definition code (the lines of its edges and the default lines of its cells, the row's
// left position, the gap between cells and the width of every cell), and its cells, rows and end are break
// codes. Codes inside a cell change the current row's cells: spans and lines. The row format is sent at the end
// of each row, after its text.
//
// A graphics box names a picture by its resource id; the picture is the data of the first resource of type
// 'WBOX' or 'PICT' in the image of the resource fork that lies between the prefix and the document area.
#include <algorithm>

#include "filters/frame/record.h"
#include "filters/wordproc/macwordperfect/mwp_filter.h"

namespace vistrel::mwp {
namespace {

enum TableCode : BYTE {
    kTableStart = 0x01,
    kCellSpan = 0x02,
    kCellTop = 0x03,
    kCellLeft = 0x04,
    kCellBottom = 0x05,
    kCellRight = 0x06,
    kRowHeight = 0x0F,
};

enum BreakCode : BYTE {
    kCellEnd = 0x16,
    kRowEnd = 0x18,
    kRowEndToo = 0x19,
    kTableEnd = 0x1A,
    kTableEndToo = 0x1B,
    kRowEndAgain = 0x1C,
    kRowEndLast = 0x1D,
};

// The table definition, from the body of its code.
namespace definition {
inline constexpr std::size_t kEdges = 8, kCellLines = 36, kRowFlags = 71, kRowLeft = 72, kGap = 76;
inline constexpr std::size_t kCellCount = 95, kCells = 96, kCellSize = 10, kCellWidth = 2;
}  // namespace definition

// A graphics box, from the body of its code.
namespace box {
inline constexpr std::size_t kFirst = 20, kSecond = 24, kFifth = 38, kSixth = 42, kPicture = 50;
inline constexpr std::size_t kSeventh = 60, kEighth = 64;
}  // namespace box

// The resource fork's layout.
inline constexpr long kResourceData = 16;  // from the base
inline constexpr std::size_t kTypeListOffset = 24;
inline constexpr std::size_t kTypeEntrySize = 8;
inline constexpr DWORD kWbox = 0x57424F58, kPict = 0x50494354;

LONG fixedAt(const mac::Record& r, std::size_t offset) {
    return mac::fixedToTwips(r.u32(offset));
}

}  // namespace

Flow MacWordPerfectFilter::tableCode(const Variable& v) {
    if (v.code == 0xE2 && v.subcode == kTableStart) {
        startTable(v);
        return Flow::Continue;
    }
    if (!saved.inTable) return Flow::Continue;
    if (v.code == 0xE2) {
        cellCode(v);
        return Flow::Continue;
    }
    switch (v.subcode) {
        case kCellEnd:
            ++saved.cellIndex;
            saved.textOnLine = false;
            return out.putBreak(BreakType::TableCell);
        case kRowEnd:
        case kRowEndToo:
        case kRowEndAgain:
        case kRowEndLast:
            out.putBreak(BreakType::TableCell);
            giveRowInformation(false);
            saved.cellIndex = 0;
            saved.textOnLine = false;
            return out.putBreak(BreakType::TableRow);
        case kTableEnd:
        case kTableEndToo: {
            out.putBreak(BreakType::TableCell);
            saved.inTable = false;
            giveRowInformation(true);
            saved.cellIndex = 0;
            saved.textOnLine = false;
            saved.tableEndPending = true;
            if (out.putBreak(BreakType::TableRow) == Flow::Stop) return Flow::Stop;
            saved.tableEndPending = false;
            out.endTable();
            putIndents();  // the paragraph's own again, as a step after the table starts with them
            return Flow::Continue;
        }
        default:
            return Flow::Continue;
    }
}

void MacWordPerfectFilter::startTable(const Variable& v) {
    using namespace definition;
    const mac::Record& r = v.body;
    saved.firstRowDone = false;
    out.beginTable();
    saved.curLeft = saved.curRight = 0;
    saved.firstLine = saved.firstLineOffset;
    saved.inTable = true;
    saved.cellIndex = 0;
    putIndents();

    Table& t = saved.table;
    t = {};
    t.top = r.u8(kEdges);
    t.left = r.u8(kEdges + 1);
    t.bottom = r.u8(kEdges + 2);
    t.right = r.u8(kEdges + 3);
    t.cellTop = r.u8(kCellLines);
    t.cellLeft = r.u8(kCellLines + 1);
    t.cellBottom = r.u8(kCellLines + 2);
    t.cellRight = r.u8(kCellLines + 3);
    t.rowFlags = r.u8(kRowFlags);
    t.rowLeft = r.s32(kRowLeft);
    t.gap = static_cast<WORD>((fixedAt(r, kGap + 4) + fixedAt(r, kGap + 12)) / 2);
    t.cellCount = r.u8(kCellCount);
    for (WORD i = 0; i < t.cellCount; ++i) {
        t.widths[i] = static_cast<WORD>(fixedAt(r, kCells + i * kCellSize + kCellWidth));
    }
    resetCells();
}

void MacWordPerfectFilter::resetCells() {
    Table& t = saved.table;
    for (WORD i = 0; i < kMaxCells; ++i) {
        t.cells[i] =
            i < t.cellCount ? Cell{t.widths[i], t.cellLeft, t.cellRight, t.cellTop, t.cellBottom, 0, 0} : Cell{};
    }
}

void MacWordPerfectFilter::cellCode(const Variable& v) {
    Table& t = saved.table;
    if (saved.cellIndex >= t.cellCount) return;
    Cell& cell = t.cells[saved.cellIndex];
    const BYTE value = v.body.u8(0);
    switch (v.subcode) {
        case kCellSpan: {
            if (cell.rowSpan != 0) break;
            const unsigned count = value, rows = v.body.u8(1);
            for (unsigned i = 0; i < count && saved.cellIndex + i < t.cellCount; ++i) {
                Cell& spanned = t.cells[saved.cellIndex + i];
                spanned.columnSpan = static_cast<BYTE>(count - i);
                if (rows != 0) spanned.rowSpan = static_cast<BYTE>(rows + 1);
            }
            break;
        }
        case kCellTop:
            cell.top = value;
            break;
        case kCellLeft:
            cell.left = value;
            break;
        case kCellBottom:
            cell.bottom = value;
            break;
        case kCellRight:
            cell.right = value;
            break;
        case kRowHeight:
            t.rowFlags = value;
            t.rowHeight = static_cast<WORD>(fixedAt(v.body, 1));
            break;
        default:
            break;
    }
}

WORD MacWordPerfectFilter::giveRowInformation(bool last) {
    Table& t = saved.table;
    wordperfect::RowFormat row;
    row.left = static_cast<WORD>(t.rowLeft);
    row.height = t.rowHeight;
    row.heightMode = (t.rowFlags & 0x02) ? 3 : 1;
    row.cellMargin = t.gap;
    row.align = 1;

    std::vector<wordperfect::RowCell> cells(t.cellCount);
    bool spans = false;
    for (WORD i = 0; i < t.cellCount; ++i) {
        const Cell& cell = t.cells[i];
        wordperfect::RowCell& out_ = cells[i];
        out_.width = cell.width;
        if (cell.columnSpan == 1) spans = false;
        if (cell.columnSpan >= 2) spans = true;
        out_.spansIntoNext = spans;
        out_.continuesFromAbove = cell.rowSpan != 0;
        out_.mergesBelow = cell.rowSpan >= 2;
        out_.left = borderOf(i == 0 ? t.left : cell.left);
        out_.right = borderOf(i + 1 == t.cellCount ? t.right : cell.right);
        out_.top = borderOf(saved.firstRowDone ? cell.top : t.top);
        out_.bottom = borderOf(last ? t.bottom : cell.bottom);
    }
    wordperfect::sendRow(out, row, cells);
    saved.firstRowDone = true;
    resetCells();
    return t.cellCount;
}

void MacWordPerfectFilter::graphicsBox(const Variable& v) {
    using namespace box;
    const mac::Record& r = v.body;
    DWORD offset = 0, length = 0;
    if (!findPicture(r.u16(kPicture), offset, length)) return;

    BYTE head[12] = {};
    in.readAt(base_ + static_cast<long>(offset), head);
    GraphicObject object{};
    object.kind = kGraphicPicture;
    if (head[0] == 0xFF) {
        object.formatId = static_cast<WORD>(FormatId::WordPerfectGraphic);
    } else if ((head[10] == 0x11 && head[11] == 0x01) || (head[10] == 0x00 && head[11] == 0x11 && [&] {
                   BYTE third = 0;
                   in.readAt(base_ + static_cast<long>(offset) + 12, std::span<BYTE>(&third, 1));
                   return third == 0x02;
               }())) {
        object.formatId = static_cast<WORD>(FormatId::MacPICT2Binary);
    }
    object.height = fixedAt(r, kSecond);
    object.width = fixedAt(r, kFirst);
    object.cropTop = fixedAt(r, kSixth);
    object.cropLeft = fixedAt(r, kFifth);
    object.cropBottom = -object.cropTop;
    object.cropRight = -object.cropLeft;
    object.scaledHeight = fixedAt(r, kEighth);
    object.scaledWidth = fixedAt(r, kSeventh);
    object.left = object.top = object.bottom = object.right = Border{15, 0, kBorderSingle};
    object.dataOffset = static_cast<DWORD>(base_) + offset;
    object.dataLength = length;
    out.putGraphic(object);
}

// The picture of a box, found in the resource fork: its offset from the base and its length. The stream is
// not moved.
bool MacWordPerfectFilter::findPicture(WORD id, DWORD& offset, DWORD& length) {
    if (majorVersion_ < 3 || !hasResourceData_) return false;
    const auto u16At = [&](long at) {
        BYTE b[2] = {};
        return in.readAt(base_ + at, b) == 2 ? frame::Record<frame::ByteOrder::Big>(b).u16(0) : WORD{0};
    };
    const auto u32At = [&](long at) { return (DWORD{u16At(at)} << 16) | u16At(at + 2); };

    const long data = static_cast<long>(u32At(kResourceData)) + kResourceData;
    const long map = static_cast<long>(u32At(kResourceData + 4)) + kResourceData;
    const long typeList = map + u16At(map + static_cast<long>(kTypeListOffset));
    const long types = static_cast<long>(u16At(typeList)) + 1;
    for (const DWORD wanted : {kWbox, kPict}) {
        for (long i = 0; i < types; ++i) {
            const long entry = typeList + 2 + i * static_cast<long>(kTypeEntrySize);
            if (u32At(entry) != wanted) continue;
            const long reference = typeList + u16At(entry + 6);
            if (u16At(reference) != id) continue;
            const long at = data + static_cast<long>(u32At(reference + 4) & 0xFFFFFF);
            offset = static_cast<DWORD>(at + 4);
            length = u32At(at);
            return true;
        }
    }
    return false;
}

}  // namespace vistrel::mwp
