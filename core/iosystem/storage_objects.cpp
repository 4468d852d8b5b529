// Storages and streams: objects over the structured-storage interfaces, one reference held by each.
#include <cstring>
#include <new>

#include "core/iosystem/iosystem.h"
#include "platform/kernel/memory.h"
#include "platform/storage/storage.h"

namespace vistrel::iosystem {
namespace {

struct StorageObject : ObjectHead {
    IStorage* storage = nullptr;
};

struct StreamObject : ObjectHead {
    IStream* stream = nullptr;
};

constexpr IOObjectRoutines kStorageRoutines = {IOSTGCLOSENP, IOSTGREADNP,    IOSTGWRITENP, IOSTGSEEKNP,
                                               IOSTGTELLNP,  IOSTGGETINFONP, IOOPEN};
constexpr IOObjectRoutines kStreamRoutines = {IOSTRCLOSENP, IOSTRREADNP,    IOSTRWRITENP, IOSTRSEEKNP,
                                              IOSTRTELLNP,  IOSTRGETINFONP, IOOPEN};

StorageObject& storageOf(IOObject* object) {
    return *static_cast<StorageObject*>(object);
}
StreamObject& streamOf(IOObject* object) {
    return *static_cast<StreamObject*>(object);
}

// Modes by the flags: a compound file opened for reading alone lets others read it too.
DWORD fileMode(DWORD flags) {
    if ((flags & IOFLAG_READ) && (flags & IOFLAG_WRITE)) return STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    if (flags & IOFLAG_READ) return STGM_READ | STGM_SHARE_DENY_WRITE;
    return STGM_WRITE | STGM_SHARE_EXCLUSIVE;
}
DWORD childMode(DWORD flags) {
    if ((flags & IOFLAG_READ) && (flags & IOFLAG_WRITE)) return STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    if (flags & IOFLAG_READ) return STGM_READ | STGM_SHARE_EXCLUSIVE;
    return STGM_WRITE | STGM_SHARE_EXCLUSIVE;
}

template <class Object, class Interface>
LONG makeObject(IOObject** out, HGLOBAL spec, DWORD flags, const IOObjectRoutines& routines, Interface* pointer,
                Interface* Object::*field) {
    auto* object = new (std::nothrow) Object;
    if (!object) {
        pointer->Release();
        return IOERR_NOMEMORY;
    }
    object->routines = routines;
    object->flags = flags;
    object->spec = spec;
    object->*field = pointer;
    *out = object;
    return IO_OK;
}

LONG storageInfo(StorageObject& object, DWORD code, void* out) {
    switch (code) {
        case IOINFO_HANDLE:
            if (!out) return IOERR_FAILED;
            *static_cast<IStorage**>(out) = object.storage;
            return IO_OK;
        case IOINFO_SPEC:
            if (!out) return IOERR_FAILED;
            *static_cast<HGLOBAL*>(out) = object.spec;
            return IO_OK;
        case IOINFO_FILENAME:
            return copySpecFileName(object.spec, out);
        case IOINFO_ISSTORAGE:
            return IO_OK;
        case IOINFO_CLASSID: {
            CLSID id;
            if (!out || ReadClassStg(object.storage, &id) != S_OK) return IOERR_FAILED;
            std::memcpy(out, id.bytes, sizeof id.bytes);
            return IO_OK;
        }
        default:
            return IOERR_BADINFO;
    }
}

}  // namespace

LONG openStorageFile(IOObject** out, HGLOBAL spec, DWORD flags, const std::string& path) {
    if (!readsOrWrites(flags)) return IOERR_BADACCESS;
    IStorage* storage = nullptr;
    if (StgOpenStorage(path.c_str(), nullptr, fileMode(flags), nullptr, 0, &storage) != S_OK) return IOERR_CANTOPEN;
    return makeObject(out, spec, flags, kStorageRoutines, storage, &StorageObject::storage);
}

LONG openChild(IOObject** out, HGLOBAL spec, DWORD flags) {
    const IOChildSpec child = packedChild(spec);
    IOObject* parent = child.parent;
    if (!parent || parent->routines.getinfo(parent, IOINFO_ISSTORAGE, nullptr) != IO_OK) return IOERR_BADACCESS;
    IStorage* storage = nullptr;
    if (const LONG refused = parent->routines.getinfo(parent, IOINFO_HANDLE, &storage)) return refused;
    if (!readsOrWrites(flags)) return IOERR_BADACCESS;
    if (packedType(spec) == IOSPEC_STREAM) {
        IStream* stream = nullptr;
        if (storage->OpenStream(child.name, nullptr, childMode(flags), 0, &stream) != S_OK) return IOERR_FAILED;
        return makeObject(out, spec, flags, kStreamRoutines, stream, &StreamObject::stream);
    }
    IStorage* inner = nullptr;
    if (storage->OpenStorage(child.name, nullptr, childMode(flags), nullptr, 0, &inner) != S_OK) return IOERR_FAILED;
    return makeObject(out, spec, flags, kStorageRoutines, inner, &StorageObject::storage);
}

}  // namespace vistrel::iosystem

using namespace vistrel;
using namespace vistrel::iosystem;

LONG IOSTGCLOSENP(IOObject* object) {
    StorageObject* storage = &storageOf(object);
    storage->storage->Release();
    // Only a compound file opened from a path is a file to delete; a storage inside one is not.
    if (storage->flags & IOFLAG_DELETEONCLOSE) deleteSpecFile(storage->spec);
    GlobalFree(storage->spec);
    delete storage;
    return IO_OK;
}

// A storage has no bytes of its own; the count moved says so too.
LONG IOSTGREADNP(IOObject*, void*, DWORD, DWORD* countRead) {
    if (countRead) *countRead = 0;
    return IOERR_FAILED;
}
LONG IOSTGWRITENP(IOObject*, const void*, DWORD, DWORD* countWritten) {
    if (countWritten) *countWritten = 0;
    return IOERR_FAILED;
}
LONG IOSTGSEEKNP(IOObject*, WORD, LONG) {
    return IOERR_FAILED;
}
LONG IOSTGTELLNP(IOObject*, DWORD*) {
    return IOERR_FAILED;
}

LONG IOSTGGETINFONP(IOObject* object, DWORD code, void* out) {
    return storageInfo(storageOf(object), code, out);
}

LONG IOSTRCLOSENP(IOObject* object) {
    StreamObject* stream = &streamOf(object);
    stream->stream->Release();
    GlobalFree(stream->spec);
    delete stream;
    return IO_OK;
}

LONG IOSTRREADNP(IOObject* object, void* buffer, DWORD count, DWORD* countRead) {
    ULONG read = 0;
    const HRESULT result = streamOf(object).stream->Read(buffer, count, &read);
    if (countRead) *countRead = read;
    return result == S_OK ? IO_OK : IOERR_FAILED;
}

LONG IOSTRWRITENP(IOObject* object, const void* buffer, DWORD count, DWORD* countWritten) {
    ULONG written = 0;
    const HRESULT result = streamOf(object).stream->Write(buffer, count, &written);
    if (countWritten) *countWritten = written;
    return result == S_OK ? IO_OK : IOERR_FAILED;
}

LONG IOSTRSEEKNP(IOObject* object, WORD origin, LONG position) {
    if (origin > IOSEEK_END) return IOERR_BADACCESS;
    // The position is signed: origin 1 with -10 moves back ten bytes.
    return streamOf(object).stream->Seek(position, origin, nullptr) == S_OK ? IO_OK : IOERR_FAILED;
}

LONG IOSTRTELLNP(IOObject* object, DWORD* position) {
    std::uint64_t at = 0;
    if (!position || streamOf(object).stream->Seek(0, STREAM_SEEK_CUR, &at) != S_OK) return IOERR_FAILED;
    *position = static_cast<DWORD>(at);
    return IO_OK;
}

LONG IOSTRGETINFONP(IOObject* object, DWORD code, void* out) {
    const StreamObject& stream = streamOf(object);
    switch (code) {
        case IOINFO_HANDLE:
            if (!out) return IOERR_FAILED;
            *static_cast<IStream**>(out) = stream.stream;
            return IO_OK;
        case IOINFO_SPEC:
            if (!out) return IOERR_FAILED;
            *static_cast<HGLOBAL*>(out) = stream.spec;
            return IO_OK;
        case IOINFO_FILENAME:
            return IOERR_BADSPEC;
        case IOINFO_ISSTORAGE:
            return IOERR_NOTSTORAGE;
        default:
            return IOERR_BADINFO;
    }
}
