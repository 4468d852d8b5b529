// The dialogs around printing: the print dialog and the modeless status dialog of a running job with its abort
// routine.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/viewwindow/dialogs.h"
#include "platform/kernel/module.h"
#include "services/utility/utility.h"

namespace vistrel::view {
namespace {

enum : WORD {
    kOk = 1,
    kCancel = 2,
    kHelp = 3,
    kWhole = 108,
    kSelectionOnly = 109,
    kOptionsButton = 110,
    kPrinterText = 111,
    kPrinterButton = 104,
    kDocumentName = 302,
    kStatusLine = 201,
    kStatusFile = 202,
    kStatusDevice = 204,
    kStatusPort = 206,
    kStatusCancel = 102,
};

struct PrintDialogState {
    ViewContext* view;
    bool printerFixed;
    bool selectionOnly;
    bool printerChanged;
};

void showPrinter(HWND dialog, const PrintDialogState& s) {
    const std::string text = s.printerFixed ? "Printer" : s.view->device + " on " + s.view->port;
    SetDlgItemText(dialog, kPrinterText, text.c_str());
}

BOOL printDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<PrintDialogState*>(GetProp(dialog, "print"));
    if (message == WM_INITDIALOG) {
        s = reinterpret_cast<PrintDialogState*>(lParam);
        SetProp(dialog, "print", lParam);
        if (s->view->optionFlags & TEVVW_OPT_NO_HELP) ShowWindow(GetDlgItem(dialog, kHelp), SW_HIDE);
        if (IsWindowVisible(s->view->window)) {
            CheckRadioButton(dialog, kWhole, kSelectionOnly, s->selectionOnly ? kSelectionOnly : kWhole);
        } else {
            CheckRadioButton(dialog, kWhole, kSelectionOnly, kWhole);
            EnableWindow(GetDlgItem(dialog, kSelectionOnly), 0);
        }
        SetDlgItemText(dialog, kDocumentName, s->view->displayName.c_str());
        if (s->printerFixed) EnableWindow(GetDlgItem(dialog, kPrinterButton), 0);
        showPrinter(dialog, *s);
        return 1;
    }
    if (message != WM_COMMAND || !s) return 0;
    switch (LOWORD(wParam)) {
        case kOptionsButton:
            if (runPrintOptions(*s->view, dialog)) s->printerChanged = true;
            return 1;
        case kPrinterButton:
            if (selectPrinter(*s->view, dialog)) s->printerChanged = true;
            showPrinter(dialog, *s);
            return 1;
        case kOk:
            s->selectionOnly = IsDlgButtonChecked(dialog, kSelectionOnly) != 0;
            RemoveProp(dialog, "print");
            EndDialog(dialog, 1);
            return 1;
        case kCancel:
            RemoveProp(dialog, "print");
            EndDialog(dialog, 0);
            return 1;
        case kHelp:
            UTHELP(kHelpPrint, dialog);
            return 1;
        default:
            return 0;
    }
}

bool& cancelled() {
    static bool flag = false;
    return flag;
}

BOOL statusDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* v = reinterpret_cast<const ViewContext*>(lParam);
        SetDlgItemText(dialog, kStatusFile, v->displayName.c_str());
        SetDlgItemText(dialog, kStatusDevice, v->device.c_str());
        SetDlgItemText(dialog, kStatusPort, v->port.c_str());
        return 1;
    }
    if (message == WM_COMMAND) {
        cancelled() = true;
        DestroyWindow(dialog);
        return 1;
    }
    return 0;
}

}  // namespace

int runPrintDialog(ViewContext& v, HWND owner, bool printerFixed, bool& selectionOnly, bool& printerChanged) {
    PrintDialogState s{&v, printerFixed, selectionOnly, false};
    const int answer =
        DialogBoxParam(module().instance, printDialogTemplate(), owner, printDialogProc, reinterpret_cast<LPARAM>(&s));
    selectionOnly = s.selectionOnly;
    printerChanged = s.printerChanged;
    return answer;
}

HWND openStatusDialog(ViewContext& v) {
    cancelled() = false;
    return CreateDialogParam(module().instance, statusDialogTemplate(), HWND{}, statusDialogProc,
                             reinterpret_cast<LPARAM>(&v));
}

void setStatusPage(HWND status, WORD page) {
    if (!IsWindow(status)) return;
    char text[40];
    std::snprintf(text, sizeof text, "Printing page %u of", page);
    SetDlgItemText(status, kStatusLine, text);
}

bool printCancelled() {
    return cancelled();
}

void resetPrintCancel() {
    cancelled() = false;
}

}  // namespace vistrel::view
