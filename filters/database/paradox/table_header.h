// The header of a Paradox table file.
//
//     offset 0   u16  record size        offset 2  u16  header size (block 1 starts there)
//     offset 5   u8   block size in KB   offset 6  u32  record count
//     offset 33  u16  field count        offset 57 u8   version: 9 has the newer layout, any other the older
//     offset 37 (older) or 92 (newer)    u32  non-zero when the table is encrypted
//     offset 88 (older) or 120 (newer)   per field its type code and size in bytes
//
// After the descriptors stand a reference to the table name and one per field (addresses from the program's
// memory), then the table name and the field names, each ended by a 0.
#pragma once

#include <string>
#include <vector>

#include "filters/frame/input.h"

namespace vistrel::database::paradox {

enum class FieldType : BYTE {
    Alpha = 1,
    Date = 2,
    Short = 3,
    Currency = 5,
    Number = 6,
    Memo = 12,
    Blob = 13,
    FormattedMemo = 14,
    Ole = 15,
    Graphic = 16,
};

struct FieldDescriptor {
    FieldType type;
    std::size_t size = 0;
    std::string name;
    bool isMemo() const { return type == FieldType::Memo || type == FieldType::FormattedMemo; }
};

struct TableHeader {
    long recordSize = 0;
    long headerSize = 0;
    long blockSize = 0;
    DWORD records = 0;
    bool encrypted = false;
    long firstNamePosition = 0;
    std::vector<FieldDescriptor> fields;
    bool hasMemos() const;
};

// Reads the header and the field names; false when it cannot describe a table.
bool readTableHeader(frame::Input& in, TableHeader& header);

}  // namespace vistrel::database::paradox
