// The record layer of WordPerfect Graphics 2: record heads with their variable-length numbers, a bounded view
// of a record's body that reads coordinates at the drawing's precision, and the object header that leads every
// drawn object with its flags and transform.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "contracts/vector_records.h"
#include "filters/frame/input.h"
#include "filters/frame/record.h"

namespace vistrel::wpg2 {

enum class RecordType : BYTE {
    DrawingStart = 1,
    DrawingEnd = 2,
    Palette = 12,
    PaletteWords = 13,
    BitmapData = 14,
    TextData = 15,
    ObjectImage = 18,
    Polyline = 21,
    Polyspline = 22,
    Polycurve = 23,
    Rectangle = 24,
    Arc = 25,
    CompoundPath = 26,
    BitmapObject = 27,
    TextLine = 28,
    TextBlock = 29,
    ObjectCapsule = 33,
    PenColour = 37,
    PenSize = 43,
    PenSizeDouble = 44,
    BrushColour = 49,
    BrushBackground = 51,
    BrushPattern = 53,
    End = 255,  // also what every byte past the end of the file reads as
};

// Whether a record of this type makes the file a drawing: text, shapes, paths and the records that draw nothing.
bool isDrawingContent(BYTE type);

struct RecordHead {
    BYTE type = 0;
    DWORD extension = 0;
    DWORD size = 0;
    long body = 0;  // file position of the record's first data byte
    long end() const { return body + static_cast<long>(size); }
};

// Reads a record head at the stream position; past the end of the file every byte reads as 0xFF, which is the
// end record.
RecordHead readHead(frame::Input& in);

// A record's body, read whole but never more than the file holds or a drawing needs.
std::vector<BYTE> readBody(frame::Input& in, const RecordHead& head);

// Coordinates are 16-bit words at precision 0; at precision 1 they are 32-bit, of which the high word counts.
enum class Precision : BYTE { Word = 0, Double = 1 };

// A cursor over a record's body; fields past its end read as 0.
class Body {
public:
    // The bytes must outlive the cursor.
    Body(std::span<const BYTE> bytes, Precision precision) : record_(bytes), precision_(precision) {}

    BYTE u8() { return record_.u8(take(1)); }
    WORD u16() { return record_.u16(take(2)); }
    DWORD u32() { return record_.u32(take(4)); }
    SHORT coord() {
        if (precision_ == Precision::Word) return static_cast<SHORT>(u16());
        return static_cast<SHORT>(u32() >> 16);
    }
    VectorPoint point() {
        const SHORT x = coord();
        return {x, coord()};
    }
    void skip(std::size_t count) { take(count); }
    std::size_t left() const { return at_ < record_.size() ? record_.size() - at_ : 0; }
    std::size_t coordBytes() const { return precision_ == Precision::Word ? 2 : 4; }
    // The points a count from the file may have: no more than the rest of the body holds.
    std::size_t fitPoints(std::size_t count) const { return std::min(count, left() / (2 * coordBytes())); }
    std::span<const BYTE> rest() const { return record_.from(at_).bytes(); }

private:
    std::size_t take(std::size_t count) {
        const std::size_t at = at_;
        at_ += count;
        return at;
    }

    frame::Record<frame::ByteOrder::Little> record_;
    Precision precision_;
    std::size_t at_ = 0;
};

// The drawing flags in the high byte of an object header's flags word.
enum ObjectFlags : BYTE { kObjectFill = 0x20, kObjectClosed = 0x40, kObjectStroke = 0x80 };

struct ObjectHeader {
    BYTE flags = 0;  // ObjectFlags
    TransformEntry transform{};
    bool hasTransform() const { return transform.flags != 0; }
    bool stroked() const { return flags & kObjectStroke; }
    bool closed() const { return flags & kObjectClosed; }
    bool filled() const { return flags & kObjectFill; }
};

ObjectHeader readObjectHeader(Body& body);

// The colour table of bitmaps: the format's default until a palette record changes entries.
using Palette = std::array<std::array<BYTE, 3>, 256>;
Palette defaultPalette();
void readPalette(Body& body, bool words, Palette& palette);

}  // namespace vistrel::wpg2
