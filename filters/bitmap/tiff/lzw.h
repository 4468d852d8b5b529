// TIFF's LZW: codes of 9 to 12 bits, most significant bit first, 256 to clear the table and 257 to end, the
// code width growing one code early. Decodes a strip a row at a time.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel::tiff {

class LzwStrip {
public:
    void start(std::span<const BYTE> data);
    // The next bytes of the strip; where the codes end first the rest is 0.
    void decode(std::span<BYTE> out);

private:
    static constexpr unsigned kClear = 256, kEnd = 257, kFirstFree = 258, kMaxCodes = 4096;

    int readCode();
    void reset();
    // Writes the string of `code` to end at `end`.
    void write(unsigned code, BYTE* end) const;
    // Appends the string of `code` to the pending bytes.
    void emit(unsigned code);

    std::span<const BYTE> data_;
    std::size_t bitPosition_ = 0;
    unsigned width_ = 9, next_ = kFirstFree;
    int previous_ = -1;
    bool ended_ = false;
    std::array<WORD, kMaxCodes> prefix_{};
    std::array<BYTE, kMaxCodes> suffix_{};
    std::array<WORD, kMaxCodes> length_{};  // a run of one value makes strings of thousands of bytes
    std::vector<BYTE> pending_;             // decoded and not yet handed out
    std::size_t pendingAt_ = 0;
};

}  // namespace vistrel::tiff
