// The archive engine: the window procedure that the view window drives, its class answers, the options and
// the sort dialog.
#include <cstring>
#include <vector>

#include "engines/archive/view.h"
#include "engines/common/class_query.h"
#include "platform/kernel/module.h"
#include "platform/user/dialog.h"
#include "services/background/background.h"
#include "services/utility/utility.h"

namespace vistrel::archive {

namespace {

enum SortDialogControl : int {
    kArchiveOrderButton = 201,
    kNameButton = 102,
    kDateButton = 103,
    kSizeButton = 100,
    kHelpButton = 203,
};

// WS_GROUP on the first radio button opens a group and WS_GROUP on OK ends it, so the four auto
// radio buttons between them clear one another. A button for a further order has to stand inside
// that span.
constexpr DialogItem kSortItems[] = {
    {"BUTTON", "Sort Order", 104, BS_GROUPBOX, 6, 4, 128, 70},
    {"BUTTON", "&Internal Archive Ordering", kArchiveOrderButton, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 16,
     116, 10},
    {"BUTTON", "File &Name", kNameButton, BS_AUTORADIOBUTTON, 12, 29, 116, 10},
    {"BUTTON", "File &Date and Time", kDateButton, BS_AUTORADIOBUTTON, 12, 42, 116, 10},
    {"BUTTON", "File &Size", kSizeButton, BS_AUTORADIOBUTTON, 12, 55, 116, 10},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 142, 6, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_TABSTOP, 142, 24, 50, 14},
    {"BUTTON", "&Help", kHelpButton, WS_TABSTOP, 142, 42, 50, 14},
};
constexpr DialogTemplate kSortDialog{
    "Display options - Archive", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 198, 80, "Helv", 8, kSortItems};

struct SortButton {
    int id;
    SortOrder order;
};
// Both directions of the dialog go through this table: it sets the buttons when the dialog opens
// and reads them back on OK. A new order needs a row here, a button in kSortItems and a place in
// the list of values that classCall accepts when it loads options.
constexpr SortButton kSortButtons[] = {{kArchiveOrderButton, SortOrder::Archive},
                                       {kNameButton, SortOrder::Name},
                                       {kDateButton, SortOrder::DateTime},
                                       {kSizeButton, SortOrder::Size}};

constexpr EngineClassAnswers kClassAnswers{
    .instanceSize = sizeof(ArchiveInstance),
    .sectionType = SectionType::Archive,
    .flagsA = kEngineCanCopy | kEngineOwnBit1,
    .flagsB = kEngineAddsDisplayOptions | kEngineAddsMenuItems,
    .displayName = "Archive",
};

// Answers the messages that concern the engine class and need no view. archiveProc comes here when
// it has no instance, and also forwards these four messages when it has one, so nothing here may
// rely on an open archive.
LRESULT classCall(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kEngineQuery:
            return answerClassQuery(kClassAnswers, wParam, lParam);
        case kEngineOptionsDialog: {
            const auto* block = reinterpret_cast<const EngineOptionBlock*>(lParam);
            // A missing block, another dialog or a nonzero reserved field is refused with 0. That
            // is also what the dialog returns for Cancel, so the caller cannot tell the two apart;
            // OK gives 1.
            if (!block || block->dialog != EngineDialog::Display || block->reserved != 0) return 0;
            return DialogBoxParam(HINSTANCE{}, kSortDialog, block->owner, QXARCHSORTOPTIONSDLGFUNC, 0);
        }
        case kEngineLoadOptions:
        case kEngineSaveOptions: {
            const auto routine = reinterpret_cast<EngineOptionsRoutine>(lParam);
            if (!routine) return 0;
            // The routine works on a copy, so a load that fails or brings an unusable value leaves
            // the options in force untouched. Saving passes the same copy and takes nothing back
            // from it.
            ArchiveOptions copy = wantedOptions();
            if (routine(static_cast<WORD>(wParam), sizeof copy, &copy) && message == kEngineLoadOptions) {
                const WORD order = copy.sortOrder;
                // The orders are single bits, and exactly one must be set. A loaded 3, which would
                // mean Archive and Name together, is dropped and the former order stays.
                if (order == 1 || order == 2 || order == 4 || order == 8) wantedOptions().sortOrder = order;
            }
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace

BOOL QXARCHSORTOPTIONSDLGFUNC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // Each button is set or cleared explicitly. With sortOrder 4 the date button is checked
        // and the other three are cleared.
        for (const SortButton& b : kSortButtons)
            CheckDlgButton(dialog, b.id, static_cast<WORD>(b.order) == wantedOptions().sortOrder);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
        case IDOK:
            // OK changes just the shared wanted order. An open view takes it up when it receives
            // kApplySortOrder; Cancel leaves the option as it was.
            for (const SortButton& b : kSortButtons)
                if (IsDlgButtonChecked(dialog, b.id)) wantedOptions().sortOrder = static_cast<WORD>(b.order);
            EndDialog(dialog, 1);
            return 1;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return 1;
        case kHelpButton:
            UTHELP(kHelpArchiveSortOrder, dialog);
            return 1;
        default:
            return 0;
    }
}

LRESULT archiveProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    // Without an instance there is no view to act on, so the message is treated as one for the
    // class.
    if (!instance) return classCall(message, wParam, lParam);
    ArchiveInstance& a = *static_cast<ArchiveInstance*>(instance);
    ArchiveView* v = a.view;
    switch (message) {
        case kEngineStart:
            // The view may exist already, made for kEngineAddMenuItems, and is then started as it
            // is instead of being replaced.
            if (!v) v = a.view = new ArchiveView(a.header);
            v->start();
            return 0;
        case kEngineDisplayFont:
        case kApplySortOrder:
            if (v) v->applyWantedOrder();
            return 0;
        case kEngineRelease:
        case kEngineAbort:
            // The instance lets go of the view before anything is freed, so later messages find
            // null and take their no-view answers. A busy view cannot be deleted here, because
            // ArchiveView::operate is still on the stack and uses its members after the work
            // returns.
            a.view = nullptr;
            if (v && v->busy()) {
                v->closeWhenDone();  // the running operation frees the view as it ends
            } else {
                delete v;
            }
            return 0;
        case kEngineMoreData:
            if (v) v->moreData();
            return 0;
        case kEnginePrint:
            // The conditional covers both tests: with no view or no print record the answer is 1,
            // and otherwise it is the view's own result.
            return v && lParam ? v->print(*reinterpret_cast<PrintRecord*>(lParam)) : 1;
        case kEngineQuery:
        case kEngineOptionsDialog:
        case kEngineLoadOptions:
        case kEngineSaveOptions:
            return classCall(message, wParam, lParam);
        case kEngineAddMenuItems:
            // The menu may be asked for before the start: the view is made for it.
            if (!v) v = a.view = new ArchiveView(a.header);
            v->addMenuItems(HMENU{static_cast<WORD>(wParam)}, static_cast<UINT>(lParam));
            return 1;
        case kEngineMenuCommand:
            // The view may be gone when this returns: nothing may follow.
            return v ? v->menuCommand(LOWORD(static_cast<DWORD>(lParam))) : 1;
        case kViewCopy:
            if (v) v->copy();
            return 0;
        case kViewSelectAll:
            if (v) v->selectAll();
            return 0;
        case kViewCaretEntry:
            if (v) v->viewCaretEntry();
            return 0;
        case kCancelExtraction:
            if (v) v->cancel();
            return 0;
        case kExtractingName:
            return v ? reinterpret_cast<LRESULT>(v->extractingName()) : 0;
        case kBackgroundTick:
            return 0;
        case WM_SIZE:
            if (v) v->resize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
            return 0;
        case WM_SETFOCUS:
            if (v) v->focus(HWND{static_cast<WORD>(wParam)});
            return 0;
        case WM_KILLFOCUS:
            if (v) v->killFocus();
            return 0;
        case WM_MEASUREITEM:
            if (v && lParam) v->measure(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            return 1;
        case WM_DRAWITEM:
            if (v && lParam) v->draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        case WM_COMPAREITEM:
            return v && lParam ? v->compare(*reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)) : 0;
        case WM_VKEYTOITEM:
            // For a list box, -1 means that it should carry out its default action for the key.
            // That is the answer while there is no view, and for WM_CHARTOITEM below in every
            // case.
            return v ? v->virtualKey(LOWORD(static_cast<DWORD>(wParam))) : -1;
        case WM_CHARTOITEM:
            return -1;
        case WM_COMMAND:
            // The messages here use the 16-bit packing: the control id is in wParam and the
            // notification code in the high word of lParam. The scroll messages below likewise
            // take their position from the low word of lParam, not from wParam.
            if (v && LOWORD(wParam) == kListId) v->listCommand(HIWORD(static_cast<DWORD>(lParam)));
            return 0;
        case WM_HSCROLL:
            if (v) v->horizontalScroll(wParam, LOWORD(static_cast<DWORD>(lParam)));
            return 0;
        case WM_VSCROLL:
            if (v) v->verticalScroll(wParam, LOWORD(static_cast<DWORD>(lParam)));
            return 0;
        default:
            // Messages below 1024 (WM_USER) are the system's own and get default handling. Numbers
            // from there up are private ones that DefWindowProc knows nothing about, so unhandled
            // ones are answered with 0.
            if (message < 1024) return DefWindowProc(hwnd, message, wParam, lParam);
            return 0;
    }
}

}  // namespace vistrel::archive

namespace vistrel {

LRESULT QXARCHIVEDISPLAYWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return archive::archiveProc(hwnd, message, wParam, lParam, instance);
}

// A list-box procedure for a host that subclasses the entry list. The view keeps the list it made itself, so
// there is nothing to record, and every message is answered with 0.
LRESULT QXQEARCLBWNDPROC(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

enum : WORD {
    kListBoxOrdinal = 200,
    kProgressDialogOrdinal = 300,
    kProgressRoutineOrdinal = 301,
    kSortDialogOrdinal = 302,
    kFolderHookOrdinal = 303,
};

// Each row ties a fixed number to a procedure, so a number must keep its meaning when rows are
// added. The row of zero and null closes the table and has to stay last.
extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&QXARCHIVEDISPLAYWNDPROC)},
    {kListBoxOrdinal, reinterpret_cast<FARPROC>(&QXQEARCLBWNDPROC)},
    {kProgressDialogOrdinal, reinterpret_cast<FARPROC>(&archive::QXARCHPRCENTDLGFUNC)},
    {kProgressRoutineOrdinal, reinterpret_cast<FARPROC>(&archive::QXARCHPERCENTFUNC)},
    {kSortDialogOrdinal, reinterpret_cast<FARPROC>(&archive::QXARCHSORTOPTIONSDLGFUNC)},
    {kFolderHookOrdinal, reinterpret_cast<FARPROC>(&archive::QXAHOOKCOMMONDLG)},
    {0, nullptr},
};

}  // namespace vistrel
