// Room in chunks whose records grow up from offset 0 and whose index WORDs grow down from offset 4094.
#pragma once

#include "core/chunker/chunker.h"

namespace vistrel::chunker {

// Whether `bytes` more of records fit below the index WORD at `index`, which the current item uses.
inline bool gridRoom(const ChunkerState& s, std::size_t index, std::size_t bytes) {
    return s.offset + bytes <= index;
}

inline std::size_t gridFree(const ChunkerState& s, std::size_t index) {
    return index > s.offset ? index - s.offset : 0;
}

}  // namespace vistrel::chunker
