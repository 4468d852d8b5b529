// fields_to_end MODULE FILE [FORMAT]: reads a database file through its filter module into the chunker's field
// sections, read-ahead step after step to the end, as the viewer reads a file in the background; prints the
// sections' record count. The benchmark times it and measures its peak memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "contracts/chunk_access.h"
#include "contracts/filter_block.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"

using namespace vistrel;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: fields_to_end MODULE FILE [FORMAT]\n", stderr);
        return 2;
    }
    const std::string path = argv[2];
    const HINSTANCE module = LoadLibrary(std::string(argv[1]) + ".DLL");
    const auto getRoutines = ProcAs<VwGetRtns>(GetProcAddress(module, kOrdinalGetRtns));
    const HFILE file = _lopen(path, OF_READ);
    if (!getRoutines || !file) {
        std::fprintf(stderr, "fields_to_end: cannot load %s or open %s\n", argv[1], argv[2]);
        return 1;
    }
    const HGLOBAL handle = GlobalAlloc(GHND, sizeof(FilterBlock));
    auto* block = static_cast<FilterBlock*>(GlobalLock(handle));
    getRoutines(&block->routines, kRoutineTableVersion);
    const FilterRoutineTable& r = block->routines;
    block->instance = r.VWALLOCPROC();
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    r.VWLOCALUP(file, directory.c_str(), block->instance);
    WORD ids[256] = {};
    r.VWGETINFO(ids, static_cast<WORD>(FilterInfoType::FormatIds), block->instance);
    const WORD formatId = argc > 3 ? static_cast<WORD>(std::atoi(argv[3])) : ids[0];
    block->file = file;
    block->formatId = formatId;
    block->fileOpen = 1;
    const char* name = slash == std::string::npos ? argv[2] : argv[2] + slash + 1;
    if (r.VWSTREAMOPEN(file, formatId, name, &block->openInfo, block->instance) < 0 || !CHINIT(handle)) {
        std::fprintf(stderr, "fields_to_end: %s is refused\n", argv[2]);
        return 1;
    }
    long steps = 0;
    try {
        WORD section = 0, first = 0;
        while (CHREADAHEAD(handle, &section, &first)) ++steps;
    } catch (const CatchThrow& t) {
        std::fprintf(stderr, "fields_to_end: reading threw %d\n", t.code());
        return 1;
    }
    DWORD records = 0;
    for (WORD s = 0; SectionInfo* info = CHLOCKSECTIONINFO(handle, s); ++s) {
        if (info->type == SectionType::Fields && !(info->flags & kSectionNoData) && info->chunkTable) {
            const auto* table = static_cast<const ChunkEntry*>(GlobalLock(info->chunkTable));
            records += table[info->lastChunk].fields.lastRecord + 1;
            GlobalUnlock(info->chunkTable);
        }
        CHUNLOCKSECTIONINFO(handle, s);
    }
    std::printf("%s: %lu records in %ld steps\n", argv[2], static_cast<unsigned long>(records), steps);
    CHDEINIT(handle);
    r.VWSTREAMCLOSE(file, block->instance);
    r.VWFREEPROC(block->instance);
    GlobalUnlock(handle);
    GlobalFree(handle);
    _lclose(file);
    return 0;
}
