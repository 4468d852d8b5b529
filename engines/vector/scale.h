// How large the drawing is shown: the base viewport extents of each size mode, magnified by the zoom and kept
// within the 16-bit extents of a mapping. A drawing with no width or height, or no units per inch, never
// divides by zero: it shows no picture at all, or counts as drawn at the screen's resolution.
#pragma once

#include "platform/gdi/region.h"

namespace vistrel::vec {

struct ScreenMetrics {
    int pixelsPerInchX = 96;
    int pixelsPerInchY = 96;
    int paletteSize = 0;
    int width = 640;
    int height = 480;
};

struct ScaleInput {
    int sizeMode = 3;
    int width = 0;  // of the drawing, in drawing units
    int height = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int unitsX = 0;  // per inch
    int unitsY = 0;
    int pixelsPerInchX = 96;
    int pixelsPerInchY = 96;
};

struct ScaleState {
    POINT base{};      // the size mode's extents
    POINT viewport{};  // base times the zoom, each at most 32767
    int zoom = 1;      // 0 while a zoom onto the selection is waiting
    bool zoomed = false;
    bool empty() const { return viewport.x == 0 || viewport.y == 0; }
};

// Both cut in proportion so that the larger is 32767, when either is above 32766.
POINT cutExtents(long long x, long long y);
POINT baseExtents(const ScaleInput& in);
// The suggested size of a metafile picture of the drawing, in hundredths of a millimetre, both within the
// picture's 16-bit extents in proportion; (0, 0), no suggestion, without usable units per inch.
POINT metafilePictureExtents(int width, int height, int unitsX, int unitsY);
// The zoom onto a selection of sw x sh pixels, from the extents now in force.
POINT zoomOntoSelection(POINT viewport, int sw, int sh, int clientWidth, int clientHeight);

}  // namespace vistrel::vec
