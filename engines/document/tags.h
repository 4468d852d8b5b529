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
    DocPos begin;              // just after the tag's begin
    DocPos end;                // at the tag's end
    bool beganBefore = false;  // ended in this chunk but begun in an earlier one: begin and id not known here
};

// The tags that end in a chunk, in the order of their ends.
std::vector<LayoutTag> tagsOf(const ChunkBytes& chunk, WORD index);

// Where the tag in force at a chunk's end began, if one is: the place after its begin, and its id.
std::optional<std::pair<std::size_t, DWORD>> openTagAtEnd(const ChunkBytes& chunk);

// A tag's characters within one chunk, from an offset up to another, appended to the text while it is shorter
// than the given count.
void appendTagText(const ChunkBytes& chunk, std::size_t from, std::size_t to, std::size_t most, std::string& text);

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
