// The grid's picture of a section: rows and columns of cells that the chunks hold, read through one interface
// that the cell model (a spreadsheet's cells by row and column) and the field model (a database's values by
// record and field) both implement. Everything the grid shows, finds, prints or copies comes through it.
//
// A cell is copied out of its chunk the moment it is looked up: the chunker may discard or make a chunk again
// at the next request, so nothing here keeps a pointer into one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "contracts/chunk.h"
#include "engines/grid/values/value_format.h"
#include "platform/kernel/types.h"

namespace vistrel::grid {

enum class CellKind : BYTE {
    Missing,         // no cell: empty, outside the known rows, or in a chunk not yet closed
    Text,            // a text cell, or a text value of a field
    Value,           // a data cell or a typed field value, formatted
    AttributesOnly,  // a cell that carries only attributes: nothing to draw
    Unknown,         // a record of a kind the grid does not know: shown as "Bad Type"
};

// The alignment and attribute words of cells and fields.
inline constexpr WORD kAlignGeneral = 0, kAlignRight = 1, kAlignCentre = 2, kAlignFill = 3;
inline constexpr WORD kCellBold = 0x01, kCellItalic = 0x02, kCellUnderline = 0x04;

struct GridCell {
    CellKind kind = CellKind::Missing;
    std::string text;  // as shown; NUL bytes of the stored text are left out
    WORD alignment = kAlignGeneral;
    WORD attributes = 0;  // kCellBold, kCellItalic, kCellUnderline
    bool red = false;     // a negative number whose format asks for red

    bool exists() const { return kind != CellKind::Missing; }
    // Whether a search looks at this cell: only text is searched, never a formatted number.
    bool searchable() const { return kind == CellKind::Text; }
};

inline constexpr char kBadType[] = "Bad Type";

class GridModel {
public:
    virtual ~GridModel() = default;

    // Reads the section record; false when the section is not of the model's type (the grid then stays empty).
    virtual bool open() = 0;
    // Reads the section record again after read-ahead; answers whether the known rows grew.
    virtual bool refresh() = 0;

    bool valid() const { return valid_; }
    bool complete() const { return complete_; }
    DWORD lastRow() const { return lastRow_; }
    // A section that holds no row yet (a table without records): the grid still shows its first row, empty,
    // but copies, saves and prints none.
    bool rowless() const { return rowless_; }
    WORD columns() const { return columns_; }
    WORD lastColumn() const { return columns_ ? static_cast<WORD>(columns_ - 1) : WORD{0}; }
    // Progress of reading, for the read-to-end loops: the largest last row of any chunk entry, plus one.
    virtual std::size_t progress() const = 0;

    // How many rows from the first have every cell where reading can no longer change it: a save may write them
    // while the rest is still being read.
    virtual DWORD settledRows() { return 0; }

    virtual GridCell cell(DWORD row, WORD column) = 0;
    virtual std::string columnName(WORD column) const = 0;
    // The column's width in characters on screen, and on paper and in the writers.
    virtual DWORD screenChars(WORD column) const = 0;
    virtual DWORD printChars(WORD column) const = 0;
    // The alignment of a field's every value; cells carry their own.
    virtual WORD fieldAlignment(WORD) const { return kAlignGeneral; }
    const DateBase& dateBase() const { return dateBase_; }

protected:
    bool valid_ = false;
    bool complete_ = false;
    DWORD lastRow_ = 0;
    bool rowless_ = false;
    WORD columns_ = 0;
    DateBase dateBase_;
};

// The models over a filter block's section.
std::unique_ptr<GridModel> makeCellModel(HGLOBAL filterBlock, WORD section);
std::unique_ptr<GridModel> makeFieldModel(HGLOBAL filterBlock, WORD section);

// Appends a stored text to a cell's text, leaving out NUL bytes, which would end the text for every reader of
// the clipboard formats and RTF.
void appendStoredText(std::string& out, const BYTE* text, std::size_t count);

}  // namespace vistrel::grid
