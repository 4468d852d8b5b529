// Printing through the PDF driver: the job's text can be found in the file, and a job that fails or is
// cancelled leaves what was there before.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gdi/gdi.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// The process id keeps test programs that run at the same time out of each other's files. The path
// is the same on each call within one run, so the cleanup finds what the tests wrote.
fs::path scratchDir() {
    return fs::temp_directory_path() / ("vistrel_pdf_" + std::to_string(::getpid()));
}

fs::path scratch(const std::string& name) {
    fs::create_directories(scratchDir());
    return scratchDir() / name;
}

// The files the tests write go when the program ends.
struct RemoveScratch : ::testing::Environment {
    // Removing a directory that was never made is no error, so a run in which no test wrote a file
    // ends cleanly too.
    void TearDown() override { fs::remove_all(scratchDir()); }
};
// Registration happens while globals are initialised, before the tests start. The framework then
// owns the object and deletes it, so this pointer must not be deleted here.
const auto* const removeScratch = ::testing::AddGlobalTestEnvironment(new RemoveScratch);

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool havePdfToText() {
    return std::system("command -v pdftotext >/dev/null 2>&1") == 0;
}

// Prints the lines, one page each, through the escapes a printing module uses.
int printPages(HDC dc, std::initializer_list<const char*> pages, bool cancelAfterFirst = false) {
    const char job[] = "Test job";
    // Answers -1 when the job is refused, 0 when it is cancelled, and otherwise what ENDDOC
    // returns. Nothing has been created yet at this point, so the early return leaves nothing to
    // release.
    if (Escape(dc, STARTDOC, sizeof job - 1, job, nullptr) <= 0) return -1;
    // Twips are 1440 to the inch with y growing upwards, so (1440, -1440) below is one inch in and
    // one inch down, and a font height of 240 is 12 points.
    SetMapMode(dc, MM_TWIPS);
    const HFONT font = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tms Rmn");
    const HFONT old = SelectObject(dc, font);
    bool first = true;
    for (const char* text : pages) {
        // The cancel comes at the start of the second page, after one page is complete. With a
        // single page in the list it is never reached and the job ends normally.
        if (!first && cancelAfterFirst) {
            Escape(dc, ABORTDOC, 0, nullptr, nullptr);
            SelectObject(dc, old);
            DeleteObject(font);
            return 0;
        }
        first = false;
        RECT band;
        // Each page takes two NEXTBAND calls: the first hands out an area to draw in, the second,
        // after the drawing, ends the page.
        Escape(dc, NEXTBAND, 0, nullptr, &band);
        EXPECT_FALSE(IsRectEmpty(band));
        TextOut(dc, 1440, -1440, text, static_cast<int>(std::strlen(text)));
        Escape(dc, NEXTBAND, 0, nullptr, &band);
        EXPECT_TRUE(IsRectEmpty(band)) << "the page ends with an empty band";
    }
    SelectObject(dc, old);
    DeleteObject(font);
    return Escape(dc, ENDDOC, 0, nullptr, nullptr);
}

TEST(PdfPrinter, WritesSearchableTextOnPagesOfTheSheetSize) {
    const fs::path out = scratch("pages.pdf");
    const HDC dc = CreateDC("PDF", "PDF", out.c_str(), nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    POINT sheet, offset;
    Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &sheet);
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
    // Widths are compared in device units: the printable width plus the same margin on the left
    // and the right makes the sheet.
    EXPECT_EQ(sheet.x, GetDeviceCaps(dc, HORZRES) + 2 * offset.x);
    // The text goes in as single-byte characters, \xE9 for e acute. The extracted text is UTF-8,
    // so the same letter is looked for below as \xC3\xA9.
    EXPECT_EQ(printPages(dc, {"Quarterly r\xE9sum\xE9 one", "Second page text"}), 1);
    DeleteDC(dc);
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(readFile(out).rfind("%PDF", 0), 0u);
    // The checks above need no outside tool and have run by now; only the search for the text
    // depends on pdftotext.
    if (!havePdfToText()) {
        if (std::getenv("CI")) FAIL() << "pdftotext is needed under CI";
        GTEST_SKIP() << "pdftotext is not installed";
    }
    const fs::path text = scratch("pages.txt");
    ASSERT_EQ(std::system(("pdftotext " + out.string() + " " + text.string()).c_str()), 0);
    const std::string found = readFile(text);
    EXPECT_NE(found.find("Quarterly r\xC3\xA9sum\xC3\xA9 one"), std::string::npos) << found;
    EXPECT_NE(found.find("Second page text"), std::string::npos) << found;
    EXPECT_NE(found.find('\f'), std::string::npos) << "two pages";
}

// The colour of the pixel at (x, y) of the page rendered at 30 dots to the inch (a binary PPM).
long renderedPixel(const fs::path& pdf, int x, int y) {
    const fs::path prefix = scratch("render");
    // The -singlefile option writes one picture named after the prefix with .ppm added. The
    // failure value -1 lies outside the range of colours, so it cannot pass for a pixel.
    if (std::system(("pdftoppm -r 30 -singlefile " + pdf.string() + " " + prefix.string()).c_str()) != 0) return -1;
    const std::string ppm = readFile(prefix.string() + ".ppm");
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    // Reading the depth stops just before the single whitespace that ends the header, hence the +
    // 1. Pixels take three bytes each, row by row from the top: in a picture 255 wide, (30, 30)
    // lies (30 * 255 + 30) * 3 = 23040 bytes into the pixels.
    const std::size_t at = static_cast<std::size_t>(in.tellg()) + 1 + (static_cast<std::size_t>(y) * width + x) * 3;
    if (magic != "P6" || at + 3 > ppm.size()) return -1;
    return RGB(ppm[at], ppm[at + 1], ppm[at + 2]);
}

TEST(PdfPrinter, IndexColoursPaintTheirPaletteEntry) {
    const fs::path out = scratch("palette.pdf");
    const HDC dc = CreateDC("PDF", "PDF", out.c_str(), nullptr);
    ASSERT_TRUE(dc);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "test", nullptr), 0);
    // The palette's header and its entries have to lie in one block, so raw bytes are reserved
    // with room for both entries.
    BYTE block[sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)];
    auto* lp = reinterpret_cast<LOGPALETTE*>(block);
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {0, 0, 0, 0};
    lp->palPalEntry[1] = {20, 160, 90, 0};
    const HPALETTE palette = CreatePalette(lp);
    const HPALETTE old = SelectPalette(dc, palette, false);
    // The brush holds an index, not a colour. Entry 1 has three different components and entry 0
    // is black, so a wrong entry or swapped channels would show in the rendered page.
    const HBRUSH brush = CreateSolidBrush(PALETTEINDEX(1));
    const RECT square{0, 0, 600, 600};  // two inches at 300 dots to the inch
    FillRect(dc, &square, brush);
    Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    SelectPalette(dc, old, false);
    DeleteObject(brush);
    DeleteObject(palette);
    DeleteDC(dc);
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "pdftoppm is needed under CI";
        GTEST_SKIP() << "pdftoppm is not installed";
    }
    // The square starts at the quarter-inch margin.
    EXPECT_EQ(renderedPixel(out, 30, 30), RGB(20, 160, 90));
}

TEST(PdfPrinter, CancelledOrUnfinishedJobsLeaveTheOldFile) {
    const fs::path out = scratch("kept.pdf");
    { std::ofstream(out) << "earlier contents"; }
    const HDC cancelled = CreateDC("PDF", "PDF", out.c_str(), nullptr);
    EXPECT_EQ(printPages(cancelled, {"one", "two"}, true), 0);
    DeleteDC(cancelled);
    const HDC dropped = CreateDC("PDF", "PDF", out.c_str(), nullptr);
    const char job[] = "x";
    ASSERT_GT(Escape(dropped, STARTDOC, 1, job, nullptr), 0);
    TextOut(dropped, 0, 0, "lost", 4);
    DeleteDC(dropped);  // never ended
    EXPECT_EQ(readFile(out), "earlier contents");
    // The cancelled and the dropped job must not leave a partly written file beside the old one
    // either.
    for (const auto& entry : fs::directory_iterator(out.parent_path())) {
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
    }
    // A file that cannot be made refuses the job at its start.
    const HDC nowhere = CreateDC("PDF", "PDF", "/nonexistent-dir/x.pdf", nullptr);
    // The context is made without complaint; the bad path is reported by STARTDOC, as a negative
    // value.
    EXPECT_LT(Escape(nowhere, STARTDOC, 1, job, nullptr), 0);
    DeleteDC(nowhere);
}

}  // namespace
}  // namespace vistrel

#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/user/dialog.h"
#include "platform/user/testing.h"

namespace vistrel {
namespace {

TEST(PdfPrinter, SetupDialogChoosesThePaperAndTheFileOfItsPort) {
    const fs::path config = scratch("config");
    fs::create_directories(config / "vistrel");
    // Set before the driver is loaded, so that the settings go to the scratch directory. The
    // variable stays changed for the rest of the program.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const HINSTANCE driver = LoadLibrary("PDF.DRV");
    ASSERT_TRUE(driver);
    using DeviceModeFn = int (*)(HWND, HINSTANCE, const char*, const char*);
    // The entry point is looked up by its ordinal, so the driver has to keep exporting this
    // function as number 13.
    const auto deviceMode = ProcAs<DeviceModeFn>(GetProcAddress(driver, WORD{13}));
    ASSERT_TRUE(deviceMode);
    const fs::path out = scratch("chosen.pdf");
    // Installed before the call because deviceMode returns only once the dialog is closed. The
    // callback refers to the local path, so it is removed again right after.
    testing::OnDialogShown([&](HWND dialog) {
        testing::Key(dialog, 'A', 'a', 0x4);  // Alt+A: the A4 paper
        SetDlgItemText(dialog, 105, out.c_str());
        testing::Key(dialog, VK_RETURN, '\r');
    });
    EXPECT_EQ(deviceMode(HWND{}, driver, "PDF printer", "PDF:"), IDOK);
    testing::OnDialogShown(nullptr);
    EXPECT_EQ(GetProfileString("PDF printer", "paper", ""), "A4");

    // The context gets the port name, not a path: the job has to reach the file that the dialog
    // stored for that port.
    const HDC dc = CreateDC("PDF", "PDF printer", "PDF:", nullptr);
    POINT sheet;
    Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &sheet);
    // A4 gives 297 / 210 = 1.414 and US Letter 11 / 8.5 = 1.294, so the tolerance of 0.01 tells
    // them apart.
    EXPECT_NEAR(static_cast<double>(sheet.y) / sheet.x, 297.0 / 210.0, 0.01) << "A4 proportions";
    EXPECT_EQ(printPages(dc, {"Chosen file"}), 1);
    DeleteDC(dc);
    EXPECT_TRUE(fs::exists(out));
    FreeLibrary(driver);
}

}  // namespace
}  // namespace vistrel
