// Running another reader, and the agreement tally.
#include "tests/filters/database/other_reader.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/bytes.h"
#include "tests/support/trace.h"

// Programs are started with their output caught in a string, which the splitting and CSV helpers
// then turn into words and rows. The comparison helpers match dates and numbers from two sources,
// and the tally's summary reports the differences. Another helper damages a file in place and
// checks that the filter still comes to an end.
extern char** environ;

namespace vistrel::test {

// Returns the program's standard output only if it exits with status 0. A failed start, a signal
// or another status gives nullopt, even if something was printed.
std::optional<std::string> runProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // The child only writes, so it doesn't keep the reading end.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);  // O_WRONLY
    std::vector<char*> argv;
    // The pointers borrow the strings of the arguments, which stay alive until the call returns.
    // The cast is needed because posix_spawnp takes pointers to non-const characters.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // Reading ends when no writing end is open any more, which is why the parent has closed its
    // own before this loop.
    std::string output;
    if (spawned == 0) {
        char buffer[65536];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    if (spawned != 0) return std::nullopt;
    // Waiting comes after the output has been read to its end; a child blocked on a full pipe
    // would otherwise never exit.
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

bool haveProgram(const std::string& name) {
    // A name with a slash is a path and is tested directly; any other is looked for in the
    // directories of PATH.
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::vector<std::string> splitLines(const std::string& text) {
    return splitOn(text, '\n');
}

// Neighbouring separators give an empty part, but one at the end adds none: "a,,b," splits into a,
// an empty part and b. An empty line gives no parts.
std::vector<std::string> splitOn(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // Inside quotes, commas and line ends are part of the field, and a doubled quote stands
        // for one quote character.
        if (quoted) {
            if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
                field += '"';
                ++k;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    // Saves a last row that has no line end; empty input yields no rows.
    if (!field.empty() || !row.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

long julianDay(int year, int month, int day) {
    // Is 1 for January and February, which then count as months 10 and 11 of the previous year, so
    // a leap day falls at the year's end. For 1 January 2000, y is 6799 and m is 10, and the
    // result is 2451545.
    const int a = (14 - month) / 12;
    const long y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

bool closeEnough(double a, double b) {
    const double scale = std::max(std::fabs(a), std::fabs(b));
    // The tolerance is relative to the larger number; two zeros agree because 0 <= 0.
    return std::fabs(a - b) <= 1e-9 * scale || std::fabs(a - b) < 1e-300;
}

std::vector<std::string> damageBesideCompanions(const std::string& module, const std::string& path, int variants) {
    std::vector<std::string> faults;
    const Bytes original = readFile(path);
    // Seeding with the file's size makes the damage the same on each run, so a variant's number
    // identifies it.
    std::mt19937 random(static_cast<unsigned>(original.size()));
    for (int v = 0; v < variants && !original.empty(); ++v) {
        Bytes changed = original;
        // Odd variants cut the file to a shorter length, possibly 0; even ones overwrite at least
        // one byte.
        if (v % 2) {
            changed.resize(random() % original.size());
        } else {
            for (int k = 0; k < 1 + static_cast<int>(random() % 8); ++k)
                changed[random() % changed.size()] = static_cast<BYTE>(random());
        }
        // The file is changed under its own name so that the files beside it still belong to it.
        // The temporary stream closes at the end of the statement, before the filter opens the
        // file.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
        FilterRun run(module, path);
        if (!run.opened()) continue;
        TraceSink sink;
        run.start(sink);
        // The limit grows with the file, so a long file isn't mistaken for one that never ends.
        if (!run.readAll(10 * changed.size() + 1000))
            faults.push_back("variant " + std::to_string(v) + " does not end");
    }
    // Puts the original bytes back, since the variants were written over the caller's file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
    return faults;
}

std::string Agreement::summary(const std::string& format) const {
    std::string text = format + ": " + std::to_string(agreeing) + " of " + std::to_string(fields) + " fields agree";
    for (const std::string& d : differences) text += "\n  " + d;
    return text;
}

}  // namespace vistrel::test
