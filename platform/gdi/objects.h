// GDI's own record of its objects and contexts, shared by the files of the module.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/driver.h"
#include "platform/gdi/gdi.h"

namespace vistrel::gdi {

enum class ObjectKind { Pen, Brush, Font, Bitmap, Region, Palette };

struct Object {
    ObjectKind kind;
    bool stock = false;
    int selectedIn = 0;  // contexts holding it
    Pen pen;
    Brush brush;
    LOGFONT font;
    Region region;
    // Bitmaps: the pixels live in a device made on first use; monochrome bits given at creation wait here.
    int width = 0;
    int height = 0;
    int bitsPerPixel = 1;
    std::vector<BYTE> bits;
    std::unique_ptr<Device> surface;
    bool sysColour = false;  // a COLOR_* brush: its colour is read at each use
    int sysIndex = 0;
    int hatch = 0;
    std::vector<PALETTEENTRY> palette;
};

// The twenty colours of the default palette: the static colours of a palette display.
std::span<const PALETTEENTRY> DefaultPaletteEntries();

Object* findObject(WORD handle, ObjectKind kind);
Object* findAnyObject(WORD handle);
WORD addObject(std::unique_ptr<Object> object);
Brush brushOf(const Object& brush);
WORD defaultBitmap();
// The bitmap's device, made from maker when it has none yet.
Device* bitmapSurface(Object& bitmap, Device* maker);

struct Mapping {
    int mode = MM_TEXT;
    POINT windowOrg{};
    POINT windowExt{1, 1};
    POINT viewportOrg{};
    POINT viewportExt{1, 1};
};

struct ContextState {
    Mapping map;
    COLORREF text = 0;
    COLORREF background = 0x00FFFFFF;
    int backgroundMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT align = TA_LEFT | TA_TOP;
    POINT brushOrg{};
    POINT position{};
    int charExtra = 0;
    int fillMode = ALTERNATE;
    WORD palette = 0;
    WORD pen = 0;
    WORD brush = 0;
    WORD font = 0;
    WORD bitmap = 0;
    std::optional<Region> clip;  // device pixels
};

struct Context {
    Device* device = nullptr;  // null for a memory context without a bitmap
    std::unique_ptr<Device> owned;
    Device* maker = nullptr;  // makes the bitmaps of a memory context
    bool informationOnly = false;
    bool memory = false;
    POINT origin{};
    std::optional<Region> visible;  // device pixels; none: the whole device
    ContextState state;
    std::vector<ContextState> saved;
    // The selected font as the device made it, and the font handle and mapping it was made for.
    std::shared_ptr<DeviceFont> realized;
    WORD realizedFor = 0;
    int realizedScale = 0;
    // Printing.
    ABORTPROC abortProc = nullptr;
    bool inDocument = false;
    bool bandGiven = false;
    bool docFailed = false;
};

Context* findContext(HDC dc);
ContextState defaultState();

// The RGB that a colour stands for in the context: an index (high byte 1) is the entry of the selected
// palette, a palette-relative colour (high byte 2) its RGB, matched to the palette on a palette device.
Colour resolveColour(const Context& c, COLORREF colour);
// The colours of the context's pen and brush as the device draws them: mapped, resolved, with the brush
// taking the context's text and background colours and background mode.
Pen devicePen(const Context& c);
Brush deviceBrush(const Context& c, WORD brush);

// Mapping between logical and device units.
POINT toDevice(const Context& c, POINT p);
POINT toLogical(const Context& c, POINT p);
RECT toDeviceRect(const Context& c, const RECT& r);
double scaleX(const Mapping& m);  // device units per logical unit
double scaleY(const Mapping& m);
void setMappingMode(Context& c, int mode);
// Where drawing may go: the visible part of the device and the clip region, in device pixels.
Region drawableRegion(const Context& c);
bool prepare(Context& c);  // sets the device clip; false when there is nothing to draw on
const DeviceFont* selectedFont(Context& c);

}  // namespace vistrel::gdi
