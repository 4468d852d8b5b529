// The engine's option dialogs, run modally for message 1335.
#pragma once

#include "contracts/engine.h"
#include "platform/user/user.h"

namespace vistrel::vec {

BOOL QXMPRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL QXMCLIPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog's result: 1 confirmed, 0 cancelled or not one of this engine's.
LRESULT runOptionsDialog(EngineDialog kind, HWND owner);

}  // namespace vistrel::vec
