// Room in chunks whose records grow up from offset 0 and whose index WORDs grow down from offset 4094.
#pragma once

#include "core/chunker/chunker.h"

namespace vistrel::chunker {

// Whether an index WORD fits at `index`: the index runs down from 4094 and ends at 0, where a chunk of empty
// cells or null values, whose records take no room, reaches it.
inline bool indexFits(std::size_t index) {
    return index <= kChunkLimit;
}

// Whether `bytes` more of records fit below the index WORD at `index`, which the current item uses.
inline bool gridRoom(const ChunkerState& s, std::size_t index, std::size_t bytes) {
    return indexFits(index) && s.offset + bytes <= index;
}

inline std::size_t gridFree(const ChunkerState& s, std::size_t index) {
    return indexFits(index) && index > s.offset ? index - s.offset : 0;
}

}  // namespace vistrel::chunker
