// A sheet read through the chunker held against an independent reader of the same file, run at test time.
// Texts must be equal, numbers equal within 1e-9 of their size (or to the digits a formatting reader shows),
// error cells an error text; every other pair that is not empty on both sides is a disagreement, kept with its
// place for the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/cell_grid.h"

namespace vistrel::test {

using CsvSheet = std::vector<std::vector<std::string>>;

// The independent readers: gnumeric's ssconvert exports raw values (numbers as stored, dates as serials);
// libwps's wks2csv exports the first sheet's values as its formats show them, so its numbers are compared to
// the digits it shows, its dates and times by their serial; LibreOffice's headless CSV export gives every
// sheet as shown, compared alike.
enum class Reader { Ssconvert, Wks2csv, Soffice };

// Whether the reader can be run here.
bool haveReader(Reader reader);
// Every sheet of the file as the reader gives it, in order; none when it fails.
std::optional<std::vector<CsvSheet>> readerSheets(Reader reader, const std::string& path);

struct Agreement {
    std::size_t cells = 0;  // places where either reader has something
    std::size_t agreeing = 0;
    std::vector<std::string> disagreements;  // "file sheet!A1: ours ..., theirs ..."
    void add(const Agreement& other);
};

// The value of a data cell as a number, 80-bit reals included.
std::optional<long double> cellValue(const GridCell& cell);

Agreement compareSheet(const std::string& label, const GridSheet& ours, const CsvSheet& theirs, Reader reader);

// Reads each file with the module and compares its sheets with the reader's, sheet by sheet in order (with
// wks2csv, the first sheet).
Agreement compareFiles(const std::string& module, const std::vector<std::string>& paths, Reader reader);

}  // namespace vistrel::test
