// Printer selection: the printers that WIN.INI's [devices] section lists, one entry for every port of each
// device, and the choice of one as the view's printer and the default of views made later.
#include <strings.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/viewwindow/dialogs.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "services/utility/utility.h"

namespace vistrel::view {
namespace {

enum : WORD { kOk = 1, kCancel = 2, kHelp = 3, kPrinterList = 100, kSetup = 102 };

constexpr char kDevicesSection[] = "devices";

// One listed printer: the driver module ("%s.DRV"), the device name and the port.
struct PrinterChoice {
    std::string driver, device, port;
    std::string shown() const { return device + " (" + driver + ") on " + port; }
    bool operator==(const PrinterChoice&) const = default;
};

std::vector<std::string> splitAtCommas(std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        std::string_view part = text.substr(from, comma == std::string_view::npos ? comma : comma - from);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        parts.emplace_back(part);
        if (comma == std::string_view::npos) return parts;
        from = comma + 1;
    }
}

// Each device key's value is its driver and then any number of ports; a port "None" is no printer.
std::vector<PrinterChoice> devicesOf(const std::string& keys) {
    std::vector<PrinterChoice> list;
    for (std::size_t from = 0; from < keys.size();) {
        const std::size_t end = keys.find('\0', from);
        const std::string device = keys.substr(from, end - from);
        from = end == std::string::npos ? keys.size() : end + 1;
        const std::vector<std::string> value = splitAtCommas(GetProfileString(kDevicesSection, device, "ERROR"));
        for (std::size_t k = 1; k < value.size(); ++k) {
            if (value[k].empty() || strcasecmp(value[k].c_str(), "None") == 0) continue;
            list.push_back({value[0], device, value[k]});
        }
    }
    return list;
}

bool winIniExists() {
    OFSTRUCT reopen{};
    return static_cast<bool>(OpenFile(GetWindowsDirectory() + "WIN.INI", &reopen, OF_EXIST));
}

// The printers WIN.INI lists, or none when it lists no device at all. Without a WIN.INI the built-in PDF
// printer is the one printer, so that printing works from the start.
std::optional<std::vector<PrinterChoice>> listedPrinters() {
    if (!winIniExists()) return std::vector<PrinterChoice>{{"PDF", "PDF", "PDF:"}};
    const std::string devices = GetProfileKeys(kDevicesSection);
    if (devices.empty()) return std::nullopt;
    return devicesOf(devices);
}

struct PrinterDialogState {
    PrinterChoice current;
    std::vector<PrinterChoice> choices;  // in the order of the visible list
    int chosen = -1;
};

void enableChoice(HWND dialog, bool enable) {
    EnableWindow(GetDlgItem(dialog, kOk), enable);
    EnableWindow(GetDlgItem(dialog, kSetup), enable);
}

// Fills the list afresh from WIN.INI and selects the current printer; false when WIN.INI lists no device.
bool fillPrinters(HWND dialog, PrinterDialogState& s) {
    SendDlgItemMessage(dialog, kPrinterList, LB_RESETCONTENT, 0, 0);
    auto listed = listedPrinters();
    if (!listed) {
        MessageBox(dialog, "There are no printers listed in WIN.INI", "SelectPrinter", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    s.choices = std::move(*listed);
    int current = -1;
    for (std::size_t i = 0; i < s.choices.size(); ++i) {
        const std::string shown = s.choices[i].shown();
        SendDlgItemMessage(dialog, kPrinterList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        if (current < 0 && s.choices[i] == s.current) current = static_cast<int>(i);
    }
    SendDlgItemMessage(dialog, kPrinterList, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
    enableChoice(dialog, current >= 0);
    return true;
}

void runDriverSetup(HWND dialog, const PrinterChoice& c) {
    const HINSTANCE driver = LoadLibrary(c.driver + ".DRV");
    if (!driver) {
        MessageBox(dialog, "Could not load Device Driver", "Select Printer", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    using DeviceMode = void (*)(HWND, HINSTANCE, const char*, const char*);
    if (const auto setup = reinterpret_cast<DeviceMode>(GetProcAddress(driver, WORD{13})))
        setup(dialog, driver, c.device.c_str(), c.port.c_str());
    FreeLibrary(driver);
}

bool isDevicesChange(LPARAM section) {
    return !section || strcasecmp(reinterpret_cast<const char*>(section), kDevicesSection) == 0;
}

BOOL printerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<PrinterDialogState*>(GetProp(dialog, "printer"));
    if (message == WM_INITDIALOG) {
        s = reinterpret_cast<PrinterDialogState*>(lParam);
        SetProp(dialog, "printer", lParam);
        if (!fillPrinters(dialog, *s)) EndDialog(dialog, -1);
        return 1;
    }
    if (!s) return 0;
    if (message == WM_WININICHANGE) {
        if (isDevicesChange(lParam) && !fillPrinters(dialog, *s)) EndDialog(dialog, -1);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    const auto selected = static_cast<int>(SendDlgItemMessage(dialog, kPrinterList, LB_GETCURSEL, 0, 0));
    const bool valid = selected >= 0 && static_cast<std::size_t>(selected) < s->choices.size();
    switch (LOWORD(wParam)) {
        case kPrinterList:
            enableChoice(dialog, valid);
            if (HIWORD(static_cast<DWORD>(lParam)) != LBN_DBLCLK) return 1;
            [[fallthrough]];
        case kOk:
            if (!valid) {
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
        case kSetup:
            if (valid) runDriverSetup(dialog, s->choices[static_cast<std::size_t>(selected)]);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

int selectPrinter(ViewContext& v, HWND owner) {
    PrinterDialogState s{{v.driver, v.device, v.port}, {}};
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

}  // namespace vistrel::view
