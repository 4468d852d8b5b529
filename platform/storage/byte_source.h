// Where a compound file's bytes come from: a file opened through the kernel, or bytes already in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel::storage {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size in bytes, fixed for the source's life.
    virtual std::uint64_t size() const = 0;
    // Copies the bytes at the offset into out; returns how many were there (fewer at the end of the source, 0
    // on a read failure).
    virtual std::size_t readAt(std::uint64_t offset, std::span<BYTE> out) const = 0;
};

// A regular file, read on demand. The source owns the handle.
class FileSource : public ByteSource {
public:
    // Null when the file cannot be opened for reading.
    static std::unique_ptr<FileSource> open(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return size_; }
    std::size_t readAt(std::uint64_t offset, std::span<BYTE> out) const override;

private:
    FileSource(HFILE file, std::uint64_t size) : file_(file), size_(size) {}
    HFILE file_;
    std::uint64_t size_;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t readAt(std::uint64_t offset, std::span<BYTE> out) const override;

private:
    std::vector<BYTE> bytes_;
};

}  // namespace vistrel::storage
