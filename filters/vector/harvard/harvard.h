// RF70HGS, Harvard Graphics: charts of version 3 (a page, or several, of groups of drawing objects), charts
// of version 2 (text lines and drawing records of small commands) and presentations, which draw nothing of
// their own but name chart files beside them, one section each.
#pragma once

#include <array>
#include <string>

#include "filters/common/vector/vector_writer.h"
#include "filters/frame/filter.h"
#include "filters/vector/harvard/chart_reader.h"

namespace vistrel::harvard {

enum class Kind : BYTE { Presentation = 1, Chart2 = 2, Chart3 = 3, Chart3Pages = 4 };

// Where a presentation stands: the reference of the chart being read and where the search for the next begins.
struct PresentationProgress {
    long reference = -1;  // position of the current chart's reference record; -1 before the first
    long searchFrom = 4;
    WORD chart = 0;
};

// The attributes that the chart's records set, which last from record to record.
struct Attributes {
    VectorPen pen{static_cast<WORD>(VectorPenStyle::None), 20, 20, 0x00FFFFFF};
    VectorBrush brush{};
    DWORD secondColour = 0x00FFFFFF;
    DWORD kind8Colour = 0;
    bool outline = true;
    VectorFont font{};
    TransformEntry pending{};  // the transform of the next group
    bool transformPending = false;
    bool groupTransformSent = false;  // a transform was sent inside the open group, which its end removes
};

// A version 2 chart's text state.
struct Text2 {
    VectorPoint origin;
    BYTE justification = 1;
    WORD bulletKind = 250;
    WORD bulletSetting[2] = {};
    WORD align = 8;          // of drawing command texts
    VectorPoint firstPoint;  // of the last point list, where a text at a point goes
};

struct SaveData {
    long position = 0;  // in the chart's data
    Kind kind = Kind::Chart3;
    PresentationProgress presentation;
    WORD page = 0;
    bool inGroup = false;    // a version 3 group is being continued
    long drawingEnd = -1;    // the end of the version 2 drawing record being continued, -1 for none
    VectorRect box;          // of the section's page
    WORD paletteCount = 64;  // of the section's palette
    Attributes attrs;
    Text2 text2;
    vector::VectorState state;
};

class HarvardFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Harvard30Chart), FormatClass::Vector, "Harvard Graphics 3.x Chart"},
        {static_cast<WORD>(FormatId::Harvard20Chart), FormatClass::Vector, "Harvard Graphics 2.x Chart"},
        {static_cast<WORD>(FormatId::Harvard30Presentation), FormatClass::Vector, "Harvard Graphics Presentation"},
    };

    OpenResult open(FormatId id);
    void section();
    void read();
    void tell() { saved.position = reader_.tell(); }
    void seek();

private:
    // Presentations.
    bool nextChart(PresentationProgress& p, bool commit);
    bool openChart(long reference, std::string& name, Kind& kind, long& behind, bool install = true);

    // Section set-up.
    void scanHeader(VectorHeader& header);
    void sendPalette(VectorHeader& header);
    void defaultPalette(const vector::VectorWriter& w, VectorHeader& header);
    bool paletteFile(const std::string& name, const vector::VectorWriter& w, VectorHeader& header);
    void pageName();

    // The end of a chart: break 3 when another chart or page follows, else break 2.
    frame::Flow endChart();

    // Version 3 charts (chart3.cpp).
    void read3(const vector::VectorWriter& w);
    frame::Flow groupContents(const vector::VectorWriter& w);
    frame::Flow object3(const vector::VectorWriter& w, WORD type, Fields& f);
    DWORD colour(Fields& f) const;
    void applyFill(const vector::VectorWriter& w, WORD type);
    void polyParts(const vector::VectorWriter& w, WORD type, Fields& f);
    void box(const vector::VectorWriter& w, Fields& f);
    void markerLine(const vector::VectorWriter& w, Fields& f);
    void text3(const vector::VectorWriter& w, Fields& f);
    void bullet(const vector::VectorWriter& w, WORD kind, SHORT size, VectorPoint at, DWORD colour);
    TransformEntry transform(Fields& f) const;

    // Version 2 charts (chart2.cpp).
    void read2(const vector::VectorWriter& w);
    frame::Flow drawingRecord(const vector::VectorWriter& w);
    void textLine2(const vector::VectorWriter& w, Fields& f, bool atPoint);
    void commands2(const vector::VectorWriter& w);
    std::vector<VectorPoint> points2(std::size_t count);

    ChartReader reader_{in};
    Kind fileKind_ = Kind::Chart3;
    long pageNames_ = -1;
    long presentationAt_ = 0;      // the viewed presentation's own read position, when reading a chart file
    PresentationProgress loaded_;  // the chart whose file the reader holds
};

}  // namespace vistrel::harvard
