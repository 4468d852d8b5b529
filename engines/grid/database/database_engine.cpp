// QE60DB, the database engine: the grid over a field section's values, with the field names as column headings
// and the record numbers as row headings. It keeps the interface level 60 in its name, which the view window's
// search for engines (level 70) does not pick, so only a host that loads it by name shows database sections.
#include "engines/grid/engine.h"
#include "platform/kernel/module.h"

namespace vistrel {

namespace grid {
namespace {

DatabaseOptions databaseOptions;

GridOptions options() {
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
    options,
};

}  // namespace grid

LRESULT QXDATAWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return grid::gridProc(grid::kDatabasePolicy, hwnd, message, wParam, lParam, instance);
}

extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&QXDATAWNDPROC)},
    {0, nullptr},
};

}  // namespace vistrel
