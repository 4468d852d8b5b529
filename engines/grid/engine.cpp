/*
 * Receives the messages of a grid engine and routes them by whether an instance block came with
 * them. Without one, classCall answers for the engine as a kind: its description, its option
 * dialogs, and loading and saving its options. With one, gridProc works on the GridView that hangs
 * on the block. kEngineStart or kEngineDisplayFont creates that view, whichever comes first, and
 * kEngineRelease or kEngineAbort deletes it. The other handlers must allow for a null view, since
 * messages can arrive outside that span.
 */
#include "engines/grid/engine.h"

#include <cstring>

#include "engines/common/class_query.h"
#include "engines/grid/view.h"
#include "services/background/background.h"

namespace vistrel::grid {

namespace {

LRESULT classCall(const GridPolicy& p, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kEngineQuery: {
            const EngineClassAnswers answers{
                .instanceSize = sizeof(GridInstance),
                .sectionType = static_cast<SectionType>(p.sectionType),
                .flagsA = kEngineCanCopy | kEngineOwnBit1 | kEngineOwnBit2 | kEngineOwnBit3,
                .flagsB = kEngineHasClipboardOptions | kEngineAddsPrintOptions | kEngineAddsDisplayOptions,
                .displayName = p.displayName,
            };
            return answerClassQuery(answers, wParam, lParam);
        }
        case kEngineOptionsDialog:
            return lParam ? runOptionsDialog(p, *reinterpret_cast<const EngineOptionBlock*>(lParam)) : 0;
        case kEngineLoadOptions:
        case kEngineSaveOptions: {
            const auto routine = reinterpret_cast<EngineOptionsRoutine>(lParam);
            if (!routine) return 0;
            const GridOptions o = p.options();
            // The routine works on a copy, so a load that fails or brings a block of another size
            // leaves the current options as they were.
            std::vector<BYTE> copy(static_cast<const BYTE*>(o.block), static_cast<const BYTE*>(o.block) + o.blockSize);
            WORD size = 0;
            if (routine(static_cast<WORD>(wParam), o.blockSize, copy.data()) && message == kEngineLoadOptions) {
                // The block begins with its own size. If blockSize were 60 and the loaded block
                // said 58, it would be ignored.
                std::memcpy(&size, copy.data(), sizeof size);
                if (size == o.blockSize) {
                    std::memcpy(o.block, copy.data(), o.blockSize);
                    // Loaded bytes may lack the closing zero, so it is set again.
                    o.face[sizeof o.face - 1] = 0;
                }
            }
            return 0;
        }
        default:
            return 0;
    }
}

GridView& viewOf(const GridPolicy& p, GridInstance& g) {
    if (!g.view) g.view = new GridView(p, g.header);
    return *g.view;
}

void release(GridInstance& g) {
    delete g.view;
    // With the pointer cleared, a second release deletes null, which does nothing, and later
    // messages find no view.
    g.view = nullptr;
}

LRESULT paint(GridView* v, HWND hwnd) {
    // Ended on every way out: a paint that reads a chunk may meet a throw.
    struct Painting {
        // Members are initialised in the order they are declared, so ps must stay above dc:
        // BeginPaint fills it while dc is being set.
        explicit Painting(HWND w) : window(w), dc(BeginPaint(w, &ps)) {}
        ~Painting() { EndPaint(window, &ps); }
        HWND window;
        PAINTSTRUCT ps;
        HDC dc;
    } painting(hwnd);
    // Without a view nothing is drawn, but BeginPaint and EndPaint still run; otherwise the area
    // would stay invalid and WM_PAINT would keep coming.
    if (painting.dc && v) v->paint(painting.dc, painting.ps.rcPaint);
    return 0;
}

}  // namespace

LRESULT gridProc(const GridPolicy& p, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    if (!instance) return classCall(p, message, wParam, lParam);
    GridInstance& g = *static_cast<GridInstance*>(instance);
    GridView* v = g.view;
    // The cast to SHORT keeps the sign: a mouse position of 0xFFFB is -5, left of the window, not
    // 65531.
    const int x = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
    const int y = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
    switch (message) {
        case kEngineStart:
            viewOf(p, g).start();
            return 0;
        case kEngineDisplayFont:
            if (lParam) viewOf(p, g).setFont(*reinterpret_cast<const FontSpec*>(lParam));
            return 0;
        case kEngineRelease:
        case kEngineAbort:
            release(g);
            return 0;
        case kEngineMoreData:
            if (v) v->moreData();
            return 0;
        case kEnginePrint:
            // wParam counts as a second device context only for the cell model. Without a view or
            // a record the answer is 1, the same as for an aborted run.
            return v && lParam ? printGrid(*v, *reinterpret_cast<PrintRecord*>(lParam),
                                           p.model == ModelKind::Cells ? HDC{static_cast<WORD>(wParam)} : HDC{})
                               : 1;
        case kEngineQuery:
        case kEngineOptionsDialog:
        case kEngineLoadOptions:
        case kEngineSaveOptions:
            return classCall(p, message, wParam, lParam);
        case kViewCopy:
            if (v) copyToClipboard(*v);
            return 0;
        case kViewFind:
            return v ? v->find(reinterpret_cast<const SearchRecord*>(lParam)) : -1;
        case kViewFindAgain:
            return v ? v->findAgain(wParam) : -1;
        case kViewSelectAll:
            if (v) v->selectAll();
            return 0;
        case kViewSaveAsRtf:
            return v ? saveAsRtf(*v, reinterpret_cast<const char*>(lParam)) : 1;
        case kBackgroundTick:
            if (v) v->tick();
            return 0;
        case WM_SIZE:
            if (v) v->resize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            return 0;
        case WM_PAINT:
            return paint(v, hwnd);
        case WM_KEYDOWN:
            // GetKeyState sets the top bit while the key is down, which makes the result negative.
            if (v) v->key(static_cast<UINT>(wParam), GetKeyState(VK_SHIFT) < 0);
            return 0;
        case WM_VSCROLL:
            if (v) v->verticalScroll(wParam, LOWORD(static_cast<DWORD>(lParam)));
            return 0;
        case WM_HSCROLL:
            if (v) v->horizontalScroll(wParam, LOWORD(static_cast<DWORD>(lParam)));
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            if (v) v->mouse(message, wParam, x, y);
            return 0;
        default:
            // Numbers below 1024 (WM_USER) are the system's own and go to DefWindowProc; higher
            // ones do so only when the policy asks for it, and otherwise get 0.
            if (message < 1024 || p.defaultUnknownMessages) return DefWindowProc(hwnd, message, wParam, lParam);
            return 0;
    }
}

}  // namespace vistrel::grid
