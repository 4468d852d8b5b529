// QE70SS, the spreadsheet engine: the grid over a cell section's cells, with row and column headings. The view
// window finds it beside itself and shows sections of type 1 with it.
#include "engines/grid/engine.h"
#include "platform/kernel/module.h"
#include "services/fontcombos/font_combos.h"

namespace vistrel {

// Binds the shared grid code to the sheet engine: the window procedure and the three option dialog
// procedures keep no state of their own and pass their arguments on with kSheetPolicy, while the
// ordinal table publishes them beside the font callbacks and WEP.
LRESULT QXSHEETWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return grid::gridProc(grid::kSheetPolicy, hwnd, message, wParam, lParam, instance);
}

// A dialog procedure's four fixed parameters have no room for a policy or a dialog kind, so each
// dialog needs its own function naming both.
BOOL QXSSPRINTOPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return grid::optionsDialogProc(grid::kSheetPolicy, EngineDialog::Print, dialog, message, wParam, lParam);
}
BOOL QXSSDISPLAYOPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return grid::optionsDialogProc(grid::kSheetPolicy, EngineDialog::Display, dialog, message, wParam, lParam);
}
BOOL QXSSCLIPBOARDOPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return grid::optionsDialogProc(grid::kSheetPolicy, EngineDialog::Clipboard, dialog, message, wParam, lParam);
}

// The casts to FARPROC erase each signature, so the compiler won't notice here if a procedure's
// parameters change. The zero row ends the list.
extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {grid::kFirstDialogOrdinal, reinterpret_cast<FARPROC>(&QXSSPRINTOPDLGPROC)},
    {grid::kFirstDialogOrdinal + 1, reinterpret_cast<FARPROC>(&QXSSDISPLAYOPDLGPROC)},
    {grid::kFirstDialogOrdinal + 2, reinterpret_cast<FARPROC>(&QXSSCLIPBOARDOPDLGPROC)},
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&QXSHEETWNDPROC)},
    {grid::kLoadFacesOrdinal, reinterpret_cast<FARPROC>(&fontcombos::loadFace)},
    {grid::kLoadSizesOrdinal, reinterpret_cast<FARPROC>(&fontcombos::loadSize)},
    {grid::kFontInfoOrdinal, reinterpret_cast<FARPROC>(&fontcombos::fontInfoFound)},
    {kModuleExitOrdinal, reinterpret_cast<FARPROC>(&WEP)},
    {0, nullptr},
};

}  // namespace vistrel
