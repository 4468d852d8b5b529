/*
 * Fills a pair of owner-drawn combos with the fonts of a device and their point sizes, and answers
 * the owner's messages about them. One static Choice holds the state: init sets it, release clears
 * it, and while no face combo is set command, drawItem and compareItem return false. Face items
 * carry an index into the face list and size items carry the size itself, so drawing, comparing
 * and selecting all work from item data. A new face refills the sizes, through loadSize for a
 * raster face. fontInfo stands apart: it describes a font by name and size with search state of
 * its own.
 */
#include "services/fontcombos/font_combos.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/user/dialog.h"

namespace vistrel::fontcombos {
namespace {

constexpr std::size_t kFaceTableStep = 50;

// The open choice: the faces listed, the two combos and the device whose fonts they list.
struct Choice {
    // The face combo's items hold indexes into this list, so entries are appended or changed in
    // place, and removed only when the combo is reset too.
    std::vector<Face> faces;
    HWND faceCombo;
    HWND sizeCombo;
    WORD faceId = 0;
    WORD sizeId = 0;
    HDC device;
    int pixelsPerInch = 96;
    // The size last asked for, by init or by a pick in the size combo; a change of face leaves it
    // alone.
    int points = 0;
};

Choice& choice() {
    static Choice c;
    return c;
}

bool isRaster(int fontType) {
    return fontType & RASTER_FONTTYPE;
}

SHORT narrow(int value) {
    // Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
    return static_cast<SHORT>(std::clamp(value, -32768, 32767));
}

StoredLogFont stored(const LOGFONT& f) {
    StoredLogFont s{};
    s.height = narrow(f.lfHeight);
    s.width = narrow(f.lfWidth);
    s.escapement = narrow(f.lfEscapement);
    s.orientation = narrow(f.lfOrientation);
    s.weight = narrow(f.lfWeight);
    s.italic = f.lfItalic;
    s.underline = f.lfUnderline;
    s.strikeOut = f.lfStrikeOut;
    s.charSet = f.lfCharSet;
    s.outPrecision = f.lfOutPrecision;
    s.clipPrecision = f.lfClipPrecision;
    s.quality = f.lfQuality;
    s.pitchAndFamily = f.lfPitchAndFamily;
    std::memcpy(s.faceName, f.lfFaceName, LF_FACESIZE);
    s.faceName[LF_FACESIZE - 1] = 0;
    return s;
}

LOGFONT native(const StoredLogFont& s) {
    LOGFONT f;
    f.lfHeight = s.height;
    f.lfWidth = s.width;
    f.lfEscapement = s.escapement;
    f.lfOrientation = s.orientation;
    f.lfWeight = s.weight;
    f.lfItalic = s.italic;
    f.lfUnderline = s.underline;
    f.lfStrikeOut = s.strikeOut;
    f.lfCharSet = s.charSet;
    f.lfOutPrecision = s.outPrecision;
    f.lfClipPrecision = s.clipPrecision;
    f.lfQuality = s.quality;
    f.lfPitchAndFamily = s.pitchAndFamily;
    std::memcpy(f.lfFaceName, s.faceName, LF_FACESIZE);
    f.lfFaceName[LF_FACESIZE - 1] = 0;
    return f;
}

StoredTextMetric stored(const TEXTMETRIC& m) {
    StoredTextMetric s{};
    s.height = narrow(m.tmHeight);
    s.ascent = narrow(m.tmAscent);
    s.descent = narrow(m.tmDescent);
    s.internalLeading = narrow(m.tmInternalLeading);
    s.externalLeading = narrow(m.tmExternalLeading);
    s.aveCharWidth = narrow(m.tmAveCharWidth);
    s.maxCharWidth = narrow(m.tmMaxCharWidth);
    s.weight = narrow(m.tmWeight);
    s.italic = m.tmItalic;
    s.underlined = m.tmUnderlined;
    s.struckOut = m.tmStruckOut;
    s.firstChar = m.tmFirstChar;
    s.lastChar = m.tmLastChar;
    s.defaultChar = m.tmDefaultChar;
    s.breakChar = m.tmBreakChar;
    s.pitchAndFamily = m.tmPitchAndFamily;
    s.charSet = m.tmCharSet;
    s.overhang = narrow(m.tmOverhang);
    s.digitizedAspectX = narrow(m.tmDigitizedAspectX);
    s.digitizedAspectY = narrow(m.tmDigitizedAspectY);
    return s;
}

// A raster font's size in points: its cell height less the leading inside it.
int rasterPoints(const TEXTMETRIC& m, int pixelsPerInch) {
    // Rounds down: height 16 with leading 3 at 96 pixels per inch is 13 * 72 / 96, so 9 points.
    // loadSize and fontInfoFound both use this, so a listed size is found again.
    return (m.tmHeight - m.tmInternalLeading) * 72 / std::max(1, pixelsPerInch);
}

LPARAM itemOf(HWND combo, LRESULT index) {
    return index == CB_ERR ? CB_ERR : SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

LPARAM chosen(HWND combo) {
    return itemOf(combo, SendMessage(combo, CB_GETCURSEL, 0, 0));
}

// Null for CB_ERR or an index past the end. The pointer goes into the vector, so it must not be
// kept while faces are added or cleared.
const Face* faceAt(LPARAM index) {
    const auto& faces = choice().faces;
    return index >= 0 && static_cast<std::size_t>(index) < faces.size() ? &faces[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

// Selects the item whose data is given, else the first item.
void selectData(HWND combo, LPARAM data) {
    if (SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), data) == CB_ERR)
        SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// The sizes of the chosen face: those the device has of a raster face, any size in the range of another.
void fillSizes() {
    Choice& c = choice();
    SendMessage(c.sizeCombo, CB_RESETCONTENT, 0, 0);
    const Face* face = faceAt(chosen(c.faceCombo));
    if (!face) return;
    if (isRaster(face->fontType)) {
        EnumFonts(c.device, face->name, loadSize, 0);
    } else {
        for (int size = kSmallestScalableSize; size <= kLargestScalableSize; ++size)
            SendMessage(c.sizeCombo, CB_ADDSTRING, 0, size);
    }
    // Falls back to the first size if the new face lacks the wanted one. Selecting by message
    // sends no CBN_SELCHANGE, so points keeps the wanted size for the next face that has it.
    selectData(c.sizeCombo, c.points);
}

HFONT fontOf(HWND window) {
    return HFONT{static_cast<WORD>(SendMessage(window, WM_GETFONT, 0, 0))};
}

// Text in the field of an item, opaque, lit when the item is chosen.
void drawText(const DRAWITEMSTRUCT& d, const char* text) {
    const bool lit = d.itemState & ODS_SELECTED;
    const COLORREF oldBack = SetBkColor(d.hDC, GetSysColor(lit ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const COLORREF oldText = SetTextColor(d.hDC, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const HFONT font = fontOf(d.hwndItem);
    const HFONT oldFont = font ? SelectObject(d.hDC, font) : HFONT{};
    TEXTMETRIC m;
    GetTextMetrics(d.hDC, &m);
    // Centres the line: 16 pixels of text in a field of 20 start 2 below its top. Text taller than
    // the field starts at the top.
    const int y = d.rcItem.top + std::max(0, (d.rcItem.bottom - d.rcItem.top - m.tmHeight) / 2);
    // The opaque rectangle covers the whole field, so even an empty text wipes what was there.
    ExtTextOut(d.hDC, d.rcItem.left + 2, y, ETO_OPAQUE, &d.rcItem, text, static_cast<UINT>(std::strlen(text)), nullptr);
    if (font) SelectObject(d.hDC, oldFont);
    SetTextColor(d.hDC, oldText);
    SetBkColor(d.hDC, oldBack);
}

// What fontInfoFound looks for and fills.
struct InfoSearch {
    // Lives on fontInfo's stack and reaches the callback as its LPARAM, so it is good only during
    // that enumeration.
    FontInfoRecord* record;
    int points;
    int pixelsPerInch;
    bool found = false;
};

}  // namespace

void init(HWND faceCombo, HWND sizeCombo, const char* face, int points, HDC device) {
    Choice& c = choice();
    // One unit must be one pixel, since rasterPoints divides text heights by pixels per inch.
    SetMapMode(device, MM_TEXT);
    c.faces.clear();
    c.faces.reserve(kFaceTableStep);
    c.faceCombo = faceCombo;
    c.sizeCombo = sizeCombo;
    c.faceId = static_cast<WORD>(GetDlgCtrlID(faceCombo));
    c.sizeId = static_cast<WORD>(GetDlgCtrlID(sizeCombo));
    // Borrowed, not owned: it must stay valid until release or the next init, because fillSizes
    // enumerates on it whenever a raster face is chosen.
    c.device = device;
    c.pixelsPerInch = GetDeviceCaps(device, LOGPIXELSY);
    c.points = points;
    SendMessage(faceCombo, CB_RESETCONTENT, 0, 0);
    // loadFace writes through the Choice, so the combo and the cleared list must be in place
    // before this call.
    EnumFonts(device, nullptr, loadFace, 0);
    LPARAM wanted = CB_ERR;
    for (std::size_t k = 0; face && k < c.faces.size(); ++k) {
        if (strcasecmp(c.faces[k].name, face) == 0) wanted = static_cast<LPARAM>(k);
    }
    // The face must be selected before fillSizes, which reads the selection to know whose sizes to
    // list. With no match, the first face is taken.
    selectData(faceCombo, wanted);
    fillSizes();
}

// Forgets the combos and the device without destroying them; they remain the caller's.
void release() {
    choice() = Choice{};
}

int loadFace(const LOGFONT* font, const TEXTMETRIC*, int fontType, LPARAM) {
    Choice& c = choice();
    if (!font || font->lfCharSet != ANSI_CHARSET) return 1;
    for (Face& listed : c.faces) {
        if (std::strncmp(listed.name, font->lfFaceName, LF_FACESIZE) != 0) continue;
        // A face met first as a raster font takes on the font enumerated later.
        if (isRaster(listed.fontType)) {
            // A face that also comes in a scalable form thus gets the full range of sizes. One
            // already listed as non-raster keeps its type.
            listed.fontType = fontType;
            std::memcpy(listed.name, font->lfFaceName, LF_FACESIZE);
            listed.name[LF_FACESIZE - 1] = 0;
        }
        return 1;
    }
    if (c.faces.size() == c.faces.capacity()) c.faces.reserve(c.faces.size() + kFaceTableStep);
    Face added;
    added.fontType = fontType;
    std::memcpy(added.name, font->lfFaceName, LF_FACESIZE);
    added.name[LF_FACESIZE - 1] = 0;
    c.faces.push_back(added);
    // Sent after the face is in the list, since a sorting combo may ask compareItem about this
    // index during the call.
    SendMessage(c.faceCombo, CB_ADDSTRING, 0, static_cast<LPARAM>(c.faces.size() - 1));
    return 1;
}

int loadSize(const LOGFONT*, const TEXTMETRIC* metrics, int fontType, LPARAM) {
    Choice& c = choice();
    if (!metrics || !isRaster(fontType)) return 1;
    const int points = rasterPoints(*metrics, c.pixelsPerInch);
    // Different heights can round to one size: at 96 pixels per inch, 12 and 13 pixels less
    // leading both give 9 points, listed once.
    if (SendMessage(c.sizeCombo, CB_FINDSTRING, static_cast<WPARAM>(-1), points) == CB_ERR)
        SendMessage(c.sizeCombo, CB_ADDSTRING, 0, points);
    return 1;
}

// True means the notification came from one of the two combos, even when its code calls for no
// action.
bool command(WORD id, LPARAM lParam) {
    Choice& c = choice();
    if (!c.faceCombo || (id != c.faceId && id != c.sizeId)) return false;
    if (HIWORD(static_cast<DWORD>(lParam)) == CBN_SELCHANGE) {
        if (id == c.faceId) {
            fillSizes();
        } else if (const LPARAM size = chosen(c.sizeCombo); size != CB_ERR) {
            c.points = static_cast<int>(size);
        }
    }
    return true;
}

// Uses nothing from the Choice, so it also works before init, as when a combo asks for its item
// height while being created. If the control can't be found yet, the owner's font is measured; if
// measuring fails, itemHeight stays as it came.
void measureItem(HWND owner, MEASUREITEMSTRUCT* item) {
    if (!item) return;
    const HWND control = GetDlgItem(owner, static_cast<int>(item->CtlID));
    const HWND from = control ? control : owner;
    const HDC dc = GetDC(from);
    if (!dc) return;
    const HFONT font = fontOf(from);
    const HFONT old = font ? SelectObject(dc, font) : HFONT{};
    TEXTMETRIC m;
    if (GetTextMetrics(dc, &m)) item->itemHeight = static_cast<UINT>(std::max(1, m.tmHeight));
    if (font) SelectObject(dc, old);
    ReleaseDC(from, dc);
}

bool drawItem(const DRAWITEMSTRUCT* item) {
    const Choice& c = choice();
    if (!item || !c.faceCombo || (item->CtlID != c.faceId && item->CtlID != c.sizeId)) return false;
    // An itemID of -1 means there is no item to show; the field is still painted, blank.
    if (static_cast<int>(item->itemID) < 0) {
        drawText(*item, "");
        return true;
    }
    if (item->CtlID == c.faceId) {
        const Face* face = faceAt(item->itemData);
        drawText(*item, face ? face->name : "");
    } else {
        // Room for the longest int, "-2147483648", and its terminator.
        char text[12];
        std::snprintf(text, sizeof text, "%i", static_cast<int>(item->itemData));
        drawText(*item, text);
    }
    return true;
}

// Faces are ordered by name and sizes as numbers, so 8 comes before 10. A face index that isn't
// listed compares as an empty name.
bool compareItem(const COMPAREITEMSTRUCT* item, int* result) {
    const Choice& c = choice();
    if (!item || !result || !c.faceCombo) return false;
    if (item->CtlID == c.faceId) {
        const Face* a = faceAt(item->itemData1);
        const Face* b = faceAt(item->itemData2);
        *result = std::clamp(std::strcmp(a ? a->name : "", b ? b->name : ""), -1, 1);
        return true;
    }
    if (item->CtlID == c.sizeId) {
        *result = item->itemData1 < item->itemData2 ? -1 : item->itemData1 > item->itemData2 ? 1 : 0;
        return true;
    }
    return false;
}

// Each output is left untouched when its combo has no selection, so callers can preset defaults.
// The face buffer needs LF_FACESIZE bytes.
void selection(char* face, WORD* points) {
    const Choice& c = choice();
    if (!c.faceCombo) return;
    if (const Face* chosenFace = faceAt(chosen(c.faceCombo)); chosenFace && face)
        std::memcpy(face, chosenFace->name, LF_FACESIZE);
    if (const LPARAM size = chosen(c.sizeCombo); size != CB_ERR && points) *points = static_cast<WORD>(size);
}

// Each font overwrites the record, and returning 0 ends the enumeration. A non-raster font ends it
// with found still false, leaving its description for fontInfo to scale. Raster fonts go on until
// one has the size; if none does, the last one seen stays as the pattern.
int fontInfoFound(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data) {
    auto& search = *reinterpret_cast<InfoSearch*>(data);
    if (!font || !metrics) return 1;
    search.record->logFont = stored(*font);
    search.record->metrics = stored(*metrics);
    if (!isRaster(fontType)) return 0;
    if (rasterPoints(*metrics, search.pixelsPerInch) == search.points) {
        search.found = true;
        return 0;
    }
    return 1;
}

bool fontInfo(HDC device, const char* face, int points, FontInfoRecord* out) {
    if (!out || !face) return false;
    const HDC screen = device ? HDC{} : CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HDC dc = device ? device : screen;
    if (!dc) return false;
    *out = FontInfoRecord{};
    // The record was just zeroed, so the name stays terminated. Name and character set serve as
    // the request if the enumeration finds nothing.
    std::strncpy(out->logFont.faceName, face, LF_FACESIZE - 1);
    out->logFont.charSet = ANSI_CHARSET;
    InfoSearch search{out, points, GetDeviceCaps(dc, LOGPIXELSY)};
    EnumFonts(dc, face, fontInfoFound, reinterpret_cast<LPARAM>(&search));
    bool made = search.found;
    if (!made) {
        StoredLogFont& f = out->logFont;
        // A negative height asks for character height without internal leading: 12 points at 96
        // pixels per inch give -16. The zeros below leave width and weight to the font mapper.
        f.height = narrow(-(points * search.pixelsPerInch / 72));
        f.width = f.escapement = f.orientation = f.weight = 0;
        f.italic = f.underline = f.strikeOut = 0;
        const LOGFONT wanted = native(f);
        if (const HFONT font = CreateFontIndirect(&wanted)) {
            const HFONT old = SelectObject(dc, font);
            TEXTMETRIC m;
            made = GetTextMetrics(dc, &m);
            if (made) out->metrics = stored(m);
            // The font must be out of the context before it is deleted.
            SelectObject(dc, old);
            DeleteObject(font);
        }
    }
    // Only the context created here is deleted; the caller's is left open.
    if (screen) DeleteDC(screen);
    return made;
}

// Null past the end, so a caller can count up from 0 until it gets null.
const Face* listedFace(std::size_t index) {
    return faceAt(static_cast<LPARAM>(index));
}

}  // namespace vistrel::fontcombos
