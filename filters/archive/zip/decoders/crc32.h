// The CRC-32 that ZIP stores for each entry (polynomial 0xEDB88320, reflected, starting and ending inverted).
#pragma once

#include <array>
#include <span>

#include "platform/kernel/types.h"

namespace vistrel::zip {

class Crc32 {
public:
    void add(std::span<const BYTE> bytes) {
        static const std::array<DWORD, 256> table = makeTable();
        DWORD c = ~value_;
        for (const BYTE b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
        value_ = ~c;
    }
    DWORD value() const { return value_; }

private:
    static std::array<DWORD, 256> makeTable() {
        std::array<DWORD, 256> t{};
        for (DWORD n = 0; n < 256; ++n) {
            DWORD c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }
    DWORD value_ = 0;
};

}  // namespace vistrel::zip
