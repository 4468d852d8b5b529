// The options store's file. Layout, all numbers little-endian:
//
//     "VISTRLCA"  u16 version  u16 list count
//     per list:   u8 name length, name, u16 block size, u16 header size, u32 block count, header, blocks
//     u32 FNV-1a of every byte before it
//
// A new file is written beside the old under a unique name, flushed to the disk and renamed over the old one,
// so a writer that is killed leaves the old file whole. Writers of one directory take turns through a lock on
// the directory, and each merges its changed lists into what the file holds when its turn comes.
#include "services/options/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/fault.h"

namespace vistrel::options {
namespace {

constexpr char kMagic[8] = {'V', 'I', 'S', 'T', 'R', 'L', 'C', 'A'};
constexpr WORD kVersion = 1;

DWORD fnv1a(std::span<const BYTE> bytes) {
    DWORD hash = 2166136261u;
    for (const BYTE b : bytes) hash = (hash ^ b) * 16777619u;
    return hash;
}

class Writer {
public:
    void u8(unsigned v) { bytes.push_back(static_cast<BYTE>(v)); }
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(DWORD v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void raw(std::span<const BYTE> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    std::vector<BYTE> bytes;
};

// Reads within the bytes; any read past their end marks the whole decode as failed.
class Reader {
public:
    explicit Reader(std::span<const BYTE> bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    std::size_t left() const { return bytes_.size() - at_; }
    std::span<const BYTE> take(std::size_t n) {
        if (!ok_ || n > left()) {
            ok_ = false;
            return {};
        }
        const auto piece = bytes_.subspan(at_, n);
        at_ += n;
        return piece;
    }
    unsigned u8() {
        const auto b = take(1);
        return b.empty() ? 0 : b[0];
    }
    unsigned u16() {
        const auto b = take(2);
        return b.empty() ? 0 : b[0] | (b[1] << 8);
    }
    DWORD u32() {
        const DWORD low = u16();
        return low | (static_cast<DWORD>(u16()) << 16);
    }

private:
    std::span<const BYTE> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

std::optional<std::pair<std::string, StoredList>> decodeList(Reader& in) {
    const std::size_t nameLength = in.u8();
    const auto name = in.take(nameLength);
    StoredList list;
    list.blockSize = static_cast<WORD>(in.u16());
    const std::size_t headerSize = in.u16();
    const DWORD blockCount = in.u32();
    if (!in.ok() || nameLength == 0 || nameLength > kMaxListName || list.blockSize == 0 ||
        headerSize > kMaxHeaderSize || headerSize > in.left() || blockCount > (in.left() - headerSize) / list.blockSize)
        return std::nullopt;
    const auto header = in.take(headerSize);
    list.header.assign(header.begin(), header.end());
    list.blocks.reserve(blockCount);
    for (DWORD n = 0; n < blockCount; ++n) {
        const auto block = in.take(list.blockSize);
        list.blocks.emplace_back(block.begin(), block.end());
    }
    return std::make_pair(std::string(name.begin(), name.end()), std::move(list));
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

bool writeAll(int fd, const std::vector<BYTE>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (InjectFault(Fault::Write)) return false;
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the bytes under a unique name in the directory and renames that over the path.
bool replaceFile(const std::string& path, const std::vector<BYTE>& bytes) {
    const auto slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = directoryOf(path) + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

// Holds the directory's lock while it lives; writers that cannot lock still write, one rename at a time.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_;
};

}  // namespace

std::vector<BYTE> encodeLists(const StoredLists& lists) {
    Writer out;
    out.raw(std::span(reinterpret_cast<const BYTE*>(kMagic), sizeof kMagic));
    out.u16(kVersion);
    out.u16(static_cast<unsigned>(lists.size()));
    for (const auto& [name, list] : lists) {
        out.u8(static_cast<unsigned>(name.size()));
        out.raw(std::span(reinterpret_cast<const BYTE*>(name.data()), name.size()));
        out.u16(list.blockSize);
        out.u16(static_cast<unsigned>(list.header.size()));
        out.u32(static_cast<DWORD>(list.blocks.size()));
        out.raw(list.header);
        for (const auto& block : list.blocks) out.raw(block);
    }
    out.u32(fnv1a(out.bytes));
    return std::move(out.bytes);
}

std::optional<StoredLists> decodeLists(std::span<const BYTE> bytes) {
    if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    const auto body = bytes.first(bytes.size() - 4);
    Reader check(bytes.last(4));
    if (check.u32() != fnv1a(body)) return std::nullopt;
    Reader in(body);
    in.take(sizeof kMagic);
    if (in.u16() != kVersion) return std::nullopt;
    const unsigned count = in.u16();
    StoredLists lists;
    for (unsigned n = 0; n < count; ++n) {
        auto list = decodeList(in);
        if (!list || !lists.insert(std::move(*list)).second) return std::nullopt;
    }
    if (!in.ok() || in.left() != 0) return std::nullopt;
    return lists;
}

FileState readStoreFile(const std::string& path, StoredLists& lists) {
    lists.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileState::Absent : FileState::Damaged;
    struct stat st {};
    std::vector<BYTE> bytes;
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kMaxStoreFile;
    if (whole) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size() && !InjectFault(Fault::Read)) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        whole = done == bytes.size();
    }
    ::close(fd);
    if (!whole) return FileState::Damaged;
    auto decoded = decodeLists(bytes);
    if (!decoded) return FileState::Damaged;
    lists = std::move(*decoded);
    return FileState::Read;
}

bool writeStoreFile(const std::string& path, const StoredLists& lists, const std::set<std::string>& changed) {
    const DirectoryLock lock(directoryOf(path));
    StoredLists merged;
    readStoreFile(path, merged);  // a damaged or absent file contributes nothing
    for (const std::string& name : changed) {
        if (const auto it = lists.find(name); it != lists.end()) merged[name] = it->second;
    }
    if (merged.size() > 0xFFFF) return false;
    return replaceFile(path, encodeLists(merged));
}

}  // namespace vistrel::options
