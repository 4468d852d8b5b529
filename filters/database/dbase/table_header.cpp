// The table header and its field descriptors.
#include "filters/database/dbase/table_header.h"

#include <array>
#include <cstring>

namespace vistrel::database::dbase {
namespace {

constexpr long kDescriptorSize = 32;
constexpr long kNameBytes = 11;
constexpr long kLargestSize = 0x7FFF;  // header and record sizes are signed 16-bit values

// The descriptor's bytes; those the file does not hold read as 0xFF, as a read past its end gives.
std::array<BYTE, kDescriptorSize> descriptorBytes(frame::Input& in, long offset) {
    std::array<BYTE, kDescriptorSize> bytes;
    bytes.fill(0xFF);
    in.readAt(offset, bytes);
    return bytes;
}

FieldDescriptor descriptor(const std::array<BYTE, kDescriptorSize>& bytes, bool wide) {
    FieldDescriptor f;
    while (f.nameBytes < kNameBytes) {
        const BYTE b = bytes[f.nameBytes++];
        if (b == 0) break;
        f.name += static_cast<char>(b);
    }
    f.type = static_cast<char>(bytes[11]);
    f.length = bytes[16];
    if (wide && f.type == static_cast<char>(FieldType::Character)) f.length += std::size_t{bytes[17]} << 8;
    return f;
}

std::size_t lengths(const std::vector<FieldDescriptor>& fields) {
    std::size_t sum = 0;
    for (const FieldDescriptor& f : fields) sum += f.length;
    return sum;
}

}  // namespace

bool readTableHeader(frame::Input& in, TableHeader& header) {
    in.seek(4);
    header.records = in.u32le();
    header.headerSize = in.u16le();
    header.recordSize = in.u16le();
    if (header.headerSize > kLargestSize || header.recordSize > kLargestSize || header.recordSize < 1) return false;
    const long count = header.headerSize / kDescriptorSize - 1;
    std::vector<std::array<BYTE, kDescriptorSize>> raw;
    for (long k = 0; k < count; ++k) raw.push_back(descriptorBytes(in, kDescriptorSize * (k + 1)));
    const auto take = [&](bool wide) {
        header.fields.clear();
        for (const auto& bytes : raw) header.fields.push_back(descriptor(bytes, wide));
        return lengths(header.fields) + 1 == static_cast<std::size_t>(header.recordSize);
    };
    // Wide character fields keep the high byte of their length in the decimal-count byte; that reading holds
    // only where the lengths then fill the record.
    if (!take(false) && !take(true)) take(false);
    return true;
}

}  // namespace vistrel::database::dbase
