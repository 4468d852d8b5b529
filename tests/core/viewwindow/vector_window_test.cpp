// Drawings in the view window as a viewer shows them: the file is opened in a shown view that reads ahead on the
// shared timer, and the vector engine paints each chunk as read-ahead brings it. For every vector filter, on its
// fixtures and samples, the window once the section is read to its end holds the pixels of the same view painted
// afresh after the section was read whole; so does the window after scrolling to the end and back, and after a
// resize. Set VISTREL_WINDOW_PICTURES to a folder to have both pictures of a failed comparison written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "contracts/chunk.h"
#include "contracts/chunk_access.h"
#include "platform/gdi/gdi.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"
#include "services/background/background.h"
#include "tests/core/viewwindow/view_harness.h"
#include "tests/support/bitmap_image.h"
#include "tests/support/samples.h"
#include "tests/support/vector_image.h"
#include "vistrel/viewwindow.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

class ModuleDir : public test::ViewModules {
public:
    ModuleDir() : ViewModules("vecwin", {}) {}
};

ModuleDir& modules() {
    static ModuleDir m;
    return m;
}

int sectionChanges = 0;  // the view's notices that the file or the section shown changed

LRESULT hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TEVVWM_VIEWCHANGED) ++sectionChanges;
    if (message == TEVVWM_GRAPHICNOTIFY) GlobalFree(HGLOBAL{static_cast<WORD>(wParam)});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr int kWidth = 360, kHeight = 280;
constexpr WPARAM kEngineMenu = 5000 + 1000;  // the engine's commands behind the default menu base
constexpr WPARAM kOriginalSize = kEngineMenu + 2, kFitToWindow = kEngineMenu + 3;

// The display child's client area as it shows, copied out of the window in one piece.
test::RgbImage pictureOf(HWND display) {
    RECT client{};
    GetClientRect(display, &client);
    const int width = client.right, height = client.bottom;
    const HDC window = GetDC(display);
    const HDC memory = CreateCompatibleDC(window);
    const HBITMAP bitmap = CreateCompatibleBitmap(window, width, height);
    const HBITMAP old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    ReleaseDC(display, window);
    // The rows come bottom first, blue green red, each padded to 4 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<BYTE> rows(stride * height);
    BITMAPINFO info;
    info.bmiHeader = BITMAPINFOHEADER{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 24;
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), rows.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    test::RgbImage p{static_cast<std::size_t>(width), static_cast<std::size_t>(height), {}};
    p.rgb.reserve(p.width * p.height * 3);
    for (int y = height - 1; y >= 0; --y) {
        const BYTE* row = &rows[static_cast<std::size_t>(y) * stride];
        for (int x = 0; x < width; ++x) p.rgb.insert(p.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return p;
}

// Whether a pixel is not the colour of the top-left corner: the drawing has ink on its ground.
bool hasInk(const test::RgbImage& p) {
    for (std::size_t k = 3; k + 2 < p.rgb.size(); k += 3)
        if (!std::equal(p.rgb.begin(), p.rgb.begin() + 3, p.rgb.begin() + static_cast<long>(k))) return true;
    return false;
}

void writePicture(const test::RgbImage& p, const std::string& name) {
    if (const char* folder = std::getenv("VISTREL_WINDOW_PICTURES"))
        std::ofstream(fs::path(folder) / (name + ".png"), std::ios::binary) << test::encodePng(p);
}

// Ticks of the shared timer until no view reads ahead and no engine paints in steps, and a few more, as time
// goes on while a user looks at the window; false when the work does not end.
bool settle() {
    int idleTicks = 0;
    for (int tick = 0; tick < 20000 && idleTicks < 3; ++tick) {
        testing::StepClock(80);
        testing::Pump();
        idleTicks = BKPENDING() ? 0 : idleTicks + 1;
    }
    return idleTicks == 3;
}

// What the window shows now, against the same view painted afresh once reading has ended.
// Answers whether the window shows any ink.
bool expectAsRepainted(HWND display, const test::RgbImage& shown, const std::string& what) {
    InvalidateRect(display, nullptr, 1);
    EXPECT_TRUE(settle()) << what << ": the repaint never ends";
    const test::RgbImage repainted = pictureOf(display);
    const std::string differs = test::firstDifference(shown, repainted);
    EXPECT_EQ(differs, "") << what << ": the window against the window repainted";
    if (!differs.empty()) {
        std::string name = fs::path(what).filename().string();
        std::replace_if(
            name.begin(), name.end(), [](char c) { return c == ' ' || c == ','; }, '_');
        writePicture(shown, name + "-shown");
        writePicture(repainted, name + "-repainted");
    }
    return hasInk(repainted);
}

class VectorView : public test::ViewHost {
public:
    VectorView() : ViewHost("VectorWindowHost", hostProc, kWidth, kHeight) {
        send(TEVVWM_SETOPTIONFLAGS, TEVVW_OPT_DEFAULT | TEVVW_OPT_TIMER_READ);
        ShowWindow(host(), SW_SHOW);
    }
    // Identified, with the format given as the fallback for files that carry no signature.
    LRESULT open(const fs::path& path, WORD formatId) {
        sectionChanges = 0;
        return send(TEVVWM_VIEWFILE, 0x8000 | formatId, reinterpret_cast<LPARAM>(path.c_str()));
    }
    HGLOBAL block() const { return HGLOBAL{static_cast<WORD>(send(TEVVWM_GETFILTERBLOCK) & 0xFFFF)}; }
    // The section's record, when the chunker has come to it.
    bool section(WORD index, SectionInfo& info) const { return block() && CHGETSECINFO(block(), index, &info) != 0; }
    bool showsDrawing() const {
        TevEngineInfoRecord engine{};
        send(TEVVWM_GETENGINEINFO, 0, reinterpret_cast<LPARAM>(&engine));
        return engine.viewType == 9;
    }
    // The next section, through the section bar's button as a user presses it; false when there is none yet.
    bool next() {
        SectionInfo info{};
        if (!(state() & TEVVW_STATE_SECTION_BAR) || !section(static_cast<WORD>(current + 1), info)) return false;
        RECT client{};
        GetClientRect(window(), &client);
        const int bar = GetSystemMetrics(SM_CYHSCROLL);
        const int changes = sectionChanges;
        testing::Click(window(), bar + 1 + bar / 2, client.bottom - bar / 2);
        testing::Pump();
        if (sectionChanges == changes) return false;
        ++current;
        return true;
    }
    WORD current = 0;
};

// Reads on the timer as a viewer does, pressing on to the next section until a drawing is shown; false when
// the file holds none after the shown section.
bool readToDrawing(VectorView& view) {
    for (int tick = 0; tick < 20000; ++tick) {
        if (view.showsDrawing()) return true;
        if (!view.next() && !BKPENDING()) return false;
        testing::StepClock(80);
        testing::Pump();
    }
    return false;
}

// The drawings of a family's files that were checked, and those of them that showed ink.
struct Shown {
    int drawings = 0;
    int inked = 0;
};

// Every check of one drawing of the view, once its section has been read on the timer.
void checkDrawing(VectorView& view, const std::string& what, Shown& shown) {
    const HWND display = view.display();
    ASSERT_TRUE(settle()) << what << ": reading does not end";
    ++shown.drawings;
    shown.inked += expectAsRepainted(display, pictureOf(display), what + ", as read");
    // In the picture's original size it is mostly larger than the window: to its end and back, by the keys.
    view.send(TEVVWM_DOCOMMAND, kOriginalSize);
    ASSERT_TRUE(settle()) << what;
    for (const UINT key : {VK_END, VK_HOME}) {
        SendMessage(display, WM_KEYDOWN, key, 0);
        ASSERT_TRUE(settle()) << what;
    }
    expectAsRepainted(display, pictureOf(display), what + ", scrolled to the end and back");
    view.send(TEVVWM_DOCOMMAND, kFitToWindow);
    MoveWindow(view.window(), 0, 0, kWidth * 3 / 4, kHeight - 40, 1);
    ASSERT_TRUE(settle()) << what;
    expectAsRepainted(display, pictureOf(display), what + ", resized");
    MoveWindow(view.window(), 0, 0, kWidth, kHeight, 1);
}

// Checks each drawing of the file, the first as reading brings it.
void checkFile(const fs::path& path, WORD formatId, Shown& shown) {
    VectorView view;
    if (view.open(path, formatId) != TEVVW_OPEN_OK) return;  // a picture of pixels has no engine to show it
    while (readToDrawing(view)) {
        checkDrawing(view, path.string() + " section " + std::to_string(view.current), shown);
        if (::testing::Test::HasFatalFailure() || !view.next()) return;
    }
}

struct Family {
    const char* name;
    const char* fixtures;  // the filter's fixture folder
    std::vector<std::string> samples;
    const char* extension = nullptr;  // the name the files are opened under, when not their own
    // The format of the files that identification cannot name, by extension ("" for any).
    std::vector<std::pair<std::string, WORD>> formats = {};
};

WORD fallbackFor(const Family& f, const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [suffix, id] : f.formats)
        if (suffix.empty() || suffix == extension) return id;
    return 0;
}

void PrintTo(const Family& f, std::ostream* out) {
    *out << f.name;
}

class VectorWindow : public ::testing::TestWithParam<Family> {};

std::vector<fs::path> filesOf(const Family& f) {
    std::vector<fs::path> files;
    const fs::path fixtures = fs::path(VISTREL_SOURCE_DIR) / "tests/fixtures" / f.fixtures;
    if (fs::is_directory(fixtures)) {
        for (const auto& entry : fs::directory_iterator(fixtures))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    for (const std::string& sample : test::samplesUnder(f.samples)) files.emplace_back(sample);
    std::sort(files.begin(), files.end());
    if (!f.extension) return files;
    for (fs::path& file : files) {
        const fs::path renamed = modules().dir() / file.filename().replace_extension(f.extension);
        fs::copy_file(file, renamed, fs::copy_options::overwrite_existing);
        file = renamed;
    }
    return files;
}

TEST_P(VectorWindow, ShowsEachDrawingAsItIsDrawnWhole) {
    ASSERT_TRUE(modules().viewerLoaded());
    const Family& family = GetParam();
    if (!family.samples.empty() && test::samplesDirectory().empty() && std::getenv("CI"))
        FAIL() << "the shared samples are absent under CI";
    const std::vector<fs::path> files = filesOf(family);
    if (files.empty()) GTEST_SKIP() << "skipped: the family's samples are absent and it has no fixtures";
    Shown shown;
    for (const fs::path& file : files) {
        checkFile(file, fallbackFor(family, file), shown);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(shown.inked, 0) << "of " << shown.drawings << " drawings of the family none showed ink";
}

INSTANTIATE_TEST_SUITE_P(
    Filters, VectorWindow,
    ::testing::Values(Family{"Cgm", "RF70CGM", {"vector/cgm/", "vector/cgm-clear-text/"}, nullptr, {{"", 1528}}},
                      Family{"HpglAsPgl", "RF67PGL", {"vector/hp-gl/"}, ".PGL"},
                      Family{"WordPerfectGraphics2", "RF70WPG2", {"vector/wpg-2/"}},
                      Family{"LotusPic", "RF67PIC", {}, nullptr, {{"", 1509}}},
                      Family{"Harvard", "RF70HGS", {}, nullptr, {{".ch3", 1523}, {".cht", 1524}, {".prs", 1525}}},
                      Family{"Micrografx", "RF67DRW", {"vector/micrografx/"}}, Family{"Freelance", "RF67FLW", {}},
                      Family{"ExcelCharts", "RF70XL5", {"sheet/excel-"}},
                      Family{"Metafile", "RF70WMF", {"vector/wmf/"}}),
    [](const ::testing::TestParamInfo<Family>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vistrel
