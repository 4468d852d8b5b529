// Playing a metafile read from the viewed file.
#include "engines/vector/gdi_calls.h"

namespace vistrel::vec::gdi {

BOOL PlayMetaFileBits(HDC, std::span<const BYTE>) {
    return 0;
}

}  // namespace vistrel::vec::gdi
