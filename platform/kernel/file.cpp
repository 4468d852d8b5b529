// Files over POSIX descriptors, refused unless regular, never waited on.
#include "platform/kernel/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "platform/kernel/fault.h"
#include "platform/kernel/handle_table.h"

namespace vistrel {
namespace {

// Each open file is a descriptor owned by an OpenedFile in one process-wide table, and callers
// hold only its handle. The calls that open a file to keep it hand the descriptor to adopt, which
// enters it in the table; reading, writing, seeking and sizing turn the handle back through
// descriptor, which gives -1 for a handle that names nothing. Removing the entry destroys the
// object, and its destructor closes the descriptor. OpenFile can also note path and identity in an
// OFSTRUCT, which SameFileAsOpened later compares with what stands at that path.
struct OpenedFile {
    int fd = -1;
    ~OpenedFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
HandleTable<HFILE, OpenedFile>& files() {
    static HandleTable<HFILE, OpenedFile> table;
    return table;
}

// Only the low two bits choose the access; sharing and action bits are ignored. Mode 0x0042 leaves
// 2 and opens for reading and writing, while 3 falls back to reading.
int accessFlags(UINT mode) {
    switch (mode & 0x3) {
        case OF_WRITE:
            return O_WRONLY;
        case OF_READWRITE:
            return O_RDWR;
        default:
            return O_RDONLY;
    }
}

// Takes over the descriptor, also when it fails. A negative one passes through as HFILE_ERROR, so
// openers can hand in their result unchecked.
HFILE adopt(int fd) {
    if (fd < 0) return HFILE_ERROR;
    std::unique_ptr<OpenedFile> file;
    try {
        file = std::make_unique<OpenedFile>();
    } catch (...) {
        ::close(fd);  // not yet owned by anything that would close it
        throw;
    }
    // From here the object owns the descriptor, so an exception from add closes it as well.
    file->fd = fd;
    const HFILE handle = files().add(std::move(file));
    return handle;  // the descriptor closes with the object when the table is full
}

// Opens without blocking on a FIFO or device, then insists on a regular file.
int openRegular(const std::string& path, int flags) {
    // O_NOCTTY keeps a terminal named by the path from becoming the controlling terminal before
    // the check below refuses it.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    // Checks the descriptor, not the path, so the answer holds for the file really opened even if
    // the name has since moved.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void describe(int fd, const std::string& path, OFSTRUCT* reopen) {
    if (!reopen) return;
    struct stat st {};
    std::snprintf(reopen->path, sizeof reopen->path, "%s", path.c_str());
    if (::fstat(fd, &st) == 0) {
        reopen->device = st.st_dev;
        reopen->inode = st.st_ino;
        // Widened to 64 bits before multiplying; 2 s and 5 ns become 2000000005. SameFileAsOpened
        // must build its value the same way.
        reopen->modified = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
        reopen->size = st.st_size;
    }
}

int descriptor(HFILE file) {
    const OpenedFile* opened = files().find(file);
    return opened ? opened->fd : -1;
}

long clampCount(ssize_t n) {
    return n < 0 ? -1 : static_cast<long>(n);
}

}  // namespace

HFILE _lopen(const std::string& path, UINT mode) {
    return adopt(openRegular(path, accessFlags(mode)));
}

HFILE _lcreat(const std::string& path, int /*attributes*/) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return HFILE_ERROR;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return HFILE_ERROR;
    }
    return adopt(fd);
}

// Success is the zero handle. Closing the same handle again gives HFILE_ERROR as long as its slot
// has not been reused.
HFILE _lclose(HFILE file) {
    return files().remove(file) ? HFILE{} : HFILE_ERROR;
}

long _lread(HFILE file, void* buffer, std::size_t count) {
    const int fd = descriptor(file);
    // The handle is tested first, so a call with a bad one does not use up a failure that a test
    // has set.
    if (fd < 0 || InjectFault(Fault::Read)) return -1;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // Bytes already read are reported before the error: if 4096 of 8192 arrived, the result is
        // 4096, not -1.
        if (n < 0) return done ? static_cast<long>(done) : -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long _lwrite(HFILE file, const void* buffer, std::size_t count) {
    const int fd = descriptor(file);
    if (fd < 0 || InjectFault(Fault::Write)) return -1;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // Unlike _lread, a failure part way gives -1 although earlier bytes may be in the file.
        // Zero counts as failure too, so the loop cannot spin.
        if (n <= 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long _llseek(HFILE file, long offset, int origin) {
    const int fd = descriptor(file);
    if (fd < 0) return -1;
    const int whence = origin == SEEK_FROM_END ? SEEK_END : origin == SEEK_FROM_CURRENT ? SEEK_CUR : SEEK_SET;
    return clampCount(::lseek(fd, offset, whence));
}

long FileSize(HFILE file) {
    struct stat st {};
    const int fd = descriptor(file);
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

HFILE OpenFile(const std::string& given, OFSTRUCT* reopen, UINT mode) {
    const std::string path = (mode & OF_REOPEN) && reopen ? std::string(reopen->path) : given;
    // The longest path accepted has 4095 characters, which leaves room for the terminator in
    // OFSTRUCT::path.
    if (path.size() >= kMaxPath) return HFILE_ERROR;
    // Tested first, so OF_DELETE wins over OF_CREATE and OF_EXIST.
    if (mode & OF_DELETE) {
        if (::unlink(path.c_str()) != 0) {
            if (reopen) reopen->error = errno;
            return HFILE_ERROR;
        }
        // Only a mark of success, not an entry in the table. Passing it to _lclose would close
        // whichever file holds handle 1.
        return HFILE{1};
    }
    const int fd = (mode & OF_CREATE) ? ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                                      : openRegular(path, accessFlags(mode));
    if (fd < 0) {
        if (reopen) reopen->error = errno;
        return HFILE_ERROR;
    }
    // Must come before the OF_EXIST close and before adopt, while the descriptor is certainly
    // open.
    describe(fd, path, reopen);
    if (mode & OF_EXIST) {
        ::close(fd);
        return HFILE{1};
    }
    return adopt(fd);
}

bool SameFileAsOpened(const OFSTRUCT& reopen) {
    struct stat st {};
    // Looks at the path as it is now: a file replaced by a rename shows another inode, one edited
    // in place another size or time.
    if (::stat(reopen.path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const std::int64_t modified = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    return st.st_dev == reopen.device && st.st_ino == reopen.inode && st.st_size == reopen.size &&
           modified == reopen.modified;
}

std::string CreateTempFile(const std::string& prefix) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + "XXXXXX";
    // The call overwrites the six X's in place, so pattern then holds the real name.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // exclusive, mode 0600
    if (fd < 0) return {};
    ::close(fd);
    return pattern;
}

std::string CreateTempFile(const std::string& prefix, const std::string& suffix) {
    // A slash would move the X's out of the last path component and into a directory name.
    if (suffix.find('/') != std::string::npos || suffix.size() > 64) return {};
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + "XXXXXX" + suffix;
    // The suffix length tells the call where the X's end: 4 for ".doc".
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);  // exclusive, 0600
    if (fd < 0) return {};
    ::close(fd);
    return pattern;
}

HFILE CreateNewFile(const std::string& path, unsigned permissions) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                          static_cast<mode_t>(permissions));
    return adopt(fd);
}

bool SetFileDosDateTime(HFILE file, WORD dosDate, WORD dosTime) {
    const int fd = descriptor(file);
    if (fd < 0) return false;
    std::tm t{};
    // The date packs years since 1980, month and day in 7, 4 and 5 bits; the time packs hours,
    // minutes and two-second steps in 5, 6 and 5. 0x2821 with 0x63C5 gives 1 January 2000,
    // 12:30:10.
    t.tm_year = 80 + (dosDate >> 9);
    // A zero month or day is raised to the first, as mktime would otherwise roll back into the
    // previous year or month.
    t.tm_mon = std::max(0, ((dosDate >> 5) & 0x0F) - 1);
    t.tm_mday = std::max(1, dosDate & 0x1F);
    t.tm_hour = dosTime >> 11;
    t.tm_min = (dosTime >> 5) & 0x3F;
    t.tm_sec = 2 * (dosTime & 0x1F);
    // Lets mktime work out whether summer time applied on that date.
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    if (when == static_cast<std::time_t>(-1)) return false;
    const timespec times[2] = {{when, 0}, {when, 0}};
    return ::futimens(fd, times) == 0;
}

bool MakeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    struct stat st {};
    // errno is tested before lstat can overwrite it. Missing parents are not created, so they give
    // false.
    return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::size_t OpenFileCount() {
    return files().live();
}

}  // namespace vistrel
