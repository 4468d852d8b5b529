// Shrink: LZW with codes of 9 to 13 bits. Code 256 is a control code: followed by 1 it widens the codes by a
// bit, followed by 2 it frees every string that no other string extends. A new string takes the lowest free
// code above the one assigned last; after a clearing the search starts again at 257.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "filters/archive/zip/decoders/decoders.h"

namespace vistrel::zip {
namespace {

constexpr unsigned kCodes = 8192, kControl = 256, kFirstFree = 257;
constexpr unsigned kFirstWidth = 9, kLastWidth = 13;
constexpr unsigned kWiden = 1, kClearLeaves = 2;
constexpr WORD kUnused = 0xFFFF;

class StringTable {
public:
    StringTable() {
        prefix_.fill(kUnused);
        for (unsigned c = 0; c < 256; ++c) suffix_[c] = static_cast<BYTE>(c);
    }
    bool used(unsigned code) const { return code < 256 || (code < kCodes && prefix_[code] != kUnused); }

    // Adds the string `previous` followed by `last` under the next free code, while codes remain.
    void add(unsigned previous, BYTE last) {
        while (next_ < kCodes && used(next_)) ++next_;
        if (next_ >= kCodes) return;
        prefix_[next_] = static_cast<WORD>(previous);
        suffix_[next_] = last;
    }
    unsigned nextFree() {
        while (next_ < kCodes && used(next_)) ++next_;
        return next_;
    }

    // Frees every string that is no other string's prefix.
    void clearLeaves() {
        std::array<bool, kCodes> extended{};
        for (unsigned c = kFirstFree; c < kCodes; ++c)
            if (prefix_[c] != kUnused) extended[prefix_[c]] = true;
        for (unsigned c = kFirstFree; c < kCodes; ++c)
            if (!extended[c]) prefix_[c] = kUnused;
        next_ = kFirstFree;
    }

    // Puts the string of code into out, first byte first; false for a chain that loops.
    bool spell(unsigned code, std::vector<BYTE>& out) const {
        out.clear();
        while (code >= 256) {
            if (out.size() >= kCodes || !used(code)) return false;
            out.push_back(suffix_[code]);
            code = prefix_[code];
        }
        out.push_back(static_cast<BYTE>(code));
        std::reverse(out.begin(), out.end());
        return true;
    }

private:
    std::array<WORD, kCodes> prefix_;
    std::array<BYTE, kCodes> suffix_{};
    unsigned next_ = kFirstFree;
};

}  // namespace

DecodeStatus unshrink(BitReader& in, OutputWindow& out) {
    auto table = std::make_unique<StringTable>();
    unsigned width = kFirstWidth;
    std::vector<BYTE> string, previousString;
    int previous = -1;
    for (;;) {
        const unsigned code = in.bits(width);
        if (in.overrun()) return DecodeStatus::Done;  // the stream ends with its last whole code
        if (code == kControl) {
            const unsigned what = in.bits(width);
            if (in.overrun()) return DecodeStatus::Done;
            if (what == kWiden && width < kLastWidth) {
                ++width;
            } else if (what == kClearLeaves) {
                table->clearLeaves();
            } else {
                return DecodeStatus::Damaged;
            }
            continue;
        }
        if (previous < 0) {
            if (code >= 256) return DecodeStatus::Damaged;
            string.assign(1, static_cast<BYTE>(code));
        } else if (table->used(code)) {
            if (!table->spell(code, string)) return DecodeStatus::Damaged;
            table->add(static_cast<unsigned>(previous), string.front());
        } else {
            // The code the encoder is about to assign: the previous string and its own first byte.
            if (code != table->nextFree()) return DecodeStatus::Damaged;
            string = previousString;
            string.push_back(previousString.front());
            table->add(static_cast<unsigned>(previous), previousString.front());
        }
        for (const BYTE b : string) out.put(b);
        if (out.stopped()) return DecodeStatus::Stopped;
        previousString.swap(string);
        previous = static_cast<int>(code);
    }
}

}  // namespace vistrel::zip
