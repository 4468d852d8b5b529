// The reader that identification tests a file through: bounded reads over KX70IO's read block, and the file
// name's extension, which a few rules test as well.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/kernel/types.h"
#include "services/fileio/fileio.h"

namespace vistrel::fileid {

// The file is not of the format under test: a needed byte is missing, a seek failed or a test did not pass.
struct NotThisFormat {};

[[noreturn]] inline void refuse() {
    throw NotThisFormat{};
}

// The file could not be read where it has bytes, or memory ran out: identification as a whole fails, rather
// than answering that no format matched.
struct ReadFailed {};

[[noreturn]] inline void readFailed() {
    throw ReadFailed{};
}

// The first three characters after the last '.' of the file name, upper-cased; zeros where the name has fewer
// or no '.' at all. A '.' in a directory name does not count.
struct Extension {
    std::array<char, 3> chars{};

    static Extension of(const char* path);
    bool is(std::string_view three) const;
};

class Probe {
public:
    Probe(HFILE file, Extension extension);
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    HFILE file() const { return block_.file; }
    const Extension& extension() const { return extension_; }

    // The next byte, or -1 at the end of the file; a read that fails before the end is a ReadFailed.
    int byte() {
        const int b = IOGetByte(&block_);
        if (b < 0) checkEnd();
        return b;
    }
    // Fixed-width reads: the end of the file refuses.
    std::uint8_t u8();
    std::uint16_t u16le();
    std::uint16_t u16be();
    std::uint32_t u32le();
    std::uint32_t u32be();
    // Reads and drops count bytes, each of which must exist.
    void skip(std::size_t count);
    // The next byte must be the given one.
    void expect(std::uint8_t wanted);
    // The next bytes must be these.
    bool bytesAre(std::initializer_list<std::uint8_t> wanted);

    // Positioning: false (or a refusal, for the plain forms) when the target lies before the start. A target past
    // the end is allowed; the read after it finds the end of the file.
    bool trySeek(long offset, int origin);
    void seek(long offset);
    void seekFromEnd(long offset);
    void seekBy(long delta);
    long tell() const { return IOTell(&block_); }
    // The file's length; the file is left positioned at its end. Empty when the length cannot be had.
    std::optional<long> length();

private:
    // Where no byte came: the end of the file, or a failed read.
    void checkEnd();

    IOReadBlock block_;
    Extension extension_;
};

}  // namespace vistrel::fileid
