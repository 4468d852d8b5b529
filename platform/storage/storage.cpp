// The storage and stream interfaces over the compound-file reader. Every interface keeps the file it came
// from alive, so that a stream left open after its storage still reads.
#include "platform/storage/storage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/storage/compound_file.h"

namespace vistrel {

// Hands out reference-counted storage and stream objects over one loaded compound file. Opening a
// path or a byte vector builds a byte source, loads the file's tables and directory, and wraps the
// root entry. From there, opening a child finds its entry by name and wraps the index together
// with a share of the same file, which stays const, while each stream moves a position of its own.
// The opening and listing calls turn a failed allocation into a status code.
IUnknownBase::~IUnknownBase() = default;

namespace {

using storage::CompoundFile;
using storage::EntryIndex;
using storage::EntryType;

// Only the low two bits count, so the sharing value cannot affect the answer: 0x12 (read-write,
// exclusive) gives 2 and is refused, 0x20 (read, deny write) gives 0 and passes.
bool asksToWrite(DWORD mode) {
    const DWORD access = mode & 0x03;
    return access == STGM_WRITE || access == STGM_READWRITE;
}

// A name that gained a '?' here does not find its entry again, since lookup compares '?' with the
// stored character.
std::string narrow(const std::u16string& name) {
    std::string out;
    for (char16_t c : name) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

// Supplies the reference count for both interfaces. Objects must come from new, because the last
// Release deletes them.
template <class Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        // Kept in a local because the member is gone after the delete.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    // Starts at one for the caller who receives the object, so the opening calls store the new
    // pointer without an AddRef.
    ULONG references_ = 1;
};

class Stream final : public Counted<IStream> {
public:
    Stream(std::shared_ptr<const CompoundFile> file, EntryIndex entry)
        : file_(std::move(file)), bytes_(file_->openStream(entry)) {}

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && count > 0) return STG_E_INVALIDPOINTER;
        const std::size_t got = bytes_.readAt(position_, {static_cast<BYTE*>(buffer), count});
        position_ += got;
        if (read) *read = static_cast<ULONG>(got);
        return S_OK;
    }

    HRESULT Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }

    HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) override {
        std::int64_t base;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<std::int64_t>(position_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<std::int64_t>(bytes_.size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        // Stream sizes are below 2^63, so only a negative target can be out of reach.
        if (move < 0 && -(move + 1) >= base) return STG_E_INVALIDFUNCTION;
        if (move > 0 && move > INT64_MAX - base) return STG_E_INVALIDFUNCTION;
        // Reached only after every check, so a refused move leaves the position alone. From the
        // end of a 100-byte stream, -10 gives 90 and +20 gives 120.
        position_ = static_cast<std::uint64_t>(base + move);
        if (newPosition) *newPosition = position_;
        return S_OK;
    }

    HRESULT GetSize(std::uint64_t* size) override {
        if (!size) return STG_E_INVALIDPOINTER;
        *size = bytes_.size();
        return S_OK;
    }

private:
    // Must stay declared before bytes_, whose initializer uses it. bytes_ points into this file
    // without owning it, at its byte source or its mini stream, so this share has to last as long
    // as the stream.
    std::shared_ptr<const CompoundFile> file_;
    storage::ChainedStream bytes_;
    std::uint64_t position_ = 0;
};

class Storage final : public Counted<IStorage> {
public:
    Storage(std::shared_ptr<const CompoundFile> file, EntryIndex entry) : file_(std::move(file)), entry_(entry) {}

    HRESULT OpenStream(const char* name, void*, DWORD mode, DWORD, IStream** out) override {
        return open<Stream>(name, mode, EntryType::Stream, out);
    }

    HRESULT OpenStorage(const char* name, IStorage*, DWORD mode, char**, DWORD, IStorage** out) override {
        return open<Storage>(name, mode, EntryType::Storage, out);
    }

    HRESULT ListElements(std::vector<STATSTG>* out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        try {
            out->clear();
            for (EntryIndex child : file_->children(entry_)) {
                const storage::DirectoryEntry& e = file_->entry(child);
                if (e.type != EntryType::Storage && e.type != EntryType::Stream) continue;
                STATSTG stat{narrow(e.name), e.type == EntryType::Storage ? STGTY_STORAGE : STGTY_STREAM, 0};
                // The size comes from opening the stream, not from the directory entry, so it
                // matches what GetSize will report: an entry claiming 10000 bytes whose chain
                // holds two full 512-byte sectors is listed as 1024. Storages keep 0.
                if (e.type == EntryType::Stream) stat.size = file_->openStream(child).size();
                out->push_back(std::move(stat));
            }
            return S_OK;
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }

    HRESULT GetClassId(CLSID* out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        const storage::ClassId& id = file_->entry(entry_).classId;
        std::copy(id.begin(), id.end(), out->bytes);
        return S_OK;
    }

private:
    // Child and type must name the same kind, since the entry is wrapped without another look at
    // its type. Past the first check, every failure leaves the caller's pointer null.
    template <class Child, class Out>
    HRESULT open(const char* name, DWORD mode, EntryType type, Out** out) const {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!name) return STG_E_INVALIDNAME;
        if (asksToWrite(mode)) return STG_E_ACCESSDENIED;
        try {
            const EntryIndex child = file_->findChild(entry_, name, type);
            // Empty names and names over 31 characters also end here, as does a child of the other
            // kind.
            if (child == storage::kNoEntry) return STG_E_FILENOTFOUND;
            *out = new Child(file_, child);
            return S_OK;
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }

    std::shared_ptr<const CompoundFile> file_;
    EntryIndex entry_;
};

// Callers must have checked out already and must catch bad_alloc, which loading the file can
// throw.
HRESULT openRoot(std::unique_ptr<storage::ByteSource> source, IStorage** out) {
    std::shared_ptr<const CompoundFile> file = CompoundFile::open(std::move(source));
    if (!file) return STG_E_INVALIDHEADER;
    *out = new (std::nothrow) Storage(std::move(file), storage::kRootEntry);
    return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

}  // namespace

HRESULT StgIsStorageFile(const char* path) {
    if (!path) return STG_E_INVALIDNAME;
    const auto source = storage::FileSource::open(path);
    if (!source) return STG_E_FILENOTFOUND;
    // Compares just the first eight bytes, so S_OK does not promise that StgOpenStorage will
    // accept the file. A file shorter than that gives S_FALSE.
    return CompoundFile::hasSignature(*source) ? S_OK : S_FALSE;
}

HRESULT StgOpenStorage(const char* path, IStorage*, DWORD mode, char**, DWORD, IStorage** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!path) return STG_E_INVALIDNAME;
    if (asksToWrite(mode)) return STG_E_ACCESSDENIED;
    try {
        auto source = storage::FileSource::open(path);
        if (!source) return STG_E_FILENOTFOUND;
        return openRoot(std::move(source), out);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT StgOpenStorageOnBytes(std::vector<BYTE> bytes, DWORD mode, IStorage** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (asksToWrite(mode)) return STG_E_ACCESSDENIED;
    try {
        // The vector is moved into the source, which the file then owns, so the caller need not
        // keep the bytes.
        return openRoot(std::make_unique<storage::MemorySource>(std::move(bytes)), out);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT ReadClassStg(IStorage* storage, CLSID* out) {
    if (!storage) return STG_E_INVALIDPOINTER;
    return storage->GetClassId(out);
}

}  // namespace vistrel
