// Drawing a section into a caller's context or a new bitmap, for a picture that another document embeds, and the
// window that shows the whole drawing on the screen.
#pragma once

#include "contracts/engine.h"

namespace vistrel::vec {

// The class call 1343: 1 when the picture was drawn (or its bitmap made).
LRESULT drawGraphic(EngineInstanceHeader& header, GraphicDrawRecord& record);

// The window procedure of the full-screen class: the view it shows comes with the window's creation.
LRESULT QXMFULLSCREENWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vistrel::vec
