// The records ahead of the cells: the file's fonts and XF records, the workbook's list of sheets, each sheet's
// dimensions and column widths, and the walk from one worksheet of a workbook to the next.
#include <algorithm>
#include <cstring>
#include <vector>

#include "filters/sheet/excel/excel.h"

namespace vistrel::excel {
namespace {

constexpr std::size_t kSheetNameLength = 31;

// A width in 1/256 of a character, rounded to whole characters.
LONG charactersOf(WORD width) {
    return (width >> 8) + ((width & 0xFF) > 0x80 ? 1 : 0);
}

// Records that describe a sheet, wherever they stand ahead of its first cell. False: the sheet is empty.
bool noteSheetRecord(const sheet::RecordReader<compound::IoReader>& records, SheetHead& head) {
    const RecordBody body = records.body();
    switch (static_cast<Rec>(records.type())) {
        case Rec::Dimensions2:
        case Rec::Dimensions: {
            const WORD rowLimit = body.u16(2), columnLimit = body.u16(6);
            if (rowLimit == 0 || columnLimit == 0) return false;
            head.lastColumn = std::min<WORD>(columnLimit - 1, kMaxLastColumn);
            break;
        }
        case Rec::Index2:
        case Rec::Index:
            head.rowCount = body.u16(6) > body.u16(4) ? body.u16(6) - body.u16(4) : 0u;
            break;
        case Rec::RefMode:
            head.r1c1 = body.u16(0) == 0;
            break;
        case Rec::DefColWidth:
            head.defaultWidth = body.u16(0);
            break;
        case Rec::ColWidth:
        case Rec::ColInfo:
            if (head.columnWidths == 0) head.columnWidths = records.position();
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

void ExcelFilter::readGlobal(const Records& records) {
    const RecordBody body = records.body();
    switch (static_cast<Rec>(records.type())) {
        case Rec::DateMode:
            date1904_ = body.u16(0) != 0;
            break;
        case Rec::Font2:
        case Rec::Font3: {
            const WORD style = body.u16(2) & 0x0F;
            fontStyles_.push_back(style);
            break;
        }
        case Rec::Xf5:
        case Rec::Xf3:
        case Rec::Xf4: {
            const bool v5 = records.type() == static_cast<WORD>(Rec::Xf5);
            WORD font = v5 ? body.u16(0) : body.u8(0);
            CellLook look;
            look.format = v5 ? body.u16(2) : body.u8(1);
            look.alignment = static_cast<BYTE>((v5 ? body.u16(6) : body.u16(4)) & 7);
            if (font >= 4) --font;  // there is no font 4
            look.style = font < fontStyles_.size() ? fontStyles_[font] : 0;
            xfs_.push_back(look);
            break;
        }
        case Rec::BoundSheet: {
            BoundSheet s;
            s.bof = body.u32(0);
            s.kind = static_cast<BYTE>(body.u8(5) & 0x0F);
            const std::size_t length = std::min<std::size_t>(body.u8(6), kSheetNameLength);
            for (std::size_t k = 0; k < length && body.has(7 + k); ++k) s.name += static_cast<char>(body.u8(7 + k));
            sheets_.push_back(s);
            break;
        }
        default:
            break;
    }
}

// Reads the records ahead of the first cell (Excel 2-4) or the globals of a workbook and finds its first
// worksheet with cells (Excel 5).
OpenResult ExcelFilter::readGlobals() {
    saved = SaveData{};
    records_.seek(0);
    SheetHead head;
    while (records_.next()) {
        const WORD type = records_.type();
        if (isCellRecord(type)) {
            head.firstCell = records_.position();
            head.hasCells = true;
            saved.head = head;
            saved.position = head.firstCell;
            return OpenResult::Ok;
        }
        if (isBof(type)) {
            const WORD kind = records_.body().u16(2);
            if (kind != static_cast<WORD>(SubStream::Worksheet) && version_ != Biff::V5) return OpenResult::BadFile;
            continue;
        }
        switch (static_cast<Rec>(type)) {
            case Rec::Eof:
                if (version_ != Biff::V5) return OpenResult::Empty;
                return nextSheet() ? OpenResult::Ok : OpenResult::Empty;
            case Rec::FilePass:
                return OpenResult::Protected;
            default:
                if (!noteSheetRecord(records_, head)) return OpenResult::Empty;
                readGlobal(records_);
                break;
        }
    }
    return OpenResult::BadFile;
}

// An Excel 2-4 chart file is one chart from its BOF to its EOF: one drawing.
OpenResult ExcelFilter::readChartFile() {
    saved = SaveData{};
    records_.seek(0);
    if (!records_.next() || !isBof(records_.type()) || records_.body().u16(2) != static_cast<WORD>(SubStream::Chart))
        return OpenResult::BadFile;
    while (records_.next() && records_.type() != static_cast<WORD>(Rec::Eof))
        if (records_.type() == static_cast<WORD>(Rec::FilePass)) return OpenResult::Protected;
    saved.state = ReadState::Chart;
    saved.chart.start = 0;
    return OpenResult::Ok;
}

// What a sheet's records say ahead of its first cell.
SheetHead ExcelFilter::scanSheet(DWORD from) {
    SheetHead head;
    records_.seek(from);
    if (!records_.next() || !isBof(records_.type()) ||
        records_.body().u16(2) != static_cast<WORD>(SubStream::Worksheet))
        return head;
    while (records_.next()) {
        const WORD type = records_.type();
        if (isCellRecord(type)) {
            head.firstCell = records_.position();
            head.hasCells = true;
            return head;
        }
        if (type == static_cast<WORD>(Rec::Eof)) break;
        if (isBof(type)) {
            skipSubStream();
            continue;
        }
        if (!noteSheetRecord(records_, head)) break;
    }
    head.hasCells = false;
    return head;
}

// Moves to the next worksheet with cells or chart sheet of the workbook; false when none follows. Macro sheets
// and modules are passed over.
bool ExcelFilter::nextSheet() {
    for (std::size_t k = saved.sheet; k < sheets_.size(); ++k) {
        if (sheets_[k].kind == 2 && isChartAt(sheets_[k].bof)) {
            saved.sheet = static_cast<WORD>(k + 1);
            saved.head = SheetHead{};
            saved.state = ReadState::Chart;
            saved.chart = ChartPlace{};
            saved.chart.start = sheets_[k].bof;
            return true;
        }
        if (sheets_[k].kind != 0) continue;
        const SheetHead head = scanSheet(sheets_[k].bof);
        if (!head.hasCells || head.rowCount == 0) continue;
        saved.sheet = static_cast<WORD>(k + 1);
        saved.head = head;
        saved.position = head.firstCell;
        saved.cursor = GridCursor{};
        saved.mulrkEntry = 0;
        saved.rowsMeasured = 0;
        saved.state = ReadState::Cells;
        return true;
    }
    saved.sheet = static_cast<WORD>(std::min<std::size_t>(sheets_.size(), 0xFFFF));
    return false;
}

bool ExcelFilter::isChartAt(DWORD bof) {
    records_.seek(bof);
    return records_.next() && isBof(records_.type()) && records_.body().u16(2) == static_cast<WORD>(SubStream::Chart);
}

void ExcelFilter::putColumn(WORD& column, LONG width) {
    const std::string heading = saved.head.r1c1 ? std::to_string(column + 1) : sheet::columnLetters(column);
    out.putColumnInfo(sheet::columnInfo(width, heading));
    ++column;
}

// The widths that the sheet's consecutive COLWIDTH (Excel 2) or COLINFO records give, from `column` on.
void ExcelFilter::putColumnWidths(WORD& column) {
    const SheetHead& head = saved.head;
    const WORD kind = static_cast<WORD>(v2() ? Rec::ColWidth : Rec::ColInfo);
    records_.seek(head.columnWidths);
    while (column <= head.lastColumn && records_.next() && records_.type() == kind) {
        const RecordBody body = records_.body();
        WORD first = v2() ? body.u8(0) : body.u16(0);
        WORD last = v2() ? body.u8(1) : body.u16(2);
        const WORD stored = v2() ? body.u16(2) : body.u16(4);
        const bool hidden = !v2() && (body.u16(8) & 0x01) != 0;
        const LONG width = hidden && stored == 0 ? head.defaultWidth : charactersOf(stored);
        last = std::min(last, head.lastColumn);
        first = std::min(first, last);
        if (last < column) continue;  // columns already given are never given twice
        while (column < first) putColumn(column, head.defaultWidth);
        while (column <= last) putColumn(column, width);
    }
}

void ExcelFilter::declareColumns() {
    out.startCellInfo();
    WORD column = 0;
    if (saved.head.columnWidths != 0) putColumnWidths(column);
    while (column <= saved.head.lastColumn) putColumn(column, saved.head.defaultWidth);
    out.endCellInfo();
    records_.seek(saved.position);
}

}  // namespace vistrel::excel
