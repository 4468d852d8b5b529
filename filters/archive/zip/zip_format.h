// The records of a ZIP archive that the filter reads: the local header before each entry's data, the central
// directory's header of each entry, and the signatures between them. Every number is little-endian.
#pragma once

#include <cstddef>
#include <span>

#include "filters/frame/record.h"
#include "platform/kernel/types.h"

namespace vistrel::zip {

enum class Signature : DWORD {
    Local = 0x04034B50,           // "PK" 3 4
    Central = 0x02014B50,         // "PK" 1 2
    End = 0x06054B50,             // "PK" 5 6, the end of the central directory
    SpanningMarker = 0x08074B50,  // "PK" 7 8 before the first local header of a spanned archive
};

enum class Method : WORD {
    Stored = 0,
    Shrunk = 1,
    ReducedFirst = 2,  // to 5: reduced with factors 1 to 4
    ReducedLast = 5,
    Imploded = 6,
    Tokenized = 7,
    Deflated = 8,
};

// General-purpose flag bits.
inline constexpr WORD kEncrypted = 0x0001;

inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;

struct LocalHeader {
    DWORD signature;
    WORD versionNeeded, flags, method, dosTime, dosDate;
    DWORD crc, compressedSize, size;
    WORD nameLength, extraLength;
};

struct CentralHeader {
    DWORD signature;
    WORD versionMadeBy, versionNeeded, flags, method, dosTime, dosDate;
    DWORD crc, compressedSize, size;
    WORD nameLength, extraLength, commentLength, disk, internalAttributes;
    DWORD externalAttributes, localOffset;

    BYTE hostSystem() const { return static_cast<BYTE>(versionMadeBy >> 8); }
    // The bytes that follow the header before the next one.
    long trailerLength() const { return long{nameLength} + extraLength + commentLength; }
};

using Bytes = frame::Record<frame::ByteOrder::Little>;

// The signature at the start of the bytes.
inline DWORD signatureOf(std::span<const BYTE> b) {
    return Bytes(b).u32(0);
}

// Decode the kLocalHeaderSize and kCentralHeaderSize bytes of a header.
inline LocalHeader decodeLocal(std::span<const BYTE> b) {
    const Bytes r(b);
    return {r.u32(0),  r.u16(4),  r.u16(6),  r.u16(8),  r.u16(10), r.u16(12),
            r.u32(14), r.u32(18), r.u32(22), r.u16(26), r.u16(28)};
}
inline CentralHeader decodeCentral(std::span<const BYTE> b) {
    const Bytes r(b);
    return {r.u32(0),  r.u16(4),  r.u16(6),  r.u16(8),  r.u16(10), r.u16(12), r.u16(14), r.u32(16), r.u32(20),
            r.u32(24), r.u16(28), r.u16(30), r.u16(32), r.u16(34), r.u16(36), r.u32(38), r.u32(42)};
}

// Whether an entry of this name is listed: directories (a name ending in "/") and unnamed entries are not.
inline bool listed(std::span<const BYTE> keptName) {
    return !keptName.empty() && keptName.back() != '/';
}

// How much of a name or comment the filter keeps.
inline constexpr std::size_t kKeptText = 256;

}  // namespace vistrel::zip
