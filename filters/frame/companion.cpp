// Companion files: names that a document or a format gives, found beside the viewed file without regard to case.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "filters/frame/exports.h"

namespace vistrel::frame {
namespace {

std::string lastComponent(const std::string& name) {
    const auto cut = name.find_last_of("\\:/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path of a regular file in the directory whose name matches without regard to case, or empty.
std::string findIgnoringCase(const std::string& directory, const std::string& name) {
    if (name.empty()) return {};
    const std::string dir = directory.empty() ? std::string("./") : directory;
    if (isRegularFile(dir + name)) return dir + name;
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return {};
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && isRegularFile(dir + entry->d_name)) {
            found = dir + entry->d_name;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

HFILE openFound(const std::string& path, UINT mode) {
    return path.empty() ? HFILE_ERROR : _lopen(path, mode);
}

// A name as given: a path with '/' as it stands, else the current directory.
HFILE openAsGiven(const std::string& name, UINT mode) {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) return openFound(findIgnoringCase("", name), mode);
    return openFound(findIgnoringCase(name.substr(0, slash + 1), name.substr(slash + 1)), mode);
}

}  // namespace

HFILE blockOpen(const char* directoryText, const char* nameText, UINT mode) {
    if (!nameText || !*nameText) return HFILE_ERROR;
    const std::string directory = directoryText ? directoryText : "";
    const std::string name = nameText;
    const std::string last = lastComponent(name);
    if (last == name) {
        const HFILE beside = openFound(findIgnoringCase(directory, name), mode);
        return beside ? beside : openAsGiven(name, mode);
    }
    if (const HFILE given = openAsGiven(name, mode)) return given;
    if (const HFILE beside = openFound(findIgnoringCase(directory, last), mode)) return beside;
    return openAsGiven(last, mode);
}

HFILE FilterBase::openCompanion(const std::string& name, UINT mode) const {
    return blockOpen(directory.c_str(), name.c_str(), mode);
}

}  // namespace vistrel::frame
