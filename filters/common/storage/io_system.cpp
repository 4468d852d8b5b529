// Loading the IO system, holding its objects, and opening the viewed file through it.
#include <cstring>
#include <utility>

#include "filters/common/storage/storage_reader.h"
#include "filters/frame/filter.h"
#include "platform/kernel/module.h"

namespace vistrel::compound {
namespace {

// Loads the IO system module from a directory, looks up its open routine, and wraps the objects
// that routine returns in holders that close them. A StorageDocument runs the whole chain: it
// loads the module, opens the file by path, opens the named stream when the file is a storage, and
// gives its reader the stream or the plain file. Objects are used through their own routine
// tables, so the module is unloaded only after they are closed.
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An address inside the module that carries this code.
void anchor() {}

}  // namespace

OpenResult IoSystem::load() {
    // The address of anchor() lies in this code's own module, so the search starts from the
    // filter's directory and not from that of the program that loaded it.
    const HINSTANCE self = ModuleOfAddress(reinterpret_cast<const void*>(&anchor));
    if (!self) return OpenResult::MissingCompanion;
    // A module file of "a/b/f.dll" gives "a/b/"; a bare "f.dll" gives an empty string, which
    // becomes "./" so that the module is still named by a path.
    const std::string directory = directoryOf(GetModuleFileName(self));
    return loadFrom(directory.empty() ? std::string("./") : directory);
}

OpenResult IoSystem::loadFrom(const std::string& directory) {
    // A repeated load starts afresh: the old module and its entry go before the new ones are
    // stored.
    unload();
    module_ = LoadLibrary(directory + IOSystemModuleName);
    if (!module_) return OpenResult::MissingCompanion;
    open_ = ProcAs<IOOpenRoutine>(GetProcAddress(module_, IOOpenEntryName));
    if (!open_) {
        unload();
        return OpenResult::NoMemory;
    }
    return OpenResult::Ok;
}

void IoSystem::unload() {
    // The entry points into the module, so it is forgotten before the module is freed; open() then
    // answers IOERR_CANTOPEN.
    open_ = nullptr;
    if (module_) FreeLibrary(std::exchange(module_, HINSTANCE{}));
}

LONG IoSystem::open(IOObject** out, DWORD specType, const void* spec, DWORD flags) const {
    return open_ ? open_(out, specType, spec, flags) : IOERR_CANTOPEN;
}

IoObject& IoObject::operator=(IoObject&& other) noexcept {
    // Without this test a self-assignment would close the object it is meant to keep.
    if (this != &other) {
        close();
        object_ = other.release();
    }
    return *this;
}

IOObject* IoObject::release() {
    return std::exchange(object_, nullptr);
}

LONG IoObject::close() {
    // The holder lets go before the object's routine runs, so a second close() finds nothing and
    // answers IO_OK.
    IOObject* object = release();
    return object ? object->routines.close(object) : IO_OK;
}

bool IoObject::isStorage() const {
    return object_ && object_->routines.getinfo(object_, IOINFO_ISSTORAGE, nullptr) == IO_OK;
}

IoObject IoObject::openChild(DWORD specType, std::string_view name) const {
    // An empty or overlong name gives an empty holder without asking the object; the length test
    // also bounds the copy below.
    if (!object_ || name.empty() || name.size() >= IOMaxChildName) return {};
    // The spec starts zeroed, so the bytes after the copied name are zero and the name needs no
    // terminator of its own.
    IOChildSpec spec{};
    spec.parent = object_;
    std::memcpy(spec.name, name.data(), name.size());
    IOObject* child = nullptr;
    if (object_->routines.open(&child, specType, &spec, IOFLAG_READ) != IO_OK) return {};
    return IoObject(child);
}

IoObject IoObject::openStream(std::string_view name) const {
    return openChild(IOSPEC_STREAM, name);
}

IoObject IoObject::openStorage(std::string_view name) const {
    return openChild(IOSPEC_SUBSTORAGE, name);
}

IoObject IoObject::openLinked(std::string_view name) const {
    // Only beside this object's file: a name from a document never reaches another directory.
    return openChild(IOSPEC_SIBLING, name);
}

LONG readObject(IOObject* object, std::span<BYTE> out, DWORD& countRead) {
    countRead = 0;
    if (!object) return IOERR_FAILED;
    // The object takes a 32-bit count, so a longer span is filled only in part; countRead tells
    // how far.
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(out.size(), 0xFFFFFFFF));
    if (object->routines.read(object, out.data(), count, &countRead) != IO_OK) return IOERR_FAILED;
    // A count above the one asked for is cut, so callers can use countRead as an index limit into
    // their span.
    countRead = std::min(countRead, count);
    return IO_OK;
}

LONG seekObject(IOObject* object, LONG position, WORD origin) {
    if (!object) return IOERR_FAILED;
    return object->routines.seek(object, origin, position) == IO_OK ? IO_OK : IOERR_FAILED;
}

std::optional<DWORD> tellObject(IOObject* object) {
    DWORD at = 0;
    if (!object || object->routines.tell(object, &at) != IO_OK) return std::nullopt;
    return at;
}

std::optional<DWORD> IoObject::size() const {
    // The position is taken first because the seek to the end loses it; without a known position
    // the object is not moved at all.
    const std::optional<DWORD> here = tell();
    if (!here || seek(0, IOSEEK_END) != IO_OK) return std::nullopt;
    const std::optional<DWORD> end = tell();
    seek(static_cast<LONG>(*here));
    return end;
}

std::string documentPath(const std::string& directory, const std::string& fileName) {
    if (fileName.find('/') != std::string::npos) return fileName;
    return directory + fileName;
}

OpenResult StorageDocument::open(const frame::FilterBase& filter, std::string_view streamName) {
    close();
    if (const OpenResult refused = system_.load(); refused != OpenResult::Ok) return refused;
    return openWith(documentPath(filter.directory, filter.fileName), streamName);
}

OpenResult StorageDocument::openPath(const std::string& path, std::string_view streamName,
                                     const std::string& moduleDirectory) {
    close();
    if (const OpenResult refused = system_.loadFrom(moduleDirectory); refused != OpenResult::Ok) return refused;
    return openWith(path, streamName);
}

OpenResult StorageDocument::openWith(const std::string& path, std::string_view streamName) {
    IOObject* file = nullptr;
    if (system_.open(&file, IOSPEC_ANSIPATH, path.c_str(), IOFLAG_READ) != IO_OK) {
        // Closing here also unloads the module, so a failed open leaves nothing half open.
        close();
        return OpenResult::MissingCompanion;
    }
    file_ = IoObject(file);
    // For a plain file streamName is ignored and stream_ stays empty, which makes main() return
    // the file itself.
    if (file_.isStorage()) {
        stream_ = file_.openStream(streamName);
        if (!stream_) {
            close();
            return OpenResult::MissingCompanion;
        }
    }
    reader_.attach(main());
    return OpenResult::Ok;
}

LONG StorageDocument::close() {
    // The reader borrows its object, so it is detached first; the stream is closed before the file
    // that holds it.
    reader_.attach(nullptr);
    stream_.close();
    const LONG result = file_.close();
    system_.unload();
    return result;
}

}  // namespace vistrel::compound
