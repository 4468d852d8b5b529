// A file written beside its target when memory runs out at any allocation on the way: the throw leaves the
// target as it was, no partial file beside it and no descriptor open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>

#include "engines/common/file_writer.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/file.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

TEST(FileWriterFailing, EveryAllocationMayFail) {
    const fs::path dir = fs::temp_directory_path() / ("vistrel-writer-failing-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string target = (dir / "out.rtf").string();
    std::ofstream(target) << "old";
    const std::size_t filesBefore = OpenFileCount();
    std::size_t failures = 0;
    for (std::size_t n = 1;; ++n) {
        FailNthCall(Fault::Allocation, n);
        try {
            writeFileSafely(target, [](const FileSink& sink) { return sink("new"); });
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        const bool injected = FaultInjected();
        FailNthCall(Fault::Allocation, 0);
        if (!injected) break;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "after " << n;
        EXPECT_EQ(OpenFileCount(), filesBefore) << "after " << n;
    }
    EXPECT_GT(failures, 0u);
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vistrel
