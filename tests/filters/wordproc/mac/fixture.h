// The fixtures that the filter check runs the Macintosh filters on are written from recipes in the tests. A
// fixture that differs from its recipe fails; VISTREL_WRITE_FIXTURES=1 writes it again.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/bytes.h"

namespace vistrel::test {

inline void holdsRecipe(const std::string& name, const Bytes& recipe) {
    const std::string path = std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/" + name;
    if (std::getenv("VISTREL_WRITE_FIXTURES")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(recipe.data()), static_cast<std::streamsize>(recipe.size()));
    }
    EXPECT_EQ(readFile(path), recipe) << path << " differs from its recipe";
}

}  // namespace vistrel::test
