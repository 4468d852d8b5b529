// Choosing the user directory.
#include "core/userdir/user_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/profile.h"

namespace vistrel {
namespace {

constexpr char kProfile[] = "TEV.INI";
constexpr char kUserDirKey[] = "userdir";

std::string withSlash(std::string directory) {
    if (!directory.empty() && directory.back() != '/') directory += '/';
    return directory;
}

// Makes the directory and any missing parents, readable by the user alone.
void makeDirectories(const std::string& directory) {
    for (std::size_t slash = directory.find('/', 1); slash != std::string::npos;
         slash = directory.find('/', slash + 1)) {
        if (::mkdir(directory.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

std::string UserDirectory(const std::string& moduleDirectory, const std::string& section, const DirectoryTest& test) {
    const std::string module = withSlash(moduleDirectory);
    const std::string named = withSlash(GetPrivateProfileString(section, kUserDirKey, module, kProfile));
    if (!named.empty() && test(named)) return named;
    if (test(module)) return module;
    const std::string windows = withSlash(GetWindowsDirectory());
    makeDirectories(windows);
    return windows;
}

bool CanCreateFilesIn(const std::string& directory) {
    // A name of its own for each test, so that processes starting together never remove each other's.
    std::string probe = directory + "TEVTEST.XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    const bool written = ::write(fd, "T", 1) == 1;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0 && written;
}

}  // namespace vistrel
