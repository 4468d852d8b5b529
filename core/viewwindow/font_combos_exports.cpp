// The font-choice helpers as the view window exports them, for the option dialogs of other modules and hosts:
// the owner-drawn face and size combos and the metrics of a face at a size, with their enumeration callbacks.
#include "services/fontcombos/font_combos.h"

namespace fc = vistrel::fontcombos;
using vistrel::BOOL;
using vistrel::DWORD;
using vistrel::HDC;
using vistrel::HWND;
using vistrel::LPARAM;
using vistrel::WORD;

extern "C" {

VISTREL_EXPORT void TEVFontCombosInit(HWND faceCombo, HWND sizeCombo, const char* face, WORD points, HDC device) {
    fc::init(faceCombo, sizeCombo, face, points, device);
}

// Takes no handle, so the call cannot say which dialog's combos it is meant for.
VISTREL_EXPORT void TEVFontCombosFree() {
    fc::release();
}

// `controlAndCode` is the packed lParam of a 16-bit WM_COMMAND, handed on whole; the helper's bool
// becomes 1 or 0.
VISTREL_EXPORT BOOL TEVFontCombosCommand(WORD id, DWORD controlAndCode) {
    return fc::command(id, static_cast<LPARAM>(controlAndCode)) ? 1 : 0;
}

// `owner` comes separately because MEASUREITEMSTRUCT, unlike DRAWITEMSTRUCT, carries no window
// handle; `item` is not const, as the measured size goes back in it.
VISTREL_EXPORT void TEVFontCombosMeasureItem(HWND owner, vistrel::MEASUREITEMSTRUCT* item) {
    fc::measureItem(owner, item);
}

VISTREL_EXPORT BOOL TEVFontCombosDrawItem(const vistrel::DRAWITEMSTRUCT* item) {
    return fc::drawItem(item) ? 1 : 0;
}

// The return value is only the helper's bool as 1 or 0; an order such as -1 can reach the caller
// only through `result`.
VISTREL_EXPORT BOOL TEVFontCombosCompareItem(const vistrel::COMPAREITEMSTRUCT* item, int* result) {
    return fc::compareItem(item, result) ? 1 : 0;
}

// No length goes with `face`, so the caller must provide room for a whole face name.
VISTREL_EXPORT void TEVFontCombosGetSelection(char* face, WORD* points) {
    fc::selection(face, points);
}

VISTREL_EXPORT BOOL TEVFontGetInfo(HDC device, const char* face, WORD points, vistrel::FontInfoRecord* out) {
    return fc::fontInfo(device, face, points, out) ? 1 : 0;
}

// The int is passed back unchanged, since font enumeration reads it: nonzero goes on to the next
// font, 0 stops.
VISTREL_EXPORT int TEVLOADFACESENUMPROC(const vistrel::LOGFONT* font, const vistrel::TEXTMETRIC* metrics, int fontType,
                                        LPARAM data) {
    return fc::loadFace(font, metrics, fontType, data);
}

VISTREL_EXPORT int TEVLOADSIZESENUMPROC(const vistrel::LOGFONT* font, const vistrel::TEXTMETRIC* metrics, int fontType,
                                        LPARAM data) {
    return fc::loadSize(font, metrics, fontType, data);
}

VISTREL_EXPORT int TEVFONTGETINFOENUMPROC(const vistrel::LOGFONT* font, const vistrel::TEXTMETRIC* metrics,
                                          int fontType, LPARAM data) {
    return fc::fontInfoFound(font, metrics, fontType, data);
}

}  // extern "C"
