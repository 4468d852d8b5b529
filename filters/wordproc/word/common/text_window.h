// The document text, read from the source in blocks by file position.
#pragma once

#include <array>

#include "filters/wordproc/word/common/byte_view.h"

namespace vistrel::word {

class TextWindow {
public:
    // The byte at the position, or -1 where the source holds none.
    int at(ByteSource& source, long position) {
        if (position < start_ || position >= start_ + count_) fill(source, position);
        if (position < start_ || position >= start_ + count_) return -1;
        return bytes_[static_cast<std::size_t>(position - start_)];
    }
    // Forgets what it holds, for a file opened again under another handle.
    void forget() { count_ = 0; }

private:
    void fill(ByteSource& source, long position) {
        start_ = position;
        count_ = position < 0 ? 0 : static_cast<long>(source.readAt(position, bytes_));
    }

    std::array<BYTE, 4096> bytes_{};
    long start_ = 0;
    long count_ = 0;
};

}  // namespace vistrel::word
