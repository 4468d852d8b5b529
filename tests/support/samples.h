// The shared sample files beside the project: found, or skipped with a word, or a failure under CI.
#pragma once

#include <string>
#include <vector>

namespace vistrel::test {

// The samples folder (../shared/samples beside the source tree, or $VISTREL_SAMPLES), or empty.
std::string samplesDirectory();

// True when tests that need the samples must skip: the folder is absent and CI is not set. Under CI an absent
// folder is a failure, which the caller reports.
bool samplesMissing();

struct SampleRow {
    std::string path;  // relative to the samples folder
    std::string id;    // a number, or "-"
    std::string text;  // scored, read, refused or any
};

// The rows of index.tsv.
std::vector<SampleRow> sampleIndex();

// Every sample file whose relative path starts with one of the prefixes, without the .expected files.
std::vector<std::string> samplesUnder(const std::vector<std::string>& prefixes);

}  // namespace vistrel::test

// In a test that needs the samples: skips with a message where they are absent, fails where CI needs them.
#define VISTREL_REQUIRE_SAMPLES()                                                      \
    do {                                                                               \
        if (::vistrel::test::samplesDirectory().empty()) {                             \
            if (std::getenv("CI")) FAIL() << "the shared samples are absent under CI"; \
            GTEST_SKIP() << "skipped: the shared samples folder is absent";            \
        }                                                                              \
    } while (0)
