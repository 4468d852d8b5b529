// The Excel worksheet filter's records and its class; excel_filter.cpp describes the format.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "filters/common/storage/storage_reader.h"
#include "filters/common/vector/vector_writer.h"
#include "filters/frame/filter.h"
#include "filters/sheet/common/cells.h"
#include "filters/sheet/common/grid_walk.h"
#include "filters/sheet/common/record_reader.h"
#include "filters/sheet/excel/chart.h"

namespace vistrel::excel {

using sheet::GridCursor;
using sheet::RecordBody;

// Columns A to IV: the most any of these versions holds.
inline constexpr WORD kMaxLastColumn = 255;

enum class Biff : WORD { V2 = 2, V3 = 3, V4 = 4, V5 = 5 };

// Record types, as the format numbers them.
enum class Rec : WORD {
    Dimensions2 = 0x0000,
    Blank2 = 0x0001,
    Integer2 = 0x0002,
    Number2 = 0x0003,
    Label2 = 0x0004,
    BoolErr2 = 0x0005,
    Formula = 0x0006,  // BIFF2 and BIFF5
    String2 = 0x0007,
    Bof2 = 0x0009,
    Eof = 0x000A,
    RefMode = 0x000F,
    Array2 = 0x0021,
    DateMode = 0x0022,
    ColWidth = 0x0024,
    FilePass = 0x002F,
    Font2 = 0x0031,
    Table2 = 0x0036,
    Table2b = 0x0037,
    Continue = 0x003C,
    DefColWidth = 0x0055,
    ColInfo = 0x007D,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    RString = 0x00D6,
    Xf5 = 0x00E0,
    Dimensions = 0x0200,
    Blank = 0x0201,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    Formula3 = 0x0206,
    String = 0x0207,
    Bof3 = 0x0209,
    Index = 0x020B,
    Index2 = 0x000B,
    Array = 0x0221,
    Font3 = 0x0231,
    Table = 0x0236,
    Xf3 = 0x0243,
    Rk = 0x027E,
    Formula4 = 0x0406,
    Bof4 = 0x0409,
    Xf4 = 0x0443,
    ShrFmla = 0x04BC,
    Bof5 = 0x0809,
};

bool isBof(WORD type);
bool isCellRecord(WORD type);

// Sub-stream types of a BOF record.
enum class SubStream : WORD { Globals = 0x0005, Worksheet = 0x0010, Chart = 0x0020 };

// A cell's look, from its XF record (or BIFF2 attribute bytes): number format, alignment and font style.
struct CellLook {
    WORD format = 0;     // the built-in number format index, 0 general
    BYTE alignment = 0;  // 0 general, 1 left, 2 centre, 3 right, 4 fill
    WORD style = 0;      // sheet::CellStyle bits
};

// A sheet of a workbook, from its BOUNDSHEET record.
struct BoundSheet {
    DWORD bof = 0;  // stream position of the sheet's BOF record
    BYTE kind = 0;  // 0 worksheet, 1 macro sheet, 2 chart, 6 module
    std::string name;
};

// What the records ahead of a sheet's first cell say about it.
struct SheetHead {
    DWORD firstCell = 0;     // head of the first cell record
    DWORD columnWidths = 0;  // head of the first COLWIDTH or COLINFO record, 0 none
    WORD lastColumn = 0;     // from DIMENSIONS; raised at a row whose cells reach further
    WORD defaultWidth = 9;   // characters
    bool hasCells = false;   // a cell record came before the sheet's EOF
    DWORD rowCount = 1;      // from INDEX: 0 when the sheet has no rows
    bool r1c1 = false;       // columns headed by number (REFMODE)
};

// Where a read step stands.
enum class ReadState : WORD {
    Cells,     // reading the sheet's cell records
    SheetEnd,  // the sheet's EOF was read: the last row is completed, then the next sheet or the file's end
    FileEnd,   // only the file's end remains
    Chart,     // drawing a chart: one embedded in the sheet just read, or a workbook's chart sheet
};

// Where the drawing of a chart stands. The chart's model is read again from its records at every step, so that
// a chunk made again, or after another chart was read, is drawn from its own chart.
struct ChartPlace {
    DWORD start = 0;  // head of the chart's BOF record
    WORD number = 0;  // embedded charts: 1 for the sheet's first; 0 a chart sheet
    WORD shape = 0;   // the first shape not yet drawn
    vector::VectorState state;
};

// Everything needed to go on from a row start.
struct SaveData {
    DWORD position = 0;  // head of the next record to read: a cell record may be waiting for its grid position
    GridCursor cursor;
    WORD mulrkEntry = 0;     // the entry of the MULRK record at position to write next
    DWORD rowsMeasured = 0;  // the rows before this one have been looked at for their widest cell
    ReadState state = ReadState::Cells;
    WORD sheet = 0;  // BIFF5: the BOUNDSHEET ordinal of the sheet being read
    SheetHead head;
    ChartPlace chart;
};

class ExcelFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MicrosoftExcel2X), FormatClass::Spreadsheet, "Microsoft Excel"},
        {static_cast<WORD>(FormatId::MicrosoftExcel30), FormatClass::Spreadsheet, "Microsoft Excel 3"},
        {static_cast<WORD>(FormatId::MicrosoftExcel40), FormatClass::Spreadsheet, "Microsoft Excel 4"},
        {static_cast<WORD>(FormatId::MicrosoftExcel50), FormatClass::Spreadsheet, "Microsoft Excel 5"},
        {static_cast<WORD>(FormatId::Excel2XChart), FormatClass::Vector, "Excel 2.x Chart"},
        {static_cast<WORD>(FormatId::Excel30Chart), FormatClass::Vector, "Excel 3.0 Chart"},
        {static_cast<WORD>(FormatId::Excel40Chart), FormatClass::Vector, "Excel 4.0 Chart"},
    };
    static constexpr WORD kConstantTablesSize = 100;
    static constexpr const char* kBuildDate = "Jun 23 1994";
    static constexpr const char* kBuildTime = "15:34:31";

    OpenResult open(FormatId id);
    void section();
    void read();
    void tell() {}  // the save data always names the record to read next
    void seek();
    void close() { document_.close(); }

    // The display fields of a cell shown in a built-in number format.
    void setNumberFormat(WORD format, DataCell& cell) const;

private:
    using Records = sheet::RecordReader<compound::IoReader>;

    // workbook.cpp
    OpenResult readGlobals();
    OpenResult readChartFile();
    void readGlobal(const Records& records);
    SheetHead scanSheet(DWORD from);
    bool nextSheet();
    bool isChartAt(DWORD bof);
    void declareColumns();
    void putColumnWidths(WORD& column);
    void putColumn(WORD& column, LONG width);

    // chart_records.cpp
    bool startChart(WORD number);
    DWORD embeddedChart(WORD number);
    void chartSection();
    void readChart();
    void endChart();
    DWORD hostCells() const;

    // cell_records.cpp
    enum class Step { Continue, Stop };
    Step handleRecord(sheet::GridWalk& walk);
    Step enterRow(DWORD row, sheet::GridWalk& walk);
    WORD widestCell(DWORD row);
    Step handleCell(const RecordBody& body, sheet::GridWalk& walk);
    Step handleMulRk(const RecordBody& body, sheet::GridWalk& walk);
    Step endSheet(sheet::GridWalk& walk);
    void skipSubStream();
    DWORD putCell(Rec type, const RecordBody& body);
    DWORD putOddResult(DataCell& cell, const RecordBody& value, Rec type, const TextCellHeader& text);
    DWORD putStringResult(const TextCellHeader& text);
    void putText(const TextCellHeader& header, const RecordBody& body, std::size_t at, bool wideLength);
    void putNumber(DataCell& cell, double value, WORD format);
    void putRk(DataCell& cell, DWORD rk, WORD format);
    bool hasAttributeBytes(Rec type) const;
    CellLook lookOf(Rec type, const RecordBody& body) const;
    CellLook lookOfXf(WORD xf) const;
    DataCell dataCell(const CellLook& look, Rec type) const;
    TextCellHeader textHeader(const CellLook& look, Rec type) const;
    std::size_t valueOffset(Rec type) const;

    bool v2() const { return version_ == Biff::V2; }

    compound::StorageDocument document_;
    Records records_{document_.reader()};
    Biff version_ = Biff::V2;
    bool date1904_ = false;
    std::vector<CellLook> xfs_;  // BIFF3-5: one per XF record; BIFF2: one per FONT record
    std::vector<WORD> fontStyles_;
    std::vector<BoundSheet> sheets_;
    std::optional<ChartDrawing> drawing_;  // the chart being drawn, read from the records at drawingOf_
    DWORD drawingOf_ = 0;
};

}  // namespace vistrel::excel
