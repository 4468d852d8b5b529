// Reads a filter's field sections through the real chunker into tables of named, typed values, so that a test
// can compare them, record by record, with another reader of the same file.
#pragma once

#include <string>
#include <vector>

#include "contracts/stream_output.h"

namespace vistrel::test {

// An 80-bit extended real (little-endian, as a chunk holds it) as a double. The mantissa is taken as it stands,
// so a value whose integer bit is clear (as Macintosh programs stored some) keeps its worth.
double extendedToDouble(const BYTE* bytes);

// One value as a chunk holds it.
struct FieldValue {
    bool empty = true;
    StorageType storage = StorageType::Empty;
    std::string text;          // texts, in ANSI as the chunk holds them
    double number = 0;         // numbers of every storage type but packed decimal
    std::vector<BYTE> raw;     // the value's bytes
    std::string utf8() const;  // a text in UTF-8
    bool operator==(const FieldValue&) const = default;
};

struct FieldTable {
    std::string name;
    std::vector<FieldInfo> fields;
    DWORD dateBase = 0;
    WORD dateFlags = 0;
    std::vector<std::vector<FieldValue>> records;
    // The index of the field of that name, or -1.
    int field(const std::string& name) const;
};

struct FieldTables {
    bool opened = false;
    SHORT openResult = 0;
    int thrown = -1;         // the code a read-ahead or a re-make threw, or -1
    bool remadeSame = true;  // every chunk made again after a flush held the same values
    std::vector<FieldTable> tables;
};

// Reads the file to its end, then flushes every chunk and reads the tables from chunks made again, in reverse
// order, so that what is compared has been through a re-make.
FieldTables readFieldTables(const std::string& module, const std::string& path, WORD formatId = 0);

}  // namespace vistrel::test
