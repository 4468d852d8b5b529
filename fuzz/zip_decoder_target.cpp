// Fuzzes one ZIP decompressor, chosen when the target is built (VISTREL_ZIP_METHOD: 1 shrink, 2 reduce,
// 6 implode, 8 deflate). The first input byte chooses the method's variant (implode's flags, reduce's factor);
// the rest is the compressed stream. The output is limited to 1 MB, as an entry's declared size limits it.
#include <cstdint>
#include <span>

#include "filters/archive/zip/decoders/decoders.h"

namespace {

using namespace vistrel;

class Discard : public zip::OutputSink {
public:
    bool write(std::span<const BYTE>) override { return true; }
};

constexpr std::uint64_t kLimit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const BYTE variant = data[0];
    zip::MemorySource source(std::span<const BYTE>(data + 1, size - 1));
    zip::BitReader in(source);
    Discard sink;
    const int method = VISTREL_ZIP_METHOD;
    zip::OutputWindow out(method == 8 ? zip::kDeflateWindow : zip::kWindow, sink, kLimit);
    switch (method) {
        case 1:
            zip::unshrink(in, out);
            break;
        case 2:
            zip::unreduce(in, out, variant % 4 + 1, variant * 4096u);
            break;
        case 6:
            zip::explode(in, out, variant & 0x06, variant * 4096u);
            break;
        default:
            zip::inflate(in, out);
            break;
    }
    out.finish();
    return 0;
}
