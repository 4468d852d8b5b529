// Cell sections decoded from the chunks that the real chunker made.
#include "tests/support/cell_grid.h"

#include <cmath>
#include <cstring>

#include "contracts/chunk_access.h"
#include "platform/kernel/memory.h"
#include "tests/support/chunker_run.h"
#include "vistrel/ansi.h"

namespace vistrel::test {
namespace {

// The factors of the scale codes in bits 4-7 of a data cell's display flags.
double scaleFactor(WORD displayFlags) {
    static constexpr double kFactors[16] = {1,      0.01,     5000,   500, 0.05, 0.005, 0.0005, 0.00005,
                                            0.0625, 0.015625, 0.0001, 1,   1,    1,     1,      1};
    // The mask keeps the index within the 16 entries. Flags of 0x30 give index 3 and so the factor
    // 500.
    return kFactors[(displayFlags >> 4) & 0x0F];
}

template <class T>
T read(const std::vector<BYTE>& bytes, std::size_t at) {
    // A value that would run past the end comes back as zeros, never half filled. Copying with
    // memcpy also allows records at odd offsets.
    T value{};
    if (at + sizeof value <= bytes.size()) std::memcpy(&value, &bytes[at], sizeof value);
    return value;
}

std::vector<ColumnInfo> columnsOf(const ChunkerRun& run, WORD section, WORD count) {
    std::vector<ColumnInfo> columns;
    GlobalLockGuard<ColumnInfo> records(CHGETSECDATA(run.block(), section));
    if (!records) return columns;
    // The section's count is capped by what the memory block can hold, so a count that is too
    // large does not read past the records.
    const std::size_t n = std::min<std::size_t>(count, records.bytes() / sizeof(ColumnInfo));
    columns.assign(records.get(), records.get() + n);
    return columns;
}

// The cell whose record starts at `at`; false when the record does not fit the chunk.
bool decodeCell(const std::vector<BYTE>& chunk, WORD at, GridCell& cell) {
    // An empty index is a valid answer: the cell keeps its default kind, Empty, and no fault is
    // reported.
    if (at == kEmptyIndex) return true;
    // Records have to end by kChunkLimit, because the index words begin there and run downwards.
    if (at + sizeof(WORD) > kChunkLimit) return false;
    switch (static_cast<CellTag>(read<WORD>(chunk, at))) {
        case CellTag::Text: {
            const auto record = read<TextCellRecord>(chunk, at);
            const std::size_t from = at + sizeof record;
            // The characters follow the fixed record directly, so their count is tested against
            // the limit before any are copied.
            if (from + record.count > kChunkLimit) return false;
            cell.kind = GridCell::Kind::Text;
            cell.text.assign(chunk.begin() + static_cast<long>(from),
                             chunk.begin() + static_cast<long>(from + record.count));
            cell.alignment = record.header.alignment;
            cell.attributes = record.header.attributes;
            return true;
        }
        case CellTag::Data: {
            if (at + sizeof(DataCellRecord) > kChunkLimit) return false;
            const auto record = read<DataCellRecord>(chunk, at);
            cell.kind = GridCell::Kind::Data;
            cell.data = record.cell;
            cell.alignment = record.cell.alignment;
            cell.attributes = record.cell.attributes;
            return true;
        }
    }
    return false;
}

void addChunk(GridSheet& sheet, const ChunkEntry& e, const std::vector<BYTE>& chunk, std::vector<std::string>& faults) {
    const CellChunkFields& c = e.cells;
    // The first index word lies at kChunkLimit itself, so a usable chunk has at least two bytes
    // beyond that offset. Reversed rectangles are passed over as well, which keeps the counts
    // below from going wrong.
    if (chunk.size() < kChunkLimit + 2 || c.lastRow < c.firstRow || c.lastColumn < c.firstColumn) return;
    if (sheet.rows.size() <= c.lastRow) sheet.rows.resize(c.lastRow + 1u);
    // k numbers the cells row by row within the rectangle, not within the sheet. For rows 5 to 6
    // and columns 2 to 4, the cell at row 6, column 3 has k = 4, and its index word is at
    // kChunkLimit - 8.
    std::size_t k = 0;
    for (std::size_t row = c.firstRow; row <= c.lastRow; ++row) {
        std::vector<GridCell>& cells = sheet.rows[row];
        // A row touched for the first time gets the full width of the sheet, or more when the
        // chunk reaches further right.
        if (cells.size() <= c.lastColumn) cells.resize(std::max<std::size_t>(c.lastColumn + 1u, sheet.columns.size()));
        for (std::size_t column = c.firstColumn; column <= c.lastColumn; ++column, ++k) {
            // Stops before the subtraction in the next line would wrap below zero.
            if (2 * k > kChunkLimit) return;
            const WORD at = read<WORD>(chunk, kChunkLimit - 2 * k);
            if (!decodeCell(chunk, at, cells[column]))
                faults.push_back(sheet.name + ": row " + std::to_string(row) + " column " + std::to_string(column) +
                                 " has a record that does not fit its chunk");
        }
    }
}

}  // namespace

std::optional<double> GridCell::number() const {
    // Text and empty cells have no number. Callers must test the result before they use it.
    if (!isData()) return std::nullopt;
    double value = 0;
    switch (data.storage) {
        case StorageType::Integer:
        case StorageType::Error: {
            LONG v = 0;
            std::memcpy(&v, data.value, sizeof v);
            value = v;
            break;
        }
        case StorageType::Unsigned: {
            DWORD v = 0;
            std::memcpy(&v, data.value, sizeof v);
            value = v;
            break;
        }
        case StorageType::Single: {
            float v = 0;
            std::memcpy(&v, data.value, sizeof v);
            value = v;
            break;
        }
        case StorageType::Double:
            std::memcpy(&value, data.value, sizeof value);
            break;
        default:
            return std::nullopt;
    }
    // An error cell holds a code, not a quantity, so the scale is not applied to it. An integer
    // 4150 with scale code 1 comes out as 41.5.
    return data.storage == StorageType::Error ? value : value * scaleFactor(data.displayFlags);
}

std::string GridCell::utf8() const {
    std::string out;
    AppendAnsiAsUtf8(out, text.data(), text.size());
    return out;
}

const GridCell& GridSheet::at(std::size_t row, std::size_t column) const {
    // Static, so that the reference returned for a place outside the grid stays valid after the
    // call.
    static const GridCell kNone;
    if (row >= rows.size() || column >= rows[row].size()) return kNone;
    return rows[row][column];
}

CellGrid readCellGrid(const std::string& module, const std::string& path, WORD formatId) {
    CellGrid grid;
    ChunkerRun run(module, path, formatId);
    grid.openResult = run.openResult();
    if (!run.opened() || !run.ready()) return grid;
    // Reading runs to its end before any section is looked at, so the loop below sees the final
    // section list, column counts and chunk tables.
    grid.ended = run.readAll();
    grid.thrown = run.thrown();
    for (WORD s = 0; s < run.sections(); ++s) {
        const SectionInfo info = run.section(s);
        GridSheet& sheet = grid.sheets.emplace_back();
        sheet.type = info.type;
        // The name may fill its field without a terminating NUL, hence the bounded length.
        sheet.name.assign(info.name, strnlen(info.name, sizeof info.name));
        if (info.type != SectionType::Cells) continue;
        sheet.columns = columnsOf(run, s, info.grid.count);
        sheet.dateBase = info.grid.dateBase;
        sheet.dateFlags = info.grid.dateFlags;
        // lastChunk is an index, so the count is one more. Without a chunk table there are no
        // chunks, whatever lastChunk says.
        sheet.chunks = info.chunkTable ? static_cast<WORD>(info.lastChunk + 1) : 0;
        for (WORD k = 0; info.chunkTable && k <= info.lastChunk; ++k) {
            const ChunkEntry e = run.entry(s, k);
            // Only complete chunks are decoded, and none from a section flagged as having no data.
            // chunkCells therefore may hold fewer entries than the chunk count above.
            if (!(e.flagsA & kChunkComplete) || (info.flags & kSectionNoData)) continue;
            sheet.chunkCells.push_back(e.cells);
            addChunk(sheet, e, run.chunk(s, k), grid.faults);
        }
        // Rows that no chunk touched are still empty here and are filled up to the column count.
        // Taking the larger size keeps cells that a chunk placed beyond the known columns.
        for (auto& row : sheet.rows) row.resize(std::max(row.size(), sheet.columns.size()));
    }
    return grid;
}

std::string describe(const GridCell& cell) {
    switch (cell.kind) {
        case GridCell::Kind::Empty:
            return "empty";
        case GridCell::Kind::Text:
            return "text '" + cell.utf8() + "'";
        case GridCell::Kind::Data:
            break;
    }
    std::string s = "data storage=" + std::to_string(static_cast<int>(cell.data.storage)) +
                    " display=" + std::to_string(cell.data.displayType);
    if (const auto v = cell.number()) {
        char value[40];
        // Fifteen significant digits without trailing zeros: a double of 36526 prints as 36526,
        // and 41.5 stays 41.5.
        std::snprintf(value, sizeof value, "%.15g", *v);
        s += std::string(" value=") + value;
    }
    return s;
}

}  // namespace vistrel::test
