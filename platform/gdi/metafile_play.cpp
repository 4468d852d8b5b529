// Playing metafiles, which may come from any program and any file. Each record is taken only when its size
// fits in what is left of the bytes, each parameter is read within its record, each slot number within the
// table (which holds no more slots than the bytes could create objects), and the context is saved before and
// restored after, with every object the records made deleted. Regions of the records are in logical units and
// are mapped to the device; a clip region the records select stays within the clip in force when play began.
#include <algorithm>
#include <cstring>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_device.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"

namespace vistrel {
namespace gdi {

namespace {

// The parameter words of one record.
class Params {
public:
    explicit Params(std::span<const BYTE> bytes) : bytes_(bytes) {}
    std::size_t words() const { return bytes_.size() / 2; }
    WORD u16(std::size_t i) const {
        return i < words() ? static_cast<WORD>(bytes_[2 * i] | (bytes_[2 * i + 1] << 8)) : 0;
    }
    int s16(std::size_t i) const { return static_cast<SHORT>(u16(i)); }
    DWORD u32(std::size_t i) const { return DWORD{u16(i)} | (DWORD{u16(i + 1)} << 16); }
    POINT point(std::size_t i) const { return POINT{s16(i + 1), s16(i)}; }  // y is stored first
    // The bytes from word i on, count of them or all that are left; empty when they are not all there.
    std::span<const BYTE> bytes(std::size_t i, std::size_t count) const {
        const std::size_t at = 2 * i;
        if (at > bytes_.size() || count > bytes_.size() - at) return {};
        return bytes_.subspan(at, count);
    }
    std::span<const BYTE> rest(std::size_t i) const {
        return 2 * i <= bytes_.size() ? bytes_.subspan(2 * i) : std::span<const BYTE>{};
    }

private:
    std::span<const BYTE> bytes_;
};

// Objects whose deletion waited until no saved state of the context held them.
std::vector<WORD>& deferred() {
    static std::vector<WORD> handles;
    return handles;
}

void retryDeferred() {
    auto& list = deferred();
    list.erase(
        std::remove_if(list.begin(), list.end(), [](WORD h) { return !findAnyObject(h) || DeleteObject(HGDIOBJ{h}); }),
        list.end());
}

// Deletes an object the records made, putting the stock object of its kind in its place when the context has
// it selected.
void deleteMade(HDC dc, HGDIOBJ object) {
    Context* c = findContext(dc);
    const Object* o = findAnyObject(object.value());
    if (!o || o->stock) return;
    if (c && c->state.pen == object.value()) SelectObject(dc, HPEN(GetStockObject(BLACK_PEN)));
    if (c && c->state.brush == object.value()) SelectObject(dc, HBRUSH(GetStockObject(WHITE_BRUSH)));
    if (c && c->state.font == object.value()) SelectObject(dc, HFONT(GetStockObject(SYSTEM_FONT)));
    if (c && c->state.palette == object.value()) SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), true);
    if (!DeleteObject(object)) deferred().push_back(object.value());
}

// A region of the records, in logical units, as device rectangles of the context.
// A clip region of the records, in logical units, as the clip keeps it (device units of the context).
Region deviceRegion(Context& c, const Region& logical) {
    Region d = toDeviceRegion(c, logical);
    d.offset(-c.origin.x, -c.origin.y);
    return d;
}

// What a play began with on a context: how deep its saved states were and its clip, which the records may
// neither restore past nor widen. Plays nest (a metafile drawn while another plays).
struct PlayFrame {
    HDC dc;
    std::size_t depth;
    std::optional<Region> clip;
};

std::vector<PlayFrame>& frames() {
    static std::vector<PlayFrame> stack;
    return stack;
}

const PlayFrame* frameOf(HDC dc) {
    for (auto f = frames().rbegin(); f != frames().rend(); ++f) {
        if (f->dc == dc) return &*f;
    }
    return nullptr;
}

// The stored form of a region: a head, then bands of equal top and bottom with their spans. Bands are kept
// below one another, so that the rectangles stay disjoint whatever the bytes say.
Region readRegion(std::span<const BYTE> b) {
    constexpr std::size_t kHead = 22;
    if (b.size() < kHead) return Region();
    const Params p(b);
    const std::size_t scans = p.u16(5);
    std::vector<RECT> rects;
    std::size_t at = kHead / 2;
    int floor = INT32_MIN;
    for (std::size_t s = 0; s < scans && at + 3 <= p.words(); ++s) {
        const std::size_t count = p.u16(at);
        int top = p.s16(at + 1);
        const int bottom = p.s16(at + 2);
        if (at + 3 + count + 1 > p.words()) break;
        top = std::max(top, floor);
        std::vector<std::pair<int, int>> spans;
        for (std::size_t k = 0; k + 1 < count; k += 2) spans.emplace_back(p.s16(at + 3 + k), p.s16(at + 4 + k));
        std::sort(spans.begin(), spans.end());
        int right = INT32_MIN;
        if (top < bottom) {
            for (auto [l, r] : spans) {
                l = std::max(l, right);
                if (l < r) rects.push_back(RECT{l, top, r, bottom});
                right = std::max(right, r);
            }
            floor = bottom;
        }
        at += 3 + count + 1;
    }
    return Region::fromDisjoint(std::move(rects));
}

LOGFONT readFont(const Params& p) {
    LOGFONT f;
    f.lfHeight = p.s16(0);
    f.lfWidth = p.s16(1);
    f.lfEscapement = p.s16(2);
    f.lfOrientation = p.s16(3);
    f.lfWeight = p.s16(4);
    const auto flags = p.bytes(5, 8);
    if (!flags.empty()) {
        f.lfItalic = flags[0], f.lfUnderline = flags[1], f.lfStrikeOut = flags[2], f.lfCharSet = flags[3];
        f.lfOutPrecision = flags[4], f.lfClipPrecision = flags[5], f.lfQuality = flags[6];
        f.lfPitchAndFamily = flags[7];
    }
    const auto face = p.rest(9);
    const std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    for (std::size_t i = 0; i < n && face[i]; ++i) f.lfFaceName[i] = static_cast<char>(face[i]);
    return f;
}

// A device-dependent bitmap as old records carry it: a 10-byte head (kind, width, height, bytes a row, planes,
// bits a pixel), then, after whatever the writer put between (a pointer, reserved words), its rows from the
// top, which end the record. Rows are padded to 16 bits.
struct DeviceBitmap {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int bitsPerPixel = 0;
    std::span<const BYTE> rows;
};

std::optional<DeviceBitmap> readDeviceBitmap(std::span<const BYTE> b) {
    constexpr std::size_t kHead = 10;
    const Params p(b);
    if (b.size() < kHead) return std::nullopt;
    DeviceBitmap d{p.s16(1), p.s16(2), p.s16(3), b[9], {}};
    const BYTE planes = b[8];
    const bool known = d.bitsPerPixel == 1 || d.bitsPerPixel == 4 || d.bitsPerPixel == 8 || d.bitsPerPixel == 16 ||
                       d.bitsPerPixel == 24 || d.bitsPerPixel == 32;
    if (planes != 1 || !known || d.width <= 0 || d.height <= 0 || d.width > kMaxBitmapSide ||
        d.height > kMaxBitmapSide || d.rowBytes < (d.width * d.bitsPerPixel + 7) / 8)
        return std::nullopt;
    const std::size_t bytes = static_cast<std::size_t>(d.rowBytes) * d.height;
    if (b.size() < kHead + bytes) return std::nullopt;
    d.rows = b.subspan(b.size() - bytes);
    return d;
}

// The colour of a device-dependent pixel value: the sixteen colours of the palette display's standard
// colours, the system palette's static colours around the selected palette's entries, or the colour itself.
Colour deviceColour(const DeviceBitmap& d, DWORD value, const Context* c) {
    const auto statics = DefaultPaletteEntries();
    auto entry = [](const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); };
    switch (d.bitsPerPixel) {
        case 1:
            return value ? 0x00FFFFFF : 0;
        case 4:
            return entry(statics[value < 8 ? value : value + 4]);
        case 8: {
            if (value < 10) return entry(statics[value]);
            if (value >= 246) return entry(statics[value - 236]);
            const Object* palette = c ? findObject(c->state.palette, ObjectKind::Palette) : nullptr;
            return palette && value < palette->palette.size() ? entry(palette->palette[value]) : 0;
        }
        case 16:  // five bits each of red, green and blue, blue lowest
            return RGB(((value >> 10) & 31) * 255 / 31, ((value >> 5) & 31) * 255 / 31, (value & 31) * 255 / 31);
        default:
            return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }
}

Pixels devicePixels(const DeviceBitmap& d, const Context* c) {
    Pixels out{d.width, d.height, {}};
    out.colours.reserve(static_cast<std::size_t>(d.width) * d.height);
    for (int y = 0; y < d.height; ++y) {
        const BYTE* row = &d.rows[static_cast<std::size_t>(y) * d.rowBytes];
        for (int x = 0; x < d.width; ++x) {
            DWORD value = 0;
            const std::size_t bit = static_cast<std::size_t>(x) * d.bitsPerPixel;
            if (d.bitsPerPixel < 8) {
                value = (row[bit / 8] >> (8 - d.bitsPerPixel - bit % 8)) & ((1u << d.bitsPerPixel) - 1);
            } else {
                for (int k = d.bitsPerPixel / 8 - 1; k >= 0; --k) value = (value << 8) | row[bit / 8 + k];
            }
            out.colours.push_back(deviceColour(d, value, c));
        }
    }
    return out;
}

// A pattern brush of an old bitmap: a monochrome one takes the context's text and background colours where it
// is used, a colour one its own colours.
HBRUSH deviceBitmapBrush(std::span<const BYTE> b, const Context* c) {
    const auto d = readDeviceBitmap(b);
    if (!d) return HBRUSH{};
    if (d->bitsPerPixel != 1) return MakeTileBrush(devicePixels(*d, c));
    // Rows of the bitmap call are padded to 16 bits.
    const int padded = (d->width + 15) / 16 * 2;
    std::vector<BYTE> packed(static_cast<std::size_t>(padded) * d->height);
    for (int y = 0; y < d->height; ++y)
        std::memcpy(&packed[static_cast<std::size_t>(y) * padded], &d->rows[static_cast<std::size_t>(y) * d->rowBytes],
                    std::min(padded, d->rowBytes));
    const HBITMAP bitmap = CreateBitmap(d->width, d->height, 1, 1, packed.data());
    const HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

class Player {
public:
    Player(HDC dc, HANDLETABLE* table, UINT slots) : dc_(dc), table_(table), slots_(slots) {
        if (const PlayFrame* f = frameOf(dc)) {
            startClip_ = f->clip;
            baseDepth_ = f->depth;
        } else if (Context* c = findContext(dc)) {
            startClip_ = c->state.clip;
            baseDepth_ = c->saved.size();
        }
    }

    void play(MetaFunction f, const Params& p);

private:
    Context* context() const { return findContext(dc_); }
    HGDIOBJ slot(std::size_t i) const { return i < slots_ ? table_->objectHandle[i] : HGDIOBJ{}; }
    void keep(HGDIOBJ made, HGDIOBJ placeholder);
    void select(std::size_t i);
    void remove(std::size_t i);
    void regionCall(MetaFunction f, const Params& p);
    void selectClip(std::size_t i);
    void text(const Params& p);
    void extText(const Params& p);
    void poly(MetaFunction f, const Params& p);
    void polyPolygon(const Params& p);
    void blit(MetaFunction f, const Params& p);
    void paletteEntries(MetaFunction f, const Params& p);

    HDC dc_;
    HANDLETABLE* table_;
    UINT slots_;
    std::optional<Region> startClip_;
    std::size_t baseDepth_ = 0;
};

void Player::keep(HGDIOBJ made, HGDIOBJ placeholder) {
    // A record that makes nothing still takes its slot, so that later slot numbers keep their meaning.
    const HGDIOBJ object = made ? made : placeholder;
    for (UINT i = 0; i < slots_; ++i) {
        if (!table_->objectHandle[i]) {
            table_->objectHandle[i] = object;
            return;
        }
    }
    deleteMade(dc_, made);
}

void Player::select(std::size_t i) {
    const HGDIOBJ object = slot(i);
    const Object* o = findAnyObject(object.value());
    if (!o) return;
    if (o->kind == ObjectKind::Region) {
        selectClip(i);
    } else if (o->kind == ObjectKind::Palette) {
        SelectPalette(dc_, HPALETTE(object), true);
    } else {
        SelectObject(dc_, object);
    }
}

void Player::remove(std::size_t i) {
    if (i >= slots_ || !table_->objectHandle[i]) return;
    deleteMade(dc_, table_->objectHandle[i]);
    table_->objectHandle[i] = HGDIOBJ{};
}

void Player::selectClip(std::size_t i) {
    Context* c = context();
    if (!c) return;
    const Region* shape = RegionOf(HRGN(slot(i)));
    if (recorderOf(*c)) {
        SelectClipRgn(dc_, shape ? HRGN(slot(i)) : HRGN{});
        return;
    }
    if (!shape) {
        c->state.clip = startClip_;
        return;
    }
    Region clip = deviceRegion(*c, *shape);
    if (startClip_) clip.intersect(*startClip_);
    c->state.clip = std::move(clip);
}

void Player::regionCall(MetaFunction f, const Params& p) {
    if (!RegionOf(HRGN(slot(p.u16(0))))) return;
    // The region calls take logical units, as the records give them.
    const HRGN region = HRGN(slot(p.u16(0)));
    const HBRUSH brush = HBRUSH(slot(p.u16(1)));
    switch (f) {
        case MetaFunction::FillRegion:
            FillRgn(dc_, region, brush);
            break;
        case MetaFunction::FrameRegion:
            FrameRgn(dc_, region, brush, std::abs(p.s16(3)), std::abs(p.s16(2)));
            break;
        case MetaFunction::InvertRegion:
            InvertRgn(dc_, region);
            break;
        default:
            PaintRgn(dc_, region);
            break;
    }
}

void Player::text(const Params& p) {
    const int count = p.s16(0);
    const auto chars = count > 0 ? p.bytes(1, count) : std::span<const BYTE>{};
    if (count <= 0 || chars.empty()) return;
    const std::size_t after = 1 + (static_cast<std::size_t>(count) + 1) / 2;
    if (p.words() < after + 2) return;
    const POINT at = p.point(after);
    TextOut(dc_, at.x, at.y, reinterpret_cast<const char*>(chars.data()), count);
}

void Player::extText(const Params& p) {
    if (p.words() < 4) return;
    const POINT at = p.point(0);
    std::size_t count = p.u16(2);
    const UINT options = p.u16(3);
    std::size_t next = 4;
    RECT box{};
    const bool hasBox = options & (ETO_OPAQUE | ETO_CLIPPED);
    if (hasBox) {
        if (p.words() < 8) return;
        box = RECT{p.s16(4), p.s16(5), p.s16(6), p.s16(7)};
        next = 8;
    }
    // A count beyond the record keeps the characters that are there.
    count = std::min(count, p.rest(next).size());
    const auto chars = p.bytes(next, count);
    const std::size_t dxAt = next + (count + 1) / 2;
    std::vector<int> dx;
    if (p.words() >= dxAt + count) {
        for (std::size_t i = 0; i < count; ++i) dx.push_back(p.s16(dxAt + i));
    }
    ExtTextOut(dc_, at.x, at.y, options, hasBox ? &box : nullptr, reinterpret_cast<const char*>(chars.data()),
               static_cast<UINT>(count), dx.empty() ? nullptr : dx.data());
}

void Player::poly(MetaFunction f, const Params& p) {
    const std::size_t n = std::min<std::size_t>(p.u16(0), (p.words() - std::min<std::size_t>(p.words(), 1)) / 2);
    std::vector<POINT> points(n);
    for (std::size_t i = 0; i < n; ++i) points[i] = POINT{p.s16(1 + 2 * i), p.s16(2 + 2 * i)};
    if (f == MetaFunction::Polygon) {
        Polygon(dc_, points.data(), static_cast<int>(n));
    } else {
        Polyline(dc_, points.data(), static_cast<int>(n));
    }
}

void Player::polyPolygon(const Params& p) {
    const std::size_t polygons = p.u16(0);
    if (polygons == 0 || p.words() < 1 + polygons) return;
    std::vector<int> counts;
    std::vector<POINT> points;
    std::size_t at = 1 + polygons;
    for (std::size_t k = 0; k < polygons; ++k) {
        const std::size_t n = p.u16(1 + k);
        if (at + 2 * n > p.words()) break;
        // Outlines of fewer than two points draw nothing and are left out.
        if (n >= 2) {
            counts.push_back(static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i) points.push_back(POINT{p.s16(at + 2 * i), p.s16(at + 2 * i + 1)});
        }
        at += 2 * n;
    }
    if (!counts.empty()) PolyPolygon(dc_, points.data(), counts.data(), static_cast<int>(counts.size()));
}

// The blits with a source picture carry it as a packed DIB behind their fixed words; without one they are
// pattern operations.
void Player::blit(MetaFunction f, const Params& p) {
    Context* c = context();
    if (!c) return;
    const DWORD rop = p.u32(0);
    const bool sourceless = p.words() == FixedParameterWords(f);
    struct Layout {
        std::size_t sh, sw, sy, sx, h, w, y, x, dib;
        bool stretched;
    };
    Layout l{};
    switch (f) {
        case MetaFunction::DibBitBlt:
            l = sourceless ? Layout{0, 0, 2, 3, 5, 6, 7, 8, 0, false} : Layout{0, 0, 2, 3, 4, 5, 6, 7, 8, false};
            break;
        case MetaFunction::BitBlt:
            l = sourceless ? Layout{0, 0, 2, 3, 5, 6, 7, 8, 0, false} : Layout{0, 0, 2, 3, 4, 5, 6, 7, 8, false};
            break;
        case MetaFunction::DibStretchBlt:
            l = sourceless ? Layout{2, 3, 4, 5, 7, 8, 9, 10, 0, true} : Layout{2, 3, 4, 5, 6, 7, 8, 9, 10, true};
            break;
        case MetaFunction::StretchBlt:
            l = sourceless ? Layout{2, 3, 4, 5, 7, 8, 9, 10, 0, true} : Layout{2, 3, 4, 5, 6, 7, 8, 9, 10, true};
            break;
        default:  // StretchDib: the usage word follows the operation
            l = Layout{3, 4, 5, 6, 7, 8, 9, 10, 11, true};
            break;
    }
    const int x = p.s16(l.x), y = p.s16(l.y), w = p.s16(l.w), h = p.s16(l.h);
    if (sourceless && f != MetaFunction::StretchDib) {
        PatBlt(dc_, x, y, w, h, rop);
        return;
    }
    const int sx = p.s16(l.sx), sw = l.stretched ? p.s16(l.sw) : w, sh = l.stretched ? p.s16(l.sh) : h;
    if (f == MetaFunction::BitBlt || f == MetaFunction::StretchBlt) {
        // An old device-dependent source, rows from the top; a monochrome one shows in the text and
        // background colours, as a monochrome bitmap blitted onto colour does.
        const auto d = readDeviceBitmap(p.rest(l.dib));
        if (!d) return;
        Pixels pixels = devicePixels(*d, c);
        if (d->bitsPerPixel == 1) {
            const Colour ink = resolveColour(*c, c->state.text), paper = resolveColour(*c, c->state.background);
            for (Colour& pixel : pixels.colours) pixel = pixel ? paper : ink;
        }
        const int sy = p.s16(l.sy);
        StretchPixels(*c, x, y, w, h, pixels, RECT{sx, sy, sx + sw, sy + sh}, rop);
        return;
    }
    const UINT usage = f == MetaFunction::StretchDib ? p.u16(2) : DIB_RGB_COLORS;
    const auto layout = ReadDibLayout(p.rest(l.dib), usage);
    const auto pixels = DecodePackedDib(p.rest(l.dib), usage, c);
    if (!layout || !pixels) return;
    // The blits of a bitmap count the source's rows from its top, as the bitmap had them (an icon's mask and
    // image stacked in one picture show which half is meant); StretchDIBits counts them from the bottom of a
    // picture stored bottom row first.
    const bool fromBottom = f == MetaFunction::StretchDib && !layout->topDown;
    const int sy = fromBottom ? pixels->height - p.s16(l.sy) - sh : p.s16(l.sy);
    StretchPixels(*c, x, y, w, h, *pixels, RECT{sx, sy, sx + sw, sy + sh}, rop);
}

void Player::paletteEntries(MetaFunction f, const Params& p) {
    Context* c = context();
    if (!c) return;
    const HPALETTE palette{c->state.palette};
    const std::size_t count = std::min<std::size_t>(p.u16(1), p.rest(2).size() / 4);
    std::vector<PALETTEENTRY> entries(count);
    const auto bytes = p.rest(2);
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = PALETTEENTRY{bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
    if (f == MetaFunction::AnimatePalette) {
        AnimatePalette(palette, p.u16(0), static_cast<UINT>(count), entries.data());
    } else {
        SetPaletteEntries(palette, p.u16(0), static_cast<UINT>(count), entries.data());
    }
}

HPALETTE makePalette(const Params& p) {
    const std::size_t count = std::min<std::size_t>(p.u16(1), p.rest(2).size() / 4);
    if (count == 0) return HPALETTE{};
    std::vector<BYTE> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = kMetaVersion;
    lp->palNumEntries = static_cast<WORD>(count);
    std::memcpy(lp->palPalEntry, p.rest(2).data(), count * sizeof(PALETTEENTRY));
    return CreatePalette(lp);
}

HBRUSH makeBrush(const Params& p) {
    LOGBRUSH lb{p.u16(0), p.u32(1), p.u16(3)};
    // A pattern needs a bitmap that this record cannot name: it draws as its colour.
    if (lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) lb.lbStyle = BS_SOLID;
    return CreateBrushIndirect(&lb);
}

void Player::play(MetaFunction f, const Params& p) {
    using F = MetaFunction;
    Context* c = context();
    if (!c) return;
    switch (f) {
        case F::SaveDC:
            SaveDC(dc_);
            break;
        case F::RestoreDC: {
            // Only the levels the records saved: never the state from before they began.
            const int n = p.s16(0);
            if (n < 0 && c->saved.size() >= baseDepth_ && static_cast<std::size_t>(-n) <= c->saved.size() - baseDepth_)
                RestoreDC(dc_, n);
            break;
        }
        case F::SetBkColor:
            SetBkColor(dc_, p.u32(0));
            break;
        case F::SetTextColor:
            SetTextColor(dc_, p.u32(0));
            break;
        case F::SetBkMode:
            SetBkMode(dc_, p.u16(0));
            break;
        case F::SetMapMode:
            SetMapMode(dc_, p.u16(0));
            break;
        case F::SetRop2:
            SetROP2(dc_, p.u16(0));
            break;
        case F::SetPolyFillMode:
            SetPolyFillMode(dc_, p.u16(0));
            break;
        case F::SetTextAlign:
            SetTextAlign(dc_, p.u16(0));
            break;
        case F::SetTextCharExtra:
            SetTextCharacterExtra(dc_, p.s16(0));
            break;
        case F::SetStretchBltMode:
            SetStretchBltMode(dc_, p.u16(0));
            break;
        case F::SetTextJustification:
            SetTextJustification(dc_, p.s16(1), p.s16(0));
            break;
        case F::SetMapperFlags:
            SetMapperFlags(dc_, p.u32(0));
            break;
        case F::SetWindowOrg:
            SetWindowOrg(dc_, p.point(0).x, p.point(0).y);
            break;
        case F::SetWindowExt:
            SetWindowExt(dc_, p.point(0).x, p.point(0).y);
            break;
        case F::SetViewportOrg:
            SetViewportOrg(dc_, p.point(0).x, p.point(0).y);
            break;
        case F::SetViewportExt:
            SetViewportExt(dc_, p.point(0).x, p.point(0).y);
            break;
        case F::OffsetWindowOrg:
            OffsetWindowOrg(dc_, p.point(0).x, p.point(0).y);
            break;
        case F::OffsetViewportOrg:
            OffsetViewportOrg(dc_, p.point(0).x, p.point(0).y);
            break;
        case F::ScaleWindowExt:
        case F::ScaleViewportExt: {
            const bool window = f == F::ScaleWindowExt;
            const DWORD ext = window ? GetWindowExt(dc_) : GetViewportExt(dc_);
            const int xd = p.s16(2), yd = p.s16(0);
            if (xd == 0 || yd == 0) break;
            const int x = static_cast<SHORT>(LOWORD(ext)) * p.s16(3) / xd;
            const int y = static_cast<SHORT>(HIWORD(ext)) * p.s16(1) / yd;
            window ? SetWindowExt(dc_, x, y) : SetViewportExt(dc_, x, y);
            break;
        }
        case F::MoveTo:
            MoveTo(dc_, p.point(0).x, p.point(0).y);
            break;
        case F::LineTo:
            LineTo(dc_, p.point(0).x, p.point(0).y);
            break;
        case F::Rectangle:
            Rectangle(dc_, p.s16(3), p.s16(2), p.s16(1), p.s16(0));
            break;
        case F::Ellipse:
            Ellipse(dc_, p.s16(3), p.s16(2), p.s16(1), p.s16(0));
            break;
        case F::RoundRect:
            RoundRect(dc_, p.s16(5), p.s16(4), p.s16(3), p.s16(2), p.s16(1), p.s16(0));
            break;
        case F::Arc:
            Arc(dc_, p.s16(7), p.s16(6), p.s16(5), p.s16(4), p.s16(3), p.s16(2), p.s16(1), p.s16(0));
            break;
        case F::Pie:
            Pie(dc_, p.s16(7), p.s16(6), p.s16(5), p.s16(4), p.s16(3), p.s16(2), p.s16(1), p.s16(0));
            break;
        case F::Chord:
            Chord(dc_, p.s16(7), p.s16(6), p.s16(5), p.s16(4), p.s16(3), p.s16(2), p.s16(1), p.s16(0));
            break;
        case F::Polygon:
        case F::Polyline:
            poly(f, p);
            break;
        case F::PolyPolygon:
            polyPolygon(p);
            break;
        case F::SetPixel:
            SetPixel(dc_, p.point(2).x, p.point(2).y, p.u32(0));
            break;
        case F::FloodFill:
            FloodFill(dc_, p.point(2).x, p.point(2).y, p.u32(0));
            break;
        case F::ExtFloodFill:
            ExtFloodFill(dc_, p.point(3).x, p.point(3).y, p.u32(1), p.u16(0));
            break;
        case F::PatBlt:
            PatBlt(dc_, p.s16(5), p.s16(4), p.s16(3), p.s16(2), p.u32(0));
            break;
        case F::BitBlt:
        case F::StretchBlt:
        case F::DibBitBlt:
        case F::DibStretchBlt:
        case F::StretchDib:
            blit(f, p);
            break;
        case F::SetDibToDev: {
            const auto dib = p.rest(9);
            const auto layout = ReadDibLayout(dib, p.u16(0));
            if (!layout) break;
            const std::size_t start = layout->headerSize + layout->tableBytes();
            const POINT at = p.point(7);
            SetBandToDevice(*c, RECT{at.x, at.y, at.x + p.s16(6), at.y + p.s16(5)}, POINT{p.s16(4), p.s16(3)}, p.u16(2),
                            p.u16(1), dib.first(start), dib.subspan(start), p.u16(0));
            break;
        }
        case F::TextOut:
            text(p);
            break;
        case F::ExtTextOut:
            extText(p);
            break;
        case F::IntersectClipRect:
            IntersectClipRect(dc_, p.s16(3), p.s16(2), p.s16(1), p.s16(0));
            break;
        case F::ExcludeClipRect:
            ExcludeClipRect(dc_, p.s16(3), p.s16(2), p.s16(1), p.s16(0));
            break;
        case F::OffsetClipRgn:
            OffsetClipRgn(dc_, p.point(0).x, p.point(0).y);
            break;
        case F::SelectClipRegion:
            selectClip(p.u16(0));
            break;
        case F::FillRegion:
        case F::FrameRegion:
        case F::InvertRegion:
        case F::PaintRegion:
            regionCall(f, p);
            break;
        case F::SelectObject:
        case F::SelectPalette:
            select(p.u16(0));
            break;
        case F::DeleteObject:
            remove(p.u16(0));
            break;
        case F::RealizePalette:
            RealizePalette(dc_);
            break;
        case F::SetPaletteEntries:
        case F::AnimatePalette:
            paletteEntries(f, p);
            break;
        case F::ResizePalette:
            ResizePalette(HPALETTE{c->state.palette}, p.u16(0));
            break;
        case F::CreatePenIndirect: {
            const LOGPEN pen{p.u16(0), {p.s16(1), p.s16(2)}, p.u32(3)};
            keep(CreatePenIndirect(&pen), GetStockObject(BLACK_PEN));
            break;
        }
        case F::CreateBrushIndirect:
            keep(makeBrush(p), GetStockObject(NULL_BRUSH));
            break;
        case F::DibCreatePatternBrush: {
            // Writers put a DIB behind either style; an old bitmap head is known by its size not being one.
            const bool dib = p.u32(2) == 40 || p.u32(2) == 12;
            HBRUSH brush = dib ? MakeDibBrush(p.rest(2), p.u16(1), c) : deviceBitmapBrush(p.rest(2), c);
            keep(brush, GetStockObject(GRAY_BRUSH));
            break;
        }
        case F::CreatePatternBrush:
            keep(deviceBitmapBrush(p.rest(0), c), GetStockObject(GRAY_BRUSH));
            break;
        case F::CreateFontIndirect: {
            const LOGFONT font = readFont(p);
            keep(CreateFontIndirect(&font), GetStockObject(SYSTEM_FONT));
            break;
        }
        case F::CreatePalette:
            keep(makePalette(p), GetStockObject(DEFAULT_PALETTE));
            break;
        case F::CreateRegion: {
            const HRGN region = CreateRectRgn(0, 0, 0, 0);
            SetRegionShape(region, readRegion(p.rest(0)));
            keep(region, HGDIOBJ{});
            break;
        }
        default:  // escapes, and what changes nothing here
            break;
    }
}

}  // namespace

namespace {

// The header of a metafile's bytes, checked; records start after it.
struct MetaHeader {
    std::size_t recordsAt = 0;
    std::size_t slots = 0;
};

WORD word(std::span<const BYTE> b, std::size_t at) {
    return static_cast<WORD>(b[at] | (b[at + 1] << 8));
}

std::optional<MetaHeader> readHeader(std::span<const BYTE> b) {
    if (b.size() < kMetaHeaderBytes) return std::nullopt;
    const WORD type = word(b, 0), headerWords = word(b, 2);
    if ((type != 1 && type != 2) || headerWords < kMetaHeaderBytes / 2 || headerWords * 2u > b.size())
        return std::nullopt;
    MetaHeader h;
    h.recordsAt = headerWords * 2u;
    // No more slots than records could fill.
    h.slots = std::min<std::size_t>(word(b, 10), (b.size() - h.recordsAt) / kMetaRecordHead);
    return h;
}

// Calls fn(record bytes, function, parameters) for each record that fits, up to the end record.
template <class Fn>
void eachRecord(std::span<const BYTE> b, std::size_t at, Fn fn) {
    while (b.size() - at >= kMetaRecordHead) {
        const DWORD words = DWORD{word(b, at)} | (DWORD{word(b, at + 2)} << 16);
        const auto function = static_cast<MetaFunction>(word(b, at + 4));
        if (words < 3 || words > (b.size() - at) / 2 || function == MetaFunction::Eof) return;
        const std::span<const BYTE> record = b.subspan(at, std::size_t{words} * 2);
        if (!fn(record, function, Params(record.subspan(kMetaRecordHead)))) return;
        at += record.size();
    }
}

// The metafile's bytes: a placeable head in front of the header is passed over.
std::vector<BYTE> withoutPlaceableHead(std::span<const BYTE> b) {
    if (b.size() >= kPlaceableBytes && (DWORD{word(b, 0)} | (DWORD{word(b, 2)} << 16)) == kPlaceableKey) {
        b = b.subspan(kPlaceableBytes);
    }
    return std::vector<BYTE>(b.begin(), b.end());
}

HMETAFILE fromBytes(std::span<const BYTE> b) {
    std::vector<BYTE> bits = withoutPlaceableHead(b);
    if (!readHeader(bits)) return HMETAFILE{};
    return MakeMetafile(std::move(bits));
}

const std::vector<BYTE>* bitsOf(HMETAFILE metafile) {
    const Object* o = findObject(metafile.value(), ObjectKind::Metafile);
    return o ? &o->bits : nullptr;
}

// One play of the records on dc; fn decides for each whether it is played (true goes on).
template <class Fn>
BOOL playRecords(HDC dc, HMETAFILE metafile, Fn fn) {
    const std::vector<BYTE>* held = bitsOf(metafile);
    Context* c = findContext(dc);
    if (!held || !c) return false;
    const std::vector<BYTE> bits = *held;  // the records may delete the metafile
    const auto header = readHeader(bits);
    if (!header) return false;
    const int saved = SaveDC(dc);
    frames().push_back(PlayFrame{dc, c->saved.size(), c->state.clip});
    std::vector<HGDIOBJ> table(std::max<std::size_t>(header->slots, 1));
    auto* handles = reinterpret_cast<HANDLETABLE*>(table.data());
    eachRecord(bits, header->recordsAt, [&](std::span<const BYTE> record, MetaFunction f, const Params& p) {
        return fn(handles, static_cast<UINT>(header->slots), record, f, p);
    });
    frames().pop_back();
    RestoreDC(dc, saved);
    for (HGDIOBJ object : table) deleteMade(dc, object);
    retryDeferred();
    return true;
}

}  // namespace

}  // namespace gdi

using gdi::findObject;
using gdi::Object;
using gdi::ObjectKind;

static_assert(sizeof(HGDIOBJ) == sizeof(WORD), "a handle table is an array of 16-bit handles");

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
    return gdi::playRecords(
        dc, metafile,
        [dc](HANDLETABLE* table, UINT slots, std::span<const BYTE>, gdi::MetaFunction f, const gdi::Params& p) {
            gdi::Player(dc, table, slots).play(f, p);
            return true;
        });
}

BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data) {
    if (!proc) return false;
    bool stopped = false;
    const BOOL played = gdi::playRecords(
        dc, metafile,
        [&](HANDLETABLE* table, UINT slots, std::span<const BYTE> record, gdi::MetaFunction, const gdi::Params&) {
            // The callback sees a copy of the record that it may change.
            std::vector<BYTE> copy(record.begin(), record.end());
            stopped = proc(dc, table, reinterpret_cast<METARECORD*>(copy.data()), static_cast<int>(slots), data) == 0;
            return !stopped;
        });
    return played && !stopped;
}

BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects) {
    if (!table || !record || record->rdSize < 3 || !gdi::findContext(dc)) return false;
    const auto* bytes = reinterpret_cast<const BYTE*>(record);
    const gdi::Params p(std::span<const BYTE>(bytes + gdi::kMetaRecordHead, record->rdSize * 2 - gdi::kMetaRecordHead));
    gdi::Player(dc, table, objects).play(static_cast<gdi::MetaFunction>(record->rdFunction), p);
    return true;
}

HMETAFILE SetMetaFileBits(HGLOBAL block) {
    HMETAFILE made;
    {
        GlobalLockGuard<BYTE> bytes(block);
        if (!bytes) return HMETAFILE{};
        made = gdi::fromBytes(std::span<const BYTE>(bytes.get(), bytes.bytes()));
    }
    GlobalFree(block);
    return made;
}

HMETAFILE SetMetaFileBitsBetter(HGLOBAL block) {
    return SetMetaFileBits(block);
}

HGLOBAL GetMetaFileBits(HMETAFILE metafile) {
    const std::vector<BYTE>* bits = gdi::bitsOf(metafile);
    if (!bits) return HGLOBAL{};
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bits->size());
    if (!block) return HGLOBAL{};
    {
        GlobalLockGuard<BYTE> bytes(block);
        std::memcpy(bytes.get(), bits->data(), bits->size());
    }
    DeleteMetaFile(metafile);
    return block;
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
    return findObject(metafile.value(), ObjectKind::Metafile) && DeleteObject(HGDIOBJ{metafile.value()});
}

// A metafile file is read whole, as far as it goes: its header says nothing that is trusted.
HMETAFILE GetMetaFile(const char* file) {
    if (!file) return HMETAFILE{};
    const HFILE in = _lopen(file, OF_READ);
    if (!in) return HMETAFILE{};
    const long size = FileSize(in);
    std::vector<BYTE> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    const long got = bytes.empty() ? 0 : _lread(in, bytes.data(), bytes.size());
    _lclose(in);
    if (got <= 0) return HMETAFILE{};
    bytes.resize(static_cast<std::size_t>(got));
    return gdi::fromBytes(bytes);
}

HMETAFILE CopyMetaFile(HMETAFILE metafile, const char* file) {
    const std::vector<BYTE>* bits = gdi::bitsOf(metafile);
    if (!bits) return HMETAFILE{};
    std::vector<BYTE> copy = *bits;
    if (file && *file) {
        const HFILE out = _lcreat(file, 0);
        const bool written = out && _lwrite(out, copy.data(), copy.size()) == static_cast<long>(copy.size());
        if (out) _lclose(out);
        if (!written) return HMETAFILE{};
    }
    return gdi::MakeMetafile(std::move(copy));
}

}  // namespace vistrel
