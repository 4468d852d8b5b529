// QE60DB, the database engine: the grid over a field section's values, with the field names as column headings
// and the record numbers as row headings. It keeps the interface level 60 in its name, which the view window's
// search for engines (level 70) does not pick, so only a host that loads it by name shows database sections.
#include "engines/grid/engine.h"
#include "platform/kernel/module.h"

namespace vistrel {

LRESULT QXDATAWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return grid::gridProc(grid::kDatabasePolicy, hwnd, message, wParam, lParam, instance);
}

extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&QXDATAWNDPROC)},
    {0, nullptr},
};

}  // namespace vistrel
