// Fuzzes the compound-file reader: the input is opened as a compound file, every storage is walked and every
// stream read to its end.
#include <cstdint>
#include <vector>

#include "platform/storage/storage.h"

namespace {

using namespace vistrel;

// Reads a compound file depth first: walk lists a storage's children, drains the streams and calls
// itself on the inner storages. Whichever function opens an interface also releases it, an inner
// storage only once its own walk has returned. An element that fails to open is passed over, and
// its siblings are still visited.
void readStream(IStorage& storage, const char* name) {
    IStream* stream = nullptr;
    if (storage.OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK) return;
    std::uint64_t size = 0;
    stream->GetSize(&size);
    BYTE buffer[4096];
    ULONG read = 0;
    do {
        // A full buffer means that more may follow: 10000 bytes come as 4096, 4096 and 1808, while
        // 8192 bytes need a third read to find the end.
        if (stream->Read(buffer, sizeof buffer, &read) != S_OK) break;
    } while (read == sizeof buffer);
    stream->Release();
}

void walk(IStorage& storage) {
    std::vector<STATSTG> children;
    if (storage.ListElements(&children) != S_OK) return;
    CLSID id;
    storage.GetClassId(&id);
    for (const STATSTG& child : children) {
        if (child.type == STGTY_STREAM) {
            readStream(storage, child.name.c_str());
        } else if (child.type == STGTY_STORAGE) {
            IStorage* inner = nullptr;
            if (storage.OpenStorage(child.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                    &inner) != S_OK)
                continue;
            walk(*inner);
            inner->Release();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IStorage* root = nullptr;
    if (StgOpenStorageOnBytes(std::vector<BYTE>(data, data + size), STGM_READ | STGM_SHARE_DENY_WRITE, &root) != S_OK)
        return 0;
    walk(*root);
    root->Release();
    return 0;
}
