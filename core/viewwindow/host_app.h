// What the vistrel command's entries share: the frame that holds a view, opening a file in it as the command
// does, and why a view shows no document.
#pragma once

#include <string>

#include "platform/user/user.h"

namespace vistrel::view {

// A frame with a view window in it, never shown; null when it cannot be made.
HWND makeHiddenFrame();
HWND viewOf(HWND frame);
// Views the file as identification finds it; only a file that identification does not recognise is read as
// plain text.
LRESULT viewFile(HWND view, const char* path);
// The view's status, and the format that identification found.
std::string whyNotShown(HWND view);
// The text into a caller's buffer of `size` bytes, cut to fit.
void say(char* why, int size, const std::string& text);

}  // namespace vistrel::view
