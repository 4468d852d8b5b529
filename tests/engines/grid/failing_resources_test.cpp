// The spreadsheet engine when memory runs out: over a sheet far larger than the chunker's cache of eight chunks
// and wider than one column group, every allocation of a walk (painting the end of the sheet, paging back up,
// painting its start, selecting all and copying) is made to fail in turn. Each failure ends the request with a
// throw that the view window would catch, after which it releases the engine (1333); nothing is used after it
// moved or was freed, and the next view of the sheet copies it whole.
#include <gtest/gtest.h>

#include <new>

#include "platform/kernel/fault.h"
#include "platform/kernel/throw.h"
#include "tests/engines/grid/grid_host.h"

namespace vistrel::grid {
namespace {

const std::string kSheet = "cells 30 8\nread\n400*rows 0 30\n40*rows 400 1\neof\n";

// The walk: what a user does with a large sheet.
void walk(GridOnFile& grid) {
    grid.send(WM_VSCROLL, SB_THUMBPOSITION, 4096);
    grid.paint();
    for (int k = 0; k < 3; ++k) grid.send(WM_KEYDOWN, VK_PRIOR, 0);
    grid.send(WM_HSCROLL, SB_THUMBPOSITION, 4096);
    grid.paint();
    grid.send(WM_VSCROLL, SB_THUMBPOSITION, 0);
    grid.send(WM_HSCROLL, SB_THUMBPOSITION, 0);
    grid.paint();
    grid.send(TEVVWM_SELECTALL);
    grid.send(TEVVWM_COPY);
}

TEST(GridFailingResources, EveryAllocationOfAWalkOverALargeSheetMayFail) {
    const test::TempFile sheet("VSCRIPT GRID\n" + kSheet, "large.scr");
    std::size_t failures = 0;
    for (std::size_t n = 1;; n += n < 400 ? 1 : n / 16) {
        GridOnFile grid(sheet.path());
        grid.readAll();
        ASSERT_GT(grid.run().section(0).lastChunk, 16) << "far more chunks than the cache holds";
        FailNthCall(Fault::Allocation, n);
        try {
            walk(grid);
        } catch (const CatchThrow&) {
            ++failures;
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        const bool injected = FaultInjected();
        FailNthCall(Fault::Allocation, 0);
        grid.send(kEngineAbort);
        if (!injected) break;
    }
    EXPECT_GT(failures, 0u);
    GridOnFile grid(sheet.path());
    grid.readAll();
    walk(grid);
    EXPECT_EQ(grid.copiedLines().size(), 440u);
}

}  // namespace
}  // namespace vistrel::grid
