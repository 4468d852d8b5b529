// The font choice of the option dialogs: an owner-drawn face combo and size combo filled by enumerating the
// fonts of a device, and the metrics of a face at a size. Each module that offers a default font carries its
// own copy; one choice is open at a time in a module.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace vistrel {

// A LOGFONT and a TEXTMETRIC in the 16-bit layout that option records store.
#pragma pack(push, 1)
struct StoredLogFont {
    SHORT height, width, escapement, orientation, weight;
    BYTE italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    char faceName[LF_FACESIZE];
};
struct StoredTextMetric {
    SHORT height, ascent, descent, internalLeading, externalLeading, aveCharWidth, maxCharWidth, weight;
    BYTE italic, underlined, struckOut, firstChar, lastChar, defaultChar, breakChar, pitchAndFamily, charSet;
    SHORT overhang, digitizedAspectX, digitizedAspectY;
};
struct FontInfoRecord {
    StoredLogFont logFont;
    StoredTextMetric metrics;
};
#pragma pack(pop)
static_assert(sizeof(StoredLogFont) == 50);
static_assert(sizeof(StoredTextMetric) == 31);
static_assert(sizeof(FontInfoRecord) == 81);

namespace fontcombos {

inline constexpr int kSmallestScalableSize = 4;
inline constexpr int kLargestScalableSize = 127;

// Lists every ANSI face of the device in the face combo, selects the face given (else the first) and lists its
// sizes, selecting the size given (else the first). Both combos are owner-drawn without strings.
void init(HWND faceCombo, HWND sizeCombo, const char* face, int points, HDC device);
void release();
// A WM_COMMAND of the dialog (its control id and its lParam): true when it concerned one of the combos.
bool command(WORD id, LPARAM lParam);
// WM_MEASUREITEM: the item height is the text height of the control's font (or the owner's, while the
// control is still being made).
void measureItem(HWND owner, MEASUREITEMSTRUCT* item);
// WM_DRAWITEM and WM_COMPAREITEM: true when the item belongs to one of the combos.
bool drawItem(const DRAWITEMSTRUCT* item);
bool compareItem(const COMPAREITEMSTRUCT* item, int* result);
// The chosen face (32 bytes, NUL-ended) and size in points; each is left alone when nothing is chosen.
void selection(char* face, WORD* points);
// The LOGFONT and TEXTMETRIC of the face at the size on the device (the screen when device is 0): a raster
// font of that size when the device has one, else the font made for the size. False when nothing was made.
bool fontInfo(HDC device, const char* face, int points, FontInfoRecord* out);

// The enumeration callbacks of init, of a face change and of fontInfo.
int loadFace(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);
int loadSize(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);
int fontInfoFound(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);

// The faces listed now, in enumeration order, with their font types (for tests and the owner's drawing).
struct Face {
    int fontType = 0;
    char name[LF_FACESIZE] = {};
};
const Face* listedFace(std::size_t index);

}  // namespace fontcombos
}  // namespace vistrel
