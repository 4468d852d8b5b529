// OLE 1 objects in their persistent form, built from readable parts: the header with its names, the native
// data, and a presentation of a standard class.
#pragma once

#include <cstdint>
#include <string_view>

#include "tests/support/bytes.h"

namespace vistrel::test {

inline constexpr std::uint32_t kOleVersion = 0x0501;
inline constexpr std::uint32_t kOleEmbedded = 2, kOleStatic = 3, kOleLinked = 1;
inline constexpr std::uint32_t kOlePresentation = 5;

// A length that counts the NUL, then the characters; an empty string is a length of 0.
inline ByteBuilder& oleString(ByteBuilder& b, std::string_view s) {
    return s.empty() ? b.u32le(0) : b.u32le(static_cast<std::uint32_t>(s.size() + 1)).cstr(s);
}

// The size in HIMETRIC units, the length and the bytes of a presentation.
inline ByteBuilder& presentationBody(ByteBuilder& b, const Bytes& data) {
    return b.u32le(2000)
        .u32le(static_cast<std::uint32_t>(-2000))
        .u32le(static_cast<std::uint32_t>(data.size()))
        .raw(data);
}

inline Bytes embeddedObject(std::string_view presentationClass, const Bytes& data,
                            std::string_view className = "PBrush") {
    ByteBuilder b;
    b.u32le(kOleVersion).u32le(kOleEmbedded);
    oleString(b, className);
    oleString(b, "");
    oleString(b, "");
    b.u32le(6).text("native");
    b.u32le(kOleVersion).u32le(kOlePresentation);
    oleString(b, presentationClass);
    return presentationBody(b, data).bytes();
}

inline Bytes staticObject(std::string_view presentationClass, const Bytes& data) {
    ByteBuilder b;
    b.u32le(kOleVersion).u32le(kOleStatic);
    oleString(b, presentationClass);
    return presentationBody(b, data).bytes();
}

// A 2 by 2 device-independent bitmap of 24 bits, stored from the bottom: red and green on top, blue and white
// below.
inline Bytes quadDib() {
    ByteBuilder b;
    b.u32le(40).u32le(2).u32le(2).u16le(1).u16le(24).u32le(0).u32le(16).u32le(0).u32le(0).u32le(0).u32le(0);
    b.u8(255).u8(0).u8(0).u8(255).u8(255).u8(255).u16le(0);  // bottom: blue, white; padded to 4 bytes
    b.u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).u16le(0);      // top: red, green
    return b.bytes();
}

// A monochrome device-dependent bitmap of 8 by 2: white on the left of the top line, black on its right, and
// the other way round below.
inline Bytes monoBitmap() {
    ByteBuilder b;
    b.u16le(0).u16le(8).u16le(2).u16le(2).u8(1).u8(1);
    b.u8(0xF0).u8(0).u8(0x0F).u8(0);
    return b.bytes();
}

}  // namespace vistrel::test
