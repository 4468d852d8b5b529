// The Cairo device on a window's pixels sets solid and patterned fills and text into the pixels directly. Each
// must give exactly what Cairo itself draws, which it still does on a surface with an alpha channel: the same
// drawing on both is compared pixel by pixel, over a striped background and inside a clip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drivers/common/cairo_device.h"

namespace vistrel::drivers {
namespace {

constexpr int kWidth = 220, kHeight = 60;

struct Canvas {
    cairo_surface_t* image;
    CairoDevice device;
    explicit Canvas(cairo_format_t format)
        : image(cairo_image_surface_create(format, kWidth, kHeight)), device(image, [] {
              gdi::DeviceInfo info;
              info.width = kWidth;
              info.height = kHeight;
              return info;
          }()) {
        const gdi::Colour stripes[] = {0x00FFFFFF, 0x000080FF, 0x00203040, 0x00C0C0C0};
        for (int k = 0; k < kWidth / 10; ++k)
            device.fill(RECT{k * 10, 0, k * 10 + 10, kHeight}, gdi::Brush{gdi::Brush::Style::Solid, stripes[k % 4]},
                        {});
    }
    ~Canvas() { cairo_surface_destroy(image); }
    // The device's pixels, on whatever surface it now draws.
    std::vector<uint32_t> rgb() {
        cairo_surface_t* surface = device.surface();
        cairo_surface_flush(surface);
        std::vector<uint32_t> out;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
            for (int x = 0; x < kWidth; ++x) out.push_back(row[x] & 0x00FFFFFF);
        }
        return out;
    }
};

// Draws the same on a window's pixels and on a surface that Cairo draws, and counts the pixels that differ and
// those that the drawing changed.
template <class Draw>
std::pair<std::size_t, std::size_t> compare(const RECT& clip, Draw draw) {
    Canvas direct(CAIRO_FORMAT_RGB24), drawn(CAIRO_FORMAT_ARGB32);
    const auto before = direct.rgb();
    for (Canvas* c : {&direct, &drawn}) {
        c->device.setClip(Region(clip));
        draw(c->device);
    }
    const auto got = direct.rgb(), want = drawn.rgb();
    std::size_t differ = 0, changed = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        differ += want[i] != got[i];
        changed += got[i] != before[i];
    }
    return {differ, changed};
}

TEST(CairoPixels, TextIsWhatCairoDraws) {
    struct Case {
        const char* face;
        int height;
        bool italic, underline;
        const char* text;
        int squeeze;  // pixels taken off every advance, so that glyphs overlap
        gdi::Colour colour;
        RECT clip;
    };
    const Case cases[] = {
        {"Arial", -13, false, false, "Total 1,234.50 Wy", 0, 0x00000000, {0, 0, kWidth, kHeight}},
        {"Times New Roman", -20, true, false, "fjord Waffle AV/", 0, 0x000000C0, {0, 0, kWidth, kHeight}},
        {"Courier New", -16, false, false, "MMWWmmww##", 5, 0x00408000, {0, 0, kWidth, kHeight}},
        {"Arial", -18, false, false, "clipped text", 0, 0x00FF00FF, {23, 8, 97, 31}},
        {"Times New Roman", -15, false, true, "under lined", 0, 0x00000000, {0, 0, kWidth, kHeight}},
    };
    for (const Case& k : cases) {
        const std::string text = k.text;
        const auto [differ, changed] = compare(k.clip, [&](CairoDevice& device) {
            gdi::FontRequest request;
            request.height = k.height;
            request.italic = k.italic;
            request.underline = k.underline;
            request.face = k.face;
            const auto font = device.makeFont(request);
            ASSERT_TRUE(font) << k.face;
            std::vector<double> offsets;
            double at = 0;
            for (const char ch : text) {
                offsets.push_back(at);
                at += font->metrics().advances[static_cast<BYTE>(ch)] - k.squeeze;
            }
            gdi::TextRun run;
            run.x = 7;
            run.baseline = 40;
            run.text = std::span<const BYTE>(reinterpret_cast<const BYTE*>(text.data()), text.size());
            run.offsets = offsets;
            run.colour = k.colour;
            device.text(run, *font);
        });
        EXPECT_EQ(differ, 0u) << k.face << " \"" << k.text << "\"";
        EXPECT_GT(changed, 0u) << "the text is drawn: " << k.text;
    }
}

TEST(CairoPixels, FillsAreWhatCairoDraws) {
    gdi::Brush pattern{gdi::Brush::Style::Pattern};
    pattern.pattern = {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0x0F, 0x81, 0x18};
    pattern.foreground = 0x00102030;
    pattern.background = 0x00E0D0C0;
    gdi::Brush gaps{gdi::Brush::Style::Hatch};
    gaps.pattern = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    gaps.colour = 0x000000FF;
    gaps.transparentGaps = true;
    struct Case {
        const char* name;
        gdi::Brush brush;
        POINT origin;
        RECT box, clip;
    };
    const Case cases[] = {
        {"solid", gdi::Brush{gdi::Brush::Style::Solid, 0x00336699}, {0, 0}, {5, 5, 200, 50}, {20, 0, 150, 40}},
        {"pattern", pattern, {0, 0}, {3, 1, 117, 59}, {0, 0, kWidth, kHeight}},
        {"pattern from an origin", pattern, {-3, 5}, {11, 7, 213, 43}, {9, 9, 100, 30}},
        {"hatch with gaps", gaps, {2, 1}, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}},
    };
    for (const Case& k : cases) {
        const auto [differ, changed] =
            compare(k.clip, [&](CairoDevice& device) { device.fill(k.box, k.brush, k.origin); });
        EXPECT_EQ(differ, 0u) << k.name;
        EXPECT_GT(changed, 0u) << k.name;
    }
}

// A bitmap whose surface Cairo could not make copies nothing, and the device it is copied to draws on: Cairo
// would otherwise lose the pattern it makes for the surface and leave the device's context in error.
TEST(CairoPixels, SourceInErrorIsNoSource) {
    cairo_surface_t* failed = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40000, 8);
    ASSERT_NE(cairo_surface_status(failed), CAIRO_STATUS_SUCCESS);
    gdi::DeviceInfo info;
    info.width = 40000;
    info.height = 8;
    CairoDevice source(failed, info);
    cairo_surface_destroy(failed);
    Canvas drawn(CAIRO_FORMAT_ARGB32);
    EXPECT_FALSE(drawn.device.blit(RECT{0, 0, 8, 8}, &source, {0, 0}, {8, 8}, 0x00CC0020, {}, {}, {}));
    const auto before = drawn.rgb();
    drawn.device.fill(RECT{0, 0, kWidth, kHeight}, gdi::Brush{gdi::Brush::Style::Solid, 0x00336699}, {});
    EXPECT_NE(drawn.rgb(), before);
}

// A run of text that FreeType cannot draw (a font stretched fifty times its height) fails alone: the device's
// drawings after it, a copy among them, are drawn as before.
TEST(CairoPixels, AFailedDrawingLeavesTheDeviceDrawing) {
    Canvas drawn(CAIRO_FORMAT_ARGB32);
    gdi::FontRequest request;
    request.height = -20;
    request.width = 1118;
    request.weight = 700;
    request.italic = true;
    request.face = "Times New Roman";
    const auto font = drawn.device.makeFont(request);
    ASSERT_TRUE(font);
    const std::string text = "*456";
    gdi::TextRun run;
    run.x = 7.5;
    run.baseline = 40;
    run.text = std::span<const BYTE>(reinterpret_cast<const BYTE*>(text.data()), text.size());
    const std::vector<double> offsets = {0, 300, 600, 900};
    run.offsets = offsets;
    drawn.device.text(run, *font);
    EXPECT_EQ(cairo_surface_status(drawn.device.surface()), CAIRO_STATUS_SUCCESS) << "the picture, straight after";
    const auto before = drawn.rgb();
    drawn.device.fill(RECT{0, 0, 50, 30}, gdi::Brush{gdi::Brush::Style::Solid, 0x00336699}, {});
    const auto filled = drawn.rgb();
    EXPECT_NE(filled, before) << "a fill after the text";
    Canvas source(CAIRO_FORMAT_RGB24);
    EXPECT_TRUE(drawn.device.blit(RECT{100, 0, 180, 60}, &source.device, {0, 0}, {80, 60}, 0x00CC0020, {}, {}, {}));
    EXPECT_NE(drawn.rgb(), filled) << "a copy after the text";
}

}  // namespace
}  // namespace vistrel::drivers
