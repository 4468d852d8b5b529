// The two policies of the grid: what makes the spreadsheet engine and the database engine, each with its
// module's one option block.
#include "engines/grid/policy.h"

namespace vistrel {

namespace grid {
namespace {

SheetOptions sheetOptions;

GridOptions sheetOptionsOf() {
    return GridOptions::of(sheetOptions);
}

}  // namespace

const GridPolicy kSheetPolicy{
    "Spreadsheet",
    ModelKind::Cells,
    static_cast<WORD>(SectionType::Cells),
    -1,
    true,
    true,
    true,
    true,
    false,
    false,
    "Display options - Spreadsheet",
    "Print options - Spreadsheet",
    "Clipboard options - Spreadsheet",
    "Print row && column headings",
    1140,
    1141,
    1142,
    sheetOptionsOf,
};

}  // namespace grid

namespace grid {
namespace {

DatabaseOptions databaseOptions;

GridOptions databaseOptionsOf() {
    return GridOptions::of(databaseOptions);
}

}  // namespace

const GridPolicy kDatabasePolicy{
    "Database",
    ModelKind::Fields,
    static_cast<WORD>(SectionType::Fields),
    0,
    false,
    false,
    false,
    false,
    true,
    true,
    "Display options - Database",
    "Print options - Database",
    "Clipboard options - Database",
    "Print field headings",
    1150,
    1151,
    1152,
    databaseOptionsOf,
};

}  // namespace grid

}  // namespace vistrel
