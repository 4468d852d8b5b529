// QE70SS, the spreadsheet engine: the grid over a cell section's cells, with row and column headings. The view
// window finds it beside itself and shows sections of type 1 with it.
#include "engines/grid/engine.h"
#include "platform/kernel/module.h"

namespace vistrel {

LRESULT QXSHEETWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return grid::gridProc(grid::kSheetPolicy, hwnd, message, wParam, lParam, instance);
}

extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&QXSHEETWNDPROC)},
    {0, nullptr},
};

}  // namespace vistrel
