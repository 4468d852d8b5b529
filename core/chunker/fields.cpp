// Field sections: database records, each the values of the declared fields in order, stored as raw bytes with
// an index WORD per value from offset 4094 down. A chunk holds whole records; the record that does not fit is
// read again into the next chunk. A record too large for an empty chunk has its texts shortened to fit.
#include <algorithm>
#include <cstring>

#include "core/chunker/grid.h"
#include "core/chunker/text.h"
#include "platform/kernel/memory.h"

namespace vistrel::chunker {
namespace routines {

const FieldInfo* fieldInfos(ChunkerState& s) {
    return reinterpret_cast<const FieldInfo*>(blockData(s.info().grid.records));
}

bool isText(const FieldInfo& f) {
    return f.storage == StorageType::FixedText || f.storage == StorageType::CountedText;
}

// In the first record of a chunk, the bytes the fields after the current one need at the least: their index
// WORDs, their numbers whole and their texts cut to nothing.
std::size_t restOfRecord(ChunkerState& s) {
    const WORD count = s.info().grid.count;
    const FieldInfo* f = fieldInfos(s);
    std::size_t need = 0;
    for (WORD k = static_cast<WORD>(s.fields.field + 1); k < count; ++k)
        need += 2 + (isText(f[k]) ? (f[k].storage == StorageType::CountedText ? 2 : 0) : storedValueBytes(f[k]));
    return need;
}

bool firstRecord(ChunkerState& s) {
    return s.fields.record == s.entry().fields.firstRecord;
}

void closeFieldChunk(ChunkerState& s) {
    ChunkEntry& e = s.entry();
    if (s.newData) s.markComplete(e);
    s.stop = true;
    s.clearSlot(Slot::PutField);
    s.clearSlot(Slot::PutVarField);
    s.clearSlot(Slot::PutMoreVarField);
    if (!s.newData) return;
    const WORD next = s.newEntry();
    ChunkEntry& n = s.entry(next);
    n.fields.firstRecord = n.fields.lastRecord = s.fields.record;
    n.position = s.fields.recordEnded ? s.storePosition() : s.entry(s.chunk).position;
}

void mapInto(ChunkerState& s, BYTE* to, const BYTE* from, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) to[k] = s.ansi || from[k] == 0 ? from[k] : s.map[from[k]];
}

// Room for a value of `bytes` (and its index WORD when it opens the value); a value in a record too large for
// an empty chunk is cut to what is left. Answers the bytes that may be stored, or -1 after closing the chunk.
long fieldRoom(ChunkerState& s, std::size_t bytes, bool cuttable) {
    if (gridRoom(s, s.fields.index, bytes)) return static_cast<long>(bytes);
    if (!firstRecord(s)) {
        closeFieldChunk(s);
        return -1;
    }
    const std::size_t reserve = restOfRecord(s);
    const std::size_t free = gridFree(s, s.fields.index);
    if (!cuttable || free < reserve) fail(ThrowCode::CorruptFile);
    return static_cast<long>(std::min(bytes, free - reserve));
}

void dummyField(const void*, SOUser, SOUser) {}
void dummyVarField(const BYTE*, WORD, WORD, SOUser, SOUser) {}

void fieldDone(ChunkerState& s) {
    s.fields.index -= 2;
    ++s.fields.field;
}

void putField(const void* value, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop) return;
    const WORD count = s.info().grid.count;
    if (s.fields.field >= count) return;  // more values than fields: not stored
    const FieldInfo& f = fieldInfos(s)[s.fields.field];
    const std::size_t size = value ? storedValueBytes(f) : 0;
    const long room = fieldRoom(s, size, f.storage == StorageType::FixedText);
    if (room < 0) return;
    if (size == 0) {
        s.put<WORD>(s.fields.index, kEmptyIndex);
        return fieldDone(s);
    }
    s.put<WORD>(s.fields.index, static_cast<WORD>(s.offset));
    BYTE* to = s.out + s.offset;
    const auto* from = static_cast<const BYTE*>(value);
    if (f.storage == StorageType::FixedText) {
        // A text shorter than the declared length ends at its NUL; the rest is zeros, never read.
        const std::size_t n = static_cast<std::size_t>(room);
        const std::size_t text = strnlen(reinterpret_cast<const char*>(from), n);
        mapInto(s, to, from, text);
        std::memset(to + text, 0, n - text);
    } else {
        std::memcpy(to, from, static_cast<std::size_t>(room));
    }
    s.offset += static_cast<std::size_t>(room);
    fieldDone(s);
}

// A counted text ends at its first NUL after the first byte.
WORD cutAtNul(const BYTE* chars, WORD count) {
    for (WORD k = 1; k < count; ++k) {
        if (chars[k] == 0) return k;
    }
    return count;
}

void appendVarText(ChunkerState& s, const BYTE* chars, WORD count, bool more, bool opens) {
    if (s.stop || s.fields.field >= s.info().grid.count) return;
    count = chars ? cutAtNul(chars, count) : 0;
    const long room = fieldRoom(s, count + (opens ? 2u : 0u), true);
    if (room < 0) return;
    if (opens && room < 2) fail(ThrowCode::CorruptFile);
    if (opens) {
        s.put<WORD>(s.fields.index, static_cast<WORD>(s.offset));
        s.fields.openValue = s.offset;
        s.put<WORD>(s.offset, WORD{0});
        s.offset += 2;
    }
    const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(room) - (opens ? 2 : 0));
    mapInto(s, s.out + s.offset, chars, n);
    s.offset += n;
    WORD stored = 0;
    std::memcpy(&stored, s.out + s.fields.openValue, 2);
    s.put<WORD>(s.fields.openValue, static_cast<WORD>(stored + n));
    s.fields.varOpen = more;
    if (!more) fieldDone(s);
}

void putVarField(const BYTE* chars, WORD count, WORD more, SOUser u, SOUser) {
    appendVarText(stateOf(u), chars, count, more, true);
}

void putMoreVarField(const BYTE* chars, WORD count, WORD more, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.fields.varOpen) return;
    appendVarText(s, chars, count, more, false);
}

void startFieldInfo(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.defining()) return;
    freeBlock(s.info().grid.records);
    s.info().grid.count = 0;
}

void putFieldInfo(const FieldInfo* info, SOUser u, SOUser);

}  // namespace routines

using namespace routines;

void appendGridInfo(ChunkerState& s, const void* record, std::size_t size, std::size_t nameOffset) {
    GridSectionFields& g = s.info().grid;
    if ((std::size_t{g.count} + 1) * size >= 0x10000) fail(ThrowCode::OutOfMemory);
    BYTE* records = growBlock(g.records, (std::size_t{g.count} + 1) * size);
    BYTE* at = records + std::size_t{g.count} * size;
    std::memcpy(at, record, size);
    char* name = reinterpret_cast<char*>(at + nameOffset);
    name[39] = 0;
    for (std::size_t k = 0; k < 39 && name[k]; ++k) {
        const BYTE m = s.map[static_cast<BYTE>(name[k])];
        name[k] = static_cast<char>(m == 0 ? 255 : m);
    }
    ++g.count;
}

void putGridInfo(ChunkerState& s, const void* record, std::size_t size, std::size_t nameOffset) {
    if (record && s.defining()) appendGridInfo(s, record, size, nameOffset);
}

namespace routines {
void putFieldInfo(const FieldInfo* info, SOUser u, SOUser) {
    putGridInfo(stateOf(u), info, sizeof(FieldInfo), offsetof(FieldInfo, name));
}
}  // namespace routines

void installFieldDeclarationSlots(ChunkerState& s) {
    s.setSlot(Slot::StartFieldInfo, slotRoutine<Slot::StartFieldInfo>(&startFieldInfo));
    s.setSlot(Slot::PutFieldInfo, slotRoutine<Slot::PutFieldInfo>(&putFieldInfo));
    s.clearSlot(Slot::EndFieldInfo);
}

void beginFields(ChunkerState& s) {
    s.fields = FieldWriting{};
    s.setSlot(Slot::PutField, slotRoutine<Slot::PutField>(&putField));
    s.setSlot(Slot::PutVarField, slotRoutine<Slot::PutVarField>(&putVarField));
    s.setSlot(Slot::PutMoreVarField, slotRoutine<Slot::PutMoreVarField>(&putMoreVarField));
    s.clearSlot(Slot::StartFieldInfo);
    s.clearSlot(Slot::PutFieldInfo);
    s.clearSlot(Slot::EndFieldInfo);
    ChunkEntry& e = s.entry();
    if (s.newData && s.defining() && s.chunk == 0) e.fields.firstRecord = e.fields.lastRecord = 0;
    s.fields.record = e.fields.firstRecord;
}

WORD fieldBreak(ChunkerState& s, WORD type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::Record: {
            ChunkEntry& e = s.entry();
            const bool last = !s.newData && s.fields.record >= e.fields.lastRecord;
            if (s.newData) {
                s.clearNoData();
                e.fields.lastRecord = s.fields.record;
                s.takePosition();
                s.fields.recordEnded = true;
            }
            s.fields.field = 0;
            s.fields.varOpen = false;
            ++s.fields.record;
            if (last) {
                s.stop = true;
                return 1;
            }
            return 0;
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
