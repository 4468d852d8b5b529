// The display on a real X server (Xvfb started for the test): a dialog shows in an X window that other
// programs can find and photograph, and what the clipboard holds can be pasted by other X programs, text as
// UTF-8, RTF as text/rtf and a large selection in steps.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/user/dialog.h"
#include "platform/user/testing.h"

// POSIX leaves it to the program to declare this. Passing it to posix_spawn gives the children the
// DISPLAY value that the fixture sets.
extern char** environ;

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// The name is pasted into a shell command without quotes, so it has to be a plain program name.
bool onPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A missing file reads as empty, which the wait for the server's display number relies on.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pid returned is the shell's. A signal sent to it reaches the command itself only if the
// command replaces the shell with exec. The caller has to collect the process with waitpid.
pid_t spawn(const std::string& command) {
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    return pid;
}

// Runs a command while this program keeps answering the X server (it owns the selection being read).
int runWhilePumping(const std::string& command) {
    const pid_t pid = spawn(command);
    if (pid < 0) return -1;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG, waitpid answers 0 as long as the child runs, so each round handles pending X
    // events and then sleeps for 5 ms. A plain std::system would block this process while the
    // child waits for its answer.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        testing::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::chrono::steady_clock::now() > until) {
            // After 20 seconds the command is given up. The second waitpid blocks until the killed
            // process is collected, so no zombie stays behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
    }
    // A command ended by a signal has no exit status and counts as -1, like one that could not be
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One server is started for the whole suite and kept in the static members; each test then
// connects in SetUp. A server_ of 0 means that there is none, and SetUp skips the test, or fails
// it under CI.
class XServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!onPath("Xvfb")) return;
        // The server picks a free display number and writes it to the file, so that tests run side by side.
        const fs::path number = fs::temp_directory_path() / ("vistrel_xvfb_" + std::to_string(getpid()));
        // A file left by an earlier process with the same id would otherwise be read as this
        // server's number.
        fs::remove(number);
        // The shell opens descriptor 3 on the file and Xvfb writes its number there. The exec
        // makes server_ the pid of Xvfb itself, so that SIGTERM later reaches the server.
        server_ = spawn("exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>" + number.string() +
                        " >/dev/null 2>&1");
        // Waits up to 100 * 50 ms = 5 seconds. Only text that ends in a newline is accepted, so a
        // half-written number is not used; "99\n" becomes ":99".
        for (int i = 0; i < 100 && display_.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string written = readFile(number);
            if (!written.empty() && written.back() == '\n') display_ = ":" + written.substr(0, written.size() - 1);
        }
        fs::remove(number);
        if (display_.empty()) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
            server_ = 0;
            return;
        }
        // The variable must be set before SetUp calls UseRealDisplay, and the tools started later
        // inherit it, so both sides talk to the same server.
        setenv("DISPLAY", display_.c_str(), 1);
    }
    static void TearDownTestSuite() {
        // The directory is shared by the suite's tests, so it goes only after the last of them.
        fs::remove_all(fs::temp_directory_path() / ("vistrel_x11_" + std::to_string(getpid())));
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    void SetUp() override {
        if (server_ <= 0) {
            if (std::getenv("CI")) FAIL() << "Xvfb is needed under CI";
            GTEST_SKIP() << "Xvfb is not installed or did not start";
        }
        ASSERT_TRUE(UseRealDisplay()) << "no X display at " << display_;
        dir_ = fs::temp_directory_path() / ("vistrel_x11_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    static inline pid_t server_ = 0;
    static inline std::string display_;
    fs::path dir_;
};

// Order matters here. The label stands just before the edit it names, and the edit is the first
// tab stop, so it takes the focus when the dialog opens. WS_GROUP on Forward opens the radio group
// and WS_GROUP on Find closes it.
constexpr DialogItem kItems[] = {
    {"STATIC", "Find &what:", 100, SS_LEFT, 8, 9, 44, 10},
    {"EDIT", "", 103, WS_BORDER | WS_TABSTOP, 54, 7, 110, 12},
    {"BUTTON", "Match &case", 105, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 26, 70, 12},
    {"BUTTON", "Direction", 108, BS_GROUPBOX, 84, 22, 80, 30},
    {"BUTTON", "&Forward", 106, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 90, 32, 70, 9},
    {"BUTTON", "&Backward", 107, BS_AUTORADIOBUTTON, 90, 42, 70, 9},
    {"BUTTON", "&Find", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 60, 60, 50, 14},
    {"BUTTON", "&Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 114, 60, 50, 14},
};
constexpr DialogTemplate kFind{"Find", WS_CAPTION | DS_MODALFRAME, 0, 0, 172, 82, "Helv", 8, kItems};

// Returning true for WM_INITDIALOG leaves the focus to the dialog, which puts it on the first tab
// stop. The typing test depends on this to get its text into the edit.
BOOL findProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        CheckRadioButton(dialog, 106, 107, 106);
        return true;
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL))
        return EndDialog(dialog, static_cast<int>(wParam));
    return false;
}

TEST_F(XServer, DialogShowsAsAnXWindowAndTakesKeys) {
    // A modeless dialog returns control at once, so the test has to pump the messages itself.
    const HWND dialog = CreateDialogParam(HINSTANCE{}, kFind, HWND{}, findProc, 0);
    ASSERT_TRUE(dialog);
    ShowWindow(dialog, SW_SHOW);
    for (int i = 0; i < 20; ++i) {
        testing::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const fs::path found = dir_ / "found.txt";
    // The anchors keep the search from matching longer titles. The answer has one window id per
    // line, and the commands below use the first.
    EXPECT_EQ(runWhilePumping("xdotool search --name '^Find$' > " + found.string()), 0);
    const std::string window = readFile(found);
    ASSERT_FALSE(window.empty());
    // Typed through the X server into the focused edit.
    runWhilePumping("xdotool windowfocus --sync " + window.substr(0, window.find('\n')) + " type 'abc'");
    // xdotool may finish before its key events have been handled here, so they get another 20 * 10
    // ms before the edit is read.
    for (int i = 0; i < 20; ++i) {
        testing::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    char text[16] = {};
    GetDlgItemText(dialog, 103, text, sizeof text);
    EXPECT_STREQ(text, "abc");
    // The picture is for people to look at: it is taken only when the variable names a file, and
    // no check depends on it.
    if (const char* shot = std::getenv("VISTREL_X11_SHOT"); shot && onPath("xwdtopnm")) {
        runWhilePumping("xwd -silent -id " + window.substr(0, window.find('\n')) +
                        " | xwdtopnm 2>/dev/null | pnmtopng > " + shot);
    }
    DestroyWindow(dialog);
}

TEST_F(XServer, MessageBoxShowsItsTextAndAnswersTheKeyboard) {
    // MessageBox returns only after an answer, so the checks and the keys have to run from this
    // callback, while the box is open.
    testing::OnDialogShown([](HWND box) {
        for (int i = 0; i < 10; ++i) {
            testing::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        char caption[64] = {};
        GetWindowText(box, caption, sizeof caption);
        EXPECT_STREQ(caption, "Printing problem");
        if (const char* shot = std::getenv("VISTREL_X11_BOX_SHOT"); shot && onPath("xwdtopnm")) {
            runWhilePumping("xwd -silent -name 'Printing problem' | xwdtopnm 2>/dev/null | pnmtopng > " +
                            std::string(shot));
        }
        testing::Key(box, VK_TAB, '\t');  // from Retry to Cancel
        testing::Key(box, VK_RETURN, '\r');
    });
    // Return alone would press Retry, which has the focus first. IDCANCEL therefore shows that Tab
    // moved the focus as well.
    EXPECT_EQ(MessageBox(HWND{}, "Another view window is already printing, please try again", "Printing problem",
                         MB_RETRYCANCEL | MB_ICONHAND),
              IDCANCEL);
    testing::OnDialogShown(nullptr);
}

// The colour at a point of a binary PPM, or -1 when the picture does not reach it.
long ppmPixel(const std::string& ppm, int x, int y) {
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Takes the one whitespace after the header, so that the position read below is that of the
    // first pixel byte.
    in.get();
    if (magic != "P6" || maxval != 255 || x >= width || y >= height) return -1;
    // In a picture 60 wide, the point (30, 20) lies (20 * 60 + 30) * 3 = 3690 bytes after the
    // header.
    const std::size_t at = static_cast<std::size_t>(in.tellg()) + (static_cast<std::size_t>(y) * width + x) * 3;
    if (at + 3 > ppm.size()) return -1;
    // Going through unsigned char keeps a byte such as 0xFF at 255; a signed char would turn it
    // into -1 and spoil the combined value.
    const auto byte = [&](std::size_t k) { return static_cast<long>(static_cast<unsigned char>(ppm[at + k])); };
    // Red goes into the lowest byte, as in a COLORREF, so pure red is 0x0000FF.
    return byte(0) | byte(1) << 8 | byte(2) << 16;
}

// A window context held across messages, as a drawing that paints in steps holds one, shows what is drawn
// through it after the last present.
TEST_F(XServer, DrawingOnAHeldContextReachesTheWindow) {
    if (!onPath("xwd") || !onPath("xwdtopnm")) {
        if (std::getenv("CI")) FAIL() << "xwd and xwdtopnm are needed under CI";
        GTEST_SKIP() << "xwd or xwdtopnm is not installed";
    }
    const HWND window =
        CreateWindow("STATIC", "Held context", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, HWND{}, HMENU{}, HINSTANCE{}, 0);
    const auto pumpAWhile = [] {
        for (int i = 0; i < 10; ++i) {
            testing::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    pumpAWhile();
    // The context is taken once the window is on the screen and held through another round of
    // messages, so the fill below comes after the window has been presented.
    const HDC dc = GetDC(window);
    pumpAWhile();
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, 60, 40};
    FillRect(dc, &all, red);
    pumpAWhile();
    const fs::path shot = dir_ / "held.ppm";
    ASSERT_EQ(runWhilePumping("xwd -silent -name 'Held context' | xwdtopnm > " + shot.string() + " 2>/dev/null"), 0);
    EXPECT_EQ(ppmPixel(readFile(shot), 30, 20), 0x0000FFL);
    // Released only after the picture was taken, so the red seen there cannot have been brought
    // out by the release.
    ReleaseDC(window, dc);
    DeleteObject(red);
    DestroyWindow(window);
}

void copy(UINT format, const std::string& bytes) {
    // GHND clears the block, so the extra byte ends the data with a zero. The inner scope unlocks
    // the block before the clipboard gets it; from then on the clipboard owns it and it must not
    // be freed here.
    const HGLOBAL block = GlobalAlloc(GHND, bytes.size() + 1);
    {
        GlobalLockGuard<char> data(block);
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    SetClipboardData(format, block);
}

TEST_F(XServer, OtherProgramsPasteWhatIsCopied) {
    if (!onPath("xclip")) {
        if (std::getenv("CI")) FAIL() << "xclip is needed under CI";
        GTEST_SKIP() << "xclip is not installed";
    }
    // The window is never shown. It owns the clipboard while the other programs read from it, so
    // it is destroyed only after the last paste.
    const HWND owner = CreateWindow("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{}, 0);
    std::string large(3 << 20, 'x');
    for (std::size_t i = 0; i < large.size(); i += 1000) large[i] = '\n';
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // These are Windows-1252 bytes: \xFC and \xDF are u umlaut and sharp s, \x80 is the euro sign.
    // The literal is split because the e would otherwise be read as part of the hex escape before
    // it.
    copy(CF_TEXT,
         "Gr\xFC\xDF"
         "e \x80 5");
    copy(RegisterClipboardFormat("Rich Text Format"), "{\\rtf1 x}");
    copy(RegisterClipboardFormat("Legacy Text"), large);
    CloseClipboard();

    const fs::path out = dir_ / "paste";
    const std::string xclip = "xclip -o -selection clipboard";
    ASSERT_EQ(runWhilePumping(xclip + " -t UTF8_STRING > " + out.string()), 0);
    EXPECT_EQ(readFile(out),
              "Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC 5");
    ASSERT_EQ(runWhilePumping(xclip + " -t text/rtf > " + out.string()), 0);
    // An exact match also shows that the zero at the end of the block is not pasted along with the
    // text.
    EXPECT_EQ(readFile(out), "{\\rtf1 x}");
    ASSERT_EQ(runWhilePumping(xclip + " -t 'Legacy Text' > " + out.string()), 0);
    EXPECT_EQ(readFile(out).size(), large.size()) << "a selection larger than one request arrives whole";
    ASSERT_EQ(runWhilePumping(xclip + " -t TARGETS > " + out.string()), 0);
    EXPECT_NE(readFile(out).find("text/rtf"), std::string::npos);
    DestroyWindow(owner);
}

}  // namespace
}  // namespace vistrel
