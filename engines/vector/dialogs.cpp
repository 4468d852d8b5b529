// The two option dialogs, as constant tables: print options (aspect and border, with a preview of each
// choice) and clipboard options (the formats a copy places).
#include <array>

#include "engines/vector/dialogs.h"
#include "engines/vector/options.h"
#include "platform/user/dialog.h"
#include "services/utility/utility.h"

namespace vistrel::vec {
namespace {

enum : WORD {
    // 1 and 2 are the standard IDOK and IDCANCEL, which the dialog manager also sends for Enter
    // and Escape, so the keys reach the same cases as the buttons.
    kOk = 1,
    kCancel = 2,
    kHelp = 3,
    kBorder = 103,
    kAspectGroup = 105,
    kPreview = 106,
    kOriginal = 110,
    kStretch = 111,
    kClipGroup = 205,
    kBitmapBox = 201,
    kDibBox = 202,
    kMetafileBox = 203,
    kPaletteBox = 204,
};

constexpr WORD kHelpPrintOptions = 1130;
constexpr WORD kHelpClipboardOptions = 1131;
// Automatic buttons change their own check marks when clicked; the dialog procedures only read or
// record the result. WS_GROUP on an item starts a new group, so Original and Stretch exclude each
// other and the border box stands apart.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// DLG_MPRT.
constexpr DialogItem kPrintItems[] = {
    {"BUTTON", "Aspect Ratio", kAspectGroup, BS_GROUPBOX, 6, 4, 100, 40},
    {"BUTTON", "Original", kOriginal, kRadio | WS_GROUP, 12, 16, 88, 10},
    {"BUTTON", "Stretch to margins", kStretch, kRadio, 12, 28, 88, 10},
    {"BUTTON", "Print border", kBorder, kCheck | WS_GROUP, 12, 50, 88, 10},
    {"STATIC", "", kPreview, SS_LEFT, 112, 6, 34, 44},
    {"BUTTON", "OK", kOk, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 156, 6, 50, 14},
    {"BUTTON", "Cancel", kCancel, BS_PUSHBUTTON | WS_TABSTOP, 156, 24, 50, 14},
    {"BUTTON", "Help", kHelp, BS_PUSHBUTTON | WS_TABSTOP, 156, 42, 50, 14},
};
// The 8 is the number of rows in kPrintItems and has to follow when an item is added or removed.
constexpr DialogTemplate kPrintDialog{"Print options - Drawing", kStyle, 0, 0, 212, 66, nullptr, 8, kPrintItems};

// DLG_MCLP.
constexpr DialogItem kClipItems[] = {
    {"BUTTON", "Clipboard output formats", kClipGroup, BS_GROUPBOX, 6, 4, 140, 64},
    {"BUTTON", "Bitmap", kBitmapBox, kCheck | WS_GROUP, 12, 16, 128, 10},
    {"BUTTON", "Device Independent Bitmap (DIB)", kDibBox, kCheck, 12, 28, 128, 10},
    {"BUTTON", "Metafile Picture", kMetafileBox, kCheck, 12, 40, 128, 10},
    {"BUTTON", "Palette", kPaletteBox, kCheck, 12, 52, 128, 10},
    {"BUTTON", "OK", kOk, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 152, 6, 50, 14},
    {"BUTTON", "Cancel", kCancel, BS_PUSHBUTTON | WS_TABSTOP, 152, 24, 50, 14},
    {"BUTTON", "Help", kHelp, BS_PUSHBUTTON | WS_TABSTOP, 152, 42, 50, 14},
};
constexpr DialogTemplate kClipDialog{"Clipboard options - Drawing", kStyle, 0, 0, 208, 74, nullptr, 8, kClipItems};

struct BoxBit {
    WORD box;
    WORD bit;
};
// Both filling the boxes and reading them back go through this table, so a further format needs a
// row here as well as a check box in kClipItems. The order of the rows does not matter, as each
// pairs its own box and bit.
constexpr BoxBit kFormatBoxes[] = {
    {kBitmapBox, kCopyBitmap}, {kDibBox, kCopyDib}, {kPaletteBox, kCopyPalette}, {kMetafileBox, kCopyMetafile}};

// Moves the dialog without resizing it: one 220 wide on a screen of 640 gets its left edge at (640
// - 220) / 2 = 210.
void centre(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    SetWindowPos(dialog, HWND{}, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The print choices being edited, kept apart until OK.
struct PrintChoice {
    WORD keepAspect;
    WORD border;
};
// Shared by the dialog procedure and the painting of the preview, which is also reached from the
// control's own window procedure. It is filled anew each time the dialog opens, so an abandoned
// choice does not carry over.
PrintChoice printChoice;

// The preview of a choice: a page whose picture keeps its shape or fills the margins, framed or not.
void paintPreview(HWND dialog) {
    const HWND place = GetDlgItem(dialog, kPreview);
    if (!place) return;
    RECT r;
    GetClientRect(place, &r);
    // Drawn through GetDC and not BeginPaint, because this also runs straight after a click,
    // outside any paint message.
    const HDC dc = GetDC(place);
    if (!dc) return;
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int margin = 4;
    RECT picture{r.left + margin, r.top + margin, r.right - margin, r.bottom - margin};
    if (printChoice.keepAspect) {
        // The kept shape is 4 to 3, centred in the height. In a place of 60 by 80 the picture area
        // is 52 by 72, the height becomes 39, the top moves from 4 to 4 + 33 / 2 = 20 and the
        // bottom to 59. The top must be moved first, while the old bottom is still there to
        // measure from.
        const int height = (picture.right - picture.left) * 3 / 4;
        picture.top += (picture.bottom - picture.top - height) / 2;
        picture.bottom = picture.top + height;
    }
    FillRect(dc, &picture, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    if (printChoice.border) {
        // Two pixels outside the picture, which stays within the margin of four and so clear of
        // the page's own edge.
        const RECT frame{picture.left - 2, picture.top - 2, picture.right + 2, picture.bottom + 2};
        FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    ReleaseDC(place, dc);
}

// The preview place is a static control, which paints its own background after the dialog has painted: the
// preview is painted again after every paint of the control.
WNDPROC staticProc = nullptr;

LRESULT previewPlaceProc(HWND place, UINT message, WPARAM wParam, LPARAM lParam) {
    // The control's own procedure runs first, so that its background is down before the preview is
    // drawn over it.
    const LRESULT result = staticProc ? CallWindowProc(staticProc, place, message, wParam, lParam)
                                      : DefWindowProc(place, message, wParam, lParam);
    if (message == WM_PAINT) paintPreview(GetParent(place));
    return result;
}

void takePreviewPlace(HWND dialog) {
    const HWND place = GetDlgItem(dialog, kPreview);
    if (!place) return;
    const auto previous =
        reinterpret_cast<WNDPROC>(SetWindowLong(place, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&previewPlaceProc)));
    // If the control already has this procedure, SetWindowLong answers it as the previous one;
    // storing that would make previewPlaceProc call itself without end.
    if (previous != &previewPlaceProc) staticProc = previous;
}

}  // namespace

BOOL QXMPRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            centre(dialog);
            // The dialog edits a copy, so Cancel has nothing to undo. It is set before the preview
            // place is taken over, since painting reads it.
            printChoice = PrintChoice{options().keepAspect, options().printBorder};
            CheckRadioButton(dialog, kOriginal, kStretch, printChoice.keepAspect ? kOriginal : kStretch);
            CheckDlgButton(dialog, kBorder, printChoice.border ? 1 : 0);
            takePreviewPlace(dialog);
            return 1;
        case WM_PAINT:
            paintPreview(dialog);
            // Answering 0 leaves the message to the default dialog handling, which still has to
            // validate the window.
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kStretch:
                case kOriginal:
                    printChoice.keepAspect = LOWORD(wParam) == kOriginal ? 1 : 0;
                    paintPreview(dialog);
                    return 1;
                case kBorder:
                    // The box has already switched itself when this arrives, so its state is read
                    // and not toggled.
                    printChoice.border = IsDlgButtonChecked(dialog, kBorder) ? 1 : 0;
                    paintPreview(dialog);
                    return 1;
                case kOk:
                    // The engine's options change only here; the 1 given to EndDialog becomes the
                    // result of runOptionsDialog.
                    options().keepAspect = printChoice.keepAspect;
                    options().printBorder = printChoice.border;
                    EndDialog(dialog, 1);
                    return 1;
                case kCancel:
                    EndDialog(dialog, 0);
                    return 1;
                case kHelp:
                    UTHELP(kHelpPrintOptions, dialog);
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

// No working copy is kept here: the check boxes themselves hold the choices until OK.
BOOL QXMCLIPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            centre(dialog);
            for (const BoxBit& b : kFormatBoxes)
                CheckDlgButton(dialog, b.box, (options().clipboardFormats & b.bit) ? 1 : 0);
            return 1;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kOk: {
                    // Built from zero, so an unchecked box clears its bit. With Bitmap and Palette
                    // checked the word is kCopyBitmap | kCopyPalette; with none it is 0, and a
                    // copy then empties the clipboard and places nothing.
                    WORD word = 0;
                    for (const BoxBit& b : kFormatBoxes)
                        if (IsDlgButtonChecked(dialog, b.box)) word |= b.bit;
                    options().clipboardFormats = word;
                    EndDialog(dialog, 1);
                    return 1;
                }
                case kCancel:
                    EndDialog(dialog, 0);
                    return 1;
                case kHelp:
                    UTHELP(kHelpClipboardOptions, dialog);
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

LRESULT runOptionsDialog(EngineDialog kind, HWND owner) {
    switch (kind) {
        case EngineDialog::Print:
            return DialogBoxParam(HINSTANCE{}, kPrintDialog, owner, QXMPRINTDLGPROC, 0);
        case EngineDialog::Clipboard:
            return DialogBoxParam(HINSTANCE{}, kClipDialog, owner, QXMCLIPDLGPROC, 0);
        default:
            // An unknown kind gives the same 0 as Cancel, so the caller sees no change.
            return 0;
    }
}

}  // namespace vistrel::vec
