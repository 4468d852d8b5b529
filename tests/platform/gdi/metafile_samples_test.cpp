// Real metafiles through the player, held against ImageMagick's reading of the same files: both pictures at
// ImageMagick's size, thresholded to ink on a 32 x 32 grid, must mostly agree. The hostile files must end.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "tests/support/bitmap_image.h"
#include "tests/support/samples.h"
#include "tests/support/vector_image.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<BYTE> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Reads a signed 16-bit number, low byte first: the bytes FE FF give -2. Past the end it gives 0,
// so callers need no bounds check of their own, and those that want an unsigned value mask the
// sign away.
int word(const std::vector<BYTE>& b, std::size_t at) {
    return at + 1 < b.size() ? static_cast<SHORT>(b[at] | (b[at + 1] << 8)) : 0;
}

// The frame that a reader of the file gives the picture: the placeable head's box, or else the window that
// the records set, with the smaller coordinates at the left and top.
RECT frameOf(const std::vector<BYTE>& b) {
    // This frame of 1000 x 1000 is kept where the file has neither a placeable head nor records
    // that set a window.
    RECT r{0, 0, 1000, 1000};
    // A placeable head is 22 bytes long and begins with the key 0x9AC6CDD7, low byte first. Its
    // box follows at byte 6 as left, top, right and bottom.
    if (b.size() > 22 && b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A) {
        r = RECT{word(b, 6), word(b, 8), word(b, 10), word(b, 12)};
    } else {
        bool origin = false, extent = false;
        // The plain header takes 18 bytes and the records follow it. The walk ends once the first
        // origin and the first extent are both found, or when no whole record head of 6 bytes is
        // left.
        for (std::size_t at = 18; at + 6 <= b.size() && !(origin && extent);) {
            // The size is a 32-bit count of words, stored low half first. The cast and the mask
            // stop a half such as 0xFFFF from spreading its sign over the other one.
            const std::size_t words = static_cast<WORD>(word(b, at)) | (std::size_t(word(b, at + 2) & 0xFFFF) << 16);
            const int f = word(b, at + 4) & 0xFFFF;
            // A record shorter than its own head of 3 words is malformed, and one of size 0 would
            // keep the walk in place for ever. One longer than the bytes left would lead past the
            // end.
            if (words < 3 || words * 2 > b.size() - at) break;
            // Parameters are stored last argument first, so y comes before x in the origin and in
            // the extent.
            if (f == 0x020B && !origin) r.top = word(b, at + 6), r.left = word(b, at + 8), origin = true;
            if (f == 0x020C && !extent) r.bottom = word(b, at + 6), r.right = word(b, at + 8), extent = true;
            at += words * 2;
        }
        // Until here right and bottom hold the extent, and adding the origin makes them edges.
        // Origin (100, 50) with extent (800, -600) gives right 900 and bottom -550, which the
        // return sorts into top -550 and bottom 50.
        r.right += r.left, r.bottom += r.top;
    }
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

test::RgbImage render(const std::vector<BYTE>& bytes, int width, int height) {
    const HDC dc = CreateCompatibleDC(HDC{});
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
    const HBITMAP old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    const RECT frame = frameOf(bytes);
    // The mode has to be set before the extents, which other modes ignore.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrg(dc, frame.left, frame.top);
    // An empty box would make an extent of 0, by which nothing can be scaled, so each side is at
    // least 1.
    SetWindowExt(dc, std::max(1, int(frame.right - frame.left)), std::max(1, int(frame.bottom - frame.top)));
    SetViewportExt(dc, width, height);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    {
        // The guard has a block of its own, so that the memory is unlocked before its handle is
        // passed on.
        GlobalLockGuard<BYTE> b(block);
        std::copy(bytes.begin(), bytes.end(), b.get());
    }
    // Bytes that are refused as a metafile leave the picture white.
    if (const HMETAFILE m = SetMetaFileBits(block)) {
        PlayMetaFile(dc, m);
        DeleteMetaFile(m);
    }
    // GetDIBits requires that the bitmap is not selected into a context.
    SelectObject(dc, old);
    // The rows come bottom first, blue green red, each padded to 4 bytes.
    std::vector<BYTE> rows(static_cast<std::size_t>(width * 3 + 3) / 4 * 4 * height);
    BITMAPINFO info;
    info.bmiHeader = BITMAPINFOHEADER{};
    info.bmiHeader.biBitCount = 24;
    GetDIBits(dc, bitmap, 0, height, rows.data(), &info, DIB_RGB_COLORS);
    test::RgbImage pic{static_cast<std::size_t>(width), static_cast<std::size_t>(height), {}};
    // Dividing the buffer by the height gives the padded row length: 5 pixels take 15 bytes,
    // padded to 16.
    const std::size_t stride = rows.size() / height;
    for (int y = 0; y < height; ++y) {
        // The last stored row is the top of the picture, so y = 0 reads row height - 1.
        const BYTE* row = &rows[(height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) pic.rgb.insert(pic.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pic;
}

bool haveConvert() {
    return std::system("command -v convert >/dev/null 2>&1") == 0;
}

TEST(MetafileSamples, PlayLikeAnIndependentReaderOnACoarseInkGrid) {
    VISTREL_REQUIRE_SAMPLES();
    if (!haveConvert()) {
        // Under CI a missing tool fails the test, where a skip could go unnoticed.
        if (std::getenv("CI")) FAIL() << "ImageMagick's convert is needed under CI";
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    // The process number keeps runs at the same time out of each other's folder.
    const fs::path scratch = fs::temp_directory_path() / ("vistrel_wmf_" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const char* keep = std::getenv("VISTREL_KEEP_RENDERS");  // a folder to leave both pictures in, to look at
    double total = 0;
    int files = 0;
    for (const std::string& relative : test::samplesUnder({"vector/wmf/"})) {
        const fs::path file = fs::path(test::samplesDirectory()) / relative;
        const fs::path reference = scratch / "reference.ppm";
        // A file that the reference takes minutes over is left out and named.
        const std::string command =
            "timeout 12 convert '" + file.string() + "' -depth 8 ppm:'" + reference.string() + "' 2>/dev/null";
        // A timeout or a failed conversion both give a nonzero status. Such a file counts neither
        // for nor against the mean.
        if (std::system(command.c_str()) != 0) {
            std::printf("  --    %s (no reference)\n", file.filename().c_str());
            continue;
        }
        const std::vector<BYTE> ppm = readFile(reference);
        const std::vector<test::RgbImage> read = test::readPnm(std::string(ppm.begin(), ppm.end()));
        // Very large references are passed over too, without a message.
        if (read.empty() || read.front().width > 4000 || read.front().height > 4000) continue;
        const test::RgbImage& expected = read.front();
        const test::RgbImage drawn =
            render(readFile(file), static_cast<int>(expected.width), static_cast<int>(expected.height));
        const double share = test::inkAgreement(drawn, expected);
        std::printf("%5.1f%%  %s (%zu x %zu)\n", share * 100, file.filename().c_str(), drawn.width, drawn.height);
        // The folder has to exist already, since nothing here creates it.
        if (keep) {
            std::ofstream(fs::path(keep) / (file.stem().string() + ".ours.ppm"), std::ios::binary)
                << test::writePnm(drawn);
            fs::copy_file(reference, fs::path(keep) / (file.stem().string() + ".reference.ppm"),
                          fs::copy_options::overwrite_existing);
        }
        total += share;
        ++files;
    }
    // The folder is removed before the checks, because a failing ASSERT_GT leaves the test at
    // once.
    fs::remove_all(scratch);
    // The mean needs more than ten compared files to say anything, and this also rules out a
    // division by zero.
    ASSERT_GT(files, 10);
    std::printf("mean agreement %.1f%% over %d files\n", total / files * 100, files);
    // The limit holds for the mean, so a single file may agree poorly if the others make up for
    // it.
    EXPECT_GE(total / files, 0.85);
}

TEST(MetafileSamples, HostileFilesEndAndLeaveNothingBehind) {
    VISTREL_REQUIRE_SAMPLES();
    const std::size_t objects = GdiObjectCount();
    int files = 0;
    for (const std::string& relative : test::samplesUnder({"hostile/wmf/"})) {
        // The picture is not looked at: the call only has to return.
        render(readFile(fs::path(test::samplesDirectory()) / relative), 64, 64);
        ++files;
    }
    // Without this an empty folder would pass as a success.
    EXPECT_GT(files, 0);
    EXPECT_EQ(GdiObjectCount(), objects);
}

}  // namespace
}  // namespace vistrel
