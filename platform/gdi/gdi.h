// GDI: device contexts with their mapping, pens, brushes, fonts, bitmaps and regions, drawing through a device
// driver. Coordinates are logical units of the context's mapping mode unless a call says otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/region.h"
#include "platform/kernel/types.h"

namespace vistrel {

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return DWORD{r} | (DWORD{g} << 8) | (DWORD{b} << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>(c >> 8);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>(c >> 16);
}

inline constexpr int LF_FACESIZE = 32;

struct LOGFONT {
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 255;
    BYTE tmDefaultChar = '?';
    BYTE tmBreakChar = ' ';
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
    int tmOverhang = 0;
    int tmDigitizedAspectX = 96;
    int tmDigitizedAspectY = 96;
};

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth{};
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    LPARAM lbHatch = 0;
};

struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    BYTE bmPlanes = 1;
    BYTE bmBitsPixel = 1;
};

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// A palette as CreatePalette takes it: palNumEntries entries from palPalEntry on.
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[1];
};

// Colours that name a palette entry (high byte 1) or an RGB to be matched in the palette (high byte 2).
constexpr COLORREF PALETTEINDEX(WORD index) {
    return 0x01000000u | index;
}
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) {
    return 0x02000000u | RGB(r, g, b);
}

// Device-independent bitmaps, laid out as they are stored (a packed DIB is the header, its colour table and
// the rows, bottom row first, each padded to 4 bytes).
#pragma pack(push, 2)
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
struct BITMAPCOREHEADER {
    DWORD bcSize = 12;
    WORD bcWidth = 0;
    WORD bcHeight = 0;
    WORD bcPlanes = 1;
    WORD bcBitCount = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPCOREHEADER) == 12);
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;
inline constexpr DWORD CBM_INIT = 4;

// Any GDI object, as GetStockObject gives it; it converts to the handle of its own kind only (a wrong kind
// gives a null handle).
class VISTREL_EXPORT HGDIOBJ {
public:
    constexpr HGDIOBJ() = default;
    constexpr explicit HGDIOBJ(WORD value) : value_(value) {}
    HGDIOBJ(HPEN h) : value_(h.value()) {}
    HGDIOBJ(HBRUSH h) : value_(h.value()) {}
    HGDIOBJ(HFONT h) : value_(h.value()) {}
    HGDIOBJ(HBITMAP h) : value_(h.value()) {}
    HGDIOBJ(HRGN h) : value_(h.value()) {}
    HGDIOBJ(HPALETTE h) : value_(h.value()) {}
    operator HPEN() const;
    operator HBRUSH() const;
    operator HFONT() const;
    operator HBITMAP() const;
    operator HRGN() const;
    operator HPALETTE() const;
    constexpr WORD value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }

private:
    WORD value_ = 0;
};

struct MetafileKind;
using HMETAFILE = Handle<MetafileKind>;

// A metafile with the mapping and size to play it at, as the clipboard holds it.
struct METAFILEPICT {
    SHORT mm = 0;
    SHORT xExt = 0;  // MM_ANISOTROPIC and MM_ISOTROPIC: the suggested size in hundredths of a millimetre
    SHORT yExt = 0;
    HMETAFILE hMF;
};
static_assert(sizeof(METAFILEPICT) == 8);

// One record of a metafile as a callback of EnumMetaFile sees it, and the table of the objects its records make.
#pragma pack(push, 2)
struct METARECORD {
    DWORD rdSize;  // words, these six bytes included
    WORD rdFunction;
    WORD rdParm[1];
};
#pragma pack(pop)
struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
};
using MFENUMPROC = int (*)(HDC, HANDLETABLE*, METARECORD*, int objects, LPARAM data);

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Device capabilities.
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int DT_PLOTTER = 0;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int DT_METAFILE = 5;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BANDING = 0x0002;
inline constexpr int RC_PALETTE = 0x0100;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;

// Pens and brushes.
inline constexpr UINT PS_SOLID = 0;
inline constexpr UINT PS_DASH = 1;
inline constexpr UINT PS_DOT = 2;
inline constexpr UINT PS_DASHDOT = 3;
inline constexpr UINT PS_DASHDOTDOT = 4;
inline constexpr UINT PS_NULL = 5;
inline constexpr UINT PS_INSIDEFRAME = 6;
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;
inline constexpr UINT BS_DIBPATTERN = 5;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr UINT FLOODFILLBORDER = 0;
inline constexpr UINT FLOODFILLSURFACE = 1;

// Background modes, binary raster operations and ternary raster operations.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// How a stretched picture loses the rows and columns it shrinks away: ANDed together (black lines stay on
// white), ORed together (white lines stay on black) or dropped.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Text alignment.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// Fonts.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE HANGEUL_CHARSET = 129;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE CHINESEBIG5_CHARSET = 136;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;
inline constexpr int RASTER_FONTTYPE = 0x0001;
inline constexpr int DEVICE_FONTTYPE = 0x0002;
inline constexpr int TRUETYPE_FONTTYPE = 0x0004;

// Regions.
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Printer escapes.
inline constexpr int NEWFRAME = 1;
inline constexpr int ABORTDOC = 2;
inline constexpr int NEXTBAND = 3;
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int SETABORTPROC = 9;
inline constexpr int STARTDOC = 10;
inline constexpr int ENDDOC = 11;
inline constexpr int GETPHYSPAGESIZE = 12;
inline constexpr int GETPRINTINGOFFSET = 13;
inline constexpr int DRAWPATTERNRECT = 25;
inline constexpr int SP_ERROR = -1;
inline constexpr int SP_USERABORT = -3;

// The rule that DRAWPATTERNRECT draws, in device units; style 0 black, 1 white, 2 grey.
struct DRAWPATRECT {
    POINT ptPosition;
    POINT ptSize;
    WORD wStyle = 0;
    WORD wPattern = 0;
};

// Answers 0 to stop the job; called between bands with the printer context.
using ABORTPROC = BOOL (*)(HDC, int error);
using FONTENUMPROC = int (*)(const LOGFONT*, const TEXTMETRIC*, int fontType, LPARAM data);

// Device contexts. A driver is a module named DRIVER.DRV ("DISPLAY", "PDF"); the port is the driver's to read
// (the PDF driver writes the file it names).
VISTREL_EXPORT HDC CreateDC(const char* driver, const char* device, const char* port, const void* initData);
VISTREL_EXPORT HDC CreateIC(const char* driver, const char* device, const char* port, const void* initData);
VISTREL_EXPORT HDC CreateCompatibleDC(HDC dc);
VISTREL_EXPORT BOOL DeleteDC(HDC dc);
VISTREL_EXPORT int SaveDC(HDC dc);
VISTREL_EXPORT BOOL RestoreDC(HDC dc, int saved);
VISTREL_EXPORT int GetDeviceCaps(HDC dc, int index);
VISTREL_EXPORT int Escape(HDC dc, int escape, int inCount, const void* in, void* out);

// Mapping.
VISTREL_EXPORT int SetMapMode(HDC dc, int mode);
VISTREL_EXPORT int GetMapMode(HDC dc);
VISTREL_EXPORT DWORD SetWindowOrg(HDC dc, int x, int y);
VISTREL_EXPORT DWORD SetWindowExt(HDC dc, int x, int y);
VISTREL_EXPORT DWORD SetViewportOrg(HDC dc, int x, int y);
VISTREL_EXPORT DWORD SetViewportExt(HDC dc, int x, int y);
VISTREL_EXPORT DWORD OffsetWindowOrg(HDC dc, int dx, int dy);
VISTREL_EXPORT DWORD OffsetViewportOrg(HDC dc, int dx, int dy);
VISTREL_EXPORT DWORD GetWindowOrg(HDC dc);
VISTREL_EXPORT DWORD GetWindowExt(HDC dc);
VISTREL_EXPORT DWORD GetViewportOrg(HDC dc);
VISTREL_EXPORT DWORD GetViewportExt(HDC dc);
VISTREL_EXPORT BOOL LPtoDP(HDC dc, POINT* points, int count);
VISTREL_EXPORT BOOL DPtoLP(HDC dc, POINT* points, int count);

// Attributes.
VISTREL_EXPORT COLORREF SetTextColor(HDC dc, COLORREF c);
VISTREL_EXPORT COLORREF GetTextColor(HDC dc);
VISTREL_EXPORT COLORREF SetBkColor(HDC dc, COLORREF c);
VISTREL_EXPORT COLORREF GetBkColor(HDC dc);
VISTREL_EXPORT int SetBkMode(HDC dc, int mode);
VISTREL_EXPORT int GetBkMode(HDC dc);
VISTREL_EXPORT int SetROP2(HDC dc, int mode);
VISTREL_EXPORT int GetROP2(HDC dc);
VISTREL_EXPORT UINT SetTextAlign(HDC dc, UINT align);
VISTREL_EXPORT UINT GetTextAlign(HDC dc);
VISTREL_EXPORT DWORD SetBrushOrg(HDC dc, int x, int y);
VISTREL_EXPORT int SetTextCharacterExtra(HDC dc, int extra);
VISTREL_EXPORT int GetTextCharacterExtra(HDC dc);
VISTREL_EXPORT int SetStretchBltMode(HDC dc, int mode);
VISTREL_EXPORT int GetStretchBltMode(HDC dc);
// Spreads extra logical units over the count break characters of the text drawn or measured next.
VISTREL_EXPORT int SetTextJustification(HDC dc, int extra, int count);
// ASPECT_FILTERING: fonts are made for the device's own aspect.
inline constexpr DWORD ASPECT_FILTERING = 0x0001;
inline constexpr DWORD GDI_ERROR = 0xFFFFFFFF;
VISTREL_EXPORT DWORD SetMapperFlags(HDC dc, DWORD flags);

// Objects.
VISTREL_EXPORT HGDIOBJ GetStockObject(int index);
VISTREL_EXPORT HPEN CreatePen(UINT style, int width, COLORREF colour);
VISTREL_EXPORT HPEN CreatePenIndirect(const LOGPEN* pen);
VISTREL_EXPORT HBRUSH CreateSolidBrush(COLORREF colour);
VISTREL_EXPORT HBRUSH CreatePatternBrush(HBITMAP bitmap);
VISTREL_EXPORT HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
VISTREL_EXPORT HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                                BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                                BYTE quality, BYTE pitchAndFamily, const char* face);
VISTREL_EXPORT HFONT CreateFontIndirect(const LOGFONT* font);
VISTREL_EXPORT HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
VISTREL_EXPORT HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
VISTREL_EXPORT HPEN SelectObject(HDC dc, HPEN pen);
VISTREL_EXPORT HBRUSH SelectObject(HDC dc, HBRUSH brush);
VISTREL_EXPORT HFONT SelectObject(HDC dc, HFONT font);
VISTREL_EXPORT HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
// Selecting a region sets the clip region to a copy of it; the answer is the region's kind.
VISTREL_EXPORT int SelectObject(HDC dc, HRGN region);
VISTREL_EXPORT HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
VISTREL_EXPORT BOOL DeleteObject(HGDIOBJ object);
VISTREL_EXPORT int GetObject(HGDIOBJ object, int bytes, void* out);
VISTREL_EXPORT BOOL UnrealizeObject(HGDIOBJ object);
VISTREL_EXPORT HBRUSH CreateHatchBrush(int style, COLORREF colour);
// A brush from a packed DIB in a global block (copied; the block stays the caller's).
VISTREL_EXPORT HBRUSH CreateDIBPatternBrush(HGLOBAL packedDib, UINT usage);
// Live objects other than stock objects, for tests that look for leaks.
VISTREL_EXPORT std::size_t GdiObjectCount();

// Palettes: colour tables that index colours (PALETTEINDEX) name and palette-relative colours (PALETTERGB)
// are matched in. The drivers draw 24-bit colour, so realizing changes nothing on them and answers 0.
inline constexpr BYTE PC_RESERVED = 0x01;
inline constexpr BYTE PC_EXPLICIT = 0x02;
inline constexpr BYTE PC_NOCOLLAPSE = 0x04;
VISTREL_EXPORT HPALETTE CreatePalette(const LOGPALETTE* palette);
VISTREL_EXPORT HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
VISTREL_EXPORT UINT RealizePalette(HDC dc);
VISTREL_EXPORT UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
VISTREL_EXPORT UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
VISTREL_EXPORT void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
VISTREL_EXPORT BOOL ResizePalette(HPALETTE palette, UINT entries);
VISTREL_EXPORT UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
VISTREL_EXPORT COLORREF GetNearestColor(HDC dc, COLORREF colour);
VISTREL_EXPORT int UpdateColors(HDC dc);

// Regions.
VISTREL_EXPORT HRGN CreateRectRgn(int left, int top, int right, int bottom);
VISTREL_EXPORT HRGN CreateRectRgnIndirect(const RECT* r);
VISTREL_EXPORT void SetRectRgn(HRGN region, int left, int top, int right, int bottom);
VISTREL_EXPORT int CombineRgn(HRGN out, HRGN a, HRGN b, int mode);
VISTREL_EXPORT int OffsetRgn(HRGN region, int dx, int dy);
VISTREL_EXPORT int GetRgnBox(HRGN region, RECT* box);
VISTREL_EXPORT BOOL PtInRegion(HRGN region, int x, int y);
VISTREL_EXPORT BOOL EqualRgn(HRGN a, HRGN b);
// Regions of the pixels inside outlines in device units, by the fill mode (ALTERNATE or WINDING), as Polygon
// and PolyPolygon fill them.
VISTREL_EXPORT HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
VISTREL_EXPORT HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode);
VISTREL_EXPORT HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
VISTREL_EXPORT int OffsetClipRgn(HDC dc, int dx, int dy);
// The region's rectangles as GDI keeps them, for code that needs the shape (USER, tests).
VISTREL_EXPORT const Region* RegionOf(HRGN region);

// Clipping. Clip regions are in device units, clip rectangles in logical units.
VISTREL_EXPORT int SelectClipRgn(HDC dc, HRGN region);
VISTREL_EXPORT int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
VISTREL_EXPORT int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
VISTREL_EXPORT int GetClipBox(HDC dc, RECT* box);
VISTREL_EXPORT BOOL PtVisible(HDC dc, int x, int y);
VISTREL_EXPORT BOOL RectVisible(HDC dc, const RECT* r);

// Drawing.
VISTREL_EXPORT DWORD MoveTo(HDC dc, int x, int y);
VISTREL_EXPORT BOOL LineTo(HDC dc, int x, int y);
VISTREL_EXPORT BOOL Polyline(HDC dc, const POINT* points, int count);
VISTREL_EXPORT BOOL Polygon(HDC dc, const POINT* points, int count);
VISTREL_EXPORT BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
VISTREL_EXPORT BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Arcs run counter-clockwise as seen, from the radial through the start point to the radial through the end
// point, whatever the signs of the mapping; equal radials give the whole ellipse.
VISTREL_EXPORT BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
VISTREL_EXPORT BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
VISTREL_EXPORT BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
VISTREL_EXPORT BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
VISTREL_EXPORT BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);
VISTREL_EXPORT int SetPolyFillMode(HDC dc, int mode);
VISTREL_EXPORT int GetPolyFillMode(HDC dc);
VISTREL_EXPORT BOOL FloodFill(HDC dc, int x, int y, COLORREF border);
VISTREL_EXPORT BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF colour, UINT type);
VISTREL_EXPORT BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
VISTREL_EXPORT BOOL PaintRgn(HDC dc, HRGN region);
VISTREL_EXPORT BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
VISTREL_EXPORT BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
VISTREL_EXPORT BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                               DWORD rop);
VISTREL_EXPORT COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
VISTREL_EXPORT COLORREF GetPixel(HDC dc, int x, int y);
VISTREL_EXPORT int FillRect(HDC dc, const RECT* r, HBRUSH brush);
VISTREL_EXPORT int FrameRect(HDC dc, const RECT* r, HBRUSH brush);
VISTREL_EXPORT void InvertRect(HDC dc, const RECT* r);
// A dotted rectangle drawn by inverting pixels: drawing it twice removes it.
VISTREL_EXPORT void DrawFocusRect(HDC dc, const RECT* r);
VISTREL_EXPORT BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
VISTREL_EXPORT BOOL InvertRgn(HDC dc, HRGN region);

// Metafiles. A metafile context records what is drawn on it, in its logical units, with the attributes,
// objects and mapping calls, so that the metafile can be played at any size. A null file makes a memory
// metafile. Playing reads a metafile's records within its bytes: a record or an object slot that the bytes or
// the table do not hold ends or skips it, escapes are ignored, and the context is given back as it was.
VISTREL_EXPORT HDC CreateMetaFile(const char* file);
VISTREL_EXPORT HMETAFILE CloseMetaFile(HDC dc);
VISTREL_EXPORT BOOL DeleteMetaFile(HMETAFILE metafile);
VISTREL_EXPORT HMETAFILE GetMetaFile(const char* file);
VISTREL_EXPORT HMETAFILE CopyMetaFile(HMETAFILE metafile, const char* file);
// The block's bytes become the metafile (the block goes); a block that holds no metafile header gives 0.
VISTREL_EXPORT HMETAFILE SetMetaFileBits(HGLOBAL block);
VISTREL_EXPORT HMETAFILE SetMetaFileBitsBetter(HGLOBAL block);
// The metafile's bytes in a new block; the metafile goes.
VISTREL_EXPORT HGLOBAL GetMetaFileBits(HMETAFILE metafile);
VISTREL_EXPORT BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
VISTREL_EXPORT BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data);
VISTREL_EXPORT BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects);

// Device-independent bitmaps. The header says how many bytes of colour table and rows follow.
VISTREL_EXPORT int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                                 const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
VISTREL_EXPORT int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int sx, int sy, UINT startScan,
                                     UINT scans, const void* bits, const BITMAPINFO* info, UINT usage);
VISTREL_EXPORT int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scans, const void* bits,
                             const BITMAPINFO* info, UINT usage);
VISTREL_EXPORT int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scans, void* bits, BITMAPINFO* info,
                             UINT usage);
VISTREL_EXPORT HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                      const BITMAPINFO* info, UINT usage);

// Text. Characters are ANSI; each advances by its entry in the font's width table.
VISTREL_EXPORT BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
VISTREL_EXPORT BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* r, const char* text, UINT count,
                               const int* dx);
VISTREL_EXPORT DWORD GetTextExtent(HDC dc, const char* text, int count);
VISTREL_EXPORT BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* size);
VISTREL_EXPORT BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
VISTREL_EXPORT BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths);
VISTREL_EXPORT int GetTextFace(HDC dc, int count, char* face);
VISTREL_EXPORT int EnumFonts(HDC dc, const char* face, FONTENUMPROC proc, LPARAM data);

constexpr DWORD MAKELONG(WORD low, WORD high) {
    return DWORD{low} | (DWORD{high} << 16);
}
constexpr WORD LOWORD(DWORD v) {
    return static_cast<WORD>(v);
}
constexpr WORD HIWORD(DWORD v) {
    return static_cast<WORD>(v >> 16);
}
// Coordinates packed by MoveTo and the origin calls are signed 16-bit values.
constexpr POINT MAKEPOINT(DWORD v) {
    return POINT{static_cast<SHORT>(LOWORD(v)), static_cast<SHORT>(HIWORD(v))};
}

}  // namespace vistrel
