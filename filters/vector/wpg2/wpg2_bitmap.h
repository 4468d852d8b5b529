// The bitmaps of WordPerfect Graphics 2: the row layout that a bitmap record's depth code gives, and the
// decoder of its rows, stored or run-length coded, that a read step runs until a band ends.
#pragma once

#include <vector>

#include "filters/frame/input.h"
#include "filters/frame/output.h"

namespace vistrel::wpg2 {

// The bytes of one run element: the code's size byte bounds it.
inline constexpr std::size_t kMostElementBytes = 255;

struct BitmapLayout {
    WORD width = 0, height = 0;
    BYTE depthCode = 0;
    bool coded = false;
    unsigned fileBits = 0;     // bits a pixel as stored
    unsigned sectionBits = 0;  // bits a pixel as sent; 0 when the depth has no known layout
    WORD flags = 0;            // of the section's header
    std::size_t fileRowBytes = 0, sectionRowBytes = 0;
    std::size_t paletteEntries = 0;
    long dataStart = 0, dataEnd = 0;  // the row data: the bitmap record's bytes after its geometry

    bool hasRows() const { return sectionBits != 0; }
};

// Reads the layout from a bitmap record's geometry (width, height, depth code, compression); the record's
// bytes run from `dataStart` to `dataEnd`.
BitmapLayout bitmapLayout(WORD width, WORD height, BYTE depthCode, BYTE compression, long dataStart, long dataEnd);

// Where the codes of a row begin, with the element in force there, so that the row can be decoded again.
struct RowStart {
    long position = -1;  // -1: no row finished yet
    BYTE elementSize = 0;
    BYTE element[kMostElementBytes] = {};
};

// How far a bitmap has been sent: everything needed to go on from the end of any row.
struct BitmapProgress {
    WORD rowsWritten = 0;
    WORD rowsToRepeat = 0;  // copies of the last finished row still to send
    BYTE elementSize = 0;
    BYTE element[kMostElementBytes] = {};
    RowStart lastRow;  // the last finished row, which a row repeat sends again
};

class BitmapDecoder {
public:
    BitmapDecoder(frame::Input& in, const frame::Output& out) : in_(in), out_(out) {}

    void start(const BitmapLayout& layout);
    // One read step: rows until a band ends or the bitmap is complete.
    void step(BitmapProgress& progress);
    // Makes the last finished row again from its codes, for a step that starts from saved progress.
    void restore(const BitmapProgress& progress);

private:
    int next();
    // Decodes one row of the coded data into building_; a row repeat met first ends the row early and asks
    // for copies of the last one. Returns false when the row was replaced by such copies.
    bool decodeRow(BitmapProgress& p);
    void readStoredRow();
    // Sends the finished row in lastRow_; Stop when the step must end.
    frame::Flow send(BitmapProgress& p);
    frame::Flow sendRepeats(BitmapProgress& p);
    void toSection(const std::vector<BYTE>& fileRow);

    frame::Input& in_;
    const frame::Output& out_;
    BitmapLayout layout_;
    std::vector<BYTE> building_, lastRow_, sectionRow_;
    bool converted_ = false;  // sectionRow_ holds lastRow_ as sent
};

}  // namespace vistrel::wpg2
