// Reading an archive through RF70ZIP as the archive engine would: the fields of each listed entry, and the
// extraction of one entry into a file through the filter's special routine.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "contracts/archive_extract.h"
#include "tests/support/bytes.h"

namespace vistrel::test {

// The fields of one listed entry by ArchiveFieldId.
using ZipEntry = std::map<WORD, std::string>;

struct ZipListing {
    SHORT openResult = -1;
    std::vector<ZipEntry> entries;
    bool ended = false;  // the listing ended with an end-of-file break
};

ZipListing listZip(const std::string& path, WORD formatId = 0);

struct Extraction {
    WORD result = 0xFFFF;
    std::string bytes;            // what the filter wrote
    std::vector<DWORD> progress;  // each percent reported
};

// Extracts entry `number` into a fresh file; cancelAt, when not negative, cancels at that progress call. With
// `unwritable`, the file is handed over open for reading only, so that every write fails.
Extraction extractZip(const std::string& path, WORD number, WORD formatId = 0, int cancelAt = -1,
                      bool unwritable = false);

// The DOS date and time words as unzip shows them: "2026 Dec 29 14:33:08".
std::string dosStamp(WORD date, WORD time);

// Whether a program is on the path; under CI a missing one fails the test that needs it.
bool toolAvailable(const std::string& program);

}  // namespace vistrel::test

#define VISTREL_REQUIRE_TOOL(program)                                                   \
    do {                                                                                \
        if (!::vistrel::test::toolAvailable(program)) {                                 \
            if (std::getenv("CI")) FAIL() << (program) << " is not installed under CI"; \
            GTEST_SKIP() << "skipped: " << (program) << " is not installed";            \
        }                                                                               \
    } while (0)
