// Start-up of the view window: what every view shares. Loading the module registers the view class and the
// display-child class, opens the options store in the user directory, lets filter access open its lists,
// finds the display engines beside the module, reads the stored view options and the default printer.
#include <filesystem>
#include <string_view>

#include "core/filteraccess/filter_access.h"
#include "core/userdir/user_dir.h"
#include "core/viewwindow/dialogs.h"
#include "core/viewwindow/view_window.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/user/dialog.h"
#include "services/utility/utility.h"

namespace vistrel::view {
namespace {

constexpr StringEntry kStrings[] = {
    {1, TEVVW_VIEW_CLASS},
    {2, TEVVW_DISPLAY_CLASS},
    {3, "KX70VW.CA"},
    {1000, "Printing problem"},
    {1001, "Another view window is already printing, please try again"},
    {1002, "Printing problem"},
    {1003, "No printer has been installed"},
    {1006, "&Display..."},
    {1007, "&Clipboard..."},
    {1008, "&Print..."},
    {1010, "&Display Options..."},
    {1011, "&Clipboard Options..."},
    {1012, "&Print Options..."},
    {1013, "Options"},
    {4000, "No Error"},
    {4001, "Error"},
    {4002, "Empty"},
    {4003, "Protected"},
    {4004, "Viewer not installed"},
    {4005, "Uh-Oh"},
    {4006, "Whoops"},
    {5000, "View window has run out of memory"},
    {5001, "View window has encountered a corrupt file"},
    {5002, "View window could not open the file"},
    {5003, "View window could not access the DLLs it needed to view the file"},
    {5004, "Unknown error"},
    {5005, "View window has encountered a bad file"},
    {5006, "View window has encountered a password protected/encrypted file"},
    {5007, "View window could not open extra files needed to view"},
    {5008, "This file contains no data"},
    {5009, "This section contains no data"},
    {5010, "The viewer for this format is not installed"},
    {5011, "View window can not write to the Windows temporary directory (disk full?)"},
    {5012, "The file being viewed has been modified or deleted"},
    {5013, "Unable to view this file"},
    {5014, "This file could not be viewed"},
    {5015, "This version of the file format is not supported"},
};

constexpr char kProfileSection[] = TEVVW_VIEW_CLASS;
constexpr char kStoreName[] = "KX70VW.CA";
constexpr char kHelpFile[] = "QX.HLP";
constexpr char kRedirectModule[] = "KX3QX";
constexpr WORD kInterfaceLevel = 70;

std::string ownDirectory() {
    const std::string path = GetModuleFileName(ModuleOfAddress(reinterpret_cast<const void*>(&startModule)));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? ModuleDirectory() : path.substr(0, slash + 1);
}

// A directory serves when files can be made there and an options store already in it can be written.
bool canKeepStoreIn(const std::string& directory) {
    if (!CanCreateFilesIn(directory)) return false;
    const std::string store = directory + kStoreName;
    OFSTRUCT reopen{};
    if (OpenFile(store, &reopen, OF_EXIST)) {
        const HFILE file = OpenFile(store, &reopen, OF_REOPEN | OF_READWRITE);
        if (!file) return false;
        _lclose(file);
    }
    return true;
}

bool registerClasses(HINSTANCE instance) {
    WNDCLASS view;
    view.style = CS_GLOBALCLASS;
    view.lpfnWndProc = viewProc;
    view.cbWndExtra = 2;
    view.hInstance = instance;
    view.hbrBackground = HBRUSH{COLOR_WINDOW + 1};
    view.lpszClassName = TEVVW_VIEW_CLASS;
    if (!RegisterClass(&view)) return false;
    WNDCLASS display;
    display.style = CS_DBLCLKS | CS_GLOBALCLASS;
    display.lpfnWndProc = noFileProc;
    display.cbWndExtra = 6;
    display.hInstance = instance;
    display.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    display.hbrBackground = HBRUSH{COLOR_WINDOW + 1};
    display.lpszClassName = TEVVW_DISPLAY_CLASS;
    return RegisterClass(&display) != 0;
}

// "device,driver,port" of the windows section of WIN.INI; with none, the PDF printer writing vistrel.pdf.
void readDefaultPrinter(Module& m) {
    const std::string value = GetProfileString("windows", "device", "");
    const std::string_view text(value);
    const auto first = text.find(',');
    const auto second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second != std::string_view::npos && first > 0 && second > first + 1 && second + 1 < text.size()) {
        m.device = std::string(text.substr(0, first));
        m.driver = std::string(text.substr(first + 1, second - first - 1));
        m.port = std::string(text.substr(second + 1));
    } else {
        m.device = "PDF";
        m.driver = "PDF";
        m.port = "PDF:";
    }
    m.printerAvailable = true;
}

// A module of the makers, when it is already loaded, may take the viewer's place: it is asked with the
// interface level and the view class name, and a non-zero answer leaves this module without classes.
bool redirected() {
    using Redirect = WORD (*)(WORD level, const char* viewClass);
    const HINSTANCE hook = GetModuleHandle(kRedirectModule);
    const auto ask = ProcAs<Redirect>(GetProcAddress(hook, "TevViewerRedirect"));
    return ask && ask(kInterfaceLevel, TEVVW_VIEW_CLASS) != 0;
}

}  // namespace

Module& module() {
    static Module m;
    return m;
}

std::string loadString(UINT id) {
    char text[256] = {};
    LoadString(module().instance, id, text, sizeof text);
    return text;
}

bool readRecord(const char* name, void* record, WORD size) {
    return UTREADRECORD(module().store, name, record, size) != 0;
}

bool writeRecord(const char* name, const void* record, WORD size) {
    return UTWRITERECORD(module().store, name, record, size) != 0;
}

void startModule() {
    Module& m = module();
    if (m.started) return;
    m.started = true;
    m.instance = ModuleOfAddress(reinterpret_cast<const void*>(&startModule));
    RegisterStrings(m.instance, kStrings);
    m.redirected = redirected();
    if (m.redirected) return;
    m.registered = registerClasses(m.instance);
    m.directory = ownDirectory();
    m.userDirectory = UserDirectory(m.directory, kProfileSection, canKeepStoreIn);
    const std::string storePath = m.userDirectory + kStoreName;
    m.store = CAOPENSTORE(storePath.c_str());
    if (!m.store) m.store = CACREATESTORE(storePath.c_str());
    ModuleFilterAccess().setRebuildPresenter(showFilterListRebuild);
    QXIDINIT(m.store);
    OFSTRUCT reopen{};
    if (OpenFile(m.directory + kHelpFile, &reopen, OF_EXIST)) UTSETHELPFILE((m.directory + kHelpFile).c_str(), 0);
    discoverEngines();
    ViewOptions stored;
    if (readRecord(kViewOptionsName, &stored, sizeof stored) && stored.size == sizeof stored) m.options = stored;
    readDefaultPrinter(m);
}

// Runs when the module is loaded, so that a host that only creates windows of the view class gets a viewer.
[[gnu::constructor]] void loadModule() {
    startModule();
}

}  // namespace vistrel::view
