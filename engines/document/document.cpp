/*
 * Serves one section's chunks as bytes, layouts and lines. refresh() sets the chunk count and
 * fonts that the other calls work with, and setParams() supplies what layout needs. chunk() then
 * joins the steps: startState() finds the state the text begins in, bytes() fetches the text, and
 * the result goes into a small cache ordered by recent use. next(), previous() and line() move
 * over those layouts, while tables and pictures are looked up in the section record on request.
 */
#include "engines/document/document.h"

#include <algorithm>
#include <cstring>

#include "contracts/chunk_access.h"
#include "platform/kernel/memory.h"

namespace vistrel::doc {

bool Document::refresh() {
    SectionInfo info{};
    if (!CHGETSECINFO(filterBlock_, section_, &info) || info.type != SectionType::Text) {
        isText_ = false;
        chunkCount_ = 0;
        return false;
    }
    isText_ = true;
    complete_ = info.flags & kSectionComplete;
    WORD count = 0;
    if (const GlobalLockGuard<BYTE> table(info.chunkTable); table) {
        // The smaller of what the block can hold and what the record claims keeps the copy below
        // inside the block. With lastChunk 4 and room for 8 entries this gives 5, and the count
        // drops to 4 when the fifth is unfinished.
        const std::size_t entries =
            std::min<std::size_t>(table.bytes() / sizeof(ChunkEntry), std::size_t{info.lastChunk} + 1);
        count = static_cast<WORD>(entries);
        // The last entry may still be filling: it shows once it has content.
        if (entries > 0) {
            ChunkEntry last;
            std::memcpy(&last, table.get() + (entries - 1) * sizeof(ChunkEntry), sizeof last);
            if (!(last.flagsA & kChunkComplete)) --count;
        }
    }
    chunkCount_ = count;
    fonts_.entries.clear();
    if (const GlobalLockGuard<BYTE> table(info.fontTable); table) {
        const std::size_t n = std::min<std::size_t>(info.fontCount, table.bytes() / sizeof(FontTableEntry));
        fonts_.entries.resize(n);
        if (n) std::memcpy(fonts_.entries.data(), table.get(), n * sizeof(FontTableEntry));
    }
    return true;
}

void Document::setParams(const LayoutParams& params, int widest) {
    params_ = params;
    // The parameters point back into this object, through the font table's address and the two
    // callbacks that hold `this`, so the Document must stay at its address once they are set.
    // refresh() refills fonts_ in place, which keeps the pointer good.
    params_.fontTable = &fonts_;
    params_.rowFormat = [this](DWORD table, DWORD row) { return rowFormat(table, row); };
    params_.graphic = [this](DWORD index) { return graphic(index); };
    invalidate();
    widest_ = widest;
}

// End states go together with the layouts because they carry fonts that started from
// params_.baseFont. widest_ is left as it is; setParams() gives it its new value.
void Document::invalidate() {
    layouts_.clear();
    recent_.clear();
    endStates_.clear();
}

std::optional<ChunkEntry> Document::entry(WORD index) const {
    SectionInfo info{};
    if (!CHGETSECINFO(filterBlock_, section_, &info)) return std::nullopt;
    const GlobalLockGuard<BYTE> table(info.chunkTable);
    // The index is widened before the sum, so 0xFFFF + 1 does not wrap to 0 and pass the test.
    if (!table || (std::size_t{index} + 1) * sizeof(ChunkEntry) > table.bytes()) return std::nullopt;
    ChunkEntry e;
    std::memcpy(&e, table.get() + std::size_t{index} * sizeof e, sizeof e);
    return e;
}

std::optional<ChunkBytes> Document::bytes(WORD index) {
    if (index >= chunkCount_) return std::nullopt;
    // Making the chunk may run the filter; the entry and the block are read only after it.
    const HGLOBAL block = CHGETCHUNK(section_, index, filterBlock_);
    const auto e = entry(index);
    const GlobalLockGuard<BYTE> data(block);
    if (!data || !e) return std::nullopt;
    return ChunkBytes(data.get(), data.bytes(), e->text.length);
}

TextState Document::startState(WORD index) {
    TextState state;
    state.font = params_.baseFont;
    const auto e = entry(index);
    if (!e) return state;
    if ((e->flagsB & kChunkContinuation) && index > 0) {
        // A chunk that begins inside a paragraph goes on from where the chunk before ended; a chain of such
        // chunks is walked back to the first that begins a paragraph, at most once per chunk.
        if (const auto found = endStates_.find(static_cast<WORD>(index - 1)); found != endStates_.end()) {
            return found->second;
        }
        WORD from = static_cast<WORD>(index - 1);
        // Suppose 6 and 7 are continuations, 5 is not, and nothing is laid out yet. For index 7,
        // `from` starts at 6, moves to 5 and stops there; the loop below then lays out 5 and 6,
        // and 6's end state is the answer.
        while (from > 0 && !endStates_.count(static_cast<WORD>(from - 1))) {
            const auto before = entry(from);
            if (!before || !(before->flagsB & kChunkContinuation)) break;
            --from;
        }
        // Ascending order matters: each chunk(k) comes back into startState(k) and finds the end
        // state just stored for k - 1, so the calls do not nest deeper along the chain.
        for (WORD k = from; k < index; ++k) {
            if (!chunk(k)) break;
        }
        if (const auto found = endStates_.find(static_cast<WORD>(index - 1)); found != endStates_.end()) {
            return found->second;
        }
        // The chain could not be laid out, so the chunk starts with the base font and outside any
        // table.
        return state;
    }
    if (e->flagsB & kChunkInTable) state.table = {true, e->text.table, e->text.row, e->text.cell};
    return state;
}

const LaidOutChunk* Document::chunk(WORD index) {
    if (const auto found = layouts_.find(index); found != layouts_.end()) {
        recent_.remove(index);
        recent_.push_front(index);
        return &found->second;
    }
    // This may lay out earlier chunks through this same method, which sets params_.chunk to their
    // indexes. It therefore has to run before params_.chunk is set for this one.
    const TextState start = startState(index);
    auto b = bytes(index);
    if (!b) return nullptr;
    params_.chunk = index;
    ChunkLayout layout = layOutChunk(*b, start, params_);
    // End states are not trimmed with the layouts, so a continuation can still start correctly
    // after the chunk before it has been dropped.
    endStates_[index] = layout.endState;
    widest_ = std::max(widest_, layout.widest);
    // The least recently used layout goes first, until at most 11 remain and the new one makes 12.
    // This erase is what ends the life of a pointer returned earlier.
    while (layouts_.size() >= kKeptLayouts && !recent_.empty()) {
        layouts_.erase(recent_.back());
        recent_.pop_back();
    }
    recent_.push_front(index);
    return &layouts_.insert_or_assign(index, LaidOutChunk{std::move(*b), std::move(layout)}).first->second;
}

// Chunks that have no lines or cannot be had are passed over, and ref is changed only when a line
// is found.
bool Document::next(LineRef& ref) {
    const LaidOutChunk* c = chunk(ref.chunk);
    if (c && ref.line + 1 < c->layout.lines.size()) {
        ++ref.line;
        return true;
    }
    for (WORD k = static_cast<WORD>(ref.chunk + 1); k < chunkCount_; ++k) {
        const LaidOutChunk* n = chunk(k);
        if (n && !n->layout.lines.empty()) {
            ref = {k, 0};
            return true;
        }
    }
    return false;
}

bool Document::previous(LineRef& ref) {
    if (ref.line > 0) {
        --ref.line;
        return true;
    }
    // k stays one above the chunk being tried, so the unsigned counter ends at 0 without wrapping:
    // from chunk 2 it tries 1, then 0.
    for (WORD k = ref.chunk; k > 0; --k) {
        const LaidOutChunk* p = chunk(static_cast<WORD>(k - 1));
        if (p && !p->layout.lines.empty()) {
            ref = {static_cast<WORD>(k - 1), p->layout.lines.size() - 1};
            return true;
        }
    }
    return false;
}

const Line* Document::line(const LineRef& ref) {
    const LaidOutChunk* c = chunk(ref.chunk);
    return c && ref.line < c->layout.lines.size() ? &c->layout.lines[ref.line] : nullptr;
}

TablePlace Document::tableAtStart(WORD index) const {
    const auto e = entry(index);
    if (!e || !(e->flagsB & kChunkInTable)) return {};
    return {true, e->text.table, e->text.row, e->text.cell};
}

std::optional<RowFormat> Document::rowFormat(DWORD table, DWORD row) const {
    SectionInfo info{};
    if (!CHGETSECINFO(filterBlock_, section_, &info)) return std::nullopt;
    return findRow(info.text.rowStore, info.text.tableIndex, table, row, &rowCache_);
}

std::optional<GraphicObject> Document::graphicObject(DWORD index) const {
    SectionInfo info{};
    if (!CHGETSECINFO(filterBlock_, section_, &info) || index >= info.text.graphicCount) return std::nullopt;
    const GlobalLockGuard<BYTE> table(info.text.graphics);
    if (!table || (std::size_t{index} + 1) * sizeof(GraphicObject) > table.bytes()) return std::nullopt;
    GraphicObject g;
    std::memcpy(&g, table.get() + std::size_t{index} * sizeof g, sizeof g);
    return g;
}

GraphicBox pictureSize(const GraphicObject& g) {
    // Each axis falls back by itself: a scaledWidth of 0 with a width of 2880 gives 2880, whatever
    // the height does. The clamp below turns a negative size into 0 and 40000 into 31680.
    const LONG w = g.scaledWidth > 0 ? g.scaledWidth : g.width;
    const LONG h = g.scaledHeight > 0 ? g.scaledHeight : g.height;
    // Sizes beyond a page's worth of pages are damage; a frame is kept within 22 inches either way.
    constexpr LONG kLargest = 22 * 1440;
    return GraphicBox{static_cast<int>(std::clamp<LONG>(w, 0, kLargest)),
                      static_cast<int>(std::clamp<LONG>(h, 0, kLargest))};
}

std::optional<GraphicBox> Document::graphic(DWORD index) const {
    const auto found = graphicObject(index);
    if (!found) return std::nullopt;
    const GraphicObject& g = *found;
    const auto border = [](const Border& b) { return int{b.width}; };
    const GraphicBox picture = pictureSize(g);
    // Borders are added after the clamp, so the box may exceed the picture's limit by their
    // widths. A picture 2880 wide with borders of 20 on both sides gives 2920.
    return GraphicBox{picture.width + border(g.left) + border(g.right),
                      picture.height + border(g.top) + border(g.bottom)};
}

}  // namespace vistrel::doc
