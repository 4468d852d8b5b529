// What tests and the off-screen host use to drive the window system: input events as the display gives them,
// the stepped clock, the pixels of a window, and a look at dialogs and message boxes as they open.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace vistrel::testing {

// Input to the top-level window of hwnd; x and y are in hwnd's client coordinates.
VISTREL_EXPORT void Click(HWND hwnd, int x, int y, int button = 1);
VISTREL_EXPORT void MoveMouse(HWND hwnd, int x, int y);
VISTREL_EXPORT void Wheel(HWND hwnd, int x, int y, int notches);
VISTREL_EXPORT void Key(HWND hwnd, UINT virtualKey, char character = 0, UINT modifiers = 0);
VISTREL_EXPORT void TypeText(HWND hwnd, const std::string& text);
// The top-level window of hwnd resized from outside, as a window manager does, to width by height pixels.
VISTREL_EXPORT void ResizeFromOutside(HWND hwnd, int width, int height);
// Takes every message that is waiting and dispatches it (dialogs' keys through IsDialogMessage).
VISTREL_EXPORT void Pump();
VISTREL_EXPORT void StepClock(DWORD ms);
// The colour shown at a point of hwnd's client area.
VISTREL_EXPORT COLORREF PixelAt(HWND hwnd, int x, int y);
// Writes the top-level window's surface as a PNG.
VISTREL_EXPORT bool SaveWindowImage(HWND hwnd, const std::string& path);
// The windows that exist, so that a test can tell that nothing was left behind.
VISTREL_EXPORT std::size_t WindowCount();
// What the clipboard offers other programs under the name ("TEXT", "image/bmp", ...); false when nothing.
VISTREL_EXPORT bool OfferedClipboard(const std::string& name, std::vector<BYTE>& data);
// Called once a dialog has been made and initialised, before its loop runs.
VISTREL_EXPORT void OnDialogShown(std::function<void(HWND)> hook);
// Called with each message box, its text and caption; its answer (0: the default button) is the box's.
VISTREL_EXPORT void OnMessageBox(std::function<int(const std::string& text, const std::string& caption)> hook);

}  // namespace vistrel::testing
