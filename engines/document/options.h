// The engine's option block: the clipboard formats a copy places, what the writers include and the default
// font of the clipboard, with the display mode a display starts in. One block serves every view; the view
// window stores it.
#pragma once

#include "platform/kernel/types.h"
#include "platform/user/user.h"
#include "services/fontcombos/font_combos.h"

namespace vistrel::doc {

enum ClipboardFormatBits : WORD {
    kCopyText = 0x01,
    kCopyRtf = 0x02,
    kCopyAmi = 0x04,
    kCopyAmiOld = 0x08,
    kCopyProWrite = 0x10,
    kCopyWsWin = 0x20,
    kCopyLegacy = 0x40,
};

enum IncludeBits : WORD {
    kIncludeAttributes = 0x01,
    kIncludeSize = 0x02,
    kIncludeFace = 0x04,
    kIncludeIndents = 0x08,
    kIncludeSpacing = 0x10,
    kIncludeTabs = 0x20,
    kIncludePageBreaks = 0x40,
};

#pragma pack(push, 1)
struct EngineOptions {
    WORD size = sizeof(EngineOptions);
    WORD clipboardFormats = kCopyText | kCopyRtf;
    WORD includeBits = 0x3F;
    char face[32] = "Helv";
    WORD points = 10;
    WORD displayMode = 2;   // Normal
    FontInfoRecord font{};  // of face and points, refreshed at every display start
};
#pragma pack(pop)
static_assert(sizeof(EngineOptions) == 123);

// The dialog procedure of the clipboard options; its creation parameter is the option block.
BOOL QXWPOPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The clipboard options dialog over the block: true when confirmed, and then the block holds the choice.
bool runClipboardOptions(HWND owner, EngineOptions& options);

}  // namespace vistrel::doc
