/*
 * Turns a laid-out line into the ascending byte offsets where a caret can stop, and finds an
 * offset's index among them. lineColumns walks the line's items and asks kindOf whether each one
 * takes a column, takes none or ends the line; table rows skip that walk and are read from their
 * runs. columnOf searches the resulting list by halves, so it needs the ascending order.
 */
#include "engines/document/columns.h"

#include <algorithm>

namespace vistrel::doc {

namespace {

enum class ColumnKind { None, Column, LineEnd };

ColumnKind kindOf(const ChunkBytes& chunk, const Item& it) {
    if (it.kind == Item::Kind::End) return ColumnKind::LineEnd;
    if (it.kind == Item::Kind::Char) return it.ch ? ColumnKind::Column : ColumnKind::None;
    const BYTE flags = chunk.byte(it.offset + 2);
    switch (static_cast<Token>(it.ch)) {
        case Token::Break:
            return ColumnKind::LineEnd;
        case Token::FlaggedChar:
            return (flags & kCharInvisible) ? ColumnKind::None : ColumnKind::Column;
        case Token::Graphic:
            return ColumnKind::Column;
        case Token::Special:
            // The flag is tested before the kind, so an invisible hard break does not end the
            // line: the walk goes on past it.
            if (flags & kCharInvisible) return ColumnKind::None;
            switch (static_cast<SpecialChar>(chunk.byte(it.offset + 3))) {
                case SpecialChar::HardPageBreak:
                case SpecialChar::HardLineBreak:
                    return ColumnKind::LineEnd;
                case SpecialChar::Tab:
                case SpecialChar::HardSpace:
                case SpecialChar::HardHyphen:
                case SpecialChar::PageNumber:
                case SpecialChar::Date:
                case SpecialChar::Time:
                    return ColumnKind::Column;
                default:
                    return ColumnKind::None;
            }
        default:
            return ColumnKind::None;
    }
}

std::vector<std::size_t> rowColumns(const Line& row) {
    // The run after the last cell stands for the row's end, when the row was read to its end.
    const bool ended = row.runs.size() > row.cells.size();
    std::vector<std::size_t> columns;
    for (std::size_t k = 0; k < row.runs.size(); ++k) {
        if (!(ended && k + 1 == row.runs.size())) columns.push_back(row.runs[k].start);
    }
    // With 3 cells and 4 runs, the loop pushes three starts and the fourth run's start closes the
    // list. With 3 cells and 3 runs, it pushes all three and row.end closes it.
    columns.push_back(ended ? row.runs.back().start : row.end);
    return columns;
}

}  // namespace

std::vector<std::size_t> lineColumns(const ChunkBytes& chunk, const Line& line) {
    if (line.flags & kTableRow) return rowColumns(line);
    std::vector<std::size_t> columns;
    for (std::size_t at = line.start; at < line.end;) {
        const Item it = chunk.at(at);
        const ColumnKind kind = kindOf(chunk, it);
        if (kind == ColumnKind::LineEnd) {
            columns.push_back(it.offset);
            return columns;
        }
        if (kind == ColumnKind::Column) columns.push_back(it.offset);
        at = it.offset + it.size;
    }
    columns.push_back(line.end);
    return columns;
}

std::size_t columnOf(const std::vector<std::size_t>& columns, std::size_t offset) {
    const auto found = std::lower_bound(columns.begin(), columns.end(), offset);
    // For columns 10, 14 and 20, offset 12 gives index 1 and offset 25 gives 2. An empty list
    // gives 0, which is no valid index into it.
    if (found == columns.end()) return columns.empty() ? 0 : columns.size() - 1;
    return static_cast<std::size_t>(found - columns.begin());
}

}  // namespace vistrel::doc
