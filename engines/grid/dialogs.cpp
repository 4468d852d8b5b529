// The option dialogs of the grid engines, as constant tables: the display options (gridlines on screen), the
// print options (gridlines and headings on paper) and the clipboard options (the formats and the font of
// copied data). They edit the module's option block in place; the view window stores it later.
#include <cstring>

#include "engines/grid/engine.h"
#include "platform/user/dialog.h"
#include "services/utility/utility.h"

namespace vistrel::grid {
namespace {

// kRtfBox and kAmiBox appear again as plain 122 and 126 in kFormatBoxes, so a change to either id
// has to be made in both places.
enum : WORD {
    kOk = 1,
    kCancel = 2,
    kHelp = 3,
    kShowGridlinesBox = 104,
    kPrintHeadingsBox = 128,
    kPrintGridlinesBox = 129,
    kFaceList = 112,
    kSizeList = 114,
    kRtfBox = 122,
    kAmiBox = 126,
    kIncludeHeadingsBox = 110,
};

// Ties a check box to its bit in GridOptions::formats. initClipboard and confirmClipboard both
// walk the table, so a new format needs a row here and a box with the same id in the clipboard
// items.
struct BoxBit {
    WORD box;
    WORD bit;
};
// On OK the formats word is rebuilt from zero out of these rows, so a bit without a row here is
// lost.
constexpr BoxBit kFormatBoxes[] = {{117, kCopyText},     {122, kCopyRtf},   {126, kCopyAmi},   {118, kCopyAmiOld},
                                   {123, kCopyProWrite}, {120, kCopyWsWin}, {125, kCopyLegacy}};
// The three layout buttons of each of the two formats that have them, for layouts 1, 2 and 3.
constexpr WORD kRtfLayoutButtons[] = {106, 107, 108};
// The position gives the layout, not the size of the id: 127 is layout 1, 111 is layout 2 and 116
// is layout 3.
constexpr WORD kAmiLayoutButtons[] = {127, 111, 116};

// These boxes toggle themselves, so the procedures need to read them only when the dialog is
// confirmed.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Not the automatic kind: Windows leaves the marks alone on a click, and clipboardProc moves them
// within the group itself.
constexpr DWORD kRadio = BS_RADIOBUTTON | WS_TABSTOP;
// Owner-drawn lists make the dialog receive WM_MEASUREITEM and WM_DRAWITEM, and WM_COMPAREITEM for
// the sorted face list; clipboardProc passes all three to fontcombos.
constexpr DWORD kList = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The argument is the left edge of the button column. WS_GROUP on OK ends the group of the
// controls before it, so the arrow keys do not run from them into the buttons.
#define GRID_BUTTONS(x)                                                             \
    {"BUTTON", "OK", kOk, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, x, 6, 50, 14},  \
        {"BUTTON", "Cancel", kCancel, BS_PUSHBUTTON | WS_TABSTOP, x, 24, 50, 14}, { \
        "BUTTON", "Help", kHelp, BS_PUSHBUTTON | WS_TABSTOP, x, 42, 50, 14          \
    }

constexpr DialogItem kDisplayItems[] = {
    {"BUTTON", "Show gridlines", kShowGridlinesBox, kCheck | WS_GROUP, 10, 10, 110, 10},
    GRID_BUTTONS(130),
};

// The doubled ampersand shows as a single one; alone it would underline the next character as a
// shortcut key.
constexpr DialogItem kSheetPrintItems[] = {
    {"BUTTON", "Print gridlines", kPrintGridlinesBox, kCheck | WS_GROUP, 10, 10, 130, 10},
    {"BUTTON", "Print row && column headings", kPrintHeadingsBox, kCheck, 10, 24, 130, 10},
    GRID_BUTTONS(150),
};

constexpr DialogItem kDatabasePrintItems[] = {
    {"BUTTON", "Print gridlines", kPrintGridlinesBox, kCheck | WS_GROUP, 10, 10, 130, 10},
    {"BUTTON", "Print field headings", kPrintHeadingsBox, kCheck, 10, 24, 130, 10},
    GRID_BUTTONS(150),
};

// WS_GROUP on the first button of each layout trio and on the box after it keeps the arrow keys
// inside one trio. The list ends without a comma, so the table that uses it supplies one.
#define GRID_CLIPBOARD_ITEMS                                                                         \
    {"BUTTON", "Clipboard output formats", 102, BS_GROUPBOX, 6, 4, 170, 162},                        \
        {"BUTTON", "Text", 117, kCheck | WS_GROUP, 12, 16, 150, 10},                                 \
        {"BUTTON", "Rich Text Format", kRtfBox, kCheck, 12, 28, 150, 10},                            \
        {"BUTTON", "using tabs", 106, kRadio | WS_GROUP, 24, 39, 140, 10},                           \
        {"BUTTON", "using optimized tabs", 107, kRadio, 24, 49, 140, 10},                            \
        {"BUTTON", "using table", 108, kRadio, 24, 59, 140, 10},                                     \
        {"BUTTON", "Ami Text Format (Ami 2.0 && 3.0)", kAmiBox, kCheck | WS_GROUP, 12, 71, 160, 10}, \
        {"BUTTON", "using tabs", 127, kRadio | WS_GROUP, 24, 82, 140, 10},                           \
        {"BUTTON", "using optimized tabs", 111, kRadio, 24, 92, 140, 10},                            \
        {"BUTTON", "using table", 116, kRadio, 24, 102, 140, 10},                                    \
        {"BUTTON", "Am\xED Text Format (Ami 1.2)", 118, kCheck | WS_GROUP, 12, 114, 160, 10},        \
        {"BUTTON", "Professional Write Plus", 123, kCheck, 12, 126, 150, 10},                        \
        {"BUTTON", "WordStar for Windows", 120, kCheck, 12, 138, 150, 10},                           \
        {"BUTTON", "Legacy", 125, kCheck, 12, 150, 150, 10},                                         \
        {"BUTTON", "Clipboard output font", 101, BS_GROUPBOX, 182, 4, 130, 40},                      \
        {"STATIC", "Face", 113, SS_LEFT, 188, 15, 80, 8},                                            \
        {"COMBOBOX", "", kFaceList, kList | CBS_SORT | WS_GROUP, 188, 25, 80, 80},                   \
        {"STATIC", "Size", 115, SS_LEFT, 274, 15, 32, 8}, {                                          \
        "COMBOBOX", "", kSizeList, kList, 274, 25, 32, 80                                            \
    }

constexpr DialogItem kSheetClipboardItems[] = {GRID_CLIPBOARD_ITEMS, GRID_BUTTONS(320)};
// Only this table has kIncludeHeadingsBox. The code that fills and reads that box first tests
// clipboardOptions for null.
constexpr DialogItem kDatabaseClipboardItems[] = {
    GRID_CLIPBOARD_ITEMS,
    {"BUTTON", "Clipboard options", 105, BS_GROUPBOX, 182, 50, 130, 26},
    {"BUTTON", "Include field headings", kIncludeHeadingsBox, kCheck | WS_GROUP, 188, 61, 118, 10},
    GRID_BUTTONS(320),
};

#undef GRID_CLIPBOARD_ITEMS
#undef GRID_BUTTONS

// The dialog procedures are free functions without an object, so what they must remember between
// messages hangs on the window as properties.
constexpr char kPolicyProp[] = "policy";
constexpr char kDeviceProp[] = "device";

// Null before init has run and after commonCommand has removed the property. Messages can arrive
// at both times, which is why the procedures test the result before they use it.
const GridPolicy* policyOf(HWND dialog) {
    return reinterpret_cast<const GridPolicy*>(GetProp(dialog, kPolicyProp));
}

// Centres on the whole screen, not on the owner: a dialog 300 pixels wide on a 640 pixel screen
// starts at (640 - 300) / 2 = 170. SWP_NOSIZE makes the two zero sizes count for nothing.
void centre(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
    SetWindowPos(dialog, HWND{}, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Has to come first at WM_INITDIALOG, because the code after it reads the options through policyOf
// without a null test. Only the address is kept, so the policy must outlive the dialog.
void init(HWND dialog, LPARAM policy) {
    SetProp(dialog, kPolicyProp, policy);
    centre(dialog);
}

// The buttons and the help shared by the three dialogs; true when the command was one of them.
bool commonCommand(HWND dialog, WORD id, WORD helpTopic, const std::function<void()>& confirm) {
    switch (id) {
        case kOk:
            // Runs while the controls can still be read and the policy is still attached. The 1 or
            // 0 given to EndDialog becomes the result of DialogBoxParam and so of
            // runOptionsDialog.
            confirm();
            RemoveProp(dialog, kPolicyProp);
            EndDialog(dialog, 1);
            return true;
        case kCancel:
            RemoveProp(dialog, kPolicyProp);
            EndDialog(dialog, 0);
            return true;
        case kHelp:
            // Help leaves the dialog open and its property in place.
            UTHELP(helpTopic, dialog);
            return true;
        default:
            return false;
    }
}

BOOL displayProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        init(dialog, lParam);
        CheckDlgButton(dialog, kShowGridlinesBox, (policyOf(dialog)->options().displayFlags & kShowGridlines) ? 1 : 0);
        return 1;
    }
    const GridPolicy* p = policyOf(dialog);
    if (message != WM_COMMAND || !p) return 0;
    return commonCommand(dialog, LOWORD(wParam), p->displayHelp, [&] {
        // Replaces the whole word, so any other bit in displayFlags is cleared on OK.
        p->options().displayFlags = IsDlgButtonChecked(dialog, kShowGridlinesBox) ? kShowGridlines : 0;
    });
}

BOOL printProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        init(dialog, lParam);
        const WORD flags = policyOf(dialog)->options().printFlags;
        CheckDlgButton(dialog, kPrintGridlinesBox, (flags & kPrintGridlines) ? 1 : 0);
        CheckDlgButton(dialog, kPrintHeadingsBox, (flags & kPrintHeadings) ? 1 : 0);
        return 1;
    }
    const GridPolicy* p = policyOf(dialog);
    if (message != WM_COMMAND || !p) return 0;
    return commonCommand(dialog, LOWORD(wParam), p->printHelp, [&] {
        p->options().printFlags =
            static_cast<WORD>((IsDlgButtonChecked(dialog, kPrintGridlinesBox) ? kPrintGridlines : 0) |
                              (IsDlgButtonChecked(dialog, kPrintHeadingsBox) ? kPrintHeadings : 0));
    });
}

// The layout buttons behave as radio buttons, and are greyed while their format is not chosen.
void checkLayout(HWND dialog, const WORD (&buttons)[3], WORD layout) {
    // Layout 2 checks buttons[1] and clears the other two; a layout outside 1 to 3 leaves all
    // three clear.
    for (WORD k = 0; k < 3; ++k) CheckDlgButton(dialog, buttons[k], layout == k + 1 ? 1 : 0);
}
// Greying does not touch the marks, so the chosen layout is still read on OK while its format is
// switched off, and is there again when the format comes back.
void enableLayout(HWND dialog, const WORD (&buttons)[3], bool on) {
    for (const WORD b : buttons) EnableWindow(GetDlgItem(dialog, b), on);
}
// When no button is checked the layout keeps its former value.
void readLayout(HWND dialog, const WORD (&buttons)[3], WORD& layout) {
    for (WORD k = 0; k < 3; ++k)
        if (IsDlgButtonChecked(dialog, buttons[k])) layout = static_cast<WORD>(k + 1);
}

void initClipboard(HWND dialog, const GridOptions& o) {
    for (const BoxBit& b : kFormatBoxes) CheckDlgButton(dialog, b.box, (o.formats & b.bit) ? 1 : 0);
    checkLayout(dialog, kRtfLayoutButtons, o.rtfLayout);
    checkLayout(dialog, kAmiLayoutButtons, o.amiLayout);
    enableLayout(dialog, kRtfLayoutButtons, o.formats & kCopyRtf);
    enableLayout(dialog, kAmiLayoutButtons, o.formats & kCopyAmi);
    if (o.clipboardOptions)
        CheckDlgButton(dialog, kIncludeHeadingsBox, (*o.clipboardOptions & kIncludeHeadings) ? 1 : 0);
    // The device context is held for as long as the dialog is open. Its handle is kept as a
    // property so that releaseClipboard can give it back from a later message.
    const HDC dc = GetDC(dialog);
    SetProp(dialog, kDeviceProp, dc.value());
    fontcombos::init(GetDlgItem(dialog, kFaceList), GetDlgItem(dialog, kSizeList), o.face, o.points, dc);
}

// Has to run before releaseClipboard, since the face and size are asked of fontcombos. The
// parameter is a copy, but its members reach into the module's option block, so the assignments
// change the block itself.
void confirmClipboard(HWND dialog, GridOptions o) {
    WORD formats = 0;
    for (const BoxBit& b : kFormatBoxes)
        if (IsDlgButtonChecked(dialog, b.box)) formats |= b.bit;
    o.formats = formats;
    readLayout(dialog, kRtfLayoutButtons, o.rtfLayout);
    readLayout(dialog, kAmiLayoutButtons, o.amiLayout);
    if (o.clipboardOptions)
        *o.clipboardOptions = IsDlgButtonChecked(dialog, kIncludeHeadingsBox) ? kIncludeHeadings : 0;
    fontcombos::selection(o.face, &o.points);
    // Forces an end to the name before fontInfo reads it as a string, even if the selection filled
    // the whole array.
    o.face[sizeof o.face - 1] = 0;
    fontcombos::fontInfo(HDC{}, o.face, o.points, &o.font);
}

void releaseClipboard(HWND dialog) {
    fontcombos::release();
    // RemoveProp returns the stored handle as it takes the property off, so one call both reads
    // and clears it. fontcombos is released first, as it was given this context at the start.
    ReleaseDC(dialog, HDC{static_cast<WORD>(RemoveProp(dialog, kDeviceProp))});
}

BOOL clipboardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            init(dialog, lParam);
            initClipboard(dialog, policyOf(dialog)->options());
            return 1;
        // Windows sends this while it creates the lists, before WM_INITDIALOG, so it must be
        // answered without the policy.
        case WM_MEASUREITEM: {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (!item || (item->CtlID != kFaceList && item->CtlID != kSizeList)) return 0;
            fontcombos::measureItem(dialog, item);
            return 1;
        }
        case WM_DRAWITEM:
            return fontcombos::drawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? 1 : 0;
        case WM_COMPAREITEM: {
            int order = 0;
            // A dialog procedure returns the result of WM_COMPAREITEM directly, so the order
            // itself goes back; 0 also serves when fontcombos does not take the item.
            return fontcombos::compareItem(reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam), &order) ? order : 0;
        }
        case WM_COMMAND:
            break;
        default:
            return 0;
    }
    const GridPolicy* p = policyOf(dialog);
    // fontcombos sees every command first, and what it takes goes no further.
    if (!p || fontcombos::command(LOWORD(wParam), lParam)) return 0;
    const WORD id = LOWORD(wParam);
    // A click on 107 clears 106 and 108 and checks 107; the other format's trio is left alone.
    for (const auto* group : {&kRtfLayoutButtons, &kAmiLayoutButtons}) {
        for (const WORD b : *group) {
            if (b != id) continue;
            for (const WORD other : *group) CheckDlgButton(dialog, other, other == id ? 1 : 0);
            return 1;
        }
    }
    // The box has already toggled itself when the command arrives, so the state read here is the
    // new one.
    if (id == kRtfBox || id == kAmiBox) {
        enableLayout(dialog, id == kRtfBox ? kRtfLayoutButtons : kAmiLayoutButtons, IsDlgButtonChecked(dialog, id));
        return 1;
    }
    // Both ways out release the fonts and the device context, but OK must read the choices first.
    // commonCommand then gets an empty confirm and only closes the dialog.
    if (id == kOk || id == kCancel) {
        if (id == kOk) confirmClipboard(dialog, p->options());
        releaseClipboard(dialog);
    }
    return commonCommand(dialog, id, p->clipboardHelp, [] {}) ? 1 : 0;
}

}  // namespace

BOOL optionsDialogProc(const GridPolicy& policy, EngineDialog dialog, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam) {
    // Takes the place of the caller's value because init stores lParam as the policy's address.
    if (message == WM_INITDIALOG) lParam = reinterpret_cast<LPARAM>(&policy);
    switch (dialog) {
        case EngineDialog::Clipboard:
            return clipboardProc(window, message, wParam, lParam);
        case EngineDialog::Print:
            return printProc(window, message, wParam, lParam);
        case EngineDialog::Display:
            return displayProc(window, message, wParam, lParam);
        default:
            return 0;
    }
}

LRESULT runOptionsDialog(const GridPolicy& policy, const EngineOptionBlock& request) {
    const bool sheet = policy.model == ModelKind::Cells;
    // The template is a local, which is enough because DialogBoxParam returns only after the
    // dialog has ended. The procedure is named directly here, so the policy travels as the last
    // argument.
    const auto run = [&](const char* caption, std::span<const DialogItem> items, short cx, short cy, DLGPROC proc) {
        const DialogTemplate dialog{caption, kDialogStyle, 0, 0, cx, cy, nullptr, 8, items};
        return DialogBoxParam(HINSTANCE{}, dialog, request.owner, proc, reinterpret_cast<LPARAM>(&policy));
    };
    switch (request.dialog) {
        case EngineDialog::Clipboard:
            // The two tables are arrays of different lengths and cannot be the two arms of one
            // conditional, hence two calls; the print case converts both to spans instead.
            return sheet ? run(policy.clipboardCaption, kSheetClipboardItems, 378, 172, clipboardProc)
                         : run(policy.clipboardCaption, kDatabaseClipboardItems, 378, 172, clipboardProc);
        case EngineDialog::Print:
            return run(policy.printCaption,
                       sheet ? std::span<const DialogItem>(kSheetPrintItems)
                             : std::span<const DialogItem>(kDatabasePrintItems),
                       208, 62, printProc);
        case EngineDialog::Display:
            return run(policy.displayCaption, kDisplayItems, 188, 62, displayProc);
        default:
            return 0;
    }
}

}  // namespace vistrel::grid
