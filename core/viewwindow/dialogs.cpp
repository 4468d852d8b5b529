// The view window's own dialogs, each a constant table: display options, print options with their spin
// buttons and page sample, find, the print dialog and its status dialog, printer selection, and the view-info
// dialog that lists the installed filters. Around each, the task's other windows are disabled.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/filteraccess/filter_access.h"
#include "core/viewwindow/dialogs.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/user/dialog.h"
#include "services/fontcombos/font_combos.h"
#include "services/utility/utility.h"

namespace vistrel::view {
namespace {

// Lays out the view window's dialogs and runs three of them: display options, print options and
// find. Each run function passes its record as the dialog's parameter; the procedure keeps the
// pointer in a window property and writes the controls back to the record only on OK. After OK the
// two option dialogs update the view's fonts and hand the options to storeDefaults. Both share the
// single font choice held by fontcombos, which is filled at WM_INITDIALOG and released when the
// dialog ends. The other templates are only handed out by reference, and TaskWindowsDisabled
// brackets a dialog by disabling the task's windows.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
// WS_GROUP starts a new group and ends the one before. The arrow keys move within a group, and an
// automatic radio button clears only the others of its own group.
constexpr DWORD kGroup = WS_GROUP | WS_TABSTOP;
constexpr DWORD kSizeList = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP;
// A sorted owner-drawn combo without CBS_HASSTRINGS asks its dialog for the order by
// WM_COMPAREITEM, which fontComboMessage answers. The size list is unsorted and keeps the order in
// which it was filled.
constexpr DWORD kFaceList = kSizeList | CBS_SORT;

// Controls.
enum : WORD {
    // Ids need to be unique only within one dialog: 111 is the ASCII viewer button, the printer's
    // name and the view-info OK button, each in a different template.
    kOk = 1,
    kCancel = 2,
    kHelp = 3,
    kMore = 4,
    kFaceCombo = 112,
    kSizeCombo = 114,
    kAsciiViewer = 111,
    kHexViewer = 116,
    kDoNotView = 120,
    kPrintHeader = 102,
    kTopField = 501,
    kBottomField = 506,
    kLeftField = 507,
    kRightField = 508,
    // The spin buttons run from 510 to 513 for top, bottom, left and right. Subtracting kTopSpin
    // gives the index into MarginEdit::margins, so the ids must stay consecutive and in that
    // order.
    kTopSpin = 510,
    kRightSpin = 513,
    kSample = 514,
    kFindText = 103,
    kMatchCase = 105,
    kForward = 106,
    kBackward = 107,
    kWhole = 108,
    kSelectionOnly = 109,
    kOptionsButton = 110,
    kPrinterText = 111,
    kPrinterButton = 104,
    kDocumentName = 302,
    kPrinterList = 100,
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

// The three viewer buttons form one group: the first carries kGroup, the next two do not, and OK
// closes it by starting another. Each label stands right before its combo, so that its underlined
// letter moves the focus there.
constexpr DialogItem kDisplayItems[] = {
    {"BUTTON", "Default font", 101, BS_GROUPBOX, 6, 4, 150, 50},
    {"STATIC", "&Face", 113, SS_LEFT, 12, 18, 40, 8},
    {"COMBOBOX", "", kFaceCombo, kFaceList, 12, 28, 90, 80},
    {"STATIC", "&Size", 115, SS_LEFT, 108, 18, 40, 8},
    {"COMBOBOX", "", kSizeCombo, kSizeList, 108, 28, 40, 80},
    {"BUTTON", "View unknown files with", 110, BS_GROUPBOX, 6, 58, 150, 52},
    {"BUTTON", "&ASCII viewer", kAsciiViewer, BS_AUTORADIOBUTTON | kGroup, 12, 70, 130, 10},
    {"BUTTON", "&HEX viewer", kHexViewer, BS_AUTORADIOBUTTON, 12, 82, 130, 10},
    {"BUTTON", "Do &not view", kDoNotView, BS_AUTORADIOBUTTON, 12, 94, 130, 10},
    {"BUTTON", "OK", kOk, BS_DEFPUSHBUTTON | kGroup, 164, 6, 50, 14},
    {"BUTTON", "Cancel", kCancel, BS_PUSHBUTTON | WS_TABSTOP, 164, 24, 50, 14},
    {"BUTTON", "&Help", kHelp, BS_PUSHBUTTON | WS_TABSTOP, 164, 42, 50, 14},
    {"BUTTON", "&More...", kMore, BS_PUSHBUTTON | WS_TABSTOP, 164, 60, 50, 14},
};
constexpr DialogTemplate kDisplayDialog{
    "Display options - General", kDialogStyle, 0, 0, 222, 116, nullptr, 8, kDisplayItems};

// The margin fields are read-only, so a margin changes only through the TEVMUS control beside it.
// The kSample group box is an empty frame, and drawSample paints the page inside it.
constexpr DialogItem kPrintOptionItems[] = {
    {"BUTTON", "Default font", 103, BS_GROUPBOX, 6, 4, 150, 50},
    {"STATIC", "&Face", 113, SS_LEFT, 12, 18, 40, 8},
    {"COMBOBOX", "", kFaceCombo, kFaceList, 12, 28, 90, 80},
    {"STATIC", "&Size", 115, SS_LEFT, 108, 18, 40, 8},
    {"COMBOBOX", "", kSizeCombo, kSizeList, 108, 28, 40, 80},
    {"BUTTON", "Page layout", 509, BS_GROUPBOX, 6, 58, 150, 86},
    {"STATIC", "Top:", 502, SS_LEFT, 12, 72, 34, 8},
    {"EDIT", "", kTopField, ES_LEFT | ES_READONLY | WS_BORDER, 48, 70, 36, 12},
    {"TEVMUS", "", kTopSpin, WS_TABSTOP, 86, 70, 10, 12},
    {"STATIC", "Bottom:", 503, SS_LEFT, 12, 88, 34, 8},
    {"EDIT", "", kBottomField, ES_LEFT | ES_READONLY | WS_BORDER, 48, 86, 36, 12},
    {"TEVMUS", "", 511, WS_TABSTOP, 86, 86, 10, 12},
    {"STATIC", "Left:", 504, SS_LEFT, 12, 104, 34, 8},
    {"EDIT", "", kLeftField, ES_LEFT | ES_READONLY | WS_BORDER, 48, 102, 36, 12},
    {"TEVMUS", "", 512, WS_TABSTOP, 86, 102, 10, 12},
    {"STATIC", "Right:", 505, SS_LEFT, 12, 120, 34, 8},
    {"EDIT", "", kRightField, ES_LEFT | ES_READONLY | WS_BORDER, 48, 118, 36, 12},
    {"TEVMUS", "", kRightSpin, WS_TABSTOP, 86, 118, 10, 12},
    {"BUTTON", "", kSample, BS_GROUPBOX, 102, 64, 50, 76},
    {"BUTTON", "Print &header", kPrintHeader, BS_AUTOCHECKBOX | kGroup, 6, 150, 100, 10},
    {"BUTTON", "OK", kOk, BS_DEFPUSHBUTTON | kGroup, 164, 6, 50, 14},
    {"BUTTON", "Cancel", kCancel, BS_PUSHBUTTON | WS_TABSTOP, 164, 24, 50, 14},
    {"BUTTON", "&Help", kHelp, BS_PUSHBUTTON | WS_TABSTOP, 164, 42, 50, 14},
    {"BUTTON", "&More...", kMore, BS_PUSHBUTTON | WS_TABSTOP, 164, 60, 50, 14},
};
constexpr DialogTemplate kPrintOptionsDialog{"Print options - General", kDialogStyle, 0, 0, 222, 166, nullptr, 8,
                                             kPrintOptionItems};

// The direction buttons have a group of their own, closed by the kGroup of the Find button. That
// button has the id kOk, so findProc treats it as OK.
constexpr DialogItem kFindItems[] = {
    {"STATIC", "Fi&nd what:", 104, SS_LEFT, 6, 8, 40, 8},
    {"EDIT", "", kFindText, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 48, 6, 112, 12},
    {"BUTTON", "Match &case", kMatchCase, BS_AUTOCHECKBOX | kGroup, 6, 26, 70, 10},
    {"BUTTON", "Direction", 108, BS_GROUPBOX, 80, 22, 80, 36},
    {"BUTTON", "F&orward", kForward, BS_AUTORADIOBUTTON | kGroup, 86, 32, 66, 10},
    {"BUTTON", "&Backward", kBackward, BS_AUTORADIOBUTTON, 86, 44, 66, 10},
    {"BUTTON", "&Find", kOk, BS_DEFPUSHBUTTON | kGroup, 168, 6, 50, 14},
    {"BUTTON", "&Cancel", kCancel, BS_PUSHBUTTON | WS_TABSTOP, 168, 24, 50, 14},
};
constexpr DialogTemplate kFindDialog{"Find", kDialogStyle, 0, 0, 226, 64, nullptr, 8, kFindItems};

// SS_NOPREFIX on the document and printer names shows an ampersand in them as it is, instead of
// underlining the next letter.
constexpr DialogItem kPrintItems[] = {
    {"STATIC", "Document:", 301, SS_LEFT, 6, 6, 40, 8},
    {"STATIC", "", kDocumentName, SS_LEFT | SS_NOPREFIX, 48, 6, 120, 8},
    {"STATIC", "Printer:", 303, SS_LEFT, 6, 18, 40, 8},
    {"STATIC", "", kPrinterText, SS_LEFT | SS_NOPREFIX, 48, 18, 120, 8},
    {"BUTTON", "Print range", 107, BS_GROUPBOX, 6, 32, 162, 36},
    {"BUTTON", "Print &whole document", kWhole, BS_AUTORADIOBUTTON | kGroup, 12, 42, 150, 10},
    {"BUTTON", "Print current &selection only", kSelectionOnly, BS_AUTORADIOBUTTON, 12, 54, 150, 10},
    {"BUTTON", "Print", kOk, BS_DEFPUSHBUTTON | kGroup, 176, 6, 50, 14},
    {"BUTTON", "Cancel", kCancel, BS_PUSHBUTTON | WS_TABSTOP, 176, 24, 50, 14},
    {"BUTTON", "&Options...", kOptionsButton, BS_PUSHBUTTON | WS_TABSTOP, 176, 42, 50, 14},
    {"BUTTON", "&Printer...", kPrinterButton, BS_PUSHBUTTON | WS_TABSTOP, 176, 60, 50, 14},
    {"BUTTON", "&Help", kHelp, BS_PUSHBUTTON | WS_TABSTOP, 176, 78, 50, 14},
};
constexpr DialogTemplate kPrintDialog{"Print...", kDialogStyle, 0, 0, 234, 98, nullptr, 8, kPrintItems};

constexpr DialogItem kStatusItems[] = {
    {"STATIC", "Printing", kStatusLine, SS_CENTER, 6, 6, 148, 8},
    {"STATIC", "", kStatusFile, SS_CENTER | SS_NOPREFIX, 6, 18, 148, 8},
    {"STATIC", "", kStatusDevice, SS_CENTER | SS_NOPREFIX, 6, 30, 148, 8},
    {"STATIC", "", kStatusPort, SS_CENTER | SS_NOPREFIX, 6, 42, 148, 8},
    {"BUTTON", "Cancel", kStatusCancel, BS_DEFPUSHBUTTON | WS_TABSTOP, 55, 56, 50, 14},
};
// Without WS_SYSMENU the caption has no close box, which leaves the Cancel button, whose id is
// kStatusCancel and not kCancel.
constexpr DialogTemplate kStatusDialog{
    "Print...", WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER, 0, 0, 160, 76, nullptr, 8, kStatusItems};

constexpr DialogItem kPrinterItems[] = {
    {"STATIC", "&Printer:", 99, SS_LEFT, 6, 6, 150, 8},
    {"LISTBOX", "", kPrinterList, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 6, 16, 160, 60},
    {"BUTTON", "OK", kOk, BS_DEFPUSHBUTTON | kGroup, 174, 6, 50, 14},
    {"BUTTON", "Cancel", kCancel, BS_PUSHBUTTON | WS_TABSTOP, 174, 24, 50, 14},
    {"BUTTON", "&Setup...", 102, BS_PUSHBUTTON | WS_TABSTOP, 174, 42, 50, 14},
    {"BUTTON", "&Help", kHelp, BS_PUSHBUTTON | WS_TABSTOP, 174, 60, 50, 14},
};
constexpr DialogTemplate kPrinterDialog{"Print Setup", kDialogStyle, 0, 0, 232, 82, nullptr, 8, kPrinterItems};

// The list is owner-drawn with variable heights, so its dialog procedure must answer
// WM_MEASUREITEM and WM_DRAWITEM. OK has the id kInfoOk here, not kOk.
constexpr DialogItem kInfoItems[] = {
    {"LISTBOX", "", kInfoList, LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 6, 6, 150,
     110},
    {"BUTTON", "Extended Information", kInfoGroup, BS_GROUPBOX, 6, 120, 206, 44},
    {"STATIC", "Select a viewer", kInfoText, SS_LEFT | SS_NOPREFIX, 12, 132, 194, 28},
    {"BUTTON", "OK", kInfoOk, BS_DEFPUSHBUTTON | kGroup, 162, 6, 50, 14},
    {"BUTTON", "&Rebuild All", kRebuild, BS_PUSHBUTTON | WS_TABSTOP, 162, 24, 50, 14},
};
constexpr DialogTemplate kInfoDialog{"View information", kDialogStyle, 0, 0, 220, 170, nullptr, 8, kInfoItems};

// In twips, 1440 to the inch: a quarter of an inch for each click.
constexpr LONG kMarginStep = 360;

// The face and size combos, filled from the fonts of the device.
void fillFontCombos(HWND dialog, const char* face, int points, HDC device) {
    fontcombos::init(GetDlgItem(dialog, kFaceCombo), GetDlgItem(dialog, kSizeCombo), face, points, device);
}

// Must run before endOptionDialog, which releases the choice read here. The array is taken by
// reference so that sizeof gives its 32 bytes, and the last byte is forced to zero to end the
// name.
void readFontCombos(char (&face)[32], WORD& points) {
    fontcombos::selection(face, &points);
    face[sizeof face - 1] = 0;
}

// The owner-draw messages of the font combos, which come before WM_INITDIALOG too; true when handled, with
// the dialog's answer.
bool fontComboMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, BOOL& answer) {
    switch (message) {
        case WM_MEASUREITEM:
            fontcombos::measureItem(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            answer = 1;
            return true;
        case WM_DRAWITEM:
            answer = fontcombos::drawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? 1 : 0;
            return true;
        case WM_COMPAREITEM: {
            int order = 0;
            // An unanswered comparison is reported as not handled, so the dialog procedure goes on
            // with the message itself.
            if (!fontcombos::compareItem(reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam), &order)) return false;
            answer = order;
            return true;
        }
        case WM_COMMAND:
            // The answer counts only when the combos take the command; the ids of OK, Cancel and
            // the other buttons then reach the dialog procedure's own switch.
            answer = 1;
            return fontcombos::command(LOWORD(wParam), lParam);
        default:
            return false;
    }
}

void hideHelpAndMore(HWND dialog, const ViewContext& v, DWORD moreFlag) {
    if (v.optionFlags & TEVVW_OPT_NO_HELP) ShowWindow(GetDlgItem(dialog, kHelp), SW_HIDE);
    if (v.optionFlags & TEVVW_OPT_NO_DISPLAY_MORE) ShowWindow(GetDlgItem(dialog, kMore), SW_HIDE);
    // A negative index means no engine. More is then greyed, as it is when the engine lacks the
    // flag for this kind of dialog.
    const EngineEntry* e = v.engineIndex >= 0 ? &module().engines[v.engineIndex] : nullptr;
    EnableWindow(GetDlgItem(dialog, kMore), e && (e->flagsB & moreFlag) ? 1 : 0);
}

// An option dialog ends: its font choice is freed and the property that named its record goes.
BOOL endOptionDialog(HWND dialog, const char* property, int result) {
    // From here on the property lookup gives null, so the dialog procedures ignore commands that
    // still arrive. The result goes back through DialogBoxParam: 1 for OK, 0 for Cancel.
    fontcombos::release();
    RemoveProp(dialog, property);
    EndDialog(dialog, result);
    return 1;
}

bool engineMore(HWND dialog, const ViewContext& v, EngineDialog which) {
    // The block is a local, so the engine may use it only for the length of the call.
    EngineOptionBlock block{which, 0, dialog, module().store};
    return engineClassCall(v.engineProc, kEngineOptionsDialog, 0, reinterpret_cast<LPARAM>(&block)) != 0;
}

BOOL displayOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* v = reinterpret_cast<ViewContext*>(GetProp(dialog, "view"));
    // Comes before the test of v, since the combos must be measured while the property is not yet
    // set.
    if (BOOL answer = 0; fontComboMessage(dialog, message, wParam, lParam, answer)) return answer;
    if (message == WM_INITDIALOG) {
        v = reinterpret_cast<ViewContext*>(lParam);
        SetProp(dialog, "view", lParam);
        const int mode = v->options.unknownFileMode;
        // Modes other than 2 and 3 show as the ASCII viewer, and OK then stores them as 1.
        CheckRadioButton(dialog, kAsciiViewer, kDoNotView,
                         mode == 2   ? kHexViewer
                         : mode == 3 ? kDoNotView
                                     : kAsciiViewer);
        fillFontCombos(dialog, v->options.displayFace, v->options.displayPoints, v->screenIC);
        hideHelpAndMore(dialog, *v, kEngineAddsDisplayOptions);
        return 1;
    }
    if (message != WM_COMMAND || !v) return 0;
    switch (LOWORD(wParam)) {
        case kOk:
            v->options.unknownFileMode = IsDlgButtonChecked(dialog, kHexViewer)   ? 2
                                         : IsDlgButtonChecked(dialog, kDoNotView) ? 3
                                                                                  : 1;
            readFontCombos(v->options.displayFace, v->options.displayPoints);
            return endOptionDialog(dialog, "view", 1);
        case kCancel:
            return endOptionDialog(dialog, "view", 0);
        case kHelp:
            UTHELP(kHelpDisplayOptions, dialog);
            return 1;
        case kMore:
            // Once the engine's dialog has answered with nonzero, Cancel is greyed, and nothing
            // here enables it again.
            if (engineMore(dialog, *v, EngineDialog::Display)) EnableWindow(GetDlgItem(dialog, kCancel), 0);
            return 1;
        default:
            return 0;
    }
}

// The margins the print options dialog works on.
struct MarginEdit {
    ViewContext* view;
    // Working copies: spinning changes these, and the view's options take them over only on OK.
    // Entries 0 and 1 are one pair of opposite sides, 2 and 3 the other.
    LONG margins[4];  // top, bottom, left, right
};

void showMargin(HWND dialog, int which, LONG twips) {
    static constexpr WORD kFields[] = {kTopField, kBottomField, kLeftField, kRightField};
    char text[32];
    // Negative margins show as zero, which also keeps the unsigned arithmetic below from wrapping.
    const auto t = static_cast<unsigned long>(twips < 0 ? 0 : twips);
    // Whole inches, then hundredths, cut and not rounded: 1800 twips give 1.25in, 1512 give 1.05in
    // and 1000 give 0.69in.
    std::snprintf(text, sizeof text, "%lu.%2.2luin", t / 1440, (t % 1440) * 100 / 1440);
    SetDlgItemText(dialog, kFields[which], text);
}

void spinMargin(HWND dialog, MarginEdit& e, int which, WPARAM code) {
    const PrinterPage& page = e.view->printer.page;
    const LONG extent = which < 2 ? page.physicalHeight : page.physicalWidth;
    // Flipping the lowest bit finds the opposite side: top 0 and bottom 1, left 2 and right 3.
    const LONG opposite = e.margins[which ^ 1];
    LONG& m = e.margins[which];
    // Some room must remain between the two margins. On a page 15840 twips high with a bottom
    // margin of 1440, the top may grow while the new value stays below 14400.
    if (code == SB_LINEUP && m + kMarginStep < extent - opposite) m += kMarginStep;
    // A margin of 360 or less stays as it is, so a step never takes one to zero or below.
    if (code == SB_LINEDOWN && m > kMarginStep) m -= kMarginStep;
    showMargin(dialog, which, m);
}

// Paints with a DC of its own, because it is called after a spin click as well as for WM_PAINT.
void drawSample(HWND dialog, const MarginEdit& e) {
    RECT area;
    GetWindowRect(GetDlgItem(dialog, kSample), &area);
    POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
    // GetWindowRect gives screen coordinates, while the dialog's DC draws in client coordinates.
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    // The inset keeps the drawing off the group box's frame, with more room at the top.
    area = RECT{corners[0].x + 6, corners[0].y + 20, corners[1].x - 6, corners[1].y - 6};
    const PrinterPage& p = e.view->printer.page;
    // Guards the divisions by the page size below, and an area left empty by the inset.
    if (p.physicalWidth <= 0 || p.physicalHeight <= 0 || area.right <= area.left || area.bottom <= area.top) return;
    const long w = area.right - area.left, h = area.bottom - area.top;
    // The page kept in its aspect, as large as fits, centred.
    long pw = w, ph = w * p.physicalHeight / p.physicalWidth;
    if (ph > h) {
        ph = h;
        pw = h * p.physicalWidth / p.physicalHeight;
    }
    const long x0 = area.left + (w - pw) / 2, y0 = area.top + (h - ph) / 2;
    // Both turn a distance from the page's corner in twips into a client pixel. They multiply
    // before dividing, as the scale itself would be cut to zero.
    const auto sx = [&](long twips) { return static_cast<int>(x0 + twips * pw / p.physicalWidth); };
    const auto sy = [&](long twips) { return static_cast<int>(y0 + twips * ph / p.physicalHeight); };
    const HDC dc = GetDC(dialog);
    const HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    const RECT sheet{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x0 + pw),
                     static_cast<LONG>(y0 + ph)};
    // Each layer covers the one before: the grey sheet, the printable part in the window colour,
    // then the margin frame. Another order would hide the frame or the unprintable border.
    FillRect(dc, &sheet, grey);
    FrameRect(dc, &sheet, HBRUSH{COLOR_WINDOWFRAME + 1});
    const RECT printable{sx(p.offsetX), sy(p.offsetY), sx(p.physicalWidth - p.unprintableRight),
                         sy(p.physicalHeight - p.unprintableBottom)};
    // A system colour index plus one stands in for a brush here and must not be deleted; only the
    // two brushes created above and below are.
    FillRect(dc, &printable, HBRUSH{COLOR_WINDOW + 1});
    const HBRUSH mid = CreateSolidBrush(RGB(128, 128, 128));
    const RECT margins{sx(e.margins[2]), sy(e.margins[0]), sx(p.physicalWidth - e.margins[3]),
                       sy(p.physicalHeight - e.margins[1])};
    FrameRect(dc, &margins, mid);
    DeleteObject(mid);
    DeleteObject(grey);
    ReleaseDC(dialog, dc);
}

BOOL printOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* e = reinterpret_cast<MarginEdit*>(GetProp(dialog, "margins"));
    if (BOOL answer = 0; fontComboMessage(dialog, message, wParam, lParam, answer)) return answer;
    switch (message) {
        case WM_INITDIALOG: {
            e = reinterpret_cast<MarginEdit*>(lParam);
            // Messages that arrive before this find a null pointer, hence the tests of e in the
            // other cases.
            SetProp(dialog, "margins", lParam);
            const ViewOptions& o = e->view->options;
            // The fonts come from the printer when there is one, else from the screen.
            fillFontCombos(dialog, o.printFace, o.printPoints,
                           e->view->printerIC ? e->view->printerIC : e->view->screenIC);
            CheckDlgButton(dialog, kPrintHeader, o.printHeader ? 1 : 0);
            for (int i = 0; i < 4; ++i) showMargin(dialog, i, e->margins[i]);
            hideHelpAndMore(dialog, *e->view, kEngineAddsPrintOptions);
            return 1;
        }
        case WM_VSCROLL: {
            // The high word of lParam names the control that sent the message, and wParam holds
            // the scroll code. Messages from other controls and other codes change nothing.
            const HWND from{HIWORD(static_cast<DWORD>(lParam))};
            const int id = GetDlgCtrlID(from);
            if (e && id >= kTopSpin && id <= kRightSpin && (wParam == SB_LINEUP || wParam == SB_LINEDOWN)) {
                spinMargin(dialog, *e, id - kTopSpin, wParam);
                drawSample(dialog, *e);
            }
            return 1;
        }
        case WM_PAINT:
            if (e) {
                PAINTSTRUCT ps;
                // BeginPaint and EndPaint only mark the window as painted. The sample is drawn
                // afterwards with its own DC, so it comes out whole and is not clipped to the part
                // that was invalid.
                BeginPaint(dialog, &ps);
                EndPaint(dialog, &ps);
                drawSample(dialog, *e);
            }
            return 1;
        case WM_COMMAND:
            break;
        default:
            return 0;
    }
    if (!e) return 0;
    ViewOptions& o = e->view->options;
    switch (LOWORD(wParam)) {
        case kOk:
            o.printHeader = IsDlgButtonChecked(dialog, kPrintHeader) ? 1 : 0;
            // The font must be read before endOptionDialog releases the combos.
            readFontCombos(o.printFace, o.printPoints);
            o.topMargin = static_cast<DWORD>(e->margins[0]);
            o.bottomMargin = static_cast<DWORD>(e->margins[1]);
            o.leftMargin = static_cast<DWORD>(e->margins[2]);
            o.rightMargin = static_cast<DWORD>(e->margins[3]);
            return endOptionDialog(dialog, "margins", 1);
        case kCancel:
            return endOptionDialog(dialog, "margins", 0);
        case kHelp:
            UTHELP(kHelpPrintOptions, dialog);
            return 1;
        case kMore:
            if (engineMore(dialog, *e->view, EngineDialog::Print)) EnableWindow(GetDlgItem(dialog, kCancel), 0);
            return 1;
        default:
            return 0;
    }
}

BOOL findProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* r = reinterpret_cast<TevSearchRecord*>(GetProp(dialog, "search"));
    if (message == WM_INITDIALOG) {
        r = reinterpret_cast<TevSearchRecord*>(lParam);
        SetProp(dialog, "search", lParam);
        // One byte longer than the record's field, which may be full and without a closing zero.
        char text[sizeof r->text + 1] = {};
        std::memcpy(text, r->text, sizeof r->text);
        SetDlgItemText(dialog, kFindText, text);
        CheckDlgButton(dialog, kMatchCase, (r->matchCase & 1) ? 1 : 0);
        // A direction other than 2 shows as forward.
        CheckRadioButton(dialog, kForward, kBackward, r->direction == 2 ? kBackward : kForward);
        return 1;
    }
    if (message != WM_COMMAND || !r) return 0;
    if (LOWORD(wParam) == kOk) {
        // The buffer starts as zeros and is copied whole, so nothing of a longer earlier search
        // remains behind the new text. The closing zero takes one byte of the field.
        char text[sizeof r->text] = {};
        const int length = GetDlgItemText(dialog, kFindText, text, sizeof text);
        std::memcpy(r->text, text, sizeof r->text);
        r->length = static_cast<uint16_t>(length > 0 ? length : 0);
        // Stored as 1 or 2, never 0; the test of the lowest bit at WM_INITDIALOG reads 1 as
        // checked and 2 as clear.
        r->matchCase = IsDlgButtonChecked(dialog, kMatchCase) ? 1 : 2;
        r->origin = 4;
        r->direction = IsDlgButtonChecked(dialog, kForward) ? 1 : 2;
        RemoveProp(dialog, "search");
        // OK with an empty field ends like Cancel for the caller, although the record has been
        // rewritten by then.
        EndDialog(dialog, r->length != 0 ? 1 : 0);
        return 1;
    }
    if (LOWORD(wParam) == kCancel) {
        RemoveProp(dialog, "search");
        EndDialog(dialog, 0);
        return 1;
    }
    return 0;
}

// The task's windows, disabled around a dialog and enabled again by the same mark.
constexpr char kDisabledMark[] = "Disabled by TEVVIEWER";

BOOL disableOne(HWND window, LPARAM) {
    // Child windows are passed over. A window that is already disabled gets no mark, so enableOne
    // will not enable what something else had disabled.
    if (!(GetWindowLong(window, GWL_STYLE) & WS_CHILD) && IsWindowEnabled(window)) {
        SetProp(window, kDisabledMark, 1);
        EnableWindow(window, 0);
    }
    // Nonzero keeps the enumeration going.
    return 1;
}

BOOL enableOne(HWND window, LPARAM) {
    // RemoveProp returns the stored value, so it tests for the mark and clears it in one call.
    if (RemoveProp(window, kDisabledMark)) EnableWindow(window, 1);
    return 1;
}

int& disableDepth(ViewContext& v) {
    return v.disableCount;
}

}  // namespace

TaskWindowsDisabled::TaskWindowsDisabled(ViewContext& v) : v_(v) {
    // Only the outermost object for a view does the work. With two nested, the count goes 1, 2, 1,
    // 0, and the windows come back when it reaches 0.
    if (disableDepth(v_)++ == 0) {
        EnumTaskWindows(HINSTANCE{}, disableOne, 0);
        // The dialog's owner is enabled again at once. If it was marked it keeps its mark, which
        // the destructor's pass then removes.
        if (const HWND owner = UTDIALOGOWNER(v_.window)) EnableWindow(owner, 1);
    }
}

TaskWindowsDisabled::~TaskWindowsDisabled() {
    if (--disableDepth(v_) == 0) EnumTaskWindows(HINSTANCE{}, enableOne, 0);
}

namespace {

void storeDefaults(ViewContext& v) {
    // While printing with the host's options, the choices stay in this view and become neither the
    // module's defaults nor the stored record.
    if (v.printingWithHostOptions) return;
    module().options = v.options;
    writeRecord(kViewOptionsName, &v.options, sizeof v.options);
}

}  // namespace

bool runDisplayOptions(ViewContext& v, HWND owner) {
    // On Cancel the options were never written, so the font and the stored record stay as they
    // are.
    if (!DialogBoxParam(module().instance, kDisplayDialog, owner, displayOptionsProc, reinterpret_cast<LPARAM>(&v)))
        return false;
    copyFace(v.displayFont.face, v.options.displayFace);
    // The dialog works in points, the font record in half points: 10 becomes 20.
    v.displayFont.halfPoints = static_cast<WORD>(v.options.displayPoints * 2);
    storeDefaults(v);
    return true;
}

bool runPrintOptions(ViewContext& v, HWND owner) {
    // Called before the dialog is created, because its template holds TEVMUS controls.
    TEVMUSREGISTER(0, 0);
    // The margins are copied out of the options, so Cancel has nothing to undo. The record lives
    // on this stack frame, which outlasts the modal dialog.
    MarginEdit edit{&v,
                    {static_cast<LONG>(v.options.topMargin), static_cast<LONG>(v.options.bottomMargin),
                     static_cast<LONG>(v.options.leftMargin), static_cast<LONG>(v.options.rightMargin)}};
    const int confirmed = DialogBoxParam(module().instance, kPrintOptionsDialog, owner, printOptionsProc,
                                         reinterpret_cast<LPARAM>(&edit));
    // Done after Cancel too, hence before the early return: the dialog lent this device context to
    // the font combos. The measuring below comes after it.
    if (v.printerIC) SetMapMode(v.printerIC, MM_TWIPS);
    if (!confirmed) return false;
    copyFace(v.printFont.face, v.options.printFace);
    v.printFont.halfPoints = static_cast<WORD>(v.options.printPoints * 2);
    // The measurements depend on the options, so they are taken again once OK has stored the new
    // margins.
    if (v.printerIC) v.printer = measurePrinter(v.printerIC, v.options);
    storeDefaults(v);
    return true;
}

int runFind(TevSearchRecord& record, HWND owner) {
    // Gives 1 only when OK was pressed with some text in the field.
    return DialogBoxParam(module().instance, kFindDialog, owner, findProc, reinterpret_cast<LPARAM>(&record));
}

const DialogTemplate& printDialogTemplate() {
    // This and the accessors below return constants that last as long as the program, so a caller
    // may keep the reference.
    return kPrintDialog;
}
const DialogTemplate& statusDialogTemplate() {
    return kStatusDialog;
}
const DialogTemplate& printerDialogTemplate() {
    return kPrinterDialog;
}
const DialogTemplate& viewInfoDialogTemplate() {
    return kInfoDialog;
}

}  // namespace vistrel::view
