// GIF's variable-length LZW: codes from 3 to 12 bits wide, least significant bit first, read from the data
// sub-blocks of one image as a single stream.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "filters/frame/input.h"

namespace vistrel::gif {

// The bytes of an image's data sub-blocks, without their length bytes.
class SubBlocks {
public:
    explicit SubBlocks(frame::Input& in) : in_(in) {}
    // The next byte; -1 after the block terminator. A file that ends inside the data is damaged.
    int next();
    // Reads past what is left of the data, to just after the block terminator.
    void finish();
    void reset() { state_ = {}; }

    // Where the stream stands, besides the file position.
    struct State {
        int left = 0;  // in the current sub-block
        bool ended = false;
    };
    State state() const { return state_; }
    void restore(const State& s) { state_ = s; }

private:
    frame::Input& in_;
    State state_;
};

class LzwDecoder {
public:
    // minimumCodeSize is 2 to 9.
    void start(unsigned minimumCodeSize);
    // Fills the row with the next pixels; where the data ends first the rest is 0.
    void decode(SubBlocks& data, std::span<BYTE> row);
    // Whether the data has ended and every pixel from here on is 0.
    bool ended() const { return ended_ && stack_.empty(); }

private:
    static constexpr unsigned kMaxCodes = 4096;

    // The next code, or -1 when the data has ended.
    int readCode(SubBlocks& data);
    void reset();
    // Puts the string of `code` on the stack, last byte first, and gives its first byte.
    BYTE pushString(unsigned code);

    unsigned clear_ = 0, end_ = 0, next_ = 0, width_ = 0, minimum_ = 0;
    int previous_ = -1;
    BYTE first_ = 0;
    bool ended_ = false;
    DWORD bits_ = 0;
    unsigned bitCount_ = 0;
    std::array<WORD, kMaxCodes> prefix_{};
    std::array<BYTE, kMaxCodes> suffix_{};
    std::vector<BYTE> stack_;  // pixels made and not yet written, the next one last
};

}  // namespace vistrel::gif
