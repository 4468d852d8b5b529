// The Excel worksheet filter on workbooks built from readable recipes (plain files: the filter reads a file that
// is no compound file as the workbook stream itself).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <utility>

#include "tests/filters/vector/chunk_records.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr WORD kExcel5 = 1424;

// An Excel 5 workbook: globals with fonts, XF records and one BOUNDSHEET per sheet, then the sheets.
class Workbook {
public:
    struct Sheet {
        std::string name;
        BYTE kind = 0;  // 0 worksheet, 2 chart
        ByteBuilder records;
    };

    Workbook& global(WORD type, const ByteBuilder& body) {
        record(globals_, type, body);
        return *this;
    }
    // An XF record: its number format and horizontal alignment (font 0).
    Workbook& xf(WORD format, WORD alignment = 0) {
        return global(0x00E0, ByteBuilder().u16le(0).u16le(format).u16le(0).u16le(alignment).fill(8));
    }
    Sheet& sheet(const std::string& name, WORD lastRow, WORD lastColumn, BYTE kind = 0) {
        Sheet& s = sheets_.emplace_back();
        s.name = name;
        s.kind = kind;
        record(s.records, 0x0809, ByteBuilder().u16le(0x0500).u16le(kind == 2 ? 0x20 : 0x10).fill(4));
        record(s.records, 0x0200, ByteBuilder().u16le(0).u16le(lastRow + 1).u16le(0).u16le(lastColumn + 1).u16le(0));
        return s;
    }

    static void record(ByteBuilder& to, WORD type, const ByteBuilder& body) {
        to.u16le(type).u16le(static_cast<unsigned>(body.size())).raw(body.bytes());
    }
    static ByteBuilder cell(WORD row, WORD column, WORD xf = 0) {
        return ByteBuilder().u16le(row).u16le(column).u16le(xf);
    }

    Bytes bytes() const {
        ByteBuilder head;
        record(head, 0x0809, ByteBuilder().u16le(0x0500).u16le(0x0005).fill(4));
        record(head, 0x0031, ByteBuilder().u16le(200).u16le(0).u16le(0x7FFF).u16le(400).fill(4).u8(5).text("Arial"));
        head.raw(globals_.bytes());
        std::vector<std::size_t> patches;
        for (const Sheet& s : sheets_) {
            patches.push_back(head.size() + 4);
            record(head, 0x0085,
                   ByteBuilder().u32le(0).u8(0).u8(s.kind).u8(static_cast<unsigned>(s.name.size())).text(s.name));
        }
        record(head, 0x000A, ByteBuilder());
        for (std::size_t k = 0; k < sheets_.size(); ++k) {
            head.patch32le(patches[k], static_cast<std::uint32_t>(head.size()));
            head.raw(sheets_[k].records.bytes());
            record(head, 0x000A, ByteBuilder());
        }
        return head.bytes();
    }

private:
    ByteBuilder globals_;
    std::vector<Sheet> sheets_;
};

// An Excel 2-4 worksheet: one stream of records from BOF to EOF.
class Worksheet {
public:
    // version 2, 3 or 4.
    explicit Worksheet(unsigned version) : version_(version) {
        const WORD bof = version == 2 ? 0x0009 : version == 3 ? 0x0209 : 0x0409;
        add(bof, ByteBuilder().u16le(version == 2 ? 2 : 0).u16le(0x10).fill(version == 2 ? 0 : 2));
    }
    Worksheet& add(WORD type, const ByteBuilder& body) {
        Workbook::record(b_, type, body);
        return *this;
    }
    Worksheet& font(WORD style) {
        return add(version_ == 2 ? 0x0031 : 0x0231, ByteBuilder().u16le(200).u16le(style).u8(5).text("Arial"));
    }
    // Excel 3 and 4: an XF record of font 0 with the number format and horizontal alignment.
    Worksheet& xf(BYTE format, WORD alignment = 0) {
        return add(version_ == 3 ? 0x0243 : 0x0443, ByteBuilder().u8(0).u8(format).u16le(0).u16le(alignment).fill(6));
    }
    Worksheet& dimensions(WORD lastRow, WORD lastColumn) {
        return add(version_ == 2 ? 0x0000 : 0x0200,
                   ByteBuilder().u16le(0).u16le(lastRow + 1).u16le(0).u16le(lastColumn + 1).u16le(0));
    }
    // A number cell: Excel 2 with attribute bytes (format, font, alignment), later versions with an XF index.
    Worksheet& number(WORD row, WORD column, double value, unsigned look = 0, unsigned alignment = 0) {
        ByteBuilder body;
        body.u16le(row).u16le(column);
        if (version_ == 2) {
            body.u8(0).u8(look).u8(alignment);
        } else {
            body.u16le(look);
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        body.u32le(static_cast<std::uint32_t>(bits)).u32le(static_cast<std::uint32_t>(bits >> 32));
        return add(version_ == 2 ? 0x0003 : 0x0203, body);
    }
    Bytes bytes() {
        ByteBuilder done = b_;
        Workbook::record(done, 0x000A, ByteBuilder());
        return done.bytes();
    }

private:
    unsigned version_;
    ByteBuilder b_;
};

double number(const GridCell& cell) {
    return cell.number().value_or(-12345);
}

TEST(ExcelFilter, RefusalsNameTheirCause) {
    Workbook locked;
    locked.global(0x002F, ByteBuilder().u16le(0x1234).u16le(0x5678));
    locked.sheet("Sheet1", 0, 0);
    Workbook empty;
    empty.sheet("Sheet1", 0, 0);  // no cell records
    Worksheet noRows(2);
    noRows.add(0x0000, ByteBuilder().u16le(0).u16le(0).u16le(0).u16le(4));
    ByteBuilder chart;  // an Excel 3 file whose BOF says chart
    Workbook::record(chart, 0x0209, ByteBuilder().u16le(0).u16le(0x20).u16le(0));
    const struct {
        const char* what;
        Bytes file;
        WORD formatId;
        OpenResult expected;
    } cases[] = {
        {"an encrypted workbook", locked.bytes(), kExcel5, OpenResult::Protected},
        {"a workbook without cells", empty.bytes(), kExcel5, OpenResult::Empty},
        {"dimensions without rows", noRows.bytes(), 1405, OpenResult::Empty},
        {"a chart where a worksheet should be", chart.bytes(), 1415, OpenResult::BadFile},
    };
    for (const auto& c : cases) {
        const TempFile file(c.file, "refused.xls");
        EXPECT_EQ(FilterRun("RF70XL5", file.path(), c.formatId).openResult(), static_cast<SHORT>(c.expected)) << c.what;
    }
}

TEST(ExcelFilter, DecodesEveryKindOfCell) {
    Workbook book;
    book.xf(0).xf(10);  // XF 1: percent with two places
    Workbook::Sheet& s = book.sheet("Values", 2, 6);
    const auto put = [&](WORD type, const ByteBuilder& body) { Workbook::record(s.records, type, body); };
    put(0x0203, Workbook::cell(0, 0).raw(ByteBuilder().u32le(0).u32le(0x40092000).bytes()));  // 3.140625
    put(0x027E, Workbook::cell(0, 1).u32le(402));                                             // RK integer 100
    put(0x027E, Workbook::cell(0, 2, 1).u32le(0x3FF00001));                                   // RK 1.0 / 100
    put(0x0204, Workbook::cell(0, 3).u16le(5).text("Hello"));
    put(0x0205, Workbook::cell(0, 4).u8(1).u8(0));  // TRUE
    put(0x0205, Workbook::cell(0, 5).u8(7).u8(1));  // #DIV/0!
    // A formula with a text result: its text follows behind a shared formula.
    put(0x0006, Workbook::cell(1, 0).u8(0).fill(5).u16le(0xFFFF).fill(6));
    put(0x04BC, ByteBuilder().fill(10));
    put(0x0207, ByteBuilder().u16le(3).text("abc"));
    // A MULRK over columns 2 to 4.
    put(0x00BD, ByteBuilder().u16le(1).u16le(2).u16le(0).u32le(6).u16le(0).u32le(10).u16le(0).u32le(14).u16le(4));
    put(0x0201, Workbook::cell(2, 6));
    const TempFile file(book.bytes(), "values.xls");
    const CellGrid grid = readCellGrid("RF70XL5", file.path(), kExcel5);
    ASSERT_EQ(grid.sheets.size(), 1u);
    const GridSheet& sheet = grid.sheets[0];
    EXPECT_EQ(sheet.name, "Values");
    EXPECT_DOUBLE_EQ(number(sheet.at(0, 0)), 3.140625);
    EXPECT_EQ(sheet.at(0, 1).storage(), StorageType::Integer);
    EXPECT_DOUBLE_EQ(number(sheet.at(0, 1)), 100);
    EXPECT_DOUBLE_EQ(number(sheet.at(0, 2)), 0.01);
    EXPECT_EQ(sheet.at(0, 2).data.displayType, 2);  // XF 1's percent
    EXPECT_EQ(sheet.at(0, 3).text, "Hello");
    EXPECT_EQ(sheet.at(0, 3).alignment, 0);  // a text in general alignment is left-aligned
    EXPECT_EQ(sheet.at(0, 4).data.displayType, 8);
    EXPECT_DOUBLE_EQ(number(sheet.at(0, 4)), 1);
    EXPECT_EQ(sheet.at(0, 5).storage(), StorageType::Error);
    EXPECT_EQ(sheet.at(1, 0).text, "abc");
    EXPECT_TRUE(sheet.at(1, 1).blank());
    EXPECT_DOUBLE_EQ(number(sheet.at(1, 2)), 1);
    EXPECT_DOUBLE_EQ(number(sheet.at(1, 3)), 2);
    EXPECT_DOUBLE_EQ(number(sheet.at(1, 4)), 3);
    EXPECT_TRUE(sheet.at(2, 6).blank());
    EXPECT_EQ(grid.thrown, -1);
}

TEST(ExcelFilter, Excel2AttributesGiveFormatFontStyleAndAlignment) {
    Worksheet sheet(2);
    sheet.font(0).font(0x01 | 0x04).dimensions(0, 2);
    sheet.add(0x000F, ByteBuilder().u16le(0));                   // R1C1 references: numbered columns
    sheet.add(0x0055, ByteBuilder().u16le(5));                   // default width 5
    sheet.add(0x0024, ByteBuilder().u8(0).u8(1).u16le(0x0C81));  // columns A-B: 12.5 rounds to 13
    sheet.add(0x0024, ByteBuilder().u8(0).u8(0).u16le(0x0200));  // A again: not given twice
    sheet.number(0, 0, 0.5, 9 | 1 << 6, 2).number(0, 1, 2, 0, 0).number(0, 2, 36526, 12, 4);
    const TempFile file(sheet.bytes(), "biff2.xls");
    const CellGrid grid = readCellGrid("RF70XL5", file.path(), 1405);
    ASSERT_EQ(grid.sheets.size(), 1u);
    const GridSheet& s = grid.sheets[0];
    ASSERT_EQ(s.columns.size(), 3u);
    EXPECT_EQ(DWORD{s.columns[0].width}, 13u);
    EXPECT_EQ(DWORD{s.columns[1].width}, 13u);
    EXPECT_EQ(DWORD{s.columns[2].width}, 5u);
    EXPECT_EQ(std::string(s.columns[2].name), "3");
    EXPECT_EQ(s.at(0, 0).data.displayType, 2);  // format 9: 0%
    EXPECT_EQ(s.at(0, 0).attributes, 0x05);     // font 1: bold and underlined
    EXPECT_EQ(s.at(0, 0).alignment, 2);         // centred
    EXPECT_EQ(s.at(0, 1).data.displayType, 0);  // general
    EXPECT_EQ(s.at(0, 1).alignment, 1);         // a number in general alignment is right-aligned
    EXPECT_EQ(s.at(0, 2).data.displayType, 6);  // format 12: m/d/yy
    EXPECT_EQ(s.at(0, 2).data.details, 0x688);
    EXPECT_EQ(s.at(0, 2).alignment, 3);  // fill
    EXPECT_EQ(s.dateBase, 2415020u);
    EXPECT_EQ(s.dateFlags, 1);
}

// The number formats of Excel 3 and 4, through the XF records that name them.
TEST(ExcelFilter, BuiltInNumberFormatsGiveTheirDisplayFields) {
    struct Case {
        unsigned version;
        BYTE format;
        WORD display, details, flags;
    };
    const Case cases[] = {
        {3, 0, 0, 2, 0},           {3, 4, 4, 2, 0x08},    {3, 7, 1, 2, 0x09},         {3, 12, 4, 2, 0},  // a fraction
        {3, 14, 6, 0x688, 0x4100}, {3, 20, 7, 0x1000, 0}, {3, 22, 5, 0x4688, 0x4100}, {4, 6, 4, 0, 0x0C},
        {4, 13, 2, 0, 0},          {4, 16, 4, 2, 0},      {4, 18, 6, 0x688, 0x4100},  {3, 24, 4, 2, 0},
        {3, 48, 4, 2, 0},  // the file's own formats, not Excel 5's 24 and 48
    };
    for (const Case& c : cases) {
        Worksheet sheet(c.version);
        sheet.font(0).xf(c.format).dimensions(0, 0).number(0, 0, 1.5);
        const TempFile file(sheet.bytes(), "formats.xls");
        const CellGrid grid = readCellGrid("RF70XL5", file.path(), c.version == 3 ? 1415 : 1419);
        ASSERT_EQ(grid.sheets.size(), 1u);
        const DataCell& cell = grid.sheets[0].at(0, 0).data;
        const std::string which = "Excel " + std::to_string(c.version) + " format " + std::to_string(c.format);
        EXPECT_EQ(cell.displayType, c.display) << which;
        EXPECT_EQ(cell.details, c.details) << which;
        EXPECT_EQ(cell.displayFlags, c.flags) << which;
    }
}

TEST(ExcelFilter, ACellBehindThePositionIsPassedAndTheSheetEnds) {
    Workbook book;
    Workbook::Sheet& s = book.sheet("Sheet1", 1, 1);
    Workbook::record(s.records, 0x027E, Workbook::cell(0, 1).u32le(6));   // 1
    Workbook::record(s.records, 0x027E, Workbook::cell(0, 0).u32le(10));  // 2, behind
    Workbook::record(s.records, 0x027E, Workbook::cell(1, 0).u32le(14));  // 3
    const TempFile file(book.bytes(), "order.xls");
    const CellGrid grid = readCellGrid("RF70XL5", file.path(), kExcel5);
    ASSERT_TRUE(grid.ended);
    ASSERT_EQ(grid.sheets.size(), 1u);
    EXPECT_TRUE(grid.sheets[0].at(0, 0).blank());
    EXPECT_DOUBLE_EQ(number(grid.sheets[0].at(0, 1)), 1);
    EXPECT_DOUBLE_EQ(number(grid.sheets[0].at(1, 0)), 3);
}

TEST(ExcelFilter, CellsBeyondTheDimensionsWidenTheSheet) {
    // The dimensions give one column (or as many as the case says); the widest cell lies further, as the case
    // places it. The chunks made again are the chunks first made.
    struct Case {
        const char* name;
        std::function<void(ByteBuilder&)> records;
        WORD widest;
        double value;
        WORD lastDeclared = 0;
    };
    const auto filler = [](ByteBuilder& r) {
        // Records of a kind nobody reads, together longer than the open reads at once, one across its end.
        for (int k = 0; k < 3; ++k) Workbook::record(r, 0x7777, ByteBuilder().fill(60001, 0x21));
    };
    const Case cases[] = {
        {"an RK cell", [](ByteBuilder& r) { Workbook::record(r, 0x027E, Workbook::cell(0, 2).u32le(6)); }, 2, 1},
        {"a MULRK whose last column is the widest",
         [](ByteBuilder& r) {
             Workbook::record(r, 0x00BD, Workbook::cell(0, 1).u32le(6).u16le(0).u32le(10).u16le(0).u32le(14).u16le(3));
         },
         3, 3},
        {"a cell past the first column group",
         [](ByteBuilder& r) { Workbook::record(r, 0x027E, Workbook::cell(0, 30).u32le(6)); }, 30, 1},
        {"a wide sheet's cell past its last column group",
         [](ByteBuilder& r) { Workbook::record(r, 0x027E, Workbook::cell(0, 40).u32le(6)); }, 40, 1, 29},
        {"a cell after long records",
         [&](ByteBuilder& r) {
             Workbook::record(r, 0x027E, Workbook::cell(0, 0).u32le(6));
             filler(r);
             Workbook::record(r, 0x027E, Workbook::cell(0, 5).u32le(6));
         },
         5, 1},
    };
    for (const Case& k : cases) {
        Workbook book;
        k.records(book.sheet("Sheet1", 0, k.lastDeclared).records);
        const TempFile file(book.bytes(), "dimensions.xls");
        const CellGrid grid = readCellGrid("RF70XL5", file.path(), kExcel5);
        ASSERT_EQ(grid.sheets.size(), 1u) << k.name;
        EXPECT_EQ(grid.sheets[0].columns.size(), k.widest + 1u) << k.name;
        EXPECT_DOUBLE_EQ(number(grid.sheets[0].at(0, k.widest)), k.value) << k.name;
        EXPECT_EQ(checkChunker("RF70XL5", file.path(), kExcel5), std::vector<std::string>{}) << k.name;
    }
}

// An RK number of the integer n.
std::uint32_t rk(std::uint32_t n) {
    return n << 2 | 2;
}

// Dimensions of three columns over 10,000 rows, each holding its number in column 0; row 100 reaches column 5,
// row 5,000 column 30 (past one column group), row 7,000 column 40 and row 9,000 column 2 again.
struct GrowingSheet {
    static constexpr std::array<std::pair<WORD, WORD>, 4> kFurther = {{{100, 5}, {5000, 30}, {7000, 40}, {9000, 2}}};

    static Bytes bytes() {
        Workbook book;
        ByteBuilder& r = book.sheet("Sheet1", 9999, 2).records;
        for (WORD row = 0; row < 10000; ++row) {
            Workbook::record(r, 0x027E, Workbook::cell(row, 0).u32le(rk(row)));
            for (const auto& [at, column] : kFurther)
                if (row == at) Workbook::record(r, 0x027E, Workbook::cell(row, column).u32le(rk(column)));
        }
        return book.bytes();
    }
    // The last column in force at a row.
    static WORD lastColumnAt(DWORD row) { return row < 100 ? 2 : row < 5000 ? 5 : row < 7000 ? 30 : 40; }
};

TEST(ExcelFilter, CellsPastTheDimensionsGrowTheColumnsAtTheirRow) {
    const TempFile file(GrowingSheet::bytes(), "growing.xls");
    const CellGrid grid = readCellGrid("RF70XL5", file.path(), kExcel5);
    ASSERT_TRUE(grid.ended);
    ASSERT_EQ(grid.sheets.size(), 1u);
    const GridSheet& sheet = grid.sheets[0];
    ASSERT_EQ(sheet.columns.size(), 41u);
    EXPECT_EQ(std::string(sheet.columns[40].name), "AO");
    for (DWORD row = 0; row < 10000; ++row) ASSERT_DOUBLE_EQ(number(sheet.at(row, 0)), row) << "row " << row;
    for (const auto& [row, column] : GrowingSheet::kFurther) EXPECT_DOUBLE_EQ(number(sheet.at(row, column)), column);
    // Each chunk keeps the columns in force at its rows, and none runs across a row where they grew.
    for (const CellChunkFields& c : sheet.chunkCells) {
        EXPECT_LE(c.lastColumn, GrowingSheet::lastColumnAt(c.firstRow)) << "rows " << c.firstRow << "-" << c.lastRow;
        EXPECT_EQ(GrowingSheet::lastColumnAt(c.firstRow), GrowingSheet::lastColumnAt(c.lastRow))
            << "rows " << c.firstRow << "-" << c.lastRow;
    }
    EXPECT_EQ(checkChunker("RF70XL5", file.path(), kExcel5), std::vector<std::string>{});
    EXPECT_EQ(checkResume("RF70XL5", file.path(), 300, kExcel5), std::vector<std::string>{});
}

TEST(ExcelFilter, EachCellTakesItsOwnXfAfterABoolean) {
    Workbook book;
    book.xf(10).xf(14);  // XF 0 percent, XF 1 a date
    Workbook::Sheet& s = book.sheet("Sheet1", 0, 1);
    Workbook::record(s.records, 0x0205, Workbook::cell(0, 0, 1).u8(1).u8(0));
    Workbook::record(s.records, 0x0203, Workbook::cell(0, 1, 0).raw(ByteBuilder().u32le(0).u32le(0x3FE00000).bytes()));
    const TempFile file(book.bytes(), "xf.xls");
    const CellGrid grid = readCellGrid("RF70XL5", file.path(), kExcel5);
    ASSERT_EQ(grid.sheets.size(), 1u);
    EXPECT_EQ(grid.sheets[0].at(0, 1).data.displayType, 2);
}

TEST(ExcelFilter, WorksheetsAreSectionsAndChartSheetsAreDrawings) {
    Workbook book;
    book.global(0x0022, ByteBuilder().u16le(1));  // dates count from 1904
    Workbook::record(book.sheet("First", 0, 0).records, 0x027E, Workbook::cell(0, 0).u32le(6));
    book.sheet("Chart1", 0, 0, 2);
    Workbook::record(book.sheet("Second", 0, 2).records, 0x0204, Workbook::cell(0, 2).u16le(1).text("x"));
    const TempFile file(book.bytes(), "sheets.xls");
    const CellGrid grid = readCellGrid("RF70XL5", file.path(), kExcel5);
    ASSERT_TRUE(grid.ended);
    ASSERT_EQ(grid.sheets.size(), 3u);
    EXPECT_EQ(grid.sheets[0].name, "First");
    EXPECT_EQ(grid.sheets[1].type, SectionType::Vector);
    EXPECT_EQ(grid.sheets[1].name, "Chart1");
    EXPECT_EQ(grid.sheets[2].name, "Second");
    EXPECT_EQ(grid.sheets[2].at(0, 2).text, "x");
    EXPECT_EQ(grid.sheets[2].columns.size(), 3u);
    EXPECT_EQ(std::string(grid.sheets[2].columns[2].name), "C");
    EXPECT_EQ(grid.sheets[0].dateBase, 2416481u);
    EXPECT_EQ(grid.sheets[0].dateFlags, 0);
}

// A sheet wider than a column group, with a chart embedded in it, made again chunk by chunk in any order.
TEST(ExcelFilter, WideSheetsResumeAtEveryPosition) {
    Workbook book;
    Workbook::Sheet& s = book.sheet("Wide", 29, 29);
    const auto rk = [](unsigned row, unsigned column) {
        return static_cast<std::uint32_t>((row * 100 + column) << 2 | 2);
    };
    for (WORD row = 0; row < 30; ++row) {
        if (row % 3 == 1) {  // one MULRK across both column groups, columns 2 to 25
            ByteBuilder run;
            run.u16le(row).u16le(2);
            for (WORD column = 2; column <= 25; ++column) run.u16le(0).u32le(rk(row, column));
            Workbook::record(s.records, 0x00BD, run.u16le(25));
            continue;
        }
        for (WORD column = 0; column < 30; column += 1 + row % 3)
            Workbook::record(s.records, 0x027E, Workbook::cell(row, column).u32le(rk(row, column)));
        if (row == 20) {
            Workbook::record(s.records, 0x0809, ByteBuilder().u16le(0x0500).u16le(0x20).fill(4));
            Workbook::record(s.records, 0x1002, ByteBuilder().fill(16));
            Workbook::record(s.records, 0x000A, ByteBuilder());
        }
    }
    Workbook::record(book.sheet("Next", 0, 0).records, 0x027E, Workbook::cell(0, 0).u32le(6));
    const TempFile file(book.bytes(), "wide.xls");
    for (const std::string& fault : checkChunker("RF70XL5", file.path(), kExcel5)) ADD_FAILURE() << fault;
    for (const std::string& fault : checkResume("RF70XL5", file.path(), 300, kExcel5)) ADD_FAILURE() << fault;
    const CellGrid grid = readCellGrid("RF70XL5", file.path(), kExcel5);
    ASSERT_EQ(grid.sheets.size(), 3u);
    EXPECT_EQ(grid.sheets[1].type, SectionType::Vector);
    EXPECT_EQ(grid.sheets[1].name, "Chart Obj 1");
    EXPECT_DOUBLE_EQ(number(grid.sheets[0].at(29, 27)), 2927);
    EXPECT_TRUE(grid.sheets[0].at(29, 28).blank());
    EXPECT_DOUBLE_EQ(number(grid.sheets[0].at(28, 17)), 2817);
    EXPECT_TRUE(grid.sheets[0].at(28, 26).blank());
    EXPECT_DOUBLE_EQ(number(grid.sheets[2].at(0, 0)), 1);
}

// An embedded chart: its frame, palette, type and series records, then its own copy of the data as cells,
// category c of series s in row (categories + c), column s, as charts store them.
struct ChartRecipe {
    WORD type = 0x1017;  // BAR
    ByteBuilder typeBody = ByteBuilder().u16le(0).u16le(50).u16le(0);
    std::vector<std::vector<double>> series;  // series[s][c]
    WORD dataLabels = 0xFFFF;                 // the ATTACHEDLABEL word, 0xFFFF none
    bool dimensions = true;
    int paletteEntries = -1;        // a PALETTE record of that many entries; -1 none
    std::vector<std::uint32_t> rk;  // when given: the first series' cells as these RK numbers
    WORD bof = 0x0809;              // 0x0409: an Excel 4 chart
    // The categories' own cells, ahead of the values in column 0: texts, or day numbers of dated categories.
    std::vector<std::string> categoryTexts;
    std::vector<double> categoryDays;
    bool currency = false;  // the values are amounts of money
    ByteBuilder inside;     // more records inside the chart's outer bracket: texts, axes, the legend
    // The data are on the host sheet: series s's name at (s + 1, 0), its values along row s + 1 from column
    // 1, the categories' labels along row 0 from column 1.
    bool onSheet = false;
};

// An AI record referring to an area of the sheet.
ByteBuilder linkedArea(BYTE id, WORD firstRow, WORD lastRow, BYTE firstColumn, BYTE lastColumn) {
    return ByteBuilder()
        .u8(id)
        .u8(2)
        .u16le(0)
        .u16le(0)
        .u16le(7)
        .u8(0x25)
        .u16le(firstRow)
        .u16le(lastRow)
        .u8(firstColumn)
        .u8(lastColumn);
}

// An 8-byte little-endian double.
ByteBuilder& putDouble(ByteBuilder& b, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return b.u32le(static_cast<std::uint32_t>(bits)).u32le(static_cast<std::uint32_t>(bits >> 32));
}

// Records of a chart: a type and its body.
void chartRecord(ByteBuilder& to, WORD type, const ByteBuilder& body = ByteBuilder()) {
    Workbook::record(to, type, body);
}

// A TEXT bracket: the rectangle, its link (OBJECTLINK), its font (FONTX) and its text; rotation 2 turns it.
ByteBuilder chartText(const std::string& text, WORD link, WORD font, std::array<int, 4> rect = {}, WORD rotation = 0,
                      bool framed = false) {
    ByteBuilder b;
    chartRecord(b, 0x1025,
                ByteBuilder()
                    .u8(2)
                    .u8(2)
                    .u16le(1)
                    .u32le(0)
                    .u32le(static_cast<std::uint32_t>(rect[0]))
                    .u32le(static_cast<std::uint32_t>(rect[1]))
                    .u32le(static_cast<std::uint32_t>(rect[2]))
                    .u32le(static_cast<std::uint32_t>(rect[3]))
                    .u16le(static_cast<unsigned>(rotation << 8)));
    chartRecord(b, 0x1033);
    if (framed) {
        chartRecord(b, 0x1032, ByteBuilder().u16le(0).u16le(3));
        chartRecord(b, 0x1033);
        chartRecord(b, 0x100A, ByteBuilder().u32le(0x00FFFF).u32le(0).u16le(1).u16le(0));
        chartRecord(b, 0x1034);
    }
    chartRecord(b, 0x1026, ByteBuilder().u16le(font));
    if (link != 0) chartRecord(b, 0x1027, ByteBuilder().u16le(link).u16le(0).u16le(0));
    chartRecord(b, 0x100D, ByteBuilder().u16le(0).u8(static_cast<unsigned>(text.size())).text(text));
    chartRecord(b, 0x1034);
    return b;
}

ByteBuilder chartRecords(const ChartRecipe& c) {
    ByteBuilder b;
    const auto rec = [&b](WORD type, const ByteBuilder& body = ByteBuilder()) { Workbook::record(b, type, body); };
    rec(c.bof, ByteBuilder().u16le(c.bof == 0x0809 ? 0x0500 : 0).u16le(0x20).fill(c.bof == 0x0809 ? 4 : 2));
    if (c.onSheet) rec(0x0017, ByteBuilder().u8(1).u8(2));
    if (c.paletteEntries >= 0) {
        ByteBuilder palette;
        palette.u16le(static_cast<unsigned>(c.paletteEntries));
        for (int k = 0; k < c.paletteEntries; ++k) palette.u8(k * 10).u8(k * 5).u8(200).u8(0);
        rec(0x0092, palette);
    }
    rec(0x1002, ByteBuilder().u32le(0).u32le(0).u32le(4000).u32le(3000));
    rec(0x1033);
    for (std::size_t s = 0; s < c.series.size(); ++s) {
        const auto count = static_cast<unsigned>(c.series[s].size());
        rec(0x1003, ByteBuilder().u16le(1).u16le(1).u16le(count).u16le(count));
        rec(0x1033);
        if (s == 0 && c.dataLabels != 0xFFFF) rec(0x100C, ByteBuilder().u16le(c.dataLabels));
        // Values and categories linked to the sheet, with their number formats: 7 money, 14 dates.
        if (s == 0 && c.currency) rec(0x1051, ByteBuilder().u8(1).u8(2).u16le(0).u16le(7).u16le(0));
        if (s == 0 && !c.categoryDays.empty()) rec(0x1051, ByteBuilder().u8(2).u8(2).u16le(0).u16le(14).u16le(0));
        if (c.onSheet) {
            const auto row = static_cast<WORD>(s + 1);
            const auto last = static_cast<BYTE>(count);
            rec(0x1051, ByteBuilder().u8(0).u8(2).u16le(0).u16le(0).u16le(4).u8(0x24).u16le(row).u8(0));
            rec(0x1051, linkedArea(1, row, row, 1, last));
            rec(0x1051, linkedArea(2, 0, 0, 1, last));
        }
        rec(0x1034);
    }
    rec(0x1014, ByteBuilder().fill(20));
    rec(0x1033);
    rec(c.type, c.typeBody);
    rec(0x1034);
    b.raw(c.inside.bytes());
    rec(0x1034);
    const std::size_t n = c.series.empty() ? 0 : c.series[0].size();
    if (c.dimensions)
        rec(0x0000, ByteBuilder().u16le(0).u16le(static_cast<unsigned>(2 * n)).u16le(0).u16le(2).u16le(0));
    for (std::size_t cat = 0; cat < c.categoryTexts.size(); ++cat) {
        const std::string& t = c.categoryTexts[cat];
        rec(0x0204, Workbook::cell(static_cast<WORD>(cat), 0).u16le(static_cast<unsigned>(t.size())).text(t));
    }
    for (std::size_t cat = 0; cat < c.categoryDays.size(); ++cat) {
        ByteBuilder cell = Workbook::cell(static_cast<WORD>(cat), 0);
        rec(0x0203, putDouble(cell, c.categoryDays[cat]));
    }
    for (std::size_t cat = 0; cat < n; ++cat) {
        for (std::size_t s = 0; s < c.series.size(); ++s) {
            const auto row = static_cast<WORD>(n + cat), column = static_cast<WORD>(s);
            if (s == 0 && cat < c.rk.size()) {
                rec(0x027E, Workbook::cell(row, column).u32le(c.rk[cat]));
                continue;
            }
            std::uint64_t bits = 0;
            std::memcpy(&bits, &c.series[s][cat], sizeof bits);
            rec(0x0203, Workbook::cell(row, column)
                            .u32le(static_cast<std::uint32_t>(bits))
                            .u32le(static_cast<std::uint32_t>(bits >> 32)));
        }
    }
    rec(0x000A);
    return b;
}

// A workbook of one sheet with these charts embedded in it, after its one cell; globals are more records of
// the workbook's globals (fonts, DATEMODE), each a type and its body.
Bytes chartBook(const std::vector<ChartRecipe>& charts, const std::vector<std::pair<WORD, ByteBuilder>>& globals = {}) {
    Workbook book;
    for (const auto& [type, body] : globals) book.global(type, body);
    Workbook::Sheet& s = book.sheet("Data", 0, 0);
    Workbook::record(s.records, 0x027E, Workbook::cell(0, 0).u32le(6));
    for (const ChartRecipe& c : charts) s.records.raw(chartRecords(c).bytes());
    return book.bytes();
}

ChartRecipe pie(std::vector<double> values, WORD labels = 2) {
    ChartRecipe c;
    c.type = 0x1019;
    c.typeBody = ByteBuilder().u16le(0);
    c.series = {std::move(values)};
    c.dataLabels = labels;
    return c;
}

std::vector<ChunkRecord> chartRecordsOf(const Bytes& bytes, WORD section = 1) {
    const TempFile file(bytes, "chart.xls");
    return sectionRecords("RF70XL5", file.path(), kExcel5, section);
}

std::vector<const ChunkRecord*> recordsWithId(const std::vector<ChunkRecord>& all, WORD id) {
    std::vector<const ChunkRecord*> found;
    for (const ChunkRecord& r : all)
        if (r.id == id) found.push_back(&r);
    return found;
}

// SOVO_TEXTATANGLE: the ellipse box, the angle, the alignment and the length, then the characters.
std::vector<std::string> angledTexts(const std::vector<ChunkRecord>& all) {
    std::vector<std::string> texts;
    for (const ChunkRecord* r : recordsWithId(all, SOVO_TEXTATANGLE))
        texts.emplace_back(r->data.begin() + 16, r->data.end());
    return texts;
}

// The slices' spans in tenths of a degree: each SOVO_PIEANGLE runs counter-clockwise from its end to its start.
std::vector<int> sliceSpans(const std::vector<ChunkRecord>& all) {
    std::vector<int> spans;
    for (const ChunkRecord* r : recordsWithId(all, SOVO_PIEANGLE))
        spans.push_back((r->word(5) - r->word(4) + 3600) % 3600);
    return spans;
}

TEST(ExcelCharts, PieSlicesAndTheirPercentages) {
    const std::vector<ChunkRecord> thirds = chartRecordsOf(chartBook({pie({5, 5, 5})}));
    EXPECT_EQ(sliceSpans(thirds), (std::vector<int>{1200, 1200, 1200}));
    // The second slice is raised so that the percentages so far reach 67.
    EXPECT_EQ(angledTexts(thirds), (std::vector<std::string>{"33%", "34%", "33%"}));
    const std::vector<ChunkRecord> shares = chartRecordsOf(chartBook({pie({700000, 300000}, 1)}));
    EXPECT_EQ(sliceSpans(shares), (std::vector<int>{2520, 1080}));
    EXPECT_EQ(angledTexts(shares), (std::vector<std::string>{"700000", "300000"}));
    // A pie whose values are all 0 has no slice to draw.
    EXPECT_TRUE(sliceSpans(chartRecordsOf(chartBook({pie({0, 0})}))).empty());
}

// Column heights over the zero line, in the chart's units.
std::vector<int> columnHeights(const std::vector<ChunkRecord>& all) {
    std::vector<int> heights;
    for (const ChunkRecord* r : recordsWithId(all, SOVO_RECTANGLE)) heights.push_back(r->word(1) - r->word(3));
    return heights;
}

TEST(ExcelCharts, ColumnsStandInProportionToTheirValuesWhateverTheirCells) {
    ChartRecipe c;
    c.series = {{1, 1.5, 2, 0.12}};
    // RK integer 1, RK double 1.5, RK integer 2, and 12 hundredths.
    c.rk = {(1u << 2) | 2, 0x3FF80000u, (2u << 2) | 2, (12u << 2) | 3};
    const std::vector<int> heights = columnHeights(chartRecordsOf(chartBook({c})));
    ASSERT_EQ(heights.size(), 4u);
    EXPECT_EQ(heights[0] * 3, heights[1] * 2);
    EXPECT_EQ(heights[0] * 2, heights[2]);
    EXPECT_GT(heights[3], 0);
    EXPECT_NEAR(heights[3], heights[0] * 0.12, 2);
}

TEST(ExcelCharts, StackedColumnsRiseOnTheSeriesBelow) {
    ChartRecipe c;
    c.typeBody = ByteBuilder().u16le(0).u16le(50).u16le(2);  // stacked
    c.series = {{1, 2}, {3, 1}};
    const std::vector<ChunkRecord> all = chartRecordsOf(chartBook({c}));
    const std::vector<const ChunkRecord*> rects = recordsWithId(all, SOVO_RECTANGLE);
    ASSERT_EQ(rects.size(), 4u);
    // Category 0: series 0 from the zero line, series 1 from its top; both in the same place across.
    EXPECT_EQ(rects[1]->word(3), rects[0]->word(1));
    EXPECT_EQ(rects[1]->word(0), rects[0]->word(0));
    EXPECT_EQ((rects[1]->word(1) - rects[1]->word(3)), 3 * (rects[0]->word(1) - rects[0]->word(3)));
}

// Large charts end, every line series is drawn once whatever the cuts, and each chunk made again after the
// next chart was read is the same as it was.
TEST(ExcelCharts, LargeChartsEndAndResumeAtEveryShape) {
    ChartRecipe stacked;
    stacked.typeBody = ByteBuilder().u16le(0).u16le(50).u16le(2);
    stacked.series.assign(6, std::vector<double>(30));
    for (std::size_t s = 0; s < 6; ++s)
        for (std::size_t c = 0; c < 30; ++c) stacked.series[s][c] = static_cast<double>(s * 30 + c + 1);
    std::vector<double> slices(150);
    for (std::size_t k = 0; k < slices.size(); ++k) slices[k] = static_cast<double>(k % 7 + 1);
    ChartRecipe line;
    line.type = 0x1018;
    line.typeBody = ByteBuilder().u16le(0);
    line.series.assign(8, std::vector<double>(40));
    for (std::size_t s = 0; s < 8; ++s)
        for (std::size_t c = 0; c < 40; ++c) line.series[s][c] = static_cast<double>((s + 1) * (c % 5 + 1));
    const Bytes bytes = chartBook({stacked, pie(slices), line});
    const TempFile file(bytes, "charts.xls");
    ChunkerRun run("RF70XL5", file.path(), kExcel5);
    ASSERT_TRUE(run.readAll());
    ASSERT_EQ(run.sections(), 4u);
    EXPECT_STREQ(run.section(3).name, "Chart Obj 3");
    EXPECT_EQ(recordsWithId(sectionRecords("RF70XL5", file.path(), kExcel5, 1), SOVO_RECTANGLE).size(), 180u);
    EXPECT_EQ(sliceSpans(sectionRecords("RF70XL5", file.path(), kExcel5, 2)).size(), 150u);
    // Each series' markers are filled in a colour of their own, and every marker is drawn once.
    std::map<DWORD, std::size_t> lines;
    const std::vector<ChunkRecord> drawn = sectionRecords("RF70XL5", file.path(), kExcel5, 3);
    for (const ChunkRecord* r : recordsWithId(drawn, SOVA_BRUSH))
        if (r->word(0) == 0) ++lines[static_cast<DWORD>(r->word(1) & 0xFFFF) | static_cast<DWORD>(r->word(2)) << 16];
    EXPECT_EQ(lines.size(), 8u);
    EXPECT_EQ(recordsWithId(drawn, SOVO_RECTANGLE).size(), 8u * 40u);
    for (const std::string& fault : checkChunker("RF70XL5", file.path(), kExcel5)) ADD_FAILURE() << fault;
    for (const std::string& fault : checkResume("RF70XL5", file.path(), 300, kExcel5)) ADD_FAILURE() << fault;
}

TEST(ExcelCharts, AChartFileIsOneDrawing) {
    ChartRecipe c;
    c.bof = 0x0409;
    c.series = {{1, 2, 3}};
    const TempFile file(chartRecords(c).bytes(), "chart.xlc");
    ChunkerRun run("RF70XL5", file.path(), 1531);
    ASSERT_TRUE(run.ready());
    ASSERT_TRUE(run.readAll());
    ASSERT_EQ(run.sections(), 1u);
    EXPECT_EQ(run.section(0).type, SectionType::Vector);
    EXPECT_EQ(columnHeights(sectionRecords("RF70XL5", file.path(), 1531, 0)).size(), 3u);
    // A worksheet is no chart file.
    const TempFile sheet(Worksheet(4).number(0, 0, 1).bytes(), "sheet.xlc");
    EXPECT_FALSE(ChunkerRun("RF70XL5", sheet.path(), 1531).ready());
}

// More values than a section has places for, and lines and axes of more categories than a chunk holds, still
// end, each shape drawn once.
TEST(ExcelCharts, ChartsOfManyShapesEnd) {
    constexpr std::size_t kCategories = 3300;
    ChartRecipe columns;
    columns.series.assign(20, std::vector<double>(kCategories, 1.0));
    ChartRecipe line;
    line.type = 0x1018;
    line.typeBody = ByteBuilder().u16le(0);
    line.series.assign(2, std::vector<double>(4000, 2.0));
    line.dataLabels = 1;
    const TempFile file(chartBook({columns, line}), "many.xls");
    ChunkerRun run("RF70XL5", file.path(), kExcel5);
    ASSERT_TRUE(run.readAll());
    EXPECT_EQ(run.thrown(), -1);
    ASSERT_EQ(run.sections(), 3u);
    EXPECT_GT(recordsWithId(sectionRecords("RF70XL5", file.path(), kExcel5, 1), SOVO_RECTANGLE).size(), 30000u);
    EXPECT_EQ(recordsWithId(sectionRecords("RF70XL5", file.path(), kExcel5, 2), SOVO_RECTANGLE).size(), 8000u);
}

// Charts whose counts would divide by zero are drawn as far as they can be.
TEST(ExcelCharts, EmptyCountsDrawWhatTheyCan) {
    ChartRecipe noPalette;
    noPalette.series = {{1, 2}};
    noPalette.paletteEntries = 0;
    ChartRecipe noDimensions;
    noDimensions.series = {{1, 2}};
    noDimensions.dimensions = false;
    ChartRecipe oneCategory;
    oneCategory.type = 0x1018;
    oneCategory.typeBody = ByteBuilder().u16le(0);
    oneCategory.series = {{4}};
    ChartRecipe noSeries;
    const Bytes bytes = chartBook({noPalette, noDimensions, oneCategory, noSeries});
    const TempFile file(bytes, "empty.xls");
    ChunkerRun run("RF70XL5", file.path(), kExcel5);
    ASSERT_TRUE(run.readAll());
    ASSERT_EQ(run.sections(), 5u);
    // The default palette stays: the columns are in its colours.
    EXPECT_EQ(columnHeights(sectionRecords("RF70XL5", file.path(), kExcel5, 1)).size(), 2u);
    EXPECT_TRUE(columnHeights(sectionRecords("RF70XL5", file.path(), kExcel5, 2)).empty());
    EXPECT_EQ(columnHeights(sectionRecords("RF70XL5", file.path(), kExcel5, 3)).size(), 1u);  // its marker
    for (const std::string& fault : checkFilter("RF70XL5", file.path())) ADD_FAILURE() << fault;
}

// The texts of SOVO_TEXTOUT records (axis labels, data labels, legend names).
std::vector<std::string> textOuts(const std::vector<ChunkRecord>& all) {
    std::vector<std::string> texts;
    for (const ChunkRecord* r : recordsWithId(all, SOVO_TEXTOUT))
        texts.emplace_back(r->data.begin() + 8, r->data.end());
    return texts;
}

bool hasText(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A text frame's text with its frame and the font and colour in force for it.
struct FramedText {
    std::string text;
    SHORT left = 0, top = 0, right = 0, bottom = 0;
    std::string face;
    SHORT height = 0, weight = 0;
    bool turned = false;  // inside a group that turns it
};

std::vector<FramedText> framedTexts(const std::vector<ChunkRecord>& all) {
    std::vector<FramedText> texts;
    FramedText current;
    bool grouped = false;
    for (const ChunkRecord& r : all) {
        if (r.id == SOVA_FONT) {
            current.height = r.word(0);
            current.weight = r.word(4);
            current.face = std::string(reinterpret_cast<const char*>(r.data.data() + 18));
        } else if (r.id == SOVO_BEGINGROUP) {
            grouped = true;
        } else if (r.id == SOVO_ENDGROUP) {
            grouped = false;
        } else if (r.id == SOVO_BEGINTEXTFRAME) {
            current.left = r.word(0);
            current.top = r.word(1);
            current.right = r.word(2);
            current.bottom = r.word(3);
        } else if (r.id == SOVO_TEXTRUN) {
            current.text.assign(r.data.begin() + 2, r.data.end());
            current.turned = grouped;
            texts.push_back(current);
        }
    }
    return texts;
}

// The rectangles (columns, legend keys) drawn in the brush's colour, their tops and bottoms.
SHORT highestTop(const std::vector<ChunkRecord>& all) {
    SHORT top = -32768;
    for (const ChunkRecord* r : recordsWithId(all, SOVO_RECTANGLE)) top = std::max(top, r->word(1));
    return top;
}

// A font record of the workbook: height, attributes (bit 0 bold), colour, weight, ..., the face.
ByteBuilder fontRecord(WORD height, WORD attributes, const std::string& face) {
    return ByteBuilder()
        .u16le(height)
        .u16le(attributes)
        .u16le(0x7FFF)
        .u16le(400)
        .fill(6)
        .u8(static_cast<unsigned>(face.size()))
        .text(face);
}

TEST(ExcelCharts, TitlesAndAxisTitlesStandClearOfThePlotInTheirFonts) {
    ChartRecipe c;
    c.series = {{10, 20, 30}};
    // The title in font 5 of the file (numbered without a font 4), the value axis title turned by 90 degrees,
    // both sized to their text; the category axis title where its record puts it; and a series' own text
    // (a data label) that is no title.
    c.inside.raw(chartText("Sales", 1, 5).bytes());
    c.inside.raw(chartText("Units", 2, 0, {}, 2).bytes());
    c.inside.raw(chartText("Quarter", 3, 0, {1500, 600, 1000, 200}, 0, true).bytes());
    std::vector<std::pair<WORD, ByteBuilder>> fonts;
    for (int k = 0; k < 3; ++k) fonts.emplace_back(0x0031, fontRecord(200, 0, "Arial"));
    fonts.emplace_back(0x0031, fontRecord(480, 1, "Times New Roman"));
    const std::vector<ChunkRecord> all = chartRecordsOf(chartBook({c}, fonts));
    const std::vector<FramedText> texts = framedTexts(all);
    ASSERT_EQ(texts.size(), 3u);
    const FramedText& title = texts[0];
    EXPECT_EQ(title.text, "Sales");
    EXPECT_EQ(title.face, "Times New Roman");
    EXPECT_EQ(title.weight, 700);
    EXPECT_EQ(title.height, 240);  // drawn at half size, as the chart is
    EXPECT_FALSE(title.turned);
    // Above the columns, centred on the chart.
    EXPECT_GT(title.bottom, highestTop(all));
    EXPECT_NEAR(title.left + title.right, 4000, 4);
    const FramedText& axis = texts[1];
    EXPECT_EQ(axis.text, "Units");
    EXPECT_TRUE(axis.turned);
    // Left of every column and of the value labels.
    for (const ChunkRecord* r : recordsWithId(all, SOVO_RECTANGLE)) EXPECT_LT(axis.right, r->word(0));
    const FramedText& categories = texts[2];
    EXPECT_EQ(categories.text, "Quarter");
    EXPECT_EQ(categories.bottom, 0);  // moved down to the chart's edge, out of the plot
    EXPECT_EQ(categories.right - categories.left, 1000);
    // Every column stands above it (the text's frame aside).
    for (const ChunkRecord* r : recordsWithId(all, SOVO_RECTANGLE)) {
        if (r->word(0) == categories.left) continue;
        EXPECT_GT(r->word(3), categories.top);
    }
}

// Category labels come from the categories' own cells: texts as they stand, day numbers as dates (four-digit
// years outside the 1900s, the 1904 count of its files); values marked as money and very small values keep
// their size in the labels.
TEST(ExcelCharts, LabelsComeFromTheDataInTheirKind) {
    const ByteBuilder dates1904 = ByteBuilder().u16le(1);
    struct Case {
        const char* what;
        std::vector<double> values;
        std::vector<std::string> categoryTexts;
        std::vector<double> categoryDays;
        bool currency;
        bool date1904;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"texts", {1, 2, 3}, {"North", "South", "East"}, {}, false, false, {"North", "South", "East"}},
        {"dates", {1, 2}, {}, {36160, 36526}, false, false, {"12/31/98", "01/01/2000"}},
        {"1904 dates", {5}, {}, {35064}, false, true, {"01/01/2000"}},
        {"money", {1234.5, -20}, {}, {}, true, false, {"$1,234.50", "($20.00)", "$1,400.00"}},
        {"small values", {0.00002, 0.00005}, {}, {}, false, false, {"2E-5", "5E-5"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ChartRecipe c;
        c.series = {k.values};
        c.categoryTexts = k.categoryTexts;
        c.categoryDays = k.categoryDays;
        c.currency = k.currency;
        c.dataLabels = 1;
        std::vector<std::pair<WORD, ByteBuilder>> globals;
        if (k.date1904) globals.emplace_back(0x0022, dates1904);
        const std::vector<ChunkRecord> all = chartRecordsOf(chartBook({c}, globals));
        const std::vector<std::string> texts = textOuts(all);
        for (const std::string& e : k.expected) EXPECT_TRUE(hasText(texts, e)) << e;
        // The categories' own cells are no values: one column per value, in proportion.
        const std::vector<int> heights = columnHeights(all);
        ASSERT_EQ(heights.size(), k.values.size());
        if (k.values.size() == 3) {
            EXPECT_EQ(heights[0] * 3, heights[2]);
        }
    }
    // A category axis whose TICK asks for no ticks and no labels gets neither.
    ChartRecipe bare;
    bare.series = {{1, 2}};
    bare.categoryTexts = {"North", "South"};
    chartRecord(bare.inside, 0x101D, ByteBuilder().u16le(0).fill(16));
    chartRecord(bare.inside, 0x1033);
    chartRecord(bare.inside, 0x101E, ByteBuilder().u8(0).u8(0).u8(0).u8(1).u32le(0).fill(18));
    chartRecord(bare.inside, 0x1034);
    EXPECT_FALSE(hasText(textOuts(chartRecordsOf(chartBook({bare}))), "North"));
}

// The point lists of the polygons, in order.
std::vector<std::vector<std::pair<int, int>>> polygons(const std::vector<ChunkRecord>& all) {
    std::vector<std::vector<std::pair<int, int>>> found;
    for (const ChunkRecord& r : all) {
        if (r.id == SOVO_BEGINPOLY) found.emplace_back();
        if (r.id != SOVO_POINTS || found.empty()) continue;
        for (std::size_t k = 0; k + 1 < r.data.size() / 2; k += 2) found.back().emplace_back(r.word(k), r.word(k + 1));
    }
    return found;
}

TEST(ExcelCharts, AreasStackOnTheSeriesBelow) {
    ChartRecipe c;
    c.type = 0x101A;
    c.typeBody = ByteBuilder().u16le(0);
    c.series = {{1, 2, 3}, {1, 1, 1}};
    const std::vector<std::vector<std::pair<int, int>>> areas = polygons(chartRecordsOf(chartBook({c})));
    ASSERT_EQ(areas.size(), 2u);
    // The first down to the category axis, the second down to the first's top edge, the same points reversed.
    ASSERT_EQ(areas[0].size(), 5u);
    EXPECT_EQ(areas[0][3].second, areas[0][4].second);
    ASSERT_EQ(areas[1].size(), 6u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(areas[1][5 - k], areas[0][k]);
    // The second stands one unit above the first everywhere: as high as the first's first point above the axis.
    const int unit = areas[0][0].second - areas[0][3].second;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(areas[1][k].second - areas[0][k].second, unit);
}

// Values whose sums pass the largest double, or that lie closer together than a unit can divide, still give a
// value axis of a few finite labels.
TEST(ExcelCharts, ExtremeValuesGiveAFiniteScale) {
    ChartRecipe huge;
    huge.typeBody = ByteBuilder().u16le(0).u16le(50).u16le(2);  // stacked
    huge.series = {{1e308, 1e308}, {1e308, -1e308}};
    ChartRecipe tiny;
    tiny.series = {{1e-320, 3e-320}};
    for (const ChartRecipe& c : {huge, tiny}) {
        const std::vector<ChunkRecord> all = chartRecordsOf(chartBook({c}));
        EXPECT_EQ(recordsWithId(all, SOVO_RECTANGLE).size(), c.series.size() * c.series[0].size());
        const std::vector<std::string> labels = textOuts(all);
        EXPECT_FALSE(labels.empty());
        EXPECT_LE(labels.size(), 20u);
        for (const std::string& label : labels) {
            EXPECT_EQ(label.find("nan"), std::string::npos) << label;
            EXPECT_EQ(label.find("inf"), std::string::npos) << label;
        }
    }
}

TEST(ExcelCharts, ThreeDColumnsAndPiesHaveDepthAndLinesStayFlat) {
    ByteBuilder threeD;
    chartRecord(threeD, 0x103A, ByteBuilder().u16le(20).u16le(15).u16le(30).u16le(100).u16le(150).u16le(0));
    ChartRecipe columns;
    columns.series = {{1, 2}};
    columns.inside = threeD;
    ChartRecipe disc = pie({5, 5, 5});
    disc.inside = threeD;
    ChartRecipe line;
    line.type = 0x1018;
    line.typeBody = ByteBuilder().u16le(0);
    line.series = {{1, 2}};
    line.inside = threeD;
    const TempFile file(chartBook({columns, disc, line}), "depth.xls");
    // The floor, then each column's side and top.
    EXPECT_EQ(polygons(sectionRecords("RF70XL5", file.path(), kExcel5, 1)).size(), 5u);
    // A disc half as high as it is wide, each slice's rim below the horizontal drawn as a path.
    const std::vector<ChunkRecord> pieRecords = sectionRecords("RF70XL5", file.path(), kExcel5, 2);
    const std::vector<const ChunkRecord*> slices = recordsWithId(pieRecords, SOVO_PIEANGLE);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_NEAR(slices[0]->word(2) - slices[0]->word(0), 2 * (slices[0]->word(1) - slices[0]->word(3)), 2);
    EXPECT_EQ(countOf(pieRecords, SOVO_DRAWPATH), 3u);
    EXPECT_TRUE(polygons(sectionRecords("RF70XL5", file.path(), kExcel5, 3)).empty());
}

TEST(ExcelCharts, TheLegendStandsWhereItsRecordPutsItClearOfThePlot) {
    const auto legend = [](std::array<int, 4> rect, BYTE type) {
        ByteBuilder b;
        ByteBuilder body;
        for (const int v : rect) body.u32le(static_cast<std::uint32_t>(v));
        chartRecord(b, 0x1015, body.u8(type).u8(1).u16le(0x1F));
        return b;
    };
    const auto legendBox = [](const std::vector<ChunkRecord>& all, int width) -> const ChunkRecord* {
        for (const ChunkRecord* r : recordsWithId(all, SOVO_RECTANGLE))
            if (r->word(2) - r->word(0) == width) return r;
        return nullptr;
    };
    ChartRecipe below;
    below.series = {{1, 2, 3}, {2, 2, 2}};
    below.inside = legend({1500, 100, 1000, 300}, 0);
    ChartRecipe right = below;
    right.inside = legend({3000, 1000, 800, 1000}, 3);
    const TempFile file(chartBook({below, right}), "legend.xls");
    const std::vector<ChunkRecord> first = sectionRecords("RF70XL5", file.path(), kExcel5, 1);
    const ChunkRecord* under = legendBox(first, 1000);
    ASSERT_NE(under, nullptr);
    // Every column stands above it; its keys stand inside it.
    const auto within = [](const ChunkRecord* r, const ChunkRecord* box) {
        return r->word(0) >= box->word(0) && r->word(2) <= box->word(2) && r->word(1) <= box->word(1) &&
               r->word(3) >= box->word(3);
    };
    std::size_t columnsAbove = 0, keys = 0;
    for (const ChunkRecord* r : recordsWithId(first, SOVO_RECTANGLE)) {
        if (r == under) continue;
        if (within(r, under)) {
            ++keys;
        } else {
            EXPECT_GE(r->word(3), under->word(1));
            ++columnsAbove;
        }
    }
    EXPECT_EQ(columnsAbove, 6u);
    EXPECT_EQ(keys, 2u);
    EXPECT_GE(under->word(3), 0);
    const std::vector<ChunkRecord> second = sectionRecords("RF70XL5", file.path(), kExcel5, 2);
    const ChunkRecord* beside = legendBox(second, 800);
    ASSERT_NE(beside, nullptr);
    EXPECT_LE(beside->word(2), 4000);
    // Every column stands left of it, and both legends name their series.
    std::size_t columnsLeft = 0;
    for (const ChunkRecord* r : recordsWithId(second, SOVO_RECTANGLE))
        if (r->word(2) < beside->word(0)) ++columnsLeft;
    EXPECT_GE(columnsLeft, 6u);
    EXPECT_TRUE(hasText(textOuts(second), "1"));
    EXPECT_TRUE(hasText(textOuts(first), "2"));
}

// A chart whose data are on its sheet draws the sheet's cells that its series refer to, not its own copy.
TEST(ExcelCharts, DataOnTheSheetComeFromTheCellsReferredTo) {
    Workbook book;
    Workbook::Sheet& sheet = book.sheet("Fruit", 2, 3);
    const auto label = [&sheet](WORD row, WORD column, const std::string& text) {
        Workbook::record(sheet.records, 0x0204,
                         Workbook::cell(row, column).u16le(static_cast<unsigned>(text.size())).text(text));
    };
    for (WORD column = 1; column <= 3; ++column) label(0, column, "Q" + std::to_string(column));
    label(1, 0, "Apples");
    label(2, 0, "Pears");
    for (WORD row = 1; row <= 2; ++row)
        for (WORD column = 1; column <= 3; ++column) {
            ByteBuilder cell = Workbook::cell(row, column);
            Workbook::record(sheet.records, 0x0203, putDouble(cell, (row - 1) * 3 + column));
        }
    ChartRecipe c;
    c.onSheet = true;
    c.series = {{1, 1, 1}, {1, 1, 1}};  // the chart's own copy, out of date
    ByteBuilder legendBody;
    chartRecord(c.inside, 0x1015, legendBody.fill(16).u8(3).u8(1).u16le(0));
    sheet.records.raw(chartRecords(c).bytes());
    const TempFile file(book.bytes(), "fruit.xls");
    const std::vector<ChunkRecord> all = sectionRecords("RF70XL5", file.path(), kExcel5, 1);
    std::vector<int> heights = columnHeights(all);
    // The legend's box and its two keys, then category by category Apples and Pears.
    ASSERT_EQ(heights.size(), 9u);
    heights.erase(heights.begin(), heights.begin() + 3);
    const std::vector<int> values = {1, 4, 2, 5, 3, 6};
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_NEAR(heights[k], heights[0] * values[k], values[k]);
    const std::vector<std::string> texts = textOuts(all);
    for (const char* t : {"Q1", "Q2", "Q3", "Apples", "Pears"}) EXPECT_TRUE(hasText(texts, t)) << t;
    for (const std::string& fault : checkChunker("RF70XL5", file.path(), kExcel5)) ADD_FAILURE() << fault;
}

// The records of an Excel 4 file from its BOF (of a sheet or a chart) to its EOF, as the filter check's
// fixtures are written.
class Excel4Stream {
public:
    explicit Excel4Stream(WORD kind) { add(0x0409, ByteBuilder().u16le(0).u16le(kind).u16le(0)); }
    Excel4Stream& add(WORD type, const ByteBuilder& body = ByteBuilder()) {
        Workbook::record(b_, type, body);
        return *this;
    }
    Excel4Stream& raw(const ByteBuilder& records) {
        b_.raw(records.bytes());
        return *this;
    }
    Excel4Stream& dimensions(WORD rows, WORD columns) {
        return add(0x0200, ByteBuilder().u16le(0).u16le(rows).u16le(0).u16le(columns).u16le(0));
    }
    Excel4Stream& number(WORD row, WORD column, double value) {
        ByteBuilder cell = Workbook::cell(row, column);
        return add(0x0203, putDouble(cell, value));
    }
    // Rows of numbers from `firstRow`, a column for each series.
    Excel4Stream& numbers(WORD firstRow, const std::vector<std::vector<double>>& series) {
        for (std::size_t c = 0; c < series[0].size(); ++c)
            for (std::size_t s = 0; s < series.size(); ++s)
                number(static_cast<WORD>(firstRow + c), static_cast<WORD>(s), series[s][c]);
        return *this;
    }
    // The chart's frame and its series, each named; `inSeries` adds records inside each series' bracket.
    Excel4Stream& frameAndSeries(std::size_t count, WORD values, WORD categories, const std::string& name,
                                 const std::function<void(Excel4Stream&, std::size_t)>& inSeries = {}) {
        add(0x1002, ByteBuilder().u32le(0).u32le(0).u32le(4000).u32le(3000)).add(0x1033);
        for (std::size_t s = 0; s < count; ++s) {
            add(0x1003, ByteBuilder().u16le(1).u16le(1).u16le(values).u16le(categories)).add(0x1033);
            const std::string text = name.empty() ? "Series" : name + " " + std::to_string(s + 1);
            if (inSeries) inSeries(*this, s);
            add(0x100D, ByteBuilder().u16le(0).u8(static_cast<unsigned>(text.size())).text(text));
            if (!name.empty()) add(0x1004, ByteBuilder().u8(2).u8(2).fill(6));
            add(0x1034);
        }
        return *this;
    }
    Excel4Stream& legend(std::uint32_t x, std::uint32_t width, BYTE placement, BYTE kind, WORD flags) {
        return add(0x1015,
                   ByteBuilder().u32le(x).u32le(1000).u32le(width).u32le(800).u8(placement).u8(kind).u16le(flags));
    }
    // The axis group and its chart type.
    Excel4Stream& chartType(WORD type, const ByteBuilder& body) {
        return add(0x1014, ByteBuilder().fill(20)).add(0x1033).add(type, body);
    }
    ByteBuilder& end() { return b_.u16le(0x000A).u16le(0); }

private:
    ByteBuilder b_;
};

// The files the filter check reads: an Excel 4 chart of two series of columns; one with fonts, three named
// series, a legend and titled axes over labelled categories; a worksheet with a pie and a line chart embedded in
// it; and an Excel 2 sheet whose cells reach past its dimensions at three rows.
TEST(ExcelFilter, FixturesAreTheirRecipes) {
    constexpr WORD kChart = 0x20, kWorksheet = 0x10;
    const ByteBuilder bar = ByteBuilder().u16le(0).u16le(50).u16le(0);
    Excel4Stream columns(kChart);
    columns.frameAndSeries(2, 4, 0, "").legend(3400, 500, 3, 0, 0).chartType(0x1017, bar).add(0x1034).add(0x1034);
    columns.dimensions(8, 2).numbers(4, {{3, 7, 2, 9}, {5, 1, 4, 6}});
    holdFixtureRecipe("RF70XL5", "columns.xlc", columns.end().bytes());

    Excel4Stream titled(kChart);
    for (int k = 0; k < 4; ++k) titled.add(0x0231, ByteBuilder().u16le(200).u16le(0).u16le(0x7FFF).u8(5).text("Arial"));
    titled.add(0x0231, ByteBuilder().u16le(360).u16le(1).u16le(0x7FFF).u8(15).text("Times New Roman"));
    titled.frameAndSeries(3, 4, 4, "Series").chartType(0x1017, bar).add(0x103A, ByteBuilder().fill(12));
    titled.legend(3300, 600, 3, 1, 0x1F).add(0x1034);
    titled.raw(chartText("Regional sales", 1, 5)).raw(chartText("Units", 2, 0, {}, 2)).raw(chartText("Region", 3, 0));
    titled.add(0x1034).dimensions(8, 3);
    const std::string regions[] = {"North", "South", "East", "West"};
    for (WORD r = 0; r < 4; ++r)
        titled.add(0x0204, Workbook::cell(r, 0).u16le(static_cast<unsigned>(regions[r].size())).text(regions[r]));
    titled.numbers(4, {{17, 26, 11, 85}, {18, 20, 33, 42}, {5, 9, 14, 20}});
    holdFixtureRecipe("RF70XL5", "titled.xlc", titled.end().bytes());

    Excel4Stream pie(kChart);
    pie.frameAndSeries(1, 3, 0, "", [](Excel4Stream& x, std::size_t) { x.add(0x100C, ByteBuilder().u16le(2)); });
    pie.legend(3400, 500, 3, 0, 0).chartType(0x1019, ByteBuilder().u16le(0)).add(0x1034).add(0x1034);
    pie.dimensions(6, 1).numbers(3, {{2, 5, 3}});
    Excel4Stream line(kChart);
    line.frameAndSeries(2, 3, 0, "").legend(3400, 500, 3, 0, 0).chartType(0x1018, ByteBuilder().u16le(0));
    line.add(0x1034).add(0x1034).dimensions(6, 2).numbers(3, {{2, 5, 3}, {1, 1, 4}});
    Excel4Stream embedded(kWorksheet);
    embedded.dimensions(3, 1).numbers(0, {{2, 5, 3}}).raw(pie.end()).raw(line.end());
    holdFixtureRecipe("RF70XL5", "embedded.xls", embedded.end().bytes());

    Worksheet growing(2);
    growing.add(0x0000, ByteBuilder().u16le(0).u16le(30).u16le(0).u16le(3));
    const auto label = [&growing](WORD row, WORD column) {
        const std::string text = "R" + std::to_string(row) + "C" + std::to_string(column);
        growing.add(0x0004,
                    ByteBuilder().u16le(row).u16le(column).fill(3).u8(static_cast<unsigned>(text.size())).text(text));
    };
    constexpr std::pair<WORD, WORD> kFurther[] = {{4, 5}, {12, 30}, {20, 40}};
    for (WORD row = 0; row < 30; ++row) {
        label(row, 0);
        label(row, 1);
        for (const auto& [at, column] : kFurther)
            if (row == at) label(row, column);
    }
    holdFixtureRecipe("RF70XL5", "growing.xls", growing.bytes());
}

}  // namespace
}  // namespace vistrel::test
