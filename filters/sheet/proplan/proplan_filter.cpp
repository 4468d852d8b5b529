// RF67PPL reads PFS: Professional Plan spreadsheets into a cell section per sheet.
//
// The file is a stream of records: a type word, a length word and the body, little-endian, from a type 6 record
// of 12 bytes. Header records give the defaults, the title, the row records (a label and a format for a row) and
// the column records (a format, a width and a heading for a column of a sheet); the cell records follow, stored
// column by column, each naming its row, column and sheet. Column 0 of the first sheet shows the row labels, row 0
// of every sheet the headings, and the first sheet's top left cell the title.
//
// A sheet's cells are found through an index of their records by row and column, made when the sheet is loaded,
// so that the walk writes the grid row by row from any position.
#include <algorithm>
#include <map>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/frame/filter.h"
#include "filters/frame/record.h"
#include "filters/sheet/common/cells.h"
#include "filters/sheet/common/grid_walk.h"
#include "filters/sheet/proplan/proplan.h"

namespace vistrel::proplan {
namespace {

using frame::Flow;
using Body = frame::Record<frame::ByteOrder::Little>;

constexpr int kEndOfFile = -1;
enum RecordType : int {
    kHeaderEnd = 1,
    kSettings = 2,
    kHeaderEnd2 = 3,
    kFirst = 6,
    kRowRecord = 10,
    kColumnRecord = 14,
    kColumnExtra = 15,
    kNumber = 17,
    kCellFormat = 18,
    kNumber2 = 19,
    kNumber3 = 20,
    kText = 21,
    kCheck = 23,
    kTitle = 24,
    kDefaults = 25,
};

constexpr WORD kFirstLength = 12;
constexpr BYTE kStartWidth = 6;
constexpr std::size_t kMaxLabel = 36;
constexpr std::size_t kMaxRowLabelWidth = 35;
constexpr std::size_t kMaxHeading = 101;
constexpr std::size_t kMaxText = 251;
constexpr std::size_t kMaxTitle = 35;
constexpr WORD kStartFormat = 0x40;
constexpr std::size_t kSettingsLength = 28;

bool isCellRecord(int type) {
    return type >= kNumber && type <= kText;
}

// Rows are signed words at the start of row and cell records. A negative row lies before every position the walk
// reaches, so its record is never shown and sets no extent.
bool hasNegativeRow(const Body& body) {
    return body.s16(0) < 0;
}

struct Record {
    int type = kEndOfFile;
    long head = 0;
    std::vector<BYTE> body;
    Body view() const { return Body(body); }
};

// A text of a record: from offset up to a 0 byte or the end, bytes 0xFF dropped, at most limit kept.
std::vector<BYTE> textOf(const std::vector<BYTE>& body, std::size_t offset, std::size_t limit) {
    std::vector<BYTE> text;
    for (std::size_t i = offset; i < body.size() && body[i] != 0 && text.size() < limit; ++i)
        if (body[i] != 0xFF) text.push_back(body[i]);
    return text;
}

struct ProPlanSave {
    WORD sheet = 0;
    sheet::GridCursor cursor;
};

// What the index holds of one cell position.
struct CellEntry {
    WORD format = 0;  // of its cell format record; 0 for none
    std::vector<long> values;
};

class ProPlanFilter : public frame::Filter<ProPlanSave> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::PFSPlan), FormatClass::Spreadsheet, "PFS:Professional Plan"},
    };

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        const Record first = readRecord();
        if (first.type != kFirst || first.body.size() != kFirstLength) return OpenResult::BadFile;
        Record r = readRecord();
        for (; !endsHeader(r.type); r = readRecord()) {
            if (r.type == kCheck && (r.body.size() != 6 || r.view().s16(0) < 0 || r.view().s16(2) < 0))
                return OpenResult::BadFile;
            headerRecord(r);
        }
        firstCell_ = r.head;
        rowLabelWidth_ = std::min(rowLabelWidth_, kMaxRowLabelWidth);
        if ((r.type == kHeaderEnd || r.type == kHeaderEnd2 || r.type == kEndOfFile) && !rowAboveZero_) {
            startRow_ = 1;  // no heading row is written
            rowLabelWidth_ = kStartWidth;
        }
        for (; r.type > kHeaderEnd2; r = readRecord()) {
            if (isCellRecord(r.type)) largestSheet_ = std::max<WORD>(largestSheet_, r.view().u8(3));
        }
        for (; r.type != kHeaderEnd && r.type != kHeaderEnd2 && r.type != kEndOfFile; r = readRecord()) {
            if (r.type == kSettings && r.body.size() == kSettingsLength) {
                const Body b = r.view();
                styles_ = stylesOf(b.s16(16), b.s16(18), b.s16(24), b.s16(26));
            }
        }
        loadSheet(0);
        saved.cursor.row = startRow_;
        return OpenResult::Ok;
    }

    void tell() {}
    void seek() {}

    void section() {
        if (saved.sheet != loaded_) loadSheet(saved.sheet);
        out.putSectionType(SectionType::Cells);
        out.setDateBase(sheet::kDateBase1900, sheet::kCountsLeapDay1900);
        out.startCellInfo();
        for (WORD c = 0; c <= largestColumn_; ++c)
            out.putColumnInfo(sheet::columnInfo(columns_[c].width, "C" + std::to_string(c)));
        out.endCellInfo();
    }

    void read() {
        if (saved.sheet != loaded_) loadSheet(saved.sheet);
        sheet::GridWalk walk(out, saved.cursor, largestColumn_);
        while (saved.cursor.row <= lastRow_) {
            putCell(saved.cursor.row, saved.cursor.column);
            if (walk.cellWritten() == Flow::Stop) return;
        }
        if (walk.completeRow() == Flow::Stop) return;
        if (saved.sheet < largestSheet_) {
            ++saved.sheet;
            saved.cursor = {};
            out.putBreak(BreakType::EndOfSection);
        } else {
            out.putBreak(BreakType::EndOfFile);
        }
    }

private:
    struct Column {
        BYTE width = kStartWidth;
        WORD format = 0;
        long heading = -1;  // the first column record of the loaded sheet
    };
    struct RowRecord {
        WORD format = 0;
        long offset = 0;
    };

    static bool endsHeader(int type) {
        return type == kHeaderEnd || type == kHeaderEnd2 || type == kEndOfFile || isCellRecord(type);
    }

    Record readRecord() {
        Record r;
        r.head = in.tell();
        BYTE head[4];
        if (in.readSome(head) != sizeof head) return r;
        const Body fields(head);
        r.body.resize(fields.u16(2));
        // A record that the end of the file cuts short ends the records, as the end itself does.
        if (in.readSome(r.body) < r.body.size()) return r;
        r.type = fields.s16(0);
        return r;
    }

    void headerRecord(const Record& r) {
        const Body b = r.view();
        const std::size_t length = r.body.size();
        if (r.type == kDefaults && length == 6) {
            defaultFormat_ = b.u16(0);
            defaultWidth_ = std::clamp<BYTE>(b.u8(2), 3, 100);
        } else if (r.type == kRowRecord && length >= 7) {
            if (firstRow_ < 0) firstRow_ = r.head;
            if (b.s16(0) > 0) rowAboveZero_ = true;
            const BYTE indent = b.u8(4);
            if (indent < kMaxRowLabelWidth) {
                const std::size_t text = textOf(r.body, 5, kMaxRowLabelWidth - indent).size();
                rowLabelWidth_ = std::max<std::size_t>(rowLabelWidth_, indent + text + 1);
            }
        } else if (r.type == kColumnRecord && length >= 38) {
            if (firstColumn_ < 0) firstColumn_ = r.head;
            largestSheet_ = std::max<WORD>(largestSheet_, b.u8(1));
        } else if (r.type == kTitle && length >= 35) {
            title_ = textOf(r.body, 32, kMaxTitle);
        }
    }

    // The loaded sheet's columns, headings, row records and cells.
    void loadSheet(WORD k) {
        loaded_ = k;
        largestColumn_ = 0;
        lastRow_ = startRow_;
        columns_.assign(256, Column{defaultWidth_, 0, -1});
        cells_.clear();
        rows_.clear();
        if (firstColumn_ >= 0) {
            in.seek(firstColumn_);
            for (Record r = readRecord(); r.type == kColumnRecord || r.type == kColumnExtra; r = readRecord()) {
                const Body b = r.view();
                if (r.type != kColumnRecord || r.body.size() < 38 || b.u8(1) != k) continue;
                Column& c = columns_[b.u8(0)];
                largestColumn_ = std::max<WORD>(largestColumn_, b.u8(0));
                c.format = b.u16(2);
                c.width = std::max({b.u8(12), b.u8(16), defaultWidth_});
                if (c.heading < 0) c.heading = r.head;
            }
        }
        if (k == 0) {
            columns_[0].width = static_cast<BYTE>(std::max<std::size_t>(rowLabelWidth_, kStartWidth));
            loadRowRecords();
        }
        in.seek(firstCell_);
        for (Record r = readRecord(); r.type > kHeaderEnd2; r = readRecord()) {
            if (!isCellRecord(r.type)) continue;
            const Body b = r.view();
            if (r.body.size() < 4 || b.u8(3) != k) continue;
            const BYTE column = b.u8(2);
            largestColumn_ = std::max<WORD>(largestColumn_, column);
            if (hasNegativeRow(b)) continue;
            const DWORD row = b.u16(0);
            CellEntry& e = cells_[key(row, column)];
            if (r.type == kCellFormat) {
                if (r.body.size() == 7 && e.values.empty()) e.format = b.u16(4);
            } else {
                e.values.push_back(r.head);
            }
            if (!e.values.empty() || isFill(e.format)) lastRow_ = std::max(lastRow_, row);
        }
    }

    void loadRowRecords() {
        if (firstRow_ < 0) return;
        in.seek(firstRow_);
        for (Record r = readRecord(); r.type != kEndOfFile && r.type <= 11; r = readRecord()) {
            if (r.type != kRowRecord || r.body.size() < 7 || hasNegativeRow(r.view())) continue;
            const WORD row = r.view().u16(0);
            rows_.emplace(row, RowRecord{r.view().u16(2), r.head});
            lastRow_ = std::max<DWORD>(lastRow_, row);
        }
    }

    static DWORD key(DWORD row, BYTE column) { return row << 8 | column; }

    const RowRecord* rowRecord(DWORD row) const {
        if (loaded_ != 0) return nullptr;
        const auto it = rows_.find(row);
        return it == rows_.end() ? nullptr : &it->second;
    }

    void putCell(DWORD row, WORD column) {
        if (row == 0) return column == 0 && loaded_ == 0 ? putTitle() : putHeading(column);
        const RowRecord* rowRec = rowRecord(row);
        const CellEntry* entry = nullptr;
        if (const auto it = cells_.find(key(row, static_cast<BYTE>(column))); it != cells_.end()) entry = &it->second;
        const bool fillRow = rowRec && isFill(rowRec->format);
        if (fillRow && (!entry || entry->values.empty())) return putFill(rowRec->format);
        if (column == 0 && loaded_ == 0) return putRowLabel(rowRec);
        if (entry && putValue(*entry, rowRec)) return;
        if (entry && isFill(entry->format)) return putFill(entry->format);
        sheet::putEmptyCell(out);
    }

    WORD formatOf(const CellEntry& e, WORD column, const RowRecord* row) const {
        if (e.format) return e.format;
        if (columns_[column].format) return columns_[column].format;
        if (row && row->format) return row->format;
        return defaultFormat_;
    }

    // The first value record of the cell that shows something; false when none does.
    bool putValue(const CellEntry& e, const RowRecord* row) {
        const WORD column = saved.cursor.column;
        const WORD format = formatOf(e, column, row);
        for (const long offset : e.values) {
            in.seek(offset);
            const Record r = readRecord();
            if (r.type == kText) {
                const std::vector<BYTE> text = textOf(r.body, 6, kMaxText);
                if (text.empty()) continue;
                putText(text, textAlignment(format));
                return true;
            }
            if (r.body.size() < 14) continue;
            const Body b = r.view();
            const unsigned exponent = (b.u16(12) >> 4) & 0x7FF;
            if (exponent == 0) continue;  // a stored 0 shows nothing
            DataCell cell = sheet::emptyCell();
            cell.alignment = static_cast<WORD>(sheet::CellAlign::Right);
            if (exponent == 0x7FF) {
                cell.storage = StorageType::Error;
            } else {
                cell.storage = StorageType::Double;
                std::copy_n(r.body.begin() + 6, 8, cell.value);
                if (applyFormat(cell, format, styles_) == Shown::Fill) {
                    putFill(format);
                    return true;
                }
            }
            out.putDataCell(&cell);
            return true;
        }
        return false;
    }

    void putTitle() {
        if (title_.empty()) return sheet::putEmptyCell(out);
        putText(title_, static_cast<WORD>(sheet::CellAlign::Left));
    }

    void putHeading(WORD column) {
        const Column& c = columns_[column];
        if (c.heading < 0) return sheet::putEmptyCell(out);
        in.seek(c.heading);
        const Record r = readRecord();
        const BYTE kind = r.view().u8(32);
        if (kind == 2 || (kind == 1 && r.view().u8(33) != column)) return sheet::putEmptyCell(out);
        const std::vector<BYTE> text = textOf(r.body, kind == 1 ? 37 : 33, kMaxHeading);
        if (text.empty()) return sheet::putEmptyCell(out);
        putText(text, textAlignment(c.format ? c.format : defaultFormat_));
    }

    void putRowLabel(const RowRecord* row) {
        if (!row) return sheet::putEmptyCell(out);
        in.seek(row->offset);
        const Record r = readRecord();
        const BYTE indent = r.view().u8(4);
        std::vector<BYTE> label;
        if (indent < kMaxRowLabelWidth) {
            label.assign(indent, ' ');
            const std::vector<BYTE> text = textOf(r.body, 5, kMaxLabel - indent);
            if (text.empty()) label.clear();
            label.insert(label.end(), text.begin(), text.end());
        }
        if (label.empty()) return sheet::putEmptyCell(out);
        putText(label, static_cast<WORD>(sheet::CellAlign::Left));
    }

    void putFill(WORD format) {
        TextCellHeader header{};
        header.size = sizeof header;
        header.alignment = static_cast<WORD>(sheet::CellAlign::Fill);
        const BYTE c = fillCharacter(format);
        out.putTextCell(header, std::span<const BYTE>(&c, 1), false);
    }

    void putText(const std::vector<BYTE>& text, WORD alignment) {
        TextCellHeader header{};
        header.size = sizeof header;
        header.alignment = alignment;
        sheet::putText(out, header, text);
    }

    // From the file's header records.
    long firstRow_ = -1, firstColumn_ = -1, firstCell_ = 0;
    std::size_t rowLabelWidth_ = kStartWidth;
    bool rowAboveZero_ = false;
    DWORD startRow_ = 0;
    BYTE defaultWidth_ = kStartWidth;
    WORD defaultFormat_ = kStartFormat;
    WORD largestSheet_ = 0;
    std::vector<BYTE> title_;
    DateTimeStyles styles_;
    // The loaded sheet.
    WORD loaded_ = 0;
    WORD largestColumn_ = 0;
    DWORD lastRow_ = 0;
    std::vector<Column> columns_;
    std::map<DWORD, CellEntry> cells_;
    std::map<WORD, RowRecord> rows_;
};

}  // namespace
}  // namespace vistrel::proplan

VISTREL_FILTER(vistrel::proplan::ProPlanFilter)
