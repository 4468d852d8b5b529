// Fuzzes one filter: the input is a file of its format, read to the end through the filter's routine table.
#include <cstdint>
#include <string_view>

#include "tests/support/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vistrel::test;
    const TempFile file(std::string_view(reinterpret_cast<const char*>(data), size));
    FilterRun run(VISTREL_FUZZ_MODULE, file.path());
    if (!run.opened()) return 0;
    TraceSink sink;
    run.start(sink);
    run.readAll(4 * size + 10000);
    return 0;
}
