// The option blocks of the two grid engines, one for each module, stored by the view window under the engine's
// display name: the display and print flags, the clipboard formats and layouts, and the clipboard font. The
// spreadsheet's and the database's blocks hold the same settings in different orders; GridOptions gives the
// rest of the engine one way to them.
#pragma once

#include <cstddef>

#include "platform/kernel/types.h"
#include "services/fontcombos/font_combos.h"

namespace vistrel::grid {

enum DisplayFlags : WORD { kShowGridlines = 0x01 };
enum PrintFlags : WORD { kPrintGridlines = 0x01, kPrintHeadings = 0x02 };
// The clipboard formats a copy places, in the bits of the formats word.
enum ClipboardFormatBits : WORD {
    kCopyText = 0x001,
    kCopyRtf = 0x002,
    kCopyAmi = 0x004,
    kCopyAmiOld = 0x008,
    kCopyProWrite = 0x040,
    kCopyWsWin = 0x080,
    kCopyLegacy = 0x100,
};
// How the RTF and Ami writers lay rows out.
enum class Layout : WORD { Tabs = 1, OptimizedTabs = 2, Table = 3 };
enum ClipboardOptionBits : WORD { kIncludeHeadings = 0x01 };

#pragma pack(push, 1)
struct SheetOptions {
    WORD size = sizeof(SheetOptions);
    WORD displayFlags = kShowGridlines;
    WORD formats = kCopyText | kCopyRtf;
    WORD rtfLayout = static_cast<WORD>(Layout::Table);
    WORD amiLayout = static_cast<WORD>(Layout::Table);
    char face[32] = "Helv";
    WORD points = 10;
    WORD printFlags = kPrintGridlines | kPrintHeadings;
    FontInfoRecord font{};  // of face and points, refreshed at every start and when the dialog ends with OK
};
static_assert(sizeof(SheetOptions) == 127);

struct DatabaseOptions {
    WORD size = sizeof(DatabaseOptions);
    char face[32] = "Helv";
    WORD points = 10;
    WORD formats = kCopyText | kCopyRtf | kCopyAmi;
    WORD rtfLayout = static_cast<WORD>(Layout::Table);
    WORD amiLayout = static_cast<WORD>(Layout::Table);
    WORD displayFlags = kShowGridlines;
    WORD printFlags = kPrintGridlines | kPrintHeadings;
    WORD clipboardOptions = kIncludeHeadings;
    FontInfoRecord font{};
};
static_assert(sizeof(DatabaseOptions) == 129);
#pragma pack(pop)

// The settings of either block, by reference.
struct GridOptions {
    void* block;
    WORD blockSize;
    WORD& displayFlags;
    WORD& printFlags;
    WORD& formats;
    WORD& rtfLayout;
    WORD& amiLayout;
    char (&face)[32];
    WORD& points;
    FontInfoRecord& font;
    WORD* clipboardOptions;  // only the database has it

    static GridOptions of(SheetOptions& o) {
        return {&o,          sizeof o, o.displayFlags, o.printFlags, o.formats, o.rtfLayout,
                o.amiLayout, o.face,   o.points,       o.font,       nullptr};
    }
    static GridOptions of(DatabaseOptions& o) {
        return {&o,          sizeof o, o.displayFlags, o.printFlags, o.formats,          o.rtfLayout,
                o.amiLayout, o.face,   o.points,       o.font,       &o.clipboardOptions};
    }
    bool includeHeadings() const { return clipboardOptions && (*clipboardOptions & kIncludeHeadings); }
};

}  // namespace vistrel::grid
