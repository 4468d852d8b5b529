// fields_to_end MODULE FILE [FORMAT]: reads a database file through its filter module into the chunker's field
// sections, read-ahead step after step to the end, as the viewer reads a file in the background; prints the
// sections' record count. The benchmark times it and measures its peak memory.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bench/chunked_file.h"

using namespace vistrel;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: fields_to_end MODULE FILE [FORMAT]\n", stderr);
        return 2;
    }
    const bench::ChunkedFile file("fields_to_end", argv[1], argv[2],
                                  argc > 3 ? std::optional<WORD>(static_cast<WORD>(std::atoi(argv[3]))) : std::nullopt);
    if (!file.opened()) return 1;
    const std::optional<long> steps = file.readToEnd();
    if (!steps) return 1;
    const HGLOBAL handle = file.handle();
    DWORD records = 0;
    for (WORD s = 0; SectionInfo* info = CHLOCKSECTIONINFO(handle, s); ++s) {
        if (info->type == SectionType::Fields && !(info->flags & kSectionNoData) && info->chunkTable) {
            const auto* table = static_cast<const ChunkEntry*>(GlobalLock(info->chunkTable));
            records += table[info->lastChunk].fields.lastRecord + 1;
            GlobalUnlock(info->chunkTable);
        }
        CHUNLOCKSECTIONINFO(handle, s);
    }
    std::printf("%s: %lu records in %ld steps\n", argv[2], static_cast<unsigned long>(records), *steps);
    return 0;
}
