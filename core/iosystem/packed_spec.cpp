// Packed specs: the copy of its spec that each object keeps, in a global block whose handle getinfo hands out.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "core/iosystem/iosystem.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"

namespace vistrel::iosystem {
namespace {

bool isPathType(DWORD type) {
    return type == IOSPEC_OEMPATH || type == IOSPEC_ANSIPATH;
}

// The size of the record of a spec type; 0 for a type that is never packed.
std::size_t recordSize(DWORD type, const void* record) {
    switch (type) {
        case IOSPEC_OEMPATH:
        case IOSPEC_ANSIPATH:
            return strnlen(static_cast<const char*>(record), kMaxPath) + 1;
        case IOSPEC_TEMPFILE:
            return sizeof(IOTempSpec);
        case IOSPEC_SIBLING:
        case IOSPEC_STREAM:
        case IOSPEC_SUBSTORAGE:
            return sizeof(IOChildSpec);
        default:
            return 0;
    }
}

std::string lastComponent(const std::string& name, const char* separators) {
    const auto cut = name.find_last_of(separators);
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The name of a regular file in the directory that matches without regard to case; the name itself when none.
std::string matchInDirectory(const std::string& directory, const std::string& name) {
    if (isRegularFile(directory + name)) return name;
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!listing) return name;
    std::string found = name;
    while (const dirent* entry = ::readdir(listing)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && isRegularFile(directory + entry->d_name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// The path spec of the file that holds the object: its own, or for a stream or a storage inside a compound file
// that of the compound file. None when there is no such file (a range has no spec of its own but answers with its
// parent's).
HGLOBAL fileSpecOf(IOObject* object) {
    constexpr int kMaxNesting = 64;
    for (int depth = 0; object && depth < kMaxNesting; ++depth) {
        HGLOBAL spec;
        if (object->routines.getinfo(object, IOINFO_SPEC, &spec) != IO_OK) return {};
        const DWORD type = packedType(spec);
        if (type != IOSPEC_STREAM && type != IOSPEC_SUBSTORAGE) return spec;
        object = packedChild(spec).parent;
    }
    return {};
}

}  // namespace

LONG packSpec(DWORD specType, const void* record, HGLOBAL& out) {
    if (!record) return IOERR_BADSPEC;
    const std::size_t size = recordSize(specType, record);
    if (size == 0) return IOERR_BADSPEC;
    if (isPathType(specType) && size > kMaxPath) return IOERR_BADSPEC;  // no NUL within the longest path
    const HGLOBAL block = GlobalAlloc(GHND, sizeof(IOPackedSpecHead) + size + IOPackedSpecPadding);
    if (!block) return IOERR_NOMEMORY;
    GlobalLockGuard<BYTE> bytes(block);
    const IOPackedSpecHead head{specType};
    std::memcpy(bytes.get(), &head, sizeof head);
    std::memcpy(bytes.get() + sizeof head, record, isPathType(specType) ? size - 1 : size);
    out = block;
    return IO_OK;
}

DWORD packedType(HGLOBAL spec) {
    GlobalLockGuard<BYTE> bytes(spec);
    if (!bytes) return 0;
    IOPackedSpecHead head;
    std::memcpy(&head, bytes.get(), sizeof head);
    return head.specType;
}

std::string packedPath(HGLOBAL spec) {
    if (!isPathType(packedType(spec))) return {};
    GlobalLockGuard<char> bytes(spec);
    return std::string(bytes.get() + sizeof(IOPackedSpecHead));  // the padding terminates it
}

IOChildSpec packedChild(HGLOBAL spec) {
    IOChildSpec child{};
    GlobalLockGuard<BYTE> bytes(spec);
    if (!bytes || bytes.bytes() < sizeof(IOPackedSpecHead) + sizeof child) return child;
    std::memcpy(&child, bytes.get() + sizeof(IOPackedSpecHead), sizeof child);
    child.name[sizeof child.name - 1] = '\0';
    return child;
}

LONG makeSiblingSpec(HGLOBAL siblingSpec, HGLOBAL& out) {
    const IOChildSpec sibling = packedChild(siblingSpec);
    const HGLOBAL parentSpec = fileSpecOf(sibling.parent);
    const DWORD type = packedType(parentSpec);
    if (!isPathType(type)) return IOERR_BADSPEC;
    const std::string path = packedPath(parentSpec);
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // A name that a document gives is looked for by its last component only, beside the object's file.
    const std::string name = lastComponent(sibling.name, "/\\:");
    if (name.empty() || name == "." || name == "..") return IOERR_BADSPEC;
    const std::string sibPath = directory + matchInDirectory(directory, name);
    return packSpec(type, sibPath.c_str(), out);
}

LONG copySpecFileName(HGLOBAL spec, void* out) {
    if (!isPathType(packedType(spec))) return IOERR_BADSPEC;
    if (!out) return IOERR_FAILED;
    const std::string name = lastComponent(packedPath(spec), "/");
    const std::size_t count = std::min(name.size(), IOMaxFileName - 1);
    std::memcpy(out, name.data(), count);
    static_cast<char*>(out)[count] = '\0';
    return IO_OK;
}

void deleteSpecFile(HGLOBAL spec) {
    const std::string path = packedPath(spec);
    if (path.empty()) return;
    OFSTRUCT reopen;
    OpenFile(path, &reopen, OF_DELETE);
}

}  // namespace vistrel::iosystem
