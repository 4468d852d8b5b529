// GDI's own record of its objects and contexts, shared by the files of the module.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/driver.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile_format.h"

namespace vistrel::gdi {

enum class ObjectKind { Pen, Brush, Font, Bitmap, Region, Palette, Metafile };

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
    std::vector<BYTE> bits;  // a metafile: its header and records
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
    int stretchMode = BLACKONWHITE;
    int breakExtra = 0;  // justification: logical units over breakCount break characters
    int breakCount = 0;
    DWORD mapperFlags = 0;
    int fillMode = ALTERNATE;
    WORD palette = 0;
    WORD pen = 0;
    WORD brush = 0;
    WORD font = 0;
    WORD bitmap = 0;
    std::optional<Region> clip;  // device pixels
};

// The parameter words of a metafile record, in the order they are stored. A short record needs no memory of
// its own, so that calls on ordinary contexts, which build one before they know, never allocate for it.
class MetaParams {
public:
    MetaParams() = default;
    MetaParams(std::initializer_list<int> words) {
        for (int w : words) word(w);
    }
    MetaParams& word(int w) {
        const auto value = static_cast<WORD>(w);  // the record keeps the low 16 bits
        if (large_.empty() && count_ < small_.size()) {
            small_[count_++] = value;
            return *this;
        }
        if (large_.empty()) large_.assign(small_.begin(), small_.begin() + count_);
        large_.push_back(value);
        return *this;
    }
    MetaParams& dword(DWORD d) { return word(LOWORD(d)).word(HIWORD(d)); }
    // Bytes padded to a whole word.
    MetaParams& bytes(std::span<const BYTE> b) {
        for (std::size_t i = 0; i < b.size(); i += 2) word(b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0));
        return *this;
    }
    MetaParams& point(POINT p) { return word(p.y).word(p.x); }
    MetaParams& rect(const RECT& r) { return word(r.bottom).word(r.right).word(r.top).word(r.left); }
    std::span<const WORD> words() const {
        return large_.empty() ? std::span<const WORD>(small_.data(), count_) : std::span<const WORD>(large_);
    }

private:
    std::array<WORD, 12> small_{};
    std::size_t count_ = 0;
    std::vector<WORD> large_;
};

// What a metafile context has in place of a device: every call becomes records, in logical units.
class Recorder {
public:
    virtual ~Recorder() = default;
    virtual void record(MetaFunction function, const MetaParams& params) = 0;
    // Records the object's creation the first time it is used, and its selection.
    virtual void select(WORD handle) = 0;
    // The object's slot, recording its creation first when it has none.
    virtual int slotOf(WORD handle) = 0;
    // The object is being deleted: its slot is freed by a record.
    virtual void forget(WORD handle) = 0;
    // The header and the records; the recorder is spent.
    virtual std::vector<BYTE> finish() = 0;
};

struct Context {
    std::unique_ptr<Recorder> recorder;  // a metafile context
    Device* device = nullptr;            // null for a memory context without a bitmap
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
    bool realizedAspect = false;
    // Printing.
    ABORTPROC abortProc = nullptr;
    bool inDocument = false;
    bool bandGiven = false;
    bool docFailed = false;
};

Context* findContext(HDC dc);
ContextState defaultState();
inline Recorder* recorderOf(Context& c) {
    return c.recorder.get();
}
// When dc is a metafile context, records the call and answers true.
bool Recorded(HDC dc, MetaFunction function, const MetaParams& params);
HDC AddContext(std::unique_ptr<Context> c);
HMETAFILE MakeMetafile(std::vector<BYTE> bits);
// Every recorder hears of deleted objects.
void ForgetInRecorders(WORD handle);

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
// A region in logical units (as the region calls take them) on the device; the mapping keeps the order of
// coordinates, so the rectangles stay disjoint.
Region toDeviceRegion(const Context& c, const Region& logical);
double scaleX(const Mapping& m);  // device units per logical unit
double scaleY(const Mapping& m);
void setMappingMode(Context& c, int mode);
// Where drawing may go: the visible part of the device and the clip region, in device pixels.
Region drawableRegion(const Context& c);
bool prepare(Context& c);  // sets the device clip; false when there is nothing to draw on
const DeviceFont* selectedFont(Context& c);

}  // namespace vistrel::gdi
