// KX70VW, the view window: the state every view shares, the state of one view, and the steps the window
// procedures call. A view identifies its file, opens the filter and the chunker on it, picks a display engine
// for the section shown and hands it the display child; the rest of the file is read ahead while the host is
// idle. Every failure becomes a result code and a pair of status and message strings.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/engine.h"
#include "platform/kernel/file.h"
#include "platform/ole/ole.h"
#include "platform/user/user.h"
#include "services/options/options_store.h"
#include "vistrel/viewwindow.h"

namespace vistrel::view {

#pragma pack(push, 1)
// The view options, kept in the options store as "TEVVWOP".
struct ViewOptions {
    WORD size = sizeof(ViewOptions);
    WORD unknownFileMode = 1;  // 1 as plain text, 2 as hex, 3 do not view
    char displayFace[32] = "Arial";
    WORD displayPoints = 8;
    char printFace[32] = "Arial";
    WORD printPoints = 10;
    WORD printHeader = 1;
    DWORD topMargin = 720;  // twips
    DWORD bottomMargin = 720;
    DWORD leftMargin = 720;
    DWORD rightMargin = 720;
};
static_assert(sizeof(ViewOptions) == 90);
#pragma pack(pop)

inline constexpr char kViewOptionsName[] = "TEVVWOP";

// Open errors: what went wrong, before it is mapped to a result and a status pair.
enum class OpenError : WORD {
    None = 0,
    CannotOpen = 1,
    Refused = 2,
    NoChunker = 3,
    NoInstance = 4,
    NoMemory = 7,
    NoFilter = 8,
    NoModule = 9,
    NoEngine = 10,
};

struct Status {
    WORD status = TEVVW_STATUS_OK;
    WORD message = 0;
    friend bool operator==(Status, Status) = default;
};

// Printer metrics of a context against the view's margins.
struct PrinterMetrics {
    PrinterPage page{};
    RECT printable{};  // twips, relative to the printable origin
    RECT header{};
    LONG width = 0, height = 0;
};

// The previous and next buttons and the name box, and the button held down.
struct SectionBar {
    enum class Held { None, Previous, Next };
    RECT previous{}, next{}, name{};
    bool nameShown = false;
    Held held = Held::None;
    bool pointerInside = false;
};

// An OLE object of the view, as its client: the client's routine table comes first, for the callback.
struct ObjectClient : OLECLIENT {
    OLEOBJECT* object = nullptr;
    bool open = false;
};

// The view's client document and the stream through which its objects are read from the viewed file.
struct ViewStream : OLESTREAM {
    HFILE file;
};
struct ObjectDocument {
    LHCLIENTDOC handle = 0;
    ViewStream stream;
};

// An entry of the view's cache of embedded objects, by the object id the engine gives it: a rendered picture,
// or an OLE object.
struct CachedPicture {
    enum class Kind { Picture = 1, Object = 2 };
    DWORD id = 0;
    Kind kind = Kind::Picture;
    bool made = false, failed = false;
    HBITMAP bitmap;
    HPALETTE palette;
    int x = 0, y = 0, width = 0, height = 0;
    std::unique_ptr<ObjectClient> object;  // its address is the client's, which must not move
};

// The mouse gesture that asks for the view-info dialog.
struct Gesture {
    bool left = false, right = false, armed = false;
};

// Everything one view knows; window word 0 of the view window points at it.
struct ViewContext {
    HWND window, hScroll, vScroll, display;
    // State.
    bool documentOpen = false, readToEnd = false, mdiChild = false, printingWithHostOptions = false;
    bool popupHasItems = false;
    bool fileOpen = false, filterOpen = false, chunkerRunning = false, engineActive = false;
    bool sectionBarShown = false, hasSelection = false, pathKept = false, usesTimer = false;
    HFILE file;
    HGLOBAL filterBlock;
    WORD currentSection = 0, lastSectionRead = 0;
    std::string path;
    std::string displayName;
    WORD formatId = 0;
    ViewOptions options;
    bool deleteAtClose = false;
    WORD menuBase = 5000;
    LPARAM logo = 0;
    WPARAM kept2027 = 2;
    WORD optionFlags = TEVVW_OPT_DEFAULT;
    FontSpec displayFont, printFont;
    HFONT statusFont;
    int statusFontHeight = 0, statusCharWidth = 0;
    std::string sectionName;
    SectionBar bar;
    Gesture gesture;
    std::vector<CachedPicture> pictures;  // most recently used first
    ObjectDocument objects;
    int pictureEngine = -1;
    int engineIndex = -1;
    EngineProc engineProc = nullptr;
    HMENU popupMenu;
    ViewKind kind = ViewKind::None;
    DWORD sectionType = 0;
    HDC screenIC, printerIC;
    PrinterMetrics printer;
    std::string device, port, driver;
    int catchNesting = 0;
    int disableCount = 0;
    Status status;
    OFSTRUCT reopen{};
};

// The state every view shares.
struct Module {
    HINSTANCE instance;
    std::string directory;  // of the module, ending in '/'
    std::string userDirectory;
    HSTORE store;
    EngineEntry engines[kMaxEngines] = {};
    std::size_t engineCount = 0;
    ViewOptions options;
    bool printerAvailable = false;
    std::string device, driver, port;
    bool printingBusy = false;
    int timerUsers = 0;
    UINT timer = 0;
    int timerSkips = 0;
    bool started = false;
    bool redirected = false;  // another module took the viewer's place: nothing was set up
    bool registered = false;
};

Module& module();
void startModule();

ViewContext* contextOf(HWND view);

// Opening, reading and closing.
// Names the view (the file-name part of the path when no display name is given) and opens the file.
LRESULT openFile(ViewContext& v, WPARAM formatWord, std::string_view path, const char* displayName = nullptr,
                 std::size_t displayNameSize = 0);
void closeView(ViewContext& v);
void readAheadStep(ViewContext& v);
void changeSection(ViewContext& v, WORD section);
// What the module's own host entries send a view to show section wParam, so that the change runs inside the
// view's catch frame.
inline constexpr UINT kShowSection = 2200;
void handleCaughtError(ViewContext& v, int code);
void filterSleep(HGLOBAL block);
void filterWake(HGLOBAL block);
// The routine of the timer that all views share.
void timerTick(HWND, UINT, UINT, DWORD);
void startTimer(ViewContext& v);
// Starts the stopped timer again when the view reads on it and background work has been registered since.
void resumeTimer(ViewContext& v);
void stopTimer(ViewContext& v);

// Engines.
void discoverEngines();
bool pickEngine(ViewContext& v, ViewKind kind, DWORD sectionType);
void releaseEngine(ViewContext& v);
bool loadEngine(std::size_t index);
void unloadEngine(std::size_t index);
LRESULT engineClassCall(EngineProc proc, UINT message, WPARAM wParam, LPARAM lParam);
bool startEngineInstance(ViewContext& v);
void setDisplayProcedure(ViewContext& v, bool withEngine);
LRESULT createInstance(HWND display, ViewContext& v);
void freeInstance(HWND display, UINT message);
LRESULT hostRequest(ViewContext& v, UINT message, WPARAM wParam, LPARAM lParam);

// Embedded pictures.
LRESULT drawEmbedded(ViewContext& v, const EmbeddedObjectRecord* r);
// Hands the picture to the host as a file to view (2133).
LRESULT activateEmbedded(ViewContext& v, const EmbeddedObjectRecord* r);
void releasePictures(ViewContext& v);
void releasePictureEngine(ViewContext& v);

// The viewed file, awake for a read of an embedded object: its position and its sleep state are put back when
// the visit ends, however the read went. Waking throws when the file has changed.
class ViewedFileVisit {
public:
    explicit ViewedFileVisit(ViewContext& v);
    ~ViewedFileVisit();
    ViewedFileVisit(const ViewedFileVisit&) = delete;
    ViewedFileVisit& operator=(const ViewedFileVisit&) = delete;
    // The open handle, none when the view has no filter block.
    HFILE file() const;

private:
    HGLOBAL block_;
    bool wasAsleep_ = false;
    long position_ = -1;
};

// OLE objects: made into an entry of the cache from the viewed file (awake, its handle given), drawn into the
// engine's context over the destination, activated
// in their server (answering false when none takes them), and released.
bool makeObject(ViewContext& v, CachedPicture& entry, const EmbeddedObjectRecord& r, HFILE viewed);
bool drawObject(const CachedPicture& entry, const EmbeddedObjectRecord& r);
bool activateObject(ViewContext& v, CachedPicture& entry, const EmbeddedObjectRecord& r);
void releaseObject(CachedPicture& entry);
void releaseObjectDocument(ViewContext& v);

// Printing.
LRESULT printWithOptions(ViewContext& v, const TevPrintOptionsRecord* options, bool dialogFirst);
LRESULT printToDC(ViewContext& v, WPARAM wParam, TevPrintToDCRecord* record);
LRESULT nextBand(ViewContext& v, WPARAM flags, PrintRecord* record);
PrinterMetrics measurePrinter(HDC dc, const ViewOptions& options);
// The name of a print job: the host's, or "Vistrel [display name]", cut to what STARTDOC takes.
std::string jobName(const ViewContext& v, const TevPrintOptionsRecord* options);
HDC makePrinterIC(ViewContext& v);
// 1341 to the engine with the view's printer context and printable rectangle.
void announcePrinterChange(ViewContext& v);

// Window procedures and the no-file window.
LRESULT viewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT noFileProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT displayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void layout(ViewContext& v);
void viewInfoGesture(ViewContext& v, UINT message, bool noFile);
void paintStatus(HWND display, HDC dc, const ViewContext& v);

// Copies a face name of at most `limit` bytes into a 32-byte field, always ended.
inline void copyFace(char (&to)[32], const char* from, std::size_t limit = 32) {
    const std::size_t n = from ? strnlen(from, std::min<std::size_t>(limit, sizeof to - 1)) : 0;
    std::memcpy(to, from, n);
    std::memset(to + n, 0, sizeof to - n);
}

// Strings of the module.
std::string loadString(UINT id);
void setStatus(ViewContext& v, Status s);
void notifyParent(const ViewContext& v, UINT message);

// Options.
bool readRecord(const char* name, void* record, WORD size);
bool writeRecord(const char* name, const void* record, WORD size);

}  // namespace vistrel::view
