// The vistrel command as a user runs it: exit statuses, reasons, odd paths and failed writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <fstream>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/bytes.h"
#include "tests/support/compound_builder.h"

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

std::string contentsOf(const std::string& path) {
    const Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

// An Excel 5 workbook in a compound file: for each sheet a BOUNDSHEET record in the globals and a substream of
// its own, with at most one text cell (LABEL) in its first row. Kind 0 is a worksheet, 2 a chart sheet.
struct SheetRecipe {
    std::string name;
    unsigned kind;
    std::string text;
};

Bytes workbook(const std::vector<SheetRecipe>& sheets) {
    const auto record = [](ByteBuilder& to, unsigned type, const ByteBuilder& body) {
        to.u16le(type).u16le(static_cast<unsigned>(body.size())).raw(body.bytes());
    };
    const auto bof = [&](ByteBuilder& to, unsigned kind) {
        record(to, 0x0809, ByteBuilder().u16le(0x0500).u16le(kind).fill(4));
    };
    ByteBuilder book;
    bof(book, 0x0005);
    record(book, 0x0031, ByteBuilder().u16le(200).u16le(0).u16le(0x7FFF).u16le(400).fill(4).u8(5).text("Arial"));
    std::vector<std::size_t> offsets;
    for (const SheetRecipe& sheet : sheets) {
        offsets.push_back(book.size() + 4);
        record(
            book, 0x0085,
            ByteBuilder().u32le(0).u8(0).u8(sheet.kind).u8(static_cast<unsigned>(sheet.name.size())).text(sheet.name));
    }
    record(book, 0x000A, ByteBuilder());
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        book.patch32le(offsets[k], static_cast<std::uint32_t>(book.size()));
        bof(book, sheets[k].kind == 2 ? 0x20 : 0x10);
        record(book, 0x0200, ByteBuilder().u16le(0).u16le(1).u16le(0).u16le(1).u16le(0));
        if (!sheets[k].text.empty())
            record(book, 0x0204,
                   ByteBuilder()
                       .u16le(0)
                       .u16le(0)
                       .u16le(0)
                       .u16le(static_cast<unsigned>(sheets[k].text.size()))
                       .text(sheets[k].text));
        record(book, 0x000A, ByteBuilder());
    }
    CompoundBuilder file;
    file.stream("Book", book.bytes());
    return file.build();
}

// Where each text stands in a larger one, in the order given; npos once one is missing or out of order.
std::size_t inOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return at;
    }
    return at;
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

// A workbook of a sheet, a chart and a sheet: print puts every section into the one PDF in order, rtf every
// section that saves under its name and names the chart it passed over; --section N gives the Nth alone, and a
// section that gives nothing is a failure that leaves an existing file as it was.
TEST(Host, PrintAndRtfGiveEverySectionOrTheOneAskedFor) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "pdftotext is needed under CI";
        GTEST_SKIP() << "pdftotext is not installed";
    }
    const TempFile book(workbook({{"Alpha", 0, "first sheet"}, {"Chart1", 2, ""}, {"Gamma", 0, "third sheet"}}),
                        "book.xls");
    const std::string pdf = book.directory() + "book.pdf", rtf = book.directory() + "book.rtf";
    const auto pdfText = [&](const std::string& arguments) {
        const Result r = run("print " + arguments + " " + quoted(pdf));
        EXPECT_EQ(r.status, 0) << arguments << r.err;
        const std::string txt = book.directory() + "book.txt";
        EXPECT_EQ(std::system(("pdftotext " + quoted(pdf) + " " + quoted(txt)).c_str()), 0);
        return std::make_pair(r.err, contentsOf(txt));
    };
    const auto [printErr, printed] = pdfText(quoted(book.path()));
    EXPECT_NE(inOrder(printed, {"first sheet", "\f", "\f", "third sheet"}), std::string::npos) << printed;
    EXPECT_EQ(printErr.find("vistrel:"), std::string::npos) << printErr;
    const auto [secondErr, second] = pdfText("--section 3 " + quoted(book.path()));
    EXPECT_EQ(second.find("first sheet"), std::string::npos) << second;
    EXPECT_NE(second.find("third sheet"), std::string::npos) << second;
    EXPECT_EQ(secondErr.find("vistrel:"), std::string::npos) << secondErr;

    const Result saved = run("rtf " + quoted(book.path()) + " " + quoted(rtf));
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_NE(inOrder(run("text " + quoted(rtf)).out, {"Alpha", "first sheet", "Gamma", "third sheet"}),
              std::string::npos)
        << contentsOf(rtf);
    EXPECT_NE(saved.err.find("section 2 (Chart1) passed over: no engine saves a drawing as RTF"), std::string::npos)
        << saved.err;
    const std::string kept = contentsOf(rtf);
    const Result chart = run("rtf --section 2 " + quoted(book.path()) + " " + quoted(rtf));
    EXPECT_EQ(chart.status, 1);
    EXPECT_EQ(chart.err.rfind("vistrel: " + book.path() + ": no engine saves a drawing as RTF\n", 0), 0u) << chart.err;
    EXPECT_EQ(contentsOf(rtf), kept);
    const Result beyond = run("rtf --section 4 " + quoted(book.path()) + " " + quoted(rtf));
    EXPECT_EQ(beyond.status, 1);
    EXPECT_NE(beyond.err.find("there is no section 4: the file has 3 sections"), std::string::npos) << beyond.err;
    for (const std::string bad : {"--section 0", "--section x", "--section", "--section 1 --section 2"})
        EXPECT_EQ(run("print " + bad + " " + quoted(book.path()) + " " + quoted(pdf)).status, 2) << bad;
    for (const auto& entry : std::filesystem::directory_iterator(book.directory()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << "left " << entry.path();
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
