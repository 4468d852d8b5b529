// The document as the engine sees it: the chunks of one text section, fetched through the chunker and laid out
// on demand, with the few most recent layouts kept. A chunk's bytes are copied out of its block at once, and
// the section record is read again at every fetch, so nothing here points into memory that the chunker may move
// or free while the view window reads ahead (which it may do from inside any call that reaches the chunker).
#pragma once

#include <list>
#include <map>
#include <optional>
#include <vector>

#include "engines/document/layout.h"

namespace vistrel::doc {

// A place in the text: a chunk and a byte offset in it.
struct DocPos {
    WORD chunk = 0;
    std::size_t offset = 0;
    friend auto operator<=>(const DocPos&, const DocPos&) = default;
};

// A line of the document: a chunk and a line of its layout.
struct LineRef {
    WORD chunk = 0;
    std::size_t line = 0;
    friend auto operator<=>(const LineRef&, const LineRef&) = default;
};

// A picture's scaled size in twips, without its frame's borders.
GraphicBox pictureSize(const GraphicObject& g);

struct LaidOutChunk {
    ChunkBytes bytes;
    ChunkLayout layout;
};

class Document {
public:
    Document(HGLOBAL filterBlock, WORD section) : filterBlock_(filterBlock), section_(section) {}

    // Reads the section record again: its last chunk with content, completeness, fonts. False when the section is
    // not text.
    bool refresh();
    bool isText() const { return isText_; }
    bool complete() const { return complete_; }
    // Chunks with content; 0 for an empty section.
    WORD chunkCount() const { return chunkCount_; }
    const FontTable& fonts() const { return fonts_; }

    // The layout parameters every layout uses; changing them drops every layout.
    // widest: how far the document is known to reach with these parameters (when they come back after a
    // change, as after printing).
    void setParams(const LayoutParams& params, int widest = 0);
    const LayoutParams& params() const { return params_; }
    void invalidate();
    // The widest reach of the chunks laid out since the parameters were set, in layout units.
    int widest() const { return widest_; }

    // The chunk's bytes and layout; null when the chunk cannot be had. Valid until the next call of chunk().
    const LaidOutChunk* chunk(WORD index);
    // The chunk's bytes without a layout.
    std::optional<ChunkBytes> bytes(WORD index);

    // Lines of the document in order; false at either end.
    bool next(LineRef& ref);
    bool previous(LineRef& ref);
    const Line* line(const LineRef& ref);

    std::optional<RowFormat> rowFormat(DWORD table, DWORD row) const;
    // Where in a table the chunk starts, from its entry; not in a table when the entry cannot be had.
    TablePlace tableAtStart(WORD index) const;
    std::optional<GraphicBox> graphic(DWORD index) const;
    std::optional<GraphicObject> graphicObject(DWORD index) const;

private:
    static constexpr std::size_t kKeptLayouts = 12;
    std::optional<ChunkEntry> entry(WORD index) const;
    TextState startState(WORD index);

    HGLOBAL filterBlock_;
    WORD section_;
    mutable RowLookupCache rowCache_;
    bool isText_ = false;
    bool complete_ = false;
    WORD chunkCount_ = 0;
    FontTable fonts_;
    LayoutParams params_;
    int widest_ = 0;
    std::map<WORD, LaidOutChunk> layouts_;
    std::list<WORD> recent_;  // most recent first
    std::map<WORD, TextState> endStates_;
};

// Walks the items of the stretch from `from` to `to` for the writers, chunk by chunk. Each chunk is walked from
// its first item, so that the tokens that lead it set the state in force, and `visit(bytes, item, inStretch)`
// learns whether the item lies in the stretch; `chunkStart(index)` comes before a chunk's items. The walk stops
// when the visitor answers false.
template <class ChunkStart, class Visit>
void walkItems(Document& doc, DocPos from, DocPos to, ChunkStart&& chunkStart, Visit&& visit) {
    for (WORD k = from.chunk; k <= to.chunk && k < doc.chunkCount(); ++k) {
        const std::optional<ChunkBytes> bytes = doc.bytes(k);
        if (!bytes) return;
        chunkStart(k);
        const std::size_t start = k == from.chunk ? from.offset : 0;
        const std::size_t stop = k == to.chunk ? to.offset : bytes->size();
        for (std::size_t at = 0; at < stop;) {
            const Item it = bytes->at(at);
            if (it.kind == Item::Kind::End) break;
            at += it.size;
            if (!visit(*bytes, it, it.offset >= start)) return;
        }
        if (k == 0xFFFF) return;
    }
}

}  // namespace vistrel::doc
