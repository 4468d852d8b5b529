// IOOPEN and IOCREATE: from a spec to an object of the right kind.
#include <cstring>

#include "core/iosystem/iosystem.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/storage/storage.h"

namespace vistrel::iosystem {
namespace {

// A type with any of these bits set is refused by IOOPEN: 0x00010001 masks to 0x00010000, which is
// not zero.
constexpr DWORD kTypeHighWord = 0xFFFF0000;

// Opens by a packed IOSpec; on failure the record stays the caller's.
LONG openBySpec(IOObject** out, HGLOBAL spec, DWORD flags) {
    switch (packedType(spec)) {
        case IOSPEC_OEMPATH:
        case IOSPEC_ANSIPATH: {
            // Linux paths are bytes as they stand, in whichever character set the IOSpec says.
            const std::string path = packedPath(spec);
            // Any answer but S_OK, a failure to read the path included, falls through to the plain
            // open, which then reports its own result.
            if (StgIsStorageFile(path.c_str()) == S_OK) return openStorageFile(out, spec, flags, path);
            return openPlainFile(out, spec, flags, path);
        }
        case IOSPEC_STREAM:
        case IOSPEC_SUBSTORAGE:
            return openChild(out, spec, flags);
        default:
            return IOERR_BADSPEC;
    }
}

// A packed record that openBySpec could not use is freed here; after a success it is no longer
// this function's to free.
LONG openPacked(IOObject** out, DWORD specType, const void* spec, DWORD flags) {
    HGLOBAL packed;
    if (const LONG refused = packSpec(specType, spec, packed)) return refused;
    const LONG result = openBySpec(out, packed, flags);
    if (result != IO_OK) GlobalFree(packed);
    return result;
}

LONG openSibling(IOObject** out, const void* spec, DWORD flags) {
    HGLOBAL packed;
    if (const LONG refused = packSpec(IOSPEC_SIBLING, spec, packed)) return refused;
    HGLOBAL sibling;
    LONG result = makeSiblingSpec(packed, sibling);
    // The first record only serves to derive the sibling's, so it is freed before the result is
    // looked at, on success and failure alike.
    GlobalFree(packed);
    if (result != IO_OK) return result;
    result = openBySpec(out, sibling, flags);
    if (result != IO_OK) GlobalFree(sibling);
    return result;
}

// The IOSpec of a new temporary file, made empty and private, with the prefix given.
LONG makeTempSpec(const void* spec, DWORD& specType, HGLOBAL& out) {
    IOTempSpec temp{};
    std::memcpy(&temp, spec, sizeof temp);
    // The caller's prefix may fill its whole array, so the copy is cut to end in a NUL.
    temp.prefix[sizeof temp.prefix - 1] = '\0';
    const std::string path = CreateTempFile(temp.prefix);
    if (path.empty()) return IOERR_CANTCREATE;
    // Changes the caller's variable too: from here on the temporary file is handled as an ordinary
    // path.
    specType = IOSPEC_ANSIPATH;
    const LONG result = packSpec(specType, path.c_str(), out);
    if (result != IO_OK) {
        // The file already exists on disk by now, and without a record nothing later could find it
        // to delete it.
        OFSTRUCT reopen;
        OpenFile(path, &reopen, OF_DELETE);
    }
    return result;
}

}  // namespace
}  // namespace vistrel::iosystem

using namespace vistrel;
using namespace vistrel::iosystem;

LONG IOOPEN(IOObject** out, DWORD specType, const void* spec, DWORD flags) {
    if (!out || (specType & kTypeHighWord) != 0) return IOERR_BADSPEC;
    switch (specType) {
        case IOSPEC_OEMPATH:
        case IOSPEC_ANSIPATH:
        case IOSPEC_STREAM:
        case IOSPEC_SUBSTORAGE:
            return openPacked(out, specType, spec, flags);
        case IOSPEC_RANGE:
            // A range is passed on unpacked and without flags, since it works through the parent
            // object named in its spec.
            return openRange(out, static_cast<const IORangeSpec*>(spec));
        case IOSPEC_SIBLING:
            return openSibling(out, spec, flags);
        default:
            return IOERR_BADSPEC;
    }
}

LONG IOCREATE(IOObject** out, DWORD specType, const void* spec, DWORD flags) {
    if (!out || !spec) return IOERR_BADSPEC;
    HGLOBAL packed;
    LONG result;
    // Taken before the switch because makeTempSpec overwrites specType with IOSPEC_ANSIPATH, after
    // which the two cases look the same.
    const bool temporary = specType == IOSPEC_TEMPFILE;
    switch (specType) {
        case IOSPEC_OEMPATH:
        case IOSPEC_ANSIPATH:
            result = packSpec(specType, spec, packed);
            break;
        case IOSPEC_TEMPFILE:
            result = makeTempSpec(spec, specType, packed);
            flags |= IOFLAG_DELETEONCLOSE;
            break;
        default:
            return IOERR_BADSPEC;
    }
    if (result != IO_OK) return result;
    result = createPlainFile(out, packed, flags);
    if (result != IO_OK) {
        // Deleting needs the path in the record, so it comes before the free. Only a file made
        // here is removed; one that the caller named is left alone.
        if (temporary) deleteSpecFile(packed);
        GlobalFree(packed);
    }
    return result;
}
