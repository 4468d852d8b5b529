// A small picture engine for the view window's tests: it serves bitmap sections and draws any picture as a
// solid red block, into the context when printing and as a bitmap for the cache otherwise; it can throw.
#include "contracts/engine.h"
#include "engines/common/class_query.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"
#include "platform/user/user.h"

namespace vistrel {
namespace {

// One copy lasts as long as the module. No draw or export resets the tallies, so a test compares
// values taken before and after.
struct Counts {
    int printed = 0;
    int cached = 0;
    int throwCode = -1;
};

Counts& counts() {
    static Counts c;
    return c;
}

constexpr COLORREF kRed = RGB(255, 0, 0);

LRESULT draw(GraphicDrawRecord& r) {
    // Thrown before the brush exists or a tally moves, so a draw that throws leaves no GDI object
    // behind and goes uncounted.
    if (counts().throwCode >= 0) Throw(counts().throwCode);
    const int width = r.dest.right - r.dest.left, height = r.dest.bottom - r.dest.top;
    const HBRUSH red = CreateSolidBrush(kRed);
    if (r.print) {
        ++counts().printed;
        SetMapMode(r.dc, MM_TEXT);
        FillRect(r.dc, &r.dest, red);
    } else {
        ++counts().cached;
        // Made from r.dc, since a fresh memory context holds a monochrome bitmap and one
        // compatible with it would lose the red. A dest of (10, 20, 110, 70) gives 100 x 50.
        r.bitmap = CreateCompatibleBitmap(r.dc, width, height);
        const HDC memory = CreateCompatibleDC(r.dc);
        const HBITMAP old = SelectObject(memory, r.bitmap);
        const RECT all{0, 0, width, height};
        FillRect(memory, &all, red);
        // The bitmap must leave the context before it goes back in the record; it is not deleted
        // here.
        SelectObject(memory, old);
        DeleteDC(memory);
        r.width = static_cast<WORD>(width);
        r.height = static_cast<WORD>(height);
    }
    DeleteObject(red);
    return 1;
}

LRESULT engineProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* block) {
    if (message == kEngineDrawGraphic && block) return draw(*reinterpret_cast<GraphicDrawRecord*>(lParam));
    // The class query is answered even with a null block; any other message then gets 0.
    if (message != kEngineQuery) return block ? DefWindowProc(hwnd, message, wParam, lParam) : 0;
    constexpr EngineClassAnswers kAnswers{
        .instanceSize = sizeof(EngineInstanceHeader) + 16,
        .sectionType = SectionType::Bitmap,
        .flagsA = 0,
        .flagsB = 0,
        .displayName = "Test picture",
    };
    return answerClassQuery(kAnswers, wParam, lParam);
}

}  // namespace

extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&engineProc)}, {0, nullptr}};

extern "C" VISTREL_EXPORT void TestPictureCounts(int* printed, int* cached) {
    *printed = counts().printed;
    *cached = counts().cached;
}
// Zero and above make every later draw throw that code, until a negative one stops it.
extern "C" VISTREL_EXPORT void TestPictureThrows(int code) {
    counts().throwCode = code;
}

}  // namespace vistrel
