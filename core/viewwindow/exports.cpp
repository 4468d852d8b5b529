// The routines of the view window that other modules may ask for by ordinal: the window procedures of the
// view window, the no-file window and the display child, the filter's sleep and wake pair, the shared
// timer's routine and the exit routine. A host needs none of them: it creates windows of the view class.
#include "core/viewwindow/view_window.h"
#include "platform/kernel/module.h"

namespace vistrel::view {
namespace {

enum : WORD {
    kViewWindowProc = 1,
    kNoFileWindowProc = 3,
    kFilterSleep = 12,
    kFilterWake = 13,
    kTimer = 14,
    kDisplayWindowProc = 16,
    kExit = 999,
};

// Unloading keeps the options store open: views of other hosts may still use it.
int exitModule(int) {
    return 1;
}

}  // namespace
}  // namespace vistrel::view

extern "C" VISTREL_EXPORT const vistrel::OrdinalEntry vistrel_ordinals[] = {
    {vistrel::view::kViewWindowProc, reinterpret_cast<vistrel::FARPROC>(&vistrel::view::viewProc)},
    {vistrel::view::kNoFileWindowProc, reinterpret_cast<vistrel::FARPROC>(&vistrel::view::noFileProc)},
    {vistrel::view::kFilterSleep, reinterpret_cast<vistrel::FARPROC>(&vistrel::view::filterSleep)},
    {vistrel::view::kFilterWake, reinterpret_cast<vistrel::FARPROC>(&vistrel::view::filterWake)},
    {vistrel::view::kTimer, reinterpret_cast<vistrel::FARPROC>(&vistrel::view::timerTick)},
    {vistrel::view::kDisplayWindowProc, reinterpret_cast<vistrel::FARPROC>(&vistrel::view::displayProc)},
    {vistrel::view::kExit, reinterpret_cast<vistrel::FARPROC>(&vistrel::view::exitModule)},
    {0, nullptr}};
