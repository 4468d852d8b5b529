// picture_to_end MODULE FILE [FORMAT [WIDTH HEIGHT]]: reads a picture file through its filter module into the
// chunker, read-ahead step after step to the end, as the viewer reads a file in the background; with a size,
// then draws the first section through the drawing engine's picture call into a new bitmap of that size, as a
// document draws a picture it embeds. Prints the sections' bitmap lines and the drawn size. The benchmark
// times it and measures its peak memory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "contracts/chunk_access.h"
#include "contracts/engine.h"
#include "contracts/filter_block.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"

using namespace vistrel;

namespace {

// The first section drawn into a new bitmap through the engine's picture call; false when nothing was drawn.
bool drawFirstSection(HGLOBAL block, WORD formatId, int width, int height) {
    const HINSTANCE module = LoadLibrary("QE70MET.DLL");
    const auto engine = module ? reinterpret_cast<EngineProc>(GetProcAddress(module, kEngineProcOrdinal)) : nullptr;
    if (!engine) return false;
    std::vector<BYTE> instance(static_cast<std::size_t>(engine(HWND{}, kEngineQuery, 3, 0, nullptr)));
    auto* h = reinterpret_cast<EngineInstanceHeader*>(instance.data());
    h->filterBlock = block;
    h->formatId = formatId;
    GraphicDrawRecord draw{};
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    draw.dc = screen;
    draw.dest = RECT{0, 0, width, height};
    const LRESULT drawn = engine(HWND{}, kEngineDrawGraphic, 0, reinterpret_cast<LPARAM>(&draw), instance.data());
    DeleteDC(screen);
    if (!drawn || !draw.bitmap) return false;
    std::printf("drawn into a %u x %u bitmap\n", draw.width, draw.height);
    DeleteObject(draw.bitmap);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc == 5) {
        std::fputs("usage: picture_to_end MODULE FILE [FORMAT [WIDTH HEIGHT]]\n", stderr);
        return 2;
    }
    const std::string path = argv[2];
    const HINSTANCE module = LoadLibrary(std::string(argv[1]) + ".DLL");
    const auto getRoutines = ProcAs<VwGetRtns>(GetProcAddress(module, kOrdinalGetRtns));
    const HFILE file = _lopen(path, OF_READ);
    if (!getRoutines || !file) {
        std::fprintf(stderr, "picture_to_end: cannot load %s or open %s\n", argv[1], argv[2]);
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
    const WORD formatId = argc > 3 && std::atoi(argv[3]) > 0 ? static_cast<WORD>(std::atoi(argv[3])) : ids[0];
    block->file = file;
    block->formatId = formatId;
    block->fileOpen = 1;
    const char* name = slash == std::string::npos ? argv[2] : argv[2] + slash + 1;
    if (r.VWSTREAMOPEN(file, formatId, name, &block->openInfo, block->instance) < 0 || !CHINIT(handle)) {
        std::fprintf(stderr, "picture_to_end: %s is refused\n", argv[2]);
        return 1;
    }
    long steps = 0;
    try {
        WORD section = 0, first = 0;
        while (CHREADAHEAD(handle, &section, &first)) ++steps;
    } catch (const CatchThrow& t) {
        std::fprintf(stderr, "picture_to_end: reading threw %d\n", t.code());
        return 1;
    }
    unsigned long lines = 0;
    for (WORD s = 0; SectionInfo* info = CHLOCKSECTIONINFO(handle, s); ++s) {
        if (info->type == SectionType::Bitmap) lines += info->bitmap.header.height;
        CHUNLOCKSECTIONINFO(handle, s);
    }
    std::printf("%s: %lu bitmap lines in %ld steps\n", argv[2], lines, steps);
    int status = 0;
    if (argc > 5 && !drawFirstSection(handle, formatId, std::atoi(argv[4]), std::atoi(argv[5]))) {
        std::fprintf(stderr, "picture_to_end: %s was not drawn\n", argv[2]);
        status = 1;
    }
    CHDEINIT(handle);
    r.VWSTREAMCLOSE(file, block->instance);
    r.VWFREEPROC(block->instance);
    GlobalUnlock(handle);
    GlobalFree(handle);
    _lclose(file);
    return status;
}
