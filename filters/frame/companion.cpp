// Companion files: names that a document or a format gives, found beside the viewed file without regard to case.
#include "filters/frame/companion.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "filters/frame/exports.h"
#include "platform/kernel/file.h"
#include "services/fileio/fileio.h"

namespace vistrel::frame {
namespace {

// Turns a name that a document or format gives into a file opened from one directory. Both
// blockOpen and FilterBase::openCompanion go through findBeside, which cuts the name to its last
// component, tries that spelling, then scans the directory. A Companion owns the handle it is
// given, and readAt seeks before it reads, so its calls depend on no earlier position.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Closes the directory on each way out of the scan, the return from inside the loop included.
struct Listing {
    DIR* dir;
    ~Listing() {
        if (dir) ::closedir(dir);
    }
};

}  // namespace

// "C:\docs\memo.dbt" gives "memo.dbt"; a name that ends in a separator gives an empty string,
// which findBeside refuses.
std::string lastComponent(const std::string& name) {
    const auto cut = name.find_last_of("\\:/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string findBeside(const std::string& directory, const std::string& name) {
    const std::string wanted = lastComponent(name);
    if (directory.empty() || wanted.empty() || wanted == "." || wanted == "..") return {};
    const std::string dir = directory.back() == '/' ? directory : directory + '/';
    // The exact spelling wins over entries that differ only in case, and spares the scan.
    if (isRegularFile(dir + wanted)) return dir + wanted;
    const Listing listing{::opendir(dir.c_str())};
    if (!listing.dir) return {};
    while (const dirent* entry = ::readdir(listing.dir)) {
        // A directory whose name matches is passed over and the scan goes on.
        if (strcasecmp(entry->d_name, wanted.c_str()) == 0 && isRegularFile(dir + entry->d_name))
            return dir + entry->d_name;
    }
    return {};
}

long Companion::size() const {
    if (!file_) return 0;
    const long bytes = FileSize(file_);
    return bytes < 0 ? 0 : bytes;
}

std::size_t Companion::readAt(long offset, std::span<BYTE> out) const {
    if (!file_ || offset < 0 || IORawSeek(file_, offset, SEEK_FROM_START) != 0) return 0;
    std::size_t got = 0;
    if (IORawRead(file_, out.data(), out.size(), &got) != 0) return 0;
    return got;
}

void Companion::close() {
    if (file_) IOClose(file_);
    // The reset lets the destructor run after an explicit close without closing the handle twice.
    file_ = HFILE_ERROR;
}

HFILE blockOpen(const char* directoryText, const char* nameText, UINT mode) {
    if (!directoryText || !nameText) return HFILE_ERROR;
    const std::string found = findBeside(directoryText, nameText);
    return found.empty() ? HFILE_ERROR : _lopen(found, mode);
}

Companion FilterBase::openCompanion(const std::string& name) const {
    const std::string found = findBeside(directory, name);
    return Companion(found.empty() ? HFILE_ERROR : _lopen(found, OF_READ));
}

}  // namespace vistrel::frame
