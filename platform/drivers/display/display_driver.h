// The parts of the display driver module.
#pragma once

#include "platform/drivers/common/cairo_device.h"
#include "platform/user/display.h"

namespace vistrel::drivers {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

std::unique_ptr<CairoDevice> MakeImageDevice(int width, int height);
// Gives the device a new image of the size, with the old pixels that fit and white elsewhere.
void ResizeImageDevice(CairoDevice& device, int width, int height);

user::Display* OpenOffscreenDisplay();
// Null when no X display can be opened.
user::Display* OpenX11Display();

}  // namespace vistrel::drivers
