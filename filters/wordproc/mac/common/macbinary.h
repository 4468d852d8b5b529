// Documents copied from a Macintosh often arrive behind a 128-byte MacBinary header, which holds the file's
// name, type and creator and the lengths of its two forks. The data fork, which the filters read, follows it.
#pragma once

#include <string_view>

#include "filters/frame/input.h"

namespace vistrel::mac {

inline constexpr long kMacBinaryHeaderSize = 128;

// The header's fields that the filters test.
inline constexpr long kOldVersionOffset = 0;  // always 0 in a MacBinary header
inline constexpr long kTypeOffset = 65;       // the file type, then the creator: 4 bytes each
inline constexpr long kZeroFillOffset = 74;   // always 0 in a MacBinary header

// Where the document starts when a MacBinary header is known by its two zero bytes, as the WordPerfect files
// are, whose own first byte is never 0. Leaves the stream there.
long dataForkByZeroBytes(frame::Input& in);

// Where the document starts when a MacBinary header is known by the file type and creator it names (eight
// characters, the type first). Leaves the stream there.
long dataForkByTypeAndCreator(frame::Input& in, std::string_view typeAndCreator);

}  // namespace vistrel::mac
