// Copying the drawing: the selected rectangle as it is shown, as a device-independent bitmap of 24 bits.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "contracts/chunk.h"
#include "engines/vector/dc_guards.h"
#include "engines/vector/gdi_calls.h"
#include "engines/vector/view.h"
#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"

namespace vistrel::vec {
namespace {

// A packed DIB of the bitmap selected in dc: the 40-byte header and the rows, bottom row first, no colour
// table at 24 bits.
HGLOBAL packedDib(HDC dc, int width, int height) {
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes of pixels and takes
    // (120 + 31) / 32 * 4 = 16. The zeroed allocation leaves the padding at zero.
    const std::size_t row = (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
    const std::size_t image = row * static_cast<std::size_t>(height);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BitmapInfoHeader) + image);
    if (!block) return block;
    const GlobalLockGuard<BYTE> g(block);
    BitmapInfoHeader h{};
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = 24;
    h.imageSize = static_cast<DWORD>(image);
    std::memcpy(g.get(), &h, sizeof h);
    BYTE* bits = g.get() + sizeof h;
    for (int y = 0; y < height; ++y) {
        // Row y = 0, the top of the picture, goes last in the block, since a positive height in
        // the header means bottom-up rows.
        BYTE* out = bits + static_cast<std::size_t>(height - 1 - y) * row;
        for (int x = 0; x < width; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // The bytes of a 24-bit pixel run blue, green, red, the reverse of the order in a
            // COLORREF.
            out[3 * x] = GetBValue(c);
            out[3 * x + 1] = GetGValue(c);
            out[3 * x + 2] = GetRValue(c);
        }
    }
    return block;
}

}  // namespace

void VectorView::placeMetafilePicture() {
    const HDC recorder = gdi::CreateMetaFile(nullptr);
    if (!recorder) return;
    const Drawing& d = picture_.drawing();
    HMETAFILE metafile{};
    try {
        const POINT e = d.windowExtent();
        SetMapMode(recorder, MM_ANISOTROPIC);
        // An extent of zero cannot be mapped, so a drawing flat in one direction gets 1 there.
        SetWindowExt(recorder, e.x ? e.x : 1, e.y ? e.y : 1);
        SetWindowOrg(recorder, d.box.left, d.box.top);
        drawWhole(recorder, PlayMode::Metafile, std::nullopt);
    } catch (...) {
        // A recording context is ended only by closing it, which yields a metafile that must then
        // be deleted before the throw goes on.
        gdi::DeleteMetaFile(gdi::CloseMetaFile(recorder));
        throw;
    }
    metafile = gdi::CloseMetaFile(recorder);
    if (!metafile) return;
    const POINT size = metafilePictureExtents(d.width, d.height, d.unitsX, d.unitsY);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    if (!block) {
        gdi::DeleteMetaFile(metafile);
        return;
    }
    {
        // The guard has its own scope so that the block is unlocked before the clipboard receives
        // it.
        const GlobalLockGuard<METAFILEPICT> g(block);
        *g.get() = METAFILEPICT{MM_ANISOTROPIC, static_cast<SHORT>(size.x), static_cast<SHORT>(size.y), metafile};
    }
    // On success the clipboard owns the block and the metafile named in it. On failure both are
    // still ours, and freeing the block alone would leave the metafile behind.
    if (!SetClipboardData(CF_METAFILEPICT, block)) {
        GlobalFree(block);
        gdi::DeleteMetaFile(metafile);
    }
}

void VectorView::placePalette() {
    // A copy of the section's palette, entry for entry.
    const HPALETTE section = picture_.palette();
    const WORD count = picture_.paletteEntries();
    if (!section || count == 0) return;
    // LOGPALETTE already contains one entry, so the buffer has room for one more than is used.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + std::size_t{count} * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = count;
    PALETTEENTRY* const entries = logical->palPalEntry;
    GetPaletteEntries(section, 0, count, entries);
    const HPALETTE copy = CreatePalette(logical);
    if (copy && !SetClipboardData(CF_PALETTE, copy)) DeleteObject(copy);
}

void VectorView::copy() {
    if (!picture_.headerRead()) return;
    // With nothing selected the whole drawing is selected for the length of the copy and the
    // selection cleared again at the end.
    const bool selectedHere = !selection_.shown;
    if (selectedHere) selectAll();
    const HWND w = header_.displayChild;
    const WORD formats = options().clipboardFormats;
    if (!OpenClipboard(w)) return;
    // Closed on every way out: a clipboard left open would refuse every later copy.
    struct ClipboardClose {
        ~ClipboardClose() { CloseClipboard(); }
    } closeAtEnd;
    EmptyClipboard();
    // The metafile picture is of the whole drawing only.
    if ((formats & kCopyMetafile) && selection_.whole) placeMetafilePicture();
    const RECT s = selection_.rect;
    const int width = s.right - s.left, height = s.bottom - s.top;
    if ((formats & (kCopyBitmap | kCopyDib)) && width > 0 && height > 0) {
        struct WindowDc {
            explicit WindowDc(HWND window) : w(window), dc(GetDC(window)) {}
            ~WindowDc() {
                if (dc) ReleaseDC(w, dc);
            }
            HWND w;
            HDC dc;
        } window(w);
        // Declared after the window's context, so the memory context and bitmap go before that
        // context is released.
        std::optional<MemoryBitmap> bitmap;
        if (window.dc) bitmap.emplace(window.dc, width, height);
        if (bitmap && bitmap->made()) {
            const HDC memory = bitmap->dc();
            const RECT all{0, 0, width, height};
            FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            {
                // The mapping is undone when this scope ends, before packedDib reads pixels:
                // GetPixel takes logical coordinates, and the loop there counts in plain pixels.
                const SavedDc saved(memory);
                const POINT keep = scroll_;
                // setMapping works from scroll_, so the selection's corner stands in for it
                // briefly: a selection starting at (40, 25) lands at (0, 0) of the bitmap. The
                // view's real position is put back before drawing starts.
                scroll_ = POINT{s.left, s.top};
                setMapping(memory);
                scroll_ = keep;
                drawWhole(memory, PlayMode::Bitmap, all);
            }
            // The DIB has to be made before take(), which selects the bitmap out of the memory
            // context and would leave packedDib nothing to read.
            const HGLOBAL dib = (formats & kCopyDib) ? packedDib(memory, width, height) : HGLOBAL{};
            if (formats & kCopyBitmap) {
                const HBITMAP shown = bitmap->take();
                // After take() the guard no longer deletes the bitmap: the clipboard owns it if it
                // accepts it, otherwise it is deleted here.
                if (!SetClipboardData(CF_BITMAP, shown)) DeleteObject(shown);
            }
            if (dib && !SetClipboardData(CF_DIB, dib)) GlobalFree(dib);
        }
    }
    if (formats & kCopyPalette) placePalette();
    if (selectedHere) clearSelection();
}

}  // namespace vistrel::vec
