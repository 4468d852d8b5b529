// zip_to_end FILE [ENTRY OUT]: reads a ZIP archive through RF70ZIP into the chunker's archive section to the end
// and prints the number of entries listed; with ENTRY and OUT, then extracts that entry into OUT through the
// chunker's special request, as the archive engine does. The benchmark times both and measures peak memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "contracts/archive_extract.h"
#include "contracts/chunk_access.h"
#include "contracts/filter_block.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"
#include "vistrel/formats.h"

using namespace vistrel;

namespace {

// Set by noteProgress and printed by main after an extraction; it stays 0 if the routine is never
// called.
WORD lastPercent = 0;

// The zero answer lets the extraction go on, since a nonzero one would cancel it. The caller's
// value is passed as 0 and ignored, so the percent is kept in a global.
WORD noteProgress(DWORD_PTR, DWORD percent) {
    lastPercent = static_cast<WORD>(percent);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // ENTRY without OUT (argc 3) is a usage error, with exit code 2; later failures give 1.
    if (argc != 2 && argc != 4) {
        std::fputs("usage: zip_to_end FILE [ENTRY OUT]\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    const HINSTANCE module = LoadLibrary("RF70ZIP.DLL");
    const auto getRoutines = ProcAs<VwGetRtns>(GetProcAddress(module, kOrdinalGetRtns));
    const HFILE file = _lopen(path, OF_READ);
    if (!getRoutines || !file) {
        std::fprintf(stderr, "zip_to_end: cannot load RF70ZIP or open %s\n", argv[1]);
        return 1;
    }
    const HGLOBAL handle = GlobalAlloc(GHND, sizeof(FilterBlock));
    auto* block = static_cast<FilterBlock*>(GlobalLock(handle));
    getRoutines(&block->routines, kRoutineTableVersion);
    // This refers into the locked block, so it may be used only until the block is unlocked and
    // freed at the end.
    const FilterRoutineTable& r = block->routines;
    block->instance = r.VWALLOCPROC();
    r.VWLOCALUP(file, "./", block->instance);
    block->file = file;
    block->formatId = static_cast<WORD>(FormatId::ZIPFile);
    block->fileOpen = 1;
    // CHINIT gets nothing but the handle, so the block's fields are filled first, and it runs only
    // if the stream opened without a negative result.
    if (r.VWSTREAMOPEN(file, block->formatId, argv[1], &block->openInfo, block->instance) < 0 || !CHINIT(handle)) {
        std::fprintf(stderr, "zip_to_end: %s is refused\n", argv[1]);
        return 1;
    }
    // No ArchiveExtractResult has this value, so an extraction that stores nothing prints 65535
    // and exits 1 instead of passing for Ok.
    WORD result = 0xFFFF;
    try {
        WORD section = 0, first = 0;
        while (CHREADAHEAD(handle, &section, &first)) {
        }
        if (argc == 4) {
            const HFILE out = _lcreat(argv[3], 0);
            // ENTRY is a 0-based position among the listed entries, not a name: "2" extracts the
            // third.
            const HGLOBAL request = GlobalAlloc(GHND, sizeof(ZipExtractRequest));
            *static_cast<ZipExtractRequest*>(GlobalLock(request)) =
                ZipExtractRequest{out, "", static_cast<WORD>(std::atoi(argv[2]))};
            GlobalUnlock(request);
            CHDOFILTERSPECIAL(request.value(), reinterpret_cast<DWORD_PTR>(&noteProgress), 0,
                              reinterpret_cast<DWORD_PTR>(&result), 0, handle);
            _lclose(out);
            GlobalFree(request);
        }
    } catch (const CatchThrow& t) {
        std::fprintf(stderr, "zip_to_end: reading threw %d\n", t.code());
        return 1;
    }
    DWORD entries = 0;
    if (SectionInfo* info = CHLOCKSECTIONINFO(handle, 0); info && info->chunkTable && !(info->flags & kSectionNoData)) {
        const auto* table = static_cast<const ChunkEntry*>(GlobalLock(info->chunkTable));
        // Entry numbers run on from chunk to chunk, so the last chunk alone gives the total: a
        // lastEntry of 41 means 42 entries.
        entries = table[info->lastChunk].archive.lastEntry + 1;
        GlobalUnlock(info->chunkTable);
        CHUNLOCKSECTIONINFO(handle, 0);
    }
    std::printf("%s: %lu entries", argv[1], static_cast<unsigned long>(entries));
    if (argc == 4) std::printf(", entry %s gave %u at %u%%", argv[2], result, lastPercent);
    std::printf("\n");
    // The chunker is shut down before the stream and instance it reads through, and the block goes
    // last because r and the instance are still read from it.
    CHDEINIT(handle);
    r.VWSTREAMCLOSE(file, block->instance);
    r.VWFREEPROC(block->instance);
    GlobalUnlock(handle);
    GlobalFree(handle);
    _lclose(file);
    return argc == 4 && result != 0 ? 1 : 0;
}
