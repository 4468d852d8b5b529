// The vector engine when memory runs out: drawing a section of many chunks, its chunks let go first so that
// each is made again, with every allocation failing in turn until the whole drawing passes untouched. Each
// failure must end the drawing, thrown or answered, and leave no GDI object or memory block behind; the
// drawing made once nothing fails is the drawing made before.
#include <gtest/gtest.h>

#include <vector>

#include "contracts/chunk_access.h"
#include "contracts/engine.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "tests/engines/vector/vector_script.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"

namespace vistrel::vec {
namespace {

constexpr WORD kTestDrawing = 1599;

EngineProc engineProc() {
    static const HINSTANCE module = LoadLibrary("QE70MET.DLL");
    return module ? reinterpret_cast<EngineProc>(GetProcAddress(module, kEngineProcOrdinal)) : nullptr;
}

// The drawing's pixels, or empty when the drawing failed. The instance and the pixels are made beforehand, so
// that only the engine allocates while a failure is armed.
struct Drawn {
    bool ok = false;
    bool failed = false;  // the failure armed was met
    std::vector<COLORREF> pixels;
};

Drawn draw(HGLOBAL block, std::size_t failAt) {
    const EngineProc proc = engineProc();
    std::vector<BYTE> instance(static_cast<std::size_t>(proc(HWND{}, kEngineQuery, 3, 0, nullptr)));
    auto* h = reinterpret_cast<EngineInstanceHeader*>(instance.data());
    h->filterBlock = block;
    h->formatId = kTestDrawing;
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    GraphicDrawRecord r{};
    r.dc = screen;
    r.dest = RECT{0, 0, 60, 40};
    Drawn out;
    out.pixels.reserve(60 * 40);
    CHFLUSHCHUNKS(0, 0xFFFF, block);
    FailNthCall(Fault::Allocation, failAt);
    try {
        out.ok = proc(HWND{}, kEngineDrawGraphic, 0, reinterpret_cast<LPARAM>(&r), instance.data()) != 0;
    } catch (...) {
        out.ok = false;
    }
    out.failed = FaultInjected();
    FailNthCall(Fault::Allocation, 0);
    if (r.bitmap) {
        const HDC memory = CreateCompatibleDC(screen);
        const HBITMAP old = SelectObject(memory, r.bitmap);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) out.pixels.push_back(GetPixel(memory, x, y));
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(r.bitmap);
    }
    DeleteDC(screen);
    return out;
}

TEST(VectorEngineFailing, EveryAllocationFailingInTurnLeavesNothingBehind) {
    // Few records, of many points each, so that the walk stays short: two rows to a chunk, twenty rows.
    test::VectorScript script(test::header(0, 0, 300, 200));
    for (int row = 0; row < 20; ++row) {
        script.pen(RGB(row * 12, 0, 0)).record(SOVO_BEGINPOLY, VectorBeginPoly{PolyType::Polyline, 512});
        for (int batch = 0; batch < 4; ++batch) {
            VectorPoint points[128];
            for (int k = 0; k < 128; ++k)
                points[k] =
                    VectorPoint{static_cast<SHORT>((batch * 128 + k) % 300), static_cast<SHORT>(row * 10 + k % 7)};
            script.record(SOVO_POINTS, points);
        }
        script.empty(SOVO_ENDPOLY).groupBreak();
    }
    const vistrel::test::TempFile file(script.bytes(), "drawing.vrec");
    vistrel::test::ChunkerRun run(VISTREL_TEST_MODULE_DIR "/RF99VEC", file.path(), kTestDrawing);
    ASSERT_TRUE(run.readAll());
    ASSERT_GT(CHTOTALCHUNKS(0, run.block()), 8);
    const Drawn whole = draw(run.block(), 0);
    ASSERT_TRUE(whole.ok);
    const std::size_t objects = GdiObjectCount(), blocks = GlobalBlockCount();
    std::size_t n = 1;
    for (; n < 100000; ++n) {
        const Drawn d = draw(run.block(), n);
        const bool failed = d.failed;
        EXPECT_EQ(GdiObjectCount(), objects) << "failing allocation " << n;
        EXPECT_LE(GlobalBlockCount(), blocks + 8) << "failing allocation " << n << ": beyond the chunk cache";
        if (!failed) {
            EXPECT_TRUE(d.ok);
            EXPECT_EQ(d.pixels, whole.pixels);
            break;
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(n, 20u) << "the walk went through the engine's allocations";
    EXPECT_EQ(draw(run.block(), 0).pixels, whole.pixels) << "drawn whole again after the walk";
}

}  // namespace
}  // namespace vistrel::vec
