// engine_host ENGINE FILE MODE ARGS: opens FILE through identification, filter access and the chunker (or, with
// --filter MODULE first, through that filter module alone, for test filters that filter access never lists, and
// with --format ID after it, as the format that identification would have named),
// and drives ENGINE, a display engine module such as QE60DB, through the engine contract on the off-screen
// display, exactly as the view window would: a frame that reads ahead when the engine asks, a display child
// with its scroll bars, the display font, the start, and then the mode's request.
//
//     engine_host QE60DB table.dbf rtf out.rtf       saves the section as RTF
//     engine_host QE70SS sheet.xls print out.pdf     prints the whole section into a PDF file
//     engine_host QE59ARC files.zip extract DIR       saves every entry of an archive into DIR (Save All)
//     engine_host QE70MET plot.cgm png out.png 640   draws the first section 640 pixels wide, as another
//                                                   document's picture (the class call 1343), into a PNG file
//     engine_host QE60DB table.dbf walk out.rtf      paints, thumbs to the last row and back, copies everything
//                                                    as text into out.rtf.txt and saves the section as RTF
//     engine_host - picture.tif pnm out.pnm          no engine: the first bitmap section as the chunker stores it,
//                                                    its bands made again after a flush, as a PPM picture
//     engine_host QE59ARC files.zip copy out.txt      selects all and writes what the copy places as text
//
// It exits 0 only when the whole section was written, 1 when it was not, 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contracts/chunk_access.h"
#include "contracts/engine.h"
#include "contracts/filter_block.h"
#include "core/filteraccess/filter_access.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"
#include "platform/user/dialog.h"
#include "platform/user/file_dialog.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"
#include "services/options/options_store.h"
#include "tests/support/bitmap_image.h"
#include "tests/support/chunker_run.h"
#include "tests/support/vector_image.h"
#include "vistrel/fileid.h"
#include "vistrel/viewwindow.h"

namespace vistrel {
namespace {

// The file, open through its filter and the chunker.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    virtual HGLOBAL block() const = 0;
    virtual WORD formatId() const = 0;
    bool step() {
        WORD section = 0, first = 0;
        return CHREADAHEAD(block(), &section, &first) != 0;
    }
    bool complete() const {
        SectionInfo info{};
        CHGETSECINFO(block(), 0, &info);
        return info.flags & kSectionComplete;
    }
};

// Through identification and filter access, as the view window opens a file.
class IdentifiedFile : public OpenFile {
public:
    explicit IdentifiedFile(const std::string& path) {
        const std::string store = ModuleDirectory() + "KX70VW.CA";
        store_ = CAOPENSTORE(store.c_str());
        if (!store_) store_ = CACREATESTORE(store.c_str());
        QXIDINIT(store_);
        uint16_t id = 0;
        if (FIIDFILE(path.c_str(), &id) != 0) return;
        id_ = id;
        file_ = _lopen(path, OF_READ | OF_SHARE_DENY_NONE);
        if (!file_) return;
        SHORT result = 0;
        WORD errorClass = 0;
        block_ = QXFAOPEN(file_, path.c_str(), id, &result, &errorClass);
        if (block_ && !CHINIT(block_)) {
            QXFACLOSE(block_);
            block_ = {};
        }
        chunker_ = static_cast<bool>(block_);
        if (!chunker_) return;
        // A first step that throws leaves no destructor to run, so what is open is let go here.
        try {
            step();
        } catch (...) {
            close();
            throw;
        }
    }
    ~IdentifiedFile() override { close(); }
    HGLOBAL block() const override { return block_; }
    WORD formatId() const override { return id_; }

private:
    void close() {
        if (chunker_) CHDEINIT(block_);
        if (block_) QXFACLOSE(block_);
        if (file_) _lclose(file_);
        if (store_) CACLOSESTORE(store_);
        chunker_ = false;
        block_ = {};
        file_ = {};
        store_ = {};
    }

    WORD id_ = 0;
    HSTORE store_{};
    HFILE file_{};
    HGLOBAL block_{};
    bool chunker_ = false;
};

// Through a filter module named by its path.
class FilteredFile : public OpenFile {
public:
    FilteredFile(const std::string& module, const std::string& path, WORD formatId) : run_(module, path, formatId) {
        if (run_.ready()) run_.step();
    }
    HGLOBAL block() const override { return run_.ready() ? run_.block() : HGLOBAL{}; }
    WORD formatId() const override { return run_.formatIds().empty() ? 0 : run_.formatIds().front(); }

private:
    test::ChunkerRun run_;
};

// The frame and the display child of one view, and the engine's instance on it.
class EngineView {
public:
    EngineView(EngineProc engine, OpenFile& file) : engine_(engine), file_(file) {
        current() = this;
        registerClasses();
        frame_ =
            CreateWindow("EngineHostFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, HWND{}, HMENU{}, HINSTANCE{}, 0);
        display_ = CreateWindow("EngineHostDisplay", "", WS_CHILD | WS_VISIBLE, 0, 0, 624, 464, frame_, HMENU{},
                                HINSTANCE{}, 0);
        horizontal_ =
            CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_HORZ, 0, 464, 624, 16, frame_, HMENU{}, HINSTANCE{}, 0);
        vertical_ =
            CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_VERT, 624, 0, 16, 464, frame_, HMENU{}, HINSTANCE{}, 0);
        instance_.resize(static_cast<std::size_t>(engine_(HWND{}, kEngineQuery, 3, 0, nullptr)));
        auto* h = reinterpret_cast<EngineInstanceHeader*>(instance_.data());
        h->displayChild = display_;
        h->horizontalScrollBar = horizontal_;
        h->verticalScrollBar = vertical_;
        h->filterBlock = file.block();
        h->screenIC = screen_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        FontSpec font{};
        font.textColour = RGB(0, 0, 0);
        font.backgroundColour = RGB(255, 255, 255);
        font.halfPoints = 20;
        std::strcpy(font.face, "Arial");
        send(kEngineDisplayFont, 1, reinterpret_cast<LPARAM>(&font));
        send(kEngineStart);
        testing::Pump();
    }
    ~EngineView() {
        send(kEngineRelease);
        DestroyWindow(frame_);
        DeleteDC(screen_);
        current() = nullptr;
    }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(display_, message, wParam, lParam);
    }
    EngineProc engineProc() const { return engine_; }
    HWND display() const { return display_; }
    void paint() {
        InvalidateRect(display_, nullptr, 1);
        UpdateWindow(display_);
        testing::Pump();
    }
    // The view window's side of a page's end: the band ended, and the next page's first band asked for.
    std::function<LRESULT(WPARAM)> onPageEnd;

private:
    static EngineView*& current() {
        static EngineView* view = nullptr;
        return view;
    }
    static void registerClasses() {
        WNDCLASS frame{};
        frame.lpfnWndProc = frameProc;
        frame.lpszClassName = "EngineHostFrame";
        RegisterClass(&frame);
        WNDCLASS display{};
        display.lpfnWndProc = displayProc;
        display.lpszClassName = "EngineHostDisplay";
        display.style = CS_DBLCLKS;
        RegisterClass(&display);
    }
    static LRESULT displayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        EngineView* v = current();
        if (!v || v->instance_.empty() || hwnd != v->display_) return DefWindowProc(hwnd, message, wParam, lParam);
        return v->engine_(hwnd, message, wParam, lParam, v->instance_.data());
    }
    static LRESULT frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        EngineView* v = current();
        if (!v) return DefWindowProc(hwnd, message, wParam, lParam);
        switch (message) {
            case kEngineReadAhead:
                // One step, and the engine told before this request returns.
                v->file_.step();
                v->send(kEngineMoreData);
                return 0;
            case kEngineNextBand:
                return v->onPageEnd ? v->onPageEnd(wParam) : 1;
            default:
                return DefWindowProc(hwnd, message, wParam, lParam);
        }
    }

    EngineProc engine_;
    OpenFile& file_;
    HWND frame_{}, display_{}, horizontal_{}, vertical_{};
    HDC screen_{};
    std::vector<BYTE> instance_;
};

bool saveRtf(EngineView& view, OpenFile& file, const char* const* arguments) {
    return view.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(arguments[0])) == 0 && file.complete();
}

bool printPdf(EngineView& view, OpenFile& file, const char* const* arguments) {
    const char* out = arguments[0];
    const HDC dc = CreateDC("PDF", "PDF", out, nullptr);
    if (!dc) return false;
    const char job[] = "engine_host";
    bool ended = Escape(dc, STARTDOC, sizeof job - 1, job, nullptr) > 0;
    RECT band;
    Escape(dc, NEXTBAND, 0, nullptr, &band);
    view.onPageEnd = [&](WPARAM last) -> LRESULT {
        RECT b;
        Escape(dc, NEXTBAND, 0, nullptr, &b);
        if (!(last & 1)) Escape(dc, NEXTBAND, 0, nullptr, &b);
        return 1;
    };
    PrintRecord record{};
    record.dc = dc;
    record.wholeSection = 1;
    record.font.halfPoints = 20;
    std::strcpy(record.font.face, "Arial");
    record.page = RECT{1080, 1080, 11160, 14760};  // letter, with margins of three quarters of an inch
    const int query = DRAWPATTERNRECT;
    record.patternRects = Escape(dc, QUERYESCSUPPORT, sizeof query, &query, nullptr) > 0 ? 1 : 0;
    SetMapMode(dc, MM_TWIPS);
    ended = view.send(kEnginePrint, 0, reinterpret_cast<LPARAM>(&record)) == 0 && ended;
    ended = Escape(dc, ENDDOC, 0, nullptr, nullptr) > 0 && ended;
    DeleteDC(dc);
    view.onPageEnd = nullptr;
    return ended && file.complete();
}

// Save All of the archive engine, its folder dialog answered with the directory given.
bool extractAll(EngineView& view, OpenFile&, const char* const* arguments) {
    constexpr WORD kSaveAll = 102;
    const std::string folder = arguments[0];
    testing::OnDialogShown([folder](HWND dialog) {
        if (!GetDlgItem(dialog, kFileDialogName)) return;
        SetDlgItemText(dialog, kFileDialogName, folder.c_str());
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    const bool saved = view.send(kEngineMenuCommand, 0, kSaveAll) == 0;
    testing::OnDialogShown(nullptr);
    return saved;
}

bool savePng(EngineView& view, OpenFile& file, const char* const* arguments) {
    char* end = nullptr;
    const long width = std::strtol(arguments[1], &end, 10);
    if (*end != 0 || width <= 0 || width > 8000) return false;
    const std::optional<test::RgbImage> image =
        test::drawFirstSection(view.engineProc(), file.block(), file.formatId(), static_cast<int>(width));
    if (!image) return false;
    const std::string png = test::encodePng(*image);
    FILE* out = std::fopen(arguments[0], "wb");
    if (!out) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    return std::fclose(out) == 0 && written && file.complete();
}

// Selects all and copies; the text the copy placed on the clipboard.
std::string copiedText(EngineView& view) {
    view.send(TEVVWM_SELECTALL);
    view.send(TEVVWM_COPY);
    std::string text;
    if (OpenClipboard(HWND{})) {
        const HGLOBAL block = GetClipboardData(CF_TEXT);
        if (const GlobalLockGuard<char> g(block); g) text.assign(g.get(), strnlen(g.get(), g.bytes()));
        CloseClipboard();
    }
    return text;
}

// What a user does first: paint, and while the view reads on in the background, go to the last row; then back,
// select all and copy, and save. The copied text goes beside the RTF file, for a test to compare the two.
bool walk(EngineView& view, OpenFile& file, const char* const* arguments) {
    const char* out = arguments[0];
    constexpr int kThumbEnd = 4096;
    view.paint();
    while (file.step()) {
        view.send(kEngineMoreData);
        view.send(WM_VSCROLL, SB_THUMBPOSITION, kThumbEnd);
        view.paint();
    }
    view.send(kEngineMoreData);
    view.send(WM_VSCROLL, SB_THUMBPOSITION, kThumbEnd);
    view.paint();
    view.send(WM_KEYDOWN, VK_NEXT, 0);
    view.paint();
    view.send(WM_VSCROLL, SB_THUMBPOSITION, 0);
    view.paint();
    const std::string text = copiedText(view);
    const std::string copied = std::string(out) + ".txt";
    std::FILE* f = std::fopen(copied.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written || text.empty()) return false;
    return saveRtf(view, file, arguments);
}

// Select all, then copy; the text on the clipboard is written out.
bool copyAll(EngineView& view, OpenFile& file, const char* const* arguments) {
    const std::string text = copiedText(view);
    FILE* f = std::fopen(arguments[0], "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written && file.complete();
}

// The modes: each takes its arguments after FILE.
struct Mode {
    const char* name;
    int arguments;
    bool (*run)(EngineView&, OpenFile&, const char* const* arguments);
};
constexpr Mode kModes[] = {
    {"rtf", 1, saveRtf}, {"print", 1, printPdf}, {"extract", 1, extractAll},
    {"png", 2, savePng}, {"walk", 1, walk},      {"copy", 1, copyAll},
};

// The modes that drive no engine (ENGINE "-"): each reads the file to its end first.
struct FileMode {
    const char* name;
    int arguments;
    bool (*run)(OpenFile&, const char* argument);
};

bool readToEnd(OpenFile& file) {
    constexpr int kMostSteps = 1 << 20;
    for (int k = 0; k < kMostSteps; ++k) {
        if (!file.step()) return true;
    }
    return false;
}

bool firstBitmapPnm(OpenFile& file, const char* out) {
    if (!readToEnd(file)) return false;
    CHFLUSHCHUNKS(0, 0xFFFF, file.block());
    for (WORD section = 0; CHLOCKSECTIONINFO(file.block(), section); ++section) {
        const std::optional<test::RgbImage> image = test::renderSection(file.block(), section);
        if (!image) continue;
        SectionInfo info{};
        CHGETSECINFO(file.block(), section, &info);
        const std::string bytes = test::writePnm(*image);
        FILE* f = std::fopen(out, "wb");
        if (!f) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && written && (info.flags & kSectionComplete);
    }
    std::fprintf(stderr, "engine_host: the file has no bitmap section\n");
    return false;
}

constexpr FileMode kFileModes[] = {
    {"pnm", 1, firstBitmapPnm},
};

std::unique_ptr<OpenFile> openFile(const std::string& filter, WORD formatId, const std::string& path) {
    if (filter.empty()) return std::make_unique<IdentifiedFile>(path);
    return std::make_unique<FilteredFile>(filter, path, formatId);
}

int runWithoutEngine(const std::string& filter, WORD formatId, const std::string& path, const char* modeName,
                     int arguments, char** argument) {
    const FileMode* mode = nullptr;
    for (const FileMode& m : kFileModes)
        if (std::strcmp(m.name, modeName) == 0) mode = &m;
    if (!mode || arguments != mode->arguments) return -1;
    const std::unique_ptr<OpenFile> file = openFile(filter, formatId, path);
    if (!file->block()) {
        std::fprintf(stderr, "engine_host: %s cannot be opened\n", path.c_str());
        return 1;
    }
    return mode->run(*file, argument[0]) ? 0 : 1;
}

int usage() {
    std::fprintf(stderr, "usage: engine_host [--filter MODULE [--format ID]] ENGINE FILE MODE ARGUMENTS\nmodes:");
    for (const Mode& m : kModes) std::fprintf(stderr, " %s", m.name);
    std::fprintf(stderr, "\nwith ENGINE -:");
    for (const FileMode& m : kFileModes) std::fprintf(stderr, " %s", m.name);
    std::fprintf(stderr, "\n");
    return 2;
}

int run(int argc, char** argv) {
    int at = 1;
    std::string filter;
    if (argc > 2 && std::strcmp(argv[1], "--filter") == 0) {
        filter = argv[2];
        at = 3;
    }
    WORD formatId = 0;
    if (!filter.empty() && argc > at + 1 && std::strcmp(argv[at], "--format") == 0) {
        formatId = static_cast<WORD>(std::strtoul(argv[at + 1], nullptr, 10));
        at += 2;
    }
    if (argc - at < 3) return usage();
    std::string engineName = argv[at];
    const std::string path = argv[at + 1];
    const char* modeName = argv[at + 2];
    if (engineName == "-") {
        const int result = runWithoutEngine(filter, formatId, path, modeName, argc - at - 3, argv + at + 3);
        return result < 0 ? usage() : result;
    }
    const Mode* mode = nullptr;
    for (const Mode& m : kModes)
        if (std::strcmp(m.name, modeName) == 0) mode = &m;
    if (!mode || argc - at - 3 != mode->arguments) return usage();
    if (engineName.find('.') == std::string::npos) engineName += ".DLL";
    const HINSTANCE module = LoadLibrary(engineName);
    const auto engine = module ? reinterpret_cast<EngineProc>(GetProcAddress(module, kEngineProcOrdinal)) : nullptr;
    if (!engine) {
        std::fprintf(stderr, "engine_host: no engine %s\n", engineName.c_str());
        return 1;
    }
    std::unique_ptr<OpenFile> file;
    if (filter.empty()) {
        file = std::make_unique<IdentifiedFile>(path);
    } else {
        file = std::make_unique<FilteredFile>(filter, path, formatId);
    }
    if (!file->block()) {
        std::fprintf(stderr, "engine_host: %s cannot be opened\n", path.c_str());
        return 1;
    }
    bool written = false;
    {
        EngineView view(engine, *file);
        written = mode->run(view, *file, argv + at + 3);
    }
    return written ? 0 : 1;
}

}  // namespace
}  // namespace vistrel

int main(int argc, char** argv) {
    try {
        return vistrel::run(argc, argv);
    } catch (const vistrel::CatchThrow& e) {
        std::fprintf(stderr, "engine_host: reading failed (code %d)\n", e.code());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "engine_host: out of memory\n");
        return 1;
    }
}
