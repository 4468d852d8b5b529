// The grid engines' test host: a grid over a script of cells or fields, read through the script filter and the
// real chunker, in a stand-in view window, with the grid running in the test program so that a test can look at
// the view's geometry as well as at its pixels.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engines/grid/engine.h"
#include "engines/grid/view.h"
#include "tests/support/bytes.h"
#include "tests/support/stand_in_view.h"

namespace vistrel::grid {

namespace fs = std::filesystem;

inline LRESULT sheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return gridProc(kSheetPolicy, hwnd, message, wParam, lParam, instance);
}
inline LRESULT databaseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return gridProc(kDatabasePolicy, hwnd, message, wParam, lParam, instance);
}

inline const std::string kScriptFilter = VISTREL_TEST_MODULE_DIR "/TS70GRID";

struct ScriptFile {
    explicit ScriptFile(const std::string& script) : file("VSCRIPT GRID\n" + script, "grid.scr") {}
    test::TempFile file;
};

// A grid over a script file, in a display window of the size given.
class GridOnFile : public test::StandInView {
public:
    explicit GridOnFile(const std::string& path, EngineProc engine = sheetProc, int width = 480, int height = 320,
                        const std::string& filter = kScriptFilter)
        : StandInView(engine, filter, path, 0, width, height) {}

    GridView& view() { return *reinterpret_cast<GridInstance*>(instance.data())->view; }
    void readAll() {
        run().readAll();
        send(kEngineMoreData);
    }
    std::vector<std::string> copiedLines() {
        std::vector<std::string> lines;
        std::istringstream in(copied());
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
        return lines;
    }
    std::string clipboard(const char* format) {
        std::string text;
        if (!OpenClipboard(display)) return text;
        const UINT id = format ? RegisterClipboardFormat(format) : CF_TEXT;
        // The whole block but its terminating NUL: a length word of the Ami forms may hold a zero byte.
        if (const GlobalLockGuard<char> g(GetClipboardData(id)); g && g.bytes()) {
            const std::size_t n = g.bytes(), skip = std::min<std::size_t>(4, n - 1);
            text.assign(g.get(), skip + strnlen(g.get() + skip, n - skip));
        }
        CloseClipboard();
        return text;
    }
    void click(int x, int y, WPARAM keys = 0) {
        send(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELONG(x, y));
        send(WM_LBUTTONUP, keys, MAKELONG(x, y));
    }
    // The middle of a cell's rectangle.
    POINT centre(WORD column, DWORD row) {
        const RECT r = view().cellRect(column, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    std::string saved() {
        const fs::path out = fs::temp_directory_path() / ("grid-" + std::to_string(::getpid()) + ".rtf");
        if (send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(out.c_str())) != 0) return {};
        std::ifstream in(out, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(out);
        return text;
    }
};

// A grid over a script, written to a file of its own.
class Grid : private ScriptFile, public GridOnFile {
public:
    explicit Grid(const std::string& script, EngineProc engine = sheetProc, int width = 480, int height = 320)
        : ScriptFile(script), GridOnFile(file.path(), engine, width, height) {}
};

}  // namespace vistrel::grid
