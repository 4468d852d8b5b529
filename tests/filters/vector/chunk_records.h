// The vector records of a section as the chunker keeps them: every chunk of the section, made by reading
// ahead to the end, parsed into {id, data} in order.
#pragma once

#include <string>
#include <vector>

#include "contracts/vector_records.h"
#include "tests/support/chunker_run.h"

namespace vistrel::test {

struct ChunkRecord {
    WORD id = 0;
    std::vector<BYTE> data;
    SHORT word(std::size_t index) const {
        const std::size_t at = 2 * index;
        return at + 1 < data.size() ? static_cast<SHORT>(data[at] | data[at + 1] << 8) : SHORT{0};
    }
};

inline std::vector<ChunkRecord> chunkRecords(const std::vector<BYTE>& chunk, std::size_t end) {
    std::vector<ChunkRecord> records;
    for (std::size_t at = 0; at + 4 <= end && at + 4 <= chunk.size();) {
        const WORD id = static_cast<WORD>(chunk[at] | chunk[at + 1] << 8);
        const WORD size = static_cast<WORD>(chunk[at + 2] | chunk[at + 3] << 8);
        if (id == 0xFFFF || at + 4 + size > chunk.size()) break;
        records.push_back({id, std::vector<BYTE>(chunk.begin() + static_cast<long>(at + 4),
                                                 chunk.begin() + static_cast<long>(at + 4 + size))});
        at += 4 + size;
    }
    return records;
}

// Every record of the section, in playing order; empty when the file does not open.
inline std::vector<ChunkRecord> sectionRecords(const std::string& module, const std::string& path, WORD formatId = 0,
                                               WORD sectionIndex = 0) {
    ChunkerRun run(module, path, formatId);
    if (!run.opened() || !run.readAll() || sectionIndex >= run.sections()) return {};
    const SectionInfo info = run.section(sectionIndex);
    std::vector<ChunkRecord> all;
    if (!info.chunkTable) return all;
    for (WORD k = 0; k <= info.lastChunk; ++k) {
        const ChunkEntry e = run.entry(sectionIndex, k);
        const std::vector<ChunkRecord> part = chunkRecords(run.chunk(sectionIndex, k), e.vector.endOffset);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline std::size_t countOf(const std::vector<ChunkRecord>& records, WORD id) {
    std::size_t n = 0;
    for (const ChunkRecord& r : records) n += r.id == id;
    return n;
}

}  // namespace vistrel::test
