// The view window's dialogs and the disabling of the task's windows around them.
#pragma once

#include <functional>

#include "core/filteraccess/filter_access.h"
#include "core/viewwindow/view_window.h"
#include "platform/user/dialog.h"

extern "C" VISTREL_EXPORT vistrel::BOOL TEVMUSREGISTER(vistrel::WORD, vistrel::WORD);

namespace vistrel::view {

// While one lives, the task's enabled top-level windows are disabled, all but the view's dialog owner.
class TaskWindowsDisabled {
public:
    explicit TaskWindowsDisabled(ViewContext& v);
    ~TaskWindowsDisabled();
    TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
    TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;

private:
    ViewContext& v_;
};

// Each runs its dialog; a confirmed option dialog stores the view's options as the defaults, unless the view
// prints with the host's options.
bool runDisplayOptions(ViewContext& v, HWND owner);
bool runPrintOptions(ViewContext& v, HWND owner);
// 1 confirmed with a text, 0 cancelled or empty.
int runFind(TevSearchRecord& record, HWND owner);
// The print dialog: 1 print (with the selection flag set), 0 cancelled. Marks a changed printer.
int runPrintDialog(ViewContext& v, HWND owner, bool printerFixed, bool& selectionOnly, bool& printerChanged);
// Printer selection: 1 a printer was chosen and made the view's, 0 not.
int selectPrinter(ViewContext& v, HWND owner);
// The installed filters and what they serve; 0 without a store.
BOOL viewInfoDialog(HWND owner);
// Shows the filter lists being built while the rebuild runs.
void showFilterListRebuild(const std::function<void(const RebuildProgress&)>& rebuild);

// The status dialog of a running job, and whether its Cancel was pressed.
HWND openStatusDialog(ViewContext& v);
void setStatusPage(HWND status, WORD page);
bool printCancelled();
void resetPrintCancel();

const DialogTemplate& printDialogTemplate();
const DialogTemplate& statusDialogTemplate();
const DialogTemplate& printerDialogTemplate();
const DialogTemplate& viewInfoDialogTemplate();

}  // namespace vistrel::view
