// The block layer of DisplayWrite documents.
#include "filters/wordproc/displaywrite/block_stream.h"

#include <algorithm>
#include <array>
#include <span>

#include "filters/frame/record.h"

namespace vistrel::displaywrite {
namespace {

constexpr int kMaxListBlocks = 100;
constexpr WORD kNoNextList = 0xFFFF;
constexpr std::size_t kEntrySize = 7;  // first block, data length, three bytes we do not read

// Where block 0 and every later list block keep their link, their entry count and their entries.
struct ListLayout {
    std::size_t next;
    std::size_t count;
    std::size_t entries;
};
constexpr ListLayout kFirstList{83, 85, 89};
constexpr ListLayout kLaterList{6, 8, 12};

WORD wordAt(std::span<const BYTE> block, std::size_t at) {
    return frame::Record<frame::ByteOrder::Big>(block).u16(at);
}

}  // namespace

std::vector<Run> readRunList(frame::Input& in) {
    std::vector<Run> runs;
    std::vector<WORD> seen;
    WORD list = 0;
    for (int n = 0; n < kMaxListBlocks; ++n) {
        std::array<BYTE, kBlockSize> block{};
        in.seek(list * kBlockSize);
        const std::size_t got = in.readSome(block);  // the file may end inside its last block
        const ListLayout& layout = n == 0 ? kFirstList : kLaterList;
        if (got < layout.entries) break;
        const std::size_t fits = (got - layout.entries) / kEntrySize;
        const std::size_t count = std::min<std::size_t>(block[layout.count], fits);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = layout.entries + i * kEntrySize;
            runs.push_back({wordAt(block, at) * kBlockSize + 2, wordAt(block, at + 2)});
        }
        seen.push_back(list);
        const WORD next = wordAt(block, layout.next);
        if (next == kNoNextList || std::find(seen.begin(), seen.end(), next) != seen.end()) break;
        list = next;
    }
    return runs;
}

void BlockStream::load() {
    if (loaded_) return;
    runs_ = readRunList(in_);
    loaded_ = true;
}

bool BlockStream::begin() {
    held_.reset();
    if (runs_.empty()) return false;
    run_ = 0;
    offset_ = 0;
    in_.seek(runs_.front().start);
    return true;
}

bool BlockStream::locate(long offset) {
    held_.reset();
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (!runs_[i].holds(offset)) continue;
        run_ = i;
        offset_ = runs_[i].dataOffset(offset);
        in_.seek(offset);
        return true;
    }
    return false;
}

int BlockStream::get() {
    if (held_) {
        const int byte = *held_;
        held_.reset();
        return byte;
    }
    while (run_ < runs_.size() && offset_ >= runs_[run_].length) {
        if (++run_ == runs_.size()) break;
        in_.seek(runs_[run_].start);
        offset_ = 0;
    }
    if (run_ >= runs_.size()) return -1;
    if (offset_ != 0 && offset_ % kBlockData == 0 && in_.tell() % kBlockSize == 0) in_.skip(2);
    const int byte = in_.get();
    if (byte >= 0) ++offset_;
    return byte;
}

void BlockStream::restore(const Place& place) {
    held_.reset();
    run_ = place.run;
    offset_ = place.dataOffset;
    in_.seek(place.offset);
}

}  // namespace vistrel::displaywrite
