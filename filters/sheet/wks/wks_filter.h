// RF70WKS reads the worksheets of the WKS record family into one cell section per sheet: Lotus 1-2-3 release 1
// and 2, Symphony, VP-Planner, Mosaic Twin, Quattro and Quattro Pro for DOS (to 5.0), and the spreadsheets and
// databases of Works for DOS and Windows, of which Works for Windows 3 keeps its worksheet in the stream "MN0"
// of a compound file.
//
// The file is a run of records {WORD type; WORD length; body}, little-endian. Header records (the range, the
// window with the default format and width, column widths, names) come first, then the cells. A cell record
// begins with a head that names its column and row: {BYTE format; WORD column; WORD row} in most variants,
// {WORD column; WORD row; WORD style} in Works 3 and Quattro Pro 5. The column word carries the sheet in its
// high bits. Cells stand row by row, except in Quattro and Quattro Pro, which write them column by column; the
// walk then merges the columns through a cursor per column.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "filters/common/storage/storage_reader.h"
#include "filters/frame/filter.h"
#include "filters/frame/record.h"
#include "filters/sheet/common/lotus_cells.h"
#include "filters/sheet/common/lotus_format.h"
#include "filters/sheet/common/lotus_records.h"

namespace vistrel::wks {

// The variant, decided from the first records. Bit 2 marks the Works family and bit 7 the Works database
// (Works 3 has bit 7 too: it names its fields as the databases do).
enum class Variant : WORD {
    Lotus = 1,
    Symphony = 2,
    Works = 4,
    WorksDatabase = 0x84,
    Paged = 8,
    Quattro = 16,
    Quattro5 = 32,
    Works3 = 1426,
};

enum RecordType : WORD {
    kBof = 0,
    kEof = 1,
    kRange = 6,
    kWindow1 = 7,
    kColumnWidth = 8,
    kHiddenColumn = 10,
    kName = 11,
    kPassword = 75,
    kBlank = 12,
    kInteger = 13,
    kNumber = 14,
    kLabel = 15,
    kFormula = 16,
    kSymphonyWindow = 50,
    kString = 51,
    kPageSetup = 95,
    kSymphonyWidths = 96,
    kPagedFlag = 243,
    kQuattro5StyleId = 201,
    kQuattro5Style = 216,
    kQuattro5SheetEnd = 221,
    kQuattro5SheetName = 222,
    kQuattro5Width = 226,
    kQuattro5StyleEnd = 232,
    kWorks3First = 0x00FF,
    kWorksFormat = 0x5402,
    kWorksVersion = 0x5405,
    kWorksDatabaseEnd = 0x5417,
    kWorksDatabaseBof = 0x5420,
    kWorksTranslate = 0x5425,
    kWorks3Font = 0x5456,
    kWorks3Style = 0x545A,
    kWorks3Number = 0x545B,
    kWorks3Skip = 0x5464,
    kWorks3Bof = 0x54FF,
    kEnd = 0xFFFF,  // a head read at the end of the data
};

// Everything a read step resumes from.
struct WksSave {
    long position = 0;  // the next record to read
    SHORT sheet = 0;
    SHORT nextSheet = -1;
    SHORT row = 0;
    SHORT nextCellRow = 0;
    SHORT nextCellColumn = 0;
    SHORT lastRow = 0;
    SHORT lastColumn = 0;
    long sheetDataStart = 0;
};

using lotus::RecordHead;

struct CellHead {
    BYTE format = 0xFF;
    WORD columnWord = 0;
    SHORT row = 0;
    WORD style = 0;
};

// A style of Works 3 or Quattro Pro 5.
struct StyleEntry {
    BYTE styleBits = 0;
    BYTE alignment = 0;  // 5: general
    BYTE format = 0;     // Works 3: the format type; Quattro Pro 5: the format byte
    BYTE subCode = 0;    // Works 3
};
struct StyleIdEntry {
    WORD id = 0;
    BYTE styleBits = 0;
    BYTE alignment = 0;
    BYTE format = 0;
};

// Quattro Pro's place in one column's cells.
struct ColumnCursor {
    long next = -1;  // the column's next unread cell record
    SHORT nextRow = -1;
    SHORT previousRow = -1;
};

class WksFilter : public frame::Filter<WksSave> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Lotus12310), FormatClass::Spreadsheet, "Lotus 1-2-3 Release 1"},
        {static_cast<WORD>(FormatId::Lotus12320), FormatClass::Spreadsheet, "Lotus 1-2-3 Release 2"},
        {static_cast<WORD>(FormatId::Symphony), FormatClass::Spreadsheet, "Symphony 1.0"},
        {static_cast<WORD>(FormatId::MicrosoftWorksSS), FormatClass::Spreadsheet, "MS Works Spreadsheet"},
        {static_cast<WORD>(FormatId::MicrosoftWorksDB), FormatClass::Database, "MS Works Database"},
        {static_cast<WORD>(FormatId::VPPlanner), FormatClass::Spreadsheet, "VP-Planner"},
        {static_cast<WORD>(FormatId::MosaicTwin), FormatClass::Spreadsheet, "Mosaic Twin"},
        {static_cast<WORD>(FormatId::Quattro), FormatClass::Spreadsheet, "Quattro"},
        {static_cast<WORD>(FormatId::QuattroProDOS), FormatClass::Spreadsheet, "Quattro Pro"},
        {static_cast<WORD>(FormatId::GenericWKS), FormatClass::Spreadsheet, "Generic WKS format"},
        {static_cast<WORD>(FormatId::WindowsWorksSS), FormatClass::Spreadsheet, "MS Works/Win Spreadsheet"},
        {static_cast<WORD>(FormatId::WindowsWorksDB), FormatClass::Spreadsheet, "MS Works/Win Database"},
        {static_cast<WORD>(FormatId::WindowsWorks3SS), FormatClass::Spreadsheet, "MS Works/Win SS 3"},
        {static_cast<WORD>(FormatId::WindowsWorks3DB), FormatClass::Spreadsheet, "MS Works/Win DB 3"},
        {static_cast<WORD>(FormatId::QuattroProDOS50), FormatClass::Spreadsheet, "Quattro Pro 5.0"},
    };
    static constexpr WORD kConstantTablesSize = 128;
    static constexpr const char* kBuildDate = "Jun 23 1994";
    static constexpr const char* kBuildTime = "15:32:42";

    OpenResult open(FormatId id);
    void section();
    void read();
    void seek();
    void tell() { saved.position = here(); }
    void close() { document_.close(); }

private:
    // wks_open.cpp
    OpenResult decideVariant();
    OpenResult scanHeader();
    OpenResult headerRecord(const RecordHead& head);
    OpenResult symphonyWindow(const RecordHead& head);
    void pageSetup();
    void buildCellIndex();
    OpenResult readWorks3Styles();
    void readQuattro5Styles();

    // wks_walk.cpp
    void declareColumns();
    DWORD nextWidth(WORD column);
    DWORD nextQuattro5Width(WORD column);
    std::string nextFieldName(WORD column);
    void endSheet(WORD closing);
    void advance(const lotus::ColumnRange& range);
    bool findNextCell(const lotus::ColumnRange& range);
    bool findNextCellInRows(const lotus::ColumnRange& range);
    bool findNextCellInColumns(const lotus::ColumnRange& range);
    void scanColumn(WORD column);
    void buildPageIndex();

    // wks_cells.cpp
    bool readCell();
    bool nextIsString();
    void putNumber(DataCell cell);
    void putLabel(std::span<const BYTE> text, WORD alignment);
    void readWorksFormat();
    void lotusFormat(DataCell& cell);
    int readDouble(BYTE (&bytes)[8]);
    std::size_t labelText(const RecordHead& head, long bodyStart, BYTE* text);
    std::size_t stringText(const RecordHead& head, long bodyStart, BYTE* text);
    BYTE translate(BYTE c) const;
    void works3Number(const RecordHead& head, DataCell& cell);
    const StyleEntry* styleOf(WORD index) const;

    // Reading the data.
    compound::IoReader& data() { return document_.reader(); }
    int byte() { return data().get(); }
    WORD word() { return data().u16leOrFF(); }
    RecordHead head() { return lotus::readRecordHead(data()); }
    CellHead cellHead();
    bool readsSixByteHeads() const { return variant_ == Variant::Works3 || variant_ == Variant::Quattro5; }
    long cellHeadSize() const { return readsSixByteHeads() ? 6 : 5; }
    bool isCellRecord(WORD type) const;
    bool endsCells(const RecordHead& head) const;
    WORD columnOf(WORD columnWord) const { return columnWord & columnMask_; }
    SHORT sheetOf(WORD columnWord) const { return static_cast<SHORT>((columnWord >> sheetShift_) & sheetMask_); }
    WORD slotOf(const CellHead& cell) const {
        return columnOrder() ? columnOf(cell.columnWord) : static_cast<WORD>(cell.columnWord >> 8);
    }
    void goTo(long position) { data().seek(static_cast<LONG>(position)); }
    long here() { return static_cast<long>(data().tell()); }
    bool worksFamily() const { return (static_cast<WORD>(variant_) & 4) != 0; }
    bool namesFields() const { return (static_cast<WORD>(variant_) & 0x80) != 0; }
    bool columnOrder() const { return variant_ == Variant::Quattro || variant_ == Variant::Quattro5; }
    SHORT lastColumnOf(SHORT sheet) const;

    compound::StorageDocument document_;
    Variant variant_ = Variant::Lotus;
    bool translates_ = true;     // high label characters go through the LICS table
    bool lengthByte_ = false;    // labels carry a length byte
    bool firstWas00FF_ = false;  // the first record was 0x00FF
    BYTE override_ = 0;          // a special code that a Works format record or the paged remapping chooses
    BYTE cellFormat_ = 0xFF;
    WORD cellAttributes_ = 0;  // from a Works format record
    WORD styleIndex_ = 0;
    WORD column_ = 0;         // the walk's current column
    WORD textAlignment_ = 0;  // from a label's prefix or style
    SHORT highestSheet_ = 0;
    SHORT highestStarted_ = 0;
    // The cell record the walk found last, so that reading it does not take its heads apart again.
    struct FoundCell {
        RecordHead head;
        CellHead cell;
    };
    std::optional<FoundCell> found_;
    WORD columnMask_ = 255;
    WORD sheetMask_ = 127;
    WORD sheetShift_ = 8;
    WORD sheetsPerSlot_ = 1;
    long fieldNames_ = -1;     // the first field-name record (Works databases)
    long widths_ = -1;         // the next column-width record
    WORD absoluteColumn_ = 0;  // the column word of the column being described
    SHORT widthColumn_ = -1;   // the column of the last width record read
    BYTE width_ = 0;
    long widthRecordSize_ = 0;  // of the last width record read
    SHORT fieldColumn_ = -1;    // the column of the last field name read
    std::string fieldName_;
    bool secondSymphonyWindow_ = false;
    bool firstSymphonyWindow_ = true;
    WORD defaultWidth_ = 9;
    BYTE defaultFormat_ = 0x71;
    WORD names_ = 0;            // count of name records
    long quattro5Styles_ = -1;  // the first style record
    SHORT indexedSheet_ = -1;   // Quattro Pro 5: the sheet whose index is built
    std::string sheetName_;
    std::array<long, 256> sheetStart_{};
    std::array<ColumnCursor, 256> cursors_{};
    std::vector<SHORT> lastColumns_;  // per sheet
    std::vector<StyleEntry> styles_;
    std::vector<StyleIdEntry> styleIds_;
};

}  // namespace vistrel::wks
