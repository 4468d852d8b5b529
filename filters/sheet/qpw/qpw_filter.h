// RF70QPW reads Quattro Pro for Windows notebooks into a cell section per spreadsheet page.
//
// The notebook is a run of records {WORD type; WORD length; body}, little-endian. Header records give fonts,
// numbered cell styles and user-defined formats; then each page: a head (its number, name, default and column
// widths, and a record of each column's last row), its cells, and a page end. Cells stand column by column, so
// the filter keeps for the page the position of each column's first cell and, per column, a cursor behind the
// last cell read. A cell's head is {BYTE column; BYTE page; WORD row; WORD style word}.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "filters/frame/filter.h"
#include "filters/sheet/common/lotus_cells.h"
#include "filters/sheet/common/lotus_records.h"

namespace vistrel::qpw {

using frame::Flow;

enum RecordType : WORD {
    kBlank = 12,
    kInteger = 13,
    kNumber = 14,
    kLabel = 15,
    kFormula = 16,
    kString = 51,
    kPassword = 75,
    kColumnExtents = 150,
    kPageBegin = 202,
    kPageEnd = 203,
    kPageName = 204,
    kStyle = 206,
    kFont = 207,
    kDefaultWidth = 212,
    kColumnWidth = 216,
    kUserFormat = 230,
    kEmbedded = 799,
    kEmbeddedHead = 802,
    kGraphicHead = 833,
    kObject = 907,
    kEnd = 0xFFFF,  // a head read at the end of the file
};

struct QpwSave {
    long position = 0;
    WORD row = 0;
    WORD column = 0;
    WORD lastColumn = 0;
    WORD rowCount = 0;
    BYTE page = 0;
    bool headCut = false;    // the page's head ran into the end of the file
    long pageDataStart = 0;  // behind the column extents
    long pageEnd = 0;        // the page-end record
};

// The display fields of a format.
struct Format {
    WORD displayType = 0;
    WORD displayFlags = 0;
    WORD dateTimeFlags = 0;
    WORD details = 0;
};

struct UserFormat {
    WORD id = 0;
    Format format;
};

// Reads a user-defined format's string ("N0.00", "TMM/DD/YY").
Format parseUserFormat(std::string_view picture);

inline constexpr std::size_t kStyleBytes = 8;

struct Style {
    BYTE format = 0;
    BYTE alignment = 0;
    BYTE font = 0;
};

using lotus::RecordHead;

// Where the walk stands in one column's cells.
struct ColumnCursor {
    long next = -1;  // behind the last cell read
    WORD row = 0;    // the row after it
};

class QpwFilter : public frame::Filter<QpwSave> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::QuattroProForWindows), FormatClass::Spreadsheet, "Quattro Pro for Windows"},
    };

    OpenResult open(FormatId id);
    void section();
    void read();
    void seek();

private:
    OpenResult headerRecord(const RecordHead& h);
    void skipEmbedded();
    void skipToEmbeddedHead();
    bool startPage();
    void indexColumns();
    Flow endPage();
    Flow readCell(const lotus::ColumnRange& range, WORD lastToRead);
    bool findCell();
    void putCell(const RecordHead& h);
    void putLabel(std::span<const BYTE> body, WORD style, bool styled);
    void applyStyle(DataCell& cell, WORD style) const;
    static bool endsPages(WORD type);

    RecordHead head() { return lotus::readRecordHead(in); }

    std::vector<WORD> fonts_;  // attributes by font number - 1
    std::vector<Style> styles_;
    std::vector<UserFormat> userFormats_;
    std::string pageName_;
    WORD indexedPage_ = 0xFFFF;
    std::array<long, 256> firstCell_{};
    std::array<ColumnCursor, 256> cursors_{};
};

}  // namespace vistrel::qpw
