// Vector sections: the filter's header, an optional palette, and drawing records stored unchanged, each
// chunk ended by the WORD 0xFFFF. A chunk is cut at its last group break; a run of records without one goes
// on in a continuation chunk, which is made again by counting the records from their shared position.
#include <algorithm>
#include <cstring>

#include "core/chunker/text.h"

namespace vistrel::chunker {
namespace routines {

constexpr WORD kPaletteGrowth = 16;
// A record must fit an empty chunk with the end marker after it; a larger one is not stored.
constexpr std::size_t kLargestRecord = kChunkLimit - sizeof(VectorRecordHead) - 2;

void endMarker(ChunkerState& s, std::size_t at) {
    s.put<WORD>(at, kEndOfRecords);
}

void closeVectorChunk(ChunkerState& s) {
    ChunkEntry& e = s.entry();
    if (!s.newData) {
        endMarker(s, e.vector.endOffset ? e.vector.endOffset : s.offset);
        s.stop = true;
        return;
    }
    s.markComplete(e);
    s.clearNoData();
    const WORD closed = s.chunk;
    const WORD next = s.newEntry();
    if (s.entry(closed).vector.endOffset != 0) {
        endMarker(s, s.entry(closed).vector.endOffset);
        s.entry(next).position = s.storePosition();
        s.entry(next).vector.recordsBefore = static_cast<WORD>(s.vector.recordsAtBreak);
        s.stop = true;
        return;
    }
    s.entry(closed).vector.endOffset = static_cast<WORD>(s.offset);
    endMarker(s, s.offset);
    ChunkEntry& n = s.entry(next);
    n.flagsB = kChunkContinuation;
    n.position = s.entry(closed).position;
    n.vector.recordsBefore = static_cast<WORD>(s.vector.records);
    s.continueInFreshBuffer(next);
}

void storeRecord(WORD id, WORD size, const void* data, SOUser u) {
    ChunkerState& s = stateOf(u);
    if (s.stop) return;
    if (!data) size = 0;
    if (size > kLargestRecord) {
        ++s.vector.records;  // counted, so that a continuation chunk still finds its start
        return;
    }
    if (s.offset + size + sizeof(VectorRecordHead) + 2 > kChunkLimit) closeVectorChunk(s);
    if (s.stop) return;
    s.put(s.offset, VectorRecordHead{id, size});
    if (size) std::memcpy(s.out + s.offset + sizeof(VectorRecordHead), data, size);
    s.offset += size + sizeof(VectorRecordHead);
    ++s.vector.records;
}

void vectorObject(WORD id, WORD size, const void* data, SOUser u, SOUser) {
    storeRecord(id, size, data, u);
}

void setStoringSlots(ChunkerState& s);

// Making a continuation chunk again: the records of the chunks before it since their shared position are
// counted, not stored.
void continuationItem(WORD, WORD, const void*, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    ++s.vector.records;
    if (s.vector.records >= s.entry().vector.recordsBefore) setStoringSlots(s);
}

void setStoringSlots(ChunkerState& s) {
    s.setSlot(Slot::VectorObject, slotRoutine<Slot::VectorObject>(&vectorObject));
    s.setSlot(Slot::VectorAttr, slotRoutine<Slot::VectorAttr>(&vectorObject));
}

void putVectorHeader(const void* header, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!header) return;
    WORD size = 0;
    std::memcpy(&size, header, sizeof size);
    std::memcpy(s.info().vector.header, header, std::min<std::size_t>(size, sizeof s.info().vector.header));
}

void startVectorPalette(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    freeBlock(s.info().vector.palette);
    s.info().vector.paletteCount = 0;
    s.section().paletteCapacity = 0;
}

void putVectorPaletteEntry(WORD red, WORD green, WORD blue, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    VectorSectionFields& v = s.info().vector;
    Section& section = s.section();
    if (v.paletteCount == 0xFFFF) return;
    if (v.paletteCount >= section.paletteCapacity) {
        const WORD capacity =
            static_cast<WORD>(std::min<DWORD>(DWORD{section.paletteCapacity} + kPaletteGrowth, 0xFFFF));
        HGLOBAL grown = v.palette ? GlobalReAlloc(v.palette, capacity * sizeof(RgbQuad), GMEM_ZEROINIT)
                                  : GlobalAlloc(GHND, capacity * sizeof(RgbQuad));
        if (!grown) return;  // the entry is dropped
        v.palette = grown;
        section.paletteCapacity = capacity;
    }
    reinterpret_cast<RgbQuad*>(blockData(v.palette))[v.paletteCount++] =
        RgbQuad{static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
}

}  // namespace routines

using namespace routines;

void installVectorSlots(ChunkerState& s) {
    s.setSlot(Slot::PutVectorHeader, slotRoutine<Slot::PutVectorHeader>(&putVectorHeader));
    s.setSlot(Slot::StartPalette, slotRoutine<Slot::StartPalette>(&startVectorPalette));
    s.setSlot(Slot::PutPaletteEntry, slotRoutine<Slot::PutPaletteEntry>(&putVectorPaletteEntry));
    s.clearSlot(Slot::EndPalette);
}

void freeVectorSection(Section& section) {
    freeBlock(section.info.vector.palette);
}

void beginVector(ChunkerState& s) {
    const ChunkEntry& e = s.entry();
    if (e.flagsB & kChunkContinuation && !s.newData) {
        WORD k = s.chunk;
        while (k > 0 && (s.entry(k).flagsB & kChunkContinuation)) --k;
        s.vector.records = s.entry(k).vector.recordsBefore;
        if (s.vector.records < e.vector.recordsBefore) {
            s.setSlot(Slot::VectorObject, slotRoutine<Slot::VectorObject>(&continuationItem));
            s.setSlot(Slot::VectorAttr, slotRoutine<Slot::VectorAttr>(&continuationItem));
            return;
        }
    } else {
        s.vector.records = e.vector.recordsBefore;
    }
    if (s.newData) s.entry().vector.endOffset = 0;
    setStoringSlots(s);
}

WORD vectorBreak(ChunkerState& s, WORD type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::VectorGroup:
            if (s.offset + 2 > kChunkLimit) closeVectorChunk(s);
            if (s.stop) return 1;
            if (!s.newData) {
                // A chunk made again ends at the group break where it was first cut.
                if (s.offset < s.entry().vector.endOffset) return 0;
                endMarker(s, s.offset);
                s.stop = true;
                return 1;
            }
            s.takePosition();
            s.vector.recordsAtBreak = s.vector.records;
            s.entry().vector.endOffset = static_cast<WORD>(s.offset);
            return 0;
        case BreakType::EndOfFile:
        case BreakType::EndOfSection:
            endMarker(s, s.offset);
            if (s.newData) {
                s.entry().vector.endOffset = static_cast<WORD>(s.offset);
                s.markComplete(s.entry());
                if (s.offset > 0) s.clearNoData();
            }
            s.endSection(type == static_cast<WORD>(BreakType::EndOfFile));
            return 1;
        default:
            return 0;
    }
}

}  // namespace vistrel::chunker
