// RF70EXE on DOS and segmented executables built from readable recipes.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A DOS header: the fields by word index, the rest zero.
ByteBuilder dosHeader(std::initializer_list<std::pair<unsigned, unsigned>> words, std::uint32_t newHeader = 0) {
    ByteBuilder b;
    b.text("MZ");
    for (int k = 0; k < 62; ++k) b.u8(0);
    for (const auto& [index, value] : words) b.patch16le(2 * index, value);
    b.patch32le(60, newHeader);
    return b;
}

// A small Windows library: two segments (the code segment of length 0, which means 64 KB), exported and
// imported names, and the description in the nonresident table.
Bytes windowsLibrary(unsigned flags = 0x8000 | 0x0001 | 0x0200 | 0x0100) {
    constexpr unsigned kNe = 0x80;
    ByteBuilder b = dosHeader({{1, 0x90}, {2, 3}, {4, 4}, {6, 0xFFFF}, {12, 0x40}}, kNe);
    b.padTo(kNe);
    // Tables follow the 64-byte new header, at offsets relative to it.
    constexpr unsigned kSegments = 0x40, kResident = 0x50, kReferences = 0x60, kImported = 0x64, kEntry = 0x72;
    b.text("NE").u8(5).u8(10).u16le(kEntry).u16le(2).u32le(0xCAFEF00D);  // linker 5.10, entry table, checksum
    b.u16le(flags).u16le(2).u16le(0x400).u16le(0x1000).u16le(0x10).u16le(1).u16le(0).u16le(2);  // ... SS:SP
    b.u16le(2).u16le(2).u16le(0x12).u16le(kSegments).u16le(kResident).u16le(kResident).u16le(kReferences);
    b.u16le(kImported).u32le(0x200).u16le(1).u16le(4).u16le(0).u8(2).u8(0x08);  // nonresident at file 0x200
    b.u16le(0x11).u16le(0x22).u16le(0).u8(10).u8(3);                            // fast load, Windows 3.10
    b.padTo(kNe + kSegments);
    b.u16le(1).u16le(0).u16le(0x1810).u16le(0);          // code: sector 1, length 0, moveable, discardable, IOPL
    b.u16le(2).u16le(0x120).u16le(0x0161).u16le(0x200);  // data: preload, relocs, shared
    b.padTo(kNe + kResident);
    b.u8(5).text("MYLIB").u16le(0).u8(3).text("FOO").u16le(1).u8(0);
    b.padTo(kNe + kReferences);
    b.u16le(1).u16le(8);
    b.padTo(kNe + kImported);
    b.u8(0).u8(6).text("KERNEL").u8(4).text("USER");
    b.padTo(0x200);
    b.u8(10).text("My library").u16le(0).u8(3).text("BAR").u16le(2).u8(0);
    return b.bytes();
}

std::size_t at(const std::string& text, const std::string& what) {
    return text.find(what);
}

// The report's text without the trace's tags for attributes and line breaks.
std::string report(const Bytes& file) {
    std::string text = trace("RF70EXE", file);
    for (const char* tag : {"<i>", "</i>", "<b>", "</b>", "<u>", "</u>", "<uu>", "</uu>", "<br>"}) {
        for (std::size_t k; (k = text.find(tag)) != std::string::npos;) text.erase(k, std::strlen(tag));
    }
    return text;
}

constexpr const char* kCodeSegment =
    "\t0001\tCODE\t00000010\t10000\t10000\tEXECUTEREAD, LOADONCALL, NONCONFORMING, IOPL, (moveable), "
    "(discardable), (nonshared)\n";
constexpr const char* kDataSegment =
    "\t0002\tDATA\t00000020\t00120\t00200\tREADWRITE, SHARED, PRELOAD, NOEXPANDDOWN, 286 DPL = 1, relocs, "
    "(fixed), (nondiscardable)\n";

TEST(ExeFilter, LibraryReportsItsPartsAndThenItsDosHeader) {
    const std::string text = report(windowsLibrary());
    const char* inOrder[] = {
        "General Information",
        "\tDescription:\tMy library\n",
        "\tLibrary:\tMYLIB\n",
        "\tOperating System:\tMicrosoft Windows\n",
        "\tExpected Windows Version:\t3.10\n",
        "\tLinker Version:\t5.10\n",
        "\tChecksum:\tcafef00d\n",
        "\tInitial CS:IP:\t0001:0010\n",
        "\tSegment Table:\toffset - 000000c0\n\t\tentries - 0002\n",
        "\tNonresident-Name Table:\toffset - 00000200\n\t\tlength - 0012\n",
        "\tAlignment:\t16 bytes\n",
        "\tFlags:\tSINGLEDATA\n\t\tWINDOWAPI\n\t\tGlobal Initialization\n",
        "\tAdditional Information:\tContains a Fast-Load Area\n",
        "\tFast-Load Start:\t0011\n\tFast-Load Length:\t0022\n",
        "Segment Table",
        "\tNum\tType\tOffset\tLength\tAlloc\tFlags\n",
        kCodeSegment,
        kDataSegment,
        "Resident-Name Table (Exported Functions)",
        "\t0\tMYLIB\n\t1\tFOO\n",
        "Nonresident-Name Table (Exported Functions)",
        "\t0\tMy library\n\t2\tBAR\n",
        "Imported-Name Table (Link-Time Imports)",
        "\tKERNEL\n\tUSER\n",
        "DOS .EXE Header Information",
        "\tLast Page Size:\t0090\n",
        "\tReserved:\t0000 0000 0000 0000\n\t\t0000 0000 0000 0000\n",
        "\tOffset to New Header:\t00000080\n",
        "\tMemory Needed:\t2K\n",
    };
    std::size_t from = 0;
    for (const char* line : inOrder) {
        const std::size_t found = text.find(line, from);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        if (found != std::string::npos) from = found;
    }
    EXPECT_EQ(at(text, "Module Name:"), std::string::npos);
}

TEST(ExeFilter, DosProgramReportsItsHeaderAlone) {
    // Last page size 0 counts as a full page; no maximum means the program loads high.
    const Bytes dos = dosHeader({{2, 2}, {4, 2}, {5, 0x10}, {12, 0x1C}}, 0x40).bytes();
    const std::string text = report(dos);
    EXPECT_NE(at(text, "\tLast Page Size:\t0200\n"), std::string::npos) << text;
    EXPECT_NE(at(text, "\tMaximum Extra Paragraphs:\t0000 (Load High)\n"), std::string::npos);
    EXPECT_NE(at(text, "\tMemory Needed:\t2K\n"), std::string::npos);  // (64 - 2 + 16) x 16 = 1248 bytes
    for (const char* absent : {"General Information", "Reserved:", "Offset to New Header:"})
        EXPECT_EQ(at(text, absent), std::string::npos) << absent;
    // A later executable shows its DOS part only.
    ByteBuilder pe = dosHeader({{12, 0x40}}, 0x40);
    pe.text("PE").fill(200);
    const std::string peReport = report(pe.bytes());
    EXPECT_NE(at(peReport, "DOS .EXE Header Information"), std::string::npos);
    EXPECT_EQ(at(peReport, "Offset to New Header:"), std::string::npos);
}

TEST(ExeFilter, OtherFilesAreNotExecutables) {
    FilterRun run("RF70EXE", TempFile(std::string_view("ZM not an executable at all, though long enough to be one"
                                                       "............................................"))
                                 .path());
    EXPECT_EQ(run.openResult(), -1);
}

TEST(ExeFilter, ResumesAndSurvivesDamage) {
    const TempFile library(windowsLibrary(), "library.exe");
    for (const std::string& fault : checkFilter("RF70EXE", library.path())) ADD_FAILURE() << fault;
    for (const std::string& fault : checkChunker("RF70EXE", library.path())) ADD_FAILURE() << fault;
    Bytes cut = windowsLibrary();
    cut.resize(0x80 + 0x56);  // inside the resident-name table
    const std::string text = report(cut);
    EXPECT_NE(at(text, "Segment Table"), std::string::npos);
    EXPECT_EQ(at(text, "Resident-Name Table ("), std::string::npos) << text;
}

// The files the filter check reads: the library above, and a DOS program whose header is followed by its code.
TEST(ExeFilter, FixturesAreTheirRecipes) {
    holdFixtureRecipe("RF70EXE", "library.exe", windowsLibrary());
    holdFixtureRecipe("RF70EXE", "program.exe",
                      dosHeader({{2, 2}, {4, 2}, {5, 0x10}, {12, 0x1C}}, 0x40).fill(100).bytes());
}

}  // namespace
}  // namespace vistrel::test
