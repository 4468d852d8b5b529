// The schema file of an R:Base database: the file whose name has the digit 1 where the rows file has 2.
//
//     block 0        u16 at 6 the settings block; u16 at 14 and 16 the table and column catalogs' positions + 1;
//                    u16 at 50 the number of table catalog entries
//     settings       the date picture (29 characters at 27), date choices at 57, 59 and 61, the time picture (19
//                    characters at 63), the currency details at 99
//     table catalog  42-byte entries: name (8 characters), u16 at 26 the column count, s16 at 28 the row count (-1:
//                    no table), u32 at 32 the first row, u16 at 40 the first column entry (from 1)
//     column catalog 18-byte entries: name (8 characters), s16 at 10 the type, u16 at 12 the length
#pragma once

#include <optional>
#include <string>

#include "filters/frame/companion.h"

namespace vistrel::database::rbase {

enum class ColumnType : WORD {
    Integer = 1,
    Real = 2,
    Text = 3,
    Date = 4,
    Time = 5,
    Currency = 6,
    Double = 7,
    Note = 8
};

inline constexpr std::size_t kNameLength = 8;
inline constexpr std::size_t kMostColumns = 1000;

struct Column {
    char name[kNameLength + 1];
    ColumnType type;
    WORD length;  // for text, rounded up to even
};

// What a table's records need, kept with its section.
struct TableColumns {
    WORD table = 0;  // its catalog index
    WORD count = 0;
    SHORT rows = 0;
    DWORD firstRow = 0;
    char name[kNameLength + 1] = {};
    Column columns[kMostColumns] = {};
};

struct Settings {
    std::size_t dateWidth = 15;
    std::size_t timeWidth = 12;
    DWORD dateFlags = 0;
    WORD dateDetails = 0;
    BYTE currencyDetails = 0;
};

class Schema {
public:
    explicit Schema(frame::Companion file) : file_(std::move(file)) {}
    // Reads block 0 and the settings; false when the file does not hold them.
    bool readHeader();
    const Settings& settings() const { return settings_; }
    // The first user table from the catalog index on, or nothing when the catalog has no more.
    std::optional<TableColumns> loadTable(WORD from);

private:
    bool block(long position, BYTE (&bytes)[512]);

    frame::Companion file_;
    long tables_ = 0, columns_ = 0;
    WORD entries_ = 0;
    Settings settings_;
};

}  // namespace vistrel::database::rbase
