// The drawing calls the engine needs beyond those every context has had, gathered in one place and always
// called as gdi::Name: arcs, chords, pies, rounded rectangles, poly-polygons, fill modes, polygon regions and
// flood fills and metafiles come from the drawing layer; a metafile of bits the engine read itself stands here.
#pragma once

#include <span>

#include "platform/gdi/gdi.h"

namespace vistrel::vec::gdi {

using vistrel::ALTERNATE;
using vistrel::Arc;
using vistrel::Chord;
using vistrel::CloseMetaFile;
using vistrel::CreateMetaFile;
using vistrel::CreatePolygonRgn;
using vistrel::CreatePolyPolygonRgn;
using vistrel::DeleteMetaFile;
using vistrel::FloodFill;
using vistrel::Pie;
using vistrel::PlayMetaFile;
using vistrel::PolyPolygon;
using vistrel::RoundRect;
using vistrel::SetPolyFillMode;
using vistrel::WINDING;

// A metafile of the bits (from its 18-byte header on); none when they hold no metafile.
HMETAFILE MetaFileOfBits(std::span<const BYTE> bits);
// Plays the bits into the context under its mapping; false when they cannot be played.
BOOL PlayMetaFileBits(HDC dc, std::span<const BYTE> bits);

}  // namespace vistrel::vec::gdi
