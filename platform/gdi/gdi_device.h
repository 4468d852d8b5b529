// What the window layer needs of GDI beyond the calls that drawing code makes: contexts on a window's part of a
// device, and the system colours that back the COLOR_* brushes.
#pragma once

#include "platform/gdi/driver.h"
#include "platform/gdi/gdi.h"

namespace vistrel::gdi {

// A context that draws on device (not owned) with logical (0, 0) at origin and nothing outside visible, both
// in device pixels.
VISTREL_EXPORT HDC CreateDeviceDC(Device* device, POINT origin, const Region& visible);
// Moves a context made by CreateDeviceDC onto another part of its device, and resets its attributes when
// reset is set (GetDC gives a context with the default attributes).
VISTREL_EXPORT void SetDeviceArea(HDC dc, POINT origin, const Region& visible, bool reset);
VISTREL_EXPORT Device* DeviceOf(HDC dc);
// The device offset of the context's logical origin, and the region it may draw in (device pixels).
VISTREL_EXPORT POINT DeviceOrigin(HDC dc);
// The display driver, loaded on first use; null when it cannot be loaded.
VISTREL_EXPORT Device* DisplayInfoDevice();
// The module of a driver by name ("DISPLAY" -> DISPLAY.DRV), loaded once and kept.
VISTREL_EXPORT HINSTANCE DriverModule(const std::string& driver);

// System colours: index COLOR_* of USER. HBRUSH{index + 1} is the brush of that colour.
inline constexpr int kSysColourCount = 21;
VISTREL_EXPORT COLORREF SysColour(int index);
VISTREL_EXPORT void SetSysColour(int index, COLORREF colour);

// Gives a region object the shape (device units); false for a stale handle.
VISTREL_EXPORT bool SetRegionShape(HRGN region, const Region& shape);

// The display's hardware palette as GetDeviceCaps reports it (SIZEPALETTE, RC_PALETTE): 0, as the drivers
// draw 24-bit colour, unless a test sets another size to drive the paths of a palette display. On such a
// display palette-relative colours take the nearest entry of the selected palette.
VISTREL_EXPORT void SetDisplayPaletteSize(int entries);
VISTREL_EXPORT int DisplayPaletteSize();

// Devices by driver name and the port; the display driver's device is shared and never deleted.
VISTREL_EXPORT Device* OpenDriverDevice(const std::string& driver, const std::string& device, const std::string& port);

}  // namespace vistrel::gdi
