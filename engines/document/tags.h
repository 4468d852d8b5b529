// Tags and words of the text as the user picks them: the tags a chunk holds (stretches a filter marked with an
// id), their text, and the stretch of a line under a place, grouped into words, blanks and other characters.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engines/document/document.h"

namespace vistrel::doc {

struct LayoutTag {
    DWORD id = kNoTag;
    DocPos begin;  // just after the tag's begin
    DocPos end;    // at the tag's end
};

// The tags that end in a chunk, in the order of their ends. A tag in force at the chunk's start (begun in an
// earlier chunk) begins at the chunk's start.
std::vector<LayoutTag> tagsOf(const ChunkBytes& chunk, WORD index, DWORD tagAtStart);

// A tag's characters, at most the given count.
std::string tagText(const ChunkBytes& chunk, const LayoutTag& tag, std::size_t most);

// The stretch of a line that holds an item: a word (letters and digits, with an apostrophe or hyphen between
// two of them), a run of blanks, a run of other characters, or one tab, field, picture or line end. The text is
// the stretch's characters, at most the given count.
struct WordStretch {
    std::size_t start = 0;
    std::size_t end = 0;  // where the next stretch begins
    std::string text;
    bool word = false;
};
WordStretch stretchAt(const ChunkBytes& chunk, const Line& line, std::size_t offset, std::size_t most);

}  // namespace vistrel::doc
