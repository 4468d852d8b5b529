// A host that opens and closes files all day: 100,000 opens, each read and closed, through the text reader,
// run out of no handle and leave the process no bigger than after the first thousand.
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/core/textreader/reader_driver.h"

namespace vistrel::test {
namespace {

// Resident memory in kilobytes, from the kernel's account of this process.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

std::size_t openDescriptors() {
    std::size_t count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (::readdir(fds)) ++count;
        ::closedir(fds);
    }
    return count;
}

TEST(OpenAndClose, AHundredThousandTimesHoldsNothingAndDoesNotGrow) {
    const TextReaderModule reader("KX70TX.DLL");
    ASSERT_TRUE(reader.loaded());
    const TempFile text("a line of text\nand another\n");
    constexpr int kOpens = 100000;
    constexpr int kSettled = 1000;  // after these, every buffer and table has reached its working size
    Holdings settled;
    std::size_t descriptors = 0;
    long resident = 0;
    for (int i = 0; i < kOpens; ++i) {
        if (i == kSettled) {
            settled = Holdings();
            descriptors = openDescriptors();
            resident = residentKilobytes();
        }
        uint16_t handle = 0;
        ASSERT_EQ(reader.open(text.path().c_str(), &handle), VISTREL_TEXT_OK) << "open " << i;
        char block[256];
        uint32_t count = 0;
        ASSERT_EQ(reader.first(handle, block, sizeof block, &count), VISTREL_TEXT_END) << "open " << i;
        reader.close(handle);
    }
    EXPECT_EQ(Holdings(), settled);
    EXPECT_EQ(openDescriptors(), descriptors);
    const long grown = residentKilobytes() - resident;
    std::printf("resident memory after %d opens: %ld kB, %+ld kB since open %d\n", kOpens, residentKilobytes(), grown,
                kSettled);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's quarantine keeps freed memory for a while, so only a plain build measures growth.
    EXPECT_LT(grown, 1024) << "kB";
#endif
}

}  // namespace
}  // namespace vistrel::test
