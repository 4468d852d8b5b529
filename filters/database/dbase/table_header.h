// The header of a dBase table: the record count and sizes, then one 32-byte descriptor per field.
//
//     offset 4   u32  records            offset 8   u16  header size     offset 10  u16  record size
//     32 + 32k        descriptor k: name (11 bytes, NUL-ended unless it fills them), type letter at 11,
//                     length at 16, decimal count at 17
//
// Records follow the header, each a deletion flag ('*' for a deleted record) and the values in descriptor
// order, each its length in bytes.
#pragma once

#include <string>
#include <vector>

#include "filters/frame/input.h"

namespace vistrel::database::dbase {

enum class FieldType : char { Character = 'C', Numeric = 'N', Float = 'F', Date = 'D', Memo = 'M' };

struct FieldDescriptor {
    std::string name;
    std::size_t nameBytes = 0;  // read, the ending 0 counted, at most 11
    char type = 0;
    std::size_t length = 0;  // in the record
};

struct TableHeader {
    DWORD records = 0;
    long headerSize = 0;
    long recordSize = 0;
    std::vector<FieldDescriptor> fields;
};

// Reads the header; false when its sizes cannot describe a table.
bool readTableHeader(frame::Input& in, TableHeader& header);

}  // namespace vistrel::database::dbase
