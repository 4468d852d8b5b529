// The drawing calls the engine needs beyond those every context has had, gathered in one place and always
// called as gdi::Name: arcs, chords, pies, rounded rectangles, poly-polygons, fill modes, polygon regions and
// flood fills come from the drawing layer; playing a metafile that the engine reads itself stands here.
#pragma once

#include <span>

#include "platform/gdi/gdi.h"

namespace vistrel::vec::gdi {

using vistrel::ALTERNATE;
using vistrel::Arc;
using vistrel::Chord;
using vistrel::CreatePolygonRgn;
using vistrel::CreatePolyPolygonRgn;
using vistrel::FloodFill;
using vistrel::Pie;
using vistrel::PolyPolygon;
using vistrel::RoundRect;
using vistrel::SetPolyFillMode;
using vistrel::WINDING;

// Plays a Windows metafile (from its 18-byte header on) into the context under its mapping; false when it
// cannot be played.
BOOL PlayMetaFileBits(HDC dc, std::span<const BYTE> bits);

}  // namespace vistrel::vec::gdi
