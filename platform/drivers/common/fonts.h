// Fonts for the Cairo devices: a face asked for by its old name is found through fontconfig, falling back by
// family (roman, swiss, modern) when it is not installed, and measured into a 256-entry width table.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/driver.h"

namespace vistrel::drivers {

class CairoFont : public gdi::DeviceFont {
public:
    CairoFont(cairo_scaled_font_t* font, gdi::FontMetricsInfo metrics) : font_(font), metrics_(std::move(metrics)) {}
    ~CairoFont() override { cairo_scaled_font_destroy(font_); }
    const gdi::FontMetricsInfo& metrics() const override { return metrics_; }
    cairo_scaled_font_t* scaled() const { return font_; }
    // The glyph of ANSI character c.
    unsigned long glyph(unsigned char c) const { return glyphs_[c]; }
    void setGlyph(unsigned char c, unsigned long g) { glyphs_[c] = g; }

private:
    cairo_scaled_font_t* font_;
    gdi::FontMetricsInfo metrics_;
    std::array<unsigned long, 256> glyphs_{};
};

// The fontconfig family that stands for a face name of the old system.
std::string FamilyForFace(const std::string& face, BYTE pitchAndFamily);

// Makes fonts for one device: ctm is the device's transformation from pixels to its surface units.
class FontMaker {
public:
    explicit FontMaker(cairo_matrix_t ctm) : ctm_(ctm) {}
    std::shared_ptr<gdi::DeviceFont> make(const gdi::FontRequest& request);

private:
    cairo_matrix_t ctm_;
    std::map<std::tuple<std::string, int, int, int, bool, bool, bool, BYTE>, std::shared_ptr<gdi::DeviceFont>> cache_;
};

std::vector<gdi::FaceInfo> InstalledFaces();

}  // namespace vistrel::drivers
