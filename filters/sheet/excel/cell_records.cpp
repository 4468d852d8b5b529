// The read step over a worksheet's cell records: each cell record decoded into one cell of the grid, empty cells
// for the positions between, and the end of the sheet leading to the next worksheet or the end of the file.
#include <algorithm>
#include <cstring>

#include "filters/sheet/excel/excel.h"

namespace vistrel::excel {
namespace {

using frame::Flow;
using sheet::CellAlign;

// Texts are kept to the length an Excel 5 cell holds.
constexpr std::size_t kMaxText = 255;
constexpr std::size_t kFirstPiece = 80;

// Offsets in a cell record's body: row and column first, then the look (three attribute bytes in Excel 2, an
// XF index in later versions), then the value.
constexpr std::size_t kRow = 0;
constexpr std::size_t kColumn = 2;
constexpr std::size_t kLook = 4;
constexpr std::size_t kMulRkEntries = 4;
constexpr std::size_t kMulRkEntrySize = 6;

// The entries of a MULRK body: the row, the first column, six bytes an entry, the last column.
std::size_t mulRkEntries(std::size_t size) {
    return size >= kMulRkEntries + 2 ? (size - kMulRkEntries - 2) / kMulRkEntrySize : 0;
}

// The last column a cell record writes; a MULRK writes one cell for each of its entries.
std::size_t lastColumnOf(Rec type, const RecordBody& body) {
    const std::size_t first = body.u16(kColumn);
    if (type != Rec::MulRk) return first;
    const std::size_t entries = mulRkEntries(body.size());
    return entries ? first + entries - 1 : 0;
}

bool isTextRecord(Rec type) {
    return type == Rec::Label2 || type == Rec::Label || type == Rec::RString || type == Rec::String2 ||
           type == Rec::String;
}

// The alignment a cell record's general alignment stands for: texts to the left, everything else to the right.
CellAlign generalAlignment(Rec type, Biff version) {
    if (isTextRecord(type)) return CellAlign::Left;
    if (version != Biff::V2 && type == Rec::Blank) return CellAlign::Left;
    return CellAlign::Right;
}

CellAlign alignmentOf(BYTE code, Rec type, Biff version) {
    switch (code) {
        case 1:
            return CellAlign::Left;
        case 2:
            return CellAlign::Centre;
        case 3:
            return CellAlign::Right;
        case 4:
            if (version == Biff::V2) return CellAlign::Fill;
            break;
        default:
            break;
    }
    return generalAlignment(type, version);
}

// Excel 3 to 5 put two fraction formats, which have no display of their own, ahead of the built-in dates and
// times: those come two places later than in Excel 2 (and Excel 4 has four more formats before them). Excel 2
// and 3 number a file's formats by their place in its list, so a place past the built-in ones is a format the
// file defines, not one of Excel 5's later built-in numbers.
WORD builtInFormat(WORD format, Biff version) {
    constexpr WORD kExcel2Formats = 21;
    const WORD fractions = version == Biff::V4 ? 16 : 12;
    if (version == Biff::V2) return format < kExcel2Formats ? format : 0xFF;
    if (format == fractions || format == fractions + 1) return 0xFF;
    if (format >= fractions + 2 && format <= fractions + 10) return static_cast<WORD>(format - 2);
    if (version == Biff::V3 && format > fractions + 10) return 0xFF;
    return format;
}

}  // namespace

// Whether a cell record gives its look in Excel 2's three attribute bytes rather than by an XF index. The record
// type tells, but for FORMULA, which has one type in Excel 2 and 5: some Excel 2 files hold later records.
bool ExcelFilter::hasAttributeBytes(Rec type) const {
    if (type == Rec::Formula) return v2();
    return static_cast<WORD>(type) < 0x0100 && type != Rec::MulRk && type != Rec::RString;
}

CellLook ExcelFilter::lookOf(Rec type, const RecordBody& body) const {
    CellLook look;
    if (hasAttributeBytes(type)) {
        const BYTE format = body.u8(kLook + 1);
        look.format = format & 0x3F;
        const std::size_t font = format >> 6;
        look.style = font < fontStyles_.size() ? fontStyles_[font] : 0;
        look.alignment = body.u8(kLook + 2) & 0x07;
        return look;
    }
    return lookOfXf(body.u16(kLook));
}

// An XF index beyond the table takes the first XF.
CellLook ExcelFilter::lookOfXf(WORD xf) const {
    CellLook look;
    if (!xfs_.empty()) look = xf < xfs_.size() ? xfs_[xf] : xfs_[0];
    look.format = builtInFormat(look.format, version_);
    return look;
}

std::size_t ExcelFilter::valueOffset(Rec type) const {
    return hasAttributeBytes(type) ? kLook + 3 : kLook + 2;
}

DataCell ExcelFilter::dataCell(const CellLook& look, Rec type) const {
    DataCell cell = sheet::emptyCell();
    cell.alignment = static_cast<WORD>(alignmentOf(look.alignment, type, version_));
    cell.attributes = look.style;
    return cell;
}

TextCellHeader ExcelFilter::textHeader(const CellLook& look, Rec type) const {
    TextCellHeader header;
    header.alignment = static_cast<WORD>(alignmentOf(look.alignment, type, version_));
    header.attributes = look.style;
    return header;
}

void ExcelFilter::putText(const TextCellHeader& header, const RecordBody& body, std::size_t at, bool wideLength) {
    const std::size_t length = wideLength ? body.u16(at) : body.u8(at);
    const RecordBody chars = body.from(at + (wideLength ? 2 : 1)).first(std::min(length, kMaxText));
    sheet::putText(out, header, chars.bytes(), kFirstPiece);
}

void ExcelFilter::putNumber(DataCell& cell, double value, WORD format) {
    setNumberFormat(format, cell);
    sheet::setDouble(cell, value);
    out.putDataCell(&cell);
}

void ExcelFilter::putRk(DataCell& cell, DWORD rk, WORD format) {
    const sheet::RkNumber n = sheet::decodeRk(rk);
    setNumberFormat(format, cell);
    if (n.isInteger) {
        sheet::setInteger(cell, n.integer);
    } else {
        sheet::setDouble(cell, n.real);
    }
    if (n.hundredths) cell.displayFlags |= sheet::kScaleHundredths;
    out.putDataCell(&cell);
}

// A boolean, error or text result where a number's last two bytes are FF FF. Answers where the records go on.
DWORD ExcelFilter::putOddResult(DataCell& cell, const RecordBody& value, Rec type, const TextCellHeader& text) {
    const BYTE kind = value.u8(0);
    if (kind == 1 || (kind == 0 && type == Rec::Number)) {
        sheet::setBoolean(cell, value.u8(2) != 0);
    } else if (kind > 1) {
        sheet::setError(cell, value.u8(2));
    } else {
        return putStringResult(text);
    }
    out.putDataCell(&cell);
    return records_.end();
}

// The text result of a formula, in the STRING record that follows it past any shared formula, array or table.
DWORD ExcelFilter::putStringResult(const TextCellHeader& text) {
    while (records_.next()) {
        const auto type = static_cast<Rec>(records_.type());
        switch (type) {
            case Rec::ShrFmla:
            case Rec::Array2:
            case Rec::Array:
            case Rec::Table2:
            case Rec::Table2b:
            case Rec::Table:
            case Rec::Continue:
                continue;
            case Rec::String2:
            case Rec::String:
                putText(text, records_.body(), 0, type == Rec::String);
                return records_.end();
            default:
                // A formula without its text shows nothing; the record is read on as any other.
                sheet::putEmptyCell(out);
                return records_.position();
        }
    }
    out.bailOut(2);
}

// Writes the cell of a record that is not a MULRK; answers where the records go on.
DWORD ExcelFilter::putCell(Rec type, const RecordBody& body) {
    const CellLook look = lookOf(type, body);
    DataCell cell = dataCell(look, type);
    const std::size_t at = valueOffset(type);
    switch (type) {
        case Rec::Blank2:
        case Rec::Blank:
            out.putDataCell(&cell);
            break;
        case Rec::Integer2:
            setNumberFormat(look.format, cell);
            sheet::setInteger(cell, body.u16(at));
            out.putDataCell(&cell);
            break;
        case Rec::Number2:
        case Rec::Number:
        case Rec::Formula:
        case Rec::Formula3:
        case Rec::Formula4: {
            const RecordBody value = body.from(at).first(8);
            if (value.u16(6) == 0xFFFF) {
                const TextCellHeader text = textHeader(look, Rec::String);
                return putOddResult(cell, value, type == Rec::Number2 ? Rec::Number : type, text);
            }
            // A value cut short keeps the bytes it has; one cut off has none to copy.
            double number = 0;
            if (value.size() > 0)
                std::memcpy(&number, value.bytes().data(), std::min<std::size_t>(value.size(), sizeof number));
            putNumber(cell, number, look.format);
            break;
        }
        case Rec::Label2:
        case Rec::Label:
        case Rec::RString:
            putText(textHeader(look, type), body, at, type != Rec::Label2);
            break;
        case Rec::BoolErr2:
        case Rec::BoolErr:
            if (body.u8(at + 1) != 0) {
                sheet::setError(cell, body.u8(at));
            } else {
                sheet::setBoolean(cell, body.u8(at) != 0);
            }
            out.putDataCell(&cell);
            break;
        case Rec::Rk:
            putRk(cell, body.u32(at), look.format);
            break;
        default:
            out.putDataCell(&cell);
            break;
    }
    return records_.end();
}

// A MULRK holds the RK numbers of a run of cells in one row; the entry to write next is in the save data.
ExcelFilter::Step ExcelFilter::handleMulRk(const RecordBody& body, sheet::GridWalk& walk) {
    const DWORD row = body.u16(kRow);
    const std::size_t first = body.u16(kColumn);
    const std::size_t entries = mulRkEntries(body.size());
    while (saved.mulrkEntry < entries && first + saved.mulrkEntry <= 0xFFFF) {
        const auto column = static_cast<WORD>(first + saved.mulrkEntry);
        if (!walk.reachable(row, column)) {
            ++saved.mulrkEntry;
            continue;
        }
        if (walk.emptyUntil(row, column) == Flow::Stop) return Step::Stop;
        const RecordBody entry = body.from(kMulRkEntries + kMulRkEntrySize * saved.mulrkEntry);
        const CellLook look = lookOfXf(entry.u16(0));
        DataCell cell = dataCell(look, Rec::Rk);
        putRk(cell, entry.u32(2), look.format);
        const bool last = ++saved.mulrkEntry >= entries;
        if (last) {
            saved.position = records_.end();
            saved.mulrkEntry = 0;
        }
        if (walk.cellWritten() == Flow::Stop) return Step::Stop;
        if (last) return Step::Continue;
    }
    saved.position = records_.end();
    saved.mulrkEntry = 0;
    return Step::Continue;
}

ExcelFilter::Step ExcelFilter::handleCell(const RecordBody& body, sheet::GridWalk& walk) {
    const auto type = static_cast<Rec>(records_.type());
    if (type == Rec::MulRk) return handleMulRk(body, walk);
    const DWORD row = body.u16(kRow);
    const WORD column = body.u16(kColumn);
    // A record outside the columns asked for, or behind the cell reached (the file is out of order), is passed.
    if (!walk.reachable(row, column)) {
        saved.position = records_.end();
        return Step::Continue;
    }
    if (walk.emptyUntil(row, column) == Flow::Stop) return Step::Stop;
    saved.position = putCell(type, body);
    return walk.cellWritten() == Flow::Stop ? Step::Stop : Step::Continue;
}

// The last column that the row's cell records reach, from the record at the saved position to the first cell
// of a later row. Cells of earlier rows on the way are behind the cursor and are passed over, as the read does.
WORD ExcelFilter::widestCell(DWORD row) {
    Records scan(document_.reader());
    scan.seek(saved.position);
    std::size_t widest = 0;
    while (scan.next() && scan.type() != static_cast<WORD>(Rec::Eof)) {
        if (isBof(scan.type())) {
            while (scan.next() && scan.type() != static_cast<WORD>(Rec::Eof)) {
            }
            continue;
        }
        if (!isCellRecord(scan.type())) continue;
        const RecordBody body = scan.body();
        if (body.u16(kRow) > row) break;
        if (body.u16(kRow) == row) widest = std::max(widest, lastColumnOf(static_cast<Rec>(scan.type()), body));
    }
    return static_cast<WORD>(std::min<std::size_t>(widest, kMaxLastColumn));
}

// Before the first cell of a row not yet entered, the rows before it are completed and the row's records are
// looked at: columns past the sheet's are declared then, before any cell of the row, and the reader is asked
// for the columns again. Leaves the cell record read again.
ExcelFilter::Step ExcelFilter::enterRow(DWORD row, sheet::GridWalk& walk) {
    const GridCursor& at = walk.cursor();
    if (row < saved.rowsMeasured || row < at.row || (row == at.row && !walk.atRowStart())) return Step::Continue;
    if (walk.emptyUntil(row, walk.range().first) == Flow::Stop) return Step::Stop;
    saved.rowsMeasured = row + 1;
    const DWORD behind = records_.tell();
    const WORD widest = widestCell(row);
    if (widest <= saved.head.lastColumn) {
        records_.seek(behind);
        return Step::Continue;
    }
    saved.head.lastColumn = widest;
    declareColumns();
    walk.widen(widest);
    records_.next();
    return Step::Continue;
}

void ExcelFilter::skipSubStream() {
    while (records_.next() && records_.type() != static_cast<WORD>(Rec::Eof)) {
    }
}

ExcelFilter::Step ExcelFilter::handleRecord(sheet::GridWalk& walk) {
    // Some writers end the file without the sheet's EOF: the end of the data ends the sheet as well.
    const bool more = records_.next();
    const WORD type = records_.type();
    if (more && isCellRecord(type)) {
        if (enterRow(records_.body().u16(kRow), walk) == Step::Stop) return Step::Stop;
        return handleCell(records_.body(), walk);
    }
    if (!more || type == static_cast<WORD>(Rec::Eof)) {
        saved.state = ReadState::SheetEnd;
        saved.position = more ? records_.end() : records_.position();
    } else if (isBof(type)) {
        skipSubStream();  // a chart embedded in the sheet
        saved.position = records_.tell();
    } else {
        saved.position = records_.end();
    }
    return Step::Continue;
}

// The last row is completed first, in the sheet's own state, so that a stop on the way resumes in this sheet.
ExcelFilter::Step ExcelFilter::endSheet(sheet::GridWalk& walk) {
    if (walk.completeRow() == Flow::Stop) return Step::Stop;
    // The row is complete before chart mode is set, so that a stop on the way still resumes in the sheet.
    if (saved.state == ReadState::SheetEnd && startChart(1)) {
        out.putBreak(BreakType::EndOfSection);
        return Step::Stop;
    }
    if (saved.state == ReadState::SheetEnd && version_ == Biff::V5 && nextSheet()) {
        out.putBreak(BreakType::EndOfSection);
        return Step::Stop;
    }
    saved.state = ReadState::FileEnd;
    out.putBreak(BreakType::EndOfFile);
    return Step::Stop;
}

}  // namespace vistrel::excel
