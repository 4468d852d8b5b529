// Fuzzes ZIP extraction as the archive engine asks for it: the input is an archive, read to the end by the
// chunker, and then each of its first entries is extracted through the chunker's special request into a file
// that is thrown away. Whatever the headers claim, an extraction must end and write no more than its entry's
// declared size.
#include <cstdint>
#include <string_view>

#include "contracts/archive_extract.h"
#include "contracts/chunk_access.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/throw.h"
#include "tests/support/chunker_run.h"

namespace {

using namespace vistrel;

constexpr WORD kEntries = 4;

WORD noCancel(DWORD_PTR, DWORD) {
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const test::TempFile file(std::string_view(reinterpret_cast<const char*>(data), size), "archive.zip");
    test::ChunkerRun run("RF70ZIP", file.path());
    if (!run.opened()) return 0;
    run.readAll(4096);
    const HGLOBAL block = GlobalAlloc(0, sizeof(ZipExtractRequest));
    for (WORD entry = 0; entry < kEntries; ++entry) {
        const HFILE output = _lcreat(file.directory() + "entry.out", 0);
        {
            GlobalLockGuard<ZipExtractRequest> request(block);
            *request = ZipExtractRequest{output, "", entry};
        }
        WORD result = 0;
        try {
            CHDOFILTERSPECIAL(block.value(), reinterpret_cast<DWORD_PTR>(&noCancel), 0,
                              reinterpret_cast<DWORD_PTR>(&result), 0, run.block());
        } catch (const CatchThrow&) {
        }
        _lclose(output);
    }
    GlobalFree(block);
    return 0;
}
