// RF70MP reads Multiplan 4 worksheets into one cell section.
//
// Words are little-endian. The header names at 22 the table header, which gives the row and column counts, the
// row table and two areas of blocks: row blocks and cell blocks. A block is an id word (its low byte counts) and a
// length L, then L bytes; offsets into a block count from 4 bytes before its head. A row's entry in the row table
// names its row block and where its data start: a count of cells, then 3 bytes per column naming the cell's
// block and its offset there. The file's format pictures, in a block of their own, fill the format table from
// entry 25.
#include <algorithm>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/frame/filter.h"
#include "filters/frame/record.h"
#include "filters/sheet/common/cells.h"
#include "filters/sheet/common/grid_walk.h"
#include "filters/sheet/multiplan/multiplan.h"

namespace vistrel::multiplan {
namespace {

using Bytes = frame::Record<frame::ByteOrder::Little>;

constexpr long kPasswordWords = 6;
constexpr long kTableHeaderOffset = 22;
constexpr long kTextAlignmentOffset = 56;
constexpr long kWidthsOffset = 348;
// Multiplan's own limit, and what the width table holds.
constexpr WORD kMaxColumns = 255;
constexpr BYTE kDefaultWidthMark = 255;
// A block is loaded with the 4 bytes before its head.
constexpr long kBlockLead = 4;
// The blocks of an area held at once, and the bytes they may take.
constexpr std::size_t kSlots = 20;
constexpr std::size_t kRowBlockMemory = 13360;
constexpr std::size_t kCellBlockMemory = 64000;

enum CellKind : BYTE { kNumber = 0, kText = 1, kError = 2, kLogical = 3 };
enum AlignCode : BYTE { kCentreCode = 0x08, kRightCode = 0x20 };

struct TableHeader {
    WORD rows = 0;
    WORD columns = 0;
    DWORD rowTable = 0;
    DWORD rowBlocks = 0;
    DWORD cellBlocks = 0;
    DWORD cellBlocksEnd = 0;
    DWORD formatsStart = 0;
    DWORD formatsEnd = 0;
};

// The blocks of one area, found by id and loaded on demand; the least recently used is dropped when the area
// holds as many as it may.
class BlockArea {
public:
    BlockArea(frame::Input& in, std::size_t memory) : in_(in), memory_(memory) {}

    void index(DWORD start, DWORD end, long fileSize) {
        directory_.clear();
        end = static_cast<DWORD>(std::min<long>(end, fileSize));
        for (DWORD head = start; head + 4 <= end;) {
            in_.seek(head);
            const BYTE id = static_cast<BYTE>(in_.u16le());
            const WORD length = in_.u16le();
            if (head >= kBlockLead) directory_[id] = {static_cast<DWORD>(head - kBlockLead), std::size_t{length} + 8};
            head += 4 + length;
        }
    }

    // The block as loaded, or null when the id names none.
    const std::vector<BYTE>* get(unsigned id) {
        const auto place = directory_.find(id);
        if (id > 0xFF || place == directory_.end()) return nullptr;
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            if (it->id != id) continue;
            held_.splice(held_.begin(), held_, it);
            return &held_.front().bytes;
        }
        while (!held_.empty() && (held_.size() >= kSlots || used_ + place->second.size > memory_)) {
            used_ -= held_.back().bytes.size();
            held_.pop_back();
        }
        Held block{id, std::vector<BYTE>(place->second.size)};
        block.bytes.resize(in_.readAt(static_cast<long>(place->second.offset), block.bytes));
        std::fill_n(block.bytes.begin(), std::min<std::size_t>(kBlockLead, block.bytes.size()), BYTE{0});
        used_ += block.bytes.size();
        held_.push_front(std::move(block));
        return &held_.front().bytes;
    }

private:
    struct Place {
        DWORD offset;
        std::size_t size;
    };
    struct Held {
        unsigned id;
        std::vector<BYTE> bytes;
    };
    frame::Input& in_;
    std::size_t memory_;
    std::map<unsigned, Place> directory_;
    std::list<Held> held_;
    std::size_t used_ = 0;
};

WORD alignmentOf(BYTE code) {
    if (code == kCentreCode) return static_cast<WORD>(sheet::CellAlign::Centre);
    if (code == kRightCode) return static_cast<WORD>(sheet::CellAlign::Right);
    return static_cast<WORD>(sheet::CellAlign::Left);
}

// The attribute bits of a cell's attribute record, as text styles.
WORD stylesOf(BYTE bits) {
    return static_cast<WORD>((bits & 0x01 ? sheet::kBold : 0) | (bits & 0x08 ? sheet::kItalic : 0) |
                             (bits & 0x02 ? sheet::kUnderline : 0) | (bits & 0x04 ? sheet::kStrikeout : 0));
}

struct MultiplanSave {
    sheet::GridCursor cursor;
};

class MultiplanFilter : public frame::Filter<MultiplanSave> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MicrosoftMultiplan), FormatClass::Spreadsheet, "Microsoft Multiplan 4.x"},
    };

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        in.seek(kPasswordWords);
        if (in.u16le() != 0 || in.u16le() != 0) return OpenResult::Protected;
        in.seek(kTableHeaderOffset);
        in.seek(in.u16le());
        header_ = readTableHeader();
        columns_ = std::min(header_.columns, kMaxColumns);
        in.seek(kTextAlignmentOffset);
        textAlignment_ = in.u8();
        const BYTE defaultFormat = std::min<BYTE>(in.u8(), kFormatCount - 1);
        defaultWidth_ = in.u8();
        formats_ = builtInFormats();
        compilePictures();
        formats_[0] = formats_[defaultFormat];
        widths_.assign(columns_, kDefaultWidthMark);
        widths_.resize(in.readAt(kWidthsOffset, widths_));
        const long size = in.size();
        // A row's entry lies in the row table, 4 bytes a row after a first 4: rows beyond the file have none.
        const long tableRoom = (size - static_cast<long>(header_.rowTable)) / 4 - 1;
        header_.rows = static_cast<WORD>(std::clamp<long>(tableRoom, 0, header_.rows));
        rowBlocks_.index(header_.rowBlocks, header_.cellBlocks, size);
        cellBlocks_.index(header_.cellBlocks, header_.cellBlocksEnd, size);
        saved = {};
        return OpenResult::Ok;
    }

    void tell() {}
    void seek() {}

    void section() {
        out.putSectionType(SectionType::Cells);
        out.setDateBase(sheet::kDateBase1900, sheet::kCountsLeapDay1900);
        out.startCellInfo();
        for (WORD c = 0; c < columns_; ++c) {
            const BYTE w = c < widths_.size() && widths_[c] != kDefaultWidthMark ? widths_[c] : defaultWidth_;
            out.putColumnInfo(sheet::columnInfo(w, std::to_string(c + 1)));
        }
        out.endCellInfo();
    }

    void read() {
        if (columns_ == 0) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        sheet::GridWalk walk(out, saved.cursor, static_cast<WORD>(columns_ - 1));
        while (saved.cursor.row < header_.rows) {
            putCell(saved.cursor.row, saved.cursor.column);
            if (walk.cellWritten() == frame::Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    TableHeader readTableHeader() {
        TableHeader h;
        h.rows = in.u16le();
        h.columns = in.u16le();
        in.skip(2);
        h.rowTable = in.u32le();
        h.rowBlocks = in.u32le();
        h.cellBlocks = in.u32le();
        h.cellBlocksEnd = in.u32le();
        in.skip(12);
        h.formatsStart = in.u32le();
        h.formatsEnd = in.u32le();
        return h;
    }

    // The format block: a count of pictures at 8, then the offset of each picture's record; a record gives the
    // picture's length at 4 and, at 8, where its codes start after byte 10.
    void compilePictures() {
        if (header_.formatsStart < kBlockLead || header_.formatsEnd < header_.formatsStart) return;
        const long size = in.size();
        if (header_.formatsEnd > static_cast<DWORD>(size)) return;
        std::vector<BYTE> block(header_.formatsEnd - header_.formatsStart + kBlockLead);
        block.resize(in.readAt(static_cast<long>(header_.formatsStart - kBlockLead), block));
        const Bytes b(block);
        const WORD pictures = b.u16(8);
        for (std::size_t i = 0; i < pictures && kFirstPictureEntry + i < kFormatCount; ++i) {
            const std::size_t record = b.u16(10 + 2 * i);
            if (record == 0 || record + 10 > block.size()) continue;
            const std::size_t length = block[record + 4];
            const std::size_t start = record + 10 + block[record + 8];
            if (length == 0 || start + length > block.size()) continue;
            formats_[kFirstPictureEntry + i] = compilePicture(std::span<const BYTE>(block).subspan(start, length));
        }
    }

    // Where the row's data start in its block, or none.
    std::optional<std::pair<const std::vector<BYTE>*, std::size_t>> rowData(DWORD row) {
        BYTE entry[4];
        const long at = static_cast<long>(header_.rowTable) + 4 * (static_cast<long>(row) + 1);
        if (in.readAt(at, entry) != sizeof entry) return {};
        const Bytes fields(entry);
        const std::size_t offset = fields.u16(0);
        const std::vector<BYTE>* block = rowBlocks_.get(fields.u16(2));
        if (!block || offset + 6 > block->size()) return {};
        return std::make_pair(block, offset);
    }

    void putCell(DWORD row, WORD column) {
        if (row != cachedRow_) {
            cachedRow_ = row;
            rowCells_.clear();
            if (const auto data = rowData(row)) {
                const Bytes b(*data->first);
                const WORD n = b.u16(data->second);
                for (std::size_t c = 0; c < n && c < columns_; ++c) {
                    const std::size_t at = data->second + 6 + 3 * c;
                    if (at + 3 > data->first->size()) break;
                    rowCells_.push_back({b.u16(at), (*data->first)[at + 2]});
                }
            }
        }
        if (column >= rowCells_.size() || rowCells_[column].offset == 0 || !putStoredCell(rowCells_[column]))
            sheet::putEmptyCell(out);
    }

    struct CellPlace {
        WORD offset;
        BYTE block;
    };

    // Writes the cell the entry names; false when the entry leads outside its block.
    bool putStoredCell(const CellPlace& place) {
        const std::vector<BYTE>* block = cellBlocks_.get(place.block);
        if (!block || std::size_t{place.offset} + 4 > block->size()) return false;
        const std::span<const BYTE> cell = std::span<const BYTE>(*block).subspan(place.offset);
        const std::size_t valueAt = cell[0] ? 8 : 4;
        const BYTE length = cell[2];
        const auto kind = static_cast<CellKind>(cell[3] >> 6);
        BYTE code = cell[3] & 0x38;
        if (code == 0) code = (cell[3] & 0x40) ? textAlignment_ : BYTE{kRightCode};
        WORD styles = 0;
        if ((cell[1] & 0x02) && length + 6u <= cell.size() && cell[length + 4u] == 1)
            styles = stylesOf(cell[length + 5u]);
        if (kind == kText) {
            if (valueAt + length > cell.size()) return false;
            TextCellHeader header{};
            header.size = sizeof header;
            header.alignment = alignmentOf(code);
            header.attributes = styles;
            out.putTextCell(header, cell.subspan(valueAt, length), false);
            return true;
        }
        DataCell data = sheet::emptyCell();
        data.alignment = alignmentOf(code);
        data.attributes = styles;
        if (kind == kNumber) {
            if (valueAt + 8 > cell.size()) return false;
            const CellFormat& f = formats_[cell[1] >> 2];
            data.storage = StorageType::Double;
            data.displayType = f.displayType;
            data.displayFlags = f.displayFlags;
            data.dateTimeFlags = f.dateTimeFlags;
            data.details = f.details;
            std::copy_n(cell.begin() + static_cast<long>(valueAt), 8, data.value);
        } else if (kind == kError) {
            data.storage = StorageType::Error;
        } else if (length != 0) {
            if (cell.size() <= 8) return false;
            sheet::setUnsigned(data, cell[8]);
            data.displayType = static_cast<WORD>(sheet::DisplayType::Boolean);
        }
        out.putDataCell(&data);
        return true;
    }

    TableHeader header_;
    WORD columns_ = 0;
    BYTE textAlignment_ = 0;
    BYTE defaultWidth_ = 0;
    FormatTable formats_{};
    std::vector<BYTE> widths_;
    BlockArea rowBlocks_{in, kRowBlockMemory};
    BlockArea cellBlocks_{in, kCellBlockMemory};
    DWORD cachedRow_ = 0xFFFFFFFF;
    std::vector<CellPlace> rowCells_;
};

}  // namespace
}  // namespace vistrel::multiplan

VISTREL_FILTER(vistrel::multiplan::MultiplanFilter)
