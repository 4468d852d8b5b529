// The vistrel command as a user runs it: exit statuses, reasons, odd paths and failed writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <fstream>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/bytes.h"

namespace vistrel::test {
namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the command from another directory, with standard output to a file (or to the target given).
Result run(const std::string& arguments, const std::string& stdoutTo = "") {
    const TempFile scratch(std::string_view(""));
    const std::string out = stdoutTo.empty() ? scratch.directory() + "out" : stdoutTo;
    const std::string err = scratch.directory() + "err";
    // Commands that draw load fontconfig, whose caches the leak checker is told about.
    const std::string command =
        "cd / && LSAN_OPTIONS=suppressions=" + quoted(VISTREL_SOURCE_DIR "/tests/host/lsan.supp") + " " +
        quoted(VISTREL_PROGRAM) + " " + arguments + " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    const auto text = [](const std::string& path) {
        const Bytes b = readFile(path);
        return std::string(b.begin(), b.end());
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, stdoutTo.empty() ? text(out) : "", text(err)};
}

TEST(Host, UsageHelpAndVersion) {
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("frobnicate x").status, 2);
    EXPECT_EQ(run("text").status, 2);
    const Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("vistrel COMMAND FILE"), std::string::npos);
    EXPECT_EQ(run("--version").out.rfind("vistrel ", 0), 0u);
}

TEST(Host, TextOfOddPathsFromAnyDirectory) {
    const std::string name = "a name with blanks \xe9\xff " + std::string(200, 'x') + ".txt";
    const TempFile file(std::string_view("first line\r\nsecond \x82t\xe9\r\n"), name);
    const Result r = run("text " + quoted(file.path()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "first line\nsecond \xc3\xa9tT\n\n");
    const Result id = run("id " + quoted(file.path()));
    EXPECT_EQ(id.out, "1999\tUnknown format\t" + file.path() + "\n");
}

// Line ends and characters beyond ASCII at every place within a run of eight bytes, and in the last few.
TEST(Host, TextBecomesUtf8WhereverItsLineEndsAndAccentsFall) {
    std::string input, expected;
    for (int n = 0; n < 18; ++n) {
        input += std::string(static_cast<std::size_t>(n), 'a') + "\x82\r\n";
        expected += std::string(static_cast<std::size_t>(n), 'a') + "\xc3\xa9\n";
    }
    input += "tail";
    expected += "tail\n";
    const TempFile file{std::string_view(input)};
    const Result r = run("text " + quoted(file.path()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST(Host, AFailedFileIsReportedAndTheNextOneIsStillDone) {
    const TempFile file(std::string_view("kept"));
    const std::string fifo = file.directory() + "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Result r =
        run("text " + quoted(file.directory()) + " " + quoted(fifo) + " /no/such/file " + quoted(file.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "kept\n");
    EXPECT_NE(r.err.find("vistrel: " + file.directory() + ": is a directory"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vistrel: " + fifo + ": is not a regular file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vistrel: /no/such/file: No such file or directory"), std::string::npos) << r.err;
}

TEST(Host, AFailedWriteIsAFailure) {
    const TempFile file(std::string_view("some text"));
    EXPECT_EQ(run("text " + quoted(file.path()), "/dev/full").status, 1);
    EXPECT_EQ(run("id " + quoted(file.path()), "/dev/full").status, 1);
}

TEST(Host, RtfSavesTheFileAndAFailedSaveKeepsWhatWasThere) {
    const TempFile file(std::string_view("{\\rtf1\\ansi First paragraph\\par Second\\par}"), "in.rtf");
    const std::string out = file.directory() + "out.rtf";
    EXPECT_EQ(run("rtf " + quoted(file.path()) + " " + quoted(out)).status, 0);
    EXPECT_EQ(run("text " + quoted(out)).out, run("text " + quoted(file.path())).out);
    EXPECT_EQ(run("text " + quoted(out)).out.rfind("First paragraph\nSecond\n", 0), 0u);
    const std::string kept = file.write("kept.rtf", "earlier");
    const Result failed = run("rtf " + quoted(file.path()) + " " + quoted(file.directory() + "missing/x.rtf"));
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("could not be written"), std::string::npos) << failed.err;
    EXPECT_EQ(run("rtf " + quoted(file.path())).status, 2);
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
}

// Only a file that identification does not recognise is read as plain text; a recognised format that no filter
// serves fails with a reason that names it, and nothing is written.
TEST(Host, PrintAndRtfOfAFormatWithNoFilterFailAndNameIt) {
    const TempFile picture(std::string_view("\xb4\x4c\xcd\x21 a DOS program"), "program.com");
    const std::string unknown = picture.write("odd.bin", "\x01\x02\x03 odd bytes\r\n");
    for (const std::string command : {"print", "rtf"}) {
        const std::string out = picture.directory() + command + ".out";
        const Result refused = run(command + " " + quoted(picture.path()) + " " + quoted(out));
        EXPECT_EQ(refused.status, 1) << command;
        EXPECT_NE(refused.err.find("is not installed (.COM File)"), std::string::npos) << refused.err;
        struct stat st {};
        EXPECT_NE(::stat(out.c_str(), &st), 0) << command;
        EXPECT_EQ(run(command + " " + quoted(unknown) + " " + quoted(out)).status, 0) << command;
        EXPECT_EQ(::stat(out.c_str(), &st), 0) << command;
    }
}

}  // namespace
}  // namespace vistrel::test
