// Finding the data fork behind a MacBinary header.
#include "filters/wordproc/mac/common/macbinary.h"

namespace vistrel::mac {

// Each test probes fixed offsets, settles on 128 for a match or 0 otherwise, and seeks last
// because the probing has moved the stream.
long dataForkByZeroBytes(frame::Input& in) {
    in.seek(kOldVersionOffset);
    long base = 0;
    if (in.get() == 0) {
        in.seek(kZeroFillOffset);
        if (in.get() == 0) base = kMacBinaryHeaderSize;
    }
    in.seek(base);
    return base;
}

long dataForkByTypeAndCreator(frame::Input& in, std::string_view typeAndCreator) {
    in.seek(kTypeOffset);
    long base = kMacBinaryHeaderSize;
    for (const char c : typeAndCreator) {
        // Where char is signed, codes above 127 would be negative without the cast and miss their
        // byte.
        if (in.get() != static_cast<unsigned char>(c)) {
            base = 0;
            break;
        }
    }
    in.seek(base);
    return base;
}

}  // namespace vistrel::mac
