// RF70SMS reads Smart spreadsheets into one cell section.
//
// The word at 4, plus 32, is the offset of the first record. Records are chained: the first word of each gives its
// type (bits 12-15) and the length of the record after it (bits 0-11); the first record is 300 bytes long. After
// the settings, the column widths and the styles, the sheet follows: a row record for each row that has one (its
// number from 1, and how many cell positions it has), then a record for each cell, naming its column from 1.
// Words are little-endian.
#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "filters/frame/exports.h"
#include "filters/frame/filter.h"
#include "filters/frame/record.h"
#include "filters/sheet/common/cells.h"

namespace vistrel::smart {
namespace {

using frame::Flow;
using Bytes = frame::Record<frame::ByteOrder::Little>;

constexpr long kFirstRecordWord = 4;
constexpr long kFirstRecordBase = 32;
constexpr WORD kFirstRecordLength = 300;
// The bytes of a record that are kept; the rest is passed over.
constexpr std::size_t kKept = 305;
constexpr std::size_t kFirstTextPiece = 80;

enum RecordType : BYTE {
    kEnd = 0,
    kStyle = 1,
    kNumber = 2,
    kText = 3,
    kFixedNumber = 4,
    kDefaultText = 5,
    kWidths = 6,
    kPassedOver = 7,
    kSettings = 8,
    kRow = 9,
    kEndOfFile = 15,
};

// Where a record starts, and the length that the record before it gave.
struct RecordPlace {
    long offset = 0;
    WORD length = 0;
};

struct SmartSave {
    RecordPlace next;
    DWORD row = 0;             // from 0
    WORD column = 0;           // from 0
    WORD rowRecordNumber = 0;  // of the last row record read, from 1
    WORD rowPositions = 0;     // of that row record
};

struct Record {
    RecordType type = kEndOfFile;
    std::array<BYTE, kKept> bytes{};
    Bytes body() const { return Bytes(bytes); }
};

struct Style {
    WORD attributes = 0;
};

WORD alignmentOf(unsigned code) {
    if (code == 2) return static_cast<WORD>(sheet::CellAlign::Right);
    if (code == 3) return static_cast<WORD>(sheet::CellAlign::Centre);
    return static_cast<WORD>(sheet::CellAlign::Left);
}

// The number formats, by the code of a cell; none for the codes that show no value.
struct NumberFormat {
    sheet::DisplayType type;
    WORD displayFlags, dateTimeFlags, details;
    bool decimals, separators, dated;
};
std::optional<NumberFormat> numberFormat(unsigned code) {
    using D = sheet::DisplayType;
    switch (code) {
        case 0:
        case 13:
            return NumberFormat{D::General, 0, 0, 0, true, false, false};
        case 1:
            return NumberFormat{D::Fixed, 0, 0, 0, true, true, false};
        case 2:
            return NumberFormat{D::Scientific, 0, 0, 0, true, true, false};
        case 3:
            return NumberFormat{D::Currency, 0, 0, 0, true, true, false};
        case 4:
            return NumberFormat{D::Percent, 0, 0, 0, true, true, false};
        case 10:
        case 11:
        case 12:
            return NumberFormat{D::Date, 0xC100, 32, 1672, false, false, true};
        case 14:
            return NumberFormat{D::Time, 0, 12, 4096, false, false, true};
        case 15:
            return NumberFormat{D::Time, 0, 4, 4096, false, false, true};
        default:
            return std::nullopt;
    }
}

class SmartFilter : public frame::Filter<SmartSave> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::SmartSpreadsheet), FormatClass::Spreadsheet, "Smart SpreadSheet"},
    };

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(kFirstRecordWord);
        RecordPlace place{kFirstRecordBase + in.u16le(), kFirstRecordLength};
        readSettings(readRecord(place));
        widthRecord_ = place;
        readRecord(place);  // the widths
        readRecord(place);
        RecordPlace sheetStart = place;
        Record r = readRecord(place);
        while (r.type == kPassedOver) {
            sheetStart = place;
            r = readRecord(place);
        }
        styles_.clear();
        while (r.type == kStyle) {
            const Bytes b = r.body();
            styles_.emplace(b.u16(2), Style{stylesOf(b)});
            sheetStart = place;
            r = readRecord(place);
        }
        // The first record after the styles belongs to the sheet: go back to it.
        for (; r.type != kEnd && r.type != kEndOfFile; r = readRecord(place)) {
            if (r.type == kRow) widest_ = std::max(widest_, r.body().u16(6));
        }
        saved.next = sheetStart;
        return OpenResult::Ok;
    }

    // The walk keeps its own place, which every step starts from.
    void tell() {}
    void seek() {}

    void section() {
        out.putSectionType(SectionType::Cells);
        RecordPlace place = widthRecord_;
        const Record widths = readRecord(place);
        out.startCellInfo();
        for (WORD c = 0; c < widest_; ++c) {
            const std::size_t at = 4 + 2 * std::size_t{c};
            const bool stored = c + 1u < widthEntries_ && at + 2 <= kKept;
            const LONG width = stored ? widths.body().u16(at) : defaultWidth_;
            out.putColumnInfo(sheet::columnInfo(width, sheet::columnLetters(c)));
        }
        out.endCellInfo();
        out.setDateBase(sheet::kDateBase1900, 0);
    }

    void read() {
        if (widest_ == 0) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        const WORD lastColumn = static_cast<WORD>(widest_ - 1);
        WORD first = 0, last = lastColumn;
        if (!out.columnRange(first, last)) {
            first = 0;
            last = lastColumn;
        }
        range_ = {first, last};
        for (;;) {
            const std::optional<Flow> flow = position();
            if (!flow || *flow == Flow::Stop) return;  // the end of the file, or the reader's stop
        }
    }

private:
    struct Range {
        WORD first, last;
    };

    // Reads the record at place and moves place to the next one.
    Record readRecord(RecordPlace& place) {
        Record r;
        r.bytes.fill(0xFF);
        if (place.length < 2) return r;  // a chain that gives no next record ends there
        in.seek(place.offset);
        const std::size_t kept = std::min<std::size_t>(place.length, kKept);
        if (in.readSome(std::span<BYTE>(r.bytes).first(kept)) < kept) {
            r.bytes.fill(0xFF);  // a record that the end of the file cuts short is the end
            return r;
        }
        place.offset += place.length;
        const WORD head = Bytes(r.bytes).u16(0);
        r.type = static_cast<RecordType>(head >> 12);
        place.length = head & 0x0FFF;
        return r;
    }

    void readSettings(const Record& r) {
        const Bytes b = r.body();
        const WORD w = b.u16(48);
        defaultWidth_ = b.u8(52) ? (LONG{w} * 10 + 4) / 72 : w;
        widthEntries_ = b.u16(50);
        defaultAlignment_ = b.u8(92) >> 2;
    }

    static WORD stylesOf(const Bytes& b) {
        WORD a = 0;
        if (b.u8(8) & 0x40) a |= sheet::kItalic;
        if (b.u8(9) & 0x06) a |= sheet::kBold;
        if (b.u8(9) & 0x30) a |= sheet::kUnderline;
        return a;
    }

    WORD attributesOf(const Bytes& cell) const {
        const BYTE b = cell.u8(5);
        const WORD id = static_cast<WORD>(((b >> 5) & 3) * 16 + (b & 0x0F));
        const auto style = styles_.find(id);
        return style == styles_.end() ? 0 : style->second.attributes;
    }

    // At a row start: finds the row's record; false at the end of the records.
    bool startRow() {
        for (RecordPlace place = saved.next;;) {
            const RecordPlace before = place;
            const Record r = readRecord(place);
            if (r.type == kEnd || r.type == kEndOfFile) return false;
            if (r.type != kRow) continue;
            const WORD number = r.body().u16(2) & 0x7FFF;
            if (number <= saved.row) continue;  // a row already passed
            saved.rowRecordNumber = number;
            saved.rowPositions = r.body().u16(6);
            // A row without its record waits for the rows before it: its record is read again at the next row.
            saved.next = number == saved.row + 1 ? place : before;
            return true;
        }
    }

    // One cell position; none at the end of the file.
    std::optional<Flow> position() {
        if (saved.column == 0 && !startRow()) {
            out.putBreak(BreakType::EndOfFile);
            return std::nullopt;
        }
        const WORD c = saved.column;
        const bool wanted = c >= range_.first && c <= range_.last;
        if (saved.rowRecordNumber == saved.row + 1 && c < saved.rowPositions) {
            RecordPlace place = saved.next;
            Record r = readRecord(place);
            while (r.type == kRow && (r.body().u16(2) & 0x7FFF) <= saved.row + 1) {  // a row already passed
                saved.next = place;
                r = readRecord(place);
            }
            const bool cell = r.type >= kNumber && r.type <= kDefaultText;
            if (cell && r.body().u16(2) == c + 1u) {
                saved.next = place;
                if (wanted) putCell(r);
            } else if (wanted) {
                sheet::putEmptyCell(out);
            }
        } else if (wanted) {
            sheet::putEmptyCell(out);
        }
        if (++saved.column >= widest_) {
            saved.column = 0;
            ++saved.row;
        }
        return wanted ? out.putBreak(BreakType::Cell) : Flow::Continue;
    }

    void putCell(const Record& r) {
        const Bytes b = r.body();
        if (b.u8(5) & 0x10) {  // shown empty
            sheet::putEmptyCell(out);
            return;
        }
        const unsigned code = (b.u8(4) >> 2) & 3;
        if (r.type == kText || r.type == kDefaultText) {
            TextCellHeader header{};
            header.size = sizeof header;
            header.alignment = alignmentOf(r.type == kDefaultText || code == 0 ? defaultAlignment_ : code);
            header.attributes = attributesOf(b);
            const std::size_t from = r.type == kText ? 8 : 4;
            const auto text = std::span<const BYTE>(r.bytes).subspan(from);
            const auto end = std::find(text.begin(), text.end(), BYTE{0});
            sheet::putText(out, header, text.first(static_cast<std::size_t>(end - text.begin())), kFirstTextPiece);
            return;
        }
        const WORD word = b.u16(6);
        const std::optional<NumberFormat> f = numberFormat(r.type == kFixedNumber ? 1 : (word >> 6) & 0x0F);
        if (!f) {  // formats that show no value still take their place
            sheet::putEmptyCell(out);
            return;
        }
        DataCell cell = sheet::emptyCell();
        cell.storage = StorageType::Double;
        std::copy_n(r.bytes.begin() + 8, 8, cell.value);
        cell.displayType = static_cast<WORD>(f->type);
        cell.displayFlags = f->displayFlags;
        if (f->separators && (b.u8(7) & 0x04)) cell.displayFlags |= sheet::kThousands;
        cell.dateTimeFlags = f->dateTimeFlags;
        cell.details = f->decimals ? static_cast<WORD>((word >> 2) & 0x0F) : f->details;
        cell.alignment = alignmentOf(f->dated && code == 0 ? defaultAlignment_ : code);
        cell.attributes = attributesOf(b);
        out.putDataCell(&cell);
    }

    RecordPlace widthRecord_;
    LONG defaultWidth_ = 0;
    WORD widthEntries_ = 0;
    unsigned defaultAlignment_ = 0;
    WORD widest_ = 0;
    std::map<WORD, Style> styles_;
    Range range_{};
};

}  // namespace
}  // namespace vistrel::smart

VISTREL_FILTER(vistrel::smart::SmartFilter)
