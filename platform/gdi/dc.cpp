// Device contexts: the device they draw on, their mapping from logical to device units, their attributes and
// selected objects, and their clipping. A context draws only inside its visible region (the part of a window
// that USER gives it) intersected with its clip region.
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "platform/gdi/gdi_device.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/module.h"

namespace vistrel {
namespace gdi {

namespace {

// The table owns the contexts: AddContext moves each one in and gets back the HDC that stands for
// it. Being a local static, it is built on first use, so the initialization order of other source
// files does not matter.
HandleTable<HDC, Context>& contexts() {
    static HandleTable<HDC, Context> table;
    return table;
}

// Modules already loaded, keyed by the upper-case driver name without its extension.
std::map<std::string, HINSTANCE>& drivers() {
    static std::map<std::string, HINSTANCE> loaded;
    return loaded;
}

std::string upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

// Gives null for a handle the table does not know. The entry points below test for that and turn
// it into their own failure value, such as 0, false or ERROR.
Context* findContext(HDC dc) {
    return contexts().find(dc);
}

// Builds the state a new or reset context starts from. The handles are stored without being
// counted, so whoever puts this state into a context must call holdObjects on it. The bitmap slot
// is left alone; CreateCompatibleDC fills it for memory contexts.
ContextState defaultState() {
    ContextState s;
    s.pen = HGDIOBJ(GetStockObject(BLACK_PEN)).value();
    s.brush = HGDIOBJ(GetStockObject(WHITE_BRUSH)).value();
    s.font = HGDIOBJ(GetStockObject(SYSTEM_FONT)).value();
    s.palette = HGDIOBJ(GetStockObject(DEFAULT_PALETTE)).value();
    return s;
}

// Looks the driver up by its upper-case name, so "display" and "DISPLAY" share one entry and both
// load DISPLAY.DRV. A failed load is not remembered, so a later call tries again.
HINSTANCE DriverModule(const std::string& driver) {
    const std::string name = upper(driver);
    auto found = drivers().find(name);
    if (found != drivers().end()) return found->second;
    const HINSTANCE module = LoadLibrary(name + ".DRV");
    if (module) drivers()[name] = module;
    return module;
}

// Asks the driver's exported open function for a device. Null comes back when the module does not
// load or lacks the export. openContext puts the result in a unique_ptr, so the caller is the one
// who owns it.
Device* OpenDriverDevice(const std::string& driver, const std::string& device, const std::string& port) {
    const HINSTANCE module = DriverModule(driver);
    if (!module) return nullptr;
    auto open = ProcAs<OpenDeviceFn>(GetProcAddress(module, kOpenDeviceExport));
    return open ? open(device.c_str(), port.c_str()) : nullptr;
}

// Opened on the first call and shared from then on. Contexts on it must not own it, which is why
// openContext leaves their owned pointer empty.
Device* DisplayInfoDevice() {
    static Device* display = OpenDriverDevice("DISPLAY", "DISPLAY", "");
    return display;
}

namespace {

// Adds delta to the selection count of the objects a state names. The count covers saved states as
// well as the current one, so an object selected now and also on two saved levels counts three
// times. Each +1 needs a matching -1 when that state is dropped, or the object would look selected
// for good. Handles that name no object are skipped.
void holdObjects(const ContextState& s, int delta) {
    for (WORD h : {s.pen, s.brush, s.font, s.bitmap, s.palette}) {
        if (Object* o = findAnyObject(h)) o->selectedIn += delta;
    }
}

}  // namespace

// Replaces whatever state the caller put in the context with the defaults and counts their
// objects. State that differs from the defaults therefore has to be set after this call, as
// CreateCompatibleDC does with its bitmap.
HDC AddContext(std::unique_ptr<Context> c) {
    c->state = defaultState();
    holdObjects(c->state, 1);
    return contexts().add(std::move(c));
}

// The context borrows the device: owned stays empty, so deleting the context leaves the device to
// its owner. The origin and the visible region are both in device pixels.
HDC CreateDeviceDC(Device* device, POINT origin, const Region& visible) {
    if (!device) return HDC{};
    auto c = std::make_unique<Context>();
    c->device = device;
    c->origin = origin;
    c->visible = visible;
    return AddContext(std::move(c));
}

// Moves an existing context to another place on its device. Without reset the attributes,
// selections and saved levels stay as they are; with it the context becomes like a new one.
void SetDeviceArea(HDC dc, POINT origin, const Region& visible, bool reset) {
    Context* c = findContext(dc);
    if (!c) return;
    c->origin = origin;
    c->visible = visible;
    if (reset) {
        // The counts of the old state and of its saved levels must be dropped while their handles
        // can still be read, that is, before the list is cleared and the state is overwritten.
        holdObjects(c->state, -1);
        for (const ContextState& s : c->saved) holdObjects(s, -1);
        c->saved.clear();
        c->state = defaultState();
        holdObjects(c->state, 1);
        // An empty realized font makes selectedFont build one again, whatever its remembered key
        // says.
        c->realized.reset();
    }
}

Device* DeviceOf(HDC dc) {
    Context* c = findContext(dc);
    return c ? c->device : nullptr;
}

POINT DeviceOrigin(HDC dc) {
    Context* c = findContext(dc);
    return c ? c->origin : POINT{};
}

// Mapping.

double scaleX(const Mapping& m) {
    // Device pixels per logical unit across. A window extent of zero gives 1.0 instead of a
    // division by zero. The result is negative when the two extents differ in sign, which mirrors
    // the axis.
    return m.windowExt.x ? static_cast<double>(m.viewportExt.x) / m.windowExt.x : 1.0;
}

double scaleY(const Mapping& m) {
    return m.windowExt.y ? static_cast<double>(m.viewportExt.y) / m.windowExt.y : 1.0;
}

// Subtracts the window origin, scales, then adds the viewport origin and the context's place on
// the device. In MM_LOENGLISH at 96 pixels per inch the extents are 100 and (96, -96), so with
// zero origins the logical point (50, 100) lands on (48, -96): y grows upwards.
POINT toDevice(const Context& c, POINT p) {
    const Mapping& m = c.state.map;
    const double sx = scaleX(m), sy = scaleY(m);
    // Starting from 0LL makes the sums 64 bits wide, so intermediate steps cannot overflow an int;
    // the result is narrowed once, at the end.
    if (sx == 1 && sy == 1) {
        // Pixels for logical units (the mode of every window): the same sums without going through doubles.
        const long long x = 0LL + p.x - m.windowOrg.x + m.viewportOrg.x + c.origin.x;
        const long long y = 0LL + p.y - m.windowOrg.y + m.viewportOrg.y + c.origin.y;
        return POINT{static_cast<int>(x), static_cast<int>(y)};
    }
    const double x = (p.x - m.windowOrg.x) * sx + m.viewportOrg.x + c.origin.x;
    const double y = (p.y - m.windowOrg.y) * sy + m.viewportOrg.y + c.origin.y;
    return POINT{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

// The inverse of toDevice, with its steps undone in reverse order. Since both round to whole
// units, a round trip can be off when the scale is not 1: at 0.5, logical 3 goes to device 2 and
// comes back as 4.
POINT toLogical(const Context& c, POINT p) {
    const Mapping& m = c.state.map;
    const double x = (p.x - c.origin.x - m.viewportOrg.x) / scaleX(m) + m.windowOrg.x;
    const double y = (p.y - c.origin.y - m.viewportOrg.y) / scaleY(m) + m.windowOrg.y;
    return POINT{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

// The corners are sorted again because a negative scale swaps them. In the metric modes y is
// mirrored, so a logical top becomes the larger device y.
RECT toDeviceRect(const Context& c, const RECT& r) {
    const POINT a = toDevice(c, {r.left, r.top});
    const POINT b = toDevice(c, {r.right, r.bottom});
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Each axis is mapped on its own and rounding keeps the order of coordinates, so rectangles that
// did not overlap before do not overlap afterwards, and edges they share still meet. That is what
// allows fromDisjoint here.
Region toDeviceRegion(const Context& c, const Region& logical) {
    std::vector<RECT> rects;
    for (const RECT& r : logical.rects()) rects.push_back(toDeviceRect(c, r));
    return Region::fromDisjoint(std::move(rects));
}

// Sets the mode and, for the fixed ones, the extents that go with it. The window and viewport
// origins are left as they were.
void setMappingMode(Context& c, int mode) {
    Mapping& m = c.state.map;
    const DeviceInfo info = c.device ? c.device->info() : DeviceInfo{};
    // Takes the number of logical units in an inch and maps them to the device's pixels in an
    // inch. MM_LOMETRIC counts tenths of a millimetre, 254 to the inch, so at 96 pixels per inch
    // 254 units span 96 pixels. The minus sign makes y grow upwards.
    auto metric = [&](int perInch) {
        m.windowExt = {perInch, perInch};
        m.viewportExt = {info.pixelsPerInchX, -info.pixelsPerInchY};
    };
    m.mode = mode;
    switch (mode) {
        case MM_LOMETRIC:
            metric(254);
            break;
        case MM_HIMETRIC:
            metric(2540);
            break;
        case MM_LOENGLISH:
            metric(100);
            break;
        case MM_HIENGLISH:
            metric(1000);
            break;
        case MM_TWIPS:
            metric(1440);
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            break;  // keeps the extents in force until they are set
        // An unknown mode is stored as MM_TEXT too, so the mode in the state matches the extents
        // in force.
        default:
            m.mode = MM_TEXT;
            m.windowExt = m.viewportExt = {1, 1};
            break;
    }
}

// The result is in device coordinates. Without a visible region the whole device surface counts as
// visible, as for printers and memory bitmaps; without a device the region is empty.
Region drawableRegion(const Context& c) {
    Region area;
    if (c.visible) {
        area = *c.visible;
    } else if (c.device) {
        const DeviceInfo info = c.device->info();
        area = Region(RECT{0, 0, info.width, info.height});
    }
    // The clip is kept relative to the context's origin so that it moves along when SetDeviceArea
    // moves the context. A copy is shifted here, and the stored one stays relative.
    if (c.state.clip) {
        Region clip = *c.state.clip;
        clip.offset(c.origin.x, c.origin.y);
        area.intersect(clip);
    }
    return area;
}

// To be called before drawing. Several contexts can share one device, so the clip left there may
// belong to another context and is set afresh. False means there is nothing to draw on, as for
// contexts made by CreateIC.
bool prepare(Context& c) {
    if (!c.device || c.informationOnly) return false;
    c.device->setClip(drawableRegion(c));
    return true;
}

// Returns the device font for the selected logical font, building it when the remembered one no
// longer fits. The context owns the result, so the pointer holds until the font is next rebuilt or
// reset. Null means there is no device, no such font object, or no font from the device.
const DeviceFont* selectedFont(Context& c) {
    Device* device = c.device ? c.device : c.maker;
    if (!device) return nullptr;
    // The scale is kept as whole millionths so that it can be compared exactly: 0.96 becomes
    // 960000. The sign is dropped because mirroring an axis does not change the size of the
    // letters.
    const int scale = static_cast<int>(std::lround(std::fabs(scaleY(c.state.map)) * 1000000));
    const bool aspect = c.state.mapperFlags & ASPECT_FILTERING;
    if (c.realized && c.realizedFor == c.state.font && c.realizedScale == scale && c.realizedAspect == aspect)
        return c.realized.get();
    Object* font = findObject(c.state.font, ObjectKind::Font);
    if (!font) return nullptr;
    const LOGFONT& lf = font->font;
    FontRequest request;
    const double sy = std::fabs(scaleY(c.state.map));
    // The sign of lfHeight survives, since the scale was made positive: at 0.5 a height of -24
    // asks for -12 and 24 asks for 12.
    request.height = static_cast<int>(std::lround(lf.lfHeight * sy));
    request.width = static_cast<int>(std::lround(lf.lfWidth * std::fabs(scaleX(c.state.map))));
    // A weight of zero means the caller does not care, so normal weight is requested.
    request.weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    request.italic = lf.lfItalic;
    request.underline = lf.lfUnderline;
    request.strikeOut = lf.lfStrikeOut;
    request.pitchAndFamily = lf.lfPitchAndFamily;
    request.face = lf.lfFaceName;
    request.charSet = lf.lfCharSet;
    // Aspect filtering takes a font made for the device's pixels, which need not be square.
    if (aspect) {
        const DeviceInfo info = device->info();
        if (info.pixelsPerInchX > 0 && info.pixelsPerInchY > 0)
            request.aspect = static_cast<double>(info.pixelsPerInchX) / info.pixelsPerInchY;
    }
    c.realized = device->makeFont(request);
    // The key is stored together with the font; a change in the selected handle, the scale or the
    // filtering flag then leads to a rebuild on the next call.
    c.realizedFor = c.state.font;
    c.realizedScale = scale;
    c.realizedAspect = aspect;
    return c.realized.get();
}

}  // namespace gdi

using gdi::Context;
using gdi::findContext;
using gdi::findObject;
using gdi::MetaParams;
using gdi::Object;
using gdi::ObjectKind;

namespace {

// Shared by CreateDC and CreateIC. A null driver name or a device that cannot be opened gives a
// null handle; a null device or port name is passed on as an empty string.
HDC openContext(const char* driver, const char* device, const char* port, bool informationOnly) {
    if (!driver) return HDC{};
    const std::string name = driver;
    gdi::Device* d = nullptr;
    std::unique_ptr<gdi::Device> owned;
    std::string upperName;
    for (char ch : name) upperName += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upperName == "DISPLAY") {
        d = gdi::DisplayInfoDevice();
    } else {
        // This device is made for this one context. The raw pointer in d stays valid when owned is
        // moved into the context, because the move hands over the same object.
        owned.reset(gdi::OpenDriverDevice(name, device ? device : "", port ? port : ""));
        d = owned.get();
    }
    if (!d) return HDC{};
    auto c = std::make_unique<Context>();
    c->device = d;
    c->owned = std::move(owned);
    c->informationOnly = informationOnly;
    return gdi::AddContext(std::move(c));
}

}  // namespace

HDC CreateDC(const char* driver, const char* device, const char* port, const void*) {
    return openContext(driver, device, port, false);
}

// The context answers queries like one from CreateDC, but prepare refuses it, so drawing that goes
// through prepare does not reach the device.
HDC CreateIC(const char* driver, const char* device, const char* port, const void*) {
    return openContext(driver, device, port, true);
}

// Makes a context that draws into a bitmap. The maker is the device the bitmap surfaces are made
// for; a null dc stands for the display, while an unknown handle fails.
HDC CreateCompatibleDC(HDC dc) {
    gdi::Device* maker = dc ? gdi::DeviceOf(dc) : gdi::DisplayInfoDevice();
    if (dc && !findContext(dc)) return HDC{};
    if (!maker) return HDC{};
    auto c = std::make_unique<Context>();
    c->memory = true;
    c->maker = maker;
    const HDC made = gdi::AddContext(std::move(c));
    // A new memory context holds a 1 x 1 monochrome bitmap, which SelectObject gives back for restoring.
    Context* memory = findContext(made);
    Object* bitmap = gdi::findObject(gdi::defaultBitmap(), ObjectKind::Bitmap);
    // This has to follow AddContext, which overwrites the state. The default bitmap was not in the
    // state when the other objects were counted, so its count is raised by hand; DeleteDC lowers
    // it again through holdObjects.
    memory->state.bitmap = gdi::defaultBitmap();
    ++bitmap->selectedIn;
    memory->device = gdi::bitmapSurface(*bitmap, maker);
    return made;
}

// An open print job is aborted first, while the context and its device still exist. The counts of
// the current state and of the saved ones are given back before the table entry, which holds those
// handles, is removed.
BOOL DeleteDC(HDC dc) {
    Context* c = findContext(dc);
    if (!c) return false;
    if (c->inDocument && c->device) c->device->abortDocument();
    gdi::holdObjects(c->state, -1);
    for (const gdi::ContextState& s : c->saved) gdi::holdObjects(s, -1);
    gdi::contexts().remove(dc);
    return true;
}

// Pushes a copy of the state and counts its objects a second time, once for the copy and once for
// the current state. The result is the new depth, so the first save returns 1, a number RestoreDC
// accepts.
int SaveDC(HDC dc) {
    Context* c = findContext(dc);
    if (!c) return 0;
    gdi::Recorded(dc, gdi::MetaFunction::SaveDC, {});
    c->saved.push_back(c->state);
    gdi::holdObjects(c->state, 1);
    return static_cast<int>(c->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
    Context* c = findContext(dc);
    if (!c) return false;
    const int depth = static_cast<int>(c->saved.size());
    // A positive number names a level counted from 1, a negative one counts back from the newest.
    // With three saved levels, -1 means level 3 and -2 means level 2; 0 and numbers beyond the
    // depth are refused.
    const int level = saved < 0 ? depth + saved + 1 : saved;
    if (level < 1 || level > depth) return false;
    // Recorded as levels back from the current one, which mean the same wherever the metafile plays.
    gdi::Recorded(dc, gdi::MetaFunction::RestoreDC, {level - depth - 1});
    // The current state gives up its objects. The restored level needs no new count, as the count
    // it held while saved now stands for the current state. Levels above it are dropped, so theirs
    // are given back. Restoring level 1 of 3 releases levels 2 and 3 and leaves the list empty.
    gdi::holdObjects(c->state, -1);
    c->state = c->saved[level - 1];
    for (int i = level; i < depth; ++i) gdi::holdObjects(c->saved[i], -1);
    c->saved.resize(level - 1);
    // A memory context draws on the surface of its selected bitmap, and restoring may have changed
    // the bitmap, so the device has to be looked up again.
    if (c->memory) {
        Object* bitmap = findObject(c->state.bitmap, ObjectKind::Bitmap);
        c->device = bitmap ? gdi::bitmapSurface(*bitmap, c->maker) : nullptr;
    }
    return true;
}

// A context without a surface of its own answers for the device it was made for. Unknown handles
// and indexes give 0.
int GetDeviceCaps(HDC dc, int index) {
    Context* c = findContext(dc);
    if (!c) return 0;
    gdi::Device* device = c->device ? c->device : c->maker;
    if (!device) return 0;
    const gdi::DeviceInfo info = device->info();
    // While a metafile is being recorded only the technology is answered differently; the other
    // values still come from the device behind it.
    if (c->recorder && index == TECHNOLOGY) return DT_METAFILE;
    const bool paletteDisplay = info.technology == gdi::Technology::RasterDisplay && gdi::DisplayPaletteSize() > 0;
    switch (index) {
        case TECHNOLOGY:
            return info.technology == gdi::Technology::RasterPrinter ? DT_RASPRINTER
                   : info.technology == gdi::Technology::Metafile    ? DT_METAFILE
                                                                     : DT_RASDISPLAY;
        case HORZRES:
            return info.width;
        case VERTRES:
            return info.height;
        case HORZSIZE:
            // Pixels to millimetres in whole numbers, at 25.4 mm to the inch: 960 pixels at 96 per
            // inch give 960 * 254 / 960 = 254 mm. The division comes last so that the fraction is
            // not lost early.
            return info.width * 254 / (info.pixelsPerInchX * 10);
        case VERTSIZE:
            return info.height * 254 / (info.pixelsPerInchY * 10);
        case LOGPIXELSX:
            return info.pixelsPerInchX;
        case LOGPIXELSY:
            return info.pixelsPerInchY;
        case BITSPIXEL:
            return info.bitsPerPixel;
        case PLANES:
            return 1;
        case NUMCOLORS:
            // Devices with more than one bit per pixel report -1, not a count.
            return info.bitsPerPixel == 1 ? 2 : -1;
        case RASTERCAPS:
            return RC_BITBLT | (info.technology == gdi::Technology::RasterPrinter ? RC_BANDING : 0) |
                   (paletteDisplay ? RC_PALETTE : 0);
        case SIZEPALETTE:
            return paletteDisplay ? gdi::DisplayPaletteSize() : 0;
        default:
            return 0;
    }
}

// Mapping.

int SetMapMode(HDC dc, int mode) {
    Context* c = findContext(dc);
    if (!c) return 0;
    gdi::Recorded(dc, gdi::MetaFunction::SetMapMode, {mode});
    const int old = c->state.map.mode;
    gdi::setMappingMode(*c, mode);
    return old;
}

int GetMapMode(HDC dc) {
    Context* c = findContext(dc);
    return c ? c->state.map.mode : 0;
}

namespace {

// Puts x in the low word and y in the high word, keeping the low 16 bits of each: (3, -1) packs to
// 0xFFFF0003. Callers have to read the halves as signed numbers.
DWORD packPoint(POINT p) {
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// Changes one of the four mapping points; extents change only in the modes that let them.
DWORD changeMapping(HDC dc, POINT gdi::Mapping::*field, POINT value, bool extent, bool relative,
                    gdi::MetaFunction function) {
    Context* c = findContext(dc);
    if (!c) return 0;
    gdi::Recorded(dc, function, MetaParams().point(value));
    gdi::Mapping& m = c->state.map;
    const POINT old = m.*field;
    // In the other modes the extents belong to the mode, so the call changes nothing and still
    // reports the current value.
    if (extent && m.mode != MM_ANISOTROPIC && m.mode != MM_ISOTROPIC) return packPoint(old);
    // A zero extent would make toLogical divide by zero or leave toDevice without a real scale, so
    // the old value is kept and 0 is returned.
    if (extent && (value.x == 0 || value.y == 0)) return 0;
    // The relative form adds to the old value: an origin of (10, 20) offset by (5, -5) becomes
    // (15, 15).
    m.*field = relative ? POINT{old.x + value.x, old.y + value.y} : value;
    return packPoint(old);
}

}  // namespace

DWORD SetWindowOrg(HDC dc, int x, int y) {
    return changeMapping(dc, &gdi::Mapping::windowOrg, {x, y}, false, false, gdi::MetaFunction::SetWindowOrg);
}
DWORD SetWindowExt(HDC dc, int x, int y) {
    return changeMapping(dc, &gdi::Mapping::windowExt, {x, y}, true, false, gdi::MetaFunction::SetWindowExt);
}
DWORD SetViewportOrg(HDC dc, int x, int y) {
    return changeMapping(dc, &gdi::Mapping::viewportOrg, {x, y}, false, false, gdi::MetaFunction::SetViewportOrg);
}
DWORD SetViewportExt(HDC dc, int x, int y) {
    return changeMapping(dc, &gdi::Mapping::viewportExt, {x, y}, true, false, gdi::MetaFunction::SetViewportExt);
}
DWORD OffsetWindowOrg(HDC dc, int dx, int dy) {
    return changeMapping(dc, &gdi::Mapping::windowOrg, {dx, dy}, false, true, gdi::MetaFunction::OffsetWindowOrg);
}
DWORD OffsetViewportOrg(HDC dc, int dx, int dy) {
    return changeMapping(dc, &gdi::Mapping::viewportOrg, {dx, dy}, false, true, gdi::MetaFunction::OffsetViewportOrg);
}

namespace {

DWORD readMapping(HDC dc, POINT gdi::Mapping::*field) {
    Context* c = findContext(dc);
    return c ? packPoint(c->state.map.*field) : 0;
}

}  // namespace

DWORD GetWindowOrg(HDC dc) {
    return readMapping(dc, &gdi::Mapping::windowOrg);
}
DWORD GetWindowExt(HDC dc) {
    return readMapping(dc, &gdi::Mapping::windowExt);
}
DWORD GetViewportOrg(HDC dc) {
    return readMapping(dc, &gdi::Mapping::viewportOrg);
}
DWORD GetViewportExt(HDC dc) {
    return readMapping(dc, &gdi::Mapping::viewportExt);
}

// LPtoDP and DPtoLP work in the context's own device units, without the window's place on the device.
BOOL LPtoDP(HDC dc, POINT* points, int count) {
    Context* c = findContext(dc);
    if (!c || !points) return false;
    // toDevice includes the context's place on the device, so it is taken off again here. For a
    // window at (100, 200) in MM_TEXT with zero origins, (5, 5) stays (5, 5). A count of zero or
    // less changes nothing and still succeeds.
    for (int i = 0; i < count; ++i) {
        points[i] = gdi::toDevice(*c, points[i]);
        points[i].x -= c->origin.x;
        points[i].y -= c->origin.y;
    }
    return true;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
    Context* c = findContext(dc);
    if (!c || !points) return false;
    for (int i = 0; i < count; ++i) {
        // The origin is added first because toLogical expects full device coordinates and
        // subtracts it again.
        points[i] = gdi::toLogical(*c, POINT{points[i].x + c->origin.x, points[i].y + c->origin.y});
    }
    return true;
}

// Attributes.

namespace {

// Stores a new attribute and returns the old one. An unknown handle gives the zero value of the
// type, which for colours cannot be told from black.
template <class T>
T swapState(HDC dc, T gdi::ContextState::*field, T value) {
    Context* c = findContext(dc);
    if (!c) return T{};
    const T old = c->state.*field;
    c->state.*field = value;
    return old;
}

template <class T>
T readState(HDC dc, T gdi::ContextState::*field) {
    Context* c = findContext(dc);
    return c ? c->state.*field : T{};
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF c) {
    gdi::Recorded(dc, gdi::MetaFunction::SetTextColor, MetaParams().dword(c));
    return swapState(dc, &gdi::ContextState::text, c);
}
COLORREF GetTextColor(HDC dc) {
    return readState(dc, &gdi::ContextState::text);
}
COLORREF SetBkColor(HDC dc, COLORREF c) {
    gdi::Recorded(dc, gdi::MetaFunction::SetBkColor, MetaParams().dword(c));
    return swapState(dc, &gdi::ContextState::background, c);
}
COLORREF GetBkColor(HDC dc) {
    return readState(dc, &gdi::ContextState::background);
}
int SetBkMode(HDC dc, int mode) {
    gdi::Recorded(dc, gdi::MetaFunction::SetBkMode, {mode});
    // The stored mode is one of two values: whatever is not TRANSPARENT counts as OPAQUE.
    return swapState(dc, &gdi::ContextState::backgroundMode, mode == TRANSPARENT ? TRANSPARENT : OPAQUE);
}
int GetBkMode(HDC dc) {
    return readState(dc, &gdi::ContextState::backgroundMode);
}
int SetROP2(HDC dc, int mode) {
    gdi::Recorded(dc, gdi::MetaFunction::SetRop2, {mode});
    return swapState(dc, &gdi::ContextState::rop2, mode);
}
int GetROP2(HDC dc) {
    return readState(dc, &gdi::ContextState::rop2);
}
UINT SetTextAlign(HDC dc, UINT align) {
    gdi::Recorded(dc, gdi::MetaFunction::SetTextAlign, {static_cast<int>(align)});
    return swapState(dc, &gdi::ContextState::align, align);
}
UINT GetTextAlign(HDC dc) {
    return readState(dc, &gdi::ContextState::align);
}
DWORD SetBrushOrg(HDC dc, int x, int y) {
    const POINT old = swapState(dc, &gdi::ContextState::brushOrg, POINT{x, y});
    return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
}
int SetTextCharacterExtra(HDC dc, int extra) {
    gdi::Recorded(dc, gdi::MetaFunction::SetTextCharExtra, {extra});
    return swapState(dc, &gdi::ContextState::charExtra, extra);
}
int GetTextCharacterExtra(HDC dc) {
    return readState(dc, &gdi::ContextState::charExtra);
}
int SetStretchBltMode(HDC dc, int mode) {
    // An unknown mode is turned away before it is recorded, so neither the metafile nor the state
    // sees it.
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    gdi::Recorded(dc, gdi::MetaFunction::SetStretchBltMode, {mode});
    return swapState(dc, &gdi::ContextState::stretchMode, mode);
}
int GetStretchBltMode(HDC dc) {
    return readState(dc, &gdi::ContextState::stretchMode);
}
int SetTextJustification(HDC dc, int extra, int count) {
    gdi::Recorded(dc, gdi::MetaFunction::SetTextJustification, {count, extra});
    Context* c = findContext(dc);
    if (!c) return 0;
    // No breaks, or no extra, ends the justification.
    c->state.breakExtra = count > 0 ? extra : 0;
    // Both fields end up zero if either argument switches justification off, and a negative count
    // is treated as none. An extra of 12 over 3 breaks is stored as given; an extra of 12 over 0
    // breaks stores 0 and 0.
    c->state.breakCount = extra != 0 ? std::max(count, 0) : 0;
    return 1;
}
DWORD SetMapperFlags(HDC dc, DWORD flags) {
    gdi::Recorded(dc, gdi::MetaFunction::SetMapperFlags, MetaParams().dword(flags));
    Context* c = findContext(dc);
    // Zero is a valid set of old flags, so failure needs a value of its own.
    if (!c) return GDI_ERROR;
    return std::exchange(c->state.mapperFlags, flags);
}

// Selection.

namespace {

// Shared by the typed SelectObject functions. Both the context and the object are checked, with
// its kind, before anything changes, so a failed call leaves state and counts as they were and
// returns 0.
WORD selectInto(HDC dc, WORD handle, ObjectKind kind, WORD gdi::ContextState::*slot) {
    Context* c = findContext(dc);
    Object* object = findObject(handle, kind);
    if (!c || !object) return 0;
    if (gdi::Recorder* r = gdi::recorderOf(*c)) r->select(handle);
    const WORD old = c->state.*slot;
    // The old object loses a count and the new one gains it. Selecting the object that is already
    // there lowers and raises the same count, which leaves it unchanged.
    if (Object* previous = gdi::findAnyObject(old)) --previous->selectedIn;
    ++object->selectedIn;
    c->state.*slot = handle;
    return old;
}

}  // namespace

HPEN SelectObject(HDC dc, HPEN pen) {
    return HPEN{selectInto(dc, pen.value(), ObjectKind::Pen, &gdi::ContextState::pen)};
}

HBRUSH SelectObject(HDC dc, HBRUSH brush) {
    return HBRUSH{selectInto(dc, brush.value(), ObjectKind::Brush, &gdi::ContextState::brush)};
}

HFONT SelectObject(HDC dc, HFONT font) {
    return HFONT{selectInto(dc, font.value(), ObjectKind::Font, &gdi::ContextState::font)};
}

// The bitmap also decides which device the context draws on. A null handle comes back if the
// context is not a memory context or the bitmap is in use elsewhere; selecting the bitmap the
// context already holds is allowed.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    Context* c = findContext(dc);
    Object* object = findObject(bitmap.value(), ObjectKind::Bitmap);
    // A bitmap belongs to one memory context at a time (the stock one to all).
    if (!c || !c->memory || !object ||
        (object->selectedIn > 0 && !object->stock && c->state.bitmap != bitmap.value())) {
        return HBITMAP{};
    }
    // The surface is obtained before the selection changes, so a failure here leaves the context
    // with its old bitmap and device still matching.
    gdi::Device* surface = gdi::bitmapSurface(*object, c->maker);
    if (!surface) return HBITMAP{};
    const WORD old = selectInto(dc, bitmap.value(), ObjectKind::Bitmap, &gdi::ContextState::bitmap);
    c->device = surface;
    return HBITMAP{old};
}

// Regions are not counted as selected objects: the clip takes a copy of the shape. The result is
// the kind of clip, not the previous region.
int SelectObject(HDC dc, HRGN region) {
    return SelectClipRgn(dc, region);
}

// Finds the kind of the object and passes it to the matching typed overload. For a region the
// returned value is a clip kind wrapped as a handle, so it must not be selected back.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Object* o = gdi::findAnyObject(object.value());
    if (!o) return HGDIOBJ{};
    switch (o->kind) {
        case ObjectKind::Pen:
            return SelectObject(dc, HPEN(object));
        case ObjectKind::Brush:
            return SelectObject(dc, HBRUSH(object));
        case ObjectKind::Font:
            return SelectObject(dc, HFONT(object));
        case ObjectKind::Bitmap:
            return SelectObject(dc, HBITMAP(object));
        case ObjectKind::Region:
            return HGDIOBJ{static_cast<WORD>(SelectObject(dc, HRGN(object)))};
        default:
            return HGDIOBJ{};
    }
}

// Clipping.

namespace {

// Classifies what can really be drawn on, visible region included, not the clip alone. A clip of
// one rectangle can thus be reported as complex when the window is partly covered.
int clipKind(const Context& c) {
    const Region area = gdi::drawableRegion(c);
    if (area.empty()) return NULLREGION;
    return area.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The clip region in its own coordinates (device units, without the window's place on the device).
Region& clipOf(Context& c) {
    if (!c.state.clip) {
        Region whole = gdi::drawableRegion(c);
        whole.offset(-c.origin.x, -c.origin.y);
        c.state.clip = std::move(whole);
    }
    return *c.state.clip;
}

// Maps a logical rectangle into the coordinates the clip is kept in. toDeviceRect adds the
// context's origin, which the stored clip must not contain.
RECT deviceRect(const Context& c, int left, int top, int right, int bottom) {
    RECT r = gdi::toDeviceRect(c, RECT{left, top, right, bottom});
    OffsetRect(&r, -c.origin.x, -c.origin.y);
    return r;
}

}  // namespace

int SelectClipRgn(HDC dc, HRGN region) {
    Context* c = findContext(dc);
    if (!c) return ERROR;
    if (gdi::Recorder* r = gdi::recorderOf(*c)) {
        // No region clears the clip: an empty slot number the player cannot fill.
        if (region) {
            r->select(region.value());
        } else {
            r->record(gdi::MetaFunction::SelectClipRegion, {0xFFFF});
        }
    }
    if (!region) {
        c->state.clip.reset();
    } else {
        const Region* shape = RegionOf(region);
        // An unknown region is an error and leaves the clip in place; a null handle, handled
        // above, is the way to remove it.
        if (!shape) return ERROR;
        c->state.clip = *shape;
    }
    return clipKind(*c);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    Context* c = findContext(dc);
    if (!c) return ERROR;
    gdi::Recorded(dc, gdi::MetaFunction::IntersectClipRect, MetaParams().rect({left, top, right, bottom}));
    clipOf(*c).intersect(deviceRect(*c, left, top, right, bottom));
    return clipKind(*c);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    Context* c = findContext(dc);
    if (!c) return ERROR;
    gdi::Recorded(dc, gdi::MetaFunction::ExcludeClipRect, MetaParams().rect({left, top, right, bottom}));
    clipOf(*c).subtract(deviceRect(*c, left, top, right, bottom));
    return clipKind(*c);
}

// Moves the clip region and leaves the visible region where it is, so parts moved outside the
// visible area are not drawn.
int OffsetClipRgn(HDC dc, int dx, int dy) {
    Context* c = findContext(dc);
    if (!c) return ERROR;
    gdi::Recorded(dc, gdi::MetaFunction::OffsetClipRgn, MetaParams().point({dx, dy}));
    // The offset is in logical units, measured on the device.
    const POINT a = gdi::toDevice(*c, {0, 0}), b = gdi::toDevice(*c, {dx, dy});
    // Taking the difference of two mapped points cancels the origins and leaves the scaled
    // distance. In MM_LOENGLISH at 96 pixels per inch, an offset of (0, 50) moves the clip by -48
    // pixels, that is, upwards.
    clipOf(*c).offset(b.x - a.x, b.y - a.y);
    return clipKind(*c);
}

// The box bounds the drawable region in logical units. Its corners are sorted after mapping, since
// a mirrored axis turns the device top into the larger logical y.
int GetClipBox(HDC dc, RECT* box) {
    Context* c = findContext(dc);
    if (!c || !box) return ERROR;
    const RECT b = gdi::drawableRegion(*c).bounds();
    const POINT a = gdi::toLogical(*c, {b.left, b.top});
    const POINT z = gdi::toLogical(*c, {b.right, b.bottom});
    *box = RECT{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
    return clipKind(*c);
}

// Both the mapped point and the drawable region contain the context's origin, so they can be
// compared directly. An unknown handle counts as not visible.
BOOL PtVisible(HDC dc, int x, int y) {
    Context* c = findContext(dc);
    return c && gdi::drawableRegion(*c).contains(gdi::toDevice(*c, {x, y}));
}

BOOL RectVisible(HDC dc, const RECT* r) {
    Context* c = findContext(dc);
    return c && r && gdi::drawableRegion(*c).intersects(gdi::toDeviceRect(*c, *r));
}

// Printing. A job is STARTDOC, then NEXTBAND until the band comes back empty (the page is done) or NEWFRAME,
// and ENDDOC; the abort procedure, when set, is asked between pages.

namespace {

// Hands out the whole page as a single band, so calls alternate. After STARTDOC the first returns
// the full page and sets bandGiven; the second returns an empty band, ends the page and clears it;
// the third starts the next page.
int nextBand(Context& c, HDC dc, RECT* band) {
    if (!c.inDocument) return SP_ERROR;
    if (c.bandGiven) {
        c.bandGiven = false;
        if (band) *band = RECT{};
        if (!c.device->endPage()) return SP_ERROR;
        // A zero answer from the abort procedure is reported to the caller, but the document stays
        // open here until ABORTDOC, ENDDOC or DeleteDC closes it.
        if (c.abortProc && !c.abortProc(dc, 0)) return SP_USERABORT;
        return 1;
    }
    const gdi::DeviceInfo info = c.device->info();
    if (band) *band = RECT{0, 0, info.width, info.height};
    c.bandGiven = true;
    return 1;
}

// Relies on Escape having checked that the context has a device and that it is a printer. Escapes
// not listed return 0.
int printEscape(Context& c, HDC dc, int escape, int inCount, const void* in, void* out) {
    const gdi::DeviceInfo info = c.device->info();
    switch (escape) {
        case QUERYESCSUPPORT: {
            if (!in || inCount < 2) return 0;
            WORD asked;
            // The caller's buffer need not be aligned for a WORD, so the bytes are copied out.
            std::memcpy(&asked, in, sizeof asked);
            for (int e : {NEWFRAME, ABORTDOC, NEXTBAND, QUERYESCSUPPORT, SETABORTPROC, STARTDOC, ENDDOC,
                          GETPHYSPAGESIZE, GETPRINTINGOFFSET, DRAWPATTERNRECT}) {
                if (asked == e) return 1;
            }
            return 0;
        }
        case SETABORTPROC:
            // The input pointer is the procedure itself, not the address of one. Null removes the
            // procedure.
            c.abortProc = reinterpret_cast<ABORTPROC>(const_cast<void*>(in));
            return 1;
        case STARTDOC: {
            if (c.inDocument) return SP_ERROR;
            std::string name;
            // The name ends at its terminator or after inCount bytes, whichever comes first, so an
            // unterminated buffer is not read past its length.
            if (in && inCount > 0)
                name.assign(static_cast<const char*>(in), strnlen(static_cast<const char*>(in), inCount));
            if (!c.device->startDocument(name)) return SP_ERROR;
            c.inDocument = true;
            c.bandGiven = false;
            return 1;
        }
        case NEXTBAND:
            return nextBand(c, dc, static_cast<RECT*>(out));
        case NEWFRAME: {
            if (!c.inDocument) return SP_ERROR;
            // Clearing the flag keeps ENDDOC from ending this page a second time and makes the
            // next NEXTBAND start a new page.
            c.bandGiven = false;
            if (!c.device->endPage()) return SP_ERROR;
            return c.abortProc && !c.abortProc(dc, 0) ? SP_USERABORT : 1;
        }
        case ENDDOC:
            if (!c.inDocument) return SP_ERROR;
            c.inDocument = false;
            // A page whose band was handed out but not yet followed by an empty band is still
            // open, so it is ended before the document. The job counts as over even if the device
            // then reports a failure, and a new STARTDOC is accepted.
            if (c.bandGiven) c.device->endPage();
            c.bandGiven = false;
            return c.device->endDocument() ? 1 : SP_ERROR;
        case ABORTDOC:
            if (c.inDocument) c.device->abortDocument();
            c.inDocument = false;
            c.bandGiven = false;
            return 1;
        case DRAWPATTERNRECT: {
            if (!in || inCount < static_cast<int>(sizeof(DRAWPATRECT))) return 0;
            DRAWPATRECT r;
            std::memcpy(&r, in, sizeof r);
            gdi::prepare(c);
            // Position and size are taken as device pixels, without the mapping. A position of
            // (10, 20) with a size of (100, 2) fills the rectangle from (10, 20) to (110, 22).
            const RECT box{r.ptPosition.x, r.ptPosition.y, r.ptPosition.x + r.ptSize.x, r.ptPosition.y + r.ptSize.y};
            const gdi::Colour colour = r.wStyle == 1 ? 0x00FFFFFF : r.wStyle == 2 ? 0x00808080 : 0;
            c.device->fill(box, gdi::Brush{gdi::Brush::Style::Solid, colour}, {});
            return 1;
        }
        case GETPHYSPAGESIZE:
            // The size of the whole sheet, which is kept apart from the width and height that
            // NEXTBAND gives out as the page area. A null out is accepted and still returns 1.
            if (out) *static_cast<POINT*>(out) = POINT{info.sheetWidth, info.sheetHeight};
            return 1;
        case GETPRINTINGOFFSET:
            if (out) *static_cast<POINT*>(out) = POINT{info.offsetX, info.offsetY};
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// Answers 0 for contexts that are not on a printer. Memory contexts are judged by their bitmap's
// surface, not by the device they were made for.
int Escape(HDC dc, int escape, int inCount, const void* in, void* out) {
    Context* c = findContext(dc);
    if (!c || !c->device || c->device->info().technology != gdi::Technology::RasterPrinter) return 0;
    return printEscape(*c, dc, escape, inCount, in, out);
}

}  // namespace vistrel
