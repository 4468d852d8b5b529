// A filter's cell sections as an engine would find them: the file read through the real chunker to its end, and
// every cell chunk decoded into rows and columns of cells, for comparing with an independent reader of the file.
//
//     const CellGrid grid = readCellGrid("RF70XL5", path, 1424);
//     const GridSheet& sheet = grid.sheets.at(0);
//     EXPECT_EQ(sheet.at(2, 1).text, "Total");
//     EXPECT_DOUBLE_EQ(*sheet.at(2, 2).number(), 41.5);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contracts/chunk.h"

namespace vistrel::test {

struct GridCell {
    enum class Kind { Empty, Text, Data };
    Kind kind = Kind::Empty;
    std::string text;  // a text cell's characters, in ANSI as the chunk holds them
    DataCell data{};   // a data cell as the filter wrote it (an empty cell with attributes has storage 9)
    WORD alignment = 0;
    WORD attributes = 0;

    bool isText() const { return kind == Kind::Text; }
    bool isData() const { return kind == Kind::Data; }
    StorageType storage() const { return isData() ? data.storage : StorageType::Empty; }
    // Whether the cell shows nothing: no cell, an empty text, or a data cell without a value.
    bool blank() const {
        return kind == Kind::Empty || (isText() && text.empty()) || (isData() && data.storage == StorageType::Empty);
    }
    // The value of a number, boolean or error cell as the engine takes it, the scale code applied; none for the
    // others.
    std::optional<double> number() const;
    // The text in UTF-8.
    std::string utf8() const;
};

struct GridSheet {
    SectionType type = SectionType::Text;
    std::string name;
    std::vector<ColumnInfo> columns;
    DWORD dateBase = 0;
    WORD dateFlags = 0;
    WORD chunks = 0;
    std::vector<CellChunkFields> chunkCells;  // the rectangle of cells of each chunk, in chunk order
    // rows[r][c], as many rows as the chunks reach, each as wide as the columns.
    std::vector<std::vector<GridCell>> rows;

    // The cell at (row, column); an empty cell outside the grid.
    const GridCell& at(std::size_t row, std::size_t column) const;
};

struct CellGrid {
    SHORT openResult = 0;             // the filter's answer to the open
    bool ended = false;               // reading ahead came to an end
    int thrown = -1;                  // the code the chunker threw, or -1
    std::vector<GridSheet> sheets;    // every section in order; those of other types carry only their type and name
    std::vector<std::string> faults;  // chunk records that could not be decoded
};

// Reads the file with the filter module (0: the filter's first format id).
CellGrid readCellGrid(const std::string& module, const std::string& path, WORD formatId = 0);

// A cell for messages: "empty", "text 'abc'", "data storage=4 display=6 value=36526".
std::string describe(const GridCell& cell);

}  // namespace vistrel::test
