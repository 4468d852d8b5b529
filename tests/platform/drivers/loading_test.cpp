// Reading text needs no display: the command's id and text paths load no drawing or window-system library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(Loading, TextPathsLoadNoDrawingLibrary) {
    const std::string program = std::string(VISTREL_MODULE_DIR) + "/../../bin/vistrel";
    const std::string sample = std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/RF70ASC8/lines.txt";
    const std::string log = testing::TempDir() + "vistrel_loading.log";
    for (const char* command : {"id", "text"}) {
        // Whether the command succeeds depends on the modules built; what matters here is what it loads.
        const std::string run = "LD_DEBUG=files " + program + " " + command + " " + sample + " >/dev/null 2>" + log;
        ASSERT_NE(std::system(run.c_str()), -1) << run;
        std::ifstream in(log);
        std::stringstream loaded;
        loaded << in.rdbuf();
        ASSERT_NE(loaded.str().find("lib/vistrel/"), std::string::npos) << "the loader's log is read";
        for (const char* library : {"libcairo", "libX11", "libfontconfig", "GDI.DLL", "USER.DLL", "DISPLAY.DRV"}) {
            EXPECT_EQ(loaded.str().find(library), std::string::npos) << command << " loaded " << library;
        }
    }
}

}  // namespace
