/*
 * Turns a run's font into a device font and its measurements. metrics() answers from a map keyed
 * by the run's font; on a miss logFontFor() builds the description, pitchAndFamily() supplying one
 * byte of it, and the font is created, measured and stored. The cache serves one device at a time
 * and owns its fonts until clear() deletes them.
 */
#include "engines/common/font_choice.h"

#include <algorithm>
#include <cstring>

#include "contracts/stream_output.h"
#include "platform/kernel/atom.h"

namespace vistrel {

// Bit 0x1000 marks a value whose low byte is already the finished byte: 0x1022 gives 0x22 and
// skips the switch.
BYTE pitchAndFamily(WORD family) {
    if (family & 0x1000) return static_cast<BYTE>(family & 0xFF);
    switch (static_cast<FontFamily>(family)) {
        case FontFamily::Roman:
            return VARIABLE_PITCH | FF_ROMAN;
        case FontFamily::Swiss:
            return VARIABLE_PITCH | FF_SWISS;
        case FontFamily::Modern:
            return FIXED_PITCH | FF_MODERN;
        case FontFamily::Script:
            return VARIABLE_PITCH | FF_SCRIPT;
        case FontFamily::Decorative:
        case FontFamily::Technical:
            return VARIABLE_PITCH | FF_DECORATIVE;
        default:
            return DEFAULT_PITCH | FF_DONTCARE;
    }
}

// In twips 20 half points give -200; at 96 pixels per inch 20 * 96 / 144 gives -13, 144 being the
// half points of an inch. A negative height asks GDI for character height, not cell height.
LOGFONT logFontFor(const RunFont& font, HDC device, const std::string& defaultFace) {
    const int halfPoints = std::clamp<int>(font.halfPoints, kMinHalfPoints, kMaxHalfPoints);
    LOGFONT lf{};
    // A half point is ten twips; on other devices the height follows the device's pixels per inch.
    lf.lfHeight = GetMapMode(device) == MM_TWIPS ? -halfPoints * 10
                                                 : -std::max(1, halfPoints * GetDeviceCaps(device, LOGPIXELSY) / 144);
    lf.lfWeight = (font.attrs & kRunBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (font.attrs & kRunItalic) ? 1 : 0;
    lf.lfUnderline = (font.attrs & kRunUnderline) ? 1 : 0;
    lf.lfStrikeOut = (font.attrs & kRunStrikeout) ? 1 : 0;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfPitchAndFamily = pitchAndFamily(font.family);
    std::string face = font.face ? GlobalGetAtomName(font.face) : std::string();
    if (face.empty()) face = defaultFace;
    // Longer names are cut; the zeroed lf supplies the terminator.
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return lf;
}

// The returned reference lasts until the cache is emptied, and a full cache is emptied before the
// lookup, even for a font it holds.
const FontMetrics& FontCache::metrics(const RunFont& font, HDC device) {
    if (device != device_ || fonts_.size() >= kMaxFonts) {
        clear();
        device_ = device;
    }
    if (const auto found = fonts_.find(font); found != fonts_.end()) return found->second;
    FontMetrics m;
    const LOGFONT lf = logFontFor(font, device, defaultFace_);
    m.font = CreateFontIndirect(&lf);
    const HFONT old = SelectObject(device, m.font);
    // Memory that runs out while the font is measured or kept leaves no font behind.
    try {
        TEXTMETRIC tm{};
        GetTextMetrics(device, &tm);
        m.height = std::max<int>(1, tm.tmHeight);
        // Keeps descent() from going negative.
        m.ascent = std::clamp<int>(tm.tmAscent, 0, m.height);
        m.overhang = tm.tmOverhang;
        GetCharWidth(device, 0, 255, m.widths.data());
        SelectObject(device, old);
        return fonts_.emplace(font, m).first->second;
    } catch (...) {
        SelectObject(device, old);
        DeleteObject(m.font);
        throw;
    }
}

void FontCache::clear() {
    for (auto& [key, m] : fonts_) DeleteObject(m.font);
    fonts_.clear();
    device_ = {};
}

}  // namespace vistrel
