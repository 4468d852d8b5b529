// RTF documents as the display engines save them, one per section, made into one document: one font table that
// holds the faces of all of them, and each document's text in a group of its own under a heading.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/file.h"

namespace vistrel::view {

struct RtfPart {
    std::string path;     // an RTF file an engine wrote
    std::string heading;  // ANSI text
};

// Writes the parts one after another into the open file: true when every part was read whole and all was
// written.
bool joinRtf(const std::vector<RtfPart>& parts, HFILE out);

}  // namespace vistrel::view
