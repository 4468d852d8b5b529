// Archive sections: one entry per archived file, a run of typed fields ended by the WORD 0xFFFF; the WORD at
// 4094 - 2k gives where entry k of the chunk starts, and the one after the last where a next entry would.
// An entry that does not fit is read again into the next chunk; one too large for an empty chunk has its
// fields shortened so that it fits.
#include <algorithm>
#include <cstring>

#include "core/chunker/grid.h"
#include "core/chunker/text.h"

namespace vistrel::chunker {
namespace routines {

// An entry's end marker and the next entry's index WORD must still fit after any field.
constexpr std::size_t kEntryTail = 2 + 2;

void closeArchiveChunk(ChunkerState& s) {
    s.stop = true;
    s.clearSlot(Slot::PutArchiveField);
    if (!s.newData) return;
    s.markComplete(s.entry());
    s.clearNoData();
    const WORD next = s.newEntry();
    ChunkEntry& n = s.entry(next);
    n.position = s.archive.entryEnded ? s.storePosition() : s.entry(s.chunk).position;
}

bool firstEntryOfChunk(ChunkerState& s) {
    return s.archive.index == kChunkLimit;
}

void putArchiveField(WORD id, WORD count, const BYTE* bytes, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop) return;
    if (!bytes) count = 0;
    std::size_t n = count;
    if (!gridRoom(s, s.archive.index, sizeof(ArchiveFieldHead) + n + kEntryTail)) {
        if (!firstEntryOfChunk(s)) return closeArchiveChunk(s);
        const std::size_t free = gridFree(s, s.archive.index);
        if (free < sizeof(ArchiveFieldHead) + kEntryTail) return;  // no room even for its head: dropped
        n = free - sizeof(ArchiveFieldHead) - kEntryTail;
    }
    s.put(s.offset, ArchiveFieldHead{static_cast<ArchiveFieldId>(id), static_cast<WORD>(n)});
    std::memcpy(s.out + s.offset + sizeof(ArchiveFieldHead), bytes ? bytes : s.out, bytes ? n : 0);
    s.offset += sizeof(ArchiveFieldHead) + n;
}

}  // namespace routines

using namespace routines;

void beginArchive(ChunkerState& s) {
    s.archive.index = kChunkLimit;
    s.archive.entryEnded = false;
    s.put<WORD>(s.archive.index, WORD{0});
    ChunkEntry& e = s.entry();
    if (s.newData) e.archive.firstEntry = e.archive.lastEntry = s.archive.entry;
    s.archive.entry = e.archive.firstEntry;
    s.setSlot(Slot::PutArchiveField, slotRoutine<Slot::PutArchiveField>(&putArchiveField));
}

WORD archiveBreak(ChunkerState& s, WORD type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::ArchiveEntry: {
            if (!gridRoom(s, s.archive.index, kEntryTail)) {
                closeArchiveChunk(s);
                return 1;
            }
            s.put<WORD>(s.offset, kEndOfRecords);
            s.offset += 2;
            ChunkEntry& e = s.entry();
            if (s.newData) {
                s.takePosition();
                s.archive.entryEnded = true;
                s.clearNoData();
                e.archive.lastEntry = s.archive.entry;
            }
            const bool last = !s.newData && s.archive.entry >= e.archive.lastEntry;
            ++s.archive.entry;
            s.archive.index -= 2;
            if (!last && s.offset <= s.archive.index) {
                s.put<WORD>(s.archive.index, static_cast<WORD>(s.offset));
                return 0;
            }
            if (last) {
                s.put<WORD>(s.archive.index, static_cast<WORD>(s.offset));
                s.stop = true;
                return 1;
            }
            closeArchiveChunk(s);
            return 1;
        }
        case BreakType::EndOfFile:
        case BreakType::EndOfSection:
            if (s.newData) s.markComplete(s.entry());
            s.endSection(type == static_cast<WORD>(BreakType::EndOfFile));
            return 1;
        default:
            return 0;
    }
}

}  // namespace vistrel::chunker
