// Byte sources for the compound-file reader.
#include "platform/storage/byte_source.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/kernel/file.h"

namespace vistrel::storage {

// Serves bytes at a given offset, from a file opened through the kernel or from a vector in
// memory, and answers reads past the end with a short count or 0; a file read seeks first, so it
// never depends on where the last one stopped.
std::unique_ptr<FileSource> FileSource::open(const std::string& path) {
    const HFILE file = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
    if (!file) return nullptr;
    const long size = FileSize(file);
    if (size < 0) {
        _lclose(file);
        return nullptr;
    }
    return std::unique_ptr<FileSource>(new FileSource(file, static_cast<std::uint64_t>(size)));
}

FileSource::~FileSource() {
    _lclose(file_);
}

std::size_t FileSource::readAt(std::uint64_t offset, std::span<BYTE> out) const {
    if (offset >= size_ || offset > static_cast<std::uint64_t>(LONG_MAX)) return 0;
    if (_llseek(file_, static_cast<long>(offset), SEEK_FROM_START) < 0) return 0;
    const long got = _lread(file_, out.data(), out.size());
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t MemorySource::readAt(std::uint64_t offset, std::span<BYTE> out) const {
    if (offset >= bytes_.size()) return 0;
    // The check above keeps this subtraction from wrapping: with 100 bytes held, a 32-byte read at
    // 90 copies 10.
    const std::size_t count = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin());
    return count;
}

}  // namespace vistrel::storage
