// The engine's option block, one for all views, kept by the view window under the engine's display name.
#pragma once

#include "platform/kernel/types.h"

namespace vistrel::vec {

enum class SizeMode : WORD { Original = 2, FitWindow = 3, FitWidth = 4, FitHeight = 5, Stretch = 6 };

enum ClipboardFormatBits : WORD { kCopyBitmap = 0x01, kCopyDib = 0x02, kCopyPalette = 0x04, kCopyMetafile = 0x08 };

#pragma pack(push, 1)
struct EngineOptions {
    WORD sizeMode = static_cast<WORD>(SizeMode::FitWindow);
    WORD printBorder = 0;
    WORD keepAspect = 1;  // "Original"; 0 stretches to the margins
    WORD clipboardFormats = kCopyBitmap | kCopyDib | kCopyPalette | kCopyMetafile;
};
#pragma pack(pop)
static_assert(sizeof(EngineOptions) == 8);

EngineOptions& options();

}  // namespace vistrel::vec
