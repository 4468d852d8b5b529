// Fixtures for the vector engine: a drawing written as the records a filter sends, in the script that the
// test filter RF99VEC reads.
#pragma once

#include <string>
#include <string_view>

#include "contracts/vector_records.h"
#include "tests/support/bytes.h"

namespace vistrel::vec::test {

// Builds a drawing in memory: the tag VREC and the header's raw bytes, then records of a 16-bit
// little-endian id, a 16-bit data length and the data. Each call appends to one buffer and nothing
// is patched later, so the order of calls is the order of the records. The appending methods
// return the script itself, so calls chain.
class VectorScript {
public:
    explicit VectorScript(const VectorHeader& header) {
        b_.text("VREC");
        put(header);
    }
    template <class T>
    VectorScript& record(WORD id, const T& data) {
        b_.u16le(id).u16le(sizeof data);
        put(data);
        return *this;
    }
    VectorScript& empty(WORD id) {
        b_.u16le(id).u16le(0);
        return *this;
    }
    VectorScript& text(WORD id, const void* head, std::size_t headSize, std::string_view chars) {
        // The length covers head and characters together, with no terminator: a 10-byte head and
        // "abc" give 13.
        b_.u16le(id).u16le(static_cast<unsigned>(headSize + chars.size()));
        const auto* bytes = static_cast<const BYTE*>(head);
        for (std::size_t k = 0; k < headSize; ++k) b_.u8(bytes[k]);
        b_.text(chars);
        return *this;
    }
    VectorScript& groupBreak() {
        b_.u16le(0xFFF0).u16le(0);
        return *this;
    }
    VectorScript& paletteEntry(BYTE r, BYTE g, BYTE bl) {
        b_.u16le(0xFFF1).u16le(3).u8(r).u8(g).u8(bl);
        return *this;
    }
    VectorScript& pen(DWORD colour, SHORT width = 1, WORD style = 0) {
        return record(SOVA_PEN, VectorPen{style, width, width, colour});
    }
    VectorScript& brush(DWORD colour, WORD style = 0) { return record(SOVA_BRUSH, VectorBrush{style, colour, 0}); }
    VectorScript& rectangle(SHORT l, SHORT t, SHORT r, SHORT bo) {
        return record(SOVO_RECTANGLE, VectorRect{l, t, r, bo});
    }
    // Returned by reference, so a caller that builds the script as a temporary must copy the bytes
    // within the same expression.
    const vistrel::test::Bytes& bytes() const { return b_.bytes(); }

private:
    template <class T>
    void put(const T& data) {
        // Copies the object as it lies in memory, so the struct's packing and the host's byte
        // order become the record's layout; T must hold plain data, no pointers.
        const auto* bytes = reinterpret_cast<const BYTE*>(&data);
        for (std::size_t k = 0; k < sizeof data; ++k) b_.u8(bytes[k]);
    }
    vistrel::test::ByteBuilder b_;
};

inline VectorHeader header(SHORT left, SHORT top, SHORT right, SHORT bottom, WORD flags = 0,
                           DWORD background = 0x00FFFFFF) {
    VectorHeader h;
    h.left = left;
    h.top = top;
    h.right = right;
    h.bottom = bottom;
    h.unitsX = h.unitsY = 96;
    h.flags = flags;
    h.background = background;
    return h;
}

}  // namespace vistrel::vec::test
