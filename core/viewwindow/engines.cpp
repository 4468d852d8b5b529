// The display engines: found beside the module at start-up, loaded while a view or a picture uses them, and
// picked for a view by the kind and section type it shows. An engine is asked everything through its one
// window procedure; this file makes its instance block and fills the header the engine reads.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/viewwindow/view_window.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"

namespace vistrel::view {
namespace {

namespace fs = std::filesystem;

// Display-child slots: the instance block at 0, the engine procedure at 2.
constexpr int kInstanceSlot = 0;
constexpr int kProcedureSlot = 2;

// At least one character has to stand between the prefix and the extension, and case counts. With
// a level of 5, "QE5A.DLL" passes, while "QE5.DLL" and "qe5a.dll" do not.
bool matchesEnginePattern(const std::string& name) {
    const std::string prefix = "QE" + std::to_string(kEngineInterfaceLevel);
    return name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - 4, 4, ".DLL") == 0;
}

// A directory that cannot be read yields an empty list, and an error part way ends the walk with
// the names found so far. An entry whose type cannot be read is just skipped, since the increment
// sets the error code anew before the loop tests it.
std::vector<std::string> engineFiles(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && matchesEnginePattern(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());  // a stable order decides between two engines for the same content
    return names;
}

// The zero fill and the limit of one byte less than the array keep the result terminated; a longer
// name is cut.
void copyName(char (&to)[kEngineNameBytes], const std::string& from) {
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from.data(), std::min(from.size(), sizeof to - 1));
}

}  // namespace

// Asks the engine as a class: window and instance are both null, so it works before any instance
// block exists. A null procedure answers 0, which createInstance then rejects as too small a size.
LRESULT engineClassCall(EngineProc proc, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(HWND{}, message, wParam, lParam, nullptr) : 0;
}

// Rebuilds the table from nothing, so indices held by views and the load counts of earlier entries
// do not outlive a call. Each library is loaded just long enough to be questioned; its entry then
// waits for loadEngine to load it again.
void discoverEngines() {
    Module& m = module();
    m.engineCount = 0;
    for (const std::string& name : engineFiles(m.directory)) {
        if (m.engineCount == kMaxEngines) break;
        // The two parts are joined without a separator, so the module's directory has to end in
        // one.
        const HINSTANCE library = LoadLibrary(m.directory + name);
        if (!library) continue;
        const auto proc = reinterpret_cast<EngineProc>(GetProcAddress(library, kEngineProcOrdinal));
        if (!proc) {
            FreeLibrary(library);
            continue;
        }
        // The slot is taken after the procedure was found, so a library that fails leaves no gap
        // in the table.
        EngineEntry& e = m.engines[m.engineCount++];
        e = EngineEntry{};
        copyName(e.fileName, name);
        const auto query = [&](EngineQuery q) {
            return static_cast<DWORD>(engineClassCall(proc, kEngineQuery, static_cast<WPARAM>(q), 0));
        };
        e.kind = query(EngineQuery::Kind);
        e.sectionType = query(EngineQuery::SectionType);
        e.flagsA = query(EngineQuery::FlagsA);
        e.flagsB = query(EngineQuery::FlagsB);
        engineClassCall(proc, kEngineQuery, static_cast<WPARAM>(EngineQuery::DisplayName),
                        reinterpret_cast<LPARAM>(e.displayName));
        // A name that fills the buffer still ends here; it is the key under which the engine's
        // options are read and written.
        e.displayName[kEngineNameBytes - 1] = 0;
        FreeLibrary(library);
    }
}

namespace {

// loadEngine hands this to the engine together with its index, which comes back here to find the
// record's name. An index outside the table gives 0.
BOOL loadEngineOptions(WORD index, WORD size, void* block) {
    const Module& m = module();
    if (index >= m.engineCount) return 0;
    return readRecord(m.engines[index].displayName, block, size) ? 1 : 0;
}

BOOL saveEngineOptions(WORD index, WORD size, void* block) {
    const Module& m = module();
    if (index >= m.engineCount) return 0;
    return writeRecord(m.engines[index].displayName, block, size) ? 1 : 0;
}

// The view's option commands in its popup menu: one as a single item, more under an "Options" popup.
void addPopupOptionItems(ViewContext& v) {
    // The command is an offset from the view's menu base. If printing alone is allowed, the menu
    // gets one item, base + 200 with string 1012; beside other commands it gets string 1008 in the
    // popup.
    struct Item {
        WORD hiddenBy, command;
        UINT single, shortText;
    };
    static constexpr Item kItems[] = {
        {TEVVW_OPT_NO_DISPLAY_OPTIONS, 100, 1010, 1006},
        {TEVVW_OPT_NO_PRINT_OPTIONS, 200, 1012, 1008},
        {TEVVW_OPT_NO_CLIPBOARD_OPTIONS, 300, 1011, 1007},
    };
    std::vector<const Item*> allowed;
    for (const Item& item : kItems)
        if (!(v.optionFlags & item.hiddenBy)) allowed.push_back(&item);
    // Leaving before the separator keeps popupHasItems as it was, so pickEngine can still discard
    // an empty menu.
    if (allowed.empty()) return;
    if (v.popupHasItems) AppendMenu(v.popupMenu, MF_SEPARATOR, 0, nullptr);
    if (allowed.size() == 1) {
        AppendMenu(v.popupMenu, MF_STRING, v.menuBase + allowed[0]->command, loadString(allowed[0]->single).c_str());
    } else {
        const HMENU options = CreatePopupMenu();
        for (const Item* item : allowed)
            AppendMenu(options, MF_STRING, v.menuBase + item->command, loadString(item->shortText).c_str());
        const std::string title = loadString(1013);
        AppendMenu(v.popupMenu, MF_POPUP, options.value(), title.empty() ? "Options" : title.c_str());
    }
    v.popupHasItems = true;
}

}  // namespace

// Views and pictures share the entry through its count, so each success needs one unloadEngine. A
// view and a picture on the same engine make the count 2, and the library stays until both let go.
// The index is not checked.
bool loadEngine(std::size_t index) {
    EngineEntry& e = module().engines[index];
    if (e.loadCount > 0) {
        ++e.loadCount;
        return true;
    }
    const HINSTANCE library = LoadLibrary(module().directory + e.fileName);
    if (!library) return false;
    const auto proc = reinterpret_cast<EngineProc>(GetProcAddress(library, kEngineProcOrdinal));
    if (!proc) {
        FreeLibrary(library);
        return false;
    }
    e.module = library;
    e.procedure = proc;
    e.loadCount = 1;
    engineClassCall(proc, kEngineLoadOptions, index, reinterpret_cast<LPARAM>(&loadEngineOptions));
    return true;
}

void unloadEngine(std::size_t index) {
    EngineEntry& e = module().engines[index];
    if (e.loadCount == 0) return;
    if (--e.loadCount > 0) return;
    // The options are saved while the library is still loaded, because the call runs the engine's
    // own code.
    engineClassCall(e.procedure, kEngineSaveOptions, index, reinterpret_cast<LPARAM>(&saveEngineOptions));
    FreeLibrary(e.module);
    e.module = HINSTANCE{};
    e.procedure = nullptr;
}

// An instance must be freed before this: freeInstance calls the procedure kept in the display
// child's slot, and the library may be gone afterwards.
void releaseEngine(ViewContext& v) {
    if (v.engineIndex >= 0) unloadEngine(static_cast<std::size_t>(v.engineIndex));
    if (v.popupMenu) DestroyMenu(v.popupMenu);
    v.popupMenu = HMENU{};
    v.popupHasItems = false;
    v.engineIndex = -1;
    v.engineProc = nullptr;
}

// The first match wins, so file name order decides. With no match the view keeps its present
// engine; if loading fails it is left with none.
bool pickEngine(ViewContext& v, ViewKind kind, DWORD sectionType) {
    Module& m = module();
    std::size_t found = m.engineCount;
    for (std::size_t i = 0; i < m.engineCount; ++i) {
        if (m.engines[i].kind == static_cast<DWORD>(kind) && m.engines[i].sectionType == sectionType) {
            found = i;
            break;
        }
    }
    if (found == m.engineCount) return false;
    // The same engine keeps its load count and its popup menu, which is not rebuilt for changed
    // option flags.
    if (v.engineIndex == static_cast<int>(found)) return true;
    releaseEngine(v);
    if (!loadEngine(found)) return false;
    v.engineIndex = static_cast<int>(found);
    v.engineProc = m.engines[found].procedure;
    const EngineEntry& e = m.engines[found];
    const bool engineItems = (e.flagsB & kEngineAddsMenuItems) != 0;
    if (engineItems || (v.optionFlags & TEVVW_OPT_POPUP_OPTIONS)) {
        v.popupMenu = CreatePopupMenu();
        // The engine numbers its commands from base + 1000, the value createInstance also puts in
        // the header, clear of the option commands at 100 to 300. It adds its items first, so the
        // separator falls between the two groups.
        if (engineItems && engineClassCall(v.engineProc, kEngineAddMenuItems, v.popupMenu.value(), v.menuBase + 1000))
            v.popupHasItems = true;
        if (v.optionFlags & TEVVW_OPT_POPUP_OPTIONS) addPopupOptionItems(v);
        if (!v.popupHasItems) {
            DestroyMenu(v.popupMenu);
            v.popupMenu = HMENU{};
        }
    }
    return true;
}

// The slot gets a copy of the view's procedure, so pickEngine has to come first and
// startEngineInstance after.
void setDisplayProcedure(ViewContext& v, bool withEngine) {
    if (!IsWindow(v.display)) return;
    SetWindowLong(v.display, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(withEngine ? &displayProc : &noFileProc));
    SetWindowLong(v.display, kProcedureSlot, withEngine ? reinterpret_cast<LONG_PTR>(v.engineProc) : 0);
}

// 1324 on the display child: the instance block with its header filled from the view.
LRESULT createInstance(HWND display, ViewContext& v) {
    const auto proc = reinterpret_cast<EngineProc>(GetWindowLong(display, kProcedureSlot));
    const auto size = static_cast<std::size_t>(
        engineClassCall(proc, kEngineQuery, static_cast<WPARAM>(EngineQuery::InstanceSize), 0));
    // The engine's block begins with the header, so a smaller one could not hold the fields
    // written below.
    if (size < sizeof(EngineInstanceHeader)) return 0;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) return 0;
    {
        const GlobalLockGuard<EngineInstanceHeader> h(block);
        h->displayChild = v.display;
        h->horizontalScrollBar = v.hScroll;
        h->verticalScrollBar = v.vScroll;
        h->optionFlags = v.optionFlags;
        h->filterBlock = v.filterBlock;
        h->currentSection = v.currentSection;
        h->file = v.file;
        h->optionsStore = module().store;
        h->popupMenu = v.popupHasItems ? v.popupMenu : HMENU{};
        h->firstCommand = static_cast<WORD>(v.menuBase + 1000);
        h->printerIC = v.printerIC;
        h->printable = v.printer.printable;
        h->formatId = v.formatId;
        h->screenIC = v.screenIC;
    }
    // Stored last, so a nonzero slot means a filled block; startEngineInstance relies on that.
    SetWindowLong(display, kInstanceSlot, block.value());
    return 1;
}

// 1328 and 1333: the engine lets go, then the block is freed.
void freeInstance(HWND display, UINT message) {
    const HGLOBAL block{static_cast<WORD>(GetWindowLong(display, kInstanceSlot))};
    // A second closing message finds the slot empty and does nothing.
    if (!block) return;
    const auto proc = reinterpret_cast<EngineProc>(GetWindowLong(display, kProcedureSlot));
    if (proc) {
        // The lock ends with this scope, before the block is freed.
        const GlobalLockGuard<BYTE> instance(block);
        proc(display, message, 0, 0, instance.get());
    }
    SetWindowLong(display, kInstanceSlot, 0);
    GlobalFree(block);
}

bool startEngineInstance(ViewContext& v) {
    if (!SendMessage(v.display, kEngineCreate, 0, reinterpret_cast<LPARAM>(&v))) return false;
    if (GetWindowLong(v.display, kInstanceSlot) == 0) return true;  // the no-file window makes no instance
    v.engineActive = true;
    // Both fonts reach the instance before it is told to start.
    SendMessage(v.display, kEngineDisplayFont, 1, reinterpret_cast<LPARAM>(&v.displayFont));
    SendMessage(v.display, kEnginePrintFont, 1, reinterpret_cast<LPARAM>(&v.printFont));
    SendMessage(v.display, kEngineStart, 0, 0);
    return true;
}

}  // namespace vistrel::view
