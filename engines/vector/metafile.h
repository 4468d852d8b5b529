// Windows metafiles shown without a filter's records: a placeable metafile (a 22-byte header with its frame
// and units per inch before the metafile) or a metafile picture taken from another document, whose frame
// comes from its own window origin and extent records. The bits are read as far as the file holds them and no
// further, whatever the header claims.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/file.h"

namespace vistrel::vec {

inline constexpr WORD kPlaceableMetafileId = 1508;
inline constexpr WORD kMetafilePictureId = 5000;

struct MetafileFrame {
    RECT box{0, 0, 1000, 1000};  // left and top the smaller coordinates
    int unitsPerInch = 576;      // 0 or less when the file gives none that can be used
};

struct LoadedMetafile {
    std::vector<BYTE> bits;  // the metafile from its 18-byte header on
    MetafileFrame frame;
};

// The frame of a metafile picture: its first window origin and extent, as magnitudes.
MetafileFrame scanFrame(std::span<const BYTE> bits);
// None when the file holds no whole header.
std::optional<LoadedMetafile> readMetafile(HFILE file, WORD formatId);

}  // namespace vistrel::vec
