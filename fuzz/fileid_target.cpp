// Fuzzes identification: the input is a file of any kind, identified by path as a host would.
#include <cstdint>
#include <string_view>

#include "tests/support/bytes.h"
#include "vistrel/fileid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vistrel::test::TempFile file(std::string_view(reinterpret_cast<const char*>(data), size));
    std::uint16_t id = 0;
    FIIDFILE(file.path().c_str(), &id);
    return 0;
}
