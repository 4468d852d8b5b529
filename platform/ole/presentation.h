// The pixels of a bitmap presentation. BITMAP presentations are device-dependent bitmaps: a 10-byte head (type,
// width, height, bytes per scan line, planes, bits per pixel) and then the scan lines from the top, each plane
// of a line after the other; monochrome, four planes of one bit and one plane of 4 or 24 bits are read, the
// 16-colour ones in the standard VGA colours. DIB presentations are device-independent bitmaps without their
// file head: a BITMAPINFOHEADER or BITMAPCOREHEADER, the colour table and uncompressed scan lines from the
// bottom, padded to four bytes, of 1, 4, 8, 16, 24 or 32 bits.
#pragma once

#include <optional>
#include <vector>

#include "platform/ole/object_stream.h"

namespace vistrel::ole {

struct Image {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;  // rows from the top
};

// The image, or nothing when the presentation is not a bitmap that can be read.
std::optional<Image> decodePresentation(const Presentation& p);

}  // namespace vistrel::ole
