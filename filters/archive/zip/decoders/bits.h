// The bit reader and the output window that every ZIP decompressor works between.
//
// Bits are taken least significant first. Bytes come from a ByteSource, which gives no more than the entry's
// compressed bytes; past their end the reader gives zero bits and remembers that it did, so that a decoder can
// tell a stream cut short from one that ended. The output window keeps the last bytes written for
// back-references (positions before the start of the output read as zero) and hands each full window to an
// OutputSink; it refuses output beyond the size the entry declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel::zip {

// Where the compressed bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to out.size() bytes; 0 at the end.
    virtual std::size_t read(std::span<BYTE> out) = 0;
};

// Bytes held in memory.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const BYTE> bytes) : bytes_(bytes) {}
    std::size_t read(std::span<BYTE> out) override;

private:
    std::span<const BYTE> bytes_;
};

class BitReader {
public:
    explicit BitReader(ByteSource& source) : source_(source) {}

    // The next n bits (0 to 24) without taking them.
    DWORD peek(unsigned n) {
        if (count_ < n) fill(n);
        return static_cast<DWORD>(buffer_ & ((std::uint64_t{1} << n) - 1));
    }
    void drop(unsigned n) {
        buffer_ >>= n;
        count_ -= n;
        if (count_ < padding_) overrun_ = true;
    }
    DWORD bits(unsigned n) {
        const DWORD v = peek(n);
        drop(n);
        return v;
    }
    // Drops the bits up to the next byte boundary of the input.
    void alignToByte() { drop(count_ % 8); }
    // Whether bits past the end of the input were taken.
    bool overrun() const { return overrun_; }

private:
    void fill(unsigned n);

    ByteSource& source_;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;    // bits in the buffer
    unsigned padding_ = 0;  // of them, zero bits added past the end of the input
    bool overrun_ = false;
    bool ended_ = false;
    BYTE block_[4096];
    std::size_t next_ = 0, filled_ = 0;
};

// Takes each window of output. Answers false to stop decoding (a failed write, or the caller cancelled).
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual bool write(std::span<const BYTE> bytes) = 0;
};

class OutputWindow {
public:
    // size is a power of two, at least as large as the method's farthest back-reference.
    OutputWindow(std::size_t size, OutputSink& sink, std::uint64_t limit);

    void put(BYTE b) {
        window_[fill_] = b;
        if (++fill_ == window_.size()) flush();
    }
    // Copies length bytes from distance (1 or more) back.
    void copy(std::size_t distance, std::size_t length) {
        const std::size_t mask = window_.size() - 1;
        while (length-- > 0) put(window_[(fill_ - distance) & mask]);
    }
    // Hands over what the window still holds.
    void finish() {
        if (fill_ > 0) flush();
    }
    // Bytes made so far, written or still in the window.
    std::uint64_t total() const { return written_ + fill_; }
    // The sink said stop, or the output passed the limit.
    bool stopped() const { return stopped_; }
    bool overflowed() const { return overflowed_; }

private:
    void flush();

    std::vector<BYTE> window_;
    std::size_t fill_ = 0;
    OutputSink& sink_;
    std::uint64_t limit_;
    std::uint64_t written_ = 0;
    bool stopped_ = false;
    bool overflowed_ = false;
};

// How a decompressor ended.
enum class DecodeStatus {
    Done,     // the stream ended as its method ends it
    Damaged,  // bad codes, or the input ended first
    Stopped,  // the window stopped: the sink refused, or the output passed its limit
};

}  // namespace vistrel::zip
