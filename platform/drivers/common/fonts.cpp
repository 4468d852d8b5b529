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
#include "platform/drivers/common/face_encoding.h"
#include "platform/gdi/gdi.h"

namespace vistrel::drivers {

namespace {

struct Alias {
    const char* face;
    const char* family;
};

// Symbol's signs are drawn from their characters (face_encoding.h) in the face that has the most of them.
constexpr Alias kAliases[] = {
    {"Helv", "Liberation Sans"},      {"MS Sans Serif", "Liberation Sans"},    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"}, {"System", "Liberation Sans"},           {"Swiss", "Liberation Sans"},
    {"Tms Rmn", "Liberation Serif"},  {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"}, {"Roman", "Liberation Serif"},           {"Dutch", "Liberation Serif"},
    {"Courier", "Liberation Mono"},   {"Courier New", "Liberation Mono"},      {"Modern", "Liberation Mono"},
    {"Symbol", "DejaVu Sans"},
};

// The scripts named after a face ("Arial Cyr", "Times New Roman Greek"): the system stood the base face in for
// these names, its character set choosing the script.
constexpr const char* kScriptSuffixes[] = {"CE", "Cyr", "Greek", "Tur", "Baltic"};

// The face without a script named after it; the face itself when it names none.
std::string baseFace(const std::string& face) {
    const std::size_t space = face.rfind(' ');
    if (space == std::string::npos || space == 0) return face;
    const std::string last = face.substr(space + 1);
    for (const char* suffix : kScriptSuffixes) {
        if (strcasecmp(suffix, last.c_str()) == 0) return face.substr(0, space);
    }
    return face;
}

const char* aliasOf(const std::string& face) {
    for (const Alias& alias : kAliases) {
        if (strcasecmp(alias.face, face.c_str()) == 0) return alias.family;
    }
    return nullptr;
}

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
    if (const char* family = aliasOf(face)) return family;
    if (familyInstalled(face)) return face;
    const std::string base = baseFace(face);
    if (base != face) return FamilyForFace(base, pitchAndFamily);
    return fallbackFamily(pitchAndFamily);
}

namespace {

// The language whose characters a double-byte character set holds; none for the others.
const char* languageOf(BYTE charSet) {
    switch (charSet) {
        case SHIFTJIS_CHARSET:
            return "ja";
        case HANGEUL_CHARSET:
            return "ko";
        case GB2312_CHARSET:
            return "zh-cn";
        case CHINESEBIG5_CHARSET:
            return "zh-tw";
        default:
            return nullptr;
    }
}

cairo_font_face_t* matchFace(const std::string& family, bool bold, bool italic, const char* language) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (language) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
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

// FreeType sets no size of 65536 pixels or more, and Cairo does not free the scaled font it began for a size that
// FreeType refuses; a font that large is not made.
bool sizeable(double em, double width, const cairo_matrix_t& ctm) {
    constexpr double kLargestPixels = 65535;
    const double scale = std::max(std::hypot(ctm.xx, ctm.yx), std::hypot(ctm.xy, ctm.yy));
    return std::max(em, width) * scale <= kLargestPixels;
}

}  // namespace

const CairoFont::GlyphMask& CairoFont::mask(unsigned char c) const {
    std::unique_ptr<GlyphMask>& held = masks_[c];
    if (held) return *held;
    // Made whole before it is kept, so that a failure on the way (no memory) keeps nothing half made.
    auto made = std::make_unique<GlyphMask>();
    GlyphMask& m = *made;
    cairo_glyph_t glyph{glyphs_[c], 0, 0};
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(font_, &glyph, 1, &te);
    const auto fixed = [](double v) { return std::llround(v * 256); };
    m.inkLeft = fixed(te.x_bearing);
    m.inkTop = fixed(te.y_bearing);
    m.inkRight = fixed(te.x_bearing + te.width);
    m.inkBottom = fixed(te.y_bearing + te.height);
    if (te.width > 0 && te.height > 0) {
        // A pixel of margin on every side: the ink may reach a little past the measured box.
        const int left = static_cast<int>(std::floor(te.x_bearing)) - 1;
        const int top = static_cast<int>(std::floor(te.y_bearing)) - 1;
        const int width = static_cast<int>(std::ceil(te.x_bearing + te.width)) + 1 - left;
        const int height = static_cast<int>(std::ceil(te.y_bearing + te.height)) + 1 - top;
        const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
            cairo_image_surface_create(CAIRO_FORMAT_A8, width, height), &cairo_surface_destroy);
        cairo_t* cr = cairo_create(surface.get());
        cairo_set_scaled_font(cr, font_);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
        cairo_set_source_rgb(cr, 0, 0, 0);
        glyph.x = -left;
        glyph.y = -top;
        cairo_show_glyphs(cr, &glyph, 1);
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(surface.get());
        if (!drawn || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            m.failed = true;
        } else {
            const unsigned char* data = cairo_image_surface_get_data(surface.get());
            const int stride = cairo_image_surface_get_stride(surface.get());
            // Kept to the pixels that have ink.
            int x0 = width, y0 = height, x1 = 0, y1 = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (!data[static_cast<std::ptrdiff_t>(y) * stride + x]) continue;
                    x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                    y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
                }
            }
            if (x0 < x1) {
                m.left = left + x0;
                m.top = top + y0;
                m.width = x1 - x0;
                m.height = y1 - y0;
                m.coverage.resize(static_cast<std::size_t>(m.width) * m.height);
                m.inked.resize(static_cast<std::size_t>(m.height));
                for (int y = y0; y < y1; ++y) {
                    const BYTE* from = data + static_cast<std::ptrdiff_t>(y) * stride + x0;
                    std::copy_n(from, m.width, m.coverage.begin() + static_cast<std::ptrdiff_t>(y - y0) * m.width);
                    int first = 0, end = m.width;
                    while (first < end && !from[first]) ++first;
                    while (end > first && !from[end - 1]) --end;
                    m.inked[static_cast<std::size_t>(y - y0)] = {static_cast<WORD>(first), static_cast<WORD>(end)};
                }
            }
        }
    }
    // The coverage, and the tinted copy a run makes of it.
    if (maskBytes_) *maskBytes_ += m.coverage.size() * (1 + sizeof(uint32_t));
    held = std::move(made);
    return *held;
}

cairo_font_face_t* FontMaker::faceFor(const gdi::FontRequest& r) {
    const bool bold = r.weight >= 600;
    const auto key = std::make_tuple(r.face, r.pitchAndFamily, r.charSet, bold, r.italic);
    if (auto found = faces_.find(key); found != faces_.end()) return found->second.get();
    // A double-byte face that is not installed (its name is in its own script) is stood in for by any face of
    // that script, the Latin stand-ins holding none of its characters.
    const char* language = languageOf(r.charSet);
    const std::string family =
        language && !familyInstalled(r.face) ? std::string("sans-serif") : FamilyForFace(r.face, r.pitchAndFamily);
    // The fonts made keep the faces they were made from.
    constexpr std::size_t kCachedFaces = 64;
    if (faces_.size() >= kCachedFaces) faces_.clear();
    return faces_.emplace(key, HeldFace(matchFace(family, bold, r.italic, language))).first->second.get();
}

std::shared_ptr<gdi::DeviceFont> FontMaker::make(const gdi::FontRequest& r) {
    const auto key = std::make_tuple(r.face, r.height, r.width, r.weight, r.italic, r.underline, r.strikeOut,
                                     r.pitchAndFamily, r.charSet, r.aspect);
    if (auto found = cache_.find(key); found != cache_.end()) return found->second;
    if (!fontconfigReady()) return nullptr;
    if (!maskBytes_) maskBytes_ = std::make_shared<std::size_t>(0);
    cairo_font_face_t* face = faceFor(r);
    if (!face) return nullptr;
    // A positive height is the cell (ascent + descent); a negative one the character height (the em).
    constexpr int kDefaultEm = 12;
    double em = r.height < 0 ? -static_cast<double>(r.height) : r.height == 0 ? kDefaultEm : r.height;
    if (r.height > 0) {
        cairo_scaled_font_t* probe = scaledFont(face, 100, 0, ctm_);
        cairo_font_extents_t e;
        cairo_scaled_font_extents(probe, &e);
        cairo_scaled_font_destroy(probe);
        if (e.ascent + e.descent > 0) em = r.height * 100.0 / (e.ascent + e.descent);
    }
    // A width asked for sets the glyphs' width; otherwise the aspect stretches the em.
    const double width = r.width > 0 ? r.width * 2.0 : r.aspect > 0 && r.aspect != 1.0 ? em * r.aspect : 0;
    if (!sizeable(em, width, ctm_)) return nullptr;
    cairo_scaled_font_t* font = scaledFont(face, em, width, ctm_);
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
    auto made = std::make_shared<CairoFont>(font, m, maskBytes_);
    gdi::FontMetricsInfo& widths = const_cast<gdi::FontMetricsInfo&>(made->metrics());
    int letters = 0;
    for (int c = 0; c < 256; ++c) {
        const char32_t character = FaceCharacter(r.face, static_cast<unsigned char>(c));
        made->setCharacter(static_cast<unsigned char>(c), character);
        std::string utf8;
        AppendUtf8(utf8, c < 0x20 ? U' ' : character);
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
    // A picture may ask for a font at every size; contexts keep the ones they use. The masks of large text
    // add up quickly, and Cairo keeps its own image of every glyph a mask is made from while the font lives.
    constexpr std::size_t kCachedFonts = 64, kCachedMaskBytes = std::size_t{32} << 20;
    if (cache_.size() >= kCachedFonts || *maskBytes_ > kCachedMaskBytes) {
        cache_.clear();
        *maskBytes_ = 0;
    }
    cache_[key] = made;
    return made;
}

unsigned long CairoFont::glyphOf(char32_t ch) const {
    if (ch < 0x80 && characters_[ch] == ch) return glyphs_[ch];
    std::string utf8;
    AppendUtf8(utf8, ch);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    unsigned long index = 0;
    if (cairo_scaled_font_text_to_glyphs(font_, 0, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0)
        index = glyphs[0].index;
    cairo_glyph_free(glyphs);
    return index;
}

int CairoFont::advance(char32_t ch) const {
    if (ch < 0x80 && characters_[ch] == ch) return metrics_.advances[ch];
    cairo_glyph_t glyph{glyphOf(ch), 0, 0};
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(font_, &glyph, 1, &te);
    return rounded(te.x_advance);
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
