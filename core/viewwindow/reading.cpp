// After the open: read-ahead steps from background ticks, the shared timer and engine requests; the viewed
// file closed between filter calls (sleep and wake); closing a view; changing the section shown.
#include <cstring>

#include "contracts/chunk_access.h"
#include "core/filteraccess/filter_access.h"
#include "core/viewwindow/view_window.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/throw.h"
#include "services/background/background.h"
#include "services/utility/utility.h"

namespace vistrel::view {
namespace {

constexpr UINT kTimerMs = 80;

}  // namespace

// The shared timer: one background step per tick, but a tick with input waiting yields to it once.
void timerTick(HWND, UINT, UINT, DWORD) {
    Module& m = module();
    if (!BKPENDING()) {
        // Nothing left to read: the timer stops until a view has work again, so an idle window costs nothing.
        if (m.timer) KillTimer(HWND{}, m.timer);
        m.timer = 0;
        return;
    }
    MSG msg;
    if (PeekMessage(&msg, HWND{}, 0, 0, PM_NOREMOVE) && m.timerSkips < 1) {
        ++m.timerSkips;
        return;
    }
    BKSTEP(0);
    m.timerSkips = 0;
}

void startTimer(ViewContext& v) {
    Module& m = module();
    if (!v.usesTimer) {
        ++m.timerUsers;
        v.usesTimer = true;
    }
    if (!m.timer) m.timer = SetTimer(HWND{}, 0, kTimerMs, timerTick);
}

void resumeTimer(ViewContext& v) {
    // An engine registers for ticks again whenever it paints in steps (a drawing repainted after reading ended),
    // when an idle timer has already stopped.
    if (v.usesTimer && !module().timer && BKPENDING()) startTimer(v);
}

void stopTimer(ViewContext& v) {
    Module& m = module();
    if (!v.usesTimer) return;
    v.usesTimer = false;
    if (--m.timerUsers > 0) return;
    m.timerUsers = 0;
    if (m.timer) KillTimer(HWND{}, m.timer);
    m.timer = 0;
}

void filterSleep(HGLOBAL block) {
    const GlobalLockGuard<FilterBlock> fb(block);
    if (!fb || fb->fileOpen != 1) return;
    _lclose(fb->file);
    fb->fileOpen = 0;
}

void filterWake(HGLOBAL block) {
    const GlobalLockGuard<FilterBlock> fb(block);
    if (!fb || fb->fileOpen != 0) return;
    // The file must still be the one that was opened: same identity, size and time.
    if (!SameFileAsOpened(fb->reopen)) UTTHROW(static_cast<int>(ThrowCode::FileChanged));
    OFSTRUCT reopen = fb->reopen;
    const HFILE file = OpenFile("", &reopen, OF_REOPEN | OF_READ | OF_SHARE_DENY_NONE);
    if (!file) UTTHROW(static_cast<int>(ThrowCode::FileChanged));
    fb->file = file;
    fb->fileOpen = 1;
}

void readAheadStep(ViewContext& v) {
    if (v.readToEnd || !v.chunkerRunning) {
        BKUNREGISTER(v.window);
        return;
    }
    WORD section = 0, firstStep = 0;
    if (!CHREADAHEAD(v.filterBlock, &section, &firstStep)) {
        v.readToEnd = true;
        BKUNREGISTER(v.window);
    }
    const bool newSection = section != v.lastSectionRead;
    v.lastSectionRead = section;
    if (newSection && !v.sectionBarShown) {
        v.sectionBarShown = true;
        layout(v);
    }
    if (section == v.currentSection && v.engineActive) SendMessage(v.display, kEngineMoreData, 0, 0);
}

void closeView(ViewContext& v) {
    stopTimer(v);
    BKUNREGISTER(v.window);
    v.documentOpen = false;
    v.readToEnd = false;
    if (v.engineActive) {
        v.engineActive = false;
        SendMessage(v.display, kEngineRelease, 0, 0);
        notifyParent(v, TEVVWM_VIEWCHANGED);
        InvalidateRect(v.display, nullptr, 1);
        EnableScrollBar(v.hScroll, SB_CTL, ESB_DISABLE_BOTH);
        EnableScrollBar(v.vScroll, SB_CTL, ESB_DISABLE_BOTH);
    }
    setDisplayProcedure(v, false);
    if (v.chunkerRunning) {
        v.chunkerRunning = false;
        CHDEINIT(v.filterBlock);
    }
    if (v.filterOpen) {
        // The block holds the handle in use, which a wake may have replaced.
        if (v.fileOpen) {
            filterSleep(v.filterBlock);
            v.fileOpen = false;
        }
        QXFACLOSE(v.filterBlock);
        v.filterBlock = HGLOBAL{};
    }
    if (v.fileOpen) _lclose(v.file);
    v.file = HFILE{};
    if (v.pathKept && v.deleteAtClose) {
        OFSTRUCT reopen{};
        OpenFile(v.path, &reopen, OF_DELETE);
        v.pathKept = false;
    }
    v.fileOpen = v.filterOpen = v.chunkerRunning = v.engineActive = false;
    v.deleteAtClose = false;
    if (v.sectionBarShown) {
        v.sectionBarShown = false;
        layout(v);
    }
    if (v.status.status != TEVVW_STATUS_OK) {
        setStatus(v, {});
        InvalidateRect(v.display, nullptr, 1);
    }
    releasePictures(v);
}

void changeSection(ViewContext& v, WORD section) {
    if (section == v.currentSection || !v.chunkerRunning) return;
    if (v.engineActive) {
        SendMessage(v.display, kEngineRelease, 0, 0);
        setDisplayProcedure(v, false);
        v.engineActive = false;
    }
    v.currentSection = section;
    SectionInfo info{};
    CHGETSECINFO(v.filterBlock, section, &info);
    const bool engine = pickEngine(v, ViewKind::Filtered, static_cast<DWORD>(info.type));
    if (engine) {
        v.sectionName.assign(info.name, strnlen(info.name, sizeof info.name));
        setDisplayProcedure(v, true);
    }
    if (info.flags & kSectionNoData) {
        setDisplayProcedure(v, false);
        setStatus(v, {TEVVW_STATUS_EMPTY, 5008});
    } else if (engine) {
        // A section with data and an engine clears what an empty one showed.
        setStatus(v, {});
    }
    if (SendMessage(v.display, kEngineCreate, 0, reinterpret_cast<LPARAM>(&v))) {
        if (engine && !(info.flags & kSectionNoData)) {
            v.engineActive = true;
            SendMessage(v.display, kEngineDisplayFont, 1, reinterpret_cast<LPARAM>(&v.displayFont));
            SendMessage(v.display, kEnginePrintFont, 1, reinterpret_cast<LPARAM>(&v.printFont));
            SendMessage(v.display, kEngineStart, 0, 0);
        }
        notifyParent(v, TEVVWM_VIEWCHANGED);
    }
    InvalidateRect(v.display, nullptr, 1);
}

}  // namespace vistrel::view
