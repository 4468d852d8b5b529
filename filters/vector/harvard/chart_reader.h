// The bytes of a Harvard Graphics chart: the viewed file itself, or a chart file that a presentation names,
// read in blocks. Both are {WORD type, WORD length, data} records after a 4-byte signature.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "filters/frame/companion.h"
#include "filters/frame/input.h"
#include "filters/frame/record.h"

namespace vistrel::harvard {

class ChartReader {
public:
    explicit ChartReader(frame::Input& viewed) : viewed_(viewed) {}

    // Reads the viewed file, or from now on the companion file given.
    void useViewed() {
        companion_.close();
        ownFile_ = false;
    }
    void useCompanion(frame::Companion file);
    bool hasCompanion() const { return static_cast<bool>(companion_); }

    // The next byte, or -1 at the end of the data.
    int get();
    WORD word();  // past the end, 0xFFFF
    long tell() const;
    void seek(long position);
    void skip(long count) { seek(tell() + count); }
    // count bytes, fewer at the end of the data.
    std::vector<BYTE> take(std::size_t count);
    bool atEnd();

private:
    bool load(long block);

    frame::Input& viewed_;
    frame::Companion companion_;
    bool ownFile_ = false;
    static constexpr long kBlock = 1024;
    std::array<BYTE, kBlock> cache_{};
    long cacheBlock_ = -1;
    std::size_t cacheCount_ = 0;
    long position_ = 0;
};

struct RecordHead {
    WORD type = 0;
    WORD length = 0;
};

// A record head; at the end of the data, type 1 (the end of a chart).
RecordHead readHead(ChartReader& r, bool& atEnd);

// A cursor over a record's bytes; fields past its end read as 0.
class Fields {
public:
    explicit Fields(std::span<const BYTE> bytes) : record_(bytes) {}
    BYTE u8() { return record_.u8(take(1)); }
    WORD u16() { return record_.u16(take(2)); }
    SHORT s16() { return static_cast<SHORT>(u16()); }
    DWORD u32() { return record_.u32(take(4)); }
    void skip(std::size_t n) { take(n); }
    void to(std::size_t offset) { at_ = offset; }
    std::size_t at() const { return at_; }
    std::size_t left() const { return at_ < record_.size() ? record_.size() - at_ : 0; }
    std::size_t size() const { return record_.size(); }

private:
    std::size_t take(std::size_t n) {
        const std::size_t a = at_;
        at_ += n;
        return a;
    }
    frame::Record<frame::ByteOrder::Little> record_;
    std::size_t at_ = 0;
};

// An IEEE single, little-endian, as a truncated integer: 0 for exponents 0 and 255, 0x7FFFFFFF past 31 bits.
// scaleBits raise the exponent first, as transform factors are read times 128.
LONG floatValue(DWORD bits, int scaleBits = 0);

}  // namespace vistrel::harvard
