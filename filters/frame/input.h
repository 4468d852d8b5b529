// The bounded reader through which a filter reads its file: every read names its width and byte order, and a
// read past the end of the file is an exception that the frame turns into a refusal or a bail-out (the padded
// reads, for formats that end in bytes of 0xFF, aside).
#pragma once

#include <optional>
#include <span>

#include "filters/frame/padded_reads.h"
#include "platform/kernel/types.h"
#include "services/fileio/fileio.h"

namespace vistrel::frame {

// A fixed-width read ran past the end of the file.
struct InputExhausted {};
// The file could not be read where it still has bytes: a failing disk, not the end of the file.
struct InputFailed {};

class Input : public PaddedReads<Input> {
public:
    void bind(HFILE file) { IOBind(&block_, file); }
    HFILE file() const { return block_.file; }
    // Follows a file that was closed and opened again under another handle.
    void follow(HFILE file) { block_.file = file; }

    // The next byte, or -1 at the end of the file: the fast path for byte-coded formats. A filter that keeps
    // asking at the end of the file is stopped: after kMaxReadsAtEnd such reads in the life of the instance, the
    // read throws. A read that fails before the end throws InputFailed.
    int get() {
        const int b = IOGetByte(&block_);
        endGiven_ = b < 0;
        if (b < 0) noByte();
        return b;
    }
    std::optional<BYTE> next() {
        const int b = get();
        if (b < 0) return std::nullopt;
        return static_cast<BYTE>(b);
    }
    // The next byte without taking it, or -1.
    int peek();
    // Steps back over the byte read last; after a read that gave the end of the file, over nothing.
    void unget();

    BYTE u8();
    WORD u16le();
    WORD u16be();
    DWORD u32le();
    DWORD u32be();
    SHORT s16le() { return static_cast<SHORT>(u16le()); }
    SHORT s16be() { return static_cast<SHORT>(u16be()); }
    LONG s32le() { return static_cast<LONG>(u32le()); }
    LONG s32be() { return static_cast<LONG>(u32be()); }

    // Fills the whole span or throws InputExhausted.
    void read(std::span<BYTE> out);
    // Fills what the file still holds; returns the count.
    std::size_t readSome(std::span<BYTE> out);
    // Raw read at a file offset that leaves the stream position where it was; returns the count read, and throws
    // InputFailed when the read fails.
    std::size_t readAt(long offset, std::span<BYTE> out);

    // The next read is the byte at position; a position past the end gives the end of the file.
    void seek(long position) {
        endGiven_ = false;
        IOSeek(&block_, position < 0 ? 0 : position, 0);
    }
    void skip(long count) { seek(tell() + count); }
    long tell() const { return IOTell(&block_); }
    // The file's size in bytes, or 0 when unknown.
    long size() const;
    bool atEnd() { return peek() < 0; }

private:
    static constexpr long kMaxReadsAtEnd = 1 << 16;

    // Where no byte came: counts a read at the end, or throws for a failed read.
    void noByte();

    IOReadBlock block_;
    long readsAtEnd_ = 0;
    bool endGiven_ = false;  // the last read gave the end of the file
};

}  // namespace vistrel::frame
