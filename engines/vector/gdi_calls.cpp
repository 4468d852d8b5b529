// A metafile of bits read from the viewed file.
#include "engines/vector/gdi_calls.h"

#include <cstring>

#include "platform/kernel/memory.h"

namespace vistrel::vec::gdi {

HMETAFILE MetaFileOfBits(std::span<const BYTE> bits) {
    if (bits.empty()) return HMETAFILE{};
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bits.size());
    if (!block) return HMETAFILE{};
    {
        const GlobalLockGuard<BYTE> g(block);
        if (!g) {
            GlobalFree(block);
            return HMETAFILE{};
        }
        std::memcpy(g.get(), bits.data(), bits.size());
    }
    return SetMetaFileBits(block);  // the block goes with the metafile, or with the refusal
}

BOOL PlayMetaFileBits(HDC dc, std::span<const BYTE> bits) {
    const HMETAFILE metafile = MetaFileOfBits(bits);
    if (!metafile) return 0;
    const BOOL played = PlayMetaFile(dc, metafile);
    DeleteMetaFile(metafile);
    return played;
}

}  // namespace vistrel::vec::gdi
