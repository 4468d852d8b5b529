// The view-info dialog, an owner-drawn list of the installed filters each with the formats it serves, and the
// small window that shows the filter lists being built when a start finds them missing or out of date.
#include <cstdio>
#include <string>
#include <vector>

#include "core/filteraccess/filter_access.h"
#include "core/viewwindow/dialogs.h"
#include "platform/gdi/gdi.h"

namespace vistrel::view {
namespace {

// Runs two modal dialogs, each of which gets its state as a pointer to a local of the function
// that opens it and keeps that pointer as a window property. In the view-info dialog a list item
// carries only an index into ViewInfo::filters, so the items and that copy have to be replaced
// together; measuring, drawing and the description text all go through that index. The rebuild
// dialog starts its work with a message posted to itself and reports progress from inside that
// call. If it did not finish the work, showFilterListRebuild does it without a window.
enum : WORD {
    kCancel = 2,
    kInfoOk = 111,
    kInfoGroup = 112,
    kRebuild = 115,
    kInfoList = 116,
    kInfoText = 117,
    kRebuildTitle = 101,
    kRebuildLine = 102,
    kRebuildProgress = 103,
};

constexpr int kNameIndent = 3;
constexpr int kIdIndent = 8;  // further right than the file name
// The height asked for when the fonts are made, and the line height used if the font reports none.
constexpr int kFontHeight = 8;

// The last line is overwritten by each progress report. Its id also serves as the command that
// starts the work.
constexpr DialogItem kRebuildItems[] = {
    {"STATIC", "TEV Viewer Window", kRebuildTitle, SS_CENTER, 6, 6, 168, 8},
    {"STATIC", "Generating filter list for instant restart", kRebuildLine, SS_CENTER, 6, 18, 168, 8},
    {"STATIC", "Waiting", kRebuildProgress, SS_CENTER | SS_NOPREFIX, 6, 32, 168, 8},
};
constexpr DialogTemplate kRebuildDialog{
    "", WS_POPUP | WS_BORDER | DS_MODALFRAME | DS_CENTER, 0, 0, 180, 46, nullptr, 8, kRebuildItems};

// What the view-info dialog holds while it is shown.
struct ViewInfo {
    // startViewInfo creates both fonts and endViewInfo deletes them.
    HFONT normal, bold;
    int lineHeight = kFontHeight;
    std::vector<FilterAccess::Installed> filters;
};

// Null until startViewInfo has attached the property and again after endViewInfo has removed it.
ViewInfo* infoOf(HWND dialog) {
    return reinterpret_cast<ViewInfo*>(GetProp(dialog, "viewinfo"));
}

// An id that no filter serves still gets a line, such as "Invalid File Id [7]". A name too long
// for the buffer is cut, and the number after it is lost with it.
std::string formatLine(WORD id) {
    const FilterAccess::Served* served = ModuleFilterAccess().find(id);
    char line[64];
    std::snprintf(line, sizeof line, "%s [%i]", served ? served->name.c_str() : "Invalid File Id", id);
    return line;
}

std::string filterDescription(const std::string& fileName) {
    FilterInfoBlock info{};
    if (!ModuleFilterAccess().getInfo(fileName, info)) return "Viewer would not load";
    char text[256];
    // Levels are held as hundredths: 105 prints as 1.05, since 105 / 100 is 1 and the remainder 5
    // is padded to two digits. The precisions on the date and time limit how many characters are
    // read from those fields.
    std::snprintf(text, sizeof text,
                  "[Spec Level %1.1i.%.2i]  [Filter Level %1.1i.%.2i]\r\n[%.12s] [%.10s]\r\n[Dynamic %i]  [Save %i]  "
                  "[Static %i]",
                  info.specLevel / 100, info.specLevel % 100, info.filterLevel / 100, info.filterLevel % 100,
                  info.buildDate, info.buildTime, info.slotTableOffset, info.saveDataSize, info.constantTablesSize);
    return text;
}

// One item per installed filter; its data is its place in the copy of the filter list.
void fillList(HWND dialog, ViewInfo& info) {
    SendDlgItemMessage(dialog, kInfoList, LB_RESETCONTENT, 0, 0);
    // The copy must be in place before items are added, because the dialog looks up an item's
    // filter in it to measure and draw the item.
    info.filters = ModuleFilterAccess().installed();
    for (std::size_t i = 0; i < info.filters.size(); ++i)
        SendDlgItemMessage(dialog, kInfoList, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
}

// Null for a negative value, such as a list box error, and for an index past the end; with no
// filters installed even 0 gives null.
const FilterAccess::Installed* filterAt(const ViewInfo& info, LPARAM data) {
    return data >= 0 && static_cast<std::size_t>(data) < info.filters.size()
               ? &info.filters[static_cast<std::size_t>(data)]
               : nullptr;
}

void drawFilter(const ViewInfo& info, const DRAWITEMSTRUCT& d) {
    // A change of focus alone draws nothing, so there is no focus rectangle; the highlight colours
    // mark the selected item.
    if (d.itemAction == ODA_FOCUS) return;
    const FilterAccess::Installed* filter = filterAt(info, d.itemData);
    const bool selected = d.itemState & ODS_SELECTED;
    const HBRUSH face = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(d.hDC, &d.rcItem, face);
    DeleteObject(face);
    // The background is already filled here, so an item without a filter shows as a blank row.
    if (!filter) return;
    SetTextColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(d.hDC, OPAQUE);
    const HFONT old = SelectObject(d.hDC, info.bold);
    int y = d.rcItem.top + 2;
    TextOut(d.hDC, d.rcItem.left + kNameIndent, y, filter->filter.c_str(), static_cast<int>(filter->filter.size()));
    SelectObject(d.hDC, info.normal);
    // One line per format below the bold name; the item height worked out for WM_MEASUREITEM has
    // to match this layout.
    for (const WORD id : filter->ids) {
        y += info.lineHeight;
        const std::string line = formatLine(id);
        TextOut(d.hDC, d.rcItem.left + kNameIndent + kIdIndent, y, line.c_str(), static_cast<int>(line.size()));
    }
    SelectObject(d.hDC, old);
}

void showSelected(HWND dialog, const ViewInfo& info) {
    // Negative when nothing is selected, which leads to the "No Viewer Selected" text.
    const LRESULT at = SendDlgItemMessage(dialog, kInfoList, LB_GETCURSEL, 0, 0);
    const FilterAccess::Installed* filter =
        at < 0 ? nullptr : filterAt(info, SendDlgItemMessage(dialog, kInfoList, LB_GETITEMDATA, at, 0));
    // The description is a temporary string that lives until the end of this statement, long
    // enough for the call to use its characters.
    SetDlgItemText(dialog, kInfoText, filter ? filterDescription(filter->filter).c_str() : "No Viewer Selected");
}

void rebuildAll(HWND dialog, ViewInfo& info) {
    const HWND list = GetDlgItem(dialog, kInfoList);
    // The list is emptied and hidden for the whole rebuild, since its items refer to the copy
    // taken before it; fillList takes a new copy afterwards.
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    ShowWindow(list, SW_HIDE);
    SetDlgItemText(dialog, kInfoGroup, "Rebuilding viewer info...");
    ModuleFilterAccess().rebuild([&](const char* what) {
        SetDlgItemText(dialog, kInfoText, what);
        // The rebuild runs inside a message handler, so no paint message is fetched until it ends.
        // Without this call the progress text would not be seen to change.
        UpdateWindow(GetDlgItem(dialog, kInfoText));
    });
    fillList(dialog, info);
    ShowWindow(list, SW_SHOW);
    SetDlgItemText(dialog, kInfoGroup, "Extended Information");
    SetDlgItemText(dialog, kInfoText, "Select a viewer");
}

bool startViewInfo(HWND dialog, ViewInfo& info) {
    info.normal = CreateFont(kFontHeight, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    info.bold = CreateFont(kFontHeight, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    // Nothing is attached to the dialog yet at this point; the caller passes the failure to
    // endViewInfo, which deletes whichever font was made and ends the dialog.
    if (!info.normal || !info.bold) return false;
    const HDC dc = GetDC(dialog);
    const HFONT old = SelectObject(dc, info.normal);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    info.lineHeight = tm.tmHeight > 0 ? tm.tmHeight : kFontHeight;
    // Must come before fillList: messages the list sends while it is filled find their ViewInfo
    // through this property. The line height is set earlier for the same reason, as item heights
    // depend on it.
    SetProp(dialog, "viewinfo", reinterpret_cast<LPARAM>(&info));
    fillList(dialog, info);
    SendDlgItemMessage(dialog, kInfoText, WM_SETFONT, info.normal.value(), 0);
    SetDlgItemText(dialog, kInfoGroup, "Extended Information");
    SetDlgItemText(dialog, kInfoText, "Select a viewer");
    return true;
}

void endViewInfo(HWND dialog, ViewInfo& info) {
    // Once the property is gone, messages that still arrive while the dialog closes are left
    // unhandled by viewInfoProc and do not touch the deleted fonts.
    RemoveProp(dialog, "viewinfo");
    if (info.normal) DeleteObject(info.normal);
    if (info.bold) DeleteObject(info.bold);
    info.normal = HFONT{};
    info.bold = HFONT{};
    EndDialog(dialog, 1);
}

BOOL viewInfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        if (!startViewInfo(dialog, *reinterpret_cast<ViewInfo*>(lParam)))
            endViewInfo(dialog, *reinterpret_cast<ViewInfo*>(lParam));
        return 1;
    }
    ViewInfo* info = infoOf(dialog);
    // Messages can arrive before WM_INITDIALOG has attached the state, and after it is removed.
    if (!info) return 0;
    switch (message) {
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            const FilterAccess::Installed* filter = filterAt(*info, m->itemData);
            const int lines = 1 + (filter ? static_cast<int>(filter->ids.size()) : 0);
            // One line for the name and one per format, with two pixels above and two below. For a
            // line height of 13 and three formats that is 4 * 13 + 4 = 56; drawFilter starts at 2
            // and its last line ends at 54.
            m->itemHeight = static_cast<UINT>(lines * info->lineHeight + 4);
            return 1;
        }
        case WM_DRAWITEM:
            drawFilter(*info, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        case WM_COMMAND:
            break;
        default:
            return 0;
    }
    switch (LOWORD(wParam)) {
        case kInfoList:
            // The notification code travels in the high word of lParam here, while wParam holds
            // the control's id.
            if (HIWORD(static_cast<DWORD>(lParam)) == LBN_SELCHANGE) showSelected(dialog, *info);
            return 1;
        case kRebuild:
            rebuildAll(dialog, *info);
            return 1;
        case kInfoOk:
        // Escape arrives as this id too, because the dialog manager sends command 2 for it.
        case kCancel:
            endViewInfo(dialog, *info);
            return 1;
        default:
            return 0;
    }
}

struct RebuildRun {
    // Borrowed from the caller of the modal dialog, so it stays valid for as long as the dialog
    // runs.
    const std::function<void(const RebuildProgress&)>* rebuild;
    bool done = false;
};

BOOL rebuildProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetProp(dialog, "rebuild", lParam);
        // Posted, not run here: the dialog is shown only after WM_INITDIALOG returns, so working
        // now would leave nothing on screen.
        PostMessage(dialog, WM_COMMAND, kRebuildProgress, 0);
        return 1;
    }
    auto* run = reinterpret_cast<RebuildRun*>(GetProp(dialog, "rebuild"));
    if (message != WM_COMMAND || LOWORD(wParam) != kRebuildProgress || !run) return 0;
    // Removed before the work starts, so that a second such command finds no run and cannot start
    // the rebuild again.
    RemoveProp(dialog, "rebuild");
    (*run->rebuild)([dialog](const char* what) {
        SetDlgItemText(dialog, kRebuildProgress, what);
        UpdateWindow(GetDlgItem(dialog, kRebuildProgress));
    });
    run->done = true;
    EndDialog(dialog, 1);
    return 1;
}

}  // namespace

BOOL viewInfoDialog(HWND owner) {
    static bool shown = false;  // one at a time: a second request while it shows ends at once
    // Gives 1 if the dialog is already showing and 0 if there is no store to list filters from.
    if (!module().store || shown) return shown ? 1 : 0;
    shown = true;
    ViewInfo info;
    // The call returns only when the dialog has ended, so its state can live on this stack frame.
    DialogBoxParam(module().instance, viewInfoDialogTemplate(), owner, viewInfoProc, reinterpret_cast<LPARAM>(&info));
    shown = false;
    return 1;
}

// The lists have been built by the time this returns, with or without a window. The callback must
// accept an empty RebuildProgress, which it gets when there is no dialog to report to.
void showFilterListRebuild(const std::function<void(const RebuildProgress&)>& rebuild) {
    // Before the host has chosen its display, a window would choose the off-screen one for it, and a host that
    // then asks for the real display could not have it: the lists are built without a window.
    if (!DisplayChosen()) {
        rebuild({});
        return;
    }
    RebuildRun run{&rebuild};
    DialogBoxParam(module().instance, kRebuildDialog, HWND{}, rebuildProc, reinterpret_cast<LPARAM>(&run));
    // A dialog that could not be shown, or was closed before it began, still leaves the lists built.
    if (!run.done) rebuild({});
}

}  // namespace vistrel::view
