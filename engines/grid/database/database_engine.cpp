// QE60DB, the database engine: the grid over a field section's values, with the field names as column headings
// and the record numbers as row headings. It keeps the interface level 60 in its name, which the view window's
// search for engines (level 70) does not pick, so only a host that loads it by name shows database sections.
#include "engines/grid/engine.h"
#include "platform/kernel/module.h"
#include "services/fontcombos/font_combos.h"

namespace vistrel {

LRESULT QXDATAWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return grid::gridProc(grid::kDatabasePolicy, hwnd, message, wParam, lParam, instance);
}

BOOL QXDBDISPLAYOPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return grid::optionsDialogProc(grid::kDatabasePolicy, EngineDialog::Display, dialog, message, wParam, lParam);
}
BOOL QXDBPRINTOPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return grid::optionsDialogProc(grid::kDatabasePolicy, EngineDialog::Print, dialog, message, wParam, lParam);
}
BOOL QXDBCLIPBOARDOPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return grid::optionsDialogProc(grid::kDatabasePolicy, EngineDialog::Clipboard, dialog, message, wParam, lParam);
}

extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {grid::kFirstDialogOrdinal, reinterpret_cast<FARPROC>(&QXDBDISPLAYOPDLGPROC)},
    {grid::kFirstDialogOrdinal + 1, reinterpret_cast<FARPROC>(&QXDBPRINTOPDLGPROC)},
    {grid::kFirstDialogOrdinal + 2, reinterpret_cast<FARPROC>(&QXDBCLIPBOARDOPDLGPROC)},
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&QXDATAWNDPROC)},
    {grid::kLoadFacesOrdinal, reinterpret_cast<FARPROC>(&fontcombos::loadFace)},
    {grid::kLoadSizesOrdinal, reinterpret_cast<FARPROC>(&fontcombos::loadSize)},
    {grid::kFontInfoOrdinal, reinterpret_cast<FARPROC>(&fontcombos::fontInfoFound)},
    {kModuleExitOrdinal, reinterpret_cast<FARPROC>(&WEP)},
    {0, nullptr},
};

}  // namespace vistrel
