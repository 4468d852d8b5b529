// The dialogs around printing: the print dialog, the modeless status dialog of a running job with its abort
// routine, printer selection over the printers that WIN.INI lists, and the view-info dialog of the installed
// filters.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/filteraccess/filter_access.h"
#include "core/viewwindow/dialogs.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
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
    kPrinterList = 100,
    kSetup = 102,
    kInfoList = 116,
    kRebuild = 115,
    kInfoOk = 111,
    kInfoGroup = 112,
    kInfoText = 117,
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

// A printer as the dialog lists it: "device (driver) on port", and the joined "driver,device,port".
struct PrinterChoice {
    std::string shown;
    std::string driver, device, port;
};

std::vector<PrinterChoice> listedPrinters(const ViewContext& v) {
    std::vector<PrinterChoice> list;
    const auto add = [&](const std::string& driver, const std::string& device, const std::string& port) {
        if (port.empty() || port == "None" || port == "none" || port == "NONE") return;
        for (const PrinterChoice& c : list)
            if (c.driver == driver && c.device == device && c.port == port) return;
        list.push_back({device + " (" + driver + ") on " + port, driver, device, port});
    };
    // The PDF printer is always there; the view's own printer and the default follow.
    add("PDF", "PDF", "PDF:");
    add(v.driver, v.device, v.port);
    add(module().driver, module().device, module().port);
    return list;
}

struct PrinterDialogState {
    ViewContext* view;
    std::vector<PrinterChoice> choices;
    int chosen = -1;
};

BOOL printerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<PrinterDialogState*>(GetProp(dialog, "printer"));
    if (message == WM_INITDIALOG) {
        s = reinterpret_cast<PrinterDialogState*>(lParam);
        SetProp(dialog, "printer", lParam);
        int current = -1;
        for (std::size_t i = 0; i < s->choices.size(); ++i) {
            SendDlgItemMessage(dialog, kPrinterList, LB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(s->choices[i].shown.c_str()));
            const PrinterChoice& c = s->choices[i];
            if (c.driver == s->view->driver && c.device == s->view->device && c.port == s->view->port)
                current = static_cast<int>(i);
        }
        SendDlgItemMessage(dialog, kPrinterList, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
        EnableWindow(GetDlgItem(dialog, kOk), current >= 0);
        EnableWindow(GetDlgItem(dialog, kSetup), current >= 0);
        return 1;
    }
    if (message != WM_COMMAND || !s) return 0;
    const auto selected = static_cast<int>(SendDlgItemMessage(dialog, kPrinterList, LB_GETCURSEL, 0, 0));
    switch (LOWORD(wParam)) {
        case kPrinterList:
            EnableWindow(GetDlgItem(dialog, kOk), selected >= 0);
            EnableWindow(GetDlgItem(dialog, kSetup), selected >= 0);
            if (HIWORD(static_cast<DWORD>(lParam)) != LBN_DBLCLK) return 1;
            [[fallthrough]];
        case kOk:
            if (selected < 0) {
                MessageBeep(MB_ICONEXCLAMATION);
                return 1;
            }
            s->chosen = selected;
            RemoveProp(dialog, "printer");
            EndDialog(dialog, 1);
            return 1;
        case kCancel:
            RemoveProp(dialog, "printer");
            EndDialog(dialog, 2);
            return 1;
        case kHelp:
            UTHELP(kHelpPrinterSetup, dialog);
            return 1;
        case kSetup: {
            if (selected < 0) return 1;
            const PrinterChoice& c = s->choices[static_cast<std::size_t>(selected)];
            const HINSTANCE driver = LoadLibrary(c.driver + ".DRV");
            if (!driver) {
                MessageBox(dialog, "Could not load Device Driver", "Select Printer", MB_OK | MB_ICONEXCLAMATION);
                return 1;
            }
            using DeviceMode = void (*)(HWND, HINSTANCE, const char*, const char*);
            if (const auto setup = reinterpret_cast<DeviceMode>(GetProcAddress(driver, WORD{13})))
                setup(dialog, driver, c.device.c_str(), c.port.c_str());
            FreeLibrary(driver);
            return 1;
        }
        default:
            (void)wParam;
            return 0;
    }
}

std::string filterDescription(const std::string& fileName) {
    FilterInfoBlock info{};
    if (!ModuleFilterAccess().getInfo(fileName, info)) return "Viewer would not load";
    char text[256];
    std::snprintf(text, sizeof text,
                  "[Spec Level %1.1i.%.2i]  [Filter Level %1.1i.%.2i]\r\n[%.12s] [%.10s]\r\n[Dynamic %i]  [Save %i]  "
                  "[Static %i]",
                  info.specLevel / 100, info.specLevel % 100, info.filterLevel / 100, info.filterLevel % 100,
                  info.buildDate, info.buildTime, info.slotTableOffset, info.saveDataSize, info.constantTablesSize);
    return text;
}

// The filters and, after each, the formats it serves.
std::vector<std::string> filterLines() {
    std::vector<std::string> filters;
    for (const FilterAccess::Served& s : ModuleFilterAccess().table()) {
        if (!s.served || s.filter.empty()) continue;
        bool known = false;
        for (const std::string& f : filters) known = known || f == s.filter;
        if (!known) filters.push_back(s.filter);
    }
    return filters;
}

void fillInfoList(HWND dialog) {
    SendDlgItemMessage(dialog, kInfoList, LB_RESETCONTENT, 0, 0);
    for (const std::string& filter : filterLines()) {
        std::string line = filter + ":";
        for (const FilterAccess::Served& s : ModuleFilterAccess().table()) {
            if (s.served && s.filter == filter) line += " " + s.name + " [" + std::to_string(s.id) + "]";
        }
        SendDlgItemMessage(dialog, kInfoList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
}

BOOL viewInfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        fillInfoList(dialog);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
        case kInfoList: {
            if (HIWORD(static_cast<DWORD>(lParam)) != LBN_SELCHANGE) return 1;
            const auto at = SendDlgItemMessage(dialog, kInfoList, LB_GETCURSEL, 0, 0);
            const std::vector<std::string> filters = filterLines();
            SetDlgItemText(dialog, kInfoText,
                           at < 0 || static_cast<std::size_t>(at) >= filters.size()
                               ? "No Viewer Selected"
                               : filterDescription(filters[static_cast<std::size_t>(at)]).c_str());
            return 1;
        }
        case kRebuild:
            ShowWindow(GetDlgItem(dialog, kInfoList), SW_HIDE);
            SetDlgItemText(dialog, kInfoGroup, "Rebuilding viewer info...");
            ModuleFilterAccess().rebuild([&](const char* what) { SetDlgItemText(dialog, kInfoText, what); });
            fillInfoList(dialog);
            ShowWindow(GetDlgItem(dialog, kInfoList), SW_SHOW);
            SetDlgItemText(dialog, kInfoGroup, "Extended Information");
            SetDlgItemText(dialog, kInfoText, "Select a viewer");
            return 1;
        case kInfoOk:
        case kCancel:
            EndDialog(dialog, 1);
            return 1;
        default:
            return 0;
    }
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

int selectPrinter(ViewContext& v, HWND owner) {
    PrinterDialogState s{&v, listedPrinters(v)};
    if (DialogBoxParam(module().instance, printerDialogTemplate(), owner, printerDialogProc,
                       reinterpret_cast<LPARAM>(&s)) != 1 ||
        s.chosen < 0)
        return 0;
    const PrinterChoice& c = s.choices[static_cast<std::size_t>(s.chosen)];
    // The new context first: a printer that cannot be made leaves the old one in place.
    const HDC ic = CreateIC(c.driver.c_str(), c.device.c_str(), c.port.c_str(), nullptr);
    if (!ic) return 0;
    if (v.printerIC) DeleteDC(v.printerIC);
    v.printerIC = ic;
    v.driver = c.driver;
    v.device = c.device;
    v.port = c.port;
    SetMapMode(ic, MM_TWIPS);
    v.printer = measurePrinter(ic, v.options);
    Module& m = module();
    m.driver = c.driver;
    m.device = c.device;
    m.port = c.port;
    m.printerAvailable = true;
    return 1;
}

BOOL viewInfoDialog(HWND owner) {
    if (!module().store) return 0;
    DialogBoxParam(module().instance, viewInfoDialogTemplate(), owner, viewInfoProc, 0);
    return 1;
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
