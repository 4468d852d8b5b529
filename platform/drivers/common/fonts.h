// Fonts for the Cairo devices: a face asked for by its old name is found through fontconfig, falling back by
// family (roman, swiss, modern) when it is not installed, and measured into a 256-entry width table.
#pragma once

#include <cairo.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gdi/driver.h"

namespace vistrel::drivers {

class CairoFont : public gdi::DeviceFont {
public:
    // maskBytes, when given, is where the bytes of the masks this font makes are added up.
    CairoFont(cairo_scaled_font_t* font, gdi::FontMetricsInfo metrics, std::shared_ptr<std::size_t> maskBytes = nullptr)
        : font_(font), metrics_(std::move(metrics)), maskBytes_(std::move(maskBytes)) {}
    ~CairoFont() override { cairo_scaled_font_destroy(font_); }
    const gdi::FontMetricsInfo& metrics() const override { return metrics_; }
    int advance(char32_t ch) const override;
    cairo_scaled_font_t* scaled() const { return font_; }
    // The glyph of any character (0 when the font has none).
    unsigned long glyphOf(char32_t ch) const;
    // The glyph of byte c, and the character it stands for: its ANSI character, or in a symbol face its sign.
    unsigned long glyph(unsigned char c) const { return glyphs_[c]; }
    char32_t character(unsigned char c) const { return characters_[c]; }
    void setGlyph(unsigned char c, unsigned long g) { glyphs_[c] = g; }
    void setCharacter(unsigned char c, char32_t ch) { characters_[c] = ch; }

    // The coverage of a glyph as Cairo draws it at an origin on whole pixels, made at its first use: text on a
    // window or bitmap is drawn from these without a trip through Cairo for every run.
    struct GlyphMask {
        int left = 0, top = 0;  // of the mask's first pixel, from the glyph's origin on the baseline
        int width = 0, height = 0;
        std::vector<BYTE> coverage;                // width x height, row by row; empty for a glyph that leaves no ink
        std::vector<std::pair<WORD, WORD>> inked;  // of each row, the first column with ink and the one after the last
        bool failed = false;                       // Cairo could not draw it: the text goes through Cairo instead
        // The glyph's pixels in one colour over one background (a window's cells are mostly black on white),
        // made when a run first needs them; a pixel without ink is 0.
        mutable uint32_t tintColour = 0, tintBackground = 0;
        mutable std::vector<uint32_t> tinted;
        // The ink's box from the origin, in 1/256 pixel, as Cairo keeps it to tell whether glyphs overlap.
        long long inkLeft = 0, inkTop = 0, inkRight = 0, inkBottom = 0;
    };
    const GlyphMask& mask(unsigned char c) const;

private:
    cairo_scaled_font_t* font_;
    gdi::FontMetricsInfo metrics_;
    std::array<unsigned long, 256> glyphs_{};
    std::array<char32_t, 256> characters_{};
    mutable std::array<std::unique_ptr<GlyphMask>, 256> masks_;
    std::shared_ptr<std::size_t> maskBytes_;
};

// The fontconfig family that stands for a face name of the old system.
std::string FamilyForFace(const std::string& face, BYTE pitchAndFamily);

// Makes fonts for one device: ctm is the device's transformation from pixels to its surface units.
class FontMaker {
public:
    explicit FontMaker(cairo_matrix_t ctm) : ctm_(ctm) {}
    std::shared_ptr<gdi::DeviceFont> make(const gdi::FontRequest& request);

private:
    // The face a request is made from, found once for each face name, family bits, character set, weight and
    // slant: matching a face is most of the work of making a font, and text asks for few faces at many sizes.
    // Null where none matches.
    cairo_font_face_t* faceFor(const gdi::FontRequest& request);

    struct FaceRelease {
        void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
    };
    using HeldFace = std::unique_ptr<cairo_font_face_t, FaceRelease>;

    cairo_matrix_t ctm_;
    std::map<std::tuple<std::string, BYTE, BYTE, bool, bool>, HeldFace> faces_;
    // The bytes of the glyph masks that the fonts made here hold: the cache is let go when they grow too many.
    // Made with the first font, so that making the maker allocates nothing.
    std::shared_ptr<std::size_t> maskBytes_;
    std::map<std::tuple<std::string, int, int, int, bool, bool, bool, BYTE, BYTE, double>,
             std::shared_ptr<gdi::DeviceFont>>
        cache_;
};

std::vector<gdi::FaceInfo> InstalledFaces();

}  // namespace vistrel::drivers
