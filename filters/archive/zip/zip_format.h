// The records of a ZIP archive that the filter reads: the local header before each entry's data, the central
// directory's header of each entry, and the signatures between them. Every number is little-endian.
#pragma once

#include <cstddef>
#include <span>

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

inline WORD le16(std::span<const BYTE> b, std::size_t at) {
    return static_cast<WORD>(b[at] | b[at + 1] << 8);
}
inline DWORD le32(std::span<const BYTE> b, std::size_t at) {
    return static_cast<DWORD>(le16(b, at)) | static_cast<DWORD>(le16(b, at + 2)) << 16;
}

// Decode the kLocalHeaderSize and kCentralHeaderSize bytes of a header.
inline LocalHeader decodeLocal(std::span<const BYTE> b) {
    return {le32(b, 0),  le16(b, 4),  le16(b, 6),  le16(b, 8),  le16(b, 10), le16(b, 12),
            le32(b, 14), le32(b, 18), le32(b, 22), le16(b, 26), le16(b, 28)};
}
inline CentralHeader decodeCentral(std::span<const BYTE> b) {
    return {le32(b, 0),  le16(b, 4),  le16(b, 6),  le16(b, 8),  le16(b, 10), le16(b, 12),
            le16(b, 14), le32(b, 16), le32(b, 20), le32(b, 24), le16(b, 28), le16(b, 30),
            le16(b, 32), le16(b, 34), le16(b, 36), le32(b, 38), le32(b, 42)};
}

// Whether an entry of this name is listed: directories (a name ending in "/") and unnamed entries are not.
inline bool listed(std::span<const BYTE> keptName) {
    return !keptName.empty() && keptName.back() != '/';
}

// How much of a name or comment the filter keeps.
inline constexpr std::size_t kKeptText = 256;

}  // namespace vistrel::zip
