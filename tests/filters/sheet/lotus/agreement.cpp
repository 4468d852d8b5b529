// Comparing cell grids with ssconvert's export.
#include "tests/filters/sheet/lotus/agreement.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "filters/sheet/common/cells.h"

namespace vistrel::test {
namespace {

// One CSV record per line with RFC 4180 quoting; quoted fields may hold line ends.
CsvSheet parseCsv(const std::string& text) {
    // Starts with one open record, so rows.back() is valid throughout the loop.
    CsvSheet rows(1);
    std::string field;
    bool quoted = false, fieldStarted = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote: "a""b" gives a"b. This test must
            // come before the one for a closing quote, and the second character is skipped.
            if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
                field += '"';
                ++k;
            } else if (c == '"') {
                // fieldStarted stays true, so a further quote in the same field is taken as an
                // ordinary character and does not open quoting again.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && !fieldStarted) {
            // Marks the field as started even if nothing follows, so that a quoted empty field at
            // the end of the text is still added below.
            quoted = fieldStarted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
            fieldStarted = false;
        } else if (c == '\n') {
            rows.back().push_back(field);
            field.clear();
            fieldStarted = false;
            // Each line end opens the next record at once. An empty line therefore becomes a
            // record with one empty field, and the record opened by the last line end is dropped
            // after the loop.
            rows.emplace_back();
        } else if (c != '\r') {
            field += c;
            fieldStarted = true;
        }
    }
    // Adds the last field when the text has no final line end. For "a," the record already holds
    // "a", so the empty field after the comma is added too.
    if (fieldStarted || !rows.back().empty()) rows.back().push_back(field);
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// A file that can't be opened gives an empty string, which parseCsv() turns into a sheet without
// rows.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Row and column count from 0; the row is raised by one for the name people see.
std::string place(std::size_t row, std::size_t column) {
    return sheet::columnLetters(static_cast<unsigned>(column)) + std::to_string(row + 1);
}

std::optional<long double> parseNumber(const std::string& field) {
    // strtold would take nothing from an empty string and stop at its end, which the test below
    // would accept as 0.
    if (field.empty()) return std::nullopt;
    char* end = nullptr;
    const long double v = std::strtold(field.c_str(), &end);
    // The number must fill the whole field: "12 kg" is no number. "nan" and "inf" do pass, as
    // strtold reads them.
    if (end != field.c_str() + field.size()) return std::nullopt;
    return v;
}

// Days from 30 December 1899 to a date, by the civil calendar.
long daySerial(long year, long month, long day) {
    // Counts years from March, so that a leap day is the last day of its year: January and
    // February belong to the year before. The day that counts as zero doesn't matter, as only a
    // difference is used.
    const auto days = [](long y, long m, long d) {
        y -= m <= 2;
        // Rounds down for negative years too, which plain division would not.
        const long era = (y >= 0 ? y : y - 399) / 400;
        const long yoe = y - era * 400;
        // Days before the month, counted from March: for April (153 * 1 + 2) / 5 = 31.
        const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    // 1 January 1900 gives 2, and 1 January 2000 gives 36526.
    return days(year, month, day) - days(1899, 12, 30);
}

// A value as a formatting reader shows it: a number to its digits, a percentage, a date (mm/dd/yy) or a time
// (hh:mm:ss), with the tolerance its text allows.
struct Shown {
    // Days for a date, a fraction of a day for a time, and the number itself otherwise; the
    // tolerance is in the same unit.
    long double value = 0;
    long double tolerance = 0;
    bool dateOnly = false;  // compared by its day
    bool anyCentury = false;
};
// Tries a date, then a time, then a number. The field is taken by value because the percent sign
// and the commas are removed from it.
std::optional<Shown> parseShown(std::string field) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char extra = 0;
    // The extra character at the end is there to fail: if anything follows the year, four items
    // are read and the field is no date.
    if (std::sscanf(field.c_str(), "%d/%d/%d%c", &month, &day, &year, &extra) == 3) {
        if (year >= 100) return Shown{static_cast<long double>(daySerial(year, month, day)), 0.5L, true};
        // A two-digit year names its century by the value it is held against.
        return Shown{static_cast<long double>(daySerial(1900 + year, month, day)), 0.5L, true, true};
    }
    char half[3] = {};
    const int times = std::sscanf(field.c_str(), "%d:%d:%d %2s%c", &hour, &minute, &second, half, &extra);
    // Three items are a 24-hour time; a fourth must be AM or PM, and a fifth means trailing text.
    if (times == 3 || (times == 4 && (std::strcmp(half, "AM") == 0 || std::strcmp(half, "PM") == 0))) {
        // The remainder makes 12 AM hour 0 and 12 PM hour 12; 1 PM becomes 13.
        if (times == 4) hour = hour % 12 + (half[0] == 'P' ? 12 : 0);
        // 06:00:00 gives 21600 / 86400 = 0.25. The 0.6 seconds leave room for a time rounded to
        // the nearest second.
        return Shown{(hour * 3600 + minute * 60 + second) / 86400.0L, 0.6L / 86400, false};
    }
    long double scale = 1;
    // 12.5% becomes 0.125, and its tolerance is scaled alike: half of the last digit shown,
    // 0.0005.
    if (!field.empty() && field.back() == '%') {
        field.pop_back();
        scale = 0.01L;
    }
    // Commas group thousands: 1,234.5 is read as 1234.5.
    std::erase(field, ',');
    const auto v = parseNumber(field);
    if (!v) return std::nullopt;
    const auto point = field.find('.');
    const auto exponent = field.find_first_of("eE");
    std::size_t places = 0;
    // Digits between the point and the exponent, or the end: 1.25E+03 has two. That gives a
    // tolerance of 0.005, which the exponent then raises to 5 around 1250.
    if (point != std::string::npos) places = (exponent == std::string::npos ? field.size() : exponent) - point - 1;
    long double tolerance = 0.5L * std::pow(10.0L, -static_cast<long double>(places)) * scale;
    if (exponent != std::string::npos)
        tolerance *= std::pow(10.0L, std::strtold(field.c_str() + exponent + 1, nullptr));
    // The small extra keeps a value exactly halfway between two shown numbers from failing by
    // rounding, such as 0.125 shown as 0.13.
    return Shown{*v * scale, tolerance * 1.0001L, false};
}

bool sameNumber(long double a, long double b) {
    // The tolerance follows the larger of the two: near 1,000,000 it is 0.001. The fixed limit of
    // 1e-12 below serves values near zero. A NaN agrees with nothing, as its comparisons are
    // false.
    const long double scale = std::max<long double>({1e-300L, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1e-9L * scale || std::fabs(a - b) < 1e-12L;
}

}  // namespace

bool haveReader(Reader reader) {
    switch (reader) {
        case Reader::Ssconvert:
            return std::system("command -v ssconvert >/dev/null 2>&1") == 0;
        case Reader::Wks2csv:
            return std::system("command -v wks2csv >/dev/null 2>&1") == 0;
        case Reader::Soffice:
            return std::system("command -v soffice >/dev/null 2>&1") == 0;
    }
    return false;
}

namespace {

// LibreOffice writes each sheet to a file of its own and names them, in order, on its output.
std::vector<CsvSheet> sofficeSheets(const std::filesystem::path& folder, const std::string& path) {
    const std::string log = (folder / "soffice.log").string();
    // The profile lies in the temporary folder, so the run neither uses nor waits for the user's
    // own LibreOffice profile.
    const std::string command = "soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                                " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,"
                                "true,false,false,false,-1' --outdir '" +
                                folder.string() + "' '" + path + "' >'" + log + "' 2>&1";
    std::vector<CsvSheet> sheets;
    // An empty list stands for failure here; readerSheets() turns it into no value.
    if (std::system(command.c_str()) != 0) return sheets;
    std::istringstream lines(readFile(log));
    for (std::string line; std::getline(lines, line);) {
        // The path is what follows the four characters of the arrow. Lines come in sheet order,
        // which keeps the sheets in order too.
        const auto arrow = line.find(" -> ");
        if (line.rfind("Writing sheet ", 0) == 0 && arrow != std::string::npos)
            sheets.push_back(parseCsv(readFile(line.substr(arrow + 4))));
    }
    return sheets;
}

}  // namespace

std::optional<std::vector<CsvSheet>> readerSheets(Reader reader, const std::string& path) {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so it needs a string it can write to. An empty TMPDIR
    // counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/sheet-agreement-XXXXXX";
    const char* dir = mkdtemp(pattern.data());
    if (!dir) return std::nullopt;
    const std::filesystem::path folder(dir);
    const std::string out = (folder / "sheet.csv").string();
    // ssconvert with -S adds .0, .1 and so on to the output name, one file a sheet. wks2csv is
    // given the name ending in .0, so one loop reads the output of both.
    const std::string command =
        reader == Reader::Ssconvert
            ? "ssconvert --export-type=Gnumeric_stf:stf_assistant -O 'format=raw' -S '" + path + "' '" + out + "'"
            : "wks2csv -o '" + out + ".0' '" + path + "'";
    std::optional<std::vector<CsvSheet>> sheets;
    if (reader == Reader::Soffice) {
        sheets = sofficeSheets(folder, path);
        if (sheets->empty()) sheets.reset();
    } else if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) {
        sheets.emplace();
        // Stops at the first number without a file.
        for (int k = 0; std::filesystem::exists(folder / ("sheet.csv." + std::to_string(k))); ++k) {
            CsvSheet sheet = parseCsv(readFile(folder / ("sheet.csv." + std::to_string(k))));
            if (reader == Reader::Wks2csv && !sheet.empty()) sheet.erase(sheet.begin());  // its Col1, Col2, ... line
            sheets->push_back(std::move(sheet));
        }
    }
    // The sheets are in memory by now, so the folder can go whether the reader succeeded or not.
    std::filesystem::remove_all(folder);
    return sheets;
}

void Agreement::add(const Agreement& other) {
    cells += other.cells;
    agreeing += other.agreeing;
    disagreements.insert(disagreements.end(), other.disagreements.begin(), other.disagreements.end());
}

std::optional<long double> cellValue(const GridCell& cell) {
    if (cell.isData() && cell.data.storage == StorageType::Extended) {
        // Sign, 15 bits of exponent and a 64-bit mantissa whose integer bit is explicit; an unnormal (integer
        // bit clear) counts by its bits, as the engine takes it.
        std::uint64_t mantissa = 0;
        std::memcpy(&mantissa, cell.data.value, sizeof mantissa);
        const unsigned signAndExponent = cell.data.value[8] | (cell.data.value[9] << 8);
        const int exponent = static_cast<int>(signAndExponent & 0x7FFF);
        // The mantissa is taken as a whole number, hence the 63 taken off the exponent: 1.0 is
        // stored as 2^63 with exponent 16383, and 2^63 * 2^-63 is 1.
        const long double v = std::ldexp(static_cast<long double>(mantissa), exponent - 16383 - 63);
        return signAndExponent & 0x8000 ? -v : v;
    }
    if (const auto v = cell.number()) return *v;
    return std::nullopt;
}

// Brings our value to the form the reader shows before comparing: the same day 0 for dates, and
// without the part that the text leaves out.
bool agreesShown(const GridSheet& sheet, const GridCell& cell, long double ours, const std::string& field) {
    const auto shown = parseShown(field);
    if (!shown) return false;
    if (shown->dateOnly) {
        // Days from the sheet's day 0 as days from 30 December 1899.
        ours += static_cast<long double>(static_cast<long>(sheet.dateBase) - 2415019);
        // Takes out the 29 February 1900 that such a count includes and the calendar lacks. With
        // base 2415020, day 61 becomes 62 above and 61 here, which is 1 March 1900.
        if ((sheet.dateFlags & 1) && ours > 61) ours -= 1;
    }
    const auto display = static_cast<sheet::DisplayType>(cell.data.displayType);
    // Text in a time format shows no day, so 36526.25 is compared as 0.25.
    if (display == sheet::DisplayType::Time) ours -= std::floor(ours);
    if (shown->dateOnly) ours = std::floor(ours);
    // A two-digit year was read as 19yy; the value may also lie 36525 days later, as 6 May 2010
    // does after 6 May 1910.
    if (shown->anyCentury && std::fabs(ours - shown->value - 36525) <= shown->tolerance) return true;
    return std::fabs(ours - shown->value) <= shown->tolerance || sameNumber(ours, shown->value);
}

Agreement compareSheet(const std::string& label, const GridSheet& ours, const CsvSheet& theirs, Reader reader) {
    Agreement result;
    // The larger extent on both axes, so that a cell which just one side has is also counted.
    const std::size_t rows = std::max(ours.rows.size(), theirs.size());
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t columns =
            std::max(r < ours.rows.size() ? ours.rows[r].size() : 0, r < theirs.size() ? theirs[r].size() : 0);
        for (std::size_t c = 0; c < columns; ++c) {
            // at() is asked for places past our own rows and columns too, where just the reader
            // has a field.
            const GridCell& cell = ours.at(r, c);
            const std::string field = r < theirs.size() && c < theirs[r].size() ? theirs[r][c] : std::string();
            if (cell.blank() && field.empty()) continue;
            ++result.cells;
            bool agree = false;
            // The order matters: errors and booleans are data cells as well, and must be taken out
            // before the comparison by number.
            if (cell.isText()) {
                agree = cell.utf8() == field;
            } else if (cell.isData() && cell.data.storage == StorageType::Error) {
                agree = !field.empty() && (field[0] == '#' || field == "nan");  // libwps shows errors as nan
            } else if (cell.isData() && cell.data.displayType == static_cast<WORD>(sheet::DisplayType::Boolean)) {
                const auto v = cellValue(cell);
                agree = v && (field == (*v != 0 ? "TRUE" : "FALSE") || field == (*v != 0 ? "true" : "false"));
            } else if (const auto v = cellValue(cell)) {
                // ssconvert gives stored values, which must parse as a whole and match closely;
                // the other readers give formatted text.
                const auto theirsValue = parseNumber(field);
                agree = reader != Reader::Ssconvert ? agreesShown(ours, cell, *v, field)
                                                    : theirsValue && sameNumber(*v, *theirsValue);
            }
            if (agree) {
                ++result.agreeing;
            } else {
                std::string ourValue;
                if (cell.isData() && cell.data.storage == StorageType::Extended) {
                    char text[48];
                    // The value is there to be taken: cellValue() returns a number for each cell
                    // stored as Extended.
                    std::snprintf(text, sizeof text, " value=%.15Lg", *cellValue(cell));
                    ourValue = text;
                }
                result.disagreements.push_back(label + "!" + place(r, c) + ": ours " + describe(cell) + ourValue +
                                               ", theirs '" + field + "'");
            }
        }
    }
    return result;
}

Agreement compareFiles(const std::string& module, const std::vector<std::string>& paths, Reader reader) {
    Agreement total;
    for (const std::string& path : paths) {
        const std::string name = std::filesystem::path(path).filename().string();
        const CellGrid grid = readCellGrid(module, path);
        const auto theirs = readerSheets(reader, path);
        // These point into grid, which lives until the end of this turn of the loop.
        std::vector<const GridSheet*> sheets;
        for (const GridSheet& s : grid.sheets)
            if (s.type == SectionType::Cells) sheets.push_back(&s);
        // A file that fails on either side counts as one cell that does not agree, so it shows in
        // the totals and can't pass as an empty comparison.
        if (!theirs || grid.openResult < 0 || !grid.faults.empty()) {
            total.disagreements.push_back(name + ": open " + std::to_string(grid.openResult) +
                                          (theirs ? "" : ", the reader failed"));
            ++total.cells;
            continue;
        }
        // wks2csv gives the first sheet alone.
        const std::size_t compared = reader == Reader::Wks2csv ? std::min<std::size_t>(1, sheets.size())
                                                               : std::max(sheets.size(), theirs->size());
        for (std::size_t k = 0; k < compared; ++k) {
            // Stand in for a sheet that one side lacks; each cell that the other side has there
            // then becomes a disagreement.
            static const GridSheet kNoSheet;
            static const CsvSheet kNoCsv;
            const GridSheet& ours = k < sheets.size() ? *sheets[k] : kNoSheet;
            const CsvSheet& csv = k < theirs->size() ? (*theirs)[k] : kNoCsv;
            total.add(
                compareSheet(name + " " + (ours.name.empty() ? std::to_string(k) : ours.name), ours, csv, reader));
        }
    }
    return total;
}

}  // namespace vistrel::test
