// view_to_end FILE: shows the file in an off-screen view window as the viewer does, with read-ahead on the shared
// timer, and steps the clock until the whole file has been read; the benchmark measures the peak memory of that.
// Exits 0 once read to the end, 1 when the file could not be viewed or reading did not end.
#include <cstdio>

#include "platform/kernel/module.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"
#include "vistrel/viewwindow.h"

using namespace vistrel;

namespace {

LRESULT hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !LoadLibrary("KX70VW.DLL")) {
        std::fputs("usage: view_to_end FILE (with the view window beside the program's modules)\n", stderr);
        return 1;
    }
    WNDCLASS wc;
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "ViewToEndHost";
    RegisterClass(&wc);
    const HWND host = CreateWindow("ViewToEndHost", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, HWND{},
                                   HMENU{}, HINSTANCE{}, 0);
    const HWND view =
        CreateWindow(TEVVW_VIEW_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, host, HMENU{1}, HINSTANCE{}, 0);
    SendMessage(view, TEVVWM_SETOPTIONFLAGS, TEVVW_OPT_DEFAULT | TEVVW_OPT_TIMER_READ, 0);
    if (SendMessage(view, TEVVWM_VIEWFILE, 0x8000 | 4000, reinterpret_cast<LPARAM>(argv[1])) != TEVVW_OPEN_OK) {
        std::fprintf(stderr, "view_to_end: %s cannot be viewed\n", argv[1]);
        return 1;
    }
    testing::Pump();
    // Each tick of the shared timer reads one step ahead; a bound ends a reading that never finishes.
    long ticks = 0;
    for (; ticks < 10000000 && !(SendMessage(view, TEVVWM_GETSTATE, 0, 0) & TEVVW_STATE_READ_TO_END); ++ticks) {
        testing::StepClock(100);
        testing::Pump();
    }
    const bool whole = SendMessage(view, TEVVWM_GETSTATE, 0, 0) & TEVVW_STATE_READ_TO_END;
    std::printf("%s: %s after %ld ticks\n", argv[1], whole ? "read to the end" : "not read to the end", ticks);
    DestroyWindow(host);
    return whole ? 0 : 1;
}
