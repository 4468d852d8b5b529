// Opening a release 3 or 4 worksheet, its sheets as sections, and the walk over their cells.
#include "filters/sheet/wk3/wk3_filter.h"

#include <algorithm>
#include <cstring>

#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::wk3 {
namespace {

using frame::Flow;
using Body = frame::Record<frame::ByteOrder::Little>;

// Serves both as the cap on the label bytes taken from a record and as the size of the translated
// text's buffer.
constexpr std::size_t kLabelBytes = 512;

// The sheet fills the high word, so equal rows of different sheets never collide: sheet 2, row 5
// gives 0x00020005.
DWORD rowKey(WORD sheet, WORD row) {
    return (DWORD{sheet} << 16) | row;
}

enum class Extended { Ordinary, StringFollows, Error, Empty };

// A 10-byte real's special forms: a negative infinity whose byte 7 is 0xE0 marks a formula's text result, with
// a zero mantissa it marks an empty value, and otherwise an error.
Extended classify(const Body& value) {
    // Only 0xFFFF in this word is special; a positive infinity or a positive NaN passes as
    // ordinary.
    const WORD signAndExponent = value.u16(8);
    if ((signAndExponent & 0x7FFF) != 0x7FFF || !(signAndExponent & 0x8000)) return Extended::Ordinary;
    if (value.u8(7) == 0xE0) return Extended::StringFollows;
    for (std::size_t k = 0; k < 8; ++k) {
        if (value.u8(k) != 0) return Extended::Error;
    }
    return Extended::Empty;
}

}  // namespace

// Takes the first four bytes of a cell record's body, so it must directly follow head(); what is
// left to read is the record length less four.
CellPlace Wk3Filter::place() {
    CellPlace p;
    p.row = in.u16leOrFF();
    p.sheet = static_cast<BYTE>(in.get());
    p.column = static_cast<BYTE>(in.get());
    return p;
}

OpenResult Wk3Filter::open(FormatId) {
    charSet = CharSet::Ansi;
    const RecordHead bof = head();
    if (bof.type != kBof || bof.length != 26) return OpenResult::BadFile;
    BYTE bytes[26] = {};
    in.read(bytes);
    const Body body(bytes);
    if (body.u16(0) != 0x1000 && body.u16(0) != 0x1002) return OpenResult::BadFile;
    lastRow_ = body.u16(8);
    lastSheet_ = body.u8(10);
    lastColumn_ = body.u8(11);
    group_ = body.u8(16);
    groupMode_ = (body.u8(17) & 4) != 0;
    // Gathers the header records up to the first cell, where the walk will start. A stray STRING
    // record does not count as that cell and is skipped.
    for (;;) {
        const RecordHead h = head();
        if (h.type == kEof || h.type == kEnd || (isCell(h.type) && h.type != kString)) {
            saved.position = h.start;
            // A file without cells is reduced to one sheet with one column of default width.
            if (!isCell(h.type)) {
                firstWidths_ = -1;
                lastSheet_ = 0;
                lastColumn_ = 0;
                hasExtents_ = false;
            }
            break;
        }
        if (const OpenResult refused = headerRecord(h); refused != OpenResult::Ok) return refused;
        // headerRecord() may read only part of a body, so the next record is found from the length
        // in the head.
        in.seek(h.bodyEnd());
    }
    widths_ = firstWidths_;
    in.seek(saved.position);
    return OpenResult::Ok;
}

OpenResult Wk3Filter::headerRecord(const RecordHead& h) {
    // 132 bytes hold the longest extents record accepted below, with 32 entries of four bytes
    // after the first four.
    BYTE bytes[132] = {};
    const Body body(std::span<const BYTE>(
        bytes, in.readSome(std::span<BYTE>(bytes, std::min<std::size_t>(h.length, sizeof bytes)))));
    switch (h.type) {
        case kPassword:
            return OpenResult::Protected;
        case kSheetDefaults:
            if (h.length >= 5) sheets_[body.u8(0)].defaultWidth = std::max<WORD>(body.u8(4), 1);
            break;
        case kColumnWidths:
            // Only the first record's place is kept, since declareColumns() walks on from it. The
            // limit of 516 is four leading bytes and 256 pairs.
            if (h.length >= 6 && h.length <= 516 && firstWidths_ < 0) firstWidths_ = h.start;
            break;
        case kRowFormats:
            if (h.length >= 4 && firstRowFormats_ < 0) firstRowFormats_ = h.start;
            break;
        case kSheetExtents: {
            if (h.length < 8 || h.length > 132) break;
            SheetInfo& sheet = sheets_[body.u8(0)];
            sheet.lastColumn = body.u8(1);
            const std::size_t n = body.u8(2);
            // The last row is the second word of the last entry: with n = 3 the length must be 16
            // and the word is at 14.
            if (h.length == (n + 1) * 4 && n > 0) sheet.lastRow = body.u16(4 + 4 * (n - 1) + 2);
            hasExtents_ = true;
            break;
        }
        default:
            break;
    }
    return OpenResult::Ok;
}

void Wk3Filter::section() {
    // Declaring columns and building the index both move the reader, and read() must start at the
    // cell where it stood.
    const long resume = in.tell();
    out.putSectionType(SectionType::Cells);
    out.setDateBase(sheet::kDateBase1900, sheet::kCountsLeapDay1900);
    highestStarted_ = std::max(highestStarted_, saved.sheet);
    declareColumns(hasExtents_ ? sheets_[saved.sheet & 0xFF].lastColumn : lastColumn_);
    if (!indexed_ && firstRowFormats_ >= 0) buildRowFormatIndex();
    // Set even when there are no row formats, so the question is settled once for all sections.
    indexed_ = true;
    in.seek(resume);
}

// The widths of the sheet's column-width record, where it has one, else the sheet's default.
void Wk3Filter::declareColumns(BYTE lastColumn) {
    if (groupMode_) widths_ = firstWidths_;
    std::array<WORD, 256> widths;
    widths.fill(sheets_[saved.sheet & 0xFF].defaultWidth);
    // widths_ moves past records of this sheet or earlier ones but stays on one for a later sheet.
    // With records for sheets 0 and 2, section 1 uses the default and leaves the second record for
    // section 2. This relies on the records being in sheet order.
    while (widths_ >= 0) {
        in.seek(widths_);
        const RecordHead h = head();
        if (h.type != kColumnWidths) break;
        if (h.length <= 5) {
            widths_ = h.bodyEnd();
            continue;
        }
        const int sheet = in.get();
        if (sheet > saved.sheet) break;
        widths_ = h.bodyEnd();
        if (sheet < saved.sheet) continue;
        // The sheet number has been read; three more bytes precede the pairs of column and width.
        in.skip(3);
        for (std::size_t pairs = std::min<std::size_t>((h.length - 4u) / 2, 256); pairs > 0; --pairs) {
            // Each declarator is complete before the next begins, so the column byte is read
            // before the width byte.
            const int column = in.get(), width = in.get();
            if (column >= 0 && width >= 0) widths[static_cast<std::size_t>(column)] = std::max(width, 1);
        }
        break;
    }
    out.startCellInfo();
    // The counter is wider than a BYTE because lastColumn may be 255, which a BYTE counter could
    // never exceed.
    for (unsigned c = 0; c <= lastColumn; ++c) lotus::putColumn(out, widths[c], lotus::columnLetters(c));
    out.endCellInfo();
}

// Where each row's formats are, from the run of row-format records: a record of its own, or the record of the
// row it shares them with. A record of the third kind sets its sheet's default format.
void Wk3Filter::buildRowFormatIndex() {
    in.seek(firstRowFormats_);
    int lastSheet = 0;
    // The index covers one unbroken run; the first record of another type ends it.
    for (RecordHead h = head(); h.type == kRowFormats; h = head()) {
        BYTE bytes[12] = {};
        const Body body(std::span<const BYTE>(
            bytes, in.readSome(std::span<BYTE>(bytes, std::min<std::size_t>(h.length, sizeof bytes)))));
        const BYTE sheet = body.u8(0), kind = body.u8(1);
        const WORD row = body.u16(2);
        if (kind == 0 && sheet >= lastSheet) {
            rowFormats_[rowKey(sheet, row)] = h.start;
            lastSheet = sheet;
        } else if (kind == 2 && body.u16(4) <= 255) {
            // The row referred to must already be indexed. Its record position is copied, so
            // chains collapse: if row 9 shares with 5 and row 12 with 9, both point to row 5's
            // record.
            const auto shared = rowFormats_.find(rowKey(body.u16(4), body.u16(6)));
            if (shared != rowFormats_.end()) rowFormats_[rowKey(sheet, row)] = shared->second;
        } else if (kind == 1 && h.length >= 12) {
            sheets_[sheet].defaultFormat = ColumnFormat{body.u8(4), body.u8(5)}.cellFormat();
        }
        in.seek(h.bodyEnd());
    }
}

// The formats of the row, from its row-format record; the reader is left where it was.
void Wk3Filter::loadRowFormats(WORD sheet, WORD row) {
    const auto found = rowFormats_.find(rowKey(sheet, row));
    const long from = found == rowFormats_.end() ? -1 : found->second;
    // The record's position is the cache key, so rows sharing a record do not read it again. The
    // initial -2 differs from -1 for "no record", which makes the first call fill the array.
    if (from == formatsFrom_) return;
    formatsFrom_ = from;
    // Columns the record does not reach, or a record that proves unusable, keep these defaults.
    formats_.fill(ColumnFormat{});
    if (from < 0) return;
    const long resume = in.tell();
    in.seek(from);
    const RecordHead h = head();
    std::vector<BYTE> bytes(h.length);
    bytes.resize(in.readSome(bytes));
    // The caller is in the middle of the cell walk and needs the reader at the next record.
    in.seek(resume);
    const Body body(bytes);
    if (h.type != kRowFormats || body.size() < 4 || body.u8(1) != 0) return;
    std::size_t column = 0;
    for (std::size_t k = 4; k + 4 <= body.size() && column < formats_.size();) {
        const ColumnFormat format{body.u8(k), body.u8(k + 1)};
        const BYTE repeat = body.u8(k + 3);
        k += 4;
        std::size_t count = 1;
        // The high bit announces a further byte with the number of extra columns: 0x80 followed by
        // 3 covers four columns. If the record ends before that byte, the format covers one.
        if ((repeat & 0x80) && k < body.size()) count += body.u8(k++);
        for (; count > 0 && column < formats_.size(); --count) formats_[column++] = format;
    }
}

// Steps through the wanted columns row by row; with a range of 2 to 4, column 4 is followed by
// column 2 of the next row.
void Wk3Filter::advance(const lotus::ColumnRange& range) {
    if (++column_ > range.last) {
        column_ = range.first;
        ++saved.row;
    }
}

void Wk3Filter::read() {
    const BYTE sheetLast = hasExtents_ ? sheets_[saved.sheet & 0xFF].lastColumn : lastColumn_;
    const lotus::ColumnRange range = lotus::wantedColumns(out, sheetLast);
    const auto closing = saved.sheet < lastSheet_ ? BreakType::EndOfSection : BreakType::EndOfFile;
    if (range.empty()) {
        out.putBreak(closing);
        return;
    }
    column_ = range.first;
    while (findNextCell(range)) {
        // Fills the gap before the next record with empty cells. In a range of 0 to 3, standing at
        // row 2, column 2 with the next cell at row 3, column 1, it sends (2,2), (2,3) and (3,0).
        while (saved.row < saved.nextCellRow || column_ < saved.nextCellColumn) {
            lotus::putEmptyCell(out);
            // The step comes before the break so that a Stop leaves the walk on the cell after the
            // one just sent.
            advance(range);
            if (out.putBreak(BreakType::Cell) == Flow::Stop) return;
        }
        // A formula with a text result sends nothing itself; the repeat reads its STRING record at
        // the same place, so one cell goes out before the walk advances.
        while (readCell()) {
        }
        advance(range);
        if (out.putBreak(BreakType::Cell) == Flow::Stop) return;
    }
    if (closing == BreakType::EndOfSection) {
        // The row and column must be reset before the search below, which looks only from the
        // walk's place onward.
        ++saved.sheet;
        saved.row = 0;
        column_ = 0;
        // For a sheet not yet started, this brings the reader to its first cell in any column, the
        // position section() will note and restore.
        if (saved.sheet > highestStarted_) findNextCell({0, lotus::kLastColumn});
    }
    out.putBreak(closing);
}

// The next cell record of the sheet in the range at or after the walk's place; the reader is left at it.
bool Wk3Filter::findNextCell(const lotus::ColumnRange& range) {
    for (;;) {
        const RecordHead h = head();
        if (h.type == kEnd) return false;
        // Only an EOF record with an empty body ends the search; one with a body is skipped like
        // any other record.
        if (h.type == kEof && h.length == 0) {
            in.seek(h.start);
            return false;
        }
        if (isCell(h.type)) {
            const CellPlace p = place();
            // Cells stand in sheet order, so a later sheet ends this one. The record is put back
            // for the next section.
            if (p.sheet > saved.sheet) {
                in.seek(h.start);
                return false;
            }
            // On the current row the walk's own column is the lower bound, on later rows the start
            // of the range. Cells behind the walk are skipped.
            const bool ahead =
                (p.row == saved.row && p.column >= column_) || (p.row > saved.row && p.column >= range.first);
            // The BOF gives the file's last row: a cell beyond it lies outside every sheet.
            if (p.sheet == saved.sheet && ahead && p.column <= range.last && p.row <= lastRow_) {
                in.seek(h.start);
                saved.nextCellRow = p.row;
                saved.nextCellColumn = p.column;
                return true;
            }
        }
        in.seek(h.bodyEnd());
    }
}

bool Wk3Filter::nextIsString() {
    const RecordHead h = head();
    in.seek(h.start);
    return h.type == kString;
}

// The cell at the walk's place as one cell; true when it was a formula whose text the next record carries.
bool Wk3Filter::readCell() {
    const RecordHead h = head();
    const CellPlace p = isCell(h.type) ? place() : CellPlace{};
    // Reached when the record expected after a formula is missing or belongs to another cell. It
    // is put back and an empty cell stands in, so the place is still filled.
    if (!isCell(h.type) || p.sheet != saved.sheet || p.row != saved.row || p.column != column_) {
        in.seek(h.start);
        lotus::putEmptyCell(out);
        return false;
    }
    std::vector<BYTE> bytes(h.length >= 4 ? h.length - 4u : 0u);
    bytes.resize(in.readSome(bytes));
    // Must come before the value is handled: nextIsString() looks at the record that follows, and
    // loadRowFormats() returns to this position.
    in.seek(h.bodyEnd());
    const Body body(bytes);
    const auto error = [this] {
        const DataCell cell = lotus::dataCell(StorageType::Error);
        out.putDataCell(&cell);
    };
    switch (h.type) {
        case kLabel: {
            // The first byte gives the alignment and is not part of the text; zero means an empty
            // label. A STRING record has no such byte.
            const BYTE prefix = body.u8(0);
            BYTE text[kLabelBytes];
            const std::size_t n =
                prefix == 0 ? 0 : labelText(body.from(1).first(kLabelBytes).bytes(), group_, false, text, sizeof text);
            lotus::putText(out, lotus::labelAlignment(prefix, false), 0, std::span<const BYTE>(text, n));
            return false;
        }
        case kString: {
            BYTE text[kLabelBytes];
            const std::size_t n = labelText(body.first(kLabelBytes).bytes(), group_, true, text, sizeof text);
            lotus::putText(out, 0, 0, std::span<const BYTE>(text, n));
            return false;
        }
        case kSmallNumber: {
            const WORD w = body.u16(0);
            // With bit 0 clear the value is the upper 15 bits; with it set, the upper 12, and bits
            // 1 to 3 are the scale. So 0x000C is 6, and 0x0065 is 6 with scale 2 and display flags
            // 0x40. The cast to SHORT keeps the sign through the shift.
            DataCell cell = lotus::integerCell(static_cast<SHORT>(w) >> ((w & 1) ? 4 : 1));
            if (w & 1) cell.displayFlags = static_cast<WORD>(0x20 + 16 * ((w >> 1) & 7));
            putNumber(cell);
            return false;
        }
        case kNumber:
        case kFormula:
            switch (classify(body.first(10))) {
                case Extended::Ordinary:
                    putNumber(lotus::realCell(StorageType::Extended, body.first(10).bytes()));
                    return false;
                case Extended::StringFollows:
                    // Only a formula can have its text in the next record; the same mark in a
                    // plain number is an error.
                    if (h.type == kFormula) return true;
                    error();
                    return false;
                case Extended::Empty:
                    lotus::putEmptyCell(out);
                    return false;
                case Extended::Error:
                    // Writers other than 1-2-3 mark a text result with other special values; the text record
                    // that follows the formula tells.
                    if (h.type == kFormula && nextIsString()) return true;
                    error();
                    return false;
            }
            return false;
        // The two types left, kError and kNotAvailable, both go out as an error cell.
        default:
            error();
            return false;
    }
}

// A number in its row's format for its column.
void Wk3Filter::putNumber(DataCell cell) {
    loadRowFormats(saved.sheet, saved.row);
    BYTE format = formats_[column_].cellFormat();
    // A column without a format of its own takes the sheet's default; in group mode sheet 0's
    // default serves for every sheet.
    if (lotus::isDefaultFormat(format)) format = sheets_[groupMode_ ? 0 : saved.sheet & 0xFF].defaultFormat;
    // A format that is neither numeric nor special leaves the display fields as the cell was
    // built.
    if (const auto numeric = lotus::numericFormat(format)) {
        lotus::apply(cell, *numeric);
    } else if (lotus::kindOf(format) == lotus::FormatKind::Special) {
        lotus::apply(cell, lotus::release3SpecialCode(lotus::placesOf(format)));
    }
    out.putDataCell(&cell);
}

}  // namespace vistrel::wk3

VISTREL_FILTER(vistrel::wk3::Wk3Filter)
