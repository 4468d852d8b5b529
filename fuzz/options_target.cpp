// Fuzzes the options store: the input is decoded as a store file and opened as one, and every list's header and
// blocks are read. The input's last four bytes are replaced by the checksum of those before them, so that the
// fuzzer reaches the lists rather than stopping at the checksum; the input as it stands is decoded too.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/kernel/memory.h"
#include "services/options/options_store.h"
#include "services/options/store_file.h"
#include "tests/support/bytes.h"

namespace {

using namespace vistrel;

std::vector<BYTE> withChecksum(const std::uint8_t* data, std::size_t size) {
    std::vector<BYTE> bytes(data, data + size);
    if (bytes.size() < 4) return bytes;
    DWORD hash = 2166136261u;
    for (std::size_t i = 0; i < bytes.size() - 4; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<BYTE>(hash >> (8 * i));
    return bytes;
}

void readList(HSTORE store, const std::string& name) {
    const HLIST list = CAOPENLIST(store, name.c_str());
    if (!list) return;
    BYTE header[options::kMaxHeaderSize + 16];
    CAREADLISTHEADER(list, header, sizeof header);
    const WORD count = CABLOCKCOUNT(list);
    for (WORD n = 0; n <= count; ++n) {
        const HGLOBAL block = CAGETBLOCK(list, n);
        if (block) GlobalFree(block);
    }
    CACLOSELIST(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    options::decodeLists(std::span<const BYTE>(data, size));
    const std::vector<BYTE> bytes = withChecksum(data, size);
    const auto lists = options::decodeLists(bytes);
    const test::TempFile file(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const HSTORE store = CAOPENSTORE(file.path().c_str());
    if (!store) return 0;
    if (lists)
        for (const auto& [name, list] : *lists) readList(store, name);
    readList(store, "absent");
    CACLOSESTORE(store);
    return 0;
}
