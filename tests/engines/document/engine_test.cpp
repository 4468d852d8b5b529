// The document engine as the view window drives it: its module loaded, its window procedure called with an
// instance block on a display child, and a parent that reads ahead when asked (sending 1329 back from inside
// the engine's request), counts the engine's notices and answers page boundaries when printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "contracts/chunk_access.h"
#include "contracts/engine.h"
#include "engines/document/engine_api.h"
#include "engines/document/options.h"
#include "engines/document/rtf_writer.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/user/dialog.h"
#include "platform/user/display.h"
#include "platform/user/testing.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/samples.h"
#include "tests/support/stand_in_view.h"
#include "vistrel/viewwindow.h"

namespace vistrel::doc {
namespace {

namespace fs = std::filesystem;

EngineProc engineProc() {
    static const HINSTANCE module = LoadLibrary("QE70WP.DLL");
    return module ? reinterpret_cast<EngineProc>(GetProcAddress(module, kEngineProcOrdinal)) : nullptr;
}

// The shared stand-in for the view window, driving this engine.
class Host : public test::StandInView {
public:
    Host(const std::string& module, const std::string& path, WORD options = 0, int width = 480, int height = 320)
        : StandInView("QE70WP.DLL", module, path, options, width, height) {}
};

using test::letterPages;
using test::printIntoPdf;

std::string paragraphs(int count, const std::string& stem = "Paragraph") {
    std::string text;
    for (int k = 0; k < count; ++k) {
        text += stem + " " + std::to_string(k) +
                " holds a few words of text that wrap across the window when it is narrow.\r\n";
    }
    return text;
}

bool isText(COLORREF c) {
    return GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128;
}

TEST(DocumentEngine, DescribesItselfToTheViewWindow) {
    const EngineProc proc = engineProc();
    ASSERT_TRUE(proc);
    char name[kEngineNameBytes] = {};
    EXPECT_EQ(proc(HWND{}, kEngineQuery, 8, reinterpret_cast<LPARAM>(name), nullptr), 0);
    EXPECT_STREQ(name, "Document");
    EXPECT_EQ(proc(HWND{}, kEngineQuery, 1, 0, nullptr), 64);
    EXPECT_EQ(proc(HWND{}, kEngineQuery, 2, 0, nullptr), 80);
    EXPECT_EQ(proc(HWND{}, kEngineQuery, 4, 0, nullptr), 1);
    EXPECT_EQ(proc(HWND{}, kEngineQuery, 5, 0, nullptr), 0);
    EXPECT_GE(proc(HWND{}, kEngineQuery, 3, 0, nullptr), static_cast<LRESULT>(sizeof(EngineInstanceHeader)));
}

TEST(DocumentEngine, PaintsTheTextAndSelectingTwiceRestoresTheWindow) {
    const test::TempFile file(paragraphs(40));
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT);
    host.paint();
    const std::vector<COLORREF> before = host.pixels();
    EXPECT_GT(std::count_if(before.begin(), before.end(), isText), 50) << "text is drawn";
    // Nothing is drawn left of the margin.
    for (int y = 0; y < 100; ++y) EXPECT_FALSE(isText(testing::PixelAt(host.display, 2, y)));
    if (const char* dir = std::getenv("VISTREL_SCREENSHOTS"))
        testing::SaveWindowImage(host.display, std::string(dir) + "/document.png");

    host.send(TEVVWM_SELECTALL);
    EXPECT_EQ(host.send(2037), 1);
    EXPECT_NE(host.pixels(), before) << "the selection shows";
    ASSERT_FALSE(host.selectionNotices.empty());
    EXPECT_EQ(host.selectionNotices.back(), 1u);
    // A caret key removes the selection, which the view window hears; Left goes to its start, which shows.
    host.send(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(host.send(2037), 0);
    EXPECT_EQ(host.selectionNotices.back(), 0u);
    EXPECT_EQ(host.pixels(), before) << "deselecting restores every pixel";
}

TEST(DocumentEngine, MouseDragSelectsAndDoubleClickSelectsAWord) {
    const test::TempFile file(paragraphs(20));
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT);
    host.paint();
    testing::Click(host.display, 12, 5);
    EXPECT_EQ(host.send(2037), 0);
    host.send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(12, 5));
    host.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(200, 40));
    host.send(WM_LBUTTONUP, 0, MAKELONG(200, 40));
    EXPECT_EQ(host.send(2037), 1);
    host.send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELONG(20, 5));
    EXPECT_EQ(host.send(2037), 1);
    ASSERT_EQ(OpenClipboard(host.display), 1);
    CloseClipboard();
    host.send(TEVVWM_COPY);
    ASSERT_EQ(OpenClipboard(host.display), 1);
    const HGLOBAL text = GetClipboardData(CF_TEXT);
    std::string copied;
    if (const GlobalLockGuard<char> g(text); g) copied = g.get();
    CloseClipboard();
    EXPECT_EQ(copied, "Paragraph");
}

std::string copiedText(Host& host) {
    host.send(TEVVWM_COPY);
    std::string copied;
    if (OpenClipboard(host.display)) {
        if (const GlobalLockGuard<char> g(GetClipboardData(CF_TEXT)); g) copied = g.get();
        CloseClipboard();
    }
    return copied;
}

// After a double click, dragging grows the selection by whole words and always keeps the first word in it.
TEST(DocumentEngine, DraggingAfterADoubleClickSelectsWholeWords) {
    const test::TempFile file(paragraphs(3));
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT);
    host.paint();
    const std::string line = "Paragraph 0 holds a few words of text";
    int x = 60;
    std::string first;
    for (; x < 200 && first != "holds"; x += 4) {
        host.send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELONG(x, 5));
        host.send(WM_LBUTTONUP, 0, MAKELONG(x, 5));
        first = copiedText(host);
    }
    ASSERT_EQ(first, "holds");
    x -= 4;
    host.send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELONG(x, 5));
    host.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(14, 5));
    EXPECT_EQ(copiedText(host), "Paragraph 0 holds") << "backwards, from the start of the word reached";
    host.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(x + 40, 5));
    const std::string forwards = copiedText(host);
    EXPECT_EQ(forwards.rfind("holds ", 0), 0u) << forwards;
    EXPECT_NE(line.find(forwards + " "), std::string::npos) << "it ends where a word ends: " << forwards;
    host.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(x, 5));
    host.send(WM_LBUTTONUP, 0, MAKELONG(x, 5));
    EXPECT_EQ(copiedText(host), "holds") << "back on the first word, it alone";
}

// Far more chunks than the engine keeps laid out, walked to the end and back: under the sanitizers this shows
// that no chunk or layout is used after it has gone.
TEST(DocumentEngine, ScrollsAManyChunkDocumentToItsEndAndBack) {
    const test::TempFile file(paragraphs(1500));
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT, 400, 240);
    host.paint();
    for (int k = 0; k < 6; ++k) host.send(WM_KEYDOWN, VK_NEXT, 0);
    host.paint();
    host.send(WM_VSCROLL, SB_BOTTOM, 0);
    host.paint();
    EXPECT_GT(host.readAheads, 8);
    SectionInfo info{};
    CHGETSECINFO(reinterpret_cast<EngineInstanceHeader*>(host.instance.data())->filterBlock, 0, &info);
    EXPECT_GT(info.lastChunk, 30);
    EXPECT_TRUE(info.flags & kSectionComplete);
    // Forward from the caret at the start to the last paragraph, then backward from there.
    TevSearchRecord search{};
    std::strcpy(search.text, "Paragraph 1499");
    search.length = static_cast<uint16_t>(std::strlen(search.text));
    search.direction = 1;
    EXPECT_EQ(host.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search)), 0);
    std::strcpy(search.text, "Paragraph 1234 ");
    search.length = static_cast<uint16_t>(std::strlen(search.text));
    search.direction = 2;
    EXPECT_EQ(host.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search)), 0);
    EXPECT_NE(host.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search)), 0) << "no earlier match";
    for (int k = 0; k < 400; ++k) host.send(WM_KEYDOWN, VK_PRIOR, 0);
    host.paint();
    // A click at the top puts the caret there, and the search goes on from it.
    host.send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(12, 5));
    host.send(WM_LBUTTONUP, 0, MAKELONG(12, 5));
    EXPECT_EQ(host.selectionNotices.back(), 0u);
    search.direction = 1;
    std::strcpy(search.text, "paragraph 0 ");
    search.length = static_cast<uint16_t>(std::strlen(search.text));
    EXPECT_EQ(host.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search)), 0);
}

TEST(DocumentEngine, SearchFoldsCaseOfLettersOnly) {
    const test::TempFile file(std::string("a line\r\nx*y\r\n{brace} and [bracket]\r\n"));
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT);
    const auto find = [&](const char* pattern, uint16_t matchCase = 2) {
        TevSearchRecord s{};
        std::strcpy(s.text, pattern);
        s.length = static_cast<uint16_t>(std::strlen(pattern));
        s.matchCase = matchCase;
        s.direction = 1;
        host.send(WM_KEYDOWN, VK_HOME, 0);
        return host.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&s));
    };
    EXPECT_EQ(find("A LINE"), 0);
    EXPECT_NE(find("A LINE", 1), 0);
    EXPECT_EQ(find("*"), 0);
    host.send(TEVVWM_COPY);
    ASSERT_EQ(OpenClipboard(host.display), 1);
    std::string copied;
    if (const GlobalLockGuard<char> g(GetClipboardData(CF_TEXT)); g) copied = g.get();
    CloseClipboard();
    EXPECT_EQ(copied, "*");
    EXPECT_NE(find("[brace]"), 0) << "a bracket is not a brace";
    EXPECT_EQ(find("[bracket]"), 0);
}

TEST(DocumentEngine, HandsEachChunksTextOverAndTheEndOnce) {
    const test::TempFile file(paragraphs(300));
    Host host("RF70ASC8", file.path(), 0x100);
    ASSERT_FALSE(host.handedChunks.empty());
    for (int k = 0;
         k < 2000 && std::find(host.handedChunks.begin(), host.handedChunks.end(), -1) == host.handedChunks.end();
         ++k) {
        host.send(kEngineMoreData);
        SendMessage(host.frame, kEngineReadAhead, 0, 0);
    }
    ASSERT_FALSE(host.handedChunks.empty());
    EXPECT_EQ(host.handedChunks.back(), -1);
    EXPECT_EQ(std::count(host.handedChunks.begin(), host.handedChunks.end(), -1), 1);
    for (std::size_t k = 0; k + 1 < host.handedChunks.size(); ++k) EXPECT_EQ(host.handedChunks[k], static_cast<int>(k));
    host.send(kEngineMoreData);
    EXPECT_EQ(std::count(host.handedChunks.begin(), host.handedChunks.end(), -1), 1);
}

// The saved RTF read back through our own RTF filter gives the same text.
TEST(DocumentEngine, SavesAsRtfThatReadsBackToTheSameText) {
    const std::string text = paragraphs(200, "Saved {brace} \\slash");
    const test::TempFile file(text);
    Host host("RF70ASC8", file.path());
    const std::string out = file.directory() + "saved.rtf";
    EXPECT_EQ(host.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(out.c_str())), 0);
    std::string original, again;
    {
        test::ChunkerRun a("RF70ASC8", file.path());
        ASSERT_TRUE(a.readAll());
        for (WORD k = 0; k <= a.section(0).lastChunk; ++k) {
            const auto c = a.chunk(0, k);
            original += test::chunkText(c, a.entry(0, k).text.length);
        }
        test::ChunkerRun b("RF70RTF", out);
        ASSERT_TRUE(b.ready());
        ASSERT_TRUE(b.readAll());
        for (WORD k = 0; k <= b.section(0).lastChunk; ++k) {
            const auto c = b.chunk(0, k);
            again += test::chunkText(c, b.entry(0, k).text.length);
        }
    }
    const auto squeeze = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }), s.end());
        return s;
    };
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(squeeze(again).substr(0, 2000), squeeze(original).substr(0, 2000));
    EXPECT_EQ(squeeze(again).size(), squeeze(original).size());

    // A save that cannot be made says so and leaves the file that was there.
    const std::string kept = file.write("kept.rtf", "earlier");
    const std::string intoNothing = file.directory() + "no-such-dir/x.rtf";
    EXPECT_NE(host.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(intoNothing.c_str())), 0);
    fs::create_directory(file.directory() + "a-directory");
    EXPECT_NE(host.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>((file.directory() + "a-directory").c_str())), 0);
    EXPECT_TRUE(fs::is_directory(file.directory() + "a-directory"));
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
}

TEST(DocumentEngine, PrintsPagesWhoseTextPdftotextFinds) {
    // A hard page break (a form feed in plain text) starts a new page after the first paragraph.
    const test::TempFile file("First page alone.\r\n\f" + paragraphs(120));
    Host host("RF70ASC8", file.path());
    const std::string out = file.directory() + "printed.pdf";
    int pages = 1;
    EXPECT_TRUE(printIntoPdf(host, out, letterPages(), [&](WPARAM last) { pages += (last & 1) ? 0 : 1; }));
    EXPECT_GE(pages, 4) << "a page of its own, then 120 paragraphs of 12 points on several pages";
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "pdftotext is needed under CI";
        GTEST_SKIP() << "pdftotext is not installed";
    }
    const std::string txt = file.directory() + "printed.txt";
    ASSERT_EQ(std::system(("pdftotext '" + out + "' '" + txt + "'").c_str()), 0);
    std::ifstream in(txt);
    const std::string printed((std::istreambuf_iterator<char>(in)), {});
    const std::size_t firstPage = printed.find('\f');
    ASSERT_NE(firstPage, std::string::npos);
    EXPECT_NE(printed.substr(0, firstPage).find("First page alone."), std::string::npos);
    EXPECT_EQ(printed.substr(0, firstPage).find("Paragraph"), std::string::npos) << "the break starts a page";
    EXPECT_NE(printed.find("Paragraph 0 holds"), std::string::npos);
    EXPECT_NE(printed.find("Paragraph 119 holds"), std::string::npos);
    if (const char* dir = std::getenv("VISTREL_SCREENSHOTS"))
        fs::copy_file(out, std::string(dir) + "/printed.pdf", fs::copy_options::overwrite_existing);
}

// Printing a selection prints the whole line it touches and ends with the line that holds its end: the last
// boundary comes once, right after it.
TEST(DocumentEngine, PrintingASelectionPrintsItsWholeLines) {
    const test::TempFile file(paragraphs(400));
    Host host("RF70ASC8", file.path(), 0, 2000, 320);
    TevSearchRecord search{};
    std::strcpy(search.text, "200 holds a few");
    search.length = static_cast<uint16_t>(std::strlen(search.text));
    search.direction = 1;
    ASSERT_EQ(host.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search)), 0);
    const std::string out = file.directory() + "selection.pdf";
    std::vector<WPARAM> boundaries;
    PrintRecord record = letterPages();
    record.wholeSection = 0;
    record.font.halfPoints = 20;
    record.page = RECT{1440, 1440, 30000, 14400};
    EXPECT_TRUE(printIntoPdf(host, out, record, [&](WPARAM last) { boundaries.push_back(last); }));
    EXPECT_EQ(boundaries, std::vector<WPARAM>{1}) << "the line fits on one page";
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "pdftotext is needed under CI";
        GTEST_SKIP() << "pdftotext is not installed";
    }
    const std::string txt = file.directory() + "selection.txt";
    ASSERT_EQ(std::system(("pdftotext '" + out + "' '" + txt + "'").c_str()), 0);
    std::ifstream in(txt);
    const std::string printed((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(printed.find("Paragraph 200 holds a few words"), std::string::npos) << printed;
    EXPECT_NE(printed.find("narrow."), std::string::npos) << "the whole line: " << printed;
    EXPECT_EQ(printed.find("Paragraph 199"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Paragraph 201"), std::string::npos) << printed;
}

// A vertical position before a paragraph puts its line that far below the page's top edge on paper.
TEST(DocumentEngine, APrintedLineStandsWhereItsPositionPutsIt) {
    const test::TempFile file(
        std::string("VSCRIPT\nsection 0\nread\nchars Top line\npara\nvgoto 4320\nchars Placed line\npara\neof\n"));
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path());
    const std::string out = file.directory() + "placed.pdf";
    EXPECT_TRUE(printIntoPdf(host, out, letterPages()));
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "pdftotext is needed under CI";
        GTEST_SKIP() << "pdftotext is not installed";
    }
    const std::string boxes = file.directory() + "placed.html";
    ASSERT_EQ(std::system(("pdftotext -bbox '" + out + "' '" + boxes + "'").c_str()), 0);
    std::ifstream in(boxes);
    const std::string words((std::istreambuf_iterator<char>(in)), {});
    // The word's box: yMin in points from the paper's top.
    const auto top = [&](const std::string& word) {
        const std::size_t at = words.find(">" + word + "<");
        const std::size_t y = words.rfind("yMin=\"", at);
        return at == std::string::npos || y == std::string::npos ? -1.0 : std::atof(words.c_str() + y + 6);
    };
    // The first line stands at the page's top edge; the placed one 4320 twips (216 points) below it.
    ASSERT_GT(top("Top"), 0) << words;
    EXPECT_NEAR(top("Placed") - top("Top"), 4320 / 20.0, 0.5) << words;
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

// A table that a page's end cuts is closed there by the border between the rows on either side: on the printed
// page no vertical border runs on below the lowest horizontal one.
TEST(DocumentEngine, ATableCutByAPageEndIsClosedOnThePage) {
    std::string rtf = R"({\rtf1\ansi )";
    for (int k = 0; k < 80; ++k)
        rtf += R"(\trowd\clbrdrt\brdrs\clbrdrl\brdrs\clbrdrb\brdrs\clbrdrr\brdrs\cellx3000\pard\intbl row\cell\row)";
    rtf += R"(\pard after\par})";
    const test::TempFile file(rtf);
    Host host("RF70RTF", file.path());
    // The page drawn into a white bitmap at the screen's resolution; the first page is looked at when it ends.
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const int px = GetDeviceCaps(screen, LOGPIXELSX);
    const int width = 8500 * px / 1440, height = 11000 * px / 1440;
    const HDC dc = CreateCompatibleDC(HDC{});
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
    const HBITMAP old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    const int left = 1440 * px / 1440;
    int lowestHorizontal = -1, lowestVertical = -1;
    host.onBand = [&](WPARAM, PrintRecord*) -> LRESULT {
        if (lowestHorizontal >= 0) return 1;
        SetMapMode(dc, MM_TEXT);
        for (int y = 0; y < height; ++y) {
            if (isText(GetPixel(dc, left + 100, y))) lowestHorizontal = y;
            for (int x = left - 3; x <= left + 3; ++x)
                if (isText(GetPixel(dc, x, y))) lowestVertical = y;
        }
        return 1;
    };
    PrintRecord record{};
    record.dc = dc;
    record.wholeSection = 1;
    record.font.halfPoints = 24;
    record.page = RECT{1440, 1440, 7200, 10080};
    SetMapMode(dc, MM_TWIPS);
    EXPECT_EQ(host.send(kEnginePrint, 0, reinterpret_cast<LPARAM>(&record)), 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    ASSERT_GT(lowestHorizontal, height / 2) << "the table reaches the page's end";
    EXPECT_LE(lowestVertical, lowestHorizontal + 1);
}

// A shaded cell from an RTF file is filled with its grey below the text; the unshaded cell beside it stays white.
TEST(DocumentEngine, ShadedCellsShowTheirGrey) {
    const test::TempFile file(std::string_view(R"({\rtf1\ansi \trowd\trrh600\clshdng5000\cellx3000\cellx6000)"
                                               R"(\pard\intbl a\cell b\cell\row\pard after\par})"));
    Host host("RF70RTF", file.path());
    host.paint();
    const int dpi = GetDeviceCaps(host.screenIC, LOGPIXELSY);
    EXPECT_EQ(testing::PixelAt(host.display, dpi * 3 / 2, dpi / 3), RGB(127, 127, 127));
    EXPECT_EQ(testing::PixelAt(host.display, dpi * 7 / 2, dpi / 3), RGB(255, 255, 255));
}

// A file's text through our RTF filter, without the white space that paragraph and cell ends become.
std::string squeezedText(const std::string& path) {
    test::ChunkerRun run("RF70RTF", path);
    EXPECT_TRUE(run.ready()) << path;
    if (!run.ready() || !run.readAll()) return "(not read)";
    std::string text;
    for (WORD k = 0; k <= run.section(0).lastChunk; ++k)
        text += test::chunkText(run.chunk(0, k), run.entry(0, k).text.length);
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; });
    // The clipboard options leave page breaks out by default, and they are saved as line breaks; a character
    // without a glyph is not saved.
    for (std::size_t at = text.find("<page>"); at != std::string::npos; at = text.find("<page>", at))
        text.replace(at, 6, "<br>");
    for (std::size_t at = text.find("<?>"); at != std::string::npos; at = text.find("<?>", at)) text.erase(at, 3);
    return text;
}

// Every RTF sample, damaged ones among them: shown, scrolled to its end, selected, copied, saved and read back
// with the same text, without a fault. With VISTREL_SCREENSHOTS set, the first screen of each is kept for a look.
TEST(DocumentEngineSamples, EveryRtfSampleIsShownSavedAndReadBack) {
    VISTREL_REQUIRE_SAMPLES();
    const char* shots = std::getenv("VISTREL_SCREENSHOTS");
    int shown = 0, readBack = 0;
    const test::TempFile place("");
    const std::string out = place.directory() + "again.rtf";
    for (const std::string& rel : test::samplesUnder({"wordproc/rtf/", "hostile/rtf/"})) {
        Host host("RF70RTF", rel, 0, 560, 400);
        host.paint();
        if (shots)
            testing::SaveWindowImage(host.display, std::string(shots) + "/" + fs::path(rel).stem().string() + ".png");
        host.send(WM_VSCROLL, SB_BOTTOM, 0);
        host.paint();
        host.send(TEVVWM_SELECTALL);
        host.send(TEVVWM_COPY);
        const LRESULT saved = host.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(out.c_str()));
        if (saved == 0) {
            EXPECT_EQ(squeezedText(out), squeezedText(rel)) << rel << " read back";
            ++readBack;
        }
        ++shown;
    }
    EXPECT_GT(shown, 10);
    EXPECT_GT(readBack, shown / 2) << "most samples are saved";
    std::printf("%d shown, %d saved and read back\n", shown, readBack);
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

// A face name that would close the font table and open markup of its own is written escaped and without ';'.
TEST(DocumentEngine, SavedFaceNamesAreEscaped) {
    const test::TempFile file(
        std::string("VSCRIPT\nsection 0\nread\nfont Evil;}{\\par\nchars plain text\npara\neof\n"));
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path());
    const std::string out = file.directory() + "faces-saved.rtf";
    ASSERT_EQ(host.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(out.c_str())), 0);
    std::ifstream in(out);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(saved.find("\\f0\\froman Evil\\}\\{\\\\par;\r\n"), std::string::npos) << saved;
    test::ChunkerRun again("RF70RTF", out);
    ASSERT_TRUE(again.readAll());
    const auto c = again.chunk(0, 0);
    EXPECT_NE(test::chunkText(c, again.entry(0, 0).text.length).find("plain text"), std::string::npos);
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

// The text after a right tab ends at the stop, whatever the font's shapes: no ink lies right of it, and some
// lies just left of it.
TEST(DocumentEngine, TextAfterARightTabEndsAtTheStop) {
    const test::TempFile file(std::string(R"({\rtf1\ansi\pard\tqr\tx2880 a\tab right end\par})"), "tab.rtf");
    Host host("RF70RTF", file.path());
    host.paint();
    const int dpi = GetDeviceCaps(host.screenIC, LOGPIXELSY);
    const int stop = 10 + 2880 / (1440 / dpi);
    int rightmost = -1;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 470; ++x) {
            if (isText(testing::PixelAt(host.display, x, y))) rightmost = std::max(rightmost, x);
        }
    }
    EXPECT_LE(rightmost, stop);
    EXPECT_GE(rightmost, stop - 3);
}

// Our example document, kept as a picture for the README when VISTREL_SCREENSHOTS is set.
TEST(DocumentEngine, ShowsTheExampleDocument) {
    Host host("RF70RTF", std::string(VISTREL_SOURCE_DIR) + "/examples/documents/tour.rtf", 0, 640, 420);
    host.paint();
    const std::vector<COLORREF> px = host.pixels();
    EXPECT_GT(std::count_if(px.begin(), px.end(), isText), 500);
    if (const char* dir = std::getenv("VISTREL_SCREENSHOTS"))
        testing::SaveWindowImage(host.display, std::string(dir) + "/tour.png");
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

// The figures of the benchmark, run on request (--gtest_also_run_disabled_tests) with VISTREL_LARGE naming a
// folder that the samples' make-large tool filled for 1 MB (large1/) and 8 MB (large/) beside each other.
// The processor time of this process, so that other work on a shared machine stays out of the figure.
double seconds(const std::function<void()>& work) {
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    const double start = now();
    work();
    return now() - start;
}

TEST(DocumentEngineSpeed, DISABLED_FiguresOfTheBenchmark) {
    const char* folder = std::getenv("VISTREL_LARGE");
    if (!folder) GTEST_SKIP() << "VISTREL_LARGE is not set";
    const std::string large = std::string(folder) + "/large/large.rtf";
    const std::string small = std::string(folder) + "/large1/large.rtf";
    const test::TempFile page(std::string(R"({\rtf1\ansi\f0\fs24 One page of text.\par})"), "page.rtf");
    const auto firstScreen = [](const std::string& path) {
        return seconds([&] {
            Host host("RF70RTF", path);
            host.paint();
        });
    };
    const double onePage = firstScreen(page.path()), eightMb = firstScreen(large);
    std::printf("first screen: one page %.4f s, 8 MB %.4f s\n", onePage, eightMb);
    Host host("RF70RTF", large);
    host.paint();
    const double nearStart = seconds([&] {
        for (int k = 0; k < 50; ++k) host.send(WM_KEYDOWN, VK_NEXT, 0), host.paint();
    });
    host.send(WM_VSCROLL, SB_BOTTOM, 0);
    for (int k = 0; k < 60; ++k) host.send(WM_KEYDOWN, VK_PRIOR, 0);
    const double nearEnd = seconds([&] {
        for (int k = 0; k < 50; ++k) host.send(WM_KEYDOWN, VK_NEXT, 0), host.paint();
    });
    std::printf("50 pages down: near the start %.4f s, near the end %.4f s\n", nearStart, nearEnd);
    for (const std::string& path : {small, large}) {
        Host h("RF70RTF", path);
        h.send(WM_VSCROLL, SB_BOTTOM, 0);
        const double copy = seconds([&] {
            h.send(TEVVWM_SELECTALL);
            h.send(TEVVWM_COPY);
        });
        const std::string out = page.directory() + "speed.rtf";
        const double save = seconds([&] { h.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(out.c_str())); });
        const std::string pdf = page.directory() + "speed.pdf";
        PrintRecord record = letterPages();
        record.font.face[0] = '\0';  // the engine's own face
        const double print = seconds([&] { printIntoPdf(h, pdf, record); });
        std::printf("%s: select all and copy %.3f s, save as RTF %.3f s, print %.3f s\n", path.c_str(), copy, save,
                    print);
    }
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

// With the tag-markup formats chosen, a bold word copied from the middle of a paragraph comes with its tags.
TEST(DocumentEngine, CopiesTagMarkupWhenTheOptionsAskForIt) {
    const EngineProc proc = engineProc();
    static WORD formats = 0x7F;
    const auto routine = [](WORD, WORD size, void* block) -> BOOL {
        if (size < 6) return 0;
        std::memcpy(static_cast<BYTE*>(block) + 2, &formats, 2);
        return 1;
    };
    ASSERT_EQ(proc(HWND{}, kEngineLoadOptions, 0, reinterpret_cast<LPARAM>(+routine), nullptr), 0);
    const test::TempFile file(std::string(R"({\rtf1\ansi plain {\b bold} <x> caf\'e9\par})"), "bold.rtf");
    Host host("RF70RTF", file.path());
    host.send(TEVVWM_SELECTALL);
    host.send(TEVVWM_COPY);
    ASSERT_EQ(OpenClipboard(host.display), 1);
    const auto block = [](const char* name) {
        std::string bytes;
        const HGLOBAL h = GetClipboardData(RegisterClipboardFormat(name));
        if (const GlobalLockGuard<char> g(h); g) bytes.assign(g.get(), g.bytes());
        return bytes;
    };
    const std::string ami = block("Ami Text Format");
    const std::string pro = block("ProWrite Plus Text Format");
    const std::string wswin = block("WSWin Text");
    const std::string legacy = block("Legacy Text");
    CloseClipboard();
    formats = 3;
    proc(HWND{}, kEngineLoadOptions, 0, reinterpret_cast<LPARAM>(+routine), nullptr);
    ASSERT_GT(ami.size(), 3u);
    EXPECT_EQ(ami[0], '\x01');
    const std::size_t length = static_cast<BYTE>(ami[1]) | (static_cast<BYTE>(ami[2]) << 8);
    EXPECT_EQ(ami[length], '\0');
    EXPECT_NE(ami.find("plain <+!>bold<-!> <<x<;> caf<\\i>"), std::string::npos) << ami;
    EXPECT_NE(ami.find("<:f>\r\n>\r\n>\r\n"), std::string::npos);
    ASSERT_GT(pro.size(), 5u);
    EXPECT_EQ(pro.substr(5), ami.substr(3)) << "the variants differ only in the length field";
    // Opening tags from the options' 10 points, then the filter's own size of 12 points.
    EXPECT_EQ(wswin.rfind("<AL0><FNHelv><PT100>", 0), 0u) << wswin;
    EXPECT_NE(wswin.find("<PT120>"), std::string::npos) << wswin;
    EXPECT_NE(wswin.find("plain <FW700>bold<FW-1> <<x> caf\xE9\r\n\r\n"), std::string::npos) << wswin;
    EXPECT_EQ(legacy.rfind("<AL0><PT100>", 0), 0u) << legacy;
    EXPECT_EQ(legacy.find("<FN"), std::string::npos) << "no font tags in Legacy Text";
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

// On paper the holder is given the frame in the page's own units, as it is given on the screen.
TEST(DocumentEngine, APrintedPictureIsFramedInThePagesUnits) {
    const test::TempFile file(
        std::string("VSCRIPT\nsection 0\nread\nchars before\ngraphic 1440 720\nchars after\npara\neof\n"));
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path());
    const std::string out = file.directory() + "picture.pdf";
    EXPECT_TRUE(printIntoPdf(host, out, letterPages()));
    ASSERT_FALSE(host.pictureFrames.empty());
    const RECT f = host.pictureFrames.back();
    EXPECT_NEAR(f.right - f.left, 1440, 30) << "an inch wide in twips";
    EXPECT_NEAR(std::abs(f.bottom - f.top), 720, 30) << "half an inch high";
    EXPECT_GE(f.left, 1440) << "inside the page's margin";
    EXPECT_LE(std::max(f.top, f.bottom), -1440) << "below the page's top margin, counting upwards";
}

// A picture stands in the line at its frame's size, and the holder draws it there.
TEST(DocumentEngine, PicturesAreDrawnByTheHolderInTheirFrames) {
    const test::TempFile file(
        std::string("VSCRIPT\nsection 0\nread\nchars before\ngraphic 1440 720\nchars after\npara\neof\n"));
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path());
    host.paint();
    ASSERT_FALSE(host.pictures.empty());
    EXPECT_EQ(host.pictures.front(), 1u);
    const int dpi = GetDeviceCaps(host.screenIC, LOGPIXELSY);
    int red = 0;
    for (int x = 0; x < 300; ++x) red += testing::PixelAt(host.display, x, dpi / 4) == RGB(255, 0, 0) ? 1 : 0;
    EXPECT_NEAR(red, dpi, 2) << "an inch wide";
}

// A double click on a picture hands it to the holder in its frame, named by its place; on text it does not.
TEST(DocumentEngine, ADoubleClickOnAPictureActivatesIt) {
    const test::TempFile file(
        std::string("VSCRIPT\nsection 0\nread\nchars before\ngraphic 1440 720\nchars after\npara\neof\n"));
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path(), TEVVW_OPT_DEFAULT);
    host.paint();
    const int dpi = GetDeviceCaps(host.screenIC, LOGPIXELSY);
    int left = 0;
    while (left < 400 && testing::PixelAt(host.display, left, dpi / 4) != RGB(255, 0, 0)) ++left;
    ASSERT_LT(left, 400);
    const auto doubleClick = [&](int x, int y) {
        host.send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELONG(x, y));
        host.send(WM_LBUTTONUP, 0, MAKELONG(x, y));
    };
    doubleClick(12, dpi / 4);
    EXPECT_TRUE(host.activated.empty()) << "a word";
    EXPECT_EQ(host.send(2037), 1);
    doubleClick(left + dpi / 2, dpi / 4);
    ASSERT_EQ(host.activated.size(), 1u);
    const EmbeddedObjectRecord& r = host.activated.front();
    EXPECT_EQ(HIWORD(r.objectId), 0) << "the first chunk";
    EXPECT_GT(LOWORD(r.objectId), 0) << "after the text before it";
    EXPECT_NEAR(r.dest.left, left, 1);
    EXPECT_NEAR(r.dest.right - r.dest.left, dpi, 1);
    EXPECT_NEAR(r.dest.bottom - r.dest.top, dpi / 2.0, 1);
    EXPECT_EQ(host.send(2037), 0) << "the selection is gone";
    EXPECT_EQ(host.selectionNotices.back(), 0u);
    // The text after the picture is placed past it, for the caret as for drawing.
    SetFocus(host.display);
    testing::Pump();
    host.press(VK_END);
    POINT caret{};
    GetCaretPos(&caret);
    EXPECT_GT(caret.x, left + dpi);
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

POINT caretPos() {
    POINT p{};
    GetCaretPos(&p);
    return p;
}

TEST(DocumentCaret, ShowsWithTheFocusAndMovesByColumnAndLine) {
    const test::TempFile file(std::string("abcdefghijklmnop\r\nabc\r\nabcdefghijklmnop\r\n"));
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT);
    host.paint();
    const COLORREF unfocused = testing::PixelAt(host.display, 10, 1);
    SetFocus(host.display);
    testing::Pump();
    EXPECT_EQ(caretPos().x, 10) << "at the left margin";
    EXPECT_EQ(caretPos().y, 0);
    EXPECT_NE(testing::PixelAt(host.display, 10, 1), unfocused) << "the caret shows";

    host.press(VK_HOME);
    for (int k = 0; k < 12; ++k) host.press(VK_RIGHT);
    const POINT twelve = caretPos();
    host.press(VK_DOWN);
    const POINT shortEnd = caretPos();
    EXPECT_GT(shortEnd.y, twelve.y);
    EXPECT_LT(shortEnd.x, twelve.x) << "a shorter line's last column";
    host.press(VK_DOWN);
    EXPECT_GT(caretPos().y, shortEnd.y);
    EXPECT_EQ(caretPos().x, shortEnd.x) << "the shorter column is kept";
    host.press(VK_END);
    const POINT end = caretPos();
    EXPECT_GT(end.x, twelve.x);
    host.press(VK_UP);
    EXPECT_EQ(caretPos().x, shortEnd.x);
    host.press(VK_DOWN);
    EXPECT_EQ(caretPos().x, shortEnd.x) << "and back down, the shorter column again";

    // Shift with Up selects by line, back to the same column; Shift with Down returns to the anchor, and the
    // selection is gone as the view window hears.
    host.press(VK_HOME);
    host.press(VK_RIGHT);
    host.press(VK_UP, user::kShift);
    EXPECT_EQ(host.send(2037), 1);
    EXPECT_EQ(host.copied(), "bc\r\na");
    host.press(VK_DOWN, user::kShift);
    EXPECT_EQ(host.send(2037), 0);
    EXPECT_EQ(host.selectionNotices.back(), 0u);

    SetFocus(host.frame);
    testing::Pump();
    EXPECT_EQ(testing::PixelAt(host.display, 10, 1), unfocused) << "the caret goes with the focus";
}

// Below a tall line the caret stands where a click on its line puts it.
TEST(DocumentCaret, StandsOnItsLineBelowATallerOne) {
    const test::TempFile file(std::string(R"({\rtf1\ansi\fs72 Tall\par\fs20 small\par third\par})"), "tall.rtf");
    Host host("RF70RTF", file.path(), TEVVW_OPT_DEFAULT);
    host.paint();
    SetFocus(host.display);
    testing::Pump();
    for (const int lines : {1, 2}) {
        host.press(VK_DOWN);
        const POINT down = caretPos();
        EXPECT_GT(down.y, 0);
        testing::Click(host.display, 12, down.y + 1);
        testing::Pump();
        EXPECT_EQ(caretPos().y, down.y) << lines;
    }
}

// Without the caret option the keys scroll, sideways by 20 pixels, and the picture moves with them.
TEST(DocumentCaret, TheWindowScrollsSidewaysWithinTheDocumentsWidth) {
    const test::TempFile file(paragraphs(20));
    Host host("RF70ASC8", file.path(), 0, 480, 320);
    host.paint();
    SetFocus(host.display);
    int low = -1, high = -1;
    GetScrollRange(host.horizontalBar, SB_CTL, &low, &high);
    // A quarter more than the text area, which ends 10 pixels short of the window's edge, and the caret's pixel.
    EXPECT_EQ(high, (480 - 10) * 5 / 4 + 1 - 480);
    const auto row = [&](int y) {
        std::vector<COLORREF> r;
        for (int x = 0; x < 480; ++x) r.push_back(testing::PixelAt(host.display, x, y));
        return r;
    };
    const int y = 8;
    const std::vector<COLORREF> before = row(y);
    host.press(VK_RIGHT);
    const std::vector<COLORREF> after = row(y);
    EXPECT_EQ(GetScrollPos(host.horizontalBar, SB_CTL), 20);
    const auto differ = std::mismatch(after.begin(), after.begin() + 460, before.begin() + 20);
    EXPECT_EQ(differ.first - after.begin(), 460) << "moved 20 pixels left";
    host.paint();
    EXPECT_EQ(row(y), after) << "the strip that scrolled in is painted as the whole window is";

    struct Case {
        WPARAM code;
        int thumb;
        int expected;
    };
    const Case cases[] = {
        {SB_THUMBPOSITION, 10, 10}, {SB_LINEUP, 0, 0}, {SB_LINEUP, 0, 0},      {SB_THUMBPOSITION, 9999, high},
        {SB_LINEDOWN, 0, high},     {SB_PAGEUP, 0, 0}, {SB_PAGEDOWN, 0, high},
    };
    for (const Case& c : cases) {
        host.send(WM_HSCROLL, c.code, MAKELONG(c.thumb, 0));
        EXPECT_EQ(GetScrollPos(host.horizontalBar, SB_CTL), c.expected) << c.code << " " << c.thumb;
    }
    host.press(VK_LEFT);
    EXPECT_EQ(GetScrollPos(host.horizontalBar, SB_CTL), high - 20);

    // A drag held past the right edge goes on scrolling at each tick.
    host.send(WM_HSCROLL, SB_THUMBPOSITION, 0);
    host.send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(100, 8));
    host.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(520, 8));
    for (int k = 0; k < 2; ++k) {
        testing::StepClock(100);
        testing::Pump();
    }
    EXPECT_EQ(GetScrollPos(host.horizontalBar, SB_CTL), 40);
    host.send(WM_LBUTTONUP, 0, MAKELONG(520, 8));
    EXPECT_EQ(host.send(2037), 0) << "without the caret option a drag only scrolls";
    host.send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELONG(20, 8));
    host.send(WM_LBUTTONUP, 0, MAKELONG(20, 8));
    EXPECT_EQ(host.send(2037), 0) << "nor does a double click select a word";
    EXPECT_EQ(GetCapture(), HWND{}) << "the release lets the mouse go";
}

// A line that cannot wrap (hard spaces break nowhere) reaches past the window: the caret's column is brought
// into view at its end and back at its start.
TEST(DocumentCaret, TheCaretIsBroughtIntoViewSideways) {
    std::string rtf = R"({\rtf1\ansi x)";
    for (int k = 0; k < 300; ++k) rtf += R"(\~)";
    rtf += R"(y\par next\par})";
    const test::TempFile file(rtf, "wide.rtf");
    Host host("RF70RTF", file.path(), TEVVW_OPT_DEFAULT, 480, 320);
    host.paint();
    SetFocus(host.display);
    testing::Pump();
    int low = -1, high = -1;
    GetScrollRange(host.horizontalBar, SB_CTL, &low, &high);
    EXPECT_GT(high, 480) << "the wide line widens the document";
    host.press(VK_END);
    host.paint();
    const int offset = GetScrollPos(host.horizontalBar, SB_CTL);
    EXPECT_GT(offset, 0);
    EXPECT_EQ(offset % 20 == 0 || offset == high, true);
    EXPECT_GE(caretPos().x, 480 - 20);
    EXPECT_LT(caretPos().x, 480) << "the line's end shows in the last 20 pixels";
    host.press(VK_HOME);
    EXPECT_EQ(GetScrollPos(host.horizontalBar, SB_CTL), 0);
    EXPECT_EQ(caretPos().x, 10);
    // Down to the next, short line keeps the view where the column is.
    host.press(VK_END);
    host.press(VK_DOWN);
    EXPECT_EQ(GetScrollPos(host.horizontalBar, SB_CTL), 0);
}

// The engine's option block as the view window loads and saves it through 1339 and 1340.
EngineOptions& givenOptions() {
    static EngineOptions o;
    return o;
}

void loadOptions(const EngineOptions& o) {
    givenOptions() = o;
    const auto routine = [](WORD, WORD size, void* block) -> BOOL {
        if (size != sizeof(EngineOptions)) return 0;
        std::memcpy(block, &givenOptions(), sizeof(EngineOptions));
        return 1;
    };
    engineProc()(HWND{}, kEngineLoadOptions, 0, reinterpret_cast<LPARAM>(+routine), nullptr);
}

EngineOptions savedOptions() {
    const auto routine = [](WORD, WORD size, void* block) -> BOOL {
        if (size != sizeof(EngineOptions)) return 0;
        std::memcpy(&givenOptions(), block, sizeof(EngineOptions));
        return 1;
    };
    engineProc()(HWND{}, kEngineSaveOptions, 0, reinterpret_cast<LPARAM>(+routine), nullptr);
    return givenOptions();
}

void press(HWND dialog, WORD id) {
    SendMessage(dialog, WM_COMMAND, id, static_cast<LPARAM>(MAKELONG(GetDlgItem(dialog, id).value(), 0)));
}

LRESULT runDialog(const std::function<void(HWND)>& fill) {
    testing::OnDialogShown([fill](HWND dialog) {
        testing::Pump();
        if (const char* dir = std::getenv("VISTREL_DIALOG_PICTURES"))
            testing::SaveWindowImage(dialog, std::string(dir) + "/clipboard-options.png");
        fill(dialog);
    });
    EngineOptionBlock block{EngineDialog::Clipboard, 0, HWND{}, HSTORE{}};
    const LRESULT answer = engineProc()(HWND{}, kEngineOptionsDialog, 0, reinterpret_cast<LPARAM>(&block), nullptr);
    testing::OnDialogShown(nullptr);
    return answer;
}

// The faces the dialog lists, in its order.
std::vector<std::string> screenFaces() {
    const HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    static std::set<std::string> faces;
    faces.clear();
    EnumFonts(
        screen, nullptr,
        [](const LOGFONT* f, const TEXTMETRIC*, int, LPARAM) {
            faces.insert(f->lfFaceName);
            return 1;
        },
        0);
    DeleteDC(screen);
    return {faces.begin(), faces.end()};
}

std::string clipboardBlock(HWND owner, UINT format) {
    std::string bytes;
    if (!OpenClipboard(owner)) return bytes;
    if (const GlobalLockGuard<char> g(GetClipboardData(format)); g) bytes.assign(g.get(), g.bytes());
    CloseClipboard();
    return bytes;
}

TEST(DocumentEngine, ClipboardOptionsDialogChangesWhatTheNextCopyPlaces) {
    loadOptions(EngineOptions{});
    const auto faces = screenFaces();
    const auto courier = std::find(faces.begin(), faces.end(), "Courier New");
    ASSERT_NE(courier, faces.end());
    bool helpKeptItOpen = false;
    const LRESULT confirmed = runDialog([&](HWND d) {
        EXPECT_EQ(IsDlgButtonChecked(d, 117), 1u) << "Text is on by default";
        EXPECT_EQ(IsDlgButtonChecked(d, 129), 0u) << "hard page breaks are off by default";
        CheckDlgButton(d, 117, 0);  // no plain text
        CheckDlgButton(d, 116, 1);  // Ami Text Format
        CheckDlgButton(d, 124, 0);  // no character attributes
        CheckDlgButton(d, 121, 0);  // no faces: the default face for everything
        SendDlgItemMessage(d, 112, CB_SETCURSEL, static_cast<WPARAM>(courier - faces.begin()), 0);
        SendMessage(d, WM_COMMAND, 112, MAKELONG(GetDlgItem(d, 112).value(), CBN_SELCHANGE));
        SendDlgItemMessage(d, 114, CB_SETCURSEL, 14 - 4, 0);
        press(d, 3);
        helpKeptItOpen = IsWindow(d);
        press(d, 1);
    });
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(helpKeptItOpen);
    const EngineOptions o = savedOptions();
    EXPECT_EQ(o.clipboardFormats, kCopyRtf | kCopyAmi);
    EXPECT_EQ(o.includeBits, 0x3F & ~(kIncludeAttributes | kIncludeFace));
    EXPECT_STREQ(o.face, "Courier New");
    EXPECT_EQ(o.points, 14);
    EXPECT_STREQ(o.font.logFont.faceName, "Courier New") << "the font record follows the choice";
    EXPECT_LT(o.font.logFont.height, 0);

    const test::TempFile file(
        std::string(R"({\rtf1\ansi{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss Arial;}}plain {\b bold} )"
                    R"({\f1 arial}\par})"),
        "copied.rtf");
    {
        Host host("RF70RTF", file.path());
        host.send(TEVVWM_SELECTALL);
        host.send(TEVVWM_COPY);
        EXPECT_TRUE(clipboardBlock(host.display, CF_TEXT).empty()) << "plain text was not chosen";
        const std::string rtf = clipboardBlock(host.display, RegisterClipboardFormat("Rich Text Format"));
        EXPECT_NE(rtf.find("{\\fonttbl\\f0\\fmodern Courier New;\r\n\\f1\\fnil TmsRmn;\r\n}"), std::string::npos)
            << rtf;
        EXPECT_NE(rtf.find("\\fs28 "), std::string::npos) << "the default size starts the text: " << rtf;
        EXPECT_EQ(rtf.find("\\b "), std::string::npos) << rtf;
        EXPECT_EQ(rtf.find("\\f1 "), std::string::npos) << "no text in the second face: " << rtf;
        const std::string ami = clipboardBlock(host.display, RegisterClipboardFormat("Ami Text Format"));
        EXPECT_NE(ami.find("plain bold arial"), std::string::npos) << ami;
        EXPECT_EQ(ami.find("!>"), std::string::npos) << "no bold tag is switched on or off: " << ami;
    }

    // Cancel leaves the block as it was, and a block read back after a restart is the one saved.
    EXPECT_EQ(runDialog([](HWND d) {
                  CheckDlgButton(d, 122, 0);
                  press(d, 2);
              }),
              0);
    EXPECT_EQ(savedOptions().clipboardFormats, kCopyRtf | kCopyAmi);
    const EngineOptions before = savedOptions();
    loadOptions(EngineOptions{});
    loadOptions(before);
    const EngineOptions after = savedOptions();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    loadOptions(EngineOptions{});
}

// A picture in the copied stretch is reported once a copy, under the caption of the first format that met it;
// a table copied as Ami Text is reported under that format's caption. The other formats are still placed.
TEST(DocumentEngine, ACopyReportsWhatItsFormatsLeftOut) {
    struct Shown {
        std::string text, caption;
    };
    std::vector<Shown> shown;
    testing::OnMessageBox([&](const std::string& text, const std::string& caption) {
        shown.push_back({text, caption});
        return IDOK;
    });
    const auto copied = [&](WORD formats, const std::string& script) {
        EngineOptions o;
        o.clipboardFormats = formats;
        loadOptions(o);
        const test::TempFile file("VSCRIPT\nsection 0\nread\n" + script + "eof\n");
        Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path());
        shown.clear();
        host.send(TEVVWM_SELECTALL);
        host.send(TEVVWM_COPY);
        EXPECT_NE(clipboardBlock(host.display, CF_TEXT).find("before"), std::string::npos);
    };
    copied(kCopyText | kCopyRtf | kCopyAmi, "chars before\ngraphic 1440 720\npara after\n");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Clipboard - Rich Text Format");
    EXPECT_NE(shown[0].text.find("graphic objects have not been placed"), std::string::npos) << shown[0].text;

    copied(kCopyText | kCopyAmi | kCopyAmiOld, "para before\ntable\ntrow 2 x\nendtable\n");
    ASSERT_EQ(shown.size(), 1u) << "only the first Ami variant reports tables";
    EXPECT_EQ(shown[0].caption, "Clipboard - Ami Text Format");
    EXPECT_NE(shown[0].text.find("does not support tables"), std::string::npos) << shown[0].text;

    copied(kCopyText | kCopyRtf, "para before\ntable\ntrow 2 x\nendtable\n");
    EXPECT_TRUE(shown.empty());
    testing::OnMessageBox(nullptr);
    loadOptions(EngineOptions{});
}

// Each include bit lets its part of the formatting into the written RTF, and only then.
TEST(DocumentEngine, IncludeBitsChooseWhatTheRtfCarries) {
    const test::TempFile file(
        std::string(R"({\rtf1\ansi{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss Arial;}})"
                    R"(\pard\qc\li720\sb240\tx1000 plain {\b bold} {\f1 arial} {\fs28 big}\tab x\page after\par})"),
        "include.rtf");
    struct Case {
        WORD bit;
        const char* word;
    };
    const Case cases[] = {{kIncludeAttributes, "\\b "}, {kIncludeSize, "\\fs28"},      {kIncludeFace, "\\f1 "},
                          {kIncludeIndents, "\\qc"},    {kIncludeIndents, "\\li720"},  {kIncludeSpacing, "\\sb240"},
                          {kIncludeTabs, "\\tx1000"},   {kIncludePageBreaks, "\\page"}};
    const auto saved = [&](WORD include) {
        EngineOptions o;
        o.includeBits = include;
        loadOptions(o);
        Host host("RF70RTF", file.path());
        const std::string out = file.directory() + "include-saved.rtf";
        EXPECT_EQ(host.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(out.c_str())), 0);
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string all = saved(0x7F);
    for (const Case& c : cases) {
        EXPECT_NE(all.find(c.word), std::string::npos) << c.word << " with every bit: " << all;
        const std::string without = saved(static_cast<WORD>(0x7F & ~c.bit));
        EXPECT_EQ(without.find(c.word), std::string::npos) << c.word << " without its bit: " << without;
        for (const char* text : {"plain ", "bold", "arial", "big", "after"})
            EXPECT_NE(without.find(text), std::string::npos) << "the text stays: " << without;
    }
    const std::string noPages = saved(static_cast<WORD>(0x7F & ~kIncludePageBreaks));
    const std::size_t tab = noPages.find("\\tab"), after = noPages.find("after");
    ASSERT_LT(tab, after);
    EXPECT_NE(noPages.substr(tab, after - tab).find("\\line"), std::string::npos)
        << "a page break left out still parts the text on either side: " << noPages;
    loadOptions(EngineOptions{});
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

// A double border is written as three strokes of a third of its width, a wide single one as thick at half.
TEST(DocumentEngine, SavedCellBordersKeepTheirKind) {
    const test::TempFile file(std::string(R"({\rtf1\ansi\trowd\clbrdrb\brdrdb\brdrw30\clbrdrt\brdrs\brdrw80)"
                                          R"(\clbrdrl\brdrs\brdrw10\cellx2000\intbl one\cell\row\pard after\par})"),
                              "borders.rtf");
    Host host("RF70RTF", file.path());
    const std::string out = file.directory() + "borders-saved.rtf";
    ASSERT_EQ(host.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(out.c_str())), 0);
    std::ifstream in(out);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(saved.find(
                  "\\clbrdrb\\brdrdb \\brdrw30 \\clbrdrt\\brdrs \\brdrth \\brdrw40 \\clbrdrl\\brdrs \\brdrw10 \\cellx"),
              std::string::npos)
        << saved;
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

std::size_t offsetOf(Document& doc, const std::string& text) {
    const auto bytes = doc.bytes(0);
    const auto all = bytes->bytes();
    const auto at = std::search(all.begin(), all.end(), text.begin(), text.end());
    return static_cast<std::size_t>(at - all.begin());
}

// A stretch cut out of a table keeps each row's cells in their columns, and a last line ended by a hard line
// break stays a line of its own.
TEST(DocumentEngine, RtfOfAStretchKeepsTheCellsAroundItAndItsLastLine) {
    const test::TempFile file(std::string(R"({\rtf1\ansi\trowd\cellx1000\cellx2000\cellx3000)"
                                          R"(\intbl aa\cell bb\cell cc\cell\row)"
                                          R"(\trowd\cellx1000\cellx2000\cellx3000\intbl dd\cell ee\cell ff\cell\row)"
                                          R"(\pard one\line two\par})"),
                              "stretch.rtf");
    test::ChunkerRun run("RF70RTF", file.path());
    ASSERT_TRUE(run.readAll());
    Document doc(run.block(), 0);
    ASSERT_TRUE(doc.refresh());
    const std::string cells = writeRtf(doc, {0, offsetOf(doc, "cc")}, {0, offsetOf(doc, "ee") + 1});
    EXPECT_NE(cells.find("\\cellx3000 \\intbl \\cell \\cell \r\n"), std::string::npos)
        << "two empty cells before the first one copied: " << cells;
    EXPECT_NE(cells.find("\r\ne\\cell \\cell \\row "), std::string::npos)
        << "the cut row is closed at its last cell: " << cells;
    const std::string lines = writeRtf(doc, {0, offsetOf(doc, "one")}, {0, offsetOf(doc, "two") + 3});
    EXPECT_NE(lines.find("two\\par \r\n}"), std::string::npos) << lines;
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

using Rows = std::vector<std::vector<COLORREF>>;

Rows rowsOf(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    Rows rows(static_cast<std::size_t>(r.bottom));
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) rows[static_cast<std::size_t>(y)].push_back(testing::PixelAt(window, x, y));
    }
    return rows;
}

// True when the picture moved up by the given pixels (down when negative): every row that stayed in the window
// shows what the row that many pixels further down showed.
bool movedUp(const Rows& before, const Rows& after, int by) {
    const int n = static_cast<int>(before.size());
    for (int y = std::max(0, -by); y < std::min(n, n - by); ++y) {
        const int from = y + by;
        if (after[static_cast<std::size_t>(y)] != before[static_cast<std::size_t>(from)]) return false;
    }
    return true;
}

// The height of a document's first line in a window of that size: where the caret goes one line down.
int firstLineHeight(const test::TempFile& file, int width, int height) {
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT, width, height);
    host.paint();
    SetFocus(host.display);
    testing::Pump();
    host.press(VK_DOWN);
    POINT p{};
    GetCaretPos(&p);
    return p.y;
}

// The number of the first paragraph whose start shows in the top three lines.
int topParagraph(Host& host) {
    SetFocus(host.display);
    host.send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(12, 1));
    host.send(WM_LBUTTONUP, 0, MAKELONG(12, 1));
    for (int k = 0; k < 3; ++k) host.press(VK_DOWN, user::kShift);
    const std::string text = host.copied();
    const auto at = text.find("Paragraph ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 10);
}

int scrollPos(Host& host) {
    return GetScrollPos(host.verticalBar, SB_CTL);
}

// A click on the lower end of the vertical bar: whether it sent anything.
bool barAnswers(Host& host) {
    const std::size_t before = host.verticalCodes.size();
    RECT r;
    GetClientRect(host.verticalBar, &r);
    SendMessage(host.verticalBar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(4, r.bottom - 4));
    SendMessage(host.verticalBar, WM_LBUTTONUP, 0, MAKELONG(4, r.bottom - 4));
    testing::Pump();
    return host.verticalCodes.size() > before;
}

TEST(DocumentScroll, TheVerticalBarIsOffOnlyWhenTheWholeDocumentFits) {
    struct Case {
        int paragraphs;
        bool enabled;
    };
    for (const Case c : {Case{2, false}, Case{40, true}, Case{1500, true}}) {
        const test::TempFile file(paragraphs(c.paragraphs));
        Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT, 400, 240);
        host.paint();
        EXPECT_EQ(barAnswers(host), c.enabled) << c.paragraphs;
    }
}

// Twenty places for each chunk: a place takes the view to the chunk's start and on through its lines in
// proportion, and only the thumb's release moves the view.
TEST(DocumentScroll, TheThumbGoesToItsShareOfAChunk) {
    const test::TempFile file(paragraphs(1500));
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT, 400, 240);
    host.paint();
    host.send(WM_VSCROLL, SB_BOTTOM, 0);
    SectionInfo info{};
    CHGETSECINFO(reinterpret_cast<EngineInstanceHeader*>(host.instance.data())->filterBlock, 0, &info);
    const int chunks = info.lastChunk + 1;
    int low = -1, high = -1;
    GetScrollRange(host.verticalBar, SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 20 * chunks - 1);

    host.send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(0, 0));
    EXPECT_EQ(scrollPos(host), 0);
    EXPECT_EQ(topParagraph(host), 0);
    int before = -1;
    for (const int k : {1, 7, chunks - 2}) {
        host.send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(20 * k, 0));
        EXPECT_EQ(scrollPos(host), 20 * k) << k;
        const int start = topParagraph(host);
        EXPECT_GT(start, before) << k;
        host.send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(20 * k + 10, 0));
        EXPECT_NEAR(scrollPos(host), 20 * k + 10, 1) << "halfway through the chunk's lines";
        const int half = topParagraph(host);
        host.send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(20 * k + 20, 0));
        const int next = topParagraph(host);
        EXPECT_LT(start, half) << k;
        EXPECT_LT(half, next) << k;
        before = next;
        // Dragging the thumb moves nothing until it is let go.
        host.send(WM_VSCROLL, SB_THUMBTRACK, MAKELONG(0, 0));
        EXPECT_EQ(scrollPos(host), 20 * k + 20);
        EXPECT_EQ(topParagraph(host), next);
    }
    host.send(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(20 * chunks + 119, 0));
    EXPECT_GE(scrollPos(host), 20 * (chunks - 1)) << "past the end: the last chunk";
    EXPECT_GT(topParagraph(host), before);
}

// Line steps move what stays on the screen and paint only what comes in; a page puts the line cut at the
// bottom on top, and back.
TEST(DocumentScroll, LineStepsMoveThePictureAndPagesTurnAtTheCutLine) {
    const test::TempFile file(paragraphs(60));
    const int h = firstLineHeight(file, 400, 240);
    Host host("RF70ASC8", file.path(), 0, 400, 240);
    host.paint();
    ASSERT_GT(h, 4);
    const Rows top = rowsOf(host.display);
    host.painted.clear();
    host.send(WM_VSCROLL, SB_LINEDOWN, 0);
    const Rows down = rowsOf(host.display);
    EXPECT_TRUE(movedUp(top, down, h));
    ASSERT_EQ(host.painted.size(), 1u);
    EXPECT_EQ(host.painted[0].top, 240 - h) << "only the strip that came in is painted";
    host.paint();
    EXPECT_EQ(rowsOf(host.display), down) << "the strip that came in is painted as the whole window is";
    host.send(WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(rowsOf(host.display), top);
    host.send(WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(rowsOf(host.display), top) << "at the start nothing moves";

    host.send(WM_VSCROLL, SB_PAGEDOWN, 0);
    const Rows page = rowsOf(host.display);
    const int lines = 240 / h;  // whole lines shown; the next is cut (or starts at the bottom)
    EXPECT_TRUE(movedUp(top, page, lines * h)) << "the cut line comes to the top";
    host.send(WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(rowsOf(host.display), top);
}

// A line taller than the window is gone through 20 pixels at a time, both ways.
TEST(DocumentScroll, ALineTallerThanTheWindowScrollsByTwentyPixels) {
    const test::TempFile file(std::string(R"({\rtf1\ansi\fs400 Big\par\fs20 after\par and more\par})"), "tall.rtf");
    Host host("RF70RTF", file.path(), 0, 400, 120);
    host.paint();
    std::vector<Rows> looks{rowsOf(host.display)};
    for (int k = 0; k < 2; ++k) {
        host.send(WM_VSCROLL, SB_LINEDOWN, 0);
        looks.push_back(rowsOf(host.display));
        EXPECT_TRUE(movedUp(looks[looks.size() - 2], looks.back(), 20)) << k;
        EXPECT_NE(looks.back(), looks[looks.size() - 2]);
    }
    host.send(WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(rowsOf(host.display), looks[1]);
    host.send(WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(rowsOf(host.display), looks[0]);
}

// Without the caret option the keys scroll and no caret shows; with it they move the caret, the window
// following by what it must.
TEST(DocumentKeys, WithoutTheCaretOptionKeysScrollTheWindow) {
    const test::TempFile file(paragraphs(60));
    const int h = firstLineHeight(file, 400, 240);
    Host host("RF70ASC8", file.path(), 0, 400, 240);
    host.paint();
    const Rows top = rowsOf(host.display);
    SetFocus(host.display);
    testing::Pump();
    EXPECT_EQ(rowsOf(host.display), top) << "no caret";
    struct Step {
        UINT key;
        int movedBy;  // from the top of the document
    };
    const Step steps[] = {{VK_DOWN, h}, {VK_HOME, h},           {VK_END, h},  {VK_UP, 0},
                          {VK_UP, 0},   {VK_NEXT, 240 / h * h}, {VK_PRIOR, 0}};
    for (const Step& s : steps) {
        host.press(s.key);
        EXPECT_TRUE(movedUp(top, rowsOf(host.display), s.movedBy)) << s.key;
    }
    EXPECT_EQ(host.send(2037), 0);
}

TEST(DocumentKeys, TheCaretStepsByColumnAndTheWindowFollowsIt) {
    // Attribute changes between b and c, and before d, are no places of their own.
    const test::TempFile file(std::string(R"({\rtf1\ansi ab{\b c}d\par}")"), "columns.rtf");
    Host host("RF70RTF", file.path(), TEVVW_OPT_DEFAULT);
    host.paint();
    SetFocus(host.display);
    testing::Pump();
    host.press(VK_RIGHT);
    host.press(VK_RIGHT);
    host.press(VK_RIGHT, user::kShift);
    EXPECT_EQ(host.copied(), "c");
    host.press(VK_HOME);
    for (int k = 0; k < 3; ++k) host.press(VK_RIGHT);
    host.press(VK_LEFT, user::kShift);
    EXPECT_EQ(host.copied(), "c") << "over the attribute's end in one step";
    host.press(VK_TAB);
    EXPECT_EQ(GetFocus(), host.frame) << "Tab gives the focus back to the view window";
}

// Across the end of a wrapped line the caret goes to the next line's start, and back to the end.
TEST(DocumentKeys, RightAndLeftCrossTheEndOfAWrappedLine) {
    const test::TempFile file(paragraphs(1));
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT, 200, 240);
    host.paint();
    SetFocus(host.display);
    testing::Pump();
    host.press(VK_END);
    POINT end{};
    GetCaretPos(&end);
    host.press(VK_RIGHT);
    POINT next{};
    GetCaretPos(&next);
    EXPECT_GT(next.y, end.y);
    EXPECT_EQ(next.x, 10) << "the next line's start";
    host.press(VK_LEFT);
    POINT back{};
    GetCaretPos(&back);
    EXPECT_EQ(back.y, end.y);
    EXPECT_EQ(back.x, end.x);
}

// The caret going down past the bottom takes the window one line further, moving what stays.
TEST(DocumentKeys, BringingTheCaretIntoViewMovesTheWindowByALine) {
    const test::TempFile file(paragraphs(60));
    const int h = firstLineHeight(file, 400, 240);
    Host host("RF70ASC8", file.path(), TEVVW_OPT_DEFAULT, 400, 240);
    host.paint();
    const int shown = 240 / h;
    SetFocus(host.display);
    testing::Pump();
    for (int k = 0; k + 1 < shown; ++k) host.press(VK_DOWN);
    SetFocus(host.frame);
    testing::Pump();
    const Rows before = rowsOf(host.display);
    SetFocus(host.display);
    testing::Pump();
    host.painted.clear();
    host.press(VK_DOWN);
    ASSERT_FALSE(host.painted.empty());
    EXPECT_GE(host.painted[0].top, 240 - 2 * h) << "only the strip that came in is painted";
    SetFocus(host.frame);
    testing::Pump();
    const Rows after = rowsOf(host.display);
    EXPECT_TRUE(movedUp(before, after, (shown + 1) * h - 240));
    host.paint();
    EXPECT_EQ(rowsOf(host.display), after);
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

LRESULT addHighlight(Host& host, HighlightKind kind, HighlightRecord r) {
    return host.send(2066, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(&r));
}

constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr DWORD kWhiteOnNavy = 15 | (4 << 4);

int countIn(Host& host, int top, int bottom, const std::function<bool(COLORREF)>& what) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < 480; ++x) n += what(testing::PixelAt(host.display, x, y)) ? 1 : 0;
    }
    return n;
}

int leftmostText(Host& host, int top, int bottom, int from = 0) {
    for (int x = from; x < 480; ++x) {
        for (int y = top; y < bottom; ++y) {
            if (isText(testing::PixelAt(host.display, x, y))) return x;
        }
    }
    return -1;
}

int lowestText(Host& host) {
    for (int y = 319; y >= 0; --y) {
        if (countIn(host, y, y + 1, isText) > 0) return y;
    }
    return -1;
}

// Each kind of highlight changes the first line as it should, and clearing them gives back the window exactly.
TEST(DocumentEngineHighlights, DrawnAndClearedRestoresTheWindow) {
    const test::TempFile file(paragraphs(6));
    struct Case {
        HighlightKind kind;
        DWORD look;
    };
    for (const Case c :
         {Case{HighlightKind::Colour, kWhiteOnNavy}, Case{HighlightKind::Hidden, 0}, Case{HighlightKind::Icon, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Host host("RF70ASC8", file.path(), 0x0101);
        ASSERT_GT(host.firstOffsets.size(), 10u);
        host.paint();
        const std::vector<COLORREF> before = host.pixels();
        const int lowestBefore = lowestText(host);
        // "Paragraph " is hidden, shown on navy, or preceded by an icon.
        const WORD first = host.firstOffsets[0];
        addHighlight(host, c.kind, HighlightRecord{7, first, 0, host.firstOffsets[10], 0, 0, 0, c.look});
        EXPECT_EQ(host.pixels(), before) << "adding draws nothing by itself";
        host.paint();
        if (const char* dir = std::getenv("VISTREL_SCREENSHOTS"))
            testing::SaveWindowImage(
                host.display, std::string(dir) + "/highlight-" + std::to_string(static_cast<int>(c.kind)) + ".png");
        switch (c.kind) {
            case HighlightKind::Colour:
                EXPECT_GT(countIn(host, 0, 12, [](COLORREF p) { return p == kNavy; }), 200);
                EXPECT_EQ(countIn(host, 0, 12, [](COLORREF p) { return p == RGB(255, 255, 255); }) > 0, true);
                break;
            case HighlightKind::Hidden:
                // The first paragraph now fits on one line: the text is neither drawn nor measured.
                EXPECT_LE(lowestText(host), lowestBefore - 10);
                break;
            default:
                // The icon's frame stands at the line's start, 32 pixels wide and high, the text after it, and
                // the line is as high as the icon.
                int frame = 0;
                for (int y = 0; y < 40; ++y) frame += isText(testing::PixelAt(host.display, 10, y)) ? 1 : 0;
                EXPECT_GE(frame, 28);
                int top = 0;
                while (top < 40 && !isText(testing::PixelAt(host.display, 20, top))) ++top;
                EXPECT_GE(leftmostText(host, top + 1, top + 31, 12), 41);
                EXPECT_GE(lowestText(host), lowestBefore + 10);
                break;
        }
        // Highlights belong to the text: they come back as they were after the lines are laid out again for
        // another width and after scrolling away and back.
        const std::vector<COLORREF> shown = host.pixels();
        host.send(WM_SIZE, 0, MAKELONG(300, 320));
        host.send(WM_SIZE, 0, MAKELONG(480, 320));
        host.send(WM_VSCROLL, SB_LINEDOWN);
        host.send(WM_VSCROLL, SB_LINEDOWN);
        host.paint();
        EXPECT_NE(host.pixels(), shown);
        host.send(WM_VSCROLL, SB_LINEUP);
        host.send(WM_VSCROLL, SB_LINEUP);
        host.paint();
        EXPECT_EQ(host.pixels(), shown);
        host.send(2067);
        testing::Pump();
        EXPECT_EQ(host.pixels(), before) << "clearing repaints the window as it was";
    }
}

// 2068 goes to a highlight by its id or a mask, shows it and leaves the caret at its start; clicks on one are
// reported when it asks for them.
TEST(DocumentEngineHighlights, GoToAndClicksAreReported) {
    const test::TempFile file(paragraphs(300));
    Host host("RF70ASC8", file.path(), 0x0101);
    host.send(TEVVWM_SELECTALL);
    const WORD last = 3;
    ASSERT_GT(host.firstOffsets.size(), 20u);
    addHighlight(
        host, HighlightKind::Colour,
        HighlightRecord{5, host.firstOffsets[10], 0, host.firstOffsets[20], 0, kReportSingleClick, 0, kWhiteOnNavy});
    addHighlight(host, HighlightKind::Colour, HighlightRecord{9, 0, last, 1000, last, 3, 0, kWhiteOnNavy});
    host.send(2068, kMatchIdExactly | 1, 5);
    host.paint();
    const std::vector<COLORREF> top = host.pixels();

    host.send(2068, kMatchIdExactly | 1, 9);
    testing::Pump();
    EXPECT_EQ(host.send(2037), 0) << "no selection is left";
    EXPECT_EQ(host.selectionNotices.back(), 0u);
    host.paint();
    EXPECT_NE(host.pixels(), top) << "the window went to chunk " << last;
    EXPECT_GT(countIn(host, 0, 320, [](COLORREF p) { return p == kNavy; }), 200) << "the highlight is in view";

    // Previous from there with a mask that every id matches: the first highlight, at the top again.
    host.send(2068, kMatchIdMask | 3, 0);
    host.paint();
    EXPECT_EQ(host.pixels(), top);

    // A navy pixel of the first highlight: a click there is reported once, a double click not at all.
    POINT at{-1, -1};
    for (int y = 0; y < 16 && at.x < 0; ++y) {
        for (int x = 0; x < 480; ++x) {
            if (testing::PixelAt(host.display, x, y) == kNavy) {
                at = {x + 2, y};
                break;
            }
        }
    }
    ASSERT_GE(at.x, 0);
    const LPARAM point = MAKELONG(at.x, at.y);
    host.send(WM_LBUTTONDOWN, 0, point);
    host.send(WM_LBUTTONUP, 0, point);
    host.send(WM_LBUTTONDBLCLK, 0, point);
    host.send(WM_LBUTTONUP, 0, point);
    host.send(WM_LBUTTONDOWN, 0, MAKELONG(400, 100));
    host.send(WM_LBUTTONUP, 0, MAKELONG(400, 100));
    ASSERT_EQ(host.highlightClicks.size(), 1u);
    EXPECT_EQ(host.highlightClicks[0], (std::array<DWORD, 3>{host.display.value(), 1, 5}));
}

}  // namespace
}  // namespace vistrel::doc

namespace vistrel::doc {
namespace {

constexpr WORD kTagMode = 0x0021;

// "Pick alpha or beta", the two middle words tags 11 and 22, then a paragraph of words.
std::string taggedScript() {
    return "VSCRIPT\nsection 0\nread\nchars Pick\nch 32\ntag 11\nchars alpha\nendtag\nch 32\nchars or\nch 32\n"
           "tag 22\nchars beta\nendtag\npara\npara don't stop-here now\neof\n";
}

struct Report {
    WORD reason;
    WORD kind;
    std::string text;
    DWORD id;
    friend bool operator==(const Report&, const Report&) = default;
};

std::vector<Report> reports(const std::vector<GraphicNotifyRecord>& records) {
    std::vector<Report> out;
    for (const GraphicNotifyRecord& r : records)
        out.push_back({r.reason, r.kind, std::string(r.text, strnlen(r.text, sizeof r.text)), r.id});
    return out;
}

// The x of every tag on the first line, found by clicking across it.
std::vector<std::pair<int, DWORD>> tagPlaces(Host& host) {
    std::vector<std::pair<int, DWORD>> places;
    for (int x = 0; x < 300; x += 3) {
        const std::size_t before = host.reported.size();
        host.send(WM_LBUTTONDOWN, 0, MAKELONG(x, 4));
        host.send(WM_LBUTTONUP, 0, MAKELONG(x, 4));
        if (host.reported.size() > before) places.emplace_back(x, DWORD{host.reported.back().id});
    }
    return places;
}

TEST(DocumentEngineTags, TagModeStartsOnTheFirstTagAndKeysStepThroughTags) {
    const test::TempFile file(taggedScript());
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path(), kTagMode);
    EXPECT_EQ(host.send(2037), 1) << "the first tag is selected";
    EXPECT_EQ(host.selectionNotices.back(), 1u);
    host.paint();
    const std::vector<COLORREF> onFirst = host.pixels();

    for (const UINT key : {VK_RIGHT, VK_DOWN, VK_HOME, VK_LEFT, VK_UP}) host.send(WM_KEYDOWN, key);
    const std::vector<Report> expected = {{2, 2, "beta", 22}, {2, 2, "alpha", 11}};
    EXPECT_EQ(reports(host.reported), expected) << "past the last tag and at the first, nothing is chosen";
    EXPECT_EQ(host.pixels(), onFirst) << "the selection is back on the first tag, drawn as at the start";
    EXPECT_EQ(host.send(2037), 1);
}

// A tag begun in one chunk and ended chunks later is found in the chunk where it ends, from where it began.
TEST(DocumentEngineTags, ATagAcrossChunksIsChosenWhereItEnds) {
    const test::TempFile file(
        "VSCRIPT\nsection 0\nread\ntag 5\n300*para words inside one long tag\nchars last\n"
        "endtag\npara\neof\n");
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path(), kTagMode);
    EXPECT_EQ(host.send(2037), 0) << "the first chunk holds no tag that ends in it";
    host.send(TEVVWM_SELECTALL);  // reads the document to its end
    host.send(WM_KEYDOWN, VK_RIGHT);
    ASSERT_EQ(host.reported.size(), 1u);
    const Report r = reports(host.reported)[0];
    EXPECT_EQ(r.id, 5u);
    EXPECT_EQ(r.text.rfind("words inside one long tag", 0), 0u) << "the text from the tag's real begin";
    EXPECT_EQ(r.text.size(), 254u) << "as much as the record holds";
    EXPECT_EQ(host.send(2037), 1);
}

TEST(DocumentEngineTags, ClicksChooseTagsAndReportThem) {
    const test::TempFile file(taggedScript());
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path(), kTagMode | 0x0040 | 0x0080);
    host.paint();
    // The first tag is chosen already; a click on it chooses nothing new. Beta is chosen and reported, by its id
    // alone, as 0x0080 asks.
    const auto places = tagPlaces(host);
    ASSERT_FALSE(places.empty());
    EXPECT_EQ(places.front().second, 22u);
    EXPECT_EQ(reports(host.reported).front(), (Report{2, 2, "", 22}));
    const int beta = places.front().first;

    // A left double click reports the tag under it without capturing the mouse.
    host.reported.clear();
    host.send(WM_LBUTTONDBLCLK, 0, MAKELONG(beta, 4));
    EXPECT_FALSE(GetCapture());
    host.send(WM_LBUTTONUP, 0, MAKELONG(beta, 4));
    ASSERT_FALSE(host.reported.empty());
    EXPECT_EQ(reports(host.reported).back(), (Report{3, 2, "", 22}));
}

TEST(DocumentEngineTags, RightClicksReportWordsAndTags) {
    const test::TempFile file(taggedScript());
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path(), 0x0001);
    host.paint();
    const auto rightClick = [&](int x, int y, bool twice) {
        host.send(WM_RBUTTONDOWN, 0, MAKELONG(x, y));
        host.send(WM_RBUTTONUP, 0, MAKELONG(x, y));
        if (!twice) return;
        host.send(WM_RBUTTONDBLCLK, 0, MAKELONG(x, y));
        host.send(WM_RBUTTONUP, 0, MAKELONG(x, y));
    };
    // The second line's first row of text, below the first line's last.
    int line2 = 0;
    while (line2 < 60 && countIn(host, line2, line2 + 1, isText) == 0) ++line2;
    while (line2 < 60 && countIn(host, line2, line2 + 1, isText) > 0) ++line2;
    while (line2 < 60 && countIn(host, line2, line2 + 1, isText) == 0) ++line2;
    ASSERT_LT(line2, 60);
    // Second line "don't stop-here now": an apostrophe and a hyphen between letters belong to the word; the
    // blank after it is no word; past the text's end neither.
    std::vector<std::string> words;
    for (int x = 0; x < 300; x += 2) {
        host.reported.clear();
        rightClick(x, line2 + 4, false);
        if (!host.reported.empty() && (words.empty() || words.back() != host.reported.back().text))
            words.emplace_back(host.reported.back().text);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"don't", "stop-here", "now"}));
    ASSERT_EQ(host.reported.size(), 0u);

    // A right double click on a tag selects it and reports it with its text.
    const int x = 20;
    host.reported.clear();
    rightClick(x, 4, true);
    ASSERT_EQ(host.reported.size(), 2u);
    EXPECT_EQ(reports(host.reported)[0], (Report{4, 1, "Pick", 0})) << "the first release reports the word";
    for (int at = 0; at < 300; at += 3) {
        host.reported.clear();
        rightClick(at, 4, true);
        if (host.reported.size() == 2 && host.reported[1].kind == 2) {
            EXPECT_EQ(reports(host.reported)[1].reason, 4);
            const DWORD id = host.reported[1].id;
            EXPECT_TRUE(id == 11 || id == 22);
            EXPECT_EQ(host.send(2037), 1) << "the tag is selected";
            return;
        }
    }
    ADD_FAILURE() << "no tag was reported";
}

// A word dragged with the right button is dropped as 1425 with its screen place; the drag leaves no trace.
TEST(DocumentEngineTags, DraggedWordIsDroppedAndLeavesTheWindowAsItWas) {
    const test::TempFile file(taggedScript());
    Host host(VISTREL_TEST_MODULE_DIR "/TS70SCRP", file.path(), 0x0003);
    // The drag takes the focus, which shows the caret: it is there from the start.
    SetFocus(host.display);
    host.paint();
    const std::vector<COLORREF> before = host.pixels();
    host.send(WM_RBUTTONDOWN, 0, MAKELONG(14, 4));
    EXPECT_EQ(GetCapture(), host.display);
    host.send(WM_MOUSEMOVE, 0, MAKELONG(100, 60));
    EXPECT_NE(host.pixels(), before) << "the image moves with the pointer";
    host.send(WM_MOUSEMOVE, 0, MAKELONG(120, 80));
    host.send(WM_RBUTTONUP, 0, MAKELONG(120, 80));
    EXPECT_FALSE(GetCapture());
    EXPECT_EQ(host.pixels(), before);
    ASSERT_EQ(host.dropped.size(), 1u);
    POINT screen{120, 80};
    ClientToScreen(host.display, &screen);
    EXPECT_EQ(reports(host.dropped)[0], (Report{1, 1, "Pick", 0}));
    // The record is packed: its fields are copied out before they are compared.
    EXPECT_EQ(+host.dropped[0].dropX, screen.x);
    EXPECT_EQ(+host.dropped[0].dropY, screen.y);
    // Over no word, a drag does nothing.
    host.send(WM_RBUTTONDOWN, 0, MAKELONG(400, 200));
    host.send(WM_MOUSEMOVE, 0, MAKELONG(100, 60));
    host.send(WM_RBUTTONUP, 0, MAKELONG(100, 60));
    EXPECT_EQ(host.dropped.size(), 1u);
    EXPECT_EQ(host.pixels(), before);
}

}  // namespace
}  // namespace vistrel::doc
