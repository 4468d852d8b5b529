// Field descriptions and texts in pieces.
#include "filters/database/common/fields.h"

#include <algorithm>
#include <cstring>

namespace vistrel::database {

// Turns a field description into the output record, and sends long texts in flagged pieces.
FieldInfo fieldInfo(const FieldSpec& spec) {
    FieldInfo info{};
    info.width = spec.width;
    // One byte stays free, so the zeroed record ends even a cut name with a NUL.
    const std::size_t n = std::min(spec.name.size(), sizeof info.name - 1);
    std::memcpy(info.name, spec.name.data(), n);
    info.storage = spec.storage;
    info.displayType = static_cast<WORD>(spec.display);
    // Flags 0x214100 split into 0x4100 here and 0x21 for date and time.
    info.displayFlags = static_cast<WORD>(spec.flags & 0xFFFF);
    info.dateTimeFlags = static_cast<WORD>(spec.flags >> 16);
    info.details = spec.details;
    info.alignment = static_cast<WORD>(spec.alignment);
    return info;
}

void putText(const frame::Output& out, std::span<const BYTE> text) {
    // 300 characters go out as 128, 128 and 44, with only the last flagged as final.
    std::size_t done = std::min(text.size(), kTextPiece);
    out.putVarField(text.first(done), done < text.size());
    while (done < text.size()) {
        const std::size_t n = std::min(text.size() - done, kTextPiece);
        out.putMoreVarField(text.subspan(done, n), done + n < text.size());
        done += n;
    }
}

}  // namespace vistrel::database
