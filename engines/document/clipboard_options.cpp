// The clipboard options dialog: which formats a copy places on the clipboard, what the writers include, and
// the clipboard's default font, chosen in owner-drawn face and size lists.
#include <cstring>

#include "engines/document/options.h"
#include "platform/user/dialog.h"
#include "services/utility/utility.h"

namespace vistrel::doc {
namespace {

// The controls that the code addresses by name; kItems uses the same constants. 1 and 2 are also
// the standard Windows ids of OK and Cancel.
enum : WORD {
    kOk = 1,
    kCancel = 2,
    kHelp = 3,
    kFaceList = 112,
    kSizeList = 114,
};

// Each box and the bit of its word.
struct BoxBit {
    WORD box;
    WORD bit;
};
// The ids must match those in kItems. A new format needs a row in both tables: without one here
// its box would show but never be set or read.
constexpr BoxBit kFormatBoxes[] = {{117, kCopyText},     {122, kCopyRtf},   {116, kCopyAmi},   {118, kCopyAmiOld},
                                   {106, kCopyProWrite}, {107, kCopyWsWin}, {108, kCopyLegacy}};
constexpr BoxBit kIncludeBoxes[] = {{124, kIncludeAttributes}, {123, kIncludeSize},    {121, kIncludeFace},
                                    {120, kIncludeIndents},    {119, kIncludeSpacing}, {128, kIncludeTabs},
                                    {129, kIncludePageBreaks}};

// These boxes toggle themselves, so the dialog procedure handles no clicks on them; their state is
// read once, on OK.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Owner-drawn lists have their items measured and painted through messages to the dialog. The face
// list adds CBS_SORT and so also asks for comparisons, while the size list keeps the order in
// which it is filled.
constexpr DWORD kSizes = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP;

// The order here is also the tab order, and WS_GROUP starts a new group for the arrow keys. A
// doubled ampersand shows as one, since a single one would underline the next letter. The space
// after \xED ends the hex escape.
constexpr DialogItem kItems[] = {
    {"BUTTON", "Clipboard output formats", 102, BS_GROUPBOX, 6, 4, 146, 140},
    {"BUTTON", "Text", 117, kCheck | WS_GROUP, 12, 16, 134, 10},
    {"BUTTON", "Rich Text Format", 122, kCheck, 12, 28, 134, 10},
    {"STATIC", "Word for Windows", 111, SS_LEFT, 24, 39, 122, 8},
    {"STATIC", "WordPerfect for Windows", 109, SS_LEFT, 24, 48, 122, 8},
    {"STATIC", "PageMaker, JustWrite", 104, SS_LEFT, 24, 57, 122, 8},
    {"STATIC", "and many more", 110, SS_LEFT, 24, 66, 122, 8},
    {"BUTTON", "Ami Text Format (Ami 2.0 && 3.0)", 116, kCheck, 12, 78, 134, 10},
    {"BUTTON", "Am\xED Text Format (Ami 1.2)", 118, kCheck, 12, 90, 134, 10},
    {"BUTTON", "Professional Write Plus", 106, kCheck, 12, 102, 134, 10},
    {"BUTTON", "Wordstar for Windows", 107, kCheck, 12, 114, 134, 10},
    {"BUTTON", "Legacy", 108, kCheck, 12, 126, 134, 10},
    {"BUTTON", "Include on clipboard", 105, BS_GROUPBOX, 158, 4, 146, 98},
    {"BUTTON", "Character attributes", 124, kCheck | WS_GROUP, 164, 16, 134, 10},
    {"BUTTON", "Character size", 123, kCheck, 164, 28, 134, 10},
    {"BUTTON", "Character face", 121, kCheck, 164, 40, 134, 10},
    {"BUTTON", "Paragraph indents && alignment", 120, kCheck, 164, 52, 134, 10},
    {"BUTTON", "Paragraph spacing", 119, kCheck, 164, 64, 134, 10},
    {"BUTTON", "Tab stops", 128, kCheck, 164, 76, 134, 10},
    {"BUTTON", "Hard page breaks", 129, kCheck, 164, 88, 134, 10},
    {"BUTTON", "Clipboard default font", 101, BS_GROUPBOX, 158, 106, 146, 38},
    {"STATIC", "Face", 113, SS_LEFT, 164, 116, 90, 8},
    {"COMBOBOX", "", kFaceList, kSizes | CBS_SORT | WS_GROUP, 164, 126, 94, 80},
    {"STATIC", "Size", 115, SS_LEFT, 264, 116, 34, 8},
    {"COMBOBOX", "", kSizeList, kSizes, 264, 126, 34, 80},
    {"BUTTON", "OK", kOk, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 312, 6, 50, 14},
    {"BUTTON", "Cancel", kCancel, BS_PUSHBUTTON | WS_TABSTOP, 312, 24, 50, 14},
    {"BUTTON", "Help", kHelp, BS_PUSHBUTTON | WS_TABSTOP, 312, 42, 50, 14},
};
constexpr DialogTemplate kDialog{"Clipboard options - Document",
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                 0,
                                 0,
                                 370,
                                 150,
                                 nullptr,
                                 8,
                                 kItems};

// Window properties that carry the state of one open dialog between messages; initDialog() sets
// both and close() removes both.
constexpr char kOptionsProp[] = "options";
constexpr char kDeviceProp[] = "device";

void centre(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
    // The flags make the call ignore the zero size and the empty window handle, so only the
    // position changes.
    SetWindowPos(dialog, HWND{}, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Taking the table by reference keeps its length, so a new row needs no count changed.
template <std::size_t N>
void checkBoxes(HWND dialog, const BoxBit (&boxes)[N], WORD word) {
    for (const BoxBit& b : boxes) CheckDlgButton(dialog, b.box, (word & b.bit) ? 1 : 0);
}

// Builds the word from zero, so a bit that has no row in the table comes back clear whatever it
// was before.
template <std::size_t N>
WORD readBoxes(HWND dialog, const BoxBit (&boxes)[N]) {
    WORD word = 0;
    for (const BoxBit& b : boxes)
        if (IsDlgButtonChecked(dialog, b.box)) word |= b.bit;
    return word;
}

// Keeps a pointer to the caller's options, not a copy, so they must outlive the dialog.
void initDialog(HWND dialog, EngineOptions& o) {
    SetProp(dialog, kOptionsProp, reinterpret_cast<LONG_PTR>(&o));
    centre(dialog);
    checkBoxes(dialog, kFormatBoxes, o.clipboardFormats);
    checkBoxes(dialog, kIncludeBoxes, o.includeBits);
    // Held for as long as the dialog is open, since the font lists are set up with it; close()
    // gives it back.
    const HDC dc = GetDC(dialog);
    SetProp(dialog, kDeviceProp, dc.value());
    fontcombos::init(GetDlgItem(dialog, kFaceList), GetDlgItem(dialog, kSizeList), o.face, o.points, dc);
}

// The one place where the options are written, which is why Cancel leaves them as they were. It
// must run before close(), which releases the font lists that the selection is read from.
void confirm(HWND dialog, EngineOptions& o) {
    o.clipboardFormats = readBoxes(dialog, kFormatBoxes);
    o.includeBits = readBoxes(dialog, kIncludeBoxes);
    fontcombos::selection(o.face, &o.points);
    // Guarantees a terminated name before fontInfo() is handed the face, even if the selection
    // filled the whole array.
    o.face[sizeof o.face - 1] = 0;
    fontcombos::fontInfo(HDC{}, o.face, o.points, &o.font);
}

// Undoes initDialog() for both OK and Cancel. The font lists go first, as they were given the
// device context released next; RemoveProp() returns the stored handle while taking the property
// away.
void close(HWND dialog, int result) {
    fontcombos::release();
    ReleaseDC(dialog, HDC{static_cast<WORD>(RemoveProp(dialog, kDeviceProp))});
    RemoveProp(dialog, kOptionsProp);
    EndDialog(dialog, result);
}

}  // namespace

// Answers 1 for a message it handled and 0 otherwise, except for comparisons. The options pointer
// is null until WM_INITDIALOG has stored it and again after close().
BOOL QXWPOPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* o = reinterpret_cast<EngineOptions*>(GetProp(dialog, kOptionsProp));
    switch (message) {
        case WM_INITDIALOG:
            initDialog(dialog, *reinterpret_cast<EngineOptions*>(lParam));
            return 1;
        // Windows can send this before WM_INITDIALOG, so this case must not use the options.
        case WM_MEASUREITEM: {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (!item || (item->CtlID != kFaceList && item->CtlID != kSizeList)) return 0;
            fontcombos::measureItem(dialog, item);
            return 1;
        }
        case WM_DRAWITEM:
            return fontcombos::drawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? 1 : 0;
        // The result is the sort order itself, not a handled flag; it stays 0, meaning equal, if
        // the comparison sets nothing.
        case WM_COMPAREITEM: {
            int order = 0;
            fontcombos::compareItem(reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam), &order);
            return order;
        }
        case WM_COMMAND:
            break;
        default:
            return 0;
    }
    // The font lists see each command first, and one they take goes no further. Without options
    // there is nothing to confirm or close.
    if (fontcombos::command(LOWORD(wParam), lParam) || !o) return 0;
    switch (LOWORD(wParam)) {
        case kOk:
            confirm(dialog, *o);
            close(dialog, 1);
            return 1;
        case kCancel:
            close(dialog, 0);
            return 1;
        // Help leaves the dialog open and the options untouched.
        case kHelp:
            UTHELP(kHelpClipboardOptions, dialog);
            return 1;
        default:
            return 0;
    }
}

// Blocks until the dialog ends. Only the 1 that OK passes to close() gives true; Cancel's 0 or any
// other result gives false. The address of the options travels as the lParam of WM_INITDIALOG.
bool runClipboardOptions(HWND owner, EngineOptions& options) {
    return DialogBoxParam(HINSTANCE{}, kDialog, owner, QXWPOPDLGPROC, reinterpret_cast<LPARAM>(&options)) == 1;
}

}  // namespace vistrel::doc
