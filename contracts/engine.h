// The contract between the view window and the display engines. An engine is a module found beside the view
// window whose one export, ordinal 100, is a window procedure with a fifth argument: the engine instance block
// of the view it draws, or null for class calls that describe the engine.
#pragma once

#include <cstddef>

#include "contracts/stream_output.h"
#include "platform/gdi/region.h"
#include "platform/kernel/types.h"
#include "services/options/options_store.h"

namespace vistrel {

// The engine's window procedure: window, message, wParam, lParam and the instance block.
using EngineProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, void* instance);

inline constexpr WORD kEngineProcOrdinal = 100;
// Engines sit beside the view window as QE70*.DLL.
inline constexpr unsigned kEngineInterfaceLevel = 70;
inline constexpr std::size_t kMaxEngines = 10;

// Messages the view window sends to an engine (class calls with no window, or instance calls).
enum EngineMessage : UINT {
    kEngineCreate = 1324,          // lParam: the view context; answered by the view window itself
    kEngineStart = 1325,           // show the current section from its start
    kEngineDisplayFont = 1326,     // wParam 1 at open, 0 later; lParam: FontSpec*
    kEngineRelease = 1328,         // free the engine's resources
    kEngineMoreData = 1329,        // read-ahead added chunks to the current section
    kEnginePrint = 1332,           // lParam: PrintRecord*; 0 printed, else failed
    kEngineAbort = 1333,           // as release, after an error
    kEngineQuery = 1334,           // wParam: EngineQuery
    kEngineOptionsDialog = 1335,   // lParam: EngineOptionBlock*; non-zero when confirmed
    kEngineAddMenuItems = 1336,    // wParam: popup menu, lParam: first command id
    kEngineMenuCommand = 1337,     // wParam: popup menu, lParam: command offset
    kEngineLoadOptions = 1339,     // wParam: engine index, lParam: EngineOptionsRoutine (load)
    kEngineSaveOptions = 1340,     // wParam: engine index, lParam: EngineOptionsRoutine (save)
    kEnginePrinterChanged = 1341,  // wParam: printer information context, lParam: RECT* printable (twips)
    kEnginePrintFont = 1342,       // as 1326, for printing
    kEngineDrawGraphic = 1343,     // lParam: GraphicDrawRecord*
};

// Messages an engine sends to the view window (the parent of its display child).
enum EngineRequest : UINT {
    kEngineItemDropped = 1425,   // lParam: GraphicNotifyRecord*
    kEngineItemReported = 1426,  // lParam: GraphicNotifyRecord*; relayed to the host
    kEngineViewInfo = 1427,      // posted: show the view-info dialog
    kEngineError = 1428,         // wParam: the code of an error the engine caught
    kEngineNextBand = 1429,      // wParam bit 0: last page; lParam: PrintRecord*
    kEngineReadAhead = 1430,     // run one read-ahead step now
    kEngineDrawEmbedded = 1431,  // lParam: EmbeddedObjectRecord*
    kEngineActivateEmbedded = 1432,
};

// What a class call 1334 asks.
enum class EngineQuery : WPARAM {
    LevelA = 1,  // answered 64 and 80 by every engine, and asked by no view window
    LevelB = 2,
    InstanceSize = 3,
    Kind = 4,
    SectionType = 5,
    FlagsA = 6,
    FlagsB = 7,
    DisplayName = 8,  // lParam: char[16] for the engine to fill
};

// What a view shows: the kind an engine serves.
enum class ViewKind : DWORD { None = 0, Filtered = 1, Hex = 3, Sound = 4 };

// The answers to the queries 1 and 2.
inline constexpr DWORD kEngineLevelA = 64;
inline constexpr DWORD kEngineLevelB = 80;

// Flags A (query 6). A view window reads bit 0 alone; bits 1 to 3 are the engine's own, which no view window
// reads.
enum EngineFlagsA : DWORD {
    kEngineCanCopy = 0x01,  // a selection can go to the clipboard
    kEngineOwnBit1 = 0x02,
    kEngineOwnBit2 = 0x04,
    kEngineOwnBit3 = 0x08,
};
// Flags B (query 7): what the engine adds to the view window's dialogs and menu.
enum EngineFlagsB : DWORD {
    kEngineHasClipboardOptions = 0x01,  // a dialog of its own behind "Clipboard..."
    kEngineAddsPrintOptions = 0x02,     // behind "More..." of the print options
    kEngineAddsDisplayOptions = 0x04,   // behind "More..." of the display options
    kEngineAddsMenuItems = 0x08,        // items of the view's popup menu (1336 and 1337)
};

inline constexpr std::size_t kEngineNameBytes = 16;

// One engine found at start-up.
struct EngineEntry {
    char fileName[kEngineNameBytes];
    DWORD kind;
    DWORD sectionType;
    DWORD flagsA;
    DWORD flagsB;
    char displayName[kEngineNameBytes];  // also the name of its option block in the options store
    WORD loadCount;
    HINSTANCE module;
    EngineProc procedure;
};

#pragma pack(push, 1)

// A font as the view window hands it to an engine. In the print font only the size and the face are set.
struct FontSpec {
    WORD unused = 0;
    DWORD textColour = 0;
    DWORD backgroundColour = 0;
    HBRUSH backgroundBrush;
    WORD halfPoints = 0;
    char face[32] = {};
};
static_assert(sizeof(FontSpec) == 46);

#pragma pack(pop)

// The head of every engine instance block; the engine keeps its own state behind it.
struct EngineInstanceHeader {
    HWND displayChild;
    HWND horizontalScrollBar;
    HWND verticalScrollBar;
    WORD optionFlags;
    WORD reserved1[2];
    HGLOBAL filterBlock;
    WORD currentSection;
    HFILE file;
    HSTORE optionsStore;
    WORD catchNesting;  // calls into the engine now running; a catch frame is made only at 0
    WORD engineOwn[9];
    HMENU popupMenu;
    WORD firstCommand;  // menu base + 1000
    HDC printerIC;      // none without a printer
    RECT printable;     // twips, the page inside the view's margins
    WORD formatId;
    HDC screenIC;
};

// lParam of 1335.
enum class EngineDialog : WORD { Clipboard = 1, Print = 2, Display = 4 };
struct EngineOptionBlock {
    EngineDialog dialog;
    WORD reserved;
    HWND owner;
    HSTORE store;
};

// Given with 1339 and 1340: the engine calls it with its option block to have it read or written.
using EngineOptionsRoutine = BOOL (*)(WORD engineIndex, WORD size, void* block);

// The printer's page, in twips.
struct PrinterPage {
    LONG physicalHeight;
    LONG physicalWidth;
    LONG offsetX;
    LONG unprintableRight;
    LONG offsetY;
    LONG unprintableBottom;
};

// lParam of 1332 and 1429: one print job as the engine sees it.
struct PrintRecord {
    HDC dc;             // MM_TWIPS while printing
    WORD wholeSection;  // 1 the whole section, 0 only the selection
    FontSpec font;
    RECT page;        // twips, distances down the page
    RECT header;      // twips; meaningful with the header line on
    WORD pageNumber;  // from 1
    BYTE unused[16];
    WORD patternRects;  // the printer supports DRAWPATTERNRECT
    WORD startOffset;   // given by a host that prints into its own context
    WORD heightUsed;    // written by the engine
    PrinterPage printer;
    RECT band;  // twips, the current band
};

// lParam of 1425 and 1426: an item of the view dragged out or reported (a stored layout: 275 bytes). The view
// window relays a copy of a reported one to the host with TEVVWM_GRAPHICNOTIFY, its own fields filled.
#pragma pack(push, 1)
struct GraphicNotifyRecord {
    WORD reason;     // GraphicNotifyReason
    WORD kind;       // GraphicNotifyKind
    char text[255];  // zero-terminated
    DWORD id;        // of a tag; 0 for a word
    SHORT dropX;     // screen place of a drop
    SHORT dropY;
    WORD window;  // filled by the view window: itself and its control id
    WORD controlId;
    WORD reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(GraphicNotifyRecord) == 275);

enum class GraphicNotifyReason : WORD { WordDropped = 1, TagSelected = 2, TagDoubleClicked = 3, Reported = 4 };
enum class GraphicNotifyKind : WORD { Word = 1, Tag = 2 };

// lParam of 1431 and 1432: an embedded picture or object to draw at dest, in the context's logical units.
struct EmbeddedObjectRecord {
    HDC dc;
    RECT dest;
    GraphicObject object;
    DWORD objectId;  // unique in the document: the key of the view's cache
};

// lParam of the class call 1343: draw the picture whose filter block the instance names.
struct GraphicDrawRecord {
    WORD print;  // 1 draw straight into dc, 0 make a bitmap for the cache
    HDC dc;
    HBITMAP bitmap;                        // out, in cache mode
    HPALETTE palette;                      // out, none without one
    WORD xOffset, yOffset, width, height;  // out: where in dest the bitmap goes, and its size
    RECT dest;                             // device units
    GraphicObject object;
    SHORT filterResult;
    WORD errorClass;
};

}  // namespace vistrel
