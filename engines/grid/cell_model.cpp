// The cell model: a spreadsheet section's cells by row and column. Each closed chunk holds a rectangle of
// cells, their records from the front and one index WORD per cell of the rectangle, row by row, from the end.
// A sheet wider than one column group has chunks whose rectangles lie side by side and close in any order.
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

class CellModel : public GridModel {
public:
    CellModel(HGLOBAL block, WORD section) : reader_(block, section) {}

    bool open() override {
        const SectionInfo info = reader_.read();
        valid_ = info.type == SectionType::Cells;
        if (!valid_) return false;
        takeSection(info);
        return true;
    }

    bool refresh() override {
        if (!valid_) return false;
        const DWORD before = lastRow_;
        takeSection(reader_.read());
        return lastRow_ > before;
    }

    std::size_t progress() const override { return reader_.progress(); }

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
    void takeSection(const SectionInfo& info) {
        complete_ = info.flags & kSectionComplete;
        dateBase_ = {info.grid.dateBase, info.grid.dateFlags};
        if (info.grid.count != columns_ || infos_.empty()) {
            infos_ = reader_.descriptions<ColumnInfo>();
            columns_ = static_cast<WORD>(infos_.size());
        }
        // Every closed chunk counts: the column groups of a wide sheet close in any order, and the newest may
        // hold none of the last rows.
        DWORD last = 0;
        for (const SectionReader::Entry& e : reader_.closed()) last = std::max<DWORD>(last, e.entry.cells.lastRow);
        lastRow_ = std::max(lastRow_, last);
        hint_ = 0;
    }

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
        for (std::size_t k = 0; k < closed.size(); ++k) {
            if (holds(closed[k])) {
                hint_ = k;
                return &closed[k];
            }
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

    SectionReader reader_;
    std::vector<ColumnInfo> infos_;
    std::size_t hint_ = 0;
};

}  // namespace

std::unique_ptr<GridModel> makeCellModel(HGLOBAL filterBlock, WORD section) {
    return std::make_unique<CellModel>(filterBlock, section);
}

}  // namespace vistrel::grid
