// The view window through its module, in a module directory of its own that also holds a small test engine:
// opening with its results, status pairs and notifications, a throw during the open, read-ahead on the shared
// timer with two views, and printing into a PDF that a failed job leaves as it was.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "contracts/engine.h"
#include "contracts/filter_block.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/user/dialog.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"
#include "services/options/options_store.h"
#include "services/utility/utility.h"
#include "tests/core/viewwindow/small_pictures.h"
#include "tests/core/viewwindow/view_harness.h"
#include "tests/support/ole_builder.h"
#include "vistrel/formats.h"
#include "vistrel/viewwindow.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// The installed modules, the test engine beside them, and KX70VW loaded from there.
class ModuleDir : public test::ViewModules {
public:
    // The base class is constructed first, so the folder and its links exist and the view window
    // is loaded by the time the two engines are loaded from there. RF99PICT.DLL is only linked in;
    // no handle to it is kept here.
    ModuleDir()
        : ViewModules("vw", {"QE70TEST.DLL", "QE70TPIC.DLL", "RF99PICT.DLL"}),
          engine_(load("QE70TEST.DLL")),
          pictures_(load("QE70TPIC.DLL")) {}
    // The three handles are checked together because the accessors below call through symbols
    // looked up in them.
    bool ready() const { return viewerLoaded() && engine_ && pictures_; }
    // Fn is the pointer type of the exported function. The cast is unchecked, so it has to match
    // the signature in the module, and a name that is not exported gives null.
    template <class Fn>
    Fn pictureEngine(const char* name) const {
        return reinterpret_cast<Fn>(::dlsym(pictures_, name));
    }
    template <class Fn>
    Fn engine(const char* name) const {
        return reinterpret_cast<Fn>(::dlsym(engine_, name));
    }

private:
    void* engine_;
    void* pictures_;
};

// Built at the first call and shared by all tests of the process. The first start of the view
// window therefore happens once, and the store and the files written into the folder carry over
// from one test to the next.
ModuleDir& modules() {
    static ModuleDir m;
    return m;
}

// A reference to the vector inside the engine module, not a copy: clearing it here clears what the
// engine appends to.
std::vector<UINT>& engineLog() {
    return *modules().engine<std::vector<UINT>* (*)()>("TestEngineLog")();
}
// Called with no arguments it puts the engine back to normal: no throw, an instance granted,
// printing that succeeds, one page.
void engineBehaves(int throwOnStart = -1, bool noInstance = false, bool failPrint = false, int pages = 1) {
    modules().engine<void (*)(int, bool, bool, int)>("TestEngineBehave")(throwOnStart, noInstance, failPrint, pages);
}

// The host: a top-level window that keeps the notifications its view sends.
std::vector<UINT> notifications;

std::vector<GraphicNotifyRecord> graphicNotices;  // the blocks of 2127, which the host frees

// Keeps each message from TEVVWM_GRAPHICNOTIFY to TEVVWM_MDIACTIVATE in order of arrival, whatever
// it is, so tests can look for numbers that have no name here, such as 2133. Each one still goes
// on to DefWindowProc.
LRESULT hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= TEVVWM_GRAPHICNOTIFY && message <= TEVVWM_MDIACTIVATE) notifications.push_back(message);
    if (message == TEVVWM_GRAPHICNOTIFY) {
        const HGLOBAL block{static_cast<WORD>(wParam)};
        // The record is copied while the block is locked. The guard lives only as long as the if
        // statement, so the block is unlocked again before it is freed.
        if (const GlobalLockGuard<GraphicNotifyRecord> r(block); r) graphicNotices.push_back(*r);
        GlobalFree(block);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class View : public test::ViewHost {
public:
    View() : ViewHost("ViewTestHost", hostProc, 400, 300) {}
    // The default id is format 4000 with the 0x8000 bit, which asks for identification and keeps
    // the format as the fallback. Notifications are cleared first, so afterwards the list holds
    // only what came from this open on.
    LRESULT open(const fs::path& path, WPARAM id = 0x8000 | 4000) const {
        notifications.clear();
        return send(TEVVWM_VIEWFILE, id, reinterpret_cast<LPARAM>(path.c_str()));
    }
};

bool contains(const std::vector<UINT>& v, UINT m) {
    return std::find(v.begin(), v.end(), m) != v.end();
}

class ViewWindow : public ::testing::Test {
protected:
    // The first test to get here loads the modules. Resetting the engine and its log before each
    // test keeps a behaviour set by an earlier one, even one that stopped at a failed assertion,
    // from leaking into the next.
    void SetUp() override {
        ASSERT_TRUE(modules().ready()) << ::dlerror();
        engineBehaves();
        engineLog().clear();
    }
};

// The open answers through four channels that have to agree: the message's result, the status
// pair, the notifications sent to the host and the state bits. TEVVWM_OPENDONE is expected on
// success and on failure, TEVVWM_VIEWCHANGED only when something is shown.
TEST_F(ViewWindow, OpensWithResultStatusAndNotifications) {
    struct Case {
        const char* what;
        std::string bytes;
        bool exists;
        LRESULT result;
        // The low and the high word of the status: first the general outcome, then the detail,
        // which is 0 when nothing went wrong.
        std::pair<unsigned, unsigned> status;
        bool viewChanged;
    };
    const Case cases[] = {
        {"plain text", "Hello from the view window\r\n", true, TEVVW_OPEN_OK, {4000, 0}, true},
        {"missing file", "", false, TEVVW_OPEN_CANNOT_OPEN, {4001, 5002}, false},
    };
    for (const Case& c : cases) {
        const View view;
        // The missing file is a path in the same folder that is never written.
        const fs::path path = c.exists ? modules().file("open.txt", c.bytes) : modules().dir() / "absent.txt";
        EXPECT_EQ(view.open(path), c.result) << c.what;
        EXPECT_EQ(view.status(), c.status) << c.what;
        EXPECT_EQ(contains(notifications, TEVVWM_VIEWCHANGED), c.viewChanged) << c.what;
        EXPECT_TRUE(contains(notifications, TEVVWM_OPENDONE)) << c.what;
        EXPECT_EQ((view.state() & TEVVW_STATE_ENGINE) != 0, c.result == TEVVW_OPEN_OK) << c.what;
    }
}

TEST_F(ViewWindow, EngineStartsAndCloseReleasesItAndForgetsThePath) {
    const View view;
    ASSERT_EQ(view.open(modules().file("start.txt", "Some text\r\n")), TEVVW_OPEN_OK);
    const std::vector<UINT> started(engineLog().begin(), engineLog().end());
    // The engine gets its font (1326) before its start (1325). Only the first three messages are
    // compared, since others may follow them in the log.
    const std::vector<UINT> expected = {1326, 1342, 1325};
    ASSERT_GE(started.size(), 3u);
    EXPECT_EQ(std::vector<UINT>(started.begin(), started.begin() + 3), expected);
    TevFileInfoRecord info{};
    // The record states its own size before it is sent.
    info.size = sizeof info;
    EXPECT_EQ(view.send(TEVVWM_GETFILEINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_STREQ(info.displayName, "start.txt");
    // Cleared after the open, so the TEVVWM_VIEWCHANGED found below can only come from the close.
    notifications.clear();
    view.send(TEVVWM_CLOSEFILE);
    EXPECT_TRUE(contains(engineLog(), 1328u));
    EXPECT_TRUE(contains(notifications, TEVVWM_VIEWCHANGED));
    EXPECT_EQ(view.state() & (TEVVW_STATE_ENGINE | TEVVW_STATE_FILE_OPEN | TEVVW_STATE_PATH_KEPT), 0u);
    // The same request that answered 1 with the name before now answers 0: the closed view no
    // longer has a file to describe.
    EXPECT_EQ(view.send(TEVVWM_GETFILEINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
}

// Each way the engine can fail during the open has to come out as a result and status of its own,
// with no engine and no open file left behind. The view is then used again, which shows that one
// failure does not spoil the next open.
TEST_F(ViewWindow, FailuresOfTheEngineAreReportedNotTakenForSuccess) {
    struct Case {
        const char* what;
        int throwCode;
        bool noInstance;
        LRESULT result;
        std::pair<unsigned, unsigned> status;
    };
    // Throw codes 2, 1 and 0 are raised from the engine's start message. The last row throws
    // nothing (-1); its failure comes from the instance size of 0 in the class query, which is why
    // its first status word is 4001 and not 4005.
    const Case cases[] = {
        {"corrupt file thrown", 2, false, TEVVW_OPEN_BAD_FILE, {4005, 5001}},
        {"no memory thrown", 1, false, TEVVW_OPEN_NO_CHUNKER, {4005, 5000}},
        {"engine throws 0", 0, false, TEVVW_OPEN_NO_MODULE, {4005, 5004}},
        {"no instance", -1, true, TEVVW_OPEN_NO_INSTANCE, {4001, 5000}},
    };
    for (const Case& c : cases) {
        // Set before the view opens the file, because both the class query and the start message
        // are sent during the open.
        engineBehaves(c.throwCode, c.noInstance);
        const View view;
        EXPECT_EQ(view.open(modules().file("fail.txt", "text\r\n")), c.result) << c.what;
        EXPECT_EQ(view.status(), c.status) << c.what;
        EXPECT_TRUE(contains(notifications, TEVVWM_OPENDONE)) << c.what;
        EXPECT_EQ(view.state() & (TEVVW_STATE_ENGINE | TEVVW_STATE_FILE_OPEN), 0u) << c.what;
        // The frame can catch again: the next open succeeds.
        engineBehaves();
        EXPECT_EQ(view.open(modules().file("fine.txt", "text\r\n")), TEVVW_OPEN_OK) << c.what;
    }
}

// Both views are open on the same file and are driven by one clock, so neither may starve the
// other: the loop ends early only when both have read to the end.
TEST_F(ViewWindow, TwoViewsReadAheadOnTheSharedTimerUntilTheEnd) {
    std::string big;
    // Each line is 37 fixed bytes and the number's digits, 162,890 bytes in all, so that the open
    // alone does not finish reading the file; the state checks below depend on that.
    for (int i = 0; i < 4000; ++i) big += "Line " + std::to_string(i) + " of a long file to read ahead.\r\n";
    const fs::path path = modules().file("big.txt", big);
    const View first, second;
    for (const View* v : {&first, &second}) {
        // The timer option is set before the open, so that the open leaves the rest of the file to
        // the timer.
        v->send(TEVVWM_SETOPTIONFLAGS, TEVVW_OPT_DEFAULT | TEVVW_OPT_TIMER_READ);
        ASSERT_EQ(v->open(path), TEVVW_OPEN_OK);
        EXPECT_TRUE(v->state() & TEVVW_STATE_TIMER);
        EXPECT_FALSE(v->state() & TEVVW_STATE_READ_TO_END);
    }
    // The two states are combined with a bitwise and, so the bit remains only when both views
    // carry it. The cap of 2000 ticks turns reading that never ends into a failed check below
    // instead of a hang.
    for (int tick = 0; tick < 2000 && !((first.state() & second.state()) & TEVVW_STATE_READ_TO_END); ++tick) {
        // Moving the clock makes the timer due; the pump then delivers the messages. Neither step
        // is enough without the other.
        testing::StepClock(80);
        testing::Pump();
    }
    EXPECT_TRUE(first.state() & TEVVW_STATE_READ_TO_END);
    EXPECT_TRUE(second.state() & TEVVW_STATE_READ_TO_END);
    EXPECT_TRUE(contains(engineLog(), 1329u)) << "the engine heard of the new chunks";
}

// Opened in binary mode so two PDFs can be compared byte for byte. A file that cannot be opened
// reads as an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Prints with the options given in a record and no dialog: the device and driver are the PDF
// printer, and the port is the path of the file to write. Answers 1 for a printed job and 0 for a
// failed one.
LRESULT printTo(const View& view, const fs::path& pdf) {
    TevPrintOptionsRecord o{};
    o.size = sizeof o;
    o.flags = TEVVW_PRINT_PRINTER;
    std::snprintf(o.device, sizeof o.device, "PDF");
    std::snprintf(o.driver, sizeof o.driver, "PDF");
    std::snprintf(o.port, sizeof o.port, "%s", pdf.c_str());
    return view.send(TEVVWM_PRINTOPTIONS, 0, reinterpret_cast<LPARAM>(&o));
}

// Three jobs in turn: one that succeeds, one that fails over an existing file and one that fails
// where no file was. The failed jobs may neither alter the old PDF nor leave a new one behind.
TEST_F(ViewWindow, PrintsIntoAPdfAndAFailedJobLeavesTheOldFile) {
    const View view;
    ASSERT_EQ(view.open(modules().file("print.txt", "Printed by the test engine\r\n")), TEVVW_OPEN_OK);
    const fs::path pdf = modules().dir() / "out.pdf";
    // Two pages, so that the text check below can find \"Page 2\" in the header line.
    engineBehaves(-1, false, false, 2);
    EXPECT_EQ(printTo(view, pdf), 1);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string printed = readAll(pdf);
    // The signature is checked on every machine. The text is checked only where pdftotext is
    // installed, since a PDF's text is not readable from its raw bytes in general.
    EXPECT_EQ(printed.rfind("%PDF", 0), 0u);
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        const std::string text = pdf.string() + ".txt";
        ASSERT_EQ(std::system(("pdftotext " + pdf.string() + " " + text).c_str()), 0);
        const std::string got = readAll(text);
        EXPECT_NE(got.find("Printed by the test engine"), std::string::npos) << got;
        EXPECT_NE(got.find("Page 2"), std::string::npos) << "the header line numbers the pages";
    }
    engineBehaves(-1, false, true);
    EXPECT_EQ(printTo(view, pdf), 0) << "a job the engine failed is not reported as printed";
    EXPECT_EQ(readAll(pdf), printed);
    const fs::path fresh = modules().dir() / "never.pdf";
    // The engine is still set to fail here, and this time there is no earlier output to preserve.
    EXPECT_EQ(printTo(view, fresh), 0);
    EXPECT_FALSE(fs::exists(fresh));
    engineBehaves();
    EXPECT_EQ(printTo(view, fresh), 1) << "the busy flag was put back";
}

// No view is made by the test: the exported function takes the source path, the PDF path and a
// buffer for the reason, and answers 1 or 0. The PDF of the first call is still there at the
// second, so that call is judged by its result and its reason, not by the file.
TEST_F(ViewWindow, HostCommandsPrintWithNoDisplay) {
    const auto print = modules().viewer<int (*)(const char*, const char*, char*, int)>("TevViewerPrint");
    ASSERT_TRUE(print);
    char why[256] = {};
    const fs::path pdf = modules().dir() / "command.pdf";
    EXPECT_EQ(print(modules().file("cmd.txt", "From the command\r\n").c_str(), pdf.c_str(), why, sizeof why), 1) << why;
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_EQ(print((modules().dir() / "absent.txt").c_str(), pdf.c_str(), why, sizeof why), 0);
    EXPECT_NE(std::string(why).find("could not open the file"), std::string::npos) << why;
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

using DialogFill = std::function<void(HWND)>;

// Each dialog that opens is saved as a picture and then filled in and closed by the step given for it.
void onDialogs(std::vector<DialogFill> steps, const std::string& pictures = "") {
    // The callback is stored and runs after this function has returned, so the queue and the
    // picture count are held by shared pointers rather than as locals. It also stays installed
    // until a test calls OnDialogShown(nullptr).
    auto queue = std::make_shared<std::vector<DialogFill>>(std::move(steps));
    auto count = std::make_shared<int>(0);
    testing::OnDialogShown([queue, count, pictures](HWND dialog) {
        // Pumping lets the dialog paint itself before its picture is taken. The pictures are
        // numbered from 0, so the prefix \"find\" gives find0.png and find1.png.
        if (!pictures.empty()) testing::Pump();
        if (!pictures.empty()) testing::SaveWindowImage(dialog, pictures + std::to_string((*count)++) + ".png");
        // A dialog that opens after the steps have run out is left as it is; nothing here closes
        // it.
        if (queue->empty()) return;
        // The step is taken off the queue before it runs, because it may itself make another
        // dialog open, and that one has to get the next step.
        const DialogFill step = queue->front();
        queue->erase(queue->begin());
        step(dialog);
    });
}

// Sends what a click on the button would send: the id in wParam, the control's handle in the low
// word of lParam and 0, the code of a click, in the high word.
void press(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                static_cast<LPARAM>(MAKELONG(GetDlgItem(dialog, id).value(), 0)));
}

// An empty string means that no pictures are wanted, and callers test for it before adding a file
// name.
std::string pictureDir() {
    const char* dir = std::getenv("VISTREL_DIALOG_PICTURES");
    return dir ? dir : "";
}

// Follows a choice in the dialog along its whole way: to the engine as a font message, into the
// store's file as a record, and into the defaults that a view made later starts from.
TEST_F(ViewWindow, DisplayOptionsReachTheEngineAndAreStored) {
    const View view;
    ASSERT_EQ(view.open(modules().file("options.txt", "Options\r\n")), TEVVW_OPEN_OK);
    // The open has already given the engine a font, so the log is cleared; a 1326 found later is
    // the dialog's.
    engineLog().clear();
    const auto chosen = modules().viewer<void (*)(char*, WORD*)>("TEVFontCombosGetSelection");
    ASSERT_TRUE(chosen);
    onDialogs({[chosen](HWND d) {
                  // Checks button 120 of the group 111 to 120, the one that comes back as the
                  // value 3 in the stored record.
                  CheckRadioButton(d, 111, 120, 120);
                  // The faces are owner-drawn items in name order: choose the one that reads back as wanted.
                  const LRESULT faces = SendDlgItemMessage(d, 112, CB_GETCOUNT, 0, 0);
                  char face[32] = {};
                  // The face read back after each selection ends the loop, which leaves the wanted
                  // item selected. If Courier New were absent, the last face would stay selected
                  // and the check of the record would fail.
                  for (LRESULT k = 0; k < faces && std::strcmp(face, "Courier New") != 0; ++k) {
                      SendDlgItemMessage(d, 112, CB_SETCURSEL, static_cast<WPARAM>(k), 0);
                      chosen(face, nullptr);
                  }
                  // CB_SETCURSEL sends no notification of its own, so the dialog has to be told of
                  // the new selection as if a user had made it.
                  SendMessage(d, WM_COMMAND, 112, MAKELONG(GetDlgItem(d, 112).value(), CBN_SELCHANGE));
                  // The size list starts at 4 and goes up by 1, so size 14 is item 14 - 4 = 10.
                  // The record is expected to hold 14, not the index.
                  SendDlgItemMessage(d, 114, CB_SETCURSEL, 14 - 4, 0);
                  press(d, 1);
              }},
              pictureDir().empty() ? "" : pictureDir() + "/display");
    // Command 100 behind the default menu base of 5000. The dialog runs within this send, so its
    // step is done when the send returns and the callback can be taken away.
    view.send(TEVVWM_DOCOMMAND, 5000 + 100);
    testing::OnDialogShown(nullptr);
    EXPECT_TRUE(contains(engineLog(), 1326u)) << "the engine is given the new display font";
    // What a restarted module reads: the record in the store's file.
    const HSTORE handle = CAOPENSTORE((modules().dir() / "KX70VW.CA").c_str());
    // Read through the store's own functions from the file on disk, so the check does not rest on
    // what the loaded module has in memory. Byte 2 is the choice for unknown files, the face
    // starts at byte 4 and the size is at byte 36.
    unsigned char record[90] = {};
    ASSERT_TRUE(UTREADRECORD(handle, "TEVVWOP", record, sizeof record));
    CACLOSESTORE(handle);
    EXPECT_EQ(record[2], 3) << "do not view unknown files";
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 4), "Courier New");
    EXPECT_EQ(record[36], 14);
    // A view made now starts from the new defaults: an unknown file is not shown.
    const View later;
    // Id 0 gives no fallback format, and the six bytes match no signature. With the default id of
    // open() the file would have a format to fall back on.
    EXPECT_EQ(later.open(modules().file("unknown.bin", std::string("\x01\x02\x03\x04\x05\x06", 6)), 0),
              TEVVW_OPEN_NO_FILTER);
    EXPECT_EQ(later.status(), (std::pair<unsigned, unsigned>{4004, 5010}));
}

// Two dialogs are opened in turn, with one step for each. The first fills the caller's record and
// goes on to search through the engine; the second is confirmed with no text, which has to count
// as a cancel (-1) and not as a search for nothing.
TEST_F(ViewWindow, FindDialogSearchesThroughTheEngineAndAnEmptyTextCancels) {
    const View view;
    ASSERT_EQ(view.open(modules().file("find.txt", "Find me\r\n")), TEVVW_OPEN_OK);
    TevSearchRecord record{};
    onDialogs({[](HWND d) {
                   SetDlgItemText(d, 103, "needle");
                   CheckDlgButton(d, 105, 1);
                   // The second of the two direction buttons, which arrives in the record as
                   // direction 2.
                   CheckRadioButton(d, 106, 107, 107);
                   press(d, 1);
               },
               [](HWND d) {
                   SetDlgItemText(d, 103, "");
                   press(d, 1);
               }},
              pictureDir().empty() ? "" : pictureDir() + "/find");
    engineLog().clear();
    // The record is filled for the host as well: \"needle\" with its length of 6, the case box as
    // 1 and the direction.
    EXPECT_EQ(view.send(TEVVWM_FINDDIALOG, 0, reinterpret_cast<LPARAM>(&record)), 0);
    EXPECT_TRUE(contains(engineLog(), static_cast<UINT>(TEVVWM_FIND)));
    EXPECT_STREQ(record.text, "needle");
    EXPECT_EQ(record.length, 6);
    EXPECT_EQ(record.matchCase, 1);
    EXPECT_EQ(record.direction, 2);
    EXPECT_EQ(view.send(TEVVWM_FINDDIALOG, 0, 0), -1);
    testing::OnDialogShown(nullptr);
}

TEST_F(ViewWindow, PrintOptionSpinsKeepMarginsInsideThePage) {
    const View view;
    ASSERT_EQ(view.open(modules().file("margins.txt", "Margins\r\n")), TEVVW_OPEN_OK);
    onDialogs({[](HWND d) {
                  const HWND top = GetDlgItem(d, 510), bottom = GetDlgItem(d, 511);
                  // In this message layout the high word of lParam holds the spin control's
                  // handle, by which the dialog tells the four margins apart. 200 steps are far
                  // more than a user would take, to press against the limit.
                  for (int i = 0; i < 200; ++i) SendMessage(d, WM_VSCROLL, SB_LINEUP, MAKELONG(0, top.value()));
                  for (int i = 0; i < 10; ++i) SendMessage(d, WM_VSCROLL, SB_LINEDOWN, MAKELONG(0, bottom.value()));
                  char text[32] = {};
                  GetDlgItemText(d, 506, text, sizeof text);
                  // The text is in inches: 360 twips of the 1440 in an inch are 0.25.
                  EXPECT_STREQ(text, "0.25in") << "a margin of 360 twips or less is not made smaller";
                  press(d, 1);
              }},
              pictureDir().empty() ? "" : pictureDir() + "/printoptions");
    // Cleared after the open so that a 1341 in the log can only have come from the dialog.
    engineLog().clear();
    view.send(TEVVWM_DOCOMMAND, 5000 + 200);
    testing::OnDialogShown(nullptr);
    EXPECT_TRUE(contains(engineLog(), 1341u)) << "the engine hears of the new printable area";
}

// The steps are used in the order the dialogs open, so they have to match the three sends below:
// print and printer selection are cancelled with button 2, and the information dialog is closed
// with its button 111.
TEST_F(ViewWindow, EveryDialogOpensAndCloses) {
    const View view;
    ASSERT_EQ(view.open(modules().file("dialogs.txt", "Dialogs\r\n")), TEVVW_OPEN_OK);
    const std::string pictures = pictureDir();
    onDialogs({[](HWND d) { press(d, 2); }, [](HWND d) { press(d, 2); }, [](HWND d) { press(d, 111); }},
              pictures.empty() ? "" : pictures + "/other");
    // With lParam 0 the print dialog is shown first. Elsewhere lParam 1 prints straight away on
    // the view's printer.
    EXPECT_EQ(view.send(TEVVWM_PRINTFILE, 0, 0), 0) << "the print dialog was cancelled";
    view.send(TEVVWM_SELECTPRINTER);
    view.send(TEVVWM_VIEWINFO);
    testing::OnDialogShown(nullptr);
}

// WIN.INI in a Windows directory of the test's own while it lives.
class WinIni {
public:
    // The variable is set for the whole process, so from here on each lookup of WIN.INI finds this
    // text. A second object made while the first lives writes over the same file, which the
    // printer test uses to take the device list away.
    explicit WinIni(const std::string& text) {
        fs::create_directories(modules().dir() / "config" / "vistrel");
        std::ofstream(modules().dir() / "config" / "vistrel" / "WIN.INI") << text;
        ::setenv("XDG_CONFIG_HOME", (modules().dir() / "config").c_str(), 1);
    }
    // Removing a folder that is already gone does nothing, so two objects alive at once can both
    // run this.
    ~WinIni() {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(modules().dir() / "config");
    }
};

// The entries of a list box from top to bottom, as they are shown; an entry has to fit into 300
// characters.
std::vector<std::string> listed(HWND dialog, int list) {
    std::vector<std::string> items;
    for (LRESULT i = 0; i < SendDlgItemMessage(dialog, list, LB_GETCOUNT, 0, 0); ++i) {
        char text[300] = {};
        SendDlgItemMessage(dialog, list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

// The printers come from the [devices] section, with one list entry for each port of a device.
// Choosing an entry has to change the printer of this view and the default for views made later,
// and without any device there is a message instead of a dialog.
TEST_F(ViewWindow, PrinterDialogListsEveryPortOfTheDevicesInWinIni) {
    const fs::path chosen = modules().dir() / "chosen.pdf";
    // Two devices and four ports: Laser has only the port None and gives no entry, PDF has the
    // ports PDF: and the chosen file and gives two.
    const WinIni ini("[windows]\ndevice=PDF,PDF,PDF:\n[devices]\nLaser=HPPCL,None\nPDF=PDF,PDF:," + chosen.string() +
                     "\n[ports]\nLPT1:=\n");
    const View view;
    ASSERT_EQ(view.open(modules().file("printers.txt", "Printers\r\n")), TEVVW_OPEN_OK);
    std::vector<std::string> shown;
    const std::string on = "PDF (PDF) on ";
    onDialogs({[&](HWND d) {
                  shown = listed(d, 100);
                  // Index 1 is the second port, the file path. Index 0 is the port that the device
                  // line already names as the default.
                  SendDlgItemMessage(d, 100, LB_SETCURSEL, 1, 0);
                  press(d, 1);
              }},
              pictureDir().empty() ? "" : pictureDir() + "/printers");
    view.send(TEVVWM_SELECTPRINTER);
    EXPECT_EQ(shown, (std::vector<std::string>{on + "PDF:", on + chosen.string()}))
        << "a port \"None\" is no printer, and a device with two ports is there twice";
    // Printed without a dialog, so the output can land in the chosen file only if the selection
    // was kept by the view.
    EXPECT_EQ(view.send(TEVVWM_PRINTFILE, 0, 1), 1);
    EXPECT_TRUE(fs::exists(chosen)) << "the chosen port is the view's printer";
    // Removed so that the file found after the next print must have been written by the second
    // view.
    fs::remove(chosen);
    {
        const View later;
        ASSERT_EQ(later.open(modules().file("later.txt", "Later\r\n")), TEVVW_OPEN_OK);
        EXPECT_EQ(later.send(TEVVWM_PRINTFILE, 0, 1), 1);
        EXPECT_TRUE(fs::exists(chosen)) << "and the printer of views made after";
    }

    // The same WIN.INI without its [devices] section; the default device line alone does not make
    // a list.
    const WinIni none("[windows]\ndevice=PDF,PDF,PDF:\n");
    std::string said;
    // The handler refers to a local string, so it is taken away again before the test ends. Its
    // answer of 0 is what the message box returns to the view.
    testing::OnMessageBox([&](const std::string& text, const std::string&) {
        said = text;
        return 0;
    });
    // The steps of the first part are replaced by none.
    onDialogs({});
    EXPECT_EQ(view.send(TEVVWM_SELECTPRINTER), 0);
    EXPECT_EQ(said, "There are no printers listed in WIN.INI");
    testing::OnMessageBox(nullptr);
    testing::OnDialogShown(nullptr);
}

// The dialog lines were recorded when the module folder was built, at the first use of modules(),
// so the check holds wherever in the run this test comes. Exactly one window may have been shown,
// and the open shows that the lists it announced can be used.
TEST_F(ViewWindow, FirstStartShowsTheFilterListsBeingBuilt) {
    EXPECT_EQ(modules().firstStartDialogs(), std::vector<std::string>{"Generating filter list for instant restart"});
    const View view;
    EXPECT_EQ(view.open(modules().file("served.txt", "Served\r\n")), TEVVW_OPEN_OK) << "and the lists were built";
}

// The dialog is examined while it is open and the findings are kept in locals; they are checked
// after it has closed, because only then is the line height measured.
TEST_F(ViewWindow, ViewInfoListsEachFilterWithALineForEveryFormat) {
    const View view;
    std::vector<int> heights;
    std::string described, group;
    std::size_t rebuiltCount = 0;
    onDialogs({[&](HWND d) {
                  const HWND list = GetDlgItem(d, 116);
                  for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
                      RECT r{};
                      // The items differ in height, so each one's rectangle is asked for
                      // separately.
                      SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
                      heights.push_back(r.bottom - r.top);
                  }
                  SendMessage(list, LB_SETCURSEL, 0, 0);
                  // LB_SETCURSEL does not notify the dialog, so the notice is sent by hand; it
                  // makes the dialog write the description of the filter into control 117.
                  SendMessage(d, WM_COMMAND, 116, static_cast<LPARAM>(MAKELONG(list.value(), LBN_SELCHANGE)));
                  char text[300] = {};
                  GetDlgItemText(d, 117, text, sizeof text);
                  described = text;
                  if (!pictureDir().empty()) {
                      testing::Pump();
                      testing::SaveWindowImage(d, pictureDir() + "/viewinfo-selected.png");
                  }
                  press(d, 115);
                  // Counted again after the rebuild button 115, through the same list window.
                  rebuiltCount = static_cast<std::size_t>(SendMessage(list, LB_GETCOUNT, 0, 0));
                  GetDlgItemText(d, 112, text, sizeof text);
                  group = text;
                  press(d, 111);
              }},
              pictureDir().empty() ? "" : pictureDir() + "/viewinfo");
    view.send(TEVVWM_VIEWINFO);
    testing::OnDialogShown(nullptr);
    // Each item is a line in the list's font for the filter's name and one for every format it serves.
    const HFONT font = CreateFont(8, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    // Measures the font at the screen's resolution; the height in the dialog depends on the same
    // metrics. The old font goes back into the context before the new one is deleted.
    const HDC dc = GetDC(view.window());
    const HFONT old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(view.window(), dc);
    DeleteObject(font);
    ASSERT_GT(tm.tmHeight, 0);
    ASSERT_GE(heights.size(), 2u);
    for (int h : heights) {
        // An item is 4 pixels plus one line for each text. With a line height of 13, say, a filter
        // of two formats has 3 lines and is 4 + 39 = 43 high: 39 divides by 13 without a rest and
        // gives 3, above the least of 2.
        EXPECT_EQ((h - 4) % tm.tmHeight, 0) << h;
        EXPECT_GE((h - 4) / tm.tmHeight, 2) << h << ": the name and at least one format";
    }
    EXPECT_LT(*std::min_element(heights.begin(), heights.end()), *std::max_element(heights.begin(), heights.end()))
        << "a filter that serves more formats has a taller item";
    EXPECT_EQ(described.rfind("[Spec Level ", 0), 0u) << described;
    EXPECT_EQ(rebuiltCount, heights.size()) << "Rebuild All lists the same filters again";
    EXPECT_EQ(group, "Extended Information");
}

TEST_F(ViewWindow, OrdinalsGiveTheWindowProceduresAndTheSleepAndWakePair) {
    // The module is loaded already, so this adds a reference, which FreeLibrary gives back at the
    // end; the view window itself stays loaded.
    const HINSTANCE viewer = LoadLibrary((modules().dir() / "KX70VW.DLL").string());
    ASSERT_TRUE(viewer);
    using WakeSleep = void (*)(HGLOBAL);
    // The WORD argument picks the lookup by number rather than by name.
    const auto sleep = ProcAs<WakeSleep>(GetProcAddress(viewer, WORD{12}));
    const auto wake = ProcAs<WakeSleep>(GetProcAddress(viewer, WORD{13}));
    ASSERT_TRUE(sleep && wake);
    for (WORD procedure : {1, 3, 14, 16}) EXPECT_TRUE(GetProcAddress(viewer, procedure)) << procedure;
    // Unlike the others this one is called, with 0, and has to answer 1. The next line checks that
    // a number in between that is not exported gives null.
    EXPECT_EQ(ProcAs<int (*)(int)>(GetProcAddress(viewer, WORD{999}))(0), 1);
    EXPECT_FALSE(GetProcAddress(viewer, WORD{4}));

    const View view;
    ASSERT_EQ(view.open(modules().file("ordinals.txt", "Ordinals\r\n")), TEVVW_OPEN_OK);
    const HGLOBAL block{static_cast<WORD>(view.send(TEVVWM_GETFILTERBLOCK) & 0xFFFF)};
    // Locks the block anew at each call and lets go at the end of the expression, so no lock is
    // held while the file is put to sleep or woken.
    const auto fileOpen = [&] { return GlobalLockGuard<FilterBlock>(block)->fileOpen; };
    // Sleeping closes the viewed file and waking opens it again; fileOpen in the filter block
    // shows which of the two holds. The file has to be awake again before the view closes it in
    // the usual way.
    sleep(block);
    EXPECT_EQ(fileOpen(), 0);
    wake(block);
    EXPECT_EQ(fileOpen(), 1);
    FreeLibrary(viewer);
}

TEST_F(ViewWindow, TheNoFileWindowShowsTheHostsLogoCentredInTheWindowsColours) {
    // 16 x 8 pixels of 0 bits (the text colour) but for a column of 1 bits (the background) at the left.
    static const BYTE bits[16] = {0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0};
    // Two bytes make a row of 16 pixels, and 0x80 sets only the leftmost one, so the 16 bytes are
    // 8 rows with the same single column.
    static const BitmapEntry logo[] = {{101, 16, 8, bits}};
    // No module stands behind this handle. It only has to be the same in the registration and in
    // TEVVWM_SETLOGO.
    const HINSTANCE host{0x77};
    RegisterBitmaps(host, logo);
    const View view;
    ShowWindow(GetParent(view.window()), SW_SHOW);
    const HWND display{static_cast<WORD>(view.send(TEVVWM_GETFILTERBLOCK) >> 16)};
    RECT client;
    GetClientRect(display, &client);
    // The logo's expected corner, from the client size as it is: in a client area 400 wide it
    // would start at (400 - 16) / 2 = 192. All pixels below are sampled relative to it.
    const int left = (client.right - 16) / 2, top = (client.bottom - 8) / 2;
    testing::Pump();
    EXPECT_EQ(testing::PixelAt(display, left + 8, top + 4), GetSysColor(COLOR_WINDOW)) << "no logo, nothing drawn";

    // The low word is the bitmap's id and the high word the instance it was registered for. The
    // repaint is asked for separately.
    view.send(TEVVWM_SETLOGO, 0, MAKELONG(101, host.value()));
    InvalidateRect(display, nullptr, 1);
    testing::Pump();
    EXPECT_EQ(testing::PixelAt(display, left + 8, top + 4), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(testing::PixelAt(display, left, top + 4), GetSysColor(COLOR_WINDOW)) << "1 bits take the background";
    EXPECT_EQ(testing::PixelAt(display, left + 16, top + 4), GetSysColor(COLOR_WINDOW)) << "the logo ends there";
    // Taken before the focus arrives, so that the next checks compare the pixel with itself
    // instead of assuming a colour for the focus rectangle.
    const COLORREF besideBefore = testing::PixelAt(display, left - 3, top - 3);
    SetFocus(display);
    testing::Pump();
    EXPECT_NE(testing::PixelAt(display, left - 3, top - 3), besideBefore) << "a focus rectangle 3 pixels outside";
    SetFocus(view.window());
    testing::Pump();
    EXPECT_EQ(testing::PixelAt(display, left - 3, top - 3), besideBefore) << "and gone with the focus";
    if (!pictureDir().empty()) testing::SaveWindowImage(display, pictureDir() + "/logo.png");
}

// Walks through all three sections and back. The status has to follow the section shown in both
// directions, so an empty section may not leave its status behind on one that has data.
TEST_F(ViewWindow, ASectionWithDataClearsTheEmptyStatusOfTheSectionBefore) {
    // The script filter serves the picture id too: a section of text, one with nothing, one of text.
    const View view;
    view.send(TEVVWM_SETOPTIONFLAGS, TEVVW_OPT_DEFAULT | TEVVW_OPT_TIMER_READ);
    ShowWindow(GetParent(view.window()), SW_SHOW);
    // Three sections, the second of which ends without any content.
    const fs::path path = modules().file("sections.scr",
                                         "VSCRIPT\nsection 0\nname First\nread\npara One\neos\n"
                                         "section 0\nname Empty\nread\neos\n"
                                         "section 0\nname Third\nread\npara Three\neof\n");
    ASSERT_EQ(view.open(path, 0x8000 | 1500), TEVVW_OPEN_OK);
    // The later sections are known only once the reader has come to them, so reading goes on to
    // the end before the section buttons are used.
    for (int tick = 0; tick < 200 && !(view.state() & TEVVW_STATE_READ_TO_END); ++tick) {
        testing::StepClock(80);
        testing::Pump();
    }
    ASSERT_TRUE(view.state() & TEVVW_STATE_SECTION_BAR) << "more sections were read";
    RECT client;
    GetClientRect(view.window(), &client);
    // The section bar is as high as a horizontal scroll bar and lies along the bottom edge, so y
    // is the middle of its height.
    const int h = GetSystemMetrics(SM_CYHSCROLL), y = client.bottom - h / 2;
    // Sent straight to the view window, so no real pointer is involved. The status is read when
    // the button has been released, as that completes the press.
    const auto press = [&](int x) {
        SendMessage(view.window(), WM_LBUTTONDOWN, 0, MAKELONG(x, y));
        SendMessage(view.window(), WM_LBUTTONUP, 0, MAKELONG(x, y));
        return view.status();
    };
    // Both buttons are squares of side h with one pixel between them. With h = 17 the first has
    // its middle at 8, and the second starts at 18 and has its middle at 26.
    const int previous = h / 2, next = h + 1 + h / 2;
    const std::pair<unsigned, unsigned> ok{4000, 0}, empty{4002, 5008};
    EXPECT_EQ(press(next), empty);
    EXPECT_EQ(press(next), ok) << "a section with data and an engine clears the empty status";
    EXPECT_TRUE(view.state() & TEVVW_STATE_ENGINE);
    EXPECT_EQ(press(previous), empty);
    EXPECT_EQ(press(previous), ok);
}

// An empty first section starts no engine, yet the open counts as successful and only the status
// tells of it. Reading must not stop there, or the second section could never be reached.
TEST_F(ViewWindow, SectionsBehindAnEmptyFirstOneAreReadAndShown) {
    const View view;
    view.send(TEVVWM_SETOPTIONFLAGS, TEVVW_OPT_DEFAULT | TEVVW_OPT_TIMER_READ);
    ShowWindow(GetParent(view.window()), SW_SHOW);
    const fs::path path = modules().file("empty-first.scr",
                                         "VSCRIPT\nsection 0\nname Empty\nread\neos\n"
                                         "section 0\nname Text\nread\npara Two\neof\n");
    ASSERT_EQ(view.open(path, 0x8000 | 1500), TEVVW_OPEN_OK);
    EXPECT_EQ(view.status(), (std::pair<unsigned, unsigned>{4002, 5008}));
    for (int tick = 0; tick < 200 && !(view.state() & TEVVW_STATE_READ_TO_END); ++tick) {
        testing::StepClock(80);
        testing::Pump();
    }
    ASSERT_TRUE(view.state() & TEVVW_STATE_READ_TO_END) << "reading went on behind the empty section";
    ASSERT_TRUE(view.state() & TEVVW_STATE_SECTION_BAR);
    RECT client;
    GetClientRect(view.window(), &client);
    // The middle of the second button of the section bar, which leads to the next section.
    const int h = GetSystemMetrics(SM_CYHSCROLL), y = client.bottom - h / 2, next = h + 1 + h / 2;
    SendMessage(view.window(), WM_LBUTTONDOWN, 0, MAKELONG(next, y));
    SendMessage(view.window(), WM_LBUTTONUP, 0, MAKELONG(next, y));
    EXPECT_EQ(view.status(), (std::pair<unsigned, unsigned>{4000, 0}));
    EXPECT_TRUE(view.state() & TEVVW_STATE_ENGINE) << "the second section is shown";
}

// Run in a process of its own, in which no view window was loaded before.
void startRedirected() {
    // Each failed step ends the process with a code of its own, 2 to 5, so the exit code tells how
    // far it came. The hook has to be loaded before the view window, which asks it at its own
    // start.
    const HINSTANCE hook = LoadLibrary(std::string(VISTREL_TEST_MODULE_DIR) + "/KX3QX.DLL");
    if (!hook) std::exit(2);
    if (!::dlopen((std::string(VISTREL_MODULE_DIR) + "/KX70VW.DLL").c_str(), RTLD_NOW | RTLD_GLOBAL)) std::exit(3);
    // Exactly one question is expected: 1 is the count the hook reports after the view window was
    // loaded.
    if (ProcAs<int (*)()>(GetProcAddress(hook, "RedirectAsked"))() != 1) std::exit(4);
    WNDCLASS c;
    // GetClassInfo must not find the view's class, since a view window whose place was taken
    // registers none.
    if (GetClassInfo(HINSTANCE{}, TEVVW_VIEW_CLASS, &c)) std::exit(5);
    std::exit(0);
}

// A plain TEST and not the fixture, whose SetUp would load the view window into the process first.
TEST(ViewWindowRedirect, AModuleThatTakesTheViewersPlaceLeavesItWithoutClasses) {
    // This style runs the test program anew for the child instead of only forking it, so the
    // modules loaded by earlier tests are not there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startRedirected(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// With the extra flags only the print options remain, and that single command stands in the menu
// itself. Without them the menu holds one entry named Options instead. Both menus thus have one
// item, and the text tells them apart.
TEST_F(ViewWindow, PopupMenuHoldsTheAllowedOptionCommands) {
    struct Case {
        WPARAM flags;
        int items;
        const char* first;
    };
    const Case cases[] = {
        {TEVVW_OPT_DEFAULT | TEVVW_OPT_POPUP_OPTIONS | 0x0208, 1, "&Print Options..."},
        {TEVVW_OPT_DEFAULT | TEVVW_OPT_POPUP_OPTIONS, 1, "Options"},
    };
    for (const Case& c : cases) {
        const View view;
        // Set before the open, because the menu is asked for as soon as the engine is there.
        view.send(TEVVWM_SETOPTIONFLAGS, c.flags);
        ASSERT_EQ(view.open(modules().file("menu.txt", "Menu\r\n")), TEVVW_OPEN_OK);
        TevEngineInfoRecord info{};
        view.send(TEVVWM_GETENGINEINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_STREQ(info.name, "Test text");
        EXPECT_EQ(info.viewType, 3u) << "a document";
        // The menu belongs to the view; the handle is only borrowed to look at its items.
        const HMENU menu{info.popupMenu};
        ASSERT_TRUE(menu) << c.flags;
        EXPECT_EQ(GetMenuItemCount(menu), c.items) << c.flags;
        char text[64] = {};
        GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, c.first) << c.flags;
        EXPECT_TRUE(view.state() & TEVVW_STATE_POPUP_ITEMS);
    }
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// 4000 lines of 45 bytes and the digits of their numbers, 194,890 bytes in all, too much to be
// read to the end while the file is opened.
std::string longText() {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "Line " + std::to_string(i) + " of a file that is read in many steps.\r\n";
    return text;
}

// With this option the file is closed between reads and opened again by its path for the next one,
// so another file may have taken its place meanwhile. The view must notice that and end, not go on
// reading from the new file.
TEST_F(ViewWindow, AFileGoneWhileAsleepEndsTheViewWithItsStatus) {
    const View view;
    view.send(TEVVWM_SETOPTIONFLAGS, TEVVW_OPT_DEFAULT | TEVVW_OPT_SLEEP_AND_WAKE);
    const fs::path path = modules().file("asleep.txt", longText());
    ASSERT_EQ(view.open(path), TEVVW_OPEN_OK);
    // The message stands in for a tick of the shared timer and makes the view read on; the first
    // one finds the file unchanged.
    view.send(TEVVWM_BACKGROUNDTICK);
    EXPECT_EQ(view.status(), (std::pair<unsigned, unsigned>{4000, 0})) << "waking the file it slept on";
    fs::remove(path);
    // The path exists again and can be opened, but what is there is not the file the view fell
    // asleep on.
    modules().file("asleep.txt", "another file now\r\n");
    view.send(TEVVWM_BACKGROUNDTICK);
    EXPECT_EQ(view.status(), (std::pair<unsigned, unsigned>{4005, 5012}));
    EXPECT_EQ(view.state() & (TEVVW_STATE_ENGINE | TEVVW_STATE_FILE_OPEN | TEVVW_STATE_FILTER_OPEN), 0u);
}

// The host hands over a path, a fallback format, a name to show and the wish to delete the file.
// The shown name replaces only the display name, while the path is still reported in full.
TEST_F(ViewWindow, ViewFileRecordNamesTheViewAndDeletesTheFileAtClose) {
    const View view;
    TevViewFileRecord record{};
    record.size = sizeof record;
    const fs::path path = modules().file("temporary.txt", "Delete me at close\r\n");
    std::snprintf(record.path, sizeof record.path, "%s", path.c_str());
    record.formatId = 0x8000 | 4000;
    std::snprintf(record.displayName, sizeof record.displayName, "Shown name");
    // Without this mark the name in the record would not be asked for.
    record.useDisplayName = 1;
    record.deleteAtClose = 1;
    ASSERT_EQ(view.send(TEVVWM_VIEWFILERECORD, 0, reinterpret_cast<LPARAM>(&record)), TEVVW_OPEN_OK);
    TevFileInfoRecord info{};
    info.size = sizeof info;
    ASSERT_EQ(view.send(TEVVWM_GETFILEINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_STREQ(info.displayName, "Shown name");
    EXPECT_EQ(std::string(info.path), path.string()) << "the whole path";
    view.send(TEVVWM_CLOSEFILE);
    EXPECT_FALSE(fs::exists(path));
    // A file that could not be opened is not deleted by the close.
    const fs::path kept = modules().file("kept.txt", "kept");
    // Taking all permissions away makes the open fail although the file exists.
    fs::permissions(kept, fs::perms::none);
    std::snprintf(record.path, sizeof record.path, "%s", kept.c_str());
    // Permission bits do not stop root, for whom the open would succeed, so the check is left out
    // there.
    if (::geteuid() != 0) {
        // The record still carries deleteAtClose from the first open, which is what gives the
        // check below its meaning.
        EXPECT_EQ(view.send(TEVVWM_VIEWFILERECORD, 0, reinterpret_cast<LPARAM>(&record)), TEVVW_OPEN_CANNOT_OPEN);
        view.send(TEVVWM_CLOSEFILE);
        EXPECT_TRUE(fs::exists(kept));
    }
    // The permissions are given back whether or not the check ran.
    fs::permissions(kept, fs::perms::owner_all);
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// Seven scans and a last one make up the 8 rows that the bitmap line announces.
constexpr char kPictureScript[] = "VSCRIPT\nsection 4\nbitmap 8 8 1 4\nread\n7*scan 255 1\nlastscan 255 1\n";

// Describes a picture kept in a file of its own rather than in the viewed document, to be drawn
// into a rectangle of 40 x 30 at (20, 20). The object id is the key under which a rendered picture
// is kept, so a test that wants a new rendering has to give a new id.
EmbeddedObjectRecord linkedPicture(HDC dc, const std::string& name, DWORD id, WORD format = 1500) {
    EmbeddedObjectRecord r{};
    r.dc = dc;
    r.dest = RECT{20, 20, 60, 50};
    r.object.kind = kGraphicPicture;
    r.object.formatId = format;
    r.object.inOtherFile = 1;
    std::snprintf(r.object.fileName, sizeof r.object.fileName, "%s", name.c_str());
    r.objectId = id;
    return r;
}

// The counters run on for as long as the engine is loaded, so callers take a reading before and
// compare differences.
std::pair<int, int> pictureCounts() {
    int printed = 0, cached = 0;
    modules().pictureEngine<void (*)(int*, int*)>("TestPictureCounts")(&printed, &cached);
    return {printed, cached};
}

// Message 1431 asks the view to draw an embedded picture. On the screen the picture is turned into
// a bitmap once and reused; on a printer it is rendered anew at each request. The engine's two
// counters show which way was taken.
TEST_F(ViewWindow, PicturesAreRenderedOnceForTheScreenAndAgainForThePrinter) {
    const View view;
    ASSERT_EQ(view.open(modules().file("withpicture.txt", "A document with a picture\r\n")), TEVVW_OPEN_OK);
    modules().file("picture.scr", kPictureScript);
    const HWND display =
        GetWindow(view.window(), GW_CHILD) ? HWND{static_cast<WORD>(view.send(TEVVWM_GETFILTERBLOCK) >> 16)} : HWND{};
    ASSERT_TRUE(IsWindow(display));
    ShowWindow(GetParent(view.window()), SW_SHOW);
    testing::Pump();  // the display child is painted before the pictures go onto it
    RECT client;
    GetClientRect(display, &client);
    // The rectangles drawn into below reach to x = 200 and have to lie inside the client area for
    // their pixels to be read.
    ASSERT_GT(client.right, 200);
    const HDC dc = GetDC(display);
    // A stored name with a drive and backslashes is looked up by its last component beside the document.
    EmbeddedObjectRecord r = linkedPicture(dc, "C:\\PICTURES\\picture.scr", 7);
    const auto before = pictureCounts();
    // Asked for twice with the same id: the second request has to be served from the bitmap kept
    // by the first.
    view.send(1431, 0, reinterpret_cast<LPARAM>(&r));
    view.send(1431, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(pictureCounts().second, before.second + 1) << "the bitmap is made once and kept";
    // (40, 35) is the middle of the rectangle from (20, 20) to (60, 50).
    EXPECT_EQ(testing::PixelAt(display, 40, 35), RGB(255, 0, 0));
    // A picture that is not one, and a picture whose engine throws, are the placeholder; the view goes on.
    EmbeddedObjectRecord text = linkedPicture(dc, "withpicture.txt", 8, 0);
    text.dest = RECT{100, 20, 140, 50};
    view.send(1431, 0, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(testing::PixelAt(display, 130, 30), RGB(192, 192, 192));
    // The engine throws until it is told otherwise, so it is reset right after the one request.
    modules().pictureEngine<void (*)(int)>("TestPictureThrows")(2);
    // Same file as the first picture but a new id. Under id 7 the kept bitmap would be drawn and
    // the engine would not be asked at all.
    EmbeddedObjectRecord throwing = linkedPicture(dc, "picture.scr", 9);
    throwing.dest = RECT{160, 20, 200, 50};
    view.send(1431, 0, reinterpret_cast<LPARAM>(&throwing));
    modules().pictureEngine<void (*)(int)>("TestPictureThrows")(-1);
    EXPECT_EQ(testing::PixelAt(display, 190, 30), RGB(192, 192, 192));
    EXPECT_EQ(view.status(), (std::pair<unsigned, unsigned>{4000, 0})) << "a picture's throw does not end the view";
    EXPECT_TRUE(view.state() & TEVVW_STATE_ENGINE);
    ReleaseDC(display, dc);
    // On a printer the picture is rendered straight into its context each time, never from the cache.
    const fs::path pdf = modules().dir() / "picture.pdf";
    // The PDF printer's context, with the path in the place of the port.
    const HDC printer = CreateDC("PDF", "PDF", pdf.c_str(), nullptr);
    ASSERT_TRUE(printer);
    const char job[] = "pictures";
    // The length counts the characters of the job name without the terminator, 8 for \"pictures\".
    Escape(printer, STARTDOC, sizeof job - 1, job, nullptr);
    RECT band;
    // Output belongs to a band, so the first one is fetched before anything is drawn; the band
    // fetched after the pictures lets the page go on to its end before the job is closed.
    Escape(printer, NEXTBAND, 0, nullptr, &band);
    EmbeddedObjectRecord printed = linkedPicture(printer, "picture.scr", 10);
    const int printedBefore = pictureCounts().first;
    view.send(1431, 0, reinterpret_cast<LPARAM>(&printed));
    view.send(1431, 0, reinterpret_cast<LPARAM>(&printed));
    EXPECT_EQ(pictureCounts().first, printedBefore + 2);
    Escape(printer, NEXTBAND, 0, nullptr, &band);
    Escape(printer, ENDDOC, 0, nullptr, nullptr);
    DeleteDC(printer);
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// Two views share the engine, and its options are written when the last of them goes. The record
// is stored under the engine's display name.
TEST_F(ViewWindow, EngineOptionsAreSavedWhenTheLastViewLetsGoAndReadAtTheNextLoad) {
    // A reference into the engine module. It stays valid after the views are gone because
    // modules() holds a handle of its own to the library.
    std::string& options = *modules().engine<std::string* (*)()>("TestEngineOptions")();
    {
        // The inner block ends both views, and with them the last use of the engine, before the
        // store is read.
        const View first, second;
        ASSERT_EQ(first.open(modules().file("a.txt", "a\r\n")), TEVVW_OPEN_OK);
        ASSERT_EQ(second.open(modules().file("b.txt", "b\r\n")), TEVVW_OPEN_OK);
        // Changed behind the view's back while both views are alive, so the new value can reach
        // the store only by way of the engine's save message.
        options = "changed";
    }
    const HSTORE store = CAOPENSTORE((modules().dir() / "KX70VW.CA").c_str());
    char block[16] = {};
    ASSERT_TRUE(UTREADRECORD(store, "Test text", block, sizeof block));
    CACLOSESTORE(store);
    EXPECT_STREQ(block, "changed");
    // Put back in memory, so that \"changed\" at the end can only have been read from the store.
    options = "defaults";
    const View later;
    ASSERT_EQ(later.open(modules().file("c.txt", "c\r\n")), TEVVW_OPEN_OK);
    EXPECT_EQ(options, "changed") << "the engine is given its stored options when it is loaded again";
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// Message 1432 activates a picture. The view copies its bytes out of the viewed file into a file
// for the host and tells the host with 2133.
TEST_F(ViewWindow, AnActivatedPictureIsHandedToTheHostAsAFile) {
    const View view;
    const std::string document = "Text, then a picture's bytes:" + std::string(kPictureScript);
    ASSERT_EQ(view.open(modules().file("embeds.txt", document)), TEVVW_OPEN_OK);
    EmbeddedObjectRecord r{};
    r.object.kind = kGraphicPicture;
    r.object.formatId = 1500;
    // The length of the text before the script: the colon is character 29, counted from 1, so the
    // picture starts at offset 29.
    r.object.dataOffset = 29;
    r.object.dataLength = static_cast<DWORD>(std::strlen(kPictureScript));
    notifications.clear();
    view.send(1432, 0, reinterpret_cast<LPARAM>(&r));
    view.send(1432, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(std::count(notifications.begin(), notifications.end(), 2133u), 2) << "each activation makes a copy";
    // A length past the end of the viewed file makes no copy.
    r.object.dataLength = 1u << 30;
    notifications.clear();
    view.send(1432, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_FALSE(contains(notifications, 2133u));
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

TEST_F(ViewWindow, AFileThatCannotBeShownGetsItsStatusInTheWindow) {
    const View view;
    ShowWindow(GetParent(view.window()), SW_SHOW);
    EXPECT_EQ(view.open(modules().dir() / "nowhere.txt"), TEVVW_OPEN_CANNOT_OPEN);
    testing::Pump();
    const HWND display{static_cast<WORD>(view.send(TEVVWM_GETFILTERBLOCK) >> 16)};
    bool red = false;
    // Looks for any red pixel in the top 60 rows, since the exact place of the letters depends on
    // the font.
    for (int y = 0; y < 60 && !red; ++y)
        for (int x = 0; x < 380 && !red; ++x) {
            const COLORREF c = testing::PixelAt(display, x, y);
            // The lowest byte of a colour is red and the next one green. A strong red with little
            // green also rules out the white of the background.
            red = (c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 100;  // the text's edges are blended
        }
    EXPECT_TRUE(red) << "the status text is drawn in red";
    if (!pictureDir().empty()) testing::SaveWindowImage(display, pictureDir() + "/status.png");
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// First the answers of an empty view, which have to be plain zeros and empty names rather than
// leftovers, then those of a view with a file, and last the requests that the view only passes on
// to the engine.
TEST_F(ViewWindow, HostMessagesWithNoFileAndWithOne) {
    const View view;
    EXPECT_EQ(view.send(TEVVWM_CANCOPY), 0) << "no file";
    TevEngineInfoRecord info{};
    EXPECT_EQ(view.send(TEVVWM_GETENGINEINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.viewType, 1u);
    EXPECT_EQ(info.popupMenu, 0);
    EXPECT_EQ(info.flagsA, 0u);
    EXPECT_STREQ(info.name, "");
    // Only the low word is the filter block. The high word holds the display window, which exists
    // even without a file.
    EXPECT_EQ(view.send(TEVVWM_GETFILTERBLOCK) & 0xFFFF, 0);
    EXPECT_EQ(view.send(TEVVWM_GETOPTIONFLAGS), TEVVW_OPT_DEFAULT);
    // Instance 7 in the high word and bitmap id 0x65 = 101 in the low word. The value has to come
    // back as it was given, though no such bitmap is registered.
    view.send(TEVVWM_SETLOGO, 0, 0x00070065);
    EXPECT_EQ(view.send(TEVVWM_GETLOGO), 0x00070065);
    EXPECT_EQ(view.send(2027, 9), 0);
    EXPECT_EQ(view.send(2058), 0);
    EXPECT_EQ(view.send(TEVVWM_PRINTFILE, 0, 1), 0) << "nothing to print";

    ASSERT_EQ(view.open(modules().file("messages.txt", "Messages\r\n")), TEVVW_OPEN_OK);
    const unsigned state = view.state();
    for (unsigned bit : {TEVVW_STATE_DOCUMENT, TEVVW_STATE_FILE_OPEN, TEVVW_STATE_FILTER_OPEN, TEVVW_STATE_CHUNKER,
                         TEVVW_STATE_ENGINE, TEVVW_STATE_PATH_KEPT})
        EXPECT_TRUE(state & bit) << bit;
    EXPECT_NE(view.send(TEVVWM_GETFILTERBLOCK) & 0xFFFF, 0);
    EXPECT_EQ(view.send(TEVVWM_CANCOPY), 0) << "the engine can copy, but nothing is selected";
    // The engine reports here that something is selected. Copying needs both this and the engine's
    // own ability to copy, which the test engine announces in its class answers.
    view.send(TEVVWM_SELECTIONCHANGED, 1);
    EXPECT_EQ(view.send(TEVVWM_CANCOPY), 1);
    engineLog().clear();
    TevFontRecord font{};
    font.height = -16;
    font.weight = 400;
    std::snprintf(font.face, sizeof font.face, "Times New Roman");
    // The host's font message is not passed on under its own number: the view turns it into 1326
    // for the engine.
    view.send(TEVVWM_SETFONT, 0, reinterpret_cast<LPARAM>(&font));
    for (UINT forwarded : {2028u, 2039u, 2040u, 2042u, 2052u, 2054u, 2066u, 2067u, 2068u}) view.send(forwarded);
    const std::vector<UINT> expected = {1326, 2028, 2039, 2040, 2042, 2052, 2054, 2066, 2067, 2068};
    // The whole log is compared, so each request has to arrive once, in order, with nothing in
    // between. No messages are pumped here, which keeps paint messages out.
    EXPECT_EQ(engineLog(), expected) << "the font, then each request passed to the engine";
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// The gesture is open even to a view that failed to open its file. It needs the second button's
// double click to come while the first button is still down.
TEST_F(ViewWindow, BothButtonsDoubleClickedTogetherAskForTheViewInfoDialog) {
    const View view;
    ASSERT_EQ(view.open(modules().dir() / "none.txt"), TEVVW_OPEN_CANNOT_OPEN);
    const HWND display{static_cast<WORD>(view.send(TEVVWM_GETFILTERBLOCK) >> 16)};
    int shown = 0;
    // The dialog is counted and ended at once. The handler refers to a local counter and is
    // therefore removed before the test ends.
    testing::OnDialogShown([&](HWND d) {
        ++shown;
        EndDialog(d, 1);
    });
    // The release ends the first attempt, so nothing of it may count towards the gesture that
    // follows.
    for (UINT m : {WM_LBUTTONDBLCLK, WM_LBUTTONUP}) SendMessage(display, m, 0, 0);
    testing::Pump();
    EXPECT_EQ(shown, 0) << "one button alone is no gesture";
    for (UINT m : {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONUP}) SendMessage(display, m, 0, 0);
    // The dialog is asked for by a posted message, so the count is right only after the pump.
    testing::Pump();
    EXPECT_EQ(shown, 1);
    testing::OnDialogShown(nullptr);
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// An item the engine reports reaches the host as 2127, in a block of its own with the view's fields filled
// and the drop point cleared; a dropped item goes no further.
TEST_F(ViewWindow, ReportedItemsReachTheHostWithTheViewNamed) {
    // The dropped item is sent first and the reported one second, so a single notice at the end
    // shows both that the report arrived and that the drop was held back.
    const View view;
    ASSERT_EQ(view.open(modules().file("report.txt", "Some text\r\n")), TEVVW_OPEN_OK);
    GraphicNotifyRecord r{};
    r.reason = static_cast<WORD>(GraphicNotifyReason::TagSelected);
    r.kind = static_cast<WORD>(GraphicNotifyKind::Tag);
    std::strcpy(r.text, "the tag's text");
    r.id = 0x12345678;
    // Drop point and window are filled with values that the host must not see: the view has to
    // clear the first and replace the second with its own handle.
    r.dropX = 300;
    r.dropY = 200;
    r.window = 0xBEEF;
    graphicNotices.clear();
    view.send(kEngineItemDropped, 0, reinterpret_cast<LPARAM>(&r));
    view.send(kEngineItemReported, 0, reinterpret_cast<LPARAM>(&r));
    // The notice comes by way of the message queue, and hostProc copies the block before it frees
    // it.
    testing::Pump();
    ASSERT_EQ(graphicNotices.size(), 1u);
    const GraphicNotifyRecord& got = graphicNotices[0];  // packed: fields are compared as copies
    // The unary plus yields a copy of the field. EXPECT_EQ takes its arguments by reference, and a
    // packed field cannot be bound to one.
    EXPECT_EQ(+got.reason, +r.reason);
    EXPECT_EQ(+got.kind, +r.kind);
    EXPECT_STREQ(got.text, r.text);
    EXPECT_EQ(+got.id, +r.id);
    EXPECT_EQ(+got.dropX, 0);
    EXPECT_EQ(+got.dropY, 0);
    EXPECT_EQ(+got.window, view.window().value());
    // The id that ViewHost gave the view as a child window.
    EXPECT_EQ(+got.controlId, 1);
}

// An object stored in the viewed file itself, starting at the given offset and drawn into a square
// of 40 x 40. Width, height and crops stay 0 unless the caller sets them.
EmbeddedObjectRecord oleObject(HDC dc, DWORD offset, DWORD id, int left, WORD kind = kGraphicOleObject) {
    EmbeddedObjectRecord r{};
    r.dc = dc;
    r.dest = RECT{left, 20, left + 40, 60};
    r.object.kind = kind;
    r.object.objectOffset = offset;
    r.objectId = id;
    return r;
}

TEST_F(ViewWindow, OleObjectsAreDrawnFromTheViewedFileAndWhatCannotBeDrawnIsThePlaceholder) {
    // Four coloured quarters: red and green above, blue and white below. One pixel near each
    // corner is then enough to notice a picture that is mirrored, upside down or shifted.
    const test::Bytes dib = test::embeddedObject("DIB", test::quadDib());
    const test::Bytes metafile = test::embeddedObject("METAFILEPICT", test::Bytes(64, 3));
    const std::string lead = "A document with objects\r\n";
    const std::string document =
        lead + std::string(dib.begin(), dib.end()) + std::string(metafile.begin(), metafile.end());
    // The objects follow the text without a gap, so the first starts at the length of the lead,
    // 25, and the second after the whole of the first.
    const auto dibAt = static_cast<DWORD>(lead.size());
    const auto metafileAt = static_cast<DWORD>(lead.size() + dib.size());
    modules().file("picture.scr", kPictureScript);
    {
        const View warm;  // the first view makes objects that every view shares
        warm.open(modules().file("warm.txt", "warm\r\n"));
        ShowWindow(GetParent(warm.window()), SW_SHOW);
        testing::Pump();
    }
    // Counted before the view under test exists; the inner block ends that view, so the count at
    // the end shows whether anything it made was left over.
    const std::size_t gdiBefore = GdiObjectCount();
    {
        const View view;
        ASSERT_EQ(view.open(modules().file("objects.txt", document)), TEVVW_OPEN_OK);
        const auto block = static_cast<DWORD>(view.send(TEVVWM_GETFILTERBLOCK));
        const HWND display{static_cast<WORD>(block >> 16)};
        ShowWindow(GetParent(view.window()), SW_SHOW);
        testing::Pump();
        const HDC dc = GetDC(display);
        const GlobalLockGuard<FilterBlock> fb(HGLOBAL{static_cast<WORD>(block & 0xFFFF)});
        ASSERT_TRUE(fb && fb->fileOpen == 1);
        // A move of 0 from the current place changes nothing and returns the position. Drawing an
        // object reads from the same handle, so the position has to be put back for the filter.
        const long position = _llseek(fb->file, 0, SEEK_FROM_CURRENT);

        EmbeddedObjectRecord drawn = oleObject(dc, dibAt, 21, 20);
        view.send(1431, 0, reinterpret_cast<LPARAM>(&drawn));
        EXPECT_EQ(testing::PixelAt(display, 22, 22), RGB(255, 0, 0));
        EXPECT_EQ(testing::PixelAt(display, 58, 22), RGB(0, 255, 0));
        EXPECT_EQ(testing::PixelAt(display, 22, 58), RGB(0, 0, 255));
        EXPECT_EQ(testing::PixelAt(display, 58, 58), RGB(255, 255, 255));
        EXPECT_EQ(fb->fileOpen, 1) << "a file that was awake stays awake";
        EXPECT_EQ(_llseek(fb->file, 0, SEEK_FROM_CURRENT), position) << "and its position is kept";

        // Crops fall outside the destination; the aspect ratio is kept about the start, then centred.
        struct Placed {
            const char* name;
            LONG width, height, cropLeft;
            WORD placement;
            POINT at;  // from the destination's top left
            COLORREF colour;
            bool drawn;  // false: anything but that colour
        };
        // In a square of 40 the cropped picture shows only its right half, so green reaches the
        // left edge. The 1000 x 500 one becomes 40 x 20: placed at the top, its row 15 lies in the
        // lower, blue half; centred, it fills rows 10 to 29, and row 5 above it stays clear of
        // red.
        const Placed placed[] = {
            {"left half cropped", 1000, 1000, 500, 0, {2, 2}, RGB(0, 255, 0), true},
            {"twice as wide, kept", 1000, 500, 0, kKeepAspect, {2, 15}, RGB(0, 0, 255), true},
            {"twice as wide, kept and centred",
             1000,
             500,
             0,
             kKeepAspect | kCentreInFrame,
             {2, 5},
             RGB(255, 0, 0),
             false},
        };
        DWORD placedId = 200;  // ids of their own: an id names one object of the cache
        for (const Placed& p : placed) {
            SCOPED_TRACE(p.name);
            EmbeddedObjectRecord r = oleObject(dc, dibAt, placedId++, 20);
            r.dest = RECT{20, 80, 60, 120};
            r.object.width = p.width;
            r.object.height = p.height;
            r.object.cropLeft = p.cropLeft;
            r.object.placement = p.placement;
            const RECT clear{20, 80, 60, 120};
            // Whitened first, because all three are drawn at the same place and the last check
            // would otherwise see the picture before it.
            FillRect(dc, &clear, GetStockObject(WHITE_BRUSH));
            view.send(1431, 0, reinterpret_cast<LPARAM>(&r));
            if (p.drawn)
                EXPECT_EQ(testing::PixelAt(display, 20 + p.at.x, 80 + p.at.y), p.colour);
            else
                EXPECT_NE(testing::PixelAt(display, 20 + p.at.x, 80 + p.at.y), p.colour);
        }

        // A metafile presentation, a stream that is no object and one past the end are the placeholder.
        int left = 80;
        // The lead text begins at offset 0, so there are readable bytes there but no object; the
        // last offset lies far behind the end of the document.
        for (const DWORD offset : {metafileAt, DWORD{0}, DWORD{0x7FFFFFF0}}) {
            SCOPED_TRACE(offset);
            // The ids come out as 102, 162 and 222, apart from 21 and from 200 to 202 used above.
            EmbeddedObjectRecord r = oleObject(dc, offset, 22 + static_cast<DWORD>(left), left);
            view.send(1431, 0, reinterpret_cast<LPARAM>(&r));
            EXPECT_EQ(testing::PixelAt(display, left + 20, 25), RGB(192, 192, 192));
            left += 60;
        }
        // An object that cannot be loaded but is also a picture is drawn as the picture.
        EmbeddedObjectRecord both = oleObject(dc, 0, 40, 260, kGraphicOleObject | kGraphicPicture);
        both.object.formatId = 1500;
        both.object.inOtherFile = 1;
        std::snprintf(both.object.fileName, sizeof both.object.fileName, "picture.scr");
        view.send(1431, 0, reinterpret_cast<LPARAM>(&both));
        EXPECT_EQ(testing::PixelAt(display, 280, 40), RGB(255, 0, 0));
        EXPECT_EQ(view.status(), (std::pair<unsigned, unsigned>{4000, 0}));
        if (!pictureDir().empty()) testing::SaveWindowImage(display, pictureDir() + "/objects.png");

        // No server opens the object: activating it hands nothing to the host, unless it is also a picture.
        notifications.clear();
        // This object can be drawn but has no picture beside it, so there are no bytes to hand
        // over as a file.
        view.send(1432, 0, reinterpret_cast<LPARAM>(&drawn));
        EXPECT_FALSE(contains(notifications, 2133u));
        view.send(1432, 0, reinterpret_cast<LPARAM>(&both));
        EXPECT_TRUE(contains(notifications, 2133u));
        // The context is given back before the view closes, so that it has no part in the final
        // count.
        ReleaseDC(display, dc);
        view.send(TEVVWM_CLOSEFILE);
    }
    EXPECT_EQ(GdiObjectCount(), gdiBefore) << "the objects' bitmaps go with the view";
}

TEST_F(ViewWindow, AnObjectReadFromAFileAsleepLeavesItAsleep) {
    const View view;
    view.send(TEVVWM_SETOPTIONFLAGS, TEVVW_OPT_DEFAULT | TEVVW_OPT_SLEEP_AND_WAKE);
    const test::Bytes dib = test::embeddedObject("DIB", test::quadDib());
    const std::string lead = "An object\r\n";
    ASSERT_EQ(view.open(modules().file("sleeping.txt", lead + std::string(dib.begin(), dib.end()))), TEVVW_OPEN_OK);
    const auto block = static_cast<DWORD>(view.send(TEVVWM_GETFILTERBLOCK));
    const HWND display{static_cast<WORD>(block >> 16)};
    ShowWindow(GetParent(view.window()), SW_SHOW);
    testing::Pump();
    const GlobalLockGuard<FilterBlock> fb(HGLOBAL{static_cast<WORD>(block & 0xFFFF)});
    // Checked first, because the same check after the drawing means something only if the file was
    // asleep before it.
    ASSERT_TRUE(fb && fb->fileOpen == 0) << "the file sleeps between reads";
    const HDC dc = GetDC(display);
    EmbeddedObjectRecord r = oleObject(dc, static_cast<DWORD>(lead.size()), 1, 20);
    // To read the object the view has to wake the file, and it has to put it back to sleep by
    // itself.
    view.send(1431, 0, reinterpret_cast<LPARAM>(&r));
    ReleaseDC(display, dc);
    EXPECT_EQ(testing::PixelAt(display, 22, 22), RGB(255, 0, 0));
    EXPECT_EQ(fb->fileOpen, 0) << "and is asleep again after the object is read";
    EXPECT_EQ(view.status(), (std::pair<unsigned, unsigned>{4000, 0}));
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// A metafile without the placeable header (format 5000, as documents embed them): a window of 100 x 100 units
// filled by a red rectangle.
std::string redSquareMetafile() {
    test::ByteBuilder records;
    const auto record = [&](WORD function, std::initializer_list<WORD> parameters) {
        // A record's size is counted in words of 2 bytes: two for the size itself, one for the
        // function and one for each parameter. SetWindowOrg with two parameters is thus 5.
        records.u32le(static_cast<std::uint32_t>(3 + parameters.size())).u16le(function);
        for (const WORD p : parameters) records.u16le(p);
    };
    record(0x020B, {0, 0});                  // SetWindowOrg
    record(0x020C, {100, 100});              // SetWindowExt
    // The style, then the colour as two words with the low one first, 0x000000FF for red, then the
    // hatch.
    record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid, red
    record(0x012D, {0});                     // SelectObject
    // The parameters are stored last one first: bottom, right, top, left.
    record(0x041B, {100, 100, 0, 0});        // Rectangle
    record(0x0000, {});                      // the end
    const test::Bytes body = records.bytes();
    test::ByteBuilder file;
    // The header is 9 words and the records are 5 + 5 + 7 + 4 + 7 + 3 = 31, so the file size is
    // given as 40 words. The last 1 is the number of objects, the brush.
    file.u16le(1).u16le(9).u16le(0x300).u32le(static_cast<std::uint32_t>(9 + body.size() / 2)).u16le(1);
    // 7 words is the largest record, which the brush and the rectangle both reach.
    file.u32le(7).u16le(0).raw(body);
    const test::Bytes bytes = file.bytes();
    return std::string(bytes.begin(), bytes.end());
}

// The metafile lies in the viewed document right behind the text and is named by offset and
// length. Its window of 100 x 100 units is filled entirely, so the middle of the destination has
// to be red.
TEST_F(ViewWindow, AMetafilePictureInADocumentIsDrawnByTheDrawingEngine) {
    const View view;
    const std::string lead = "A document with a drawing:";
    const std::string metafile = redSquareMetafile();
    ASSERT_EQ(view.open(modules().file("withdrawing.txt", lead + metafile)), TEVVW_OPEN_OK);
    const HWND display{static_cast<WORD>(view.send(TEVVWM_GETFILTERBLOCK) >> 16)};
    ASSERT_TRUE(IsWindow(display));
    ShowWindow(GetParent(view.window()), SW_SHOW);
    testing::Pump();
    const HDC dc = GetDC(display);
    EmbeddedObjectRecord r{};
    r.dc = dc;
    r.dest = RECT{20, 60, 80, 120};
    r.object.kind = kGraphicPicture;
    r.object.formatId = 5000;
    r.object.dataOffset = static_cast<DWORD>(lead.size());
    r.object.dataLength = static_cast<DWORD>(metafile.size());
    r.objectId = 31;
    view.send(1431, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(testing::PixelAt(display, 50, 90), RGB(255, 0, 0)) << "drawn, not the placeholder";
    // The same bytes named as a picture the drawing engine cannot read are the placeholder.
    r.object.dataLength = 10;
    // A new id, because under 31 the picture drawn before would be found.
    r.objectId = 32;
    r.dest = RECT{120, 60, 180, 120};
    view.send(1431, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(testing::PixelAt(display, 140, 65), RGB(192, 192, 192));
    if (!pictureDir().empty()) testing::SaveWindowImage(display, pictureDir() + "/metafile-picture.png");
    ReleaseDC(display, dc);
}

// Pictures that documents embed in the bitmap formats go through their own filters to the engine for bitmap
// sections (the test's, which paints every picture red).
TEST_F(ViewWindow, BitmapPicturesInADocumentReachThePictureEngine) {
    struct Embedded {
        FormatId format;
        test::Bytes bytes;
    };
    const Embedded pictures[] = {{FormatId::Paintbrush, test::smallPcx()},
                                 {FormatId::TaggedImageFileFormat, test::smallTiff()}};
    // Each format has a document and a view of its own. Both pictures carry the id 51, which
    // within one view would name one and the same picture.
    for (const Embedded& e : pictures) {
        const View view;
        const std::string lead = "A document with a picture:";
        const std::string document = lead + std::string(e.bytes.begin(), e.bytes.end());
        ASSERT_EQ(view.open(modules().file("withbitmap.txt", document)), TEVVW_OPEN_OK);
        const HWND display{static_cast<WORD>(view.send(TEVVWM_GETFILTERBLOCK) >> 16)};
        ASSERT_TRUE(IsWindow(display));
        ShowWindow(GetParent(view.window()), SW_SHOW);
        testing::Pump();
        const HDC dc = GetDC(display);
        EmbeddedObjectRecord r{};
        r.dc = dc;
        r.dest = RECT{20, 60, 80, 120};
        r.object.kind = kGraphicPicture;
        r.object.formatId = static_cast<WORD>(e.format);
        // The picture's bytes start directly after the lead text, so its length is their offset.
        r.object.dataOffset = static_cast<DWORD>(lead.size());
        r.object.dataLength = static_cast<DWORD>(e.bytes.size());
        r.objectId = 51;
        view.send(1431, 0, reinterpret_cast<LPARAM>(&r));
        // The sources are not red themselves, so the colour shows that the filter delivered a
        // section to the test's engine. It says nothing of how the pixels were decoded.
        EXPECT_EQ(testing::PixelAt(display, 50, 90), RGB(255, 0, 0)) << "format " << static_cast<int>(e.format);
        EXPECT_EQ(view.status(), (std::pair<unsigned, unsigned>{4000, 0}));
        ReleaseDC(display, dc);
    }
}

}  // namespace
}  // namespace vistrel
