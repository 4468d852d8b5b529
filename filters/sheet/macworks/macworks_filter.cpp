// RF70MWKS reads Macintosh Works 2.0 spreadsheets into one cell section.
//
// Numbers are big-endian. The worksheet starts at byte 0, or at byte 128 behind a MacBinary header (any of the
// file's first three bytes nonzero). Its header gives a length L at 12, the column count K at 34 and the count of
// row records R at 36, and from 77 the columns' edges in points, four bytes each. The row records start at
// 32 + L: each a 32-bit H, negative for a run of H AND 0x7FFF empty rows, else H bytes of cell entries from
// column 0. An entry is a length byte n and n bytes (the content, then five trailer bytes that end with the date
// flags, the format and the style), or 254 and a count of empty cells, or 255 for the rest of the row empty.
// Values are 80-bit reals, stored big-endian.
#include <algorithm>
#include <cstring>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/frame/filter.h"
#include "filters/sheet/common/lotus_cells.h"

namespace vistrel::macworks {
namespace {

using frame::Flow;

constexpr long kMacBinaryHeader = 128;
constexpr long kLengthOffset = 12;
constexpr long kColumnCountOffset = 34;
constexpr long kEdgesOffset = 77;
constexpr long kRowsBase = 32;
constexpr int kEmptyRun = 254;
constexpr int kRestEmpty = 255;

// The walk's place: the row record it stands in, how many row records came before it, the rows of an empty run
// already given, and the column reached in the current row.
struct MacWorksSave {
    long position = 0;  // the current row record, or the one after the last
    DWORD records = 0;
    DWORD rowsInRun = 0;
    WORD column = 0;
};

// A cell of a row, decoded from its entry.
struct Entry {
    bool present = false;
    bool text = false;
    std::vector<BYTE> content;
    BYTE dateFlags = 0, format = 0, style = 0;
};

WORD attributesOf(BYTE style) {
    return static_cast<WORD>((style & 0x10 ? 1 : 0) | (style & 0x08 ? 4 : 0));
}

DataCell numberCell(const Entry& e) {
    DataCell cell = lotus::dataCell(StorageType::Empty, 0);
    if (e.content.size() >= 10) {
        cell.storage = StorageType::Extended;
        for (std::size_t k = 0; k < 10; ++k) cell.value[k] = e.content[e.content.size() - 1 - k];
    }
    cell.displayType = 4;
    cell.displayFlags = (e.format & 0x10) ? 8 : 0;
    cell.details = e.format & 0x0F;
    const auto date = [&cell](WORD flags, WORD dateTime, WORD order) {
        cell.displayType = 6;
        cell.displayFlags = flags;
        cell.dateTimeFlags = dateTime;
        cell.details = order;
    };
    const bool weekday = (e.dateFlags & 0x40) != 0;
    switch (e.style & 7) {
        case 1:
            cell.displayType = 1;
            break;
        case 2:
            cell.displayType = 2;
            break;
        case 4:
            cell.displayType = 3;
            break;
        case 5:
            weekday ? date(0x4100, 0xA1, 0x8D1) : date(0x4100, 0x21, 0x688);
            break;
        case 6: {
            const WORD flags = (e.dateFlags & 0x20) ? 0xA800 : 0x9800;
            if (weekday) {
                date(flags, (e.dateFlags & 0x20) ? 0xA0 : 0x60, 0x8D1);
            } else {
                date(flags, 0x20, 0x688);
            }
            break;
        }
        case 7:
            cell.displayType = 7;
            cell.displayFlags = 0;
            cell.dateTimeFlags = 10;
            cell.details = 0x1000;
            break;
        default:
            break;
    }
    switch (e.style & 0x60) {
        case 0x40:
            cell.alignment = 1;
            break;
        case 0x20:
            cell.alignment = 2;
            break;
        case 0x60:
            cell.alignment = cell.displayType == 6 || cell.displayType == 7 ? 0 : 1;
            break;
        default:
            cell.alignment = 0;
            break;
    }
    cell.attributes = attributesOf(e.style);
    return cell;
}

class MacWorksFilter : public frame::Filter<MacWorksSave> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MacWorks20SS), FormatClass::Spreadsheet, "Mac Works 2.0 (SS)"},
    };

    OpenResult open(FormatId) {
        charSet = CharSet::Macintosh;
        BYTE first[3] = {};
        in.read(first);
        base_ = first[0] || first[1] || first[2] ? kMacBinaryHeader : 0;
        in.seek(base_ + kLengthOffset);
        const DWORD length = in.u32be();
        in.seek(base_ + kColumnCountOffset);
        columns_ = in.u16be();
        rowRecords_ = in.u16be();
        const long size = in.size();
        // The edges must lie in the file: K is bounded by its size.
        if (kEdgesOffset + 4 * (long{columns_} + 1) > size)
            columns_ = static_cast<WORD>(std::max(0L, (size - kEdgesOffset) / 4 - 1));
        edges_.clear();
        for (DWORD k = 0; k <= columns_; ++k) {  // columns_ + 1 edges, as many as 65,536
            in.seek(base_ + kEdgesOffset + 4 * k + 1);
            edges_.push_back(in.u16be());
        }
        saved = {};
        saved.position = base_ + kRowsBase + static_cast<long>(std::min<DWORD>(length, 0x7FFFFFF0));
        return OpenResult::Ok;
    }

    // The walk keeps its own place, which every step starts from.
    void tell() {}
    void seek() {}

    void section() {
        out.putSectionType(SectionType::Cells);
        out.setDateBase(sheet::kDateBase1904, 0);
        out.startCellInfo();
        for (WORD i = 0; i < columns_; ++i) {
            const long points = std::max(0L, long{edges_[i + 1u]} - edges_[i]);
            lotus::putColumn(out, static_cast<LONG>((points * 20 + 143) / 144), lotus::columnLetters(i));
        }
        out.endCellInfo();
    }

    void read() {
        if (columns_ == 0) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        const lotus::ColumnRange range = lotus::wantedColumns(out, static_cast<WORD>(columns_ - 1));
        const WORD last = std::min<WORD>(range.last, static_cast<WORD>(columns_ - 1));
        saved.column = std::max(saved.column, range.first);
        while (saved.records < rowRecords_) {
            in.seek(saved.position);
            const LONG h = in.s32be();
            const long next = saved.position + 4 + (h < 0 ? 0 : h);
            const DWORD rows = h < 0 ? static_cast<DWORD>(h & 0x7FFF) : 1;
            std::vector<Entry> cells = h < 0 ? std::vector<Entry>() : readRow(next, range.first, last);
            while (saved.rowsInRun < rows) {
                const WORD c = saved.column;
                if (c < cells.size() && cells[c].present) {
                    putEntry(cells[c]);
                } else {
                    lotus::putEmptyCell(out);
                }
                if (++saved.column > last) {
                    saved.column = range.first;
                    if (++saved.rowsInRun == rows) {
                        saved.rowsInRun = 0;
                        ++saved.records;
                        saved.position = next;
                        if (out.putBreak(BreakType::Cell) == Flow::Stop) return;
                        break;
                    }
                }
                if (out.putBreak(BreakType::Cell) == Flow::Stop) return;
            }
            if (rows == 0) {
                ++saved.records;
                saved.position = next;
            }
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    // The entries of a row record, for the columns first to last.
    std::vector<Entry> readRow(long end, WORD first, WORD last) {
        std::vector<Entry> cells(last + 1u);
        for (unsigned c = 0; c <= last && in.tell() < end;) {
            const int n = in.get();
            if (n < 0 || n == kRestEmpty) break;
            if (n == kEmptyRun) {
                c += static_cast<unsigned>(std::max(in.get(), 0));
                continue;
            }
            if (c < first) {
                in.skip(n);
                ++c;
                continue;
            }
            std::vector<BYTE> bytes(static_cast<std::size_t>(n));
            bytes.resize(in.readSome(bytes));
            Entry& e = cells[c++];
            e.present = bytes.size() > 4;
            if (!e.present) continue;
            e.dateFlags = bytes[bytes.size() - 3];
            e.format = bytes[bytes.size() - 2];
            e.style = bytes[bytes.size() - 1];
            e.text = e.format < 0x40;
            e.content.assign(bytes.begin(), bytes.end() - 5);
        }
        return cells;
    }

    void putEntry(const Entry& e) {
        if (!e.text) {
            const DataCell cell = numberCell(e);
            out.putDataCell(&cell);
            return;
        }
        const WORD alignment = (e.style & 0x60) == 0x40 ? 1 : (e.style & 0x60) == 0x20 ? 2 : 0;
        lotus::putText(out, alignment, attributesOf(e.style), e.content);
    }

    long base_ = 0;
    WORD columns_ = 0;
    WORD rowRecords_ = 0;
    std::vector<WORD> edges_;
};

}  // namespace
}  // namespace vistrel::macworks

VISTREL_FILTER(vistrel::macworks::MacWorksFilter)
