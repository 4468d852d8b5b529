// The frame's open, when the caller asks for no open info.
#include <gtest/gtest.h>

#include "contracts/filter.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Opens the file through the module's routine table with no open info, then reads it to the end.
struct NoInfoRun {
    // Stays negative when the module gives no routine table, so the caller sees a failed open.
    SHORT opened = -1;
    std::string text;
};

// The calls go in the order the routines need here: allocate, set up, open, install the sink,
// start the section, read, close, free. Closing is done only after a successful open, while the
// instance is freed either way.
NoInfoRun openWithoutInfo(const std::string& module, const std::string& path) {
    NoInfoRun result;
    const HINSTANCE library = LoadLibrary(module + ".DLL");
    const auto getRoutines = ProcAs<VwGetRtns>(GetProcAddress(library, kOrdinalGetRtns));
    if (!getRoutines) return result;
    FilterRoutineTable routines{};
    getRoutines(&routines, kRoutineTableVersion);
    const HFILE file = _lopen(path, OF_READ);
    VwInstance* instance = routines.VWALLOCPROC();
    routines.VWLOCALUP(file, "./", instance);
    result.opened = routines.VWSTREAMOPEN(file, 0, "file.txt", nullptr, instance);
    if (result.opened >= 0) {
        TraceSink sink;
        sink.install(routines, instance);
        routines.VWSTREAMSECTION(file, instance);
        // The limit of 1000 reads ends the test even if the filter never reports the end of the
        // file.
        for (int step = 0; step < 1000 && !sink.endOfFile(); ++step) routines.VWSTREAMREAD(file, instance);
        result.text = sink.text();
        routines.VWSTREAMCLOSE(file, instance);
    }
    routines.VWFREEPROC(instance);
    _lclose(file);
    FreeLibrary(library);
    return result;
}

TEST(FilterFrame, OpensWithoutOpenInfo) {
    const TempFile file(std::string_view("first line\r\nsecond line\r\n"), "file.txt");
    const NoInfoRun run = openWithoutInfo("RF70ASC8", file.path());
    EXPECT_EQ(run.opened, 0);
    // The sink's text includes the end mark, which traceFile() leaves out, so it is added before
    // comparing.
    EXPECT_EQ(run.text, traceFile("RF70ASC8", file.path()) + "<eof>");
}

}  // namespace
}  // namespace vistrel::test
