// The font choice of the display engines: a run's font as face, size, attributes and family, made into a
// font of the device the engine measures on, with the metrics that the layout reads. Fonts are made once per
// key and kept until the device changes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

namespace vistrel {

enum RunFontAttrs : WORD { kRunUnderline = 0x01, kRunItalic = 0x02, kRunBold = 0x04, kRunStrikeout = 0x08 };

// A run's font: the key of the metrics cache.
struct RunFont {
    ATOM face{};  // global atom of the face name; none for the engine's default face
    WORD halfPoints = 20;
    WORD attrs = 0;   // RunFontAttrs
    WORD family = 0;  // FontFamily of the section's font table, 0 when unknown

    friend bool operator==(const RunFont& a, const RunFont& b) {
        return a.face == b.face && a.halfPoints == b.halfPoints && a.attrs == b.attrs && a.family == b.family;
    }
    friend bool operator<(const RunFont& a, const RunFont& b) {
        return std::tuple(WORD(a.face), a.halfPoints, a.attrs, a.family) <
               std::tuple(WORD(b.face), b.halfPoints, b.attrs, b.family);
    }
};

// Sizes a filter can give that no font can show are brought into this range of half points.
inline constexpr WORD kMinHalfPoints = 2;
inline constexpr WORD kMaxHalfPoints = 2000;

struct FontMetrics {
    HFONT font{};
    int overhang = 0;  // of an italic font
    int height = 0;
    int ascent = 0;
    std::array<int, 256> widths{};

    int descent() const { return height - ascent; }
    int width(BYTE c) const { return widths[c]; }
};

// The face a RunFont without a face atom stands for, and the pitch-and-family byte of a family.
BYTE pitchAndFamily(WORD family);
// A LOGFONT for the font on a device: the height in the device's logical units.
LOGFONT logFontFor(const RunFont& font, HDC device, const std::string& defaultFace);

class FontCache {
public:
    explicit FontCache(std::string defaultFace = "Arial") : defaultFace_(std::move(defaultFace)) {}
    ~FontCache() { clear(); }
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The metrics of the font on the device; a change of device empties the cache.
    const FontMetrics& metrics(const RunFont& font, HDC device);
    void clear();

private:
    static constexpr std::size_t kMaxFonts = 96;
    std::string defaultFace_;
    HDC device_{};
    std::map<RunFont, FontMetrics> fonts_;
};

}  // namespace vistrel
