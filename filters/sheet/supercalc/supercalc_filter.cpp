// RF67SC5 reads SuperCalc 5 worksheets into a cell section per sheet.
//
// After the 12 bytes "SuperCalc90b" come records: a type byte, a length (one byte below 0x80, else two bytes
// big-endian with the top bit cleared), the body. A directory record gives each sheet's offset (32-bit
// big-endian). A sheet starts with its column and default records, then its cells row by row: a row record
// (type 17) opens a row, and each cell record names its column (type 48) or takes the one after the previous
// cell record (type 50). Formats pass from the sheet to its columns, rows and cells field by field.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/frame/filter.h"
#include "filters/frame/record.h"
#include "filters/sheet/common/cells.h"
#include "filters/sheet/common/grid_walk.h"
#include "filters/sheet/supercalc/supercalc.h"

namespace vistrel::supercalc {
namespace {

using frame::Flow;
using Body = frame::Record<frame::ByteOrder::Little>;

constexpr char kSignature[] = "SuperCalc90b";
constexpr std::size_t kSignatureSize = 12;
constexpr WORD kMaxColumn = 255;
constexpr BYTE kDefaultWidth = 9;
constexpr std::size_t kMaxSheets = 255;
constexpr std::size_t kMaxText = 254;
constexpr DWORD kDateBase = 2415080;

enum RecordType : int {
    kEndOfFile = -1,
    kDimensions = 2,
    kDateStyle = 3,
    kSheetDefaults = 4,
    kColumn = 16,
    kRow = 17,
    kDirectory = 33,
    kSheetEnd = 37,
    kCellAt = 48,
    kCellNext = 50,
};

enum ValueKind : BYTE { kNumber = 0, kString = 1, kDateValue = 2, kShortString = 4, kError = 8, kError2 = 22 };

// The position, recordRow, recordColumn and rowFormat have to move together: a read that resumes
// in the middle of a row does not meet the row record again and takes the row's number, format and
// next column from here.
struct SuperCalcSave {
    long position = 0;  // the head of the next record to read
    WORD sheet = 0;
    sheet::GridCursor cursor;
    DWORD recordRow = 0xFFFFFFFF;  // of the last row record; none before the first
    WORD recordColumn = 0;         // the column of the next cell record without one of its own
    Format rowFormat;
};

struct Record {
    int type = kEndOfFile;
    long head = 0;
    long end = 0;
    std::vector<BYTE> body;
    Body view() const { return Body(body); }
};

struct Dimensions {
    WORD lastRow = 0;
    WORD lastColumn = 0;
};
// Turns counts into last indexes, where a count of 0 also gives 0. A column count with a zero low
// byte is not reduced: 10 gives 9, but 256 stays 256 until the cap makes it 255. The cap keeps
// indexes into widths_ inside the array.
Dimensions dimensionsOf(const Body& b) {
    const WORD rows = b.u16(0), columns = b.u16(2);
    Dimensions d;
    d.lastRow = rows ? static_cast<WORD>(rows - 1) : 0;
    d.lastColumn = std::min<WORD>((columns & 0xFF) ? static_cast<WORD>(columns - 1) : columns, kMaxColumn);
    return d;
}

BYTE widthOf(BYTE w, BYTE fallback) {
    if (w == 0xFF) return 1;
    return w ? w : fallback;
}

// open() checks the signature, keeps the sheet offsets and loads the first sheet. read() then
// alternates between findCell(), which leaves the save data at the head of a cell record, and
// putCell(), which reads that record and moves behind it. What loadSheet() collects is not in the
// save data, so section() and read() load it again when saved.sheet differs from loaded_.
class SuperCalcFilter : public frame::Filter<SuperCalcSave> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::SuperCalc5), FormatClass::Spreadsheet, "SuperCalc 5"},
    };

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        BYTE signature[kSignatureSize];
        in.read(signature);
        if (std::memcmp(signature, kSignature, kSignatureSize) != 0) return OpenResult::BadFile;
        Record r = readRecord();
        if (r.type != kDimensions || r.body.size() != 4) return OpenResult::BadFile;
        file_ = dimensionsOf(r.view());
        while ((r = readRecord()).type != kDirectory) {
            if (r.type == kEndOfFile) return OpenResult::BadFile;
        }
        const std::size_t count = r.body.size() / 4;
        if (r.body.empty() || r.body.size() % 4 || count > kMaxSheets) return OpenResult::BadFile;
        sheets_.clear();
        const frame::Record<frame::ByteOrder::Big> offsets(r.body);
        for (std::size_t k = 0; k < count; ++k) sheets_.push_back(static_cast<long>(offsets.u32(4 * k)));
        loadSheet(0);
        saved.position = cellsStart_;
        return OpenResult::Ok;
    }

    void section() {
        if (saved.sheet != loaded_) loadSheet(saved.sheet);
        out.putSectionType(SectionType::Cells);
        out.setDateBase(kDateBase, sheet::kCountsLeapDay1900);
        out.startCellInfo();
        for (WORD c = 0; c <= sheet_.lastColumn; ++c)
            out.putColumnInfo(sheet::columnInfo(widths_[c], sheet::columnLetters(c)));
        out.endCellInfo();
    }

    void read() {
        if (saved.sheet != loaded_) loadSheet(saved.sheet);
        sheet::GridWalk walk(out, saved.cursor, sheet_.lastColumn);
        for (;;) {
            const std::optional<sheet::GridCursor> next = findCell(walk.range());
            if (!next) break;
            // A stop here leaves saved.position at the head of the cell found and recordColumn
            // unchanged, so the next read finds the same cell again.
            if (walk.emptyUntil(next->row, next->column) == Flow::Stop) return;
            putCell();
            if (walk.cellWritten() == Flow::Stop) return;
        }
        if (walk.completeRow() == Flow::Stop) return;
        if (saved.sheet + 1u < sheets_.size()) {
            saved.sheet = static_cast<WORD>(saved.sheet + 1);
            saved.cursor = {};
            // Back to "no row record yet"; with the old sheet's row left here, findCell() could
            // place a cell that comes before the new sheet's first row record.
            saved.recordRow = 0xFFFFFFFF;
            saved.recordColumn = 0;
            saved.rowFormat = {};
            loadSheet(saved.sheet);
            // Has to follow loadSheet(), which sets cellsStart_. The save data stands at the new
            // sheet before the break goes out.
            saved.position = cellsStart_;
            out.putBreak(BreakType::EndOfSection);
        } else {
            out.putBreak(BreakType::EndOfFile);
        }
    }

    // There is no input position to note or restore, since findCell() and putCell() seek to
    // saved.position themselves.
    void tell() {}
    void seek() {}

private:
    // Reads the record at the input's position. If the file ends within the head, type stays
    // kEndOfFile; if it ends within the body, the body keeps the bytes that were there and is
    // shorter than the length given.
    Record readRecord() {
        Record r;
        r.head = in.tell();
        const int type = in.get();
        if (type < 0) return r;
        const int first = in.get();
        if (first < 0) return r;
        std::size_t length = static_cast<std::size_t>(first);
        if (first >= 0x80) {
            const int second = in.get();
            if (second < 0) return r;
            // The bytes 0x81 0x05 give 0x8105 - 0x8000 = 261.
            length = static_cast<std::size_t>((first << 8 | second) - 0x8000);
        }
        r.type = type;
        r.body.resize(length);
        r.body.resize(in.readSome(r.body));
        r.end = in.tell();
        return r;
    }

    // Sets the sheet's data back to the defaults, so that nothing of the sheet loaded before
    // carries over, then reads up to the first row record or the sheet's end. It moves the input
    // but leaves the save data alone.
    void loadSheet(WORD k) {
        loaded_ = k;
        sheet_ = file_;
        sheetFormat_ = {};
        columnFormats_.fill({});
        widths_.fill(kDefaultWidth);
        BYTE defaultWidth = kDefaultWidth, dateStyle = 0;
        in.seek(k < sheets_.size() ? sheets_[k] : 0);
        for (;;) {
            const Record r = readRecord();
            if (r.type == kRow || r.type == kSheetEnd || r.type == kEndOfFile) {
                // The head and not the end, because findCell() has to read this row record itself
                // to learn the row's number and format.
                cellsStart_ = r.head;
                return;
            }
            const Body b = r.view();
            if (r.type == kDimensions && r.body.size() == 4) {
                sheet_ = dimensionsOf(b);
            } else if (r.type == kDateStyle && r.body.size() == 6) {
                dateStyle = b.u8(2);
            } else if (r.type == kSheetDefaults && r.body.size() == 42) {
                defaultWidth = widthOf(b.u8(36), kDefaultWidth);
                // Overwrites the width of every column, so a column record has to come later for
                // its width to last.
                widths_.fill(defaultWidth);
                // The codes differ from those of a cell record: here 1 is the first encoding, 0x80
                // the second, and another value leaves the sheet's format unset; in a cell 16 is
                // the second and the rest are the first.
                const BYTE encoding = b.u8(37);
                if (encoding == 1) sheetFormat_ = convert(b.u8(38), Encoding::First, dateStyle);
                if (encoding == 0x80) sheetFormat_ = convert(b.u8(38), Encoding::Second, dateStyle);
            } else if (r.type == kColumn && r.body.size() >= 3 && r.body.size() <= 5 && b.u8(0) != 0xFF) {
                const BYTE c = b.u8(0);
                widths_[c] = widthOf(b.u8(2), defaultWidth);
                if (r.body.size() >= 4) columnFormats_[c] = convert(b.u8(3), Encoding::First, b.u8(4));
            }
        }
    }

    // Finds the next cell record at or after the cursor within the columns asked for, and leaves the save data
    // standing at its head; none at the end of the sheet.
    std::optional<sheet::GridCursor> findCell(const sheet::ColumnRange& range) {
        in.seek(saved.position);
        for (;;) {
            const Record r = readRecord();
            const Body b = r.view();
            if (r.type == kSheetEnd || r.type == kEndOfFile) return std::nullopt;
            if (r.type == kRow) {
                saved.recordRow = r.body.size() >= 2 ? b.u16(0) : 0;
                saved.recordColumn = 0;
                saved.rowFormat = r.body.size() >= 3 ? convert(b.u8(2), Encoding::First, b.u8(3)) : Format{};
            } else if (r.type == kCellAt || r.type == kCellNext) {
                // A named column restarts the count: after a record that names column 5, a type 50
                // record stands in column 6.
                if (r.type == kCellAt) saved.recordColumn = b.u8(0);
                const WORD c = saved.recordColumn;
                const sheet::GridCursor& at = saved.cursor;
                // A cell before the first row record has no row and is passed over. In the
                // cursor's row the column must not lie before the cursor, in a later row not
                // before the range. With the cursor at row 3, column 5 and a range from 2, row 3,
                // column 4 is passed over and row 4, column 2 is taken.
                const bool ahead = saved.recordRow != 0xFFFFFFFF && ((saved.recordRow == at.row && c >= at.column) ||
                                                                     (saved.recordRow > at.row && c >= range.first));
                if (c <= range.last && ahead) {
                    saved.position = r.head;
                    return sheet::GridCursor{saved.recordRow, c};
                }
                // A cell passed over still uses up its column; putCell() takes the same step for a
                // cell it writes.
                ++saved.recordColumn;
            }
            saved.position = r.end;
        }
    }

    // The cell record at the save data's position, which findCell found.
    void putCell() {
        in.seek(saved.position);
        const Record r = readRecord();
        saved.position = r.end;
        // Done before the size check, so that a record too short to show still moves the next one
        // on by a column.
        ++saved.recordColumn;
        const std::span<const BYTE> body(r.body);
        const std::size_t at = r.type == kCellAt ? 1 : 0;
        if (body.size() < at + 4) {
            sheet::putEmptyCell(out);
            return;
        }
        const BYTE kind = body[at];
        const Format own = convert(body[at + 1], body[at + 2] == 16 ? Encoding::Second : Encoding::First, kind & 0x0F);
        Format f =
            merge(own, saved.rowFormat, columnFormats_[std::min<WORD>(saved.cursor.column, kMaxColumn)], sheetFormat_);
        const std::span<const BYTE> content = body.subspan(at + 4);
        // With bits 4, 6 and 7 clear the cell is a label, whose first byte is a prefix that is not
        // shown. Bit 4 means text aligned like a number, and bit 6 or 7 without it a value: 0x03
        // is a label, 0x50 such a text, 0x40 a value.
        if ((kind & 0xD0) == 0) {
            const bool fill = !content.empty() && content[0] == '\'';
            putText(content.empty() ? content : content.subspan(1), textAlignment(f, fill));
        } else if (kind & 0x10) {
            std::vector<BYTE> text = untilZero(content);
            std::replace(text.begin(), text.end(), BYTE{'`'}, BYTE{'.'});
            putText(text, numberAlignment(f));
        } else {
            putValue(content, f);
        }
    }

    static std::vector<BYTE> untilZero(std::span<const BYTE> bytes) {
        bytes = bytes.first(std::min(bytes.size(), kMaxText));
        return std::vector<BYTE>(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE{0}));
    }

    void putText(std::span<const BYTE> text, WORD alignment) {
        const std::vector<BYTE> shown = untilZero(text);
        TextCellHeader header{};
        header.size = sizeof header;
        header.alignment = alignment;
        sheet::putText(out, header, shown);
    }

    // A 10-byte value: a double, and at 9 what it holds.
    void putValue(std::span<const BYTE> content, Format f) {
        // Content shorter than ten bytes is filled up with zeros, so its byte 9 reads as kNumber.
        std::array<BYTE, 10> v{};
        std::copy_n(content.begin(), std::min(content.size(), v.size()), v.begin());
        DataCell cell = sheet::emptyCell();
        switch (v[9]) {
            case kDateValue:
                // Replaces the display kind and keeps the date style and the decimals bit. It has
                // to happen before applyNumberFormat() below, hence the fall through.
                f.kind = static_cast<BYTE>((f.kind & 0xF0) | 11);
                [[fallthrough]];
            case kNumber:
                // An exponent of all ones, which a double uses for infinity and NaN, gives an
                // error cell. The largest finite value has 0x7F and 0xEF in bytes 7 and 6 and
                // stays a number.
                if ((v[7] & 0x7F) == 0x7F && v[6] >= 0xF0) {
                    cell.storage = StorageType::Error;
                } else {
                    cell.storage = StorageType::Double;
                    std::copy_n(v.begin(), 8, cell.value);
                    applyNumberFormat(cell, f);
                }
                cell.alignment = numberAlignment(f);
                out.putDataCell(&cell);
                return;
            case kString: {
                // A long string: five characters here, and byte 7 counts those that follow the value.
                std::vector<BYTE> text;
                if (v[0] == 1) {
                    text = untilZero(std::span<const BYTE>(v).subspan(1, 5));
                    // Byte 9 is not zero here, so the content has at least ten bytes and begin() +
                    // 10 does not pass its end. The count is limited to what the body holds: 12
                    // announced in 18 bytes of content gives 8.
                    const std::size_t more = content.size() > 10 ? std::min<std::size_t>(v[7], content.size() - 10) : 0;
                    text.insert(text.end(), content.begin() + 10, content.begin() + 10 + static_cast<long>(more));
                } else {
                    text = untilZero(std::span<const BYTE>(v).subspan(1, 8));
                }
                putText(text, textAlignment(f));
                return;
            }
            case kShortString:
                // The text starts at byte 0 here, while a kString value keeps byte 0 for the mark
                // of a long string.
                putText(std::span<const BYTE>(v).first(9), textAlignment(f));
                return;
            case kError:
            case kError2:
                cell.storage = StorageType::Error;
                cell.alignment = numberAlignment(f);
                out.putDataCell(&cell);
                return;
            default:
                // A value of another kind still has to fill its place in the grid, so an empty
                // text is written.
                putText({}, textAlignment(f));
                return;
        }
    }

    Dimensions file_, sheet_;
    std::vector<long> sheets_;
    // The sheet that sheet_ and the members below describe.
    WORD loaded_ = 0;
    long cellsStart_ = 0;
    Format sheetFormat_;
    std::array<Format, kMaxColumn + 1> columnFormats_{};
    std::array<BYTE, kMaxColumn + 1> widths_{};
};

}  // namespace
}  // namespace vistrel::supercalc

VISTREL_FILTER(vistrel::supercalc::SuperCalcFilter)
