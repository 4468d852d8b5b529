// DisplayWrite keeps its record stream in 512-byte blocks. The stream is cut into runs of consecutive blocks,
// each block keeping its first two bytes for itself and carrying 510 bytes of the stream, and the runs are listed
// in a chain of list blocks that begins in block 0. BlockStream reads the chain once and gives the runs back as
// one stream of bytes, and finds the place in it of a raw file offset, which is where a read step resumes.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "filters/frame/input.h"

namespace vistrel::displaywrite {

constexpr long kBlockSize = 512;
constexpr long kBlockData = 510;

struct Run {
    long start = 0;   // the file offset of its first stream byte, two bytes into its first block
    long length = 0;  // bytes of the stream it carries

    // The file offset just past its last byte, where a read that has taken the whole run stands.
    long end() const { return length == 0 ? start : start + length + 2 * ((length - 1) / kBlockData); }
    bool holds(long offset) const { return offset >= start && offset <= end(); }
    // How far into the run's stream bytes a file offset inside it lies.
    long dataOffset(long offset) const {
        const long raw = offset - start;
        return raw - 2 * (raw / kBlockSize);
    }
};

// The runs in the order of the list chain. The chain ends at a next block of 0xFFFF, at a list block met before,
// after 100 list blocks, or where the file ends; a list block gives no more entries than it can hold.
std::vector<Run> readRunList(frame::Input& in);

class BlockStream {
public:
    explicit BlockStream(frame::Input& in) : in_(in) {}

    // Reads the run list, once per open.
    void load();
    // Places the stream at the start of the first run; false when the list names none.
    bool begin();
    // Places the stream at a raw file offset; false when no run holds it.
    bool locate(long offset);
    // The next byte of the stream, or -1 where the runs or the file end.
    int get();
    // Gives a byte back: the next get() returns it.
    void putBack(int byte) { held_ = byte; }
    long tell() const { return in_.tell(); }

    // Where the stream stands, to be put back after reading elsewhere.
    struct Place {
        long offset = 0;
        std::size_t run = 0;
        long dataOffset = 0;
    };
    Place place() const { return {in_.tell(), run_, offset_}; }
    void restore(const Place& place);

private:
    frame::Input& in_;
    std::vector<Run> runs_;
    bool loaded_ = false;
    std::size_t run_ = 0;
    long offset_ = 0;  // into the current run's stream bytes
    std::optional<int> held_;
};

}  // namespace vistrel::displaywrite
