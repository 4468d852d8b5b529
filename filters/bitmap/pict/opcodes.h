// The opcodes of a QuickDraw picture: how much data each carries, so that a walk can pass over what it does
// not draw as a bitmap.
#pragma once

#include "filters/frame/input.h"

namespace vistrel::pict {

enum class Walk { Bitmap, End, Unusable };

// Reads opcodes until one of a bitmap, which it leaves in `opcode`; End at the end of the picture or the
// file, Unusable at a pixel pattern this reader cannot pass over.
Walk walkToBitmap(frame::Input& in, bool version2, unsigned& opcode);

// Passes over a region: its size word counts itself and its data.
void skipRegion(frame::Input& in);

}  // namespace vistrel::pict
