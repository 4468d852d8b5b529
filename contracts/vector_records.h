// The records of a vector section: the header a filter declares once, and the attribute and object records it
// writes, each {WORD id, WORD size, data} in a chunk. The vector filters, the chart renderer and the text reader
// write or read these bytes and the vector engine plays them, so every record keeps its exact layout.
//
// Conventions of every record: integers are little-endian; coordinates are signed 16-bit drawing units, the
// units of the header's bounding box; a RECT is {left, top, right, bottom} in the drawing's own sense (bottom is
// the smaller y when the y axis points up); colours are COLORREF 0x00BBGGRR, and a high byte of 1 (an index
// into the section's palette) or 2 (palette-relative) passes through as it stands; angles are tenths of a
// degree, counter-clockwise as seen, taken modulo 3600, of which only whole degrees count; text is ANSI,
// counted, not terminated.
#pragma once

#include <cstddef>

#include "contracts/chunk.h"
#include "platform/kernel/types.h"

namespace vistrel {

// The largest data a record may carry: a record never straddles chunks, and the chunk keeps room for its end
// marker.
inline constexpr std::size_t kLargestVectorData = kChunkLimit - sizeof(VectorRecordHead);
// Writers send at most this many points in one SOVO_POINTS record.
inline constexpr std::size_t kVectorBatchPoints = 128;

enum VectorHeaderFlags : WORD {
    kVectorFreeColours = 0x01,  // colours come as they appear: a dynamic palette on a palette display
    kVectorYUp = 0x04,
    kVectorXLeft = 0x08,
    // The box's far edges are points of the drawing, as a plotter's frame is: they fall on a picture's last
    // pixels rather than one past them.
    kVectorEdgesOnPicture = 0x10,
};

// Attribute records: they stay in force until changed, across chunks, for the rest of a playback pass.
enum VectorAttrId : WORD {
    SOVA_FONT = 256,           // VectorFont
    SOVA_PEN = 257,            // VectorPen
    SOVA_BRUSH = 258,          // VectorBrush
    SOVA_POLYFILLMODE = 259,   // WORD VectorFillMode
    SOVA_TEXTCHAREXTRA = 260,  // SHORT
    SOVA_ROP2 = 261,           // WORD binary raster operation, 1-16 (13 copies the pen)
    SOVA_TEXTCOLOR = 262,      // COLORREF
    SOVA_BKMODE = 263,         // WORD VectorBkMode
    SOVA_BKCOLOR = 264,        // COLORREF, never palette-mapped
    SOVA_TRANSFORMS = 265,     // WORD n, n TransformEntry: replaces the attribute transforms
    SOVA_CLIPMODE = 266,       // WORD: 1 clip to the current path, else to the area being redrawn
    SOVA_POINTMODE = 267,      // WORD: 0 absolute, else each current-position point is an offset
    SOVA_FRAMEINDENTS = 268,   // VectorFrameIndents
    SOVA_FRAMEALIGN = 269,     // WORD VectorFrameAlign
    SOVA_SPACING = 270,        // VectorSpacing
};
inline constexpr WORD kFirstVectorAttr = SOVA_FONT;
inline constexpr WORD kLastVectorAttr = SOVA_SPACING;

// Object records: the drawing operations.
enum VectorObjectId : WORD {
    SOVO_ARC = 768,              // VectorArc: counter-clockwise from the start radial to the end radial
    SOVO_CHORD = 769,            // VectorArc
    SOVO_DRAWTEXT = 770,         // VectorDrawTextHead, characters
    SOVO_ELLIPSE = 771,          // VectorRect
    SOVO_FLOODFILL = 772,        // VectorFloodFill
    SOVO_LINE = 773,             // VectorLine; the current position does not move
    SOVO_PIE = 774,              // VectorArc
    SOVO_BEGINPOLY = 775,        // VectorBeginPoly: empties the point list
    SOVO_ENDPOLY = 776,          // no data: draws the point list by its PolyType
    SOVO_RECTANGLE = 777,        // VectorRect
    SOVO_BEGINPATH = 778,        // VectorBracketHead, n TransformEntry
    SOVO_ENDPATH = 779,          // no data
    SOVO_CLOSESUBPATH = 780,     // no data
    SOVO_DRAWPATH = 781,         // WORD VectorPathDraw flags
    SOVO_BEGINGROUP = 782,       // VectorBracketHead, n TransformEntry
    SOVO_ENDGROUP = 783,         // no data
    SOVO_ROUNDRECT = 784,        // VectorRoundRect
    SOVO_SETPIXEL = 785,         // VectorPixel
    SOVO_TEXTOUT = 786,          // VectorTextOutHead, characters
    SOVO_POINTS = 787,           // size / 4 VectorPoint, appended to the point list
    SOVO_ARCANGLE = 788,         // VectorArcAngle
    SOVO_CHORDANGLE = 789,       // VectorArcAngle
    SOVO_PIEANGLE = 790,         // VectorArcAngle
    SOVO_MOVETO = 791,           // VectorPoint, through the point mode
    SOVO_LINETO = 792,           // VectorPoint, through the point mode
    SOVO_RECTCP = 793,           // VectorPoint: the opposite corner; the current position stays
    SOVO_TEXTCP = 794,           // VectorTextCpHead, characters
    SOVO_ELLIPSECP = 795,        // VectorRadii
    SOVO_ARCCP = 796,            // VectorArcCp
    SOVO_ARCCENTERCP = 797,      // VectorArcCentreCp
    SOVO_PIECP = 798,            // VectorPieCp
    SOVO_ARCREVERSE = 799,       // VectorArc, clockwise
    SOVO_ARCANGLEREVERSE = 800,  // VectorArcAngle, clockwise
    SOVO_TEXTATANGLE = 801,      // VectorTextAtAngleHead, characters
    SOVO_FRAMEBOX = 802,         // VectorRect: an inline item of a text frame
    SOVO_FRAMENEXTLINE = 803,    // no data
    SOVO_BEGINTEXTFRAME = 804,   // VectorTextFrame
    SOVO_ENDTEXTFRAME = 805,     // no data
    SOVO_TEXTRUN = 806,          // VectorTextRunHead, characters
    SOVO_ENDPARA = 807,          // no data
    SOVO_ARC3PT = 808,           // VectorThreePoints: start, a point on the arc, end
    SOVO_PIE3PT = 809,           // VectorThreePoints
    SOVO_CHORD3PT = 810,         // VectorThreePoints
    SOVO_ELLIPSE3PT = 811,       // VectorThreePoints: centre, end of the first axis, end of the second
    SOVO_ELLIPTICARC = 812,      // VectorEllipticArc
    SOVO_ELLIPTICPIE = 813,      // VectorEllipticArc
    SOVO_ELLIPTICCHORD = 814,    // VectorEllipticArc
};
inline constexpr WORD kFirstVectorObject = SOVO_ARC;
inline constexpr WORD kLastVectorObject = SOVO_ELLIPTICCHORD;

// The first word of SOVO_BEGINPOLY: how SOVO_ENDPOLY draws the points. Any other value draws nothing.
enum class PolyType : WORD {
    Polyline = 1,
    Polygon = 2,
    Bezier = 3,        // points 0-3 the first segment; each further one the last point and three more
    ClosedBezier = 4,  // closed with a straight edge when it does not end where it began; filled
    Spline = 5,        // a curve through the points
    ClosedSpline = 6,
    PolylineFromCurrent = 7,  // the current position first; the points go through the point mode
    PolygonFromCurrent = 8,
};

enum class VectorFillMode : WORD { Alternate = 1, Winding = 2 };
enum class VectorBkMode : WORD { Transparent = 1, Opaque = 2 };
enum class VectorFrameAlign : WORD { Left = 1, Right = 2, Centre = 3, Justify = 4 };

enum VectorPathDraw : WORD { kPathOutline = 0x01, kPathFill = 0x02 };

// Flags of a TransformEntry.
enum TransformFlags : BYTE {
    kTransformNoOp = 0x01,      // a list whose entries all carry it is not applied at all
    kTransformRotation = 0x02,  // the four ratios come from the angle
    kTransformOffsetX = 0x04,
    kTransformOffsetY = 0x08,
    kTransformXX = 0x10,
    kTransformYY = 0x20,
    kTransformXY = 0x40,
    kTransformYX = 0x80,
};

// Pen styles of VectorPen and brush styles and hatches of VectorBrush, as the Windows records number them.
enum class VectorPenStyle : WORD {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    None = 5,
    InsideFrame = 6
};
enum class VectorBrushStyle : WORD { Solid = 0, Hollow = 1, Hatched = 2, Pattern = 3 };
enum class VectorHatch : WORD {
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,
    BackwardDiagonal = 3,
    Cross = 4,
    DiagonalCross = 5
};

#pragma pack(push, 1)

// Declared once per section with SOPUTVECTORHEADER, before any record.
struct VectorHeader {
    WORD size = sizeof(VectorHeader);
    SHORT left = 0, top = 0, right = 0, bottom = 0;  // bounding box of the drawing
    SHORT unitsX = 0, unitsY = 0;                    // drawing units per inch
    WORD flags = 0;                                  // VectorHeaderFlags; other bits are not read
    DWORD background = 0x00FFFFFF;                   // COLORREF the picture area is filled with first
};
static_assert(sizeof(VectorHeader) == 20);

struct VectorPoint {
    SHORT x = 0, y = 0;
};
static_assert(sizeof(VectorPoint) == 4);

struct VectorRect {
    SHORT left = 0, top = 0, right = 0, bottom = 0;
};
static_assert(sizeof(VectorRect) == 8);

// The Windows logical font, pen and brush, at their 16-bit widths.
struct VectorFont {
    SHORT height = 0;  // drawing units
    SHORT width = 0;
    SHORT escapement = 0;  // tenths of a degree
    SHORT orientation = 0;
    SHORT weight = 0;
    BYTE italic = 0;
    BYTE underline = 0;
    BYTE strikeOut = 0;
    BYTE charSet = 0;
    BYTE outPrecision = 0;
    BYTE clipPrecision = 0;
    BYTE quality = 0;
    BYTE pitchAndFamily = 0;
    char faceName[32] = {};
};
static_assert(sizeof(VectorFont) == 50);

struct VectorPen {
    WORD style = 0;                // VectorPenStyle
    SHORT widthX = 0, widthY = 0;  // drawing units; y is not read
    DWORD colour = 0;
};
static_assert(sizeof(VectorPen) == 10);

struct VectorBrush {
    WORD style = 0;  // VectorBrushStyle
    DWORD colour = 0;
    WORD hatch = 0;  // VectorHatch
};
static_assert(sizeof(VectorBrush) == 8);

// One step of a transform list. For a point (X, Y), with dx = X - originX and dy = Y - originY:
//     X' = dx * xxMul / xxDiv + dy * xyMul / xyDiv + originX + offsetX
//     Y' = dy * yyMul / yyDiv + dx * yxMul / yxDiv + originY + offsetY
// each quotient an integer division. A part whose flag is clear counts as neutral (offsets 0, xx and yy 1/1, xy
// and yx 0/1); with kTransformRotation the four ratios come from the angle over 10000.
struct TransformEntry {
    BYTE flags = 0;  // TransformFlags
    BYTE reserved = 0;
    SHORT originX = 0, originY = 0;
    SHORT offsetX = 0, offsetY = 0;
    SHORT xxDiv = 1, xxMul = 1;
    SHORT yyDiv = 1, yyMul = 1;
    SHORT xyDiv = 1, xyMul = 0;
    SHORT yxDiv = 1, yxMul = 0;
    SHORT angle = 0;
};
static_assert(sizeof(TransformEntry) == 28);
static_assert(offsetof(TransformEntry, xxDiv) == 10 && offsetof(TransformEntry, angle) == 26);

// Data of SOVO_ARC, SOVO_CHORD, SOVO_PIE and SOVO_ARCREVERSE.
struct VectorArc {
    VectorRect bounds;
    VectorPoint start, end;
};
static_assert(sizeof(VectorArc) == 16);

// Data of SOVO_ARCANGLE, SOVO_CHORDANGLE, SOVO_PIEANGLE and SOVO_ARCANGLEREVERSE.
struct VectorArcAngle {
    VectorRect bounds;
    SHORT startAngle = 0, endAngle = 0;
};
static_assert(sizeof(VectorArcAngle) == 12);

struct VectorDrawTextHead {
    VectorRect box;
    WORD format = 0;  // Windows DrawText flags
    WORD count = 0;   // characters that follow
};
static_assert(sizeof(VectorDrawTextHead) == 12);

struct VectorFloodFill {
    VectorPoint at;
    DWORD boundary = 0;
};
static_assert(sizeof(VectorFloodFill) == 8);

struct VectorLine {
    VectorPoint from, to;
};
static_assert(sizeof(VectorLine) == 8);

struct VectorBeginPoly {
    PolyType type = PolyType::Polyline;
    WORD count = 0;  // for the reader's information; the engine does not read it
};
static_assert(sizeof(VectorBeginPoly) == 4);

// The fixed part of SOVO_BEGINPATH and SOVO_BEGINGROUP; count TransformEntry records follow.
struct VectorBracketHead {
    WORD fixedSize = 12;
    VectorRect bounds;  // a group whose bounds miss the area being redrawn is skipped; a path's is not read
    WORD count = 0;
};
static_assert(sizeof(VectorBracketHead) == 12);

struct VectorRoundRect {
    VectorRect bounds;
    WORD cornerWidth = 0, cornerHeight = 0;
};
static_assert(sizeof(VectorRoundRect) == 12);

struct VectorPixel {
    VectorPoint at;
    DWORD colour = 0;
};
static_assert(sizeof(VectorPixel) == 8);

struct VectorTextOutHead {
    VectorPoint at;
    WORD align = 0;  // Windows TA_ flags
    WORD count = 0;
};
static_assert(sizeof(VectorTextOutHead) == 8);

struct VectorTextCpHead {
    WORD align = 0;
    WORD count = 0;
};
static_assert(sizeof(VectorTextCpHead) == 4);

struct VectorRadii {
    SHORT x = 0, y = 0;
};
static_assert(sizeof(VectorRadii) == 4);

struct VectorArcCp {
    VectorPoint through, end;
};
static_assert(sizeof(VectorArcCp) == 8);

struct VectorArcCentreCp {
    VectorPoint centre;
    SHORT sweep = 0;
};
static_assert(sizeof(VectorArcCentreCp) == 6);

struct VectorPieCp {
    VectorRadii radii;
    SHORT startAngle = 0, sweep = 0;
};
static_assert(sizeof(VectorPieCp) == 8);

struct VectorTextAtAngleHead {
    VectorRect bounds;  // the ellipse on whose outline the text starts
    SHORT angle = 0;
    SHORT secondAngle = 0;  // not read
    WORD align = 0;
    WORD count = 0;
};
static_assert(sizeof(VectorTextAtAngleHead) == 16);

enum VectorTextFrameFlags : WORD { kFrameRotated = 0x01 };

// Data of SOVO_BEGINTEXTFRAME. A rotated frame gives its bounding box and either the unrotated width or a
// corner of the unrotated frame; the others write the last five words 0.
struct VectorTextFrame {
    VectorRect frame;
    WORD flags = 0;  // VectorTextFrameFlags
    SHORT width = 0;
    SHORT angle = 0;
    VectorPoint corner;
};
static_assert(sizeof(VectorTextFrame) == 18);

struct VectorTextRunHead {
    WORD count = 0;
};
static_assert(sizeof(VectorTextRunHead) == 2);

struct VectorFrameIndents {
    SHORT firstLine = 0, following = 0, right = 0;
};
static_assert(sizeof(VectorFrameIndents) == 6);

// Percent of the line height added after a wrapped line and after a paragraph; 0 means 100.
struct VectorSpacing {
    SHORT line = 0, paragraph = 0;
};
static_assert(sizeof(VectorSpacing) == 4);

struct VectorThreePoints {
    VectorPoint first, second, third;
};
static_assert(sizeof(VectorThreePoints) == 12);

struct VectorEllipticArc {
    VectorPoint centre, firstAxis, secondAxis, start, end;
};
static_assert(sizeof(VectorEllipticArc) == 20);

#pragma pack(pop)

// The fixed part of a text record, before its characters.
constexpr std::size_t textRecordHead(WORD id) {
    switch (id) {
        case SOVO_DRAWTEXT:
            return sizeof(VectorDrawTextHead);
        case SOVO_TEXTOUT:
            return sizeof(VectorTextOutHead);
        case SOVO_TEXTCP:
            return sizeof(VectorTextCpHead);
        case SOVO_TEXTATANGLE:
            return sizeof(VectorTextAtAngleHead);
        case SOVO_TEXTRUN:
            return sizeof(VectorTextRunHead);
        default:
            return 0;
    }
}

}  // namespace vistrel
