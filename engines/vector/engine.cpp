// QE70MET, the vector engine: the display engine of drawings. The view window calls its window procedure
// (ordinal 100) with the instance block of a view; class calls without an instance describe the engine, and
// the class call 1343 comes with an instance block of its own to draw a picture for another document. Each
// message is answered here in a line or two and handed to the view or the output.
#include <cstring>
#include <new>

#include "contracts/engine.h"
#include "contracts/view_requests.h"
#include "engines/common/class_query.h"
#include "engines/vector/dialogs.h"
#include "engines/vector/options.h"
#include "engines/vector/output.h"
#include "engines/vector/view.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "services/background/background.h"

namespace vistrel::vec {

// Routes the messages of a view to one of three places. vectorProc sends the draw request to
// drawGraphic with the header of the caller's block, a call without an instance to classCall, and
// the rest to instanceCall. The view object is made at kEngineStart and lives in the instance
// block until release deletes it, so the cases between them test the pointer first. The option
// block returned here is a single function-local static, which the options routine and the
// printing code share.
EngineOptions& options() {
    static EngineOptions block;
    return block;
}

namespace {

// The layout laid over the caller's instance block. The view pointer must be null before the first
// kEngineStart, because a view is created only when it finds null there.
struct VectorInstance {
    EngineInstanceHeader header;
    VectorView* view;
};

// The answer to a save as RTF: a drawing has no text to save.
constexpr LRESULT kNoRtf = 5;

// instanceSize is taken from the struct, so a field added to VectorInstance changes the reported
// size with it.
constexpr EngineClassAnswers kClassAnswers{
    .instanceSize = sizeof(VectorInstance),
    .sectionType = SectionType::Vector,
    .flagsA = kEngineCanCopy | kEngineOwnBit1 | kEngineOwnBit2,
    .flagsB = kEngineHasClipboardOptions | kEngineAddsPrintOptions | kEngineAddsMenuItems,
    .displayName = "Drawing",
};

LRESULT classCall(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kEngineQuery:
            return answerClassQuery(kClassAnswers, wParam, lParam);
        case kEngineOptionsDialog: {
            const auto* block = reinterpret_cast<const EngineOptionBlock*>(lParam);
            return block ? runOptionsDialog(block->dialog, block->owner) : 0;
        }
        case kEngineLoadOptions:
        case kEngineSaveOptions: {
            const auto routine = reinterpret_cast<EngineOptionsRoutine>(lParam);
            if (!routine) return 0;
            // The routine works on a copy, and the shared block changes only when a load answers
            // nonzero. A failed load or a save therefore leaves the current options as they were.
            EngineOptions copy = options();
            if (routine(static_cast<WORD>(wParam), sizeof copy, &copy) && message == kEngineLoadOptions) {
                // A stored size mode outside the SizeMode values falls back to FitWindow: a loaded
                // 7 becomes 3, while 2 to 6 are kept.
                if (copy.sizeMode < 2 || copy.sizeMode > 6) copy.sizeMode = static_cast<WORD>(SizeMode::FitWindow);
                options() = copy;
            }
            return 0;
        }
        default:
            return 0;
    }
}

// Clearing the pointer after the delete makes a second release or abort harmless and lets a later
// kEngineStart build a new view.
void release(VectorInstance& v) {
    delete v.view;
    v.view = nullptr;
}

LRESULT instanceCall(VectorInstance& v, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    VectorView* view = v.view;
    // The casts to SHORT keep the sign of mouse positions, which can be negative while the mouse
    // is captured: a low word of 0xFFFF reads as -1, not 65535.
    const auto low = [&] { return static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))); };
    const auto high = [&] { return static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam))); };
    switch (message) {
        case kEngineStart:
            // Both the block's pointer and the local one are set, since the local was read before
            // the switch. A repeated start keeps the existing view and starts it again.
            if (!v.view) v.view = view = new VectorView(v.header);
            view->start();
            return 0;
        case kEngineMoreData:
            if (view) view->moreData();
            return 0;
        case kEngineRelease:
        case kEngineAbort:
            release(v);
            return 0;
        case kEngineAddMenuItems:
            return view ? view->addMenuItems(HMENU{static_cast<WORD>(wParam)}, static_cast<UINT>(lParam)) : 0;
        case kEngineMenuCommand:
            if (view) view->menuCommand(static_cast<UINT>(LOWORD(static_cast<DWORD>(lParam))));
            return 0;
        case kEnginePrint:
            // Without a view the answer is 1, the value print itself gives when it cannot print or
            // was aborted.
            return view ? view->print(reinterpret_cast<PrintRecord*>(lParam), HDC{static_cast<WORD>(wParam)}) : 1;
        case kViewCopy:
            if (view) view->copy();
            return 0;
        case kViewSaveAsRtf:
            return kNoRtf;
        case kViewSelectAll:
            if (view) view->selectAll();
            return DefWindowProc(hwnd, message, wParam, lParam);
        case kBackgroundTick:
            if (view) view->tick();
            return 0;
        case WM_PAINT:
            if (view) {
                view->paint();
                return 0;
            }
            // The default procedure validates the update region. Returning 0 here without painting
            // would leave it invalid, and WM_PAINT would keep coming.
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_SIZE:
            if (view) view->resize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
            return 0;
        case WM_KEYDOWN:
            if (view) view->key(static_cast<UINT>(wParam));
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (view) view->scroll(message == WM_VSCROLL, wParam, low());
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            if (view) view->mouse(message, wParam, low(), high());
            return 0;
        case WM_QUERYNEWPALETTE:
        case WM_PALETTECHANGED:
            return view ? view->paletteMessage(message, wParam) : 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT vectorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    // Tested before the split on instance, because this request needs the header of the block but
    // no view, so it works on a block that never had a kEngineStart.
    if (message == kEngineDrawGraphic) {
        auto* record = reinterpret_cast<GraphicDrawRecord*>(lParam);
        if (!instance || !record) return 0;
        return drawGraphic(static_cast<VectorInstance*>(instance)->header, *record);
    }
    if (!instance) return classCall(message, wParam, lParam);
    return instanceCall(*static_cast<VectorInstance*>(instance), hwnd, message, wParam, lParam);
}

}  // namespace vistrel::vec

namespace vistrel {

LRESULT QXMQEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return vec::vectorProc(hwnd, message, wParam, lParam, instance);
}

constexpr WORD kFullScreenOrdinal = 200;
constexpr WORD kPrintDialogOrdinal = 300;
constexpr WORD kClipboardDialogOrdinal = 400;

// Pairs each exported procedure with its ordinal; the entry with ordinal 0 and a null pointer ends
// the table.
extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&QXMQEWNDPROC)},
    {kFullScreenOrdinal, reinterpret_cast<FARPROC>(&vec::QXMFULLSCREENWNDPROC)},
    {kPrintDialogOrdinal, reinterpret_cast<FARPROC>(&vec::QXMPRINTDLGPROC)},
    {kClipboardDialogOrdinal, reinterpret_cast<FARPROC>(&vec::QXMCLIPDLGPROC)},
    {0, nullptr},
};

}  // namespace vistrel
