// Plain files: an object over a file handle, read and written in pieces of at most 16384 bytes.
#include <new>

#include "core/iosystem/iosystem.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"

namespace vistrel::iosystem {
namespace {

constexpr DWORD kPiece = 16384;

struct PlainFile : ObjectHead {
    HFILE file;
};

constexpr IOObjectRoutines kPlainFileRoutines = {IOCLOSENP, IOREADNP,    IOWRITENP, IOSEEKNP,
                                                 IOTELLNP,  IOGETINFONP, IOOPEN};

PlainFile& plain(IOObject* object) {
    return *static_cast<PlainFile*>(object);
}

UINT openMode(DWORD flags) {
    if ((flags & IOFLAG_READ) && (flags & IOFLAG_WRITE)) return OF_READWRITE;
    if (flags & IOFLAG_READ) return OF_READ | OF_SHARE_DENY_WRITE;
    return OF_WRITE;
}

LONG makeObject(IOObject** out, HGLOBAL spec, DWORD flags, HFILE file) {
    auto* object = new (std::nothrow) PlainFile;
    if (!object) {
        _lclose(file);
        return IOERR_NOMEMORY;
    }
    object->routines = kPlainFileRoutines;
    object->flags = flags;
    object->spec = spec;
    object->file = file;
    *out = object;
    return IO_OK;
}

// Moves the bytes piece by piece; a short piece is the end of the file.
template <class Transfer>
LONG inPieces(DWORD count, DWORD* moved, Transfer transfer) {
    DWORD done = 0;
    LONG result = IO_OK;
    while (done < count) {
        const DWORD piece = std::min(count - done, kPiece);
        const long got = transfer(done, piece);
        if (got < 0) {
            result = IOERR_FAILED;
            break;
        }
        done += static_cast<DWORD>(got);
        if (static_cast<DWORD>(got) < piece) break;
    }
    if (moved) *moved = done;
    return result;
}

}  // namespace

LONG openPlainFile(IOObject** out, HGLOBAL spec, DWORD flags, const std::string& path) {
    if (!readsOrWrites(flags)) return IOERR_BADACCESS;
    OFSTRUCT reopen;
    const HFILE file = OpenFile(path, &reopen, openMode(flags));
    if (!file) return IOERR_CANTOPEN;
    return makeObject(out, spec, flags, file);
}

LONG createPlainFile(IOObject** out, HGLOBAL spec, DWORD flags) {
    if (!readsOrWrites(flags)) return IOERR_BADACCESS;
    const std::string path = packedPath(spec);
    if (path.empty()) return IOERR_BADSPEC;
    OFSTRUCT reopen;
    const HFILE file = OpenFile(path, &reopen, OF_CREATE | OF_READWRITE);
    if (!file) return IOERR_CANTCREATE;
    return makeObject(out, spec, flags, file);
}

}  // namespace vistrel::iosystem

using namespace vistrel;
using namespace vistrel::iosystem;

LONG IOCLOSENP(IOObject* object) {
    PlainFile* file = &plain(object);
    _lclose(file->file);
    if (file->flags & IOFLAG_DELETEONCLOSE) deleteSpecFile(file->spec);
    GlobalFree(file->spec);
    delete file;
    return IO_OK;
}

LONG IOREADNP(IOObject* object, void* buffer, DWORD count, DWORD* countRead) {
    auto* bytes = static_cast<BYTE*>(buffer);
    const HFILE file = plain(object).file;
    return inPieces(count, countRead, [&](DWORD at, DWORD piece) { return _lread(file, bytes + at, piece); });
}

LONG IOWRITENP(IOObject* object, const void* buffer, DWORD count, DWORD* countWritten) {
    const auto* bytes = static_cast<const BYTE*>(buffer);
    const HFILE file = plain(object).file;
    return inPieces(count, countWritten, [&](DWORD at, DWORD piece) { return _lwrite(file, bytes + at, piece); });
}

LONG IOSEEKNP(IOObject* object, WORD origin, LONG position) {
    return _llseek(plain(object).file, position, origin) < 0 ? IOERR_FAILED : IO_OK;
}

LONG IOTELLNP(IOObject* object, DWORD* position) {
    const long at = _llseek(plain(object).file, 0, SEEK_FROM_CURRENT);
    if (at < 0 || !position) return IOERR_FAILED;
    *position = static_cast<DWORD>(at);
    return IO_OK;
}

LONG IOGETINFONP(IOObject* object, DWORD code, void* out) {
    const PlainFile& file = plain(object);
    switch (code) {
        case IOINFO_HANDLE:
            if (!out) return IOERR_FAILED;
            *static_cast<HFILE*>(out) = file.file;
            return IO_OK;
        case IOINFO_SPEC:
            if (!out) return IOERR_FAILED;
            *static_cast<HGLOBAL*>(out) = file.spec;
            return IO_OK;
        case IOINFO_FILENAME:
            return copySpecFileName(file.spec, out);
        case IOINFO_ISSTORAGE:
            return IOERR_NOTSTORAGE;
        default:
            return IOERR_BADINFO;
    }
}
