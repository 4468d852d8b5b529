// Font matching and measuring. Faces of the old system map to the metric-compatible Liberation families;
// any other face is used when fontconfig has it and otherwise falls back by its family bits.
#include "platform/drivers/common/fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "include/vistrel/ansi.h"
#include "platform/gdi/gdi.h"

namespace vistrel::drivers {

namespace {

struct Alias {
    const char* face;
    const char* family;
};

constexpr Alias kAliases[] = {
    {"Helv", "Liberation Sans"},        {"MS Sans Serif", "Liberation Sans"},    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},   {"System", "Liberation Sans"},           {"Swiss", "Liberation Sans"},
    {"Tms Rmn", "Liberation Serif"},    {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},   {"Roman", "Liberation Serif"},           {"Courier", "Liberation Mono"},
    {"Courier New", "Liberation Mono"}, {"Modern", "Liberation Mono"},
};

bool fontconfigReady() {
    static const bool ready = FcInit();
    return ready;
}

bool familyInstalled(const std::string& family) {
    if (!fontconfigReady() || family.empty()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    const bool any = found && found->nfont > 0;
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return any;
}

std::string fallbackFamily(BYTE pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return "Liberation Serif";
        case FF_MODERN:
            return "Liberation Mono";
        default:
            return (pitchAndFamily & 0x03) == 1 ? "Liberation Mono" : "Liberation Sans";
    }
}

}  // namespace

std::string FamilyForFace(const std::string& face, BYTE pitchAndFamily) {
    for (const Alias& alias : kAliases) {
        if (strcasecmp(alias.face, face.c_str()) == 0) return alias.family;
    }
    if (familyInstalled(face)) return face;
    return fallbackFamily(pitchAndFamily);
}

namespace {

cairo_font_face_t* matchFace(const std::string& family, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return face;
}

cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, double pixels, double width, const cairo_matrix_t& ctm) {
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, width > 0 ? width : pixels, pixels);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &ctm, options);
    cairo_font_options_destroy(options);
    return font;
}

int rounded(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

std::shared_ptr<gdi::DeviceFont> FontMaker::make(const gdi::FontRequest& r) {
    const auto key =
        std::make_tuple(r.face, r.height, r.width, r.weight, r.italic, r.underline, r.strikeOut, r.pitchAndFamily);
    if (auto found = cache_.find(key); found != cache_.end()) return found->second;
    if (!fontconfigReady()) return nullptr;
    cairo_font_face_t* face = matchFace(FamilyForFace(r.face, r.pitchAndFamily), r.weight, r.italic);
    if (!face) return nullptr;
    // A positive height is the cell (ascent + descent); a negative one the character height (the em).
    constexpr int kDefaultEm = 12;
    double em = r.height < 0 ? -r.height : r.height == 0 ? kDefaultEm : r.height;
    if (r.height > 0) {
        cairo_scaled_font_t* probe = scaledFont(face, 100, 0, ctm_);
        cairo_font_extents_t e;
        cairo_scaled_font_extents(probe, &e);
        cairo_scaled_font_destroy(probe);
        if (e.ascent + e.descent > 0) em = r.height * 100 / (e.ascent + e.descent);
    }
    cairo_scaled_font_t* font = scaledFont(face, em, r.width > 0 ? r.width * 2.0 : 0, ctm_);
    cairo_font_face_destroy(face);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(font);
        return nullptr;
    }
    cairo_font_extents_t e;
    cairo_scaled_font_extents(font, &e);
    gdi::FontMetricsInfo m;
    m.ascent = rounded(e.ascent);
    m.descent = rounded(e.descent);
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - rounded(em));
    m.externalLeading = std::max(0, rounded(e.height) - m.height);
    m.weight = r.weight;
    m.italic = r.italic;
    m.underline = r.underline;
    m.strikeOut = r.strikeOut;
    m.pitchAndFamily = r.pitchAndFamily;
    m.face = r.face;
    auto made = std::make_shared<CairoFont>(font, m);
    gdi::FontMetricsInfo& widths = const_cast<gdi::FontMetricsInfo&>(made->metrics());
    int letters = 0;
    for (int c = 0; c < 256; ++c) {
        std::string utf8;
        AppendUtf8(utf8, c < 0x20 ? U' ' : AnsiToUnicode(static_cast<unsigned char>(c)));
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count > 0) {
            cairo_text_extents_t te;
            cairo_scaled_font_glyph_extents(font, glyphs, 1, &te);
            widths.advances[c] = rounded(te.x_advance);
            made->setGlyph(static_cast<unsigned char>(c), glyphs[0].index);
        }
        cairo_glyph_free(glyphs);
        widths.maxWidth = std::max(widths.maxWidth, widths.advances[c]);
        if (c >= 'a' && c <= 'z') letters += widths.advances[c];
    }
    widths.averageWidth = rounded(letters / 26.0);
    // A picture may ask for a font at every size; contexts keep the ones they use.
    constexpr std::size_t kCachedFonts = 64;
    if (cache_.size() >= kCachedFonts) cache_.clear();
    cache_[key] = made;
    return made;
}

std::vector<gdi::FaceInfo> InstalledFaces() {
    std::vector<gdi::FaceInfo> faces;
    std::set<std::string> seen;
    auto add = [&](const std::string& face, BYTE family) {
        if (seen.insert(face).second) faces.push_back({face, family, true});
    };
    add("Arial", VARIABLE_PITCH | FF_SWISS);
    add("Times New Roman", VARIABLE_PITCH | FF_ROMAN);
    add("Courier New", FIXED_PITCH | FF_MODERN);
    if (!fontconfigReady()) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    std::vector<std::pair<std::string, BYTE>> listed;
    for (int i = 0; found && i < found->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(found->fonts[i], FC_SPACING, 0, &spacing);
        const std::string name = reinterpret_cast<const char*>(family);
        if (name.size() >= LF_FACESIZE) continue;
        listed.emplace_back(name, spacing == FC_MONO ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_DONTCARE);
    }
    std::sort(listed.begin(), listed.end());
    for (const auto& [name, family] : listed) add(name, family);
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return faces;
}

}  // namespace vistrel::drivers
