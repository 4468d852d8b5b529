// The binary encoding of a Computer Graphics Metafile: every element is a big-endian header word of class, id
// and parameter length, in a short form or a long form whose data may run on over several partitions. The
// reader gives an element's parameters as one run of bytes across its partitions and never reads past them.
#pragma once

#include "contracts/vector_records.h"
#include "filters/frame/input.h"

namespace vistrel::cgm {

// An element by class and id, as the header word gives them with its length bits clear.
constexpr WORD element(int elementClass, int id) {
    return static_cast<WORD>(elementClass << 12 | id << 5);
}

enum class Element : WORD {
    BeginMetafile = element(0, 1),
    EndMetafile = element(0, 2),
    BeginPicture = element(0, 3),
    BeginPictureBody = element(0, 4),
    EndPicture = element(0, 5),
    RealPrecision = element(1, 5),
    ColourPrecision = element(1, 7),
    ColourValueExtent = element(1, 10),
    FontList = element(1, 13),
    ScalingMode = element(2, 1),
    ColourSelectionMode = element(2, 2),
    VdcExtent = element(2, 6),
    BackgroundColour = element(2, 7),
    AuxiliaryColour = element(3, 3),
    Transparency = element(3, 4),
    Polyline = element(4, 1),
    DisjointPolyline = element(4, 2),
    Polymarker = element(4, 3),
    Text = element(4, 4),
    RestrictedText = element(4, 5),
    AppendText = element(4, 6),
    Polygon = element(4, 7),
    PolygonSet = element(4, 8),
    CellArray = element(4, 9),
    Rectangle = element(4, 11),
    Circle = element(4, 12),
    CircularArc3Point = element(4, 13),
    CircularArc3PointClose = element(4, 14),
    CircularArcCentre = element(4, 15),
    CircularArcCentreClose = element(4, 16),
    Ellipse = element(4, 17),
    EllipticalArc = element(4, 18),
    EllipticalArcClose = element(4, 19),
    LineType = element(5, 2),
    LineWidth = element(5, 3),
    LineColour = element(5, 4),
    MarkerType = element(5, 6),
    MarkerSize = element(5, 7),
    MarkerColour = element(5, 8),
    TextFontIndex = element(5, 10),
    TextColour = element(5, 14),
    CharacterHeight = element(5, 15),
    CharacterOrientation = element(5, 16),
    TextPath = element(5, 17),
    TextAlignment = element(5, 18),
    InteriorStyle = element(5, 22),
    FillColour = element(5, 23),
    HatchIndex = element(5, 24),
    EdgeType = element(5, 27),
    EdgeWidth = element(5, 28),
    EdgeColour = element(5, 29),
    EdgeVisibility = element(5, 30),
    ColourTable = element(5, 34),
};

// One element being read: its header, then its parameters.
class ElementReader {
public:
    explicit ElementReader(frame::Input& in) : in_(in) {}

    // Reads the next header; false at the end of the data.
    bool begin();
    Element code() const { return static_cast<Element>(code_); }
    // The file offset of the header, and its size (2 in the short form, 4 in the long).
    long start() const { return start_; }
    long headerBytes() const { return headerBytes_; }
    // The file offset of the parameters, and the bytes of the first partition.
    long dataStart() const { return dataStart_; }
    long firstLength() const { return firstLength_; }

    // Parameters: each reads 0 once the element's data is spent, which exhausted() then tells.
    BYTE byte();
    SHORT word() {
        const BYTE high = byte();
        const BYTE low = byte();
        return static_cast<SHORT>(high << 8 | low);
    }
    // A real: two words, of which the filter uses the second.
    SHORT real() {
        word();
        return word();
    }
    // A real as the IEEE single its two words make, for the metric scale factor.
    float single();
    VectorPoint point() {
        const SHORT x = word();
        return VectorPoint{x, word()};
    }
    // Bytes of parameters still to come in the element (all partitions); 0 once exhausted.
    bool more();
    bool exhausted() const { return exhausted_; }
    // Skips whatever the element still holds, so that the next header can be read.
    void finish();
    // Whether the data ended inside an element.
    bool endOfData() const { return endOfData_; }

private:
    bool nextPartition();
    int take();

    frame::Input& in_;
    WORD code_ = 0;
    long start_ = 0;
    long headerBytes_ = 0;
    long dataStart_ = 0;
    long firstLength_ = 0;
    long left_ = 0;        // bytes of the partition not yet read
    bool padded_ = false;  // the partition has an odd length: a pad byte follows it
    bool partitions_ = false;
    bool exhausted_ = false;
    bool endOfData_ = false;
};

}  // namespace vistrel::cgm
