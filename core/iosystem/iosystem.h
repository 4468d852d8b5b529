// KX3IOX inside: the kinds of object, the packed specs they keep, and the exported routines of each kind.
//
// A caller opens an object with IOOPEN by a spec (a type and a record) and then uses only the routines at the
// start of the object. Paths open a compound file as a storage and any other file as a plain file; a storage
// opens its streams and storages by name; a byte range shows part of another object. Each object keeps a copy
// of its spec (a path spec's path names the file for getinfo, for siblings and for deletion on close).
#pragma once

#include <string>

#include "contracts/io_object.h"

extern "C" {
VISTREL_EXPORT vistrel::LONG IOOPEN(vistrel::IOObject** out, vistrel::DWORD specType, const void* spec,
                                    vistrel::DWORD flags);
VISTREL_EXPORT vistrel::LONG IOCREATE(vistrel::IOObject** out, vistrel::DWORD specType, const void* spec,
                                      vistrel::DWORD flags);

VISTREL_EXPORT vistrel::LONG IOCLOSENP(vistrel::IOObject* object);
VISTREL_EXPORT vistrel::LONG IOREADNP(vistrel::IOObject* object, void* buffer, vistrel::DWORD count,
                                      vistrel::DWORD* countRead);
VISTREL_EXPORT vistrel::LONG IOWRITENP(vistrel::IOObject* object, const void* buffer, vistrel::DWORD count,
                                       vistrel::DWORD* countWritten);
VISTREL_EXPORT vistrel::LONG IOSEEKNP(vistrel::IOObject* object, vistrel::WORD origin, vistrel::LONG position);
VISTREL_EXPORT vistrel::LONG IOTELLNP(vistrel::IOObject* object, vistrel::DWORD* position);
VISTREL_EXPORT vistrel::LONG IOGETINFONP(vistrel::IOObject* object, vistrel::DWORD code, void* out);

VISTREL_EXPORT vistrel::LONG IOSTGCLOSENP(vistrel::IOObject* object);
VISTREL_EXPORT vistrel::LONG IOSTGREADNP(vistrel::IOObject* object, void* buffer, vistrel::DWORD count,
                                         vistrel::DWORD* countRead);
VISTREL_EXPORT vistrel::LONG IOSTGWRITENP(vistrel::IOObject* object, const void* buffer, vistrel::DWORD count,
                                          vistrel::DWORD* countWritten);
VISTREL_EXPORT vistrel::LONG IOSTGSEEKNP(vistrel::IOObject* object, vistrel::WORD origin, vistrel::LONG position);
VISTREL_EXPORT vistrel::LONG IOSTGTELLNP(vistrel::IOObject* object, vistrel::DWORD* position);
VISTREL_EXPORT vistrel::LONG IOSTGGETINFONP(vistrel::IOObject* object, vistrel::DWORD code, void* out);

VISTREL_EXPORT vistrel::LONG IOSTRCLOSENP(vistrel::IOObject* object);
VISTREL_EXPORT vistrel::LONG IOSTRREADNP(vistrel::IOObject* object, void* buffer, vistrel::DWORD count,
                                         vistrel::DWORD* countRead);
VISTREL_EXPORT vistrel::LONG IOSTRWRITENP(vistrel::IOObject* object, const void* buffer, vistrel::DWORD count,
                                          vistrel::DWORD* countWritten);
VISTREL_EXPORT vistrel::LONG IOSTRSEEKNP(vistrel::IOObject* object, vistrel::WORD origin, vistrel::LONG position);
VISTREL_EXPORT vistrel::LONG IOSTRTELLNP(vistrel::IOObject* object, vistrel::DWORD* position);
VISTREL_EXPORT vistrel::LONG IOSTRGETINFONP(vistrel::IOObject* object, vistrel::DWORD code, void* out);

VISTREL_EXPORT vistrel::LONG IORANGECLOSE(vistrel::IOObject* object);
VISTREL_EXPORT vistrel::LONG IORANGEREAD(vistrel::IOObject* object, void* buffer, vistrel::DWORD count,
                                         vistrel::DWORD* countRead);
VISTREL_EXPORT vistrel::LONG IORANGEWRITE(vistrel::IOObject* object, const void* buffer, vistrel::DWORD count,
                                          vistrel::DWORD* countWritten);
VISTREL_EXPORT vistrel::LONG IORANGESEEK(vistrel::IOObject* object, vistrel::WORD origin, vistrel::LONG position);
VISTREL_EXPORT vistrel::LONG IORANGETELL(vistrel::IOObject* object, vistrel::DWORD* position);
VISTREL_EXPORT vistrel::LONG IORANGEGETINFO(vistrel::IOObject* object, vistrel::DWORD code, void* out);
}

namespace vistrel::iosystem {

// The fields that the file, storage and stream kinds keep behind their routines.
struct ObjectHead : IOObject {
    DWORD flags = 0;
    HGLOBAL spec;  // the object's packed spec, freed at close; none for a range
};

// Packed specs (packed_spec.cpp).
// Copies the record for the type into a new packed spec. IOERR_BADSPEC for a type that has no record or a path
// that is too long, IOERR_NOMEMORY when there is no block.
LONG packSpec(DWORD specType, const void* record, HGLOBAL& out);
DWORD packedType(HGLOBAL spec);
// The path of a path spec; empty for every other type.
std::string packedPath(HGLOBAL spec);
// The record of a child spec, with its name terminated.
IOChildSpec packedChild(HGLOBAL spec);
// The IOSpec of the file named by a sibling IOSpec, found beside the named object's file.
LONG makeSiblingSpec(HGLOBAL siblingSpec, HGLOBAL& out);
// getinfo IOINFO_FILENAME for an object with the IOSpec.
LONG copySpecFileName(HGLOBAL spec, void* out);
// IOERR_BADACCESS when the flags ask for neither reading nor writing.
inline bool readsOrWrites(DWORD flags) {
    return (flags & (IOFLAG_READ | IOFLAG_WRITE)) != 0;
}

// Opening each kind; the object takes over the IOSpec only on success.
LONG openPlainFile(IOObject** out, HGLOBAL spec, DWORD flags, const std::string& path);
LONG createPlainFile(IOObject** out, HGLOBAL spec, DWORD flags);
LONG openStorageFile(IOObject** out, HGLOBAL spec, DWORD flags, const std::string& path);
LONG openChild(IOObject** out, HGLOBAL spec, DWORD flags);
LONG openRange(IOObject** out, const IORangeSpec* spec);
// Deletes the file of a path spec; for objects that close with IOFLAG_DELETEONCLOSE.
void deleteSpecFile(HGLOBAL spec);

}  // namespace vistrel::iosystem
