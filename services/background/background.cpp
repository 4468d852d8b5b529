// KX70BK: the registered windows in the order they came, and the one whose turn is next.
#include "services/background/background.h"

#include <algorithm>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/user/user.h"

namespace vistrel {
namespace {

struct Registration {
    HWND window;
    WORD priority;
};

struct Work {
    std::vector<Registration> windows;
    std::size_t next = 0;
};

Work& work() {
    static Work w;
    return w;
}

}  // namespace

WORD BKSTEP(WORD) {
    Work& w = work();
    // A window that is gone is dropped; a tick may unregister its own window, so the turn is taken first.
    while (!w.windows.empty()) {
        if (w.next >= w.windows.size()) w.next = 0;
        const HWND window = w.windows[w.next].window;
        if (!IsWindow(window)) {
            w.windows.erase(w.windows.begin() + static_cast<std::ptrdiff_t>(w.next));
            continue;
        }
        ++w.next;
        SendMessage(window, kBackgroundTick, 0, 0);
        return 1;
    }
    return 0;
}

WORD BKREGISTER(HWND window, WORD priority) {
    if (!window) return 0;
    Work& w = work();
    const auto found =
        std::find_if(w.windows.begin(), w.windows.end(), [&](const Registration& r) { return r.window == window; });
    if (found == w.windows.end()) w.windows.push_back({window, priority});
    return 1;
}

void BKUNREGISTER(HWND window) {
    Work& w = work();
    const auto found =
        std::find_if(w.windows.begin(), w.windows.end(), [&](const Registration& r) { return r.window == window; });
    if (found == w.windows.end()) return;
    const auto index = static_cast<std::size_t>(found - w.windows.begin());
    w.windows.erase(found);
    if (w.next > index) --w.next;
}

WORD BKPENDING() {
    return work().windows.empty() ? 0 : 1;
}

extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kBkStep, reinterpret_cast<FARPROC>(&BKSTEP)},
    {kBkRegister, reinterpret_cast<FARPROC>(&BKREGISTER)},
    {kBkUnregister, reinterpret_cast<FARPROC>(&BKUNREGISTER)},
    {kBkPending, reinterpret_cast<FARPROC>(&BKPENDING)},
    {0, nullptr}};

}  // namespace vistrel
