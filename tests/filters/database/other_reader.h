// Other readers of the same files, run at test time as a second opinion, and the tally of how far the filters
// agree with them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vistrel::test {

// What the program printed on its standard output, or nothing when it cannot be run or fails.
std::optional<std::string> runProgram(const std::vector<std::string>& arguments);

// Whether a program is on the PATH (or is an absolute path to one).
bool haveProgram(const std::string& name);

std::vector<std::string> splitLines(const std::string& text);
// The rows of a comma-separated text: quoted fields may hold commas, doubled quotes and line ends.
std::vector<std::vector<std::string>> parseCsv(const std::string& text);
// The Julian day number of a Gregorian date.
long julianDay(int year, int month, int day);
// Whether two numbers agree within a relative 1e-9.
bool closeEnough(double a, double b);
std::vector<std::string> splitOn(const std::string& line, char separator);

// Reads the file at `path` with bytes changed, variant after variant, the companions beside it staying as they
// are; each variant must end in an end of file, a refusal or a bail-out within a bounded number of steps. The
// faults, in words.
std::vector<std::string> damageBesideCompanions(const std::string& module, const std::string& path, int variants);

// Fields compared for one format, and each disagreement in words.
struct Agreement {
    std::size_t fields = 0;
    std::size_t agreeing = 0;
    std::vector<std::string> differences;
    void count(bool agrees, const std::string& why) {
        ++fields;
        if (agrees) {
            ++agreeing;
        } else if (differences.size() < 20) {
            differences.push_back(why);
        }
    }
    double share() const { return fields == 0 ? 1.0 : static_cast<double>(agreeing) / static_cast<double>(fields); }
    std::string summary(const std::string& format) const;
};

}  // namespace vistrel::test
