// picture_to_end MODULE FILE [FORMAT [WIDTH HEIGHT]]: reads a picture file through its filter module into the
// chunker, read-ahead step after step to the end, as the viewer reads a file in the background; with a size,
// then draws the first section through the drawing engine's picture call into a new bitmap of that size, as a
// document draws a picture it embeds. Prints the sections' bitmap lines and the drawn size. The benchmark
// times it and measures its peak memory.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "bench/chunked_file.h"
#include "contracts/engine.h"
#include "platform/gdi/gdi.h"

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
    const int format = argc > 3 ? std::atoi(argv[3]) : 0;
    const bench::ChunkedFile file("picture_to_end", argv[1], argv[2],
                                  format > 0 ? std::optional<WORD>(static_cast<WORD>(format)) : std::nullopt);
    if (!file.opened()) return 1;
    const std::optional<long> steps = file.readToEnd();
    if (!steps) return 1;
    const HGLOBAL handle = file.handle();
    unsigned long lines = 0;
    for (WORD s = 0; SectionInfo* info = CHLOCKSECTIONINFO(handle, s); ++s) {
        if (info->type == SectionType::Bitmap) lines += info->bitmap.header.height;
        CHUNLOCKSECTIONINFO(handle, s);
    }
    std::printf("%s: %lu bitmap lines in %ld steps\n", argv[2], lines, *steps);
    if (argc > 5 && !drawFirstSection(handle, file.formatId(), std::atoi(argv[4]), std::atoi(argv[5]))) {
        std::fprintf(stderr, "picture_to_end: %s was not drawn\n", argv[2]);
        return 1;
    }
    return 0;
}
