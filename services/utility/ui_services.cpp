// KX70UT's services for windows: named option records, the busy cursor, the help file and its topics, fonts
// by face and the owner of a view's dialogs.
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"
#include "services/options/options_store.h"
#include "services/utility/utility.h"

namespace vistrel {
namespace {

struct UiState {
    int busyDepth = 0;
    // Holds a cursor worth restoring while busyDepth is above 0: it is taken when the depth leaves
    // 0 and put back when the depth returns there.
    HCURSOR previousCursor;
    std::string helpFile;
};

UiState& ui() {
    static UiState state;
    return state;
}

// The few sentences of help for each topic.
struct HelpTopic {
    WORD id;
    const char* text;
};

// UTHELPTEXT falls back on the first entry for an unknown topic, so the contents text has to stay
// first; the rest may stand in any order.
constexpr HelpTopic kHelpTopics[] = {
    {kHelpContents,
     "The view window shows a file as its program would have printed it. Use the menus to print, copy, find "
     "text and change how the file is shown."},
    {kHelpDisplayOptions,
     "Display options choose the font that plain text is shown in and how files of an unknown format are "
     "treated. The choice is kept for the next time."},
    {kHelpPrintOptions,
     "Print options set the margins, the print font and whether each page carries a header line with the "
     "file's name and the page number."},
    {kHelpPrint,
     "Print sends the whole document, or only the selected part, to the printer shown. Printer... chooses "
     "another printer."},
    {kHelpFind,
     "Find looks for the text you type, forward or backward from the selection, with or without matching "
     "capitals. F3 finds the next match."},
    {kHelpPrinterSetup,
     "Choose the printer to use. The PDF printer writes each job to a file, whose name and paper size its "
     "setup dialog sets."},
    {kHelpArchiveSortOrder,
     "Sort Order chooses how the entries of an archive are listed: as they are stored in the archive, by file "
     "name, by date and time, or by size."},
    {kHelpClipboardOptions,
     "Clipboard options choose the formats a copy places on the clipboard, which formatting they carry and the "
     "font that text without a font of its own is given."},
    {kHelpViewInfo,
     "View information names the file's format and the filter that reads it. Rebuild lists the installed "
     "filters again."},
};

}  // namespace

BOOL UTREADRECORD(HSTORE store, const char* name, void* record, WORD size) {
    if (!store || !name || !record || size == 0) return 0;
    const HLIST list = CAOPENLIST(store, name);
    if (!list) return 0;
    const BOOL read = CAREADLISTHEADER(list, record, size);
    CACLOSELIST(list);
    return read;
}

BOOL UTWRITERECORD(HSTORE store, const char* name, const void* record, WORD size) {
    if (!store || !name || !record || size == 0) return 0;
    // The record goes into the list's header, not among its items, which is where UTREADRECORD
    // looks for it.
    const HLIST list = CACREATELIST(store, name, 1, size, 0);
    if (!list) return 0;
    const BOOL written = CAWRITELISTHEADER(list, record, size);
    CACLOSELIST(list);
    return written;
}

// Calls nest: on, on, off, off takes the depth through 1, 2, 1, 0, and the cursor changes at the
// first and the last. An off without its on, or another value of how, does nothing.
void UTBUSYCURSOR(WORD how) {
    UiState& s = ui();
    if (how == kBusyOn) {
        // Saving at depth 0 alone matters: a second save would store the wait cursor, and the last
        // off would put that back.
        if (s.busyDepth++ == 0) s.previousCursor = SetCursor(LoadCursor(HINSTANCE{}, IDC_WAIT));
    } else if (how == kBusyOff && s.busyDepth > 0) {
        if (--s.busyDepth == 0) SetCursor(s.previousCursor ? s.previousCursor : LoadCursor(HINSTANCE{}, IDC_ARROW));
    }
}

WORD UTBUSYDEPTH() {
    return static_cast<WORD>(ui().busyDepth);
}

void UTSETHELPFILE(const char* path, WORD) {
    ui().helpFile = path ? path : "";
}

const char* UTHELPTEXT(WORD topic) {
    for (const HelpTopic& t : kHelpTopics) {
        if (t.id == topic) return t.text;
    }
    return kHelpTopics[0].text;
}

BOOL UTHELP(WORD topic, HWND owner) {
    return MessageBox(owner, UTHELPTEXT(topic), "Help", MB_OK | MB_ICONINFORMATION) != 0;
}

HFONT UTFONTBYFACE(const char* face, WORD halfPoints, WORD variant) {
    const HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    // An information context is enough to ask for the resolution; 96 dots per inch stand in when
    // none can be had.
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) DeleteDC(screen);
    // There are 144 half points to the inch, and the 72 rounds to the nearest pixel: 22 half
    // points at 96 dpi give (2112 + 72) / 144 = 15. The negative sign asks for character height
    // rather than cell height.
    const int height = -static_cast<int>((halfPoints * dpi + 72) / 144);
    const int weight = (variant & kFontBold) ? FW_BOLD : FW_NORMAL;
    return CreateFont(height, 0, 0, 0, weight, (variant & kFontItalic) ? 1 : 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS,
                      face && *face ? face : "Arial");
}

HWND UTDIALOGOWNER(HWND window) {
    HWND owner = window;
    // Climbs until GetParent finds nothing, so a window without a parent is its own owner and null
    // gives null.
    for (HWND up = window; up; up = GetParent(up)) owner = up;
    return owner;
}

BOOL UTISMONOCHROME(HDC ic) {
    if (!ic) return 0;
    // Colour depth is bits per pixel times planes; four planes of one bit make 4, which the bit
    // count alone would take for monochrome.
    return GetDeviceCaps(ic, BITSPIXEL) * GetDeviceCaps(ic, PLANES) == 1 ? 1 : 0;
}

}  // namespace vistrel
