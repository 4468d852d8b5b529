// A sheet filter's fixture for the filter check, kept as the recipe that makes it: the committed file must equal
// the recipe (VISTREL_WRITE_FIXTURES=1 writes it again), identification must give the filter's format id, and the
// filter must read it to its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/kernel/module.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"

namespace vistrel::test {

inline void holdFixture(const std::string& module, const std::string& name, const Bytes& recipe, WORD formatId) {
    const std::string path = std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/" + module + "/" + name;
    if (std::getenv("VISTREL_WRITE_FIXTURES")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(recipe.data()), static_cast<std::streamsize>(recipe.size()));
    }
    EXPECT_EQ(readFile(path), recipe) << path << " differs from its recipe";
    using IdFile = int (*)(const char*, WORD*);
    const HINSTANCE fileid = LoadLibrary("KX70FI.DLL");
    const auto identify = ProcAs<IdFile>(GetProcAddress(fileid, "FIIDFILE"));
    ASSERT_NE(identify, nullptr);
    WORD id = 0;
    EXPECT_EQ(identify(path.c_str(), &id), 0) << path;
    EXPECT_EQ(id, formatId) << path;
    FreeLibrary(fileid);
    const CellGrid grid = readCellGrid(module, path);
    EXPECT_TRUE(grid.ended) << path;
    EXPECT_EQ(grid.thrown, -1) << path;
}

}  // namespace vistrel::test
