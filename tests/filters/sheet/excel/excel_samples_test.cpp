// Every Excel sample read through the chunker, held cell by cell against a second reader of the same file
// (gnumeric's ssconvert, run here): texts exactly, numbers by value. Each version is held at what it reaches, and
// every disagreement is put down to a named cause.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "contracts/filter.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"
#include "tests/support/chunker_run.h"
#include "tests/support/samples.h"
#include "tests/support/vector_image.h"

namespace vistrel::test {
namespace {

namespace fs = std::filesystem;

// A cell as the other reader gives it: a text, or the spelling of a number, boolean or error.
struct TheirCell {
    // Keeps the quoted text "12" apart from the number 12, whose spelling is the same.
    bool text = false;
    std::string value;
};
using TheirCells = std::map<std::pair<std::size_t, std::size_t>, TheirCell>;

struct TheirSheet {
    std::string name;
    TheirCells cells;
};

// The fields of a SYLK record, ";;" standing for a semicolon inside a field.
std::vector<std::string> sylkFields(const std::string& line) {
    // Starts with one empty field, so that back() is valid from the first character on. The line
    // C;Y2;K"a;;b" gives C, Y2 and K"a;b".
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The doubled semicolon has to be tested before the single one, or it would split the
        // field and leave an empty one behind.
        if (line[i] == ';' && i + 1 < line.size() && line[i + 1] == ';') {
            fields.back() += ';';
            ++i;
        } else if (line[i] == ';') {
            fields.emplace_back();
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

// The cells of a SYLK file: C records with their row (Y) and column (X), each kept from the record before when
// absent, and the value (K).
TheirCells parseSylk(std::istream& in) {
    TheirCells cells;
    // These live outside the loop because a record that names only its column stays in the row of
    // an earlier one.
    std::size_t row = 1, column = 1;
    for (std::string line; std::getline(in, line);) {
        // The carriage return has to go first: the closing quote is recognised only as the last
        // character of a field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("C;", 0) != 0) continue;
        // Stays empty for a record without a K field, which then moves the position but stores no
        // cell.
        std::optional<TheirCell> cell;
        for (const std::string& f : sylkFields(line)) {
            if (f.empty()) continue;
            if (f[0] == 'Y') row = std::strtoul(f.c_str() + 1, nullptr, 10);
            if (f[0] == 'X') column = std::strtoul(f.c_str() + 1, nullptr, 10);
            if (f[0] != 'K') continue;
            cell = TheirCell{};
            if (f.size() >= 2 && f[1] == '"') {
                cell->text = true;
                // For K"abc" the size is 6, so three characters are taken from index 2. Without a
                // closing quote the rest of the field is kept.
                cell->value = f.substr(2, f.size() >= 3 && f.back() == '"' ? f.size() - 3 : std::string::npos);
            } else {
                cell->value = f.substr(1);
            }
        }
        // Stored after the whole record is read, since position fields may follow the value. SYLK
        // counts from 1, so Y2 and X3 become {1, 2}; a zero is refused because subtracting from it
        // would wrap round.
        if (cell && row >= 1 && column >= 1) cells[{row - 1, column - 1}] = *cell;
    }
    return cells;
}

// The sheets as ssconvert reads them; none when it cannot be run.
std::optional<std::vector<TheirSheet>> ssconvert(const std::string& path) {
    // The process id keeps test processes that run side by side out of each other's output, and
    // removing the directory first clears what an earlier run with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("vistrel-ssconvert-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command =
        "ssconvert -S -T Gnumeric_sylk:sylk '" + path + "' '" + (dir / "s.%n.%s.slk").string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // Keyed by sheet number, so the sheets come out in workbook order whatever order the directory
    // lists them in; 10 follows 9 here, as it would not among file names.
    std::map<int, TheirSheet> sheets;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();  // s.N.NAME.slk
        const auto dot = name.find('.', 2);
        // Makes sure that ".slk" still follows the second dot, so the subtraction below cannot
        // wrap round.
        if (dot == std::string::npos || name.size() < dot + 5) continue;
        TheirSheet& sheet = sheets[std::atoi(name.c_str() + 2)];
        // In s.0.Sheet1.slk the dot is at 3 and the size is 14, so 14 - 3 - 5 = 6 characters are
        // the name. Dots within a sheet's name stay in it.
        sheet.name = name.substr(dot + 1, name.size() - dot - 5);
        std::ifstream in(entry.path(), std::ios::binary);
        sheet.cells = parseSylk(in);
    }
    fs::remove_all(dir);
    // A failing status is overlooked when some sheets were written. A successful run without
    // sheets gives an empty list, which is not the same as none.
    if (status != 0 && sheets.empty()) return std::nullopt;
    std::vector<TheirSheet> out;
    for (auto& [n, sheet] : sheets) out.push_back(std::move(sheet));
    return out;
}

bool ssconvertPresent() {
    return std::system("command -v ssconvert >/dev/null 2>&1") == 0;
}

bool numbersAgree(double ours, const std::string& theirs) {
    char* end = nullptr;
    const double v = std::strtod(theirs.c_str(), &end);
    // The whole spelling has to be a number, so an error such as #DIV/0! never agrees.
    if (theirs.empty() || end != theirs.c_str() + theirs.size()) return false;
    // The tolerance is relative: around 1000000 a difference of 0.001 passes. The second test lets
    // a vanishingly small value agree with zero, where a relative bound would be too strict.
    return std::fabs(ours - v) <= 1e-9 * std::max(std::fabs(ours), std::fabs(v)) || std::fabs(ours - v) < 1e-300;
}

bool asciiOnly(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

struct Tally {
    // A cell adds either to agree or to one cause. A file the other reader cannot read adds a
    // cause without any cell, so it leaves the share unchanged.
    std::size_t cells = 0, agree = 0;
    std::map<std::string, std::size_t> causes;
    std::vector<std::string> examples;
};

// Why a cell disagrees, named; empty when it agrees.
std::string disagreement(const GridCell& ours, const TheirCell* theirs) {
    if (ours.blank()) return theirs ? "a cell the filter leaves empty" : "";
    if (!theirs)
        return ours.isText() ? "a text the other reader leaves empty" : "a value the other reader leaves empty";
    if (ours.isText()) {
        if (theirs->text && ours.utf8() == theirs->value) return "";
        if (!asciiOnly(ours.text)) return "text outside ASCII (the file's code page is not honoured)";
        // Ours "a\nb" against theirs "a" falls here: their text has to be the beginning of ours.
        if (theirs->text && ours.text.find('\n') != std::string::npos && ours.text.rfind(theirs->value, 0) == 0)
            return "a text with a line break, which the other reader's SYLK ends there";
        if (!theirs->text && theirs->value == "#NAME?")
            return "a formula's stored text result, which the other reader computes again as #NAME?";
        return theirs->text ? "another text" : "a text where the other reader has a value";
    }
    if (theirs->text) return "a value where the other reader has a text";
    const std::optional<double> number = ours.number();
    switch (ours.storage()) {
        case StorageType::Error:
            // Any error spelling agrees with any error of ours; which error it is does not count.
            return !theirs->value.empty() && theirs->value[0] == '#' ? ""
                                                                     : "an error where the other reader has a value";
        case StorageType::Unsigned:
            // Booleans arrive as unsigned numbers with display type 8, while the other reader
            // spells them out. Other unsigned values fall through to the comparison of numbers.
            if (ours.data.displayType == 8) {
                const bool value = number && *number != 0;
                return theirs->value == (value ? "TRUE" : "FALSE") ? "" : "another boolean";
            }
            [[fallthrough]];
        default:
            return number && numbersAgree(*number, theirs->value) ? "" : "another number";
    }
}

void compareSheet(const GridSheet& ours, const TheirCells& theirs, const std::string& where, Tally& tally) {
    const auto note = [&](std::size_t r, std::size_t c, const GridCell& cell, const TheirCell* their) {
        ++tally.cells;
        const std::string why = disagreement(cell, their);
        if (why.empty()) {
            ++tally.agree;
            return;
        }
        ++tally.causes[why];
        if (tally.examples.size() < 400)
            tally.examples.push_back(where + " " + std::to_string(r) + "," + std::to_string(c) + ": " + why +
                                     ": ours " + describe(cell) + ", theirs '" + (their ? their->value : "") + "'");
    };
    for (std::size_t r = 0; r < ours.rows.size(); ++r) {
        for (std::size_t c = 0; c < ours.rows[r].size(); ++c) {
            const auto their = theirs.find({r, c});
            const GridCell& cell = ours.rows[r][c];
            // Positions empty on both sides are not counted, so large blank areas cannot raise the
            // share.
            if (!cell.blank() || their != theirs.end())
                note(r, c, cell, their == theirs.end() ? nullptr : &their->second);
        }
    }
    for (const auto& [at, their] : theirs) {
        // Takes up only their cells beyond our grid, since those within it were met above and
        // would count twice. The row is tested first because its length can be read only if it
        // exists.
        if (at.first >= ours.rows.size() || at.second >= ours.rows[at.first].size())
            note(at.first, at.second, GridCell{}, &their);
    }
}

void compareFile(const std::string& path, WORD formatId, Tally& tally) {
    const CellGrid grid = readCellGrid("RF70XL5", path, formatId);
    const auto theirs = ssconvert(path);
    const std::string name = fs::path(path).filename().string();
    if (!theirs) {
        ++tally.causes["the other reader cannot read the file"];
        return;
    }
    std::vector<const TheirSheet*> shown;
    for (const TheirSheet& sheet : *theirs)
        if (!sheet.cells.empty()) shown.push_back(&sheet);
    // An open that reports an empty file is accepted only when the other reader finds no cells
    // either.
    if (grid.openResult == static_cast<SHORT>(OpenResult::Empty) && shown.empty()) return;  // no sheet has cells
    std::vector<const GridSheet*> ours;
    // Sections of other types, such as a chart's drawing, have no counterpart in the other
    // reader's sheets and are left out.
    for (const GridSheet& sheet : grid.sheets)
        if (sheet.type == SectionType::Cells) ours.push_back(&sheet);
    EXPECT_GE(grid.openResult, 0) << name;
    EXPECT_TRUE(grid.ended) << name;
    EXPECT_EQ(grid.thrown, -1) << name;
    for (const std::string& fault : grid.faults) ADD_FAILURE() << name << ": " << fault;
    std::vector<bool> taken(shown.size(), false);
    for (const GridSheet* sheet : ours) {
        std::size_t match = shown.size();
        // A sheet is paired by name first, and by the first one not yet taken if no name fits. The
        // name is wrapped in a GridCell to turn it into UTF-8, as the other reader writes it.
        for (std::size_t k = 0; k < shown.size() && match == shown.size(); ++k)
            if (!taken[k] && shown[k]->name == GridCell{GridCell::Kind::Text, sheet->name}.utf8()) match = k;
        for (std::size_t k = 0; k < shown.size() && match == shown.size(); ++k)
            if (!taken[k]) match = k;
        if (match == shown.size()) {
            // With nothing left to pair it with, the sheet is held against no cells, so its filled
            // cells count as disagreements rather than dropping out.
            compareSheet(*sheet, {}, name + " [" + sheet->name + "]", tally);
            continue;
        }
        taken[match] = true;
        compareSheet(*sheet, shown[match]->cells, name + " [" + sheet->name + "]", tally);
    }
    for (std::size_t k = 0; k < shown.size(); ++k)
        if (!taken[k]) compareSheet(GridSheet{}, shown[k]->cells, name + " [" + shown[k]->name + "]", tally);
}

struct Version {
    const char* folder;
    WORD formatId;
    double least;  // the share of cells that agree, as measured
};

void PrintTo(const Version& v, std::ostream* out) {
    *out << v.folder;
}

class ExcelSamples : public ::testing::TestWithParam<Version> {};

TEST_P(ExcelSamples, AgreeWithAnotherReader) {
    VISTREL_REQUIRE_SAMPLES();
    if (!ssconvertPresent()) {
        if (std::getenv("CI")) FAIL() << "ssconvert is absent under CI (scripts/deps test installs gnumeric)";
        GTEST_SKIP() << "skipped: ssconvert is absent";
    }
    const Version& v = GetParam();
    Tally tally;
    // The closing slash keeps the prefix to this one folder.
    for (const std::string& path : samplesUnder({std::string(v.folder) + "/"})) compareFile(path, v.formatId, tally);
    // A version without any compared cell gets 1.0 and passes, which also avoids dividing by zero.
    const double share = tally.cells ? double(tally.agree) / double(tally.cells) : 1.0;
    std::printf("%s: %zu of %zu cells agree (%.4f)\n", v.folder, tally.agree, tally.cells, share);
    for (const auto& [cause, count] : tally.causes) std::printf("  %zu: %s\n", count, cause.c_str());
    if (std::getenv("VISTREL_SHOW_DISAGREEMENTS"))
        for (const std::string& e : tally.examples) std::printf("    %s\n", e.c_str());
    EXPECT_GE(share, v.least);
}

const Version kVersions[] = {
    {"sheet/excel-2", 1405, 0.996},
    {"sheet/excel-3", 1415, 1.0},
    {"sheet/excel-4", 1419, 0.991},
    {"sheet/excel-5", 1424, 0.988},
};

// Character 12 of "sheet/excel-2" is the version digit, giving the name Excel2; GoogleTest would
// not accept the slash or the hyphen. Folder names have to keep this shape.
INSTANTIATE_TEST_SUITE_P(Versions, ExcelSamples, ::testing::ValuesIn(kVersions),
                         [](const auto& param) { return std::string("Excel") + param.param.folder[12]; });

// Facts of particular samples that the comparison does not show.
TEST(ExcelSampleFacts, WideSheetsAreCutIntoColumnGroupsAnd1904WorkbooksCountFrom1904) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string root = samplesDirectory() + "/sheet/";
    const CellGrid wide = readCellGrid("RF70XL5", root + "excel-2/abbrevia-kennedy.xls", 1405);
    ASSERT_EQ(wide.sheets.size(), 1u);
    EXPECT_EQ(wide.sheets[0].columns.size(), 228u);
    // A column group comes in many chunks, so the set counts the distinct first columns: 228
    // columns in 10 groups.
    std::set<WORD> groups;
    for (const CellChunkFields& c : wide.sheets[0].chunkCells) groups.insert(c.firstColumn);
    EXPECT_EQ(groups.size(), 10u);
    const CellGrid dates = readCellGrid("RF70XL5", root + "excel-5/spreadsheet-parseexcel-Test1904_95.xls", 1424);
    ASSERT_FALSE(dates.sheets.empty());
    // This is the Julian day number of 1 January 1904.
    EXPECT_EQ(dates.sheets[0].dateBase, 2416481u);
    EXPECT_EQ(dates.sheets[0].dateFlags, 0);
}

// The chart embedded in the sheet follows the sheet's cells as a drawing of its own: two series, the first as
// green columns (its colour in the file), the second as a line.
TEST(ExcelSampleFacts, AnEmbeddedChartIsADrawingAfterItsSheet) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string path = samplesDirectory() + "/sheet/excel-5/lo-chartx.xls";
    ChunkerRun run("RF70XL5", path, 1424);
    ASSERT_TRUE(run.ready());
    ASSERT_TRUE(run.readAll());
    ASSERT_EQ(run.sections(), 2u);
    EXPECT_EQ(run.section(0).type, SectionType::Cells);
    EXPECT_EQ(run.section(1).type, SectionType::Vector);
    EXPECT_STREQ(run.section(1).name, "Chart Obj 1");
    const std::optional<RgbImage> image = drawSection(vectorEngine(), run.block(), 1424, 1, 640);
    ASSERT_TRUE(image);
    // Setting the variable to a path saves the drawn chart there, to be looked at by eye.
    if (const char* out = std::getenv("VISTREL_CHART_PNG")) std::ofstream(out, std::ios::binary) << encodePng(*image);
    std::size_t green = 0;
    // A pixel takes three bytes, so the bound k + 2 keeps the last read within the image.
    for (std::size_t k = 0; k + 2 < image->rgb.size(); k += 3)
        if (image->rgb[k] == 0x33 && image->rgb[k + 1] == 0x99 && image->rgb[k + 2] == 0x33) ++green;
    // More than one pixel in fifty has to be exactly this green; in a picture of 640 by 480 that
    // would be over 6144.
    EXPECT_GT(green, image->rgb.size() / 3 / 50);  // four columns of a visible size
}

}  // namespace
}  // namespace vistrel::test
