// Structured storage: the calls our modules make on compound files, under the names they know. A storage holds
// streams and further storages by name; each opened stream keeps a position of its own. Reading only: a mode
// that asks to write is refused, since nothing of ours writes a compound file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel {

using HRESULT = LONG;
using ULONG = std::uint32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001);
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009);
inline constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FC);
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FB);
inline constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FF);

// Modes: one access value and one sharing value.
inline constexpr DWORD STGM_READ = 0x00;
inline constexpr DWORD STGM_WRITE = 0x01;
inline constexpr DWORD STGM_READWRITE = 0x02;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x20;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x30;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x40;

// Origins of IStream::Seek.
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

struct CLSID {
    BYTE bytes[16];
};
static_assert(sizeof(CLSID) == 16);

// Every interface starts with one reference, held by whoever it was handed to; Release of the last frees it.
class VISTREL_EXPORT IUnknownBase {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknownBase();
};

class VISTREL_EXPORT IStream : public IUnknownBase {
public:
    // Copies up to count bytes from the position and moves the position on; *read (when not null) is the count
    // copied, which is short only at the end of the stream.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    // Refused: STG_E_ACCESSDENIED, with *written 0.
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    // Moves the position; a position before the start is refused and leaves it where it was. A position past the
    // end is kept, and reading there gives nothing.
    virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) = 0;
    // The stream's size in bytes.
    virtual HRESULT GetSize(std::uint64_t* size) = 0;
};

// What a storage tells of one of its children.
struct STATSTG {
    std::string name;  // characters beyond the first 256 of Unicode become '?'
    DWORD type;        // STGTY_STORAGE or STGTY_STREAM
    std::uint64_t size;
};
inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;

class VISTREL_EXPORT IStorage : public IUnknownBase {
public:
    // The storage's children, in the order the file keeps them.
    virtual HRESULT ListElements(std::vector<STATSTG>* out) = 0;
    // The stream or storage of that name among this storage's children, compared without regard to case.
    // STG_E_FILENOTFOUND when there is none, STG_E_ACCESSDENIED for a mode that writes.
    virtual HRESULT OpenStream(const char* name, void* reserved1, DWORD mode, DWORD reserved2, IStream** out) = 0;
    virtual HRESULT OpenStorage(const char* name, IStorage* priority, DWORD mode, char** exclude, DWORD reserved,
                                IStorage** out) = 0;
    virtual HRESULT GetClassId(CLSID* out) = 0;
};

// S_OK when the file is a compound file, S_FALSE when it is another file, STG_E_FILENOTFOUND when it cannot be
// opened.
VISTREL_EXPORT HRESULT StgIsStorageFile(const char* path);
VISTREL_EXPORT HRESULT StgOpenStorage(const char* path, IStorage* priority, DWORD mode, char** exclude, DWORD reserved,
                                      IStorage** out);
// A compound file that a caller already holds in memory, such as a fuzzer's input.
VISTREL_EXPORT HRESULT StgOpenStorageOnBytes(std::vector<BYTE> bytes, DWORD mode, IStorage** out);
VISTREL_EXPORT HRESULT ReadClassStg(IStorage* storage, CLSID* out);

}  // namespace vistrel
