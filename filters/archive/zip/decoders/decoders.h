// The decompressors of the ZIP methods. Each reads from a bit reader bounded by the entry's compressed bytes
// and writes into an output window bounded by the entry's declared size, so that memory and time follow the
// entry's real size whatever its header claims.
#pragma once

#include <cstdint>

#include "filters/archive/zip/decoders/bits.h"

namespace vistrel::zip {

// The window each method needs: deflate reaches 32768 bytes back, the others at most 8192.
inline constexpr std::size_t kDeflateWindow = 32768;
inline constexpr std::size_t kWindow = 8192;

// Deflate (method 8): blocks until the final one is decoded.
DecodeStatus inflate(BitReader& in, OutputWindow& out);

// Implode (method 6): flags are the entry's general-purpose flags (bit 1 the 8 KB dictionary, bit 2 the literal
// tree); it ends once size bytes are made.
DecodeStatus explode(BitReader& in, OutputWindow& out, WORD flags, std::uint64_t size);

// Shrink (method 1): dynamic LZW; it ends with the input.
DecodeStatus unshrink(BitReader& in, OutputWindow& out);

// Reduce (methods 2 to 5, factor 1 to 4); it ends once size bytes are made.
DecodeStatus unreduce(BitReader& in, OutputWindow& out, unsigned factor, std::uint64_t size);

}  // namespace vistrel::zip
