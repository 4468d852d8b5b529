// Windows, messages, painting, timers and dialogs on the off-screen display, read back as pixels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"
#include "platform/user/file_dialog.h"
#include "platform/user/testing.h"

namespace vistrel {
namespace {

// A window class whose windows paint their client area in the colour kept in their first slot, and log what
// they receive.
std::vector<std::pair<HWND, UINT>> received;

// Logs three kinds of message, paints with the colour in slot 0 and leaves the rest to
// DefWindowProc. Tests read the log to see which windows were asked to do what, and in which
// order.
LRESULT colourProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT || message == WM_TIMER || message == WM_USER) received.emplace_back(hwnd, message);
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint marks the update region as painted and clips drawing to it. Without it
        // WM_PAINT would keep coming, and the fill below would cover more than the invalid part.
        const HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLong(hwnd, 0)));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Each call adds its own number to the answer of a smaller one: 4 gives 4 + 3 + 2 + 1 + 1 =
    // 11, the last 1 coming from the call with 0.
    if (message == WM_USER) {
        // Sends to itself while still inside the first send: the answer of the inner call comes back out.
        return wParam == 0 ? 1 : wParam + SendMessage(hwnd, WM_USER, wParam - 1, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

const char* colourClass() {
    // A static initialiser runs once, so the class is registered by the first window that needs it
    // and not a second time.
    static bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = colourProc;
        wc.cbWndExtra = 2;
        wc.lpszClassName = "TestColour";
        return RegisterClass(&wc) != 0;
    }();
    return registered ? "TestColour" : nullptr;
}

// Takes edges and passes on a size: {10, 10, 60, 60} becomes 50 by 50 at (10, 10). A window with a
// parent becomes a child, one without a popup.
HWND colourWindow(HWND parent, RECT r, COLORREF c, DWORD style = 0) {
    const HWND w = CreateWindow(colourClass(), "", style | (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, parent, HMENU{}, HINSTANCE{}, 0);
    SetWindowLong(w, 0, static_cast<LONG_PTR>(c));
    // The colour is stored after the window exists, so the window is invalidated to have it
    // painted in that colour.
    InvalidateRect(w, nullptr, true);
    return w;
}

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

TEST(Windows, ChildrenClipToTheirAreaAndSiblingsAbove) {
    const HWND top = colourWindow(HWND{}, {0, 0, 100, 80}, kRed);
    // The two children overlap from 40 to 59 both ways, which the probe at (50, 50) tests.
    // WS_CLIPSIBLINGS keeps the lower one from painting there.
    const HWND lower = colourWindow(top, {10, 10, 60, 60}, kBlue, WS_CLIPSIBLINGS);
    const HWND upper = colourWindow(top, {40, 40, 90, 70}, kGreen, WS_CLIPSIBLINGS);
    // The upper sibling was made later but is raised, so it covers the overlap.
    BringWindowToTop(upper);
    testing::Pump();
    EXPECT_EQ(testing::PixelAt(top, 5, 5), kRed);
    EXPECT_EQ(testing::PixelAt(top, 20, 20), kBlue);
    EXPECT_EQ(testing::PixelAt(top, 50, 50), kGreen) << "overlap belongs to the window above";
    EXPECT_EQ(testing::PixelAt(top, 85, 65), kGreen);

    // Repainting only the lower child leaves the sibling above untouched, and only its update region is painted.
    received.clear();
    SetWindowLong(lower, 0, static_cast<LONG_PTR>(RGB(1, 2, 3)));
    // In the lower window's own coordinates. Its point (25, 25) lies outside and must keep the old
    // blue, though the window's colour slot has already changed.
    const RECT part{0, 0, 20, 20};
    InvalidateRect(lower, &part, false);
    testing::Pump();
    // Exactly one message: neither the parent nor the upper sibling is asked to repaint.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, lower);
    EXPECT_EQ(testing::PixelAt(lower, 5, 5), RGB(1, 2, 3));
    EXPECT_EQ(testing::PixelAt(lower, 25, 25), kBlue) << "outside the update region";
    EXPECT_EQ(testing::PixelAt(top, 50, 50), kGreen);

    // Validated windows get no paint.
    received.clear();
    InvalidateRect(upper, nullptr, false);
    ValidateRect(upper, nullptr);
    testing::Pump();
    EXPECT_TRUE(received.empty());
    // Destroys both children as well, so they are not destroyed one by one.
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(lower)) << "children go with their parent";
}

TEST(Windows, UpdateRegionIsTheUnionOfWhatWasInvalidated) {
    const HWND w = colourWindow(HWND{}, {0, 0, 60, 40}, kRed);
    testing::Pump();
    // Two rectangles that do not touch. A window that kept just a bounding box would report a
    // simple region of 50 by 30 instead.
    const RECT a{0, 0, 10, 10}, b{30, 20, 50, 30};
    InvalidateRect(w, &a, false);
    InvalidateRect(w, &b, false);
    // GetUpdateRgn fills a region that already exists, so an empty one is made first.
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(w, region, false), COMPLEXREGION);
    const HRGN expected = CreateRectRgn(0, 0, 10, 10);
    const HRGN second = CreateRectRgn(30, 20, 50, 30);
    CombineRgn(expected, expected, second, RGN_OR);
    EXPECT_TRUE(EqualRgn(region, expected));
    testing::Pump();
    // Painting has used up the update region.
    EXPECT_EQ(GetUpdateRgn(w, region, false), NULLREGION);
    for (HRGN r : {region, expected, second}) DeleteObject(r);
    DestroyWindow(w);
}

TEST(Windows, SendMessageNestsAndStaleHandlesAnswerZero) {
    const HWND w = colourWindow(HWND{}, {0, 0, 10, 10}, kRed);
    EXPECT_EQ(SendMessage(w, WM_USER, 4, 0), 4 + 3 + 2 + 1 + 1);
    DestroyWindow(w);
    // The handle now names no window. Sending answers 0 and posting reports failure, and
    // colourProc is not reached.
    EXPECT_EQ(SendMessage(w, WM_USER, 4, 0), 0);
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
}

TEST(Windows, TimersFireOnTheSteppedClock) {
    const HWND w = colourWindow(HWND{}, {0, 0, 10, 10}, kRed);
    testing::Pump();
    received.clear();
    // The clock moves only when the test steps it, so 99 ms without a tick and the tick at 100 ms
    // can be checked exactly.
    SetTimer(w, 7, 100, nullptr);
    testing::StepClock(99);
    testing::Pump();
    EXPECT_TRUE(received.empty());
    testing::StepClock(1);
    testing::Pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second, WM_TIMER);
    // A long wait gives one tick, not a burst of the missed ones.
    testing::StepClock(1000);
    testing::Pump();
    // Ten periods went by in one step, yet the log grew from one tick to two.
    EXPECT_EQ(received.size(), 2u);
    // A due timer is not input; a key is.
    testing::StepClock(1000);
    EXPECT_FALSE(GetInputState());
    testing::Key(w, 'A', 'a');
    EXPECT_TRUE(GetInputState());
    // Takes the waiting key and the due tick off the queue, so that what is logged after KillTimer
    // could come only from a timer that is still running.
    testing::Pump();
    received.clear();
    KillTimer(w, 7);
    testing::StepClock(1000);
    testing::Pump();
    EXPECT_TRUE(received.empty());
    DestroyWindow(w);
}

TEST(Windows, FocusAndCaptureFollowTheWindows) {
    const HWND top = colourWindow(HWND{}, {0, 0, 100, 100}, kRed);
    const HWND child = colourWindow(top, {10, 10, 50, 50}, kBlue);
    SetFocus(child);
    EXPECT_EQ(GetFocus(), child);
    SetCapture(child);
    // Disabling must take away both the focus and the mouse capture, since the window may no
    // longer get input.
    EnableWindow(child, false);
    EXPECT_NE(GetFocus(), child) << "a disabled window loses the focus";
    EXPECT_FALSE(GetCapture());
    DestroyWindow(top);
    // The focus must not stay on a destroyed window or on one of its children.
    EXPECT_FALSE(GetFocus());
}

// A dialog with an edit, a check box, two radio buttons, an owner-drawn combo and OK/Cancel.
constexpr DialogItem kItems[] = {
    {"STATIC", "&Name:", 100, SS_LEFT, 8, 8, 40, 10},
    {"EDIT", "", 101, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 7, 100, 12},
    {"BUTTON", "&Match case", 102, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 24, 80, 12},
    {"BUTTON", "&Forward", 103, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 8, 40, 60, 12},
    {"BUTTON", "&Backward", 104, BS_AUTORADIOBUTTON, 70, 40, 60, 12},
    {"COMBOBOX", "", 105, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP | WS_GROUP, 8, 56, 80, 60},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 40, 80, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 90, 80, 40, 14},
};
// The order of the items is also their tab order. The label is no tab stop, so the focus starts in
// edit 101. WS_GROUP on 103 and 105 marks off the two radio buttons as a group of their own.
constexpr DialogTemplate kDialog{"Find", WS_CAPTION | DS_MODALFRAME, 0, 0, 160, 100, "Helv", 8, kItems};

// What the dialog leaves behind for the test. Apart from the count of draw requests, the fields
// are filled when OK is chosen, so their defaults show a dialog that was not confirmed.
struct Result {
    char name[40] = {};
    UINT matchCase = 0;
    UINT backward = 0;
    LRESULT chosen = -1;
    int drawn = 0;
};

BOOL testDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Set from the last argument of DialogBoxParam when WM_INITDIALOG arrives. Messages before
    // that must not use it.
    static Result* result;
    switch (message) {
        case WM_INITDIALOG:
            result = reinterpret_cast<Result*>(lParam);
            CheckRadioButton(dialog, 103, 104, 103);
            // The combo has no CBS_HASSTRINGS, so the number passed in place of a string becomes
            // the item's data. CB_GETITEMDATA returns it when OK is chosen.
            for (LPARAM size : {8, 10, 12}) SendDlgItemMessage(dialog, 105, CB_ADDSTRING, 0, size);
            SendDlgItemMessage(dialog, 105, CB_SETCURSEL, 0, 0);
            return true;
        // Windows asks for the height of a fixed owner-drawn combo while creating it, before
        // WM_INITDIALOG, so this branch leaves result alone.
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 14;
            return true;
        case WM_DRAWITEM:
            ++result->drawn;
            return true;
        case WM_COMMAND:
            if (wParam == IDOK) {
                GetDlgItemText(dialog, 101, result->name, sizeof result->name);
                result->matchCase = IsDlgButtonChecked(dialog, 102);
                result->backward = IsDlgButtonChecked(dialog, 104);
                // The position in the list, which is then turned into the size stored there:
                // position 2 gives 12.
                const LRESULT at = SendDlgItemMessage(dialog, 105, CB_GETCURSEL, 0, 0);
                result->chosen = SendDlgItemMessage(dialog, 105, CB_GETITEMDATA, at, 0);
                EndDialog(dialog, IDOK);
            } else if (wParam == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
            }
            return true;
        default:
            return false;
    }
}

// Runs the dialog three times, with OK, with Escape and with no input at all. The callback acts as
// the user while DialogBoxParam is waiting.
TEST(Dialogs, FilledByControlIdAndDrivenByKeys) {
    Result result;
    testing::OnDialogShown([](HWND dialog) {
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101) << "the first tab stop has the focus";
        UpdateWindow(dialog);
        // Saves a picture of the dialog when the environment variable names a file. The checks do
        // not depend on it.
        if (const char* shot = std::getenv("VISTREL_DIALOG_SHOT")) testing::SaveWindowImage(dialog, shot);
        testing::TypeText(dialog, "abc");
        // Removes the "c", so "ab" is expected.
        testing::Key(dialog, VK_BACK, '\b');
        testing::Key(dialog, VK_TAB, '\t');   // to the check box
        testing::Key(dialog, VK_SPACE, ' ');  // checks it
        testing::Key(dialog, 'B', 'b', 0x4);  // Alt+B: the Backward radio button
        testing::Key(dialog, VK_TAB, '\t');   // to the combo
        testing::Key(dialog, VK_DOWN);        // its next item
        // The combo starts on 8. The two presses lead over 10 to 12.
        testing::Key(dialog, VK_DOWN);
        testing::Key(dialog, VK_RETURN, '\r');  // the default button
    });
    EXPECT_EQ(DialogBoxParam(HINSTANCE{}, kDialog, HWND{}, testDialogProc, reinterpret_cast<LPARAM>(&result)), IDOK);
    EXPECT_STREQ(result.name, "ab");
    EXPECT_EQ(result.matchCase, 1u);
    EXPECT_EQ(result.backward, 1u);
    EXPECT_EQ(result.chosen, 12);
    EXPECT_GT(result.drawn, 0) << "the owner-drawn combo asked its owner to draw";

    // Escape cancels; a dialog left waiting with nothing to come ends cancelled rather than hanging.
    testing::OnDialogShown([](HWND dialog) { testing::Key(dialog, VK_ESCAPE, 0x1B); });
    EXPECT_EQ(DialogBoxParam(HINSTANCE{}, kDialog, HWND{}, testDialogProc, reinterpret_cast<LPARAM>(&result)),
              IDCANCEL);
    // A callback that presses nothing. DialogBoxParam must still return.
    testing::OnDialogShown([](HWND) {});
    EXPECT_EQ(DialogBoxParam(HINSTANCE{}, kDialog, HWND{}, testDialogProc, reinterpret_cast<LPARAM>(&result)),
              IDCANCEL);
    // The callback is shared by all tests, so it is taken out again before the next one shows a
    // dialog.
    testing::OnDialogShown(nullptr);
}

// Off screen nobody can press a button, so the default one is the answer: OK in the first box, and
// the second button, No, in the other.
TEST(Dialogs, MessageBoxAnswersItsDefaultOffScreen) {
    EXPECT_EQ(MessageBox(HWND{}, "No printer has been installed", "Printing problem", MB_OK | MB_ICONHAND), IDOK);
    EXPECT_EQ(MessageBox(HWND{}, "Replace?", "Save", MB_YESNO | MB_DEFBUTTON2), IDNO);
    std::string seen;
    testing::OnMessageBox([&](const std::string& text, const std::string&) {
        seen = text;
        // 0 names no button, and the expected answer is then the default again, OK.
        return 0;
    });
    EXPECT_EQ(MessageBox(HWND{}, "Stop?", "Ask", MB_OKCANCEL), IDOK);
    EXPECT_EQ(seen, "Stop?");
    // The callback refers to the local variable seen, so it must be gone before this test returns.
    testing::OnMessageBox(nullptr);
}

// The owner of a list of extended selection: its key answers are set by the test, its notices kept.
struct ListOwner {
    std::vector<std::pair<UINT, WORD>> keys;  // WM_VKEYTOITEM or WM_CHARTOITEM, with the key or character
    std::vector<WORD> notices;
    // What the list gets back when it asks about a key. -1 leaves the key to the list, -2 says it
    // was dealt with, and an item number makes the list go on from that item.
    LRESULT answer = -1;
    HWND window;

    ListOwner() {
        static bool registered = [] {
            WNDCLASS wc;
            wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                // Null while no owner exists, in which case messages get the default handling.
                ListOwner* o = current();
                if (o && (message == WM_VKEYTOITEM || message == WM_CHARTOITEM)) {
                    // The low word of wParam carries the key or character.
                    o->keys.emplace_back(message, LOWORD(static_cast<DWORD>(wParam)));
                    return o->answer;
                }
                // In the 16-bit layout of WM_COMMAND the notice code is the high word of lParam.
                if (o && message == WM_COMMAND) o->notices.push_back(HIWORD(static_cast<DWORD>(lParam)));
                return DefWindowProc(hwnd, message, wParam, lParam);
            };
            wc.lpszClassName = "TestListOwner";
            return RegisterClass(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        // Set before the window is created, so that messages sent during creation already find
        // their owner.
        current() = this;
        window =
            CreateWindow("TestListOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, HWND{}, HMENU{}, HINSTANCE{}, 0);
    }
    ~ListOwner() {
        // The window goes first, while messages sent on its destruction can still reach this
        // object.
        DestroyWindow(window);
        current() = nullptr;
    }
    // The window procedure is a plain function and finds its object here. There is one place for
    // all windows of the class, so one owner may exist at a time.
    static ListOwner*& current() {
        static ListOwner* o = nullptr;
        return o;
    }
};

// For lists with multiple selection. A single-selection list answers LB_ERR, -1, to the count,
// which would ask for an impossibly large vector.
std::vector<int> selectedItems(HWND list) {
    std::vector<int> items(static_cast<std::size_t>(SendMessage(list, LB_GETSELCOUNT, 0, 0)));
    const LRESULT n = SendMessage(list, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
    // Trusts the number of items really written, and turns an error into an empty result.
    items.resize(static_cast<std::size_t>(std::max<LRESULT>(0, n)));
    return items;
}

TEST(Controls, ExtendedSelectionTakesRangesAndSingleItemsByClickAndKey) {
    ListOwner owner;
    const HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL | LBS_NOTIFY, 0, 0, 100, 60,
                                   owner.window, HMENU{9}, HINSTANCE{}, 0);
    for (int i = 0; i < 20; ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item" + std::to_string(100 + i)).c_str()));
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    // The row height depends on the font, so it is measured and not assumed.
    const int row = r.bottom - r.top;
    // Clicks in the middle of a row: with rows of 12, item 3 is clicked at y = 42. This is right
    // only while item 0 is the first one shown.
    auto press = [&](int item, WPARAM keys) {
        SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELONG(4, item * row + row / 2));
        SendMessage(list, WM_LBUTTONUP, keys, MAKELONG(4, item * row + row / 2));
    };
    press(1, 0);
    // Shift selects from the last plain click, item 1, to here.
    press(3, MK_SHIFT);
    EXPECT_EQ(selectedItems(list), (std::vector<int>{1, 2, 3}));
    // Control turns a single item off and keeps the others. The caret moves to it all the same,
    // though it is no longer selected.
    press(2, MK_CONTROL);
    EXPECT_EQ(selectedItems(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 2);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 2, 0), 0);
    press(0, 0);
    EXPECT_EQ(selectedItems(list), std::vector<int>{0}) << "a plain click selects that item alone";
    // Four presses, one notice each. The releases add none.
    EXPECT_EQ(owner.notices, (std::vector<WORD>(4, LBN_SELCHANGE)));

    SendMessage(list, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(selectedItems(list), std::vector<int>{19});
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0) << "the caret is shown";
    // The low and high words are the first and last item. The range is added to item 19, which was
    // selected already.
    SendMessage(list, LB_SELITEMRANGE, 1, MAKELONG(4, 6));
    EXPECT_EQ(selectedItems(list), (std::vector<int>{4, 5, 6, 19}));
    // Item -1 stands for the whole list.
    SendMessage(list, LB_SETSEL, 1, -1);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 20);
    SendMessage(list, LB_SETSEL, 0, -1);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
    // An empty list has no caret.
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), LB_ERR);
    const HWND single =
        CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 60, owner.window, HMENU{10}, HINSTANCE{}, 0);
    EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), LB_ERR) << "a list of one selection has no count";
}

TEST(Controls, AListThatWantsKeyboardInputAsksItsOwnerFirst) {
    ListOwner owner;
    const HWND list =
        CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL | LBS_WANTKEYBOARDINPUT | LBS_HASSTRINGS, 0,
                     0, 100, 60, owner.window, HMENU{9}, HINSTANCE{}, 0);
    for (const char* text : {"apple", "banana", "cherry", "date", "elder", "fig"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessage(list, LB_SETCURSEL, 0, 0);
    // The caret each key must leave behind, starting from item 0. The fourth step finds "cherry"
    // at 2. In the fifth the owner has dealt with the 'f', so the caret does not go to "fig" at 5.
    struct Step {
        UINT message;
        WPARAM key;
        LRESULT answer;
        LRESULT caret;
    } steps[] = {
        {WM_KEYDOWN, VK_DOWN, -1, 1},  // the list's own handling
        {WM_KEYDOWN, VK_DOWN, -2, 1},  // handled by the owner: nothing moves
        {WM_KEYDOWN, VK_DOWN, 3, 4},   // the list's handling from item 3
        {WM_CHAR, 'c', -1, 2},        {WM_CHAR, 'f', -2, 2},
    };
    for (const Step& s : steps) {
        // The answer has to be in place before the key is sent, because the list asks its owner
        // during SendMessage.
        owner.answer = s.answer;
        SendMessage(list, s.message, s.key, 0);
        EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), s.caret) << s.key << " " << s.answer;
        ASSERT_FALSE(owner.keys.empty());
        EXPECT_EQ(owner.keys.back().first, s.message == WM_KEYDOWN ? WM_VKEYTOITEM : WM_CHARTOITEM);
        EXPECT_EQ(owner.keys.back().second, s.key);
    }
    // One question per key, also for keys that the list then handles by itself.
    EXPECT_EQ(owner.keys.size(), 5u);
}

TEST(Dialogs, TheSaveFileDialogChoosesADirectoryThroughItsHook) {
    // The process number keeps test runs at the same time out of each other's directories.
    const std::string base = ::testing::TempDir() + "save-dialog-" + std::to_string(::getpid());
    ::mkdir(base.c_str(), 0700);
    ::mkdir((base + "/sub").c_str(), 0700);
    // Static because the hook is passed as a plain function pointer, and a lambda that captures
    // locals does not convert to one.
    static bool hooked = false;
    char file[512] = "";
    OPENFILENAME ofn{};
    // Pairs of a description and a pattern, ended by an empty string. The second null at the end
    // is the literal's own.
    ofn.lpstrFilter = "All\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = base.c_str();
    ofn.lpstrTitle = "Choose Directory";
    ofn.Flags = OFN_ENABLEHOOK | OFN_NOVALIDATE | OFN_PATHMUSTEXIST;
    ofn.lpfnHook = [](HWND dialog, UINT message, WPARAM, LPARAM) -> UINT {
        if (message == WM_INITDIALOG) {
            hooked = true;
            // Locks the name field, as a caller does that wants a directory and no file name.
            EnableWindow(GetDlgItem(dialog, kFileDialogName), false);
        }
        return 0;
    };
    // The user enters the sub-directory from the list and presses OK with no name.
    vistrel::testing::OnDialogShown([](HWND dialog) {
        // The hook ran on WM_INITDIALOG, so its change must be visible by the time the dialog is
        // shown.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kFileDialogName)));
        // Directories are listed in square brackets. Starting at -1 searches from the top of the
        // list.
        SendDlgItemMessage(dialog, kFileDialogDirectories, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("[sub]"));
        // Imitates the notice of a double click: the control's id in wParam, the notice code in
        // the high word of lParam.
        SendMessage(dialog, WM_COMMAND, kFileDialogDirectories, MAKELONG(0, LBN_DBLCLK));
        // Posted and not sent, so that OK is handled after this callback has returned.
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_TRUE(hooked);
    EXPECT_EQ(std::string(file), base + "/sub/");
    // The offset points at the file name within the path. There is none here, so it equals the
    // length and points at the final null.
    EXPECT_EQ(ofn.nFileOffset, std::string(file).size());

    // A test fills in a path by control id; Cancel chooses nothing.
    vistrel::testing::OnDialogShown([&](HWND dialog) {
        // The hook has locked the field for the user, but text can still be set from code. A full
        // path counts as it stands, whichever directory is open.
        SetDlgItemText(dialog, kFileDialogName, (base + "/name.txt").c_str());
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(file), base + "/name.txt");
    EXPECT_EQ(std::string(file + ofn.nFileOffset), "name.txt");
    vistrel::testing::OnDialogShown([](HWND dialog) { PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
    // Cancel is reported as false, like a failure.
    EXPECT_FALSE(GetSaveFileName(&ofn));
    vistrel::testing::OnDialogShown(nullptr);
    ::rmdir((base + "/sub").c_str());
    ::rmdir(base.c_str());
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

std::vector<WPARAM> commands;

// Logs the chosen command and then behaves like a coloured window, so that pixels under a menu can
// be checked.
LRESULT commandProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) commands.push_back(wParam);
    return colourProc(hwnd, message, wParam, lParam);
}

// Comes back with the window already painted blue, so whatever a menu covers later has a known
// colour. A null menu gives a window without a bar.
HWND commandWindow(HMENU menu) {
    static bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = commandProc;
        wc.cbWndExtra = 2;
        wc.lpszClassName = "TestCommands";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    const HWND w =
        CreateWindow("TestCommands", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, HWND{}, menu, HINSTANCE{}, 0);
    SetWindowLong(w, 0, static_cast<LONG_PTR>(kBlue));
    InvalidateRect(w, nullptr, true);
    testing::Pump();
    return w;
}

// Keeps the size from the latest WM_SIZE in slot 0, with the width in the low word and the height
// in the high word.
LRESULT sizeRecorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) SetWindowLong(hwnd, 0, static_cast<LONG_PTR>(lParam));
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A window resized from outside learns its new client area, which its menu bar does not belong to.
TEST(Menus, AResizeFromOutsideGivesTheClientAreaBelowTheMenuBar) {
    WNDCLASS wc;
    wc.lpfnWndProc = sizeRecorder;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = "TestSizes";
    ASSERT_TRUE(RegisterClass(&wc));
    const HMENU bar = CreateMenu();
    AppendMenu(bar, MF_STRING, 101, "&File");
    const HWND w = CreateWindow("TestSizes", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, HWND{}, bar, HINSTANCE{}, 0);
    testing::Pump();
    // 300 by 240 is the whole window. The message and GetClientRect must both report the height
    // less the menu bar.
    testing::ResizeFromOutside(w, 300, 240);
    testing::Pump();
    const auto size = static_cast<LPARAM>(GetWindowLong(w, 0));
    EXPECT_EQ(size & 0xFFFF, 300);
    EXPECT_EQ((size >> 16) & 0xFFFF, 240 - GetSystemMetrics(SM_CYMENU));
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.bottom, 240 - GetSystemMetrics(SM_CYMENU));
    DestroyWindow(w);
}

TEST(Menus, KeysAndClicksChooseItemsAndTheCoveredPixelsComeBack) {
    const HMENU file = CreatePopupMenu();
    // The ampersand marks the letter that chooses the item, and the text after the tab names the
    // shortcut. The shortcut itself needs an accelerator table.
    AppendMenu(file, MF_STRING, 101, "&Print...\tCtrl+P");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | MF_GRAYED, 102, "&Setup...");
    AppendMenu(file, MF_STRING, 103, "E&xit\tCtrl+Q");
    const HMENU bar = CreateMenu();
    // With MF_POPUP the id argument carries the handle of the popup, which then belongs to the
    // bar.
    AppendMenu(bar, MF_POPUP, file.value(), "&File");
    const HWND w = commandWindow(bar);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.bottom, 150 - GetSystemMetrics(SM_CYMENU)) << "the menu bar takes the top of the window";
    EXPECT_EQ(testing::PixelAt(w, 20, 20), kBlue);

    commands.clear();
    testing::Key(w, 'F', 'f', 0x4);  // Alt+F opens File
    // The menu has to stay open after this key, otherwise the X that follows would not choose
    // Exit.
    testing::Key(w, 'S', 's');       // a greyed item is not chosen
    testing::Key(w, 'X', 'x');       // Exit
    testing::Pump();
    EXPECT_EQ(commands, std::vector<WPARAM>{103});
    EXPECT_EQ(testing::PixelAt(w, 20, 20), kBlue) << "the popup gave back what it covered";

    // A popup menu chosen with the mouse: the first item lies just inside its corner.
    const HWND plain = commandWindow(HMENU{});
    commands.clear();
    // Queued beforehand, because TrackPopupMenu does not return until a choice is made. The point
    // is 10 pixels inside the corner at (20, 20), in the first item.
    testing::Click(plain, 30, 30);
    EXPECT_TRUE(TrackPopupMenu(file, TPM_LEFTALIGN, 20, 20, 0, plain, nullptr));
    testing::Pump();
    EXPECT_EQ(commands, std::vector<WPARAM>{101});
    EXPECT_EQ(testing::PixelAt(plain, 30, 30), kBlue);

    // Shortcut keys from a table.
    constexpr ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'P', 101}, {FVIRTKEY | FCONTROL, 'Q', 103}};
    commands.clear();
    // Sent to the queue as Ctrl+Q. The loop below plays the part of a program's message loop.
    testing::Key(w, 'Q', 'q', 0x2);
    MSG msg;
    while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
        // A message that the table has turned into a command must not be dispatched as well, or
        // the key would be handled twice.
        if (!TranslateAccelerator(w, keys, &msg)) DispatchMessage(&msg);
    }
    EXPECT_EQ(commands, std::vector<WPARAM>{103});
    DestroyWindow(w);
    DestroyWindow(plain);
    DestroyMenu(bar);
    EXPECT_EQ(GetMenuItemCount(file), -1) << "a bar takes its popups with it";
}

TEST(Windows, WheelScrollsTheWindowUnderThePointer) {
    const HWND top = colourWindow(HWND{}, {0, 0, 100, 100}, kRed);
    const HWND child = colourWindow(top, {50, 0, 100, 100}, kBlue);
    testing::Pump();
    received.clear();
    struct Spy {
        static LRESULT proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
            // Stores the scroll code where the log normally has a message number, so the order of
            // scroll requests can be compared.
            if (message == WM_VSCROLL) received.emplace_back(hwnd, static_cast<UINT>(wParam));
            return colourProc(hwnd, message, wParam, lParam);
        }
    };
    // Replaces the window procedure of the child alone, so scroll messages that went to the parent
    // would be missing from the log.
    SetWindowLong(child, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Spy::proc));
    // The point is given in the coordinates of top but lies inside the child, which begins at x =
    // 50. One notch down must become three line steps and an end mark.
    testing::Wheel(top, 70, 50, -1);
    testing::Pump();
    const std::vector<std::pair<HWND, UINT>> expected = {
        {child, SB_LINEDOWN}, {child, SB_LINEDOWN}, {child, SB_LINEDOWN}, {child, SB_ENDSCROLL}};
    EXPECT_EQ(received, expected);
    DestroyWindow(top);
}

TEST(Windows, CaretBlinksByInvertingAndLeavesNoTrace) {
    const HWND w = colourWindow(HWND{}, {0, 0, 50, 50}, kRed);
    testing::Pump();
    CreateCaret(w, HBITMAP{}, 2, 10);
    SetCaretPos(5, 5);
    ShowCaret(w);
    // Inverting red (255, 0, 0) gives (0, 255, 255).
    EXPECT_EQ(testing::PixelAt(w, 5, 5), RGB(0, 255, 255)) << "shown at once, as inverted pixels";
    // One blink time hides the caret, the next shows it again.
    testing::StepClock(GetCaretBlinkTime());
    testing::Pump();
    EXPECT_EQ(testing::PixelAt(w, 5, 5), kRed);
    testing::StepClock(GetCaretBlinkTime());
    testing::Pump();
    EXPECT_EQ(testing::PixelAt(w, 5, 5), RGB(0, 255, 255));
    // Painting hides it first and shows it again after, so no inverted pixels are painted over.
    InvalidateRect(w, nullptr, true);
    testing::Pump();
    // Hiding inverts the pixels back. Had the repaint gone over a visible caret without accounting
    // for it, this would leave inverted pixels instead of red.
    HideCaret(w);
    EXPECT_EQ(testing::PixelAt(w, 5, 5), kRed);
    DestroyCaret();
    DestroyWindow(w);
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

TEST(AnsiCharacters, LettersAndCasesOfWindows1252) {
    char text[] = "abc \xE9\xC9 \x9A\xFF \xDF\xB5 \xF7\xD7 1!";
    // The length leaves out the final null.
    AnsiUpperBuff(text, sizeof text - 1);
    // Small letters at E9, 9A and FF have capitals at C9, 8A and 9F, which are no fixed distance
    // apart. DF and B5 have no capital in Windows-1252 and stay, and F7 and D7 are the division
    // and multiplication signs.
    EXPECT_STREQ(text, "ABC \xC9\xC9 \x8A\x9F \xDF\xB5 \xF7\xD7 1!");
    for (char c : {'a', 'Z', '\xE9', '\x8A', '\xDF', '\xAA'}) EXPECT_TRUE(IsCharAlpha(c)) << int(c);
    // F7 and D7 lie in the middle of the accented letters, so a simple range test would wrongly
    // accept them.
    for (char c : {'1', ' ', '\xF7', '\xD7', '\x80'}) EXPECT_FALSE(IsCharAlpha(c)) << int(c);
    EXPECT_TRUE(IsCharAlphaNumeric('7'));
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

std::vector<std::pair<WPARAM, LPARAM>> scrolls;

// Answers the questions that owner-drawn lists ask their parent, how two items compare and how
// high one is, and logs scroll messages.
LRESULT parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VSCROLL) scrolls.emplace_back(wParam, lParam);
    if (message == WM_COMPAREITEM) {
        // Items are sizes kept as item data: smaller first.
        const auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        // Negative puts the first item earlier, positive later, and 0 means equal.
        return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    if (message == WM_MEASUREITEM) {
        // A variable list's item data is its height.
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        m->itemHeight = static_cast<UINT>(m->itemData);
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND parentWindow() {
    static bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = parentProc;
        // A system colour used as a class brush is given as its number plus one, because 0 means
        // no brush.
        wc.hbrBackground = HBRUSH{COLOR_BTNFACE + 1};
        wc.lpszClassName = "TestParent";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindow("TestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, HWND{}, HMENU{}, HINSTANCE{}, 0);
}

TEST(Controls, ScrollBarTellsItsParentAndKeepsItsRange) {
    const HWND parent = parentWindow();
    const HWND bar = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 180, 0, 17, 150, parent, HMENU{7},
                                  HINSTANCE{}, 0);
    SetScrollRange(bar, SB_CTL, 0, 40, false);
    // Returns the position before the change, 0. The 55 asked for is cut back to the end of the
    // range, 40.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 55, true), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40) << "kept inside the range";
    testing::Pump();
    scrolls.clear();
    testing::Click(bar, 8, 5);    // the upper arrow
    testing::Click(bar, 8, 145);  // the lower arrow
    testing::Pump();
    // The low word is the position, the high word the bar. The parent does not move the bar in
    // answer, so all four messages carry 40.
    const LPARAM from = static_cast<LPARAM>(MAKELONG(40, bar.value()));
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {
        {SB_LINEUP, from}, {SB_ENDSCROLL, from}, {SB_LINEDOWN, from}, {SB_ENDSCROLL, from}};
    EXPECT_EQ(scrolls, expected);
    DestroyWindow(parent);
}

// Without LBS_HASSTRINGS the list holds bare numbers, so it can sort them only by sending
// WM_COMPAREITEM to its parent.
TEST(Controls, OwnerDrawnListWithoutStringsSortsThroughItsOwner) {
    const HWND parent = parentWindow();
    const HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_NOTIFY, 0,
                                   0, 100, 100, parent, HMENU{8}, HINSTANCE{}, 0);
    for (LPARAM size : {12, 8, 10, 127, 4}) SendMessage(list, LB_ADDSTRING, 0, size);
    std::vector<LPARAM> order;
    for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i)
        order.push_back(SendMessage(list, LB_GETITEMDATA, i, 0));
    EXPECT_EQ(order, (std::vector<LPARAM>{4, 8, 10, 12, 127}));
    // The search value is compared as item data as well: 10 stands at position 2 of 4, 8, 10, 12,
    // 127.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 10), 2) << "found by its data";
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 9, 0), LB_ERR);
    DestroyWindow(parent);
}

TEST(Controls, VariableOwnerDrawnListPlacesHitsAndScrollsByEachItemsHeight) {
    const HWND parent = parentWindow();
    const HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY, 0, 0, 100,
                                   60, parent, HMENU{8}, HINSTANCE{}, 0);
    // The items begin at 0, 10, 40 and 60 and end at 100, in a list 60 high.
    for (LPARAM height : {10, 30, 20, 40}) SendMessage(list, LB_ADDSTRING, 0, height);
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom, 60);
    testing::Click(list, 10, 45);
    testing::Pump();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2) << "the third item covers 40 to 60";
    // y = 12 falls in the second item, which covers 10 to 40. Dividing by one common height would
    // give a wrong item.
    testing::Click(list, 10, 12);
    testing::Pump();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    SendMessage(list, LB_SETCURSEL, 3, 0);
    // Items 2 and 3 take 20 + 40 = 60, exactly the height of the list. With item 1 on top it would
    // need 90.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 2) << "the last item shown whole, below the one before it";
    for (int i = 0; i < 3; ++i) SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 2) << "no further than the last items that fit";
    DestroyWindow(parent);
}

TEST(Controls, ListThatOverflowsScrollsFromItsGutter) {
    const HWND parent = parentWindow();
    const HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 100, 60, parent, HMENU{9},
                                   HINSTANCE{}, 0);
    for (int i = 0; i < 20; ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
    testing::Pump();
    const int gutter = GetSystemMetrics(SM_CXVSCROLL);
    // The scroll bar is drawn by the list inside its own right edge, so the click goes to the list
    // itself, two pixels above its bottom.
    testing::Click(list, 100 - gutter / 2, 58);  // the lower arrow
    testing::Pump();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR) << "scrolling chose nothing";
    testing::Click(list, 10, 2);  // the first row shown
    testing::Pump();
    // The first visible row is item 1 after the scroll, so a click has to take the top index into
    // account.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    DestroyWindow(parent);
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

TEST(Controls, EditCopiesAndPastesThroughTheClipboard) {
    const HWND parent = parentWindow();
    const HWND edit =
        CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 150, 20, parent, HMENU{10}, HINSTANCE{}, 0);
    SetFocus(edit);
    testing::TypeText(edit, "hello");
    testing::Pump();
    // Start and end are packed into one number. 1 to 4 selects "ell", and cutting it leaves "ho".
    SendMessage(edit, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(1, 4)));
    testing::Key(edit, 'X', 'x', 0x2);  // Ctrl+X
    // Moves the caret behind the "o", so pasting gives "hoell". Without it the text would go back
    // to "hello", and the test would show nothing.
    testing::Key(edit, VK_END);
    testing::Key(edit, 'V', 'v', 0x2);  // Ctrl+V
    testing::Pump();
    char text[32] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "hoell");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    DestroyWindow(parent);
}

TEST(Clipboard, TakesBitmapsPalettesAndMetafilePicturesAndOffersThemAsFiles) {
    // Counted before anything is made, to be compared at the end.
    const std::size_t objects = GdiObjectCount();
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 3);
    DeleteDC(screen);
    // LOGPALETTE already contains one entry, so room for one more makes two.
    BYTE block[sizeof(LOGPALETTE) + sizeof(PALETTEENTRY)];
    auto* lp = reinterpret_cast<LOGPALETTE*>(block);
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {1, 2, 3, 0};
    lp->palPalEntry[1] = {4, 5, 6, 0};
    const HPALETTE palette = CreatePalette(lp);
    const HDC recording = CreateMetaFile(nullptr);
    SetMapMode(recording, MM_ANISOTROPIC);
    SetWindowExt(recording, 400, 200);
    Rectangle(recording, 0, 0, 400, 200);
    // The picture is a small memory block that holds the handle of the metafile, not the
    // metafile's data.
    const HGLOBAL picture = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    {
        // The inner braces end the lock before the block is handed to the clipboard.
        GlobalLockGuard<METAFILEPICT> p(picture);
        *p = METAFILEPICT{MM_ANISOTROPIC, 2540 * 2, 2540, CloseMetaFile(recording)};
    }

    ASSERT_TRUE(OpenClipboard(HWND{}));
    EmptyClipboard();
    // From here on the clipboard owns the bitmap. The same holds for the palette and the picture,
    // so the test does not delete them.
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    EXPECT_EQ(SetClipboardData(CF_PALETTE, palette), palette);
    EXPECT_FALSE(SetClipboardData(CF_DIB, bitmap)) << "a bitmap object goes as CF_BITMAP only";
    EXPECT_TRUE(SetClipboardData(CF_METAFILEPICT, picture));
    EXPECT_EQ(HPALETTE(GetClipboardObject(CF_PALETTE)), palette);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP) && IsClipboardFormatAvailable(CF_PALETTE));

    std::vector<BYTE> bmp, wmf;
    ASSERT_TRUE(testing::OfferedClipboard("image/bmp", bmp));
    EXPECT_EQ(bmp[0], 'B');
    // A row of 5 pixels takes 15 bytes, padded to 16. With the two headers that makes 14 + 40 + 48
    // = 102.
    EXPECT_EQ(bmp.size(), 14u + 40u + 16u * 3) << "5 x 3 at 24 bits, rows padded to 16 bytes";
    ASSERT_TRUE(testing::OfferedClipboard("image/x-wmf", wmf));
    // 22 bytes of placeable header and 18 of metafile header must be followed by at least some
    // records.
    ASSERT_GT(wmf.size(), 22u + 18u);
    EXPECT_EQ(wmf[0], 0xD7);
    // Bytes 10 and 11 are the right edge of the frame, 14 and 15 the units per inch, low byte
    // first.
    EXPECT_EQ(wmf[10] | (wmf[11] << 8), 400) << "the frame is the metafile's window";
    EXPECT_EQ(wmf[14] | (wmf[15] << 8), 200) << "200 units to the inch: 400 units are two inches";

    // Emptying deletes what the clipboard was given, the metafile inside the picture too.
    OpenClipboard(HWND{});
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    // The bitmap, the palette and the metafile must all be gone, so the count is back where it
    // started.
    EXPECT_EQ(GdiObjectCount(), objects);
}

}  // namespace
}  // namespace vistrel
