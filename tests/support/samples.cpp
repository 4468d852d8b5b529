// Locating the shared samples.
#include "tests/support/samples.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vistrel::test {

// A VISTREL_SAMPLES that is empty or names no directory is passed over for the folder beside the
// source tree. Only that fallback must hold index.tsv, so a folder set by hand may yield files but
// no index rows.
std::string samplesDirectory() {
    namespace fs = std::filesystem;
    if (const char* set = std::getenv("VISTREL_SAMPLES"); set && *set && fs::is_directory(set)) return set;
    const fs::path beside = fs::path(VISTREL_SOURCE_DIR).parent_path() / "shared" / "samples";
    if (fs::is_regular_file(beside / "index.tsv")) return beside.string();
    return {};
}

bool samplesMissing() {
    // CI counts as set even when its value is empty.
    return samplesDirectory().empty() && !std::getenv("CI");
}

std::vector<SampleRow> sampleIndex() {
    std::vector<SampleRow> rows;
    const std::string dir = samplesDirectory();
    if (dir.empty()) return rows;
    std::ifstream in(dir + "/index.tsv");
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // A fresh row for each line keeps missing trailing columns empty; a blank line has no path
        // and is dropped.
        SampleRow row;
        std::getline(fields, row.path, '\t');
        std::getline(fields, row.id, '\t');
        std::getline(fields, row.text, '\t');
        if (!row.path.empty()) rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> samplesUnder(const std::vector<std::string>& prefixes) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    const std::string dir = samplesDirectory();
    if (dir.empty()) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".expected") continue;
        const std::string relative = fs::relative(entry.path(), dir).string();
        for (const std::string& prefix : prefixes) {
            // This compares plain text, not path components: "doc" takes both "doc/a" and
            // "doc2/b".
            if (relative.rfind(prefix, 0) == 0) {
                files.push_back(entry.path().string());
                // Stopping at the first match lists a file once even when several prefixes fit.
                break;
            }
        }
    }
    // Directory iteration has no specified order, so sorting keeps the list repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace vistrel::test
