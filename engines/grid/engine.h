// The grid engines' window procedure: the frame that both modules share, answering each message of the engine
// contract in a line or two and handing the work to the view, the writers and the printing.
#pragma once

#include "contracts/engine.h"
#include "engines/grid/policy.h"

namespace vistrel::grid {

class GridView;

// The instance block behind the header that the view window fills.
struct GridInstance {
    EngineInstanceHeader header;
    GridView* view;
};

LRESULT gridProc(const GridPolicy& policy, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance);

// Message 1332: prints the whole section or the selection; 1 when the run was aborted.
LRESULT printGrid(GridView& view, PrintRecord& record, HDC secondDC);
// Message 2028 and 2054.
void copyToClipboard(GridView& view);
// 0 when the whole section was written to the path; otherwise the path is as it was.
LRESULT saveAsRtf(GridView& view, const char* path);
// Message 1335: the dialog's result, 0 for a kind without a dialog.
LRESULT runOptionsDialog(const GridPolicy& policy, const EngineOptionBlock& request);
// Both modules export the option dialogs' procedures at 2 to 4, in an order of their own, and the font-choice
// callbacks of their clipboard dialog at 200 to 202.
inline constexpr WORD kFirstDialogOrdinal = 2;
inline constexpr WORD kLoadFacesOrdinal = 200;
inline constexpr WORD kLoadSizesOrdinal = 201;
inline constexpr WORD kFontInfoOrdinal = 202;

// The procedure of one option dialog, editing the options of the policy's module whatever the caller passes at
// WM_INITDIALOG: what each module exports under its own names.
BOOL optionsDialogProc(const GridPolicy& policy, EngineDialog dialog, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam);

}  // namespace vistrel::grid
