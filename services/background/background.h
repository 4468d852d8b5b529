// KX70BK, background work: windows register for ticks, and each step of the work sends the next registered
// window one tick (message 3024), in turn.
#pragma once

#include "platform/kernel/types.h"

namespace vistrel {

inline constexpr UINT kBackgroundTick = 3024;

// 2: sends one tick to the next registered window; 0 when none is registered.
VISTREL_EXPORT WORD BKSTEP(WORD reserved);
// 3: registers the window (again: no change); the priority is kept for the window and orders nothing yet.
VISTREL_EXPORT WORD BKREGISTER(HWND window, WORD priority);
// 4: the window gets no more ticks.
VISTREL_EXPORT void BKUNREGISTER(HWND window);
// 5: non-zero while any window is registered.
VISTREL_EXPORT WORD BKPENDING();

enum BackgroundOrdinal : WORD { kBkStep = 2, kBkRegister = 3, kBkUnregister = 4, kBkPending = 5 };

}  // namespace vistrel
