// A fixture of the filter check kept as the recipe that writes it: the committed file in tests/fixtures/MODULE/
// must equal the recipe byte for byte, and the filter must open it as identification names it, since a refused
// fixture proves nothing.
// VISTREL_WRITE_FIXTURES=1 writes the file again from its recipe.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/trace.h"

namespace vistrel::test {

inline std::string fixturePath(const std::string& module, const std::string& name) {
    return std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/" + module + "/" + name;
}

// A text file of these lines, each ended with `end`.
inline Bytes textLines(std::initializer_list<std::string_view> lines, std::string_view end = "\n") {
    ByteBuilder b;
    for (const std::string_view line : lines) b.text(line).text(end);
    return b.bytes();
}

// Holds the fixture to its recipe; `opens` false for a file that only stands beside the one the filter opens.
inline void holdFixtureRecipe(const std::string& module, const std::string& name, const Bytes& recipe,
                              bool opens = true) {
    const std::string path = fixturePath(module, name);
    if (std::getenv("VISTREL_WRITE_FIXTURES")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(recipe.data()), static_cast<std::streamsize>(recipe.size()));
    }
    EXPECT_EQ(readFile(path), recipe) << path << " differs from its recipe";
    if (opens) {
        const std::string text = traceFile(module, path, {}, identifiedFormatFor(module, path));
        EXPECT_EQ(text.rfind("<refused", 0), std::string::npos) << path << " is refused";
    }
}

}  // namespace vistrel::test
