// The cell model: a spreadsheet section's cells by row and column. Each closed chunk holds a rectangle of
// cells, their records from the front and one index WORD per cell of the rectangle, row by row, from the end.
// A sheet wider than one column group has chunks whose rectangles lie side by side and close in any order; the
// chunks of a sheet whose columns grew are wider from the row where they grew on.
#include <algorithm>
#include <utility>

#include "engines/grid/model.h"
#include "engines/grid/section_reader.h"
#include "engines/grid/values/format.h"

namespace vistrel::grid {

void appendStoredText(std::string& out, const BYTE* text, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        if (text[k] != 0) out += static_cast<char>(text[k]);
    }
}

namespace {

constexpr WORD kAttributesOnlyTag = 15;

class CellModel final : public SectionModel {
public:
    CellModel(HGLOBAL block, WORD section) : SectionModel(block, section, SectionType::Cells) {}

    GridCell cell(DWORD row, WORD column) override {
        if (!valid_ || row > lastRow_ || column >= columns_) return {};
        const SectionReader::Entry* e = entryHolding(row, column);
        if (!e) return {};
        const std::vector<BYTE>* chunk = reader_.chunk(e->index);
        if (!chunk) return {};
        const CellChunkFields& r = e->entry.cells;
        const std::size_t width = std::size_t{r.lastColumn} - r.firstColumn + 1;
        const std::size_t k = (row - r.firstRow) * width + (column - r.firstColumn);
        const auto offset = indexWord(*chunk, k);
        if (!offset || (*offset & kEmptyIndex)) return {};
        return decode(*chunk, *offset);
    }

    std::string columnName(WORD column) const override {
        return column < infos_.size() ? std::string(infos_[column].name) : std::string();
    }
    DWORD screenChars(WORD column) const override { return printChars(column); }
    DWORD printChars(WORD column) const override {
        // The low word of the stored width: a width no sheet can have stays within reach of the page.
        return column < infos_.size() ? infos_[column].width & 0xFFFF : 0;
    }

private:
    void takeSection(const SectionInfo& info) override {
        complete_ = info.flags & kSectionComplete;
        dateBase_ = {info.grid.dateBase, info.grid.dateFlags};
        if (info.grid.count != columns_ || infos_.empty()) {
            infos_ = reader_.descriptions<ColumnInfo>();
            columns_ = static_cast<WORD>(infos_.size());
            settled_ = 0;
        }
        if (reader_.generation() != generation_) {
            generation_ = reader_.generation();
            byColumn_.clear();
            indexed_ = 0;
            hint_ = 0;
            settled_ = 0;
        }
        // Every closed chunk counts: the column groups of a wide sheet close in any order, and the newest may
        // hold none of the last rows.
        const auto& closed = reader_.closed();
        for (std::size_t k = indexed_; k < closed.size(); ++k) {
            lastRow_ = std::max<DWORD>(lastRow_, closed[k].entry.cells.lastRow);
            index(k);
        }
        indexed_ = closed.size();
    }

    // The closed chunks by their first column (a column group's chunks share it) and, within that, by row, so
    // that a lookup in a wide, long sheet is two binary searches rather than a walk of the whole table.
    struct ColumnChunks {
        WORD firstColumn;
        std::vector<std::size_t> byRow;  // indexes into the closed entries, by first row
    };

    // Chunks mostly close in the order of their rows, so a new one mostly goes at the end of its group.
    void index(std::size_t k) {
        const auto& closed = reader_.closed();
        const CellChunkFields& r = closed[k].entry.cells;
        auto at = std::lower_bound(byColumn_.begin(), byColumn_.end(), r.firstColumn,
                                   [](const ColumnChunks& c, WORD f) { return c.firstColumn < f; });
        if (at == byColumn_.end() || at->firstColumn != r.firstColumn)
            at = byColumn_.insert(at, ColumnChunks{r.firstColumn, {}});
        std::vector<std::size_t>& rows = at->byRow;
        const auto place = std::upper_bound(rows.begin(), rows.end(), r.firstRow, [&](WORD row, std::size_t j) {
            return row < closed[j].entry.cells.firstRow;
        });
        rows.insert(place, k);
    }

    // The rows from the first of which every column lies in a closed chunk: they stay as they are however far
    // reading goes on. Each call goes on from where the last one stopped.
    DWORD settledRows() override {
        if (!valid_ || !columns_) return 0;
        while (settled_ <= lastRow_) {
            DWORD next = 0xFFFFFFFF;
            for (DWORD column = 0; column < columns_;) {
                const SectionReader::Entry* e = entryHolding(settled_, static_cast<WORD>(column));
                if (!e) return settled_;
                next = std::min<DWORD>(next, DWORD{e->entry.cells.lastRow} + 1);
                column = DWORD{e->entry.cells.lastColumn} + 1;
            }
            settled_ = next;
        }
        return settled_;
    }

    // The closed chunk that holds the cell. Chunks never overlap, so of the chunks that share a first column only
    // the last to begin at or above the row can hold it; the groups are tried from the nearest column leftwards,
    // since a sheet whose columns grew has rows whose chunks begin further left (or hold no such column at all).
    const SectionReader::Entry* entryHolding(DWORD row, WORD column) {
        const auto& closed = reader_.closed();
        const auto holds = [&](const SectionReader::Entry& e) {
            const CellChunkFields& r = e.entry.cells;
            return row >= r.firstRow && row <= r.lastRow && column >= r.firstColumn && column <= r.lastColumn;
        };
        // Cells are mostly looked up in reading order: the chunk of the last one is tried first, then the next.
        for (const std::size_t k : {hint_, hint_ + 1}) {
            if (k < closed.size() && holds(closed[k])) {
                hint_ = k;
                return &closed[k];
            }
        }
        auto group = std::upper_bound(byColumn_.begin(), byColumn_.end(), column,
                                      [](WORD c, const ColumnChunks& g) { return c < g.firstColumn; });
        while (group != byColumn_.begin()) {
            const std::vector<std::size_t>& rows = (--group)->byRow;
            auto at = std::upper_bound(rows.begin(), rows.end(), row,
                                       [&](DWORD r, std::size_t k) { return r < closed[k].entry.cells.firstRow; });
            if (at == rows.begin()) continue;
            const SectionReader::Entry& e = closed[*std::prev(at)];
            if (holds(e)) {
                hint_ = *std::prev(at);
                return &e;
            }
            if (row <= e.entry.cells.lastRow) return nullptr;  // the row's chunk here ends left of the column
        }
        return nullptr;
    }

    GridCell decode(const std::vector<BYTE>& chunk, WORD offset) const {
        GridCell c;
        const auto tag = recordAt<WORD>(chunk, offset);
        if (!tag) return c;
        if (*tag == static_cast<WORD>(CellTag::Text)) {
            const auto record = recordAt<TextCellRecord>(chunk, offset);
            if (!record) return c;
            const std::size_t start = std::size_t{offset} + sizeof(TextCellRecord);
            const std::size_t count = std::min<std::size_t>(record->count, chunk.size() - start);
            c.kind = CellKind::Text;
            c.alignment = record->header.alignment;
            c.attributes = record->header.attributes;
            appendStoredText(c.text, chunk.data() + start, count);
        } else if (*tag == static_cast<WORD>(CellTag::Data)) {
            const auto record = recordAt<DataCellRecord>(chunk, offset);
            if (!record) return c;
            c.kind = CellKind::Value;
            c.alignment = record->cell.alignment;
            c.attributes = record->cell.attributes;
            CellText t = formatDataCell(record->cell, dateBase_);
            c.text = std::move(t.text);
            c.red = t.red;
        } else if (*tag == kAttributesOnlyTag) {
            c.kind = CellKind::AttributesOnly;
        } else {
            c.kind = CellKind::Unknown;
            c.text = kBadType;
        }
        return c;
    }

    std::vector<ColumnInfo> infos_;
    std::size_t hint_ = 0;
    std::vector<ColumnChunks> byColumn_;  // by first column
    std::size_t indexed_ = 0;             // closed entries taken into the index
    unsigned generation_ = 0;             // of the reader's entries in the index
    DWORD settled_ = 0;
};

}  // namespace

std::unique_ptr<GridModel> makeCellModel(HGLOBAL filterBlock, WORD section) {
    return std::make_unique<CellModel>(filterBlock, section);
}

}  // namespace vistrel::grid
