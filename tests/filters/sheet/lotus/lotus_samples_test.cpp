// Every sample of the Lotus family's formats read through the chunker and held against ssconvert, cell by cell.
// Each format is held at the agreement it reaches; the disagreements are printed with their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "platform/kernel/module.h"
#include "tests/filters/sheet/lotus/agreement.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

struct Format {
    const char* folder;
    const char* module;
    Reader reader;
    double floor;  // the share of cells that agree, at least
};

void PrintTo(const Format& format, std::ostream* os) {
    *os << format.folder;
}

void holdAgreement(const Format& format) {
    std::vector<std::string> files = samplesUnder({format.folder});
    // A release 3 format file (.FM3) lies beside its worksheet; it holds no cells, and the filter refuses it.
    std::erase_if(files, [](const std::string& f) { return f.ends_with(".FM3"); });
    ASSERT_FALSE(files.empty()) << format.folder;
    const Agreement agreement = compareFiles(format.module, files, format.reader);
    std::printf("%s: %zu of %zu cells agree with %s\n", format.folder, agreement.agreeing, agreement.cells,
                format.reader == Reader::Ssconvert ? "ssconvert"
                : format.reader == Reader::Wks2csv ? "wks2csv"
                                                   : "LibreOffice");
    for (const std::string& d : agreement.disagreements) std::printf("  %s\n", d.c_str());
    ASSERT_GT(agreement.cells, 0u);
    EXPECT_GE(static_cast<double>(agreement.agreeing) / static_cast<double>(agreement.cells), format.floor)
        << format.folder;
}

class LotusSamples : public testing::TestWithParam<Format> {};

TEST_P(LotusSamples, CellsAgreeWithAnIndependentReader) {
    VISTREL_REQUIRE_SAMPLES();
    if (!haveReader(GetParam().reader)) {
        if (std::getenv("CI")) FAIL() << "the independent reader is absent under CI";
        GTEST_SKIP() << "skipped: the independent reader (gnumeric, libwps-tools or LibreOffice) is absent";
    }
    holdAgreement(GetParam());
}

// ssconvert moves the cells of a release 4 sheet whose first cell lies past A1 up to A1, so release 4 is held
// against LibreOffice, which keeps them where the file puts them.
INSTANTIATE_TEST_SUITE_P(Formats, LotusSamples,
                         testing::Values(Format{"sheet/lotus-wks", "RF70WKS", Reader::Ssconvert, 1.0},
                                         Format{"sheet/lotus-wk1", "RF70WKS", Reader::Ssconvert, 1.0},
                                         Format{"sheet/quattro-wq1", "RF70WKS", Reader::Wks2csv, 0.998},
                                         Format{"sheet/quattro-wq2", "RF70WKS", Reader::Wks2csv, 0.995},
                                         Format{"sheet/works-sheet", "RF70WKS", Reader::Ssconvert, 1.0},
                                         Format{"sheet/works-database", "RF70WKS", Reader::Wks2csv, 1.0},
                                         Format{"sheet/lotus-wk3", "RF70WK3", Reader::Soffice, 0.994},
                                         Format{"sheet/lotus-wk4", "RF70WK3", Reader::Soffice, 0.965},
                                         Format{"sheet/quattro-pro-wb1", "RF70QPW", Reader::Soffice, 0.957},
                                         Format{"sheet/mac-works-2", "RF70MWKS", Reader::Soffice, 1.0}),
                         [](const testing::TestParamInfo<Format>& param) {
                             std::string name = param.param.folder + 6;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace vistrel::test

namespace vistrel::test {
namespace {

std::string sample(const std::string& relative) {
    return samplesDirectory() + "/" + relative;
}

std::vector<const GridSheet*> cellSheets(const CellGrid& grid) {
    std::vector<const GridSheet*> sheets;
    for (const GridSheet& s : grid.sheets)
        if (s.type == SectionType::Cells) sheets.push_back(&s);
    return sheets;
}

TEST(LotusSampleFacts, WorksStylesGiveBoldUnderlineAndItalic) {
    VISTREL_REQUIRE_SAMPLES();
    const CellGrid grid = readCellGrid("RF70WKS", sample("sheet/works-sheet/lo-Works_Windows.wks"));
    const auto sheets = cellSheets(grid);
    ASSERT_FALSE(sheets.empty());
    const GridSheet& sheet = *sheets[0];
    EXPECT_EQ(sheet.at(1, 0).text, "bold");
    EXPECT_EQ(sheet.at(1, 0).attributes, 1);
    EXPECT_EQ(sheet.at(1, 1).attributes, 4);
    EXPECT_EQ(sheet.at(1, 2).attributes, 2);
}

TEST(LotusSampleFacts, NotebooksAndWorksheetsGiveEachSheetItsSection) {
    VISTREL_REQUIRE_SAMPLES();
    const auto names = [](const CellGrid& grid) {
        std::vector<std::string> out;
        for (const GridSheet* s : cellSheets(grid)) out.push_back(s->name);
        return out;
    };
    const CellGrid notebook = readCellGrid("RF70QPW", sample("sheet/quattro-pro-wb1/lo-QuattroPro.wb1"));
    EXPECT_TRUE(notebook.ended);
    EXPECT_EQ(names(notebook), (std::vector<std::string>{"page1", "Sheet B", "bizarre"}));
    EXPECT_EQ(cellSheets(readCellGrid("RF70WK3", sample("sheet/lotus-wk3/lo-SOLVE.WK3"))).size(), 4u);
    EXPECT_EQ(readCellGrid("RF70WK3", sample("sheet/lotus-wk3/lo-SOLVE.FM3")).openResult, -2);
}

}  // namespace
}  // namespace vistrel::test

namespace vistrel::test {
namespace {

// Damaged files that once broke other readers: each filter of the family refuses them, bails out or reads them
// to their end.
TEST(LotusSampleFacts, HostileFilesEndCleanly) {
    VISTREL_REQUIRE_SAMPLES();
    const std::vector<std::string> files = samplesUnder({"hostile/lotus", "hostile/quattro-pro"});
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        for (const char* module : {"RF70WKS", "RF70WK3", "RF70QPW"}) {
            const CellGrid grid = readCellGrid(module, file);
            EXPECT_TRUE(grid.openResult < 0 || grid.ended || grid.thrown == 2)
                << module << " " << file << ": open " << grid.openResult << ", thrown " << grid.thrown;
        }
    }
}

}  // namespace
}  // namespace vistrel::test

namespace vistrel::test {
namespace {

// Identification gives every Works sheet and database an id that the WKS filter serves, whatever release of
// Works wrote it.
TEST(LotusSampleFacts, WorksFilesAreIdentifiedForTheWksFilter) {
    VISTREL_REQUIRE_SAMPLES();
    using IdFile = int (*)(const char*, WORD*);
    const HINSTANCE fileid = LoadLibrary("KX70FI.DLL");
    const auto identify = ProcAs<IdFile>(GetProcAddress(fileid, "FIIDFILE"));
    ASSERT_NE(identify, nullptr);
    std::vector<WORD> served;
    {
        FilterRun run("RF70WKS", sample("sheet/works-sheet/lo-Works_2.0.wks"));
        served = run.formatIds();
    }
    for (const std::string& file : samplesUnder({"sheet/works-sheet", "sheet/works-database"})) {
        WORD id = 0;
        ASSERT_EQ(identify(file.c_str(), &id), 0) << file;
        EXPECT_NE(std::find(served.begin(), served.end(), id), served.end()) << file << " is identified as " << id;
    }
    FreeLibrary(fileid);
}

}  // namespace
}  // namespace vistrel::test
