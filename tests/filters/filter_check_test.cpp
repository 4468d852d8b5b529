// Holds every filter to the resume contract and to safety on damage, on its fixtures and its samples.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/samples.h"

namespace vistrel::test {
namespace {

// Runs the resume and damage checks over the files of the enrolled filters, one parameterized test
// per filter. The enrolment list is read from a tab-separated file into Enrolled values, which
// become the test parameters. A test gathers the filter's fixtures and its shared samples, picks a
// format id for each file and passes both to checkFilter and checkChunker. Missing samples or
// files are tolerated on a developer's machine but fail under CI.
struct Enrolled {
    std::string module;
    std::string fixtures;
    std::vector<std::string> samplePrefixes;
};

// A line holds module, fixture directory and comma-separated sample prefixes, parted by tabs. If
// the third column is absent, the prefixes stay empty and the filter runs on its fixtures alone.
std::vector<Enrolled> enrolledFilters() {
    std::vector<Enrolled> filters;
    std::ifstream in(VISTREL_FILTER_CHECKS);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        Enrolled e;
        std::string prefixes;
        std::getline(fields, e.module, '\t');
        std::getline(fields, e.fixtures, '\t');
        std::getline(fields, prefixes, '\t');
        std::istringstream list(prefixes);
        for (std::string p; std::getline(list, p, ',');) {
            if (!p.empty()) e.samplePrefixes.push_back(p);
        }
        filters.push_back(e);
    }
    return filters;
}

std::vector<std::string> fixturesIn(const std::string& dir) {
    std::vector<std::string> files;
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    // Directory iteration has no defined order; sorting keeps runs and their failure messages
    // comparable.
    std::sort(files.begin(), files.end());
    return files;
}

void PrintTo(const Enrolled& filter, std::ostream* out) {
    *out << filter.module;
}

// The format id that each sample's signature gives, by its full path: a filter of several versions reads each
// sample as the version it is.
std::map<std::string, WORD> sampleIds() {
    std::map<std::string, WORD> ids;
    for (const SampleRow& row : sampleIndex()) {
        // Ids that don't begin with a digit are passed over, since std::stoi would throw on them.
        if (!row.id.empty() && std::isdigit(static_cast<unsigned char>(row.id[0])))
            ids[samplesDirectory() + "/" + row.path] = static_cast<WORD>(std::stoi(row.id));
    }
    return ids;
}

class FilterCheck : public ::testing::TestWithParam<Enrolled> {};

TEST_P(FilterCheck, ResumesAndSurvivesDamage) {
    const Enrolled& filter = GetParam();
    std::vector<std::string> files = fixturesIn(filter.fixtures);
    if (!filter.samplePrefixes.empty()) {
        if (samplesDirectory().empty()) {
            // FAIL leaves the test at once. Without CI the message is printed and the fixtures are
            // still checked.
            if (std::getenv("CI")) FAIL() << "the shared samples are absent under CI";
            std::cout << "skipped: the shared samples for " << filter.module << " are absent\n";
        }
        const std::vector<std::string> samples = samplesUnder(filter.samplePrefixes);
        files.insert(files.end(), samples.begin(), samples.end());
    }
    if (files.empty()) {
        // A filter enrolled without a file would pass unproved: under CI that is a failure.
        if (std::getenv("CI")) FAIL() << filter.module << " has no fixture in " << filter.fixtures << " and no samples";
        GTEST_SKIP() << "no fixtures for " << filter.module;
    }
    FilterCheckLimits limits;
    if (files.size() > 20) limits = {100, 48, 16};  // many real files: fewer variants of each
    const std::map<std::string, WORD> ids = sampleIds();
    for (const std::string& file : files) {
        const auto id = ids.find(file);
        // A file absent from the index, as a fixture may be, gets its id from identification
        // instead.
        limits.formatId = id == ids.end() ? identifiedFormatFor(filter.module, file) : id->second;
        // ADD_FAILURE does not end the test, so the remaining faults and files are still reported.
        for (const std::string& fault : checkFilter(filter.module, file, limits)) ADD_FAILURE() << fault;
        for (const std::string& fault : checkChunker(filter.module, file, limits.formatId)) ADD_FAILURE() << fault;
    }
}

std::string nameOf(const ::testing::TestParamInfo<Enrolled>& info) {
    // GoogleTest wants unique names of letters, digits and underscores, so a module can be
    // enrolled on one line only.
    return info.param.module;
}

INSTANTIATE_TEST_SUITE_P(Enrolled, FilterCheck, ::testing::ValuesIn(enrolledFilters()), nameOf);

}  // namespace
}  // namespace vistrel::test
