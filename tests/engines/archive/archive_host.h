// The archive engine's test host: the engine module over a script of archive entries, read through the script
// filter and the real chunker, in a stand-in view window.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/stand_in_view.h"

namespace vistrel::test {

namespace fs = std::filesystem;

inline const std::string kArchiveScript = VISTREL_TEST_MODULE_DIR "/TS70ARC";
inline constexpr WORD kSaveSelection = 101;
inline constexpr WORD kSaveAll = 102;
inline constexpr int kArchiveList = 23;

class ArchiveOnFile : public StandInView {
public:
    explicit ArchiveOnFile(const std::string& path, int width = 480, int height = 320)
        : StandInView("QE59ARC.DLL", kArchiveScript, path, 0, width, height) {}

    HWND list() const { return GetDlgItem(display, kArchiveList); }
    std::size_t items() const { return static_cast<std::size_t>(SendMessage(list(), LB_GETCOUNT, 0, 0)); }
    // The entry numbers of the items, in list order.
    std::vector<std::size_t> order() const {
        std::vector<std::size_t> numbers;
        for (std::size_t k = 0; k < items(); ++k)
            numbers.push_back(static_cast<std::size_t>(SendMessage(list(), LB_GETITEMDATA, k, 0)));
        return numbers;
    }
    void readAll() {
        run().readAll();
        send(kEngineMoreData);
    }
    // The order the user chose in the sort dialog, taken at the next display-font message.
    void sortBy(WORD order) {
        static WORD wanted = 1;
        wanted = order;
        send(kEngineLoadOptions, 0, reinterpret_cast<LPARAM>(+[](WORD, WORD size, void* block) -> BOOL {
                 if (size != 4) return false;
                 const WORD options[2] = {wanted, 0};
                 std::memcpy(block, options, sizeof options);
                 return true;
             }));
        send(kEngineDisplayFont, 0, 0);
    }
    void click(std::size_t item, WPARAM keys = 0) {
        RECT r{};
        SendMessage(list(), LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
        SendMessage(list(), WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELONG(4, (r.top + r.bottom) / 2));
        SendMessage(list(), WM_LBUTTONUP, keys, MAKELONG(4, (r.top + r.bottom) / 2));
    }
    // Save Selection or Save All with the folder dialog answered by the folder given; the engine's answer.
    LRESULT save(WORD command, const std::string& folder, const std::function<void(HWND)>& meanwhile = {}) {
        testing::OnDialogShown([&](HWND dialog) {
            if (!GetDlgItem(dialog, 1152)) return;
            if (meanwhile) meanwhile(dialog);
            SetDlgItemText(dialog, 1152, folder.c_str());
            PostMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        const LRESULT answer = send(kEngineMenuCommand, 0, command);
        testing::OnDialogShown(nullptr);
        return answer;
    }
};

class Archive : private TempFile, public ArchiveOnFile {
public:
    explicit Archive(const std::string& script, int width = 480, int height = 320)
        : TempFile("VSCRIPT ARCHIVE\n" + script, "files.scr"), ArchiveOnFile(path(), width, height) {}
    const std::string& folder() const { return directory(); }
};

// A folder of its own, removed with everything in it.
class Folder {
public:
    Folder()
        : path_(fs::temp_directory_path() / ("archive-" + std::to_string(::getpid()) + "-" + std::to_string(next()))) {
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string path() const { return path_.string() + "/"; }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Every file below, as paths from the folder, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(path_))
            if (!e.is_directory()) all.push_back(fs::relative(e.path(), path_).string());
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    static int next() {
        static int n = 0;
        return n++;
    }
    fs::path path_;
};

// What the script filter writes for entry n named name, size bytes long.
inline std::string contentOf(std::size_t n, const std::string& name, std::size_t size) {
    const std::string pattern = "entry " + std::to_string(n) + " " + name + "\n";
    std::string bytes;
    for (std::size_t k = 0; k < size; ++k) bytes += pattern[k % pattern.size()];
    return bytes;
}

}  // namespace vistrel::test
