// IO objects of the structured-storage IO system KX3IOX: one interface for reading a plain file, a byte range of
// another object, a compound file, a storage inside one or a stream inside one. A caller loads KX3IOX.DLL by
// path, finds IOOPEN under the name "IOOpen", and from then on calls only the routines at the start of each
// object. Every routine answers 0 or one of the negative IOResult codes.
#pragma once

#include <cstddef>

#include "platform/kernel/types.h"

namespace vistrel {

struct IOObject;

enum IOResult : LONG {
    IO_OK = 0,
    IOERR_FAILED = -1,       // a read, write, seek or storage call failed, or the kind does not do this
    IOERR_BADSPEC = -2,      // spec type out of range or not served here, a path too long, no path to name
    IOERR_NOMEMORY = -3,     // no memory for a packed spec or an object
    IOERR_BADACCESS = -4,    // neither read nor write; a parent that is not a storage; a bad stream origin
    IOERR_CANTOPEN = -5,     // the plain file or compound file cannot be opened
    IOERR_CANTCREATE = -6,   // the file cannot be created
    IOERR_BADINFO = -7,      // unknown getinfo code
    IOERR_OUTSIDE = -8,      // a seek outside a byte range
    IOERR_NOTSTORAGE = -10,  // getinfo IOINFO_ISSTORAGE: the object is not a storage
};

// Low bits of the flags of IOOPEN and IOCREATE; other bits are kept with the object.
inline constexpr DWORD IOFLAG_READ = 0x1;
inline constexpr DWORD IOFLAG_WRITE = 0x2;
inline constexpr DWORD IOFLAG_DELETEONCLOSE = 0x4;

// Spec types: the DWORD that says what kind of IOSpec record follows.
enum IOSpecType : DWORD {
    IOSPEC_OEMPATH = 1,     // NUL-terminated path in the OEM character set
    IOSPEC_ANSIPATH = 2,    // NUL-terminated path in the ANSI character set
    IOSPEC_MACPATH = 3,     // path with ':' separators (not served)
    IOSPEC_WIDEPATH = 4,    // path of 16-bit characters (not served)
    IOSPEC_NONE5 = 5,       // (not served)
    IOSPEC_LOCATION = 6,    // 262-byte location record (not served)
    IOSPEC_TEMPFILE = 7,    // IOTempSpec: IOCREATE makes a new temporary file
    IOSPEC_RANGE = 8,       // IORangeSpec: a byte range of an open object
    IOSPEC_SIBLING = 9,     // IOChildSpec: the file of that name beside the named object
    IOSPEC_NONE10 = 10,     // (not served)
    IOSPEC_STREAM = 11,     // IOChildSpec: a stream of the named storage
    IOSPEC_SUBSTORAGE = 12  // IOChildSpec: a storage inside the named storage
};

// Codes of getinfo.
enum IOInfoCode : DWORD {
    IOINFO_HANDLE = 1,     // plain file: HFILE; storage: IStorage*; stream: IStream*
    IOINFO_SPEC = 2,       // HGLOBAL of the object's IOPackedSpec
    IOINFO_FILENAME = 3,   // the last component of the object's path, with its NUL (up to IOMaxFileName bytes)
    IOINFO_ISSTORAGE = 4,  // 0 for a storage, IOERR_NOTSTORAGE otherwise; the out pointer may be null
    IOINFO_CLASSID = 5,    // a storage's 16-byte class id
};

inline constexpr std::size_t IOMaxFileName = 256;
inline constexpr std::size_t IOMaxChildName = 256;

enum IOSeekOrigin : WORD { IOSEEK_START = 0, IOSEEK_CURRENT = 1, IOSEEK_END = 2 };

using IOCloseRoutine = LONG (*)(IOObject* object);
using IOReadRoutine = LONG (*)(IOObject* object, void* buffer, DWORD count, DWORD* countRead);
using IOWriteRoutine = LONG (*)(IOObject* object, const void* buffer, DWORD count, DWORD* countWritten);
using IOSeekRoutine = LONG (*)(IOObject* object, WORD origin, LONG position);
using IOTellRoutine = LONG (*)(IOObject* object, DWORD* position);
using IOGetInfoRoutine = LONG (*)(IOObject* object, DWORD code, void* out);
using IOOpenRoutine = LONG (*)(IOObject** out, DWORD specType, const void* spec, DWORD flags);

// The routines at the start of every object. open is IOOPEN itself in every object.
struct IOObjectRoutines {
    IOCloseRoutine close;
    IOReadRoutine read;
    IOWriteRoutine write;
    IOSeekRoutine seek;
    IOTellRoutine tell;
    IOGetInfoRoutine getinfo;
    IOOpenRoutine open;
};

// What a caller sees of an object: its routines. Each kind keeps its own fields behind them.
struct IOObject {
    IOObjectRoutines routines;
};

// IOSPEC_RANGE: bytes first to last (inclusive) of the parent, which stays open while the range is used.
struct IORangeSpec {
    IOObject* parent;
    DWORD first;
    DWORD last;
};

// IOSPEC_SIBLING, IOSPEC_STREAM, IOSPEC_SUBSTORAGE: the object named, and a NUL-terminated name.
struct IOChildSpec {
    IOObject* parent;
    char name[IOMaxChildName];
};

// IOSPEC_TEMPFILE: a prefix of at most 3 characters for the temporary file's name.
struct IOTempSpec {
    char prefix[4];
};

// The copy of its spec that an object keeps, in a zero-filled global block: the spec type, then the record (a
// path with its NUL, or the fixed-size record), then IOPackedSpecPadding zero bytes.
struct IOPackedSpecHead {
    DWORD specType;
};
inline constexpr std::size_t IOPackedSpecPadding = 262;

// The name under which callers look IOOPEN up in the module.
inline constexpr const char* IOOpenEntryName = "IOOpen";
inline constexpr const char* IOSystemModuleName = "KX3IOX.DLL";

}  // namespace vistrel
