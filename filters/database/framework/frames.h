// The frames of a Framework III file. The file is a chain of blocks, each led by a u16 length in 16-byte units
// (bits 0-11 for data blocks) and a u16 id; the first frame starts at the paragraph that the first word names.
//
// Frame header: 0 length, 2 id, 5 type, 6 a count (text length, children, rows), 8 the text's offset (text
// frames), 10 the container's id, 30 the id of the block holding the frame's name; 83 on the paragraph format
// of a text frame or a table's flags (bit 3: database); 89 the tab tables of a text frame, or a container's
// child ids; 96 a table's column-width block id, 98 on its row ids.
//
// Frame types: 0 text; 4 text shown only where a type-21 frame lists it; 10 and 12 containers, whose children
// follow them in the chain and are shown with them, in their order; 14 tables; 21 a list of type-4 frames to
// show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "filters/frame/input.h"

namespace vistrel::database::framework {

enum class FrameType : BYTE { Text = 0, ListedText = 4, Container = 10, Group = 12, Table = 14, List = 21 };

// A frame that becomes a section.
struct Frame {
    FrameType type{};
    long start = 0;
    std::string name;
};

// A block's start and length, found by its id along the chain.
struct BlockAt {
    long start = 0;
    long end = 0;
};

// Finds the block of the id along the chain from `from`; the chain ends at the end of the file and at a block
// of length 0, which would stand on itself.
std::optional<BlockAt> findBlock(frame::Input& in, long from, WORD id, bool dataBlocks = true);

// Every frame the walk shows, in the order the file gives them: the whole tree, bounded by the file.
std::vector<Frame> walkFrames(frame::Input& in);

}  // namespace vistrel::database::framework
