// PackBits, the run-length code of Macintosh pictures and TIFF strips: a flag byte n below 128 copies the next
// n + 1 bytes; above 128 it repeats the next byte 257 - n times. Formats differ on the flag 128.
#pragma once

#include <algorithm>
#include <span>

#include "platform/kernel/types.h"

namespace vistrel::bitmap {

enum class Flag128 {
    Nothing,    // a flag of nothing that reads no byte (TIFF)
    Repeat129,  // a repeat of 129 copies (MacPaint)
};

// Fills the row from the bytes that `next` gives (an int, below 0 at the end of the data). A run that would pass
// the row's end is cut there; where the data ends the rest of the row is `pad`. Returns false when it ended.
template <class Next>
bool unpackBits(Next&& next, std::span<BYTE> row, Flag128 flag128, BYTE pad) {
    std::size_t at = 0;
    while (at < row.size()) {
        const int n = next();
        if (n < 0) break;
        if (n == 128 && flag128 == Flag128::Nothing) continue;
        if (n < 128) {
            for (int k = 0; k <= n; ++k) {
                const int b = next();
                if (b < 0) {
                    std::fill(row.begin() + static_cast<long>(at), row.end(), pad);
                    return false;
                }
                if (at < row.size()) row[at++] = static_cast<BYTE>(b);
            }
            continue;
        }
        const int b = next();
        if (b < 0) break;
        const std::size_t run = std::min<std::size_t>(257 - n, row.size() - at);
        std::fill_n(row.begin() + static_cast<long>(at), run, static_cast<BYTE>(b));
        at += run;
    }
    if (at == row.size()) return true;
    std::fill(row.begin() + static_cast<long>(at), row.end(), pad);
    return false;
}

}  // namespace vistrel::bitmap
