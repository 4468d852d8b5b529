// The vector section as the engine reads it: its record (header, palette, completion), its chunks made so far,
// and the drawing's geometry taken from the header.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "contracts/chunk.h"
#include "contracts/vector_records.h"
#include "engines/vector/geometry.h"
#include "platform/gdi/gdi.h"

namespace vistrel::vec {

class SectionSource {
public:
    SectionSource(HGLOBAL filterBlock, WORD section) : block_(filterBlock), section_(section) {}
    HGLOBAL block() const { return block_; }
    WORD section() const { return section_; }

    std::optional<SectionInfo> info() const;
    // Chunks made so far: the entries whose chunk is complete.
    WORD chunksMade() const;
    bool complete() const;
    // A copy of the chunk's bytes, made again when the chunker had let it go; empty when it cannot be had.
    std::vector<BYTE> chunk(WORD index) const;
    // The section's palette entries as COLORREF values, in order.
    std::vector<COLORREF> palette() const;

private:
    HGLOBAL block_;
    WORD section_;
};

// What the header says of the drawing.
struct Drawing {
    RECT box{0, 0, 640, 480};  // the bounding box, in the drawing's own sense
    int width = 640;           // in drawing units, both positive for a consistent header
    int height = 480;
    Signs signs;
    int unitsX = 0;  // per inch
    int unitsY = 0;
    WORD flags = 0;
    COLORREF background = RGB(255, 255, 255);

    static Drawing fromHeader(const VectorHeader& h);
    // The window extents that map the drawing the right way up.
    POINT windowExtent() const { return POINT{width * signs.x, height * signs.y}; }
    POINT origin() const { return POINT{box.left, box.top}; }
    // The viewport extents that map the box onto a picture of `size` pixels: the whole picture, or from its first
    // pixel to its last when the box's far edges are points of the drawing. A side of one pixel stays as it is.
    POINT pictureViewport(POINT size) const {
        if (!(flags & kVectorEdgesOnPicture)) return size;
        const auto last = [](int e) { return e > 1 ? e - 1 : e; };
        return POINT{last(size.x), last(size.y)};
    }
};

// One record of a chunk.
struct Record {
    WORD id;
    std::span<const BYTE> data;
};

// Walks a chunk's records up to its end marker; a record whose size runs past the chunk ends the walk.
class RecordWalk {
public:
    explicit RecordWalk(std::span<const BYTE> chunk, std::size_t from = 0) : chunk_(chunk), at_(from) {}
    std::optional<Record> next();
    std::size_t offset() const { return at_; }

private:
    std::span<const BYTE> chunk_;
    std::size_t at_;
};

// A record's fixed part read from its data; the bytes it lacks read as 0.
template <class T>
T fixedPart(std::span<const BYTE> data) {
    T value{};
    if (!data.empty()) std::memcpy(&value, data.data(), std::min(sizeof value, data.size()));
    return value;
}

}  // namespace vistrel::vec
