// Two small pictures of our own for the view window's tests of embedded pictures.
#pragma once

#include <cstdint>

#include "tests/support/bytes.h"

namespace vistrel::test {

// An 8 x 8 PCX of 256 colours: the header, eight rows of eight bytes below the run mark, the palette.
inline Bytes smallPcx() {
    ByteBuilder b;
    b.u8(0x0A).u8(5).u8(1).u8(8).u16le(0).u16le(0).u16le(7).u16le(7).u16le(72).u16le(72).fill(48).u8(0).u8(1);
    b.u16le(8).u16le(1).padTo(128);
    for (int k = 0; k < 64; ++k) b.u8(static_cast<unsigned>(k % 0xC0));
    b.u8(0x0C).fill(768, 0x80);
    return b.bytes();
}

// An 8 x 8 grey TIFF, stored in one strip after its directory.
inline Bytes smallTiff() {
    ByteBuilder b;
    b.text("II").u16le(42).u32le(8).u16le(8);
    const auto entry = [&](unsigned tag, unsigned type, std::uint32_t value) {
        b.u16le(tag).u16le(type).u32le(1);
        if (type == 3) {
            b.u16le(value).u16le(0);
        } else {
            b.u32le(value);
        }
    };
    entry(256, 3, 8);                   // width
    entry(257, 3, 8);                   // length
    entry(258, 3, 8);                   // bits per sample
    entry(259, 3, 1);                   // stored
    entry(262, 3, 1);                   // black is zero
    entry(273, 4, 8 + 2 + 8 * 12 + 4);  // the strip
    entry(278, 3, 8);                   // rows per strip
    entry(279, 4, 64);                  // the strip's bytes
    b.u32le(0);
    for (int k = 0; k < 64; ++k) b.u8(static_cast<unsigned>(k * 4));
    return b.bytes();
}

}  // namespace vistrel::test
