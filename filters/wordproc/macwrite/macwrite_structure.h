// The document structure of a MacWrite II file, read whole when the file is opened: the page layout of the
// header, the format and ruler tables, and the lists that place the text.
#pragma once

#include <array>
#include <vector>

#include "filters/frame/input.h"

namespace vistrel::macwrite {

inline constexpr long kBlockSize = 256;
inline constexpr std::size_t kRulerTabs = 20;

// A character format: font, size and style bits.
struct Format {
    WORD font = 0;
    WORD size = 0;
    WORD style = 0;
};

struct RulerTab {
    BYTE kind = 0;  // 0 left, 1 centre, 2 right, 3 decimal
    BYTE leader = 0;
    DWORD position = 0;  // 16.16 in resolution units; all bits set: no tab
    BYTE alignChar = 0;
};

// A paragraph format as stored.
struct Ruler {
    WORD align = 0;                           // 1 centre, 2 right, 3 justified, other left
    LONG left = 0, firstLine = 0, right = 0;  // 16.16 in resolution units; the first line from the left indent
    LONG line = 0, before = 0, after = 0;
    DWORD lineUnit = 0, beforeUnit = 0, afterUnit = 0;
    std::array<RulerTab, kRulerTabs> tabs{};
};

// A list entry: the index of a format or ruler, or a block number, and a count of characters.
struct Span {
    WORD index = 0;
    WORD count = 0;
};

struct Structure {
    BYTE twipsPerUnit = 20;  // of the document's resolution
    LONG margin = 0;         // tenths of an inch from the page's left edge
    LONG rightEdge = 0;      // tenths of an inch from the page's left edge
    LONG columnWidth = 0;    // tenths of an inch
    WORD columns = 1;
    DWORD textLength = 0;
    std::vector<Format> formats;
    std::vector<Ruler> rulers;
    std::vector<Span> textBlocks;  // index: the block number
    std::vector<Span> runs;        // index: the format
    std::vector<Span> paragraphs;  // index: the ruler

    // A length in resolution units, in tenths of an inch.
    LONG tenths(LONG fixed) const { return fixed / 65536 * twipsPerUnit / 144; }
};

// Reads the structure of the file whose document starts at base; false when its checks fail.
bool loadStructure(frame::Input& in, long base, Structure& structure);

// The file offset of a block, counted from 1.
constexpr long blockOffset(long base, long block) {
    return base + kBlockSize * (block - 1);
}

}  // namespace vistrel::macwrite
