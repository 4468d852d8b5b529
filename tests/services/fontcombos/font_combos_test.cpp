// The font choice in a dialog of its own: faces and sizes enumerated from the screen's fonts, drawn by the
// owner, sorted through the owner's comparison, and read back as chosen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/dialog.h"
#include "platform/user/testing.h"
#include "services/fontcombos/font_combos.h"

namespace vistrel {
namespace {

namespace fc = fontcombos;

// kOther is the one control here outside the font choice, so a command from it must come back
// unhandled.
enum : WORD { kFaces = 112, kSizes = 114, kOther = 120 };

// CBS_HASSTRINGS is left out, so an item holds a number instead of a text: the tests read items
// with CB_GETITEMDATA, and the owner has to draw what the boxes show.
constexpr DWORD kList = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP;
constexpr DialogItem kItems[] = {
    {"COMBOBOX", "", kFaces, kList | CBS_SORT, 8, 8, 100, 90},
    {"COMBOBOX", "", kSizes, kList, 116, 8, 36, 90},
    {"BUTTON", "Other", kOther, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 110, 60, 10},
};
constexpr DialogTemplate kDialog{"Font", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 160, 130, nullptr, 8, kItems};

// Passed by pointer as the lParam of CreateDialogParam and read only during WM_INITDIALOG, so it
// may live on the caller's stack.
struct Start {
    const char* face;
    int points;
    HDC device;
};

// Hands the owner's messages to the font choice. WM_MEASUREITEM can arrive while the controls are
// being created, ahead of WM_INITDIALOG, so measureItem has to work before init.
BOOL fontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto* s = reinterpret_cast<const Start*>(lParam);
            fc::init(GetDlgItem(dialog, kFaces), GetDlgItem(dialog, kSizes), s->face, s->points, s->device);
            return 1;
        }
        case WM_MEASUREITEM:
            fc::measureItem(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            return 1;
        case WM_DRAWITEM:
            return fc::drawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? 1 : 0;
        case WM_COMPAREITEM: {
            int order = 0;
            fc::compareItem(reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam), &order);
            return order;
        }
        case WM_COMMAND:
            // The control id is in the low word of wParam; lParam packs the control's handle low
            // and the notification high, as choose builds it.
            return fc::command(LOWORD(wParam), lParam) ? 1 : 0;
        default:
            return 0;
    }
}

// A font dialog open on the screen's fonts for the length of a test.
class FontDialog {
public:
    // An information context can be asked about fonts and resolution but not drawn on.
    // CreateDialogParam sends WM_INITDIALOG before it returns, so start is still alive when it is
    // read.
    FontDialog(const char* face, int points) : screen(CreateIC("DISPLAY", nullptr, nullptr, nullptr)) {
        Start start{face, points, screen};
        dialog = CreateDialogParam(HINSTANCE{}, kDialog, HWND{}, fontDialogProc, reinterpret_cast<LPARAM>(&start));
    }
    // Undoes the constructor in reverse. The font choice is reached without a handle, so its state
    // is shared by the whole program: release it before another FontDialog is opened.
    ~FontDialog() {
        fc::release();
        DestroyWindow(dialog);
        DeleteDC(screen);
    }

    // Names in the order the box shows them. An item's data is its index in the font choice's own
    // table, which can differ from its position once sorted. An unknown index still adds an entry,
    // keeping positions in step with the box for chooseFace.
    std::vector<std::string> faces() const {
        std::vector<std::string> names;
        const LRESULT n = SendDlgItemMessage(dialog, kFaces, CB_GETCOUNT, 0, 0);
        for (LRESULT k = 0; k < n; ++k) {
            const LPARAM index = SendDlgItemMessage(dialog, kFaces, CB_GETITEMDATA, static_cast<WPARAM>(k), 0);
            const fc::Face* face = fc::listedFace(static_cast<std::size_t>(index));
            names.push_back(face ? face->name : "?");
        }
        return names;
    }
    std::vector<LPARAM> sizes() const {
        std::vector<LPARAM> all;
        const LRESULT n = SendDlgItemMessage(dialog, kSizes, CB_GETCOUNT, 0, 0);
        for (LRESULT k = 0; k < n; ++k)
            all.push_back(SendDlgItemMessage(dialog, kSizes, CB_GETITEMDATA, static_cast<WPARAM>(k), 0));
        return all;
    }
    // CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand, as a user's
    // choice would send it.
    void choose(WORD combo, LRESULT index) const {
        SendDlgItemMessage(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessage(dialog, WM_COMMAND, combo, MAKELONG(GetDlgItem(dialog, combo).value(), CBN_SELCHANGE));
    }
    void chooseFace(const std::string& name) const {
        const auto all = faces();
        for (std::size_t k = 0; k < all.size(); ++k)
            if (all[k] == name) choose(kFaces, static_cast<LRESULT>(k));
    }
    std::pair<std::string, WORD> chosen() const {
        char face[32] = {};
        WORD points = 0;
        fc::selection(face, &points);
        return {face, points};
    }

    HDC screen;
    HWND dialog;
};

TEST(FontCombos, ListEveryInstalledFaceOnceInNameOrderAndAScalableFaceInEverySize) {
    const FontDialog d("Times New Roman", 14);
    ASSERT_TRUE(d.dialog);
    const auto faces = d.faces();
    for (const char* face : {"Arial", "Courier New", "Times New Roman"})
        EXPECT_NE(std::find(faces.begin(), faces.end(), face), faces.end()) << face;
    // Sorted order puts equal names side by side, so a strict comparison of neighbours also finds
    // duplicates.
    for (std::size_t k = 1; k < faces.size(); ++k)
        EXPECT_LT(std::strcmp(faces[k - 1].c_str(), faces[k].c_str()), 0) << "in order, each once: " << faces[k];
    const auto sizes = d.sizes();
    // Sizes 4 to 127 make 127 - 4 + 1 = 124 items.
    ASSERT_EQ(sizes.size(), 124u);
    EXPECT_EQ(sizes.front(), 4);
    EXPECT_EQ(sizes.back(), 127);
    EXPECT_EQ(d.chosen(), (std::pair<std::string, WORD>{"Times New Roman", 14}));
}

TEST(FontCombos, AChosenSizeIsKeptAcrossFaceChangesAndReadsBack) {
    const FontDialog d("Courier New", 10);
    // Sizes begin at 4, so size 20 is item 16. It is chosen before the face, so that the face
    // change has a size other than the starting 10 to keep.
    d.choose(kSizes, 20 - 4);
    d.chooseFace("Arial");
    EXPECT_EQ(d.chosen(), (std::pair<std::string, WORD>{"Arial", 20}));
    EXPECT_FALSE(fc::command(kOther, MAKELONG(GetDlgItem(d.dialog, kOther).value(), 0)))
        << "other controls are not the font choice's";
}

TEST(FontCombos, AFaceOrSizeNotListedChoosesTheFirst) {
    const FontDialog d("No Such Face", 300);
    const auto faces = d.faces();
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(d.chosen(), (std::pair<std::string, WORD>{faces.front(), 4}));
}

// Fonts as a device with raster faces would enumerate them.
TEST(FontCombos, ARasterFaceMetAgainTakesTheLaterFontAndListsOnlyItsOwnSizes) {
    const FontDialog d("Arial", 10);
    LOGFONT font;
    font.lfCharSet = ANSI_CHARSET;
    std::strcpy(font.lfFaceName, "Raster Sans");
    TEXTMETRIC metrics;
    // Serves below both as a count and as the index the new face gets, since indexes start at 0
    // and a new face goes to the end of the table.
    const std::size_t before = d.faces().size();
    fc::loadFace(&font, &metrics, RASTER_FONTTYPE, 0);
    // TrueType takes over the entry of the raster font; the raster font that follows must not take
    // it back.
    fc::loadFace(&font, &metrics, TRUETYPE_FONTTYPE, 0);
    fc::loadFace(&font, &metrics, RASTER_FONTTYPE, 0);
    LOGFONT symbols = font;
    symbols.lfCharSet = 2;
    std::strcpy(symbols.lfFaceName, "Symbols Only");
    fc::loadFace(&symbols, &metrics, TRUETYPE_FONTTYPE, 0);
    const auto faces = d.faces();
    ASSERT_EQ(faces.size(), before + 1) << "listed once, and a face of another character set not at all";
    EXPECT_EQ(fc::listedFace(before)->fontType, TRUETYPE_FONTTYPE);

    SendDlgItemMessage(d.dialog, kSizes, CB_RESETCONTENT, 0, 0);
    const int dpi = GetDeviceCaps(d.screen, LOGPIXELSY);
    TEXTMETRIC raster;
    // 16 and 3 pixels at 96 dpi, scaled to the screen. At 96 dpi the size is (16 - 3) * 72 / 96 =
    // 9 points, cut from 9.75.
    raster.tmHeight = 16 * dpi / 96;
    raster.tmInternalLeading = 3 * dpi / 96;
    fc::loadSize(&font, &raster, RASTER_FONTTYPE, 0);
    fc::loadSize(&font, &raster, RASTER_FONTTYPE, 0);
    fc::loadSize(&font, &raster, TRUETYPE_FONTTYPE, 0);
    EXPECT_EQ(d.sizes(), (std::vector<LPARAM>{(raster.tmHeight - raster.tmInternalLeading) * 72 / dpi}));
}

TEST(FontCombos, TheChosenFaceIsDrawnInTheFieldByItsOwner) {
    const FontDialog d("Courier New", 12);
    ShowWindow(d.dialog, SW_SHOW);
    UpdateWindow(d.dialog);
    testing::Pump();
    const HWND field = GetDlgItem(d.dialog, kSizes);
    RECT r;
    GetClientRect(field, &r);
    // Dark pixels are counted in the left half only, clear of the drop-down arrow, and 2 pixels
    // inside the edges, clear of the border.
    int ink = 0;
    for (int y = 2; y < r.bottom - 2; ++y)
        for (int x = 2; x < r.right / 2; ++x)
            if (GetRValue(testing::PixelAt(field, x, y)) < 100) ++ink;
    EXPECT_GT(ink, 4) << "the size 12 is written in the field";
    if (const char* dir = std::getenv("VISTREL_DIALOG_PICTURES")) {
        SendDlgItemMessage(d.dialog, kFaces, CB_SHOWDROPDOWN, 1, 0);
        UpdateWindow(d.dialog);
        testing::Pump();
        testing::SaveWindowImage(d.dialog, std::string(dir) + "/font-combos.png");
        SendDlgItemMessage(d.dialog, kFaces, CB_SHOWDROPDOWN, 0, 0);
    }
}

TEST(FontCombos, FontInfoGivesTheFontOfAFaceAtASize) {
    const HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    FontInfoRecord ten{}, twenty{}, unknown{};
    ASSERT_TRUE(fc::fontInfo(screen, "Arial", 10, &ten));
    ASSERT_TRUE(fc::fontInfo(HDC{}, "Arial", 20, &twenty)) << "the screen when no device is given";
    EXPECT_STREQ(ten.logFont.faceName, "Arial");
    // A negative height asks for the character height without internal leading: at 96 dpi, 10
    // points give -(960 / 72) = -13.
    EXPECT_EQ(ten.logFont.height, -(10 * dpi / 72));
    EXPECT_EQ(ten.logFont.weight, 0);
    EXPECT_GT(ten.metrics.height, 0);
    EXPECT_GT(twenty.metrics.height, ten.metrics.height);
    ASSERT_TRUE(fc::fontInfo(screen, "Helv", 10, &unknown)) << "a face the device lacks is made by its family";
    // The record keeps the name asked for, even when another face stands in for it.
    EXPECT_STREQ(unknown.logFont.faceName, "Helv");
    EXPECT_GT(unknown.metrics.height, 0);
    EXPECT_FALSE(fc::fontInfo(screen, "Arial", 10, nullptr));
    DeleteDC(screen);
}

}  // namespace
}  // namespace vistrel
