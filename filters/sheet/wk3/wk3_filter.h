// RF70WK3 reads Lotus 1-2-3 release 3 worksheets and 1-2-3 for Windows release 4 worksheets into a cell section
// per sheet.
//
// The file is a run of records {WORD type; WORD length; body}, little-endian. The BOF gives the version, the
// last row, sheet and column and the character group of the labels; header records give per-sheet default
// widths, column widths, row formats and per-sheet extents. Cell records start with {WORD row; BYTE sheet;
// BYTE column} and stand in order of sheet, row and column. Labels are in the Lotus multi-byte character set,
// numbers 80-bit reals or small integers with a scale. A cell's format is not in its record: a row-format
// record gives a row's formats column by column, or names another row whose formats it shares.
#pragma once

#include <array>
#include <map>
#include <span>
#include <vector>

#include "filters/frame/filter.h"
#include "filters/sheet/common/lotus_cells.h"
#include "filters/sheet/common/lotus_format.h"
#include "filters/sheet/common/lotus_records.h"

namespace vistrel::wk3 {

enum RecordType : WORD {
    kBof = 0,
    kEof = 1,
    kPassword = 2,
    kSheetDefaults = 6,
    kColumnWidths = 7,
    kRowFormats = 19,
    kError = 20,
    kNotAvailable = 21,
    kLabel = 22,
    kNumber = 23,
    kSmallNumber = 24,
    kFormula = 25,
    kString = 26,
    kSheetExtents = 31,
    kEnd = 0xFFFF,  // a head read at the end of the file
};

struct Wk3Save {
    long position = 0;  // the next record to read
    WORD row = 0;
    WORD nextCellRow = 0;
    WORD nextCellColumn = 0;
    WORD sheet = 0;
};

using lotus::RecordHead;

// A cell record's place.
struct CellPlace {
    WORD row = 0;
    BYTE sheet = 0;
    BYTE column = 0;
};

// A column's format in a row: the format byte and the flags that hold its bit 7.
struct ColumnFormat {
    BYTE format = 0x7F;
    BYTE flags = 0xC0;
    BYTE cellFormat() const { return static_cast<BYTE>((format & 0x7F) | ((flags & 2) << 6)); }
};

struct SheetInfo {
    WORD lastRow = 0;
    BYTE lastColumn = 0;
    BYTE defaultFormat = 0x7F;
    WORD defaultWidth = 9;
};

class Wk3Filter : public frame::Filter<Wk3Save> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Lotus1233X), FormatClass::Spreadsheet, "Lotus 1-2-3 Release 3"},
        {static_cast<WORD>(FormatId::Lotus1234X), FormatClass::Spreadsheet, "Lotus 1-2-3 Windows Release 4"},
    };
    static constexpr WORD kConstantTablesSize = 384;
    static constexpr const char* kBuildDate = "Jun 11 1994";
    static constexpr const char* kBuildTime = "11:10:54";

    OpenResult open(FormatId id);
    void section();
    void read();

private:
    OpenResult headerRecord(const RecordHead& h);
    void declareColumns(BYTE lastColumn);
    void buildRowFormatIndex();
    void loadRowFormats(WORD sheet, WORD row);
    bool findNextCell(const lotus::ColumnRange& range);
    bool readCell();
    bool nextIsString();
    void putNumber(DataCell cell);
    void advance(const lotus::ColumnRange& range);

    RecordHead head() { return lotus::readRecordHead(in); }
    CellPlace place();
    static bool isCell(WORD type) { return type >= kError && type <= kString; }

    BYTE lastSheet_ = 0;
    WORD lastRow_ = 0;
    BYTE lastColumn_ = 0;
    BYTE group_ = 1;  // the LMBCS group of single high characters
    bool groupMode_ = false;
    bool hasExtents_ = false;
    bool indexed_ = false;  // the row-format index is built
    long firstWidths_ = -1;
    long widths_ = -1;  // the width record to read for the next section
    long firstRowFormats_ = -1;
    WORD highestStarted_ = 0;
    WORD column_ = 0;  // the walk's current column
    std::array<SheetInfo, 256> sheets_{};
    // Where each row's formats are: the row-format record, by (sheet, row).
    std::map<DWORD, long> rowFormats_;
    std::array<ColumnFormat, 256> formats_{};
    long formatsFrom_ = -2;  // the record the formats came from; -1 none
};

// Labels: the bytes of the record's text, translated to ANSI.
std::size_t labelText(std::span<const BYTE> bytes, BYTE group, bool isString, BYTE* out, std::size_t capacity);

}  // namespace vistrel::wk3
