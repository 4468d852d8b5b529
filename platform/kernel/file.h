// Files under small checked handles, as the filters, identification and the stores use them.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace vistrel {

// Open modes of _lopen and OpenFile.
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;
inline constexpr UINT OF_REOPEN = 0x8000;
inline constexpr UINT OF_DELETE = 0x0200;

inline constexpr int SEEK_FROM_START = 0;
inline constexpr int SEEK_FROM_CURRENT = 1;
inline constexpr int SEEK_FROM_END = 2;

inline constexpr std::size_t kMaxPath = 4096;

// What OpenFile keeps to open the same file again: the whole path and the file's identity when it was opened.
// It holds no pointer, so records that embed it can be copied as they stand.
struct OFSTRUCT {
    char path[kMaxPath];
    int error;  // errno of the last failure
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t modified;  // nanoseconds since the epoch
    std::int64_t size;
};

// Opens an existing regular file for reading, writing or both. A directory, pipe or device is refused, and
// opening never waits. HFILE_ERROR on failure.
VISTREL_EXPORT HFILE _lopen(const std::string& path, UINT mode);
// Creates or truncates a regular file for writing.
VISTREL_EXPORT HFILE _lcreat(const std::string& path, int attributes);
VISTREL_EXPORT HFILE _lclose(HFILE file);
// The count transferred, or -1.
VISTREL_EXPORT long _lread(HFILE file, void* buffer, std::size_t count);
VISTREL_EXPORT long _lwrite(HFILE file, const void* buffer, std::size_t count);
// The new position, or -1.
VISTREL_EXPORT long _llseek(HFILE file, long offset, int origin);
// The file's size, or -1.
VISTREL_EXPORT long FileSize(HFILE file);

// OF_EXIST: tests and closes; OF_DELETE: removes; OF_REOPEN: opens reopen->path again; else opens like _lopen
// (with OF_CREATE, like _lcreat). Fills reopen with what identifies the file.
VISTREL_EXPORT HFILE OpenFile(const std::string& path, OFSTRUCT* reopen, UINT mode);
// True when the open file is still the one that reopen describes: same identity, size and time.
VISTREL_EXPORT bool SameFileAsOpened(const OFSTRUCT& reopen);

// Creates a new empty temporary file exclusively, readable by its owner alone, and returns its path (empty on
// failure). The prefix is at most a few letters.
VISTREL_EXPORT std::string CreateTempFile(const std::string& prefix);
// As CreateTempFile, with the suffix (".doc", or empty) at the end of the name.
VISTREL_EXPORT std::string CreateTempFile(const std::string& prefix, const std::string& suffix);
// Creates a file that must not exist yet, for writing, with the permission bits given (less the umask). A
// name that exists, a symbolic link among them, is refused.
VISTREL_EXPORT HFILE CreateNewFile(const std::string& path, unsigned permissions = 0644);
// Gives an open file the time of a DOS date and time word pair, read as local time.
VISTREL_EXPORT bool SetFileDosDateTime(HFILE file, WORD dosDate, WORD dosTime);
// Makes a directory, or finds one there already (not a link to one). True when a directory now stands there.
VISTREL_EXPORT bool MakeDirectory(const std::string& path);
// Number of files open through these calls, for tests that look for leaks.
VISTREL_EXPORT std::size_t OpenFileCount();

}  // namespace vistrel
