// The archive engine through its contract, over scripted archives: the sort orders, the selection and its
// notices, the copied and printed listings, saving into a chosen folder, viewing, progress and cancel, and a
// close that comes while an extraction waits for the user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <set>

#include "engines/archive/entries.h"
#include "tests/engines/archive/archive_host.h"

namespace vistrel::test {
namespace {

using archive::Entry;

// Five entries: two on one date at 16:00 and 09:00, sizes and names in other orders.
const std::string kFive =
    "entry name=delta.txt size=300 date=0x0421 time=0x8000\n"                    // 1982-01-01 16:00
    "entry name=alpha.txt size=20 date=0x0421 time=0x4800\n"                     // 1982-01-01 09:00
    "entry name=echo.txt size=1000 date=0x0221 time=0x0000\n"                    // 1981-01-01
    "entry name=a/b/charlie.txt size=5 date=0x0821 time=0x0000 comment=third\n"  // 1984
    "entry name=bravo.txt size=70 date=0x0621 time=0x0000\n"                     // 1983
    "eof\n";

// The packed words hold year since 1980 from bit 9, month from bit 5 and day below it, then hour
// from bit 11, minute from bit 5 and seconds halved. So 20 << 9 reads as "00" for 2000, a stored
// 29 reads as 58 seconds, and hours 0 and 12 both print as 12, told apart by am and pm.
TEST(ArchiveTexts, DatesTimesAndSizesReadAsTheListingShowsThem) {
    struct Case {
        WORD date, time;
        const char* dateText;
        const char* timeText;
    } cases[] = {
        {static_cast<WORD>((20 << 9) | (1 << 5) | 2), 0x0005 << 5, "01-02-00", "12:05:00 am"},  // 2000, 0:05
        {static_cast<WORD>((21 << 9) | (12 << 5) | 31), 12 << 11, "12-31-01", "12:00:00 pm"},
        {static_cast<WORD>((19 << 9) | (6 << 5) | 15), (23 << 11) | (59 << 5) | 29, "06-15-99", "11:59:58 pm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(archive::dateText(c.date), c.dateText);
        EXPECT_EQ(archive::timeText(c.time), c.timeText);
    }
    // Leading blanks are skipped and reading stops at the first non-digit. A number too large for
    // 64 bits stays at the largest value instead of wrapping round to a small one.
    EXPECT_EQ(archive::sizeValue("  1234 bytes"), 1234u);
    EXPECT_EQ(archive::sizeValue("99999999999999999999999 bytes"), ~0ull);
}

// Directory parts that are ".." vanish, while ':', '\' and NUL become '_'. Only '/' separates
// parts, so "a\..\.." is one part and comes out as "a_.._..". A leading '/' adds no root, and a
// name that is just ".." becomes a single "_".
TEST(ArchiveTexts, AnEntrysPathNeverLeavesTheChosenFolder) {
    struct Case {
        std::string directory, name, path;
    } cases[] = {
        {"", "../x", "/out/.._x"},  // the name's own '/' cannot remain: it was split off before
        {"..", "x", "/out/x"},
        {"a/../..", "x", "/out/a/x"},
        {"c:", "x", "/out/c_/x"},
        {"", "\\x", "/out/_x"},
        {"", "..", "/out/_"},
        {"a\\..\\..", "x", "/out/a_.._../x"},
        {std::string("a\0b", 3), std::string("n\0.txt", 6), "/out/a_b/n_.txt"},
        {"/etc", "passwd", "/out/etc/passwd"},
    };
    for (const Case& c : cases) {
        Entry e;
        e.directory = c.directory;
        e.name = c.name.find('/') != std::string::npos ? c.name.substr(c.name.find('/') + 1) : c.name;
        // Overrides the split above for the first row, so that row checks a name that merely
        // begins with two dots: ".._x" is kept whole, unlike the name "..".
        if (c.name == "../x") e.name = ".._x";
        std::vector<std::string> made;
        std::string failed;
        // The callback stands where directories would be created. It records each path and reports
        // success, so the test can inspect what would be made without touching the disk.
        const auto path = archive::savePath(
            "/out/", e,
            [&](const std::string& p) {
                made.push_back(p);
                return true;
            },
            failed);
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, c.path) << c.directory;
        EXPECT_EQ(path->find('\0'), std::string::npos);
        // rfind with position 0 can match only at the start, which makes this a prefix test: each
        // directory asked for must lie under the chosen folder.
        for (const std::string& m : made) EXPECT_EQ(m.rfind("/out/", 0), 0u);
    }
}

TEST(ArchiveEngine, AnswersItsClassCallsAsALevel59ArchiveEngine) {
    const EngineProc proc = engineProcOf("QE59ARC.DLL");
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc(HWND{}, kEngineQuery, 5, 0, nullptr), 5);
    char name[16] = {};
    proc(HWND{}, kEngineQuery, 8, reinterpret_cast<LPARAM>(name), nullptr);
    EXPECT_STREQ(name, "Archive");
    // Its other routines by ordinal: the list-box procedure, the progress dialog and routine, the sort dialog
    // and the directory hook.
    const HINSTANCE module = LoadLibrary("QE59ARC.DLL");
    // A set drops duplicates, so a size of 6 proves that the six ordinals lead to six different
    // routines, and the null count proves that none of them failed to resolve.
    std::set<FARPROC> routines;
    for (const WORD ordinal : {100, 200, 300, 301, 302, 303}) routines.insert(GetProcAddress(module, ordinal));
    EXPECT_EQ(routines.size(), 6u);
    EXPECT_EQ(routines.count(nullptr), 0u);
    const auto listBox = reinterpret_cast<WNDPROC>(GetProcAddress(module, WORD{200}));
    EXPECT_EQ(listBox(HWND{}, WM_PAINT, 0, 0), 0);
    FreeLibrary(module);
}

TEST(ArchiveEngine, SaveSelectionIsGrayedWhileNothingIsSelected) {
    Archive a(kFive);
    const HMENU menu = CreatePopupMenu();
    // The items' identifiers are counted from the 2000 passed here: the test finds them at 2101
    // and 2102. The menu is asked for once, so the later state changes must come from the engine
    // following the selection.
    EXPECT_EQ(a.send(kEngineAddMenuItems, static_cast<WPARAM>(menu.value()), 2000), 1);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    char text[32] = {};
    GetMenuString(menu, 2101, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Save Selection...");
    // GetMenuState answers a missing item with all bits set, which would pass this check. The text
    // comparison above is what shows that 2101 exists.
    EXPECT_TRUE(GetMenuState(menu, 2101, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu, 2102, MF_BYCOMMAND) & MF_GRAYED);
    a.click(0);
    EXPECT_FALSE(GetMenuState(menu, 2101, MF_BYCOMMAND) & MF_GRAYED);
    // A Ctrl-click on the one selected entry takes it out again, so the selection is empty and the
    // item must return to gray.
    a.click(0, MK_CONTROL);
    EXPECT_TRUE(GetMenuState(menu, 2101, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
}

// The expected lists hold archive positions in display order. Name order puts charlie (3) after
// bravo, so its directory "a/b" plays no part. Date order needs the time to part alpha (09:00)
// from delta (16:00). Size order is numeric: as text, 1000 would come before 20.
TEST(ArchiveEngine, SortsByEachOrderAndPlacesLateEntriesInOrder) {
    Archive a(kFive);
    a.readAll();
    ASSERT_EQ(a.items(), 5u);
    struct Case {
        WORD order;
        std::vector<std::size_t> expected;
    } cases[] = {
        {2, {1, 4, 3, 0, 2}},  // alpha, bravo, charlie, delta, echo
        {4, {2, 1, 0, 4, 3}},  // 1981, 1982 09:00, 1982 16:00, 1983, 1984
        {8, {3, 1, 4, 0, 2}},  // 5, 20, 70, 300, 1000
        {1, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        a.sortBy(c.order);
        EXPECT_EQ(a.order(), c.expected) << "order " << c.order;
    }
    // Leaves archive order in force at the end. The sort dialog test expects that order on opening
    // without setting it first, so a test that changes the order puts it back.
    a.sortBy(1);
}

TEST(ArchiveEngine, TheSortDialogSetsTheOrderThatTheNextDisplayFontApplies) {
    Archive a(kFive);
    a.readAll();
    testing::OnDialogShown([](HWND dialog) {
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 201)) << "the order in force, archive order";
        std::string help;
        // Captures the help text and answers the box, so that no one has to dismiss it while the
        // dialog is open.
        testing::OnMessageBox([&](const std::string& text, const std::string&) {
            help = text;
            return 0;
        });
        SendMessage(dialog, WM_COMMAND, 203, 0);
        // The hook refers to the local string help, so it must be removed before this handler
        // returns.
        testing::OnMessageBox(nullptr);
        EXPECT_EQ(help.rfind("Sort Order chooses", 0), 0u) << help;
        // CheckDlgButton changes only the button it names, so the old choice has to be cleared by
        // hand or two orders would be checked at once.
        CheckDlgButton(dialog, 201, 0);
        CheckDlgButton(dialog, 100, 1);  // file size
        // Posted, not sent: the dialog takes OK from its message queue after this handler has
        // returned, instead of closing while the handler is still running.
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    EngineOptionBlock block{EngineDialog::Display, 0, a.frame, HSTORE{}};
    EXPECT_EQ(a.proc(HWND{}, kEngineOptionsDialog, 0, reinterpret_cast<LPARAM>(&block), nullptr), 1);
    testing::OnDialogShown(nullptr);
    EXPECT_EQ(a.order(), (std::vector<std::size_t>{0, 1, 2, 3, 4})) << "taken at the next display font";
    // The order chosen in the dialog takes effect here: sizes 5, 20, 70, 300 and 1000 are entries
    // 3, 1, 4, 0 and 2.
    a.send(kEngineDisplayFont, 0, 0);
    EXPECT_EQ(a.order(), (std::vector<std::size_t>{3, 1, 4, 0, 2}));
    a.sortBy(1);
}

TEST(ArchiveEngine, SelectAllReadsTheArchiveToItsEnd) {
    Archive a("3000*entry name=f% size=1\neof\n");
    // Guards the premise: if the whole archive had already been read, the message below would
    // prove nothing about reading on to the end.
    ASSERT_LT(a.items(), 3000u);
    a.send(TEVVWM_SELECTALL);
    EXPECT_EQ(a.items(), 3000u);
    EXPECT_EQ(SendMessage(a.list(), LB_GETSELCOUNT, 0, 0), 3000);
    EXPECT_EQ(a.selectionNotices.back(), 1u);
}

TEST(ArchiveEngine, EntriesThatArriveLaterTakeTheirSortedPlaces) {
    std::string script;
    // Names run down from n999 to n600, so in name order each new entry belongs in front of those
    // already there. All numbers have three digits, which makes text order equal number order, and
    // the finished list is the exact reverse: row 0 shows entry 399.
    for (int k = 0; k < 400; ++k) script += "entry name=n" + std::to_string(999 - k) + ".txt size=1\n";
    Archive a(script + "eof\n");
    a.sortBy(2);
    a.readAll();
    const std::vector<std::size_t> order = a.order();
    ASSERT_EQ(order.size(), 400u);
    for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], 399 - k);
    a.sortBy(1);
}

TEST(ArchiveEngine, CopyPlacesTheSelectedListingAndNothingWithoutASelection) {
    Archive a(kFive);
    a.readAll();
    // The user's own clipboard, which a copy with nothing selected must leave as it was, and closed.
    ASSERT_TRUE(OpenClipboard(a.frame));
    EmptyClipboard();
    // Five bytes hold "mine" and its ending NUL. Once SetClipboardData has taken the handle, the
    // clipboard owns the memory, so the test doesn't free it.
    const HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLockGuard<char>(mine).get(), "mine", 5);
    SetClipboardData(CF_TEXT, mine);
    CloseClipboard();
    EXPECT_EQ(a.copied(), "mine");

    a.click(1);
    a.click(3, MK_CONTROL);
    const std::string listing = a.copied();
    // Fields are parted by tabs and rows end in CR LF. The directory field is present even when
    // empty, hence the tab that ends alpha's row, while a comment adds its own tab and field only
    // when there is one. The directory is shown with '\' although the script wrote it with '/'.
    EXPECT_EQ(listing,
              "alpha.txt\t01-01-82\t09:00:00 am\t20 bytes\tDeflated\t\r\n"
              "charlie.txt\t01-01-84\t12:00:00 am\t5 bytes\tDeflated\ta\\b\tthird\r\n");
    ASSERT_FALSE(a.selectionNotices.empty());
    EXPECT_EQ(a.selectionNotices.back(), 1u);

    // Two entries are selected, so the first Ctrl-click still leaves one. Only the second empties
    // the selection and brings the 0 notice.
    a.click(3, MK_CONTROL);
    a.click(1, MK_CONTROL);
    EXPECT_EQ(a.selectionNotices.back(), 0u) << "the selection became empty";
    // Selects an entry again so that the 0 checked after the sort is a new notice, not the one
    // left by the clicks above.
    a.click(2);
    a.sortBy(8);
    EXPECT_EQ(a.selectionNotices.back(), 0u) << "a rebuild empties the selection";
    EXPECT_EQ(a.copied(), listing) << "nothing selected: the clipboard keeps what the earlier copy left";
    a.sortBy(1);
}

TEST(ArchiveEngine, TheVerticalBarFollowsEveryKeyThatMovesTheList) {
    std::string script;
    for (int k = 0; k < 200; ++k) script += "entry name=f" + std::to_string(k) + " size=1\n";
    Archive a(script + "eof\n");
    a.readAll();
    SetFocus(a.list());
    a.click(0);
    struct Step {
        UINT key;
        bool atTop;
    } steps[] = {{VK_END, false}, {VK_HOME, true}, {VK_NEXT, false}, {VK_PRIOR, true}, {VK_END, false}};
    for (const Step& s : steps) {
        SendMessage(a.list(), WM_KEYDOWN, s.key, 0);
        const LRESULT top = SendMessage(a.list(), LB_GETTOPINDEX, 0, 0);
        EXPECT_EQ(top == 0, s.atTop) << s.key;
        const int position = GetScrollPos(a.verticalBar, SB_CTL);
        // Compares only whether both are at zero, so the test doesn't depend on the bar counting
        // in rows.
        EXPECT_EQ(position == 0, top == 0) << "key " << s.key << " top " << top << " bar " << position;
    }
}

TEST(ArchiveEngine, SaveAllReadsToTheEndAndWritesEveryEntryWithItsDate) {
    Archive a("3000*entry name=d%/f%.txt size=12 date=0x3A6C time=0x6C21\neof\n");
    EXPECT_LT(a.items(), 3000u) << "the archive is still being read when Save All comes";
    Folder out;
    EXPECT_EQ(a.save(kSaveAll, out.path()), 0);
    EXPECT_EQ(out.files().size(), 3000u);
    // The expected bytes depend on the entry's index, name and size, so data written under the
    // wrong entry's path would show.
    EXPECT_EQ(out.read("d2999/f2999.txt"), contentOf(2999, "f2999.txt", 12));
    struct stat st {};
    ASSERT_EQ(::stat((out.path() + "d7/f7.txt").c_str(), &st), 0);
    std::tm t{};
    // 0x3A6C splits into 29, 3 and 12, and 0x6C21 into 13, 33 and 1, the last doubled to 2
    // seconds. tm_year counts from 1900 and tm_mon from 0, hence 80 + 29 and 2. The -1 lets mktime
    // decide on daylight saving, since a DOS time is local and carries no such mark.
    t.tm_year = 80 + 29, t.tm_mon = 2, t.tm_mday = 12, t.tm_hour = 13, t.tm_min = 33, t.tm_sec = 2, t.tm_isdst = -1;
    EXPECT_EQ(st.st_mtime, std::mktime(&t)) << "2009-03-12 13:33:02, the entry's DOS date and time";
}

TEST(ArchiveEngine, SaveSelectionSavesTheEntriesChosenBeforeItsDialog) {
    Archive a(kFive);
    a.readAll();
    a.sortBy(2);
    a.click(0);            // alpha
    a.click(2, MK_SHIFT);  // to charlie
    Folder out;
    // While the folder is chosen, the list is rebuilt in another order.
    EXPECT_EQ(a.save(kSaveSelection, out.path(), [&](HWND) { a.sortBy(8); }), 0);
    EXPECT_EQ(out.files(), (std::vector<std::string>{"a/b/charlie.txt", "alpha.txt", "bravo.txt"}));
    EXPECT_EQ(out.read("a/b/charlie.txt"), contentOf(3, "charlie.txt", 5));
    a.sortBy(1);
}

// Save All of a scripted archive, in a view of its own (one stand-in view at a time).
LRESULT saveAllOf(const std::string& script, const Folder& folder) {
    Archive a(script);
    // The result is read before the Archive is destroyed on return, so the view is closed before a
    // caller opens the next one.
    return a.save(kSaveAll, folder.path());
}

TEST(ArchiveEngine, AStoppingEntryEndsSaveAllAndLeavesNoPartialFile) {
    Folder out;
    std::vector<std::string> boxes;
    testing::OnMessageBox([&](const std::string&, const std::string& caption) {
        boxes.push_back(caption);
        return 0;
    });
    // The third entry stops the run: the two files already finished stay, the third leaves nothing
    // behind, and the fourth is never reached.
    EXPECT_NE(saveAllOf("entry name=one size=10\nentry name=two size=10\nentry name=three size=10 status=TFFT\n"
                        "entry name=four size=10\neof\n",
                        out),
              0);
    EXPECT_EQ(out.files(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(boxes, std::vector<std::string>{"Password Encrypted File"});

    // Yes to the overwrite question, then damaged data: the old file stays as it was, with nothing beside it.
    Folder again;
    std::ofstream(again.path() + "keep.txt") << "old contents";
    boxes.clear();
    testing::OnMessageBox([&](const std::string&, const std::string& caption) {
        boxes.push_back(caption);
        return caption == "File Exists" ? IDYES : 0;
    });
    EXPECT_NE(saveAllOf("entry name=keep.txt size=70000 damaged=1\neof\n", again), 0);
    EXPECT_EQ(again.files(), std::vector<std::string>{"keep.txt"});
    // The user agreed to overwrite, yet the old contents must survive. New data may therefore take
    // the old file's place only once it has been extracted without error.
    EXPECT_EQ(again.read("keep.txt"), "old contents");
    EXPECT_EQ(boxes, (std::vector<std::string>{"File Exists", "Data Error"}));

    // No skips the entry only.
    testing::OnMessageBox(
        [&](const std::string&, const std::string& caption) { return caption == "File Exists" ? IDNO : 0; });
    EXPECT_NE(saveAllOf("entry name=keep.txt size=4\nentry name=new.txt size=4\neof\n", again), 0)
        << "not every entry was saved";
    EXPECT_EQ(again.read("keep.txt"), "old contents");
    // Index 1, not 0: the skipped keep.txt still counts as the archive's first entry.
    EXPECT_EQ(again.read("new.txt"), contentOf(1, "new.txt", 4));
    testing::OnMessageBox(nullptr);
}

TEST(ArchiveEngine, ALinkInTheFolderIsNeverFollowed) {
    Folder out, elsewhere;
    fs::create_directory_symlink(elsewhere.path(), out.path() + "a");
    // The link's target doesn't exist, so a check that followed the link would see no file. The
    // overwrite question expected below shows that the link itself counts as the existing file.
    fs::create_symlink(elsewhere.path() + "target", out.path() + "x");
    std::vector<std::string> boxes;
    testing::OnMessageBox([&](const std::string& text, const std::string&) {
        boxes.push_back(text);
        return IDYES;
    });
    // A link where a directory of the entry's would go is refused; a link where its file goes is replaced.
    EXPECT_NE(saveAllOf("entry name=a/inside size=3\neof\n", out), 0);
    EXPECT_EQ(saveAllOf("entry name=x size=3\neof\n", out), 0);
    testing::OnMessageBox(nullptr);
    // Covers both links: neither the file meant for "a" nor the one named "x" may appear on the
    // far side.
    EXPECT_TRUE(elsewhere.files().empty());
    EXPECT_FALSE(fs::is_symlink(out.path() + "x"));
    EXPECT_EQ(out.read("x"), contentOf(0, "x", 3));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Unable to create directory " + out.path() + "a");
    EXPECT_EQ(boxes[1], "x already exists.  Do you want to overwrite this file?");
}

TEST(ArchiveEngine, ViewingAnEntryHandsTheHostANewFileReadableByItsOwnerAlone) {
    Archive a("entry name=docs/report.doc size=600 date=0x3A6C time=0x6C21\neof\n");
    a.click(0);
    a.send(1035);
    ASSERT_EQ(a.filesToView.size(), 1u);
    const TevGraphicFileRecord& r = a.filesToView[0];
    // Copied because r refers into filesToView, which grows when the entry is viewed again, and
    // the path is still needed after that.
    const std::string path = r.path;
    EXPECT_EQ(path.substr(path.size() - 4), ".doc");
    EXPECT_STREQ(r.description, "report.doc");
    EXPECT_EQ(r.temporary, 1);
    EXPECT_EQ(r.length, 600u);
    // The time comes first and the date second, the reverse of their order in the script.
    EXPECT_EQ(r.reserved[0], 0x6C21);
    EXPECT_EQ(r.reserved[1], 0x3A6C);
    struct stat st {};
    // lstat doesn't follow links, so a link to a regular file would fail the S_ISREG check below.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              contentOf(0, "report.doc", 600));
    a.send(1035);
    ASSERT_EQ(a.filesToView.size(), 2u);
    EXPECT_NE(std::string(a.filesToView[1].path), path) << "each view gets a file of its own";
    // The host in this test only records the files handed to it, so the test deletes both itself.
    fs::remove(path);
    fs::remove(a.filesToView[1].path);
}

// A window that notes whether a message posted during an extraction came after it.
struct Sink {
    Sink() {
        WNDCLASS c{};
        c.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            // Keeps the wParam, so a test can tell which message came as well as how many. A click
            // is noted as 999 to stand apart from those values.
            if (message == WM_USER) arrivals().push_back(wParam);
            if (message == WM_LBUTTONDOWN) arrivals().push_back(999);
            return DefWindowProc(hwnd, message, wParam, lParam);
        };
        c.lpszClassName = "ArchiveTestSink";
        // The class stays registered after the first Sink, so a later registration fails. That
        // does no harm: the window is then created from the class already there.
        RegisterClass(&c);
        window =
            CreateWindow("ArchiveTestSink", "ArchiveTestSink", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{}, 0);
        // The list is shared by each Sink in the process, so what an earlier test left is cleared
        // here.
        arrivals().clear();
    }
    ~Sink() { DestroyWindow(window); }
    // Static because the window procedure is a lambda without captures and has no Sink object to
    // write to.
    static std::vector<WPARAM>& arrivals() {
        static std::vector<WPARAM> a;
        return a;
    }
    HWND window;
};

TEST(ArchiveEngine, MessagesPostedDuringAnExtractionArriveAfterIt) {
    Sink sink;
    Archive a("entry name=first size=100000 post=1\nentry name=last size=1\neof\n");
    Folder out;
    EXPECT_EQ(a.save(kSaveAll, out.path()), 0);
    EXPECT_EQ(out.files(), (std::vector<std::string>{"first", "last"}));
    EXPECT_TRUE(Sink::arrivals().empty()) << "nothing else ran during the extraction";
    // Runs the waiting messages. The list was empty until now, so the message was held back during
    // the save and not lost.
    testing::Pump();
    EXPECT_EQ(Sink::arrivals(), std::vector<WPARAM>{0}) << "the posted message is still delivered";
}

TEST(ArchiveEngine, ClicksMeantForOtherWindowsDuringAnExtractionAreDropped) {
    Sink sink;
    Archive a("entry name=first size=100000 click=1\neof\n");
    Folder out;
    EXPECT_EQ(a.save(kSaveAll, out.path()), 0);
    testing::Pump();
    // Checked after the pump, since a click that was merely held back would arrive there. Clicks
    // are discarded, while the posted message in the test above is kept.
    EXPECT_TRUE(Sink::arrivals().empty()) << "the click did not start anything in another window";
}

TEST(ArchiveEngine, CancelInTheProgressDialogStopsTheSaveAndLeavesNoFile) {
    Archive a("entry name=first size=100\nentry name=big size=100000 cancel=1\nentry name=last size=1\neof\n");
    Folder out;
    // Cancelling gives a nonzero result. Entries finished earlier stay on disk, and those after
    // the cancelled one are not begun.
    EXPECT_NE(a.save(kSaveAll, out.path()), 0);
    EXPECT_EQ(out.files(), std::vector<std::string>{"first"}) << "the cancelled entry left nothing";
}

TEST(ArchiveEngine, AViewClosedDuringTheOverwriteQuestionEndsCleanly) {
    Folder out;
    std::ofstream(out.path() + "one") << "old";
    auto a = std::make_unique<Archive>("entry name=one size=10\nentry name=two size=10\neof\n");
    testing::OnMessageBox([&](const std::string&, const std::string& caption) {
        if (caption != "File Exists") return 0;
        a->send(kEngineRelease);
        // The view window frees the instance block after the close.
        std::fill(a->instance.begin(), a->instance.end(), BYTE{0xDD});
        return IDYES;
    });
    a->save(kSaveAll, out.path());
    testing::OnMessageBox(nullptr);
    // Clears the fill pattern before the Archive is destroyed, so that its teardown doesn't meet
    // the 0xDD bytes.
    std::fill(a->instance.begin(), a->instance.end(), BYTE{0});
    a.reset();
    EXPECT_EQ(out.read("one"), "old");
    EXPECT_EQ(out.files(), std::vector<std::string>{"one"});
}

TEST(ArchiveEngine, PrintingEndsEvenWhenAFirstEntryIsTallerThanAPage) {
    const std::string comment(1200, 'w');
    std::string words;
    // Spaces part the fields of a script line, so those inside the comment are written as \x20.
    // The 150 words give the first entry a long text that can wrap over many lines.
    for (int k = 0; k < 150; ++k) words += "word\\x20";
    Archive a("entry name=one size=1 comment=" + words + "\nentry name=two size=1\nentry name=three size=1\neof\n");
    PrintRecord record = letterPages();
    // Only 2560 wide and 2160 high, and the 40 half-points below make a 20-point font, so the
    // wrapped first entry can't fit on one page.
    record.page = RECT{1440, 1440, 4000, 3600};  // a small page in a large font
    record.font.halfPoints = 40;
    int pages = 0;
    // The process id keeps test runs going on at the same time from writing the same file.
    const std::string pdf =
        (fs::temp_directory_path() / ("archive-print-" + std::to_string(::getpid()) + ".pdf")).string();
    EXPECT_TRUE(printIntoPdf(a, pdf, record, [&](WPARAM) { ++pages; }));
    // At least two pages, because the first entry overflows one. The upper limit catches a layout
    // that goes on starting pages without moving past the tall entry.
    EXPECT_GE(pages, 2);
    EXPECT_LE(pages, 3);
    fs::remove(pdf);
}

}  // namespace
}  // namespace vistrel::test
