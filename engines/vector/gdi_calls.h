// The drawing calls the engine needs beyond those every context has had: arcs, chords, pies, rounded
// rectangles, poly-polygons, fill modes, polygon regions, flood fills and metafiles, under their ordinary
// signatures. Called always as gdi::Name, so that each stands in one place and the drawing layer's own call
// can take its place.
#pragma once

#include <span>

#include "platform/gdi/gdi.h"

namespace vistrel::vec::gdi {

inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);
int SetPolyFillMode(HDC dc, int mode);
// In device units. None when the layer cannot make one.
HRGN CreatePolygonRgn(const POINT* points, int count, int mode);
HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int mode);
BOOL FloodFill(HDC dc, int x, int y, COLORREF boundary);
// Plays a Windows metafile (from its 18-byte header on) into the context under its mapping; false when it
// cannot be played.
BOOL PlayMetaFileBits(HDC dc, std::span<const BYTE> bits);

}  // namespace vistrel::vec::gdi
