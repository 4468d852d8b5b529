// A companion file: one that a format keeps beside the viewed file (a memo file, an index, a schema), read in
// blocks apart from the viewed file's reader and closed when the object goes.
#pragma once

#include <span>
#include <string>
#include <utility>

#include "platform/kernel/types.h"

namespace vistrel::frame {

class Companion {
public:
    Companion() = default;
    explicit Companion(HFILE file) : file_(file) {}
    ~Companion() { close(); }
    Companion(Companion&& other) noexcept : file_(std::exchange(other.file_, HFILE_ERROR)) {}
    Companion& operator=(Companion&& other) noexcept {
        if (this != &other) {
            close();
            file_ = std::exchange(other.file_, HFILE_ERROR);
        }
        return *this;
    }
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    explicit operator bool() const { return static_cast<bool>(file_); }
    HFILE handle() const { return file_; }
    // The file's size in bytes; 0 when it is not open.
    long size() const;
    // Reads what the file holds of out.size() bytes at offset; the count read, 0 when the read fails.
    std::size_t readAt(long offset, std::span<BYTE> out) const;
    void close();

private:
    HFILE file_ = HFILE_ERROR;
};

// The name's last component, after its last '\', ':' or '/'.
std::string lastComponent(const std::string& name);

// The path of the regular file in the directory whose name is the name's last component, compared without
// regard to case; empty when there is none.
std::string findBeside(const std::string& directory, const std::string& name);

}  // namespace vistrel::frame
