// Fuzzes the metafile player: the input is a metafile's bytes (a placeable head allowed), played into a small
// bitmap whole and record by record. Whatever the records are, playing ends, gives the context back and leaves
// no object behind.
#include <cstdint>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"

namespace {

using namespace vistrel;

int playRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
    return PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const HDC dc = [] {
        const HDC memory = CreateCompatibleDC(HDC{});
        const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        SelectObject(memory, CreateCompatibleBitmap(screen, 48, 48));
        DeleteDC(screen);
        return memory;
    }();
    if (size == 0) return 0;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return 0;
    {
        GlobalLockGuard<std::uint8_t> bytes(block);
        std::memcpy(bytes.get(), data, size);
    }
    const std::size_t objects = GdiObjectCount();
    const HMETAFILE metafile = SetMetaFileBits(block);
    if (!metafile) return 0;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1000, 1000);
    SetViewportExt(dc, 48, 48);
    PlayMetaFile(dc, metafile);
    EnumMetaFile(dc, metafile, playRecord, 0);
    DeleteMetaFile(metafile);
    if (GdiObjectCount() != objects || GetMapMode(dc) != MM_ANISOTROPIC) __builtin_trap();
    return 0;
}
