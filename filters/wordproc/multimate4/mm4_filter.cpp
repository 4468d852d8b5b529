// RF67MM4 reads MultiMate 4.0 documents. Block 1 starts a chain of page-index blocks, each giving the first
// blocks of 254 pages, and names the first of a chain of allocation-table blocks, each giving the block that
// follows each of 255 blocks in its page. A page holds at most twelve blocks.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/frame/record.h"
#include "filters/wordproc/common/multimate_filter.h"

namespace vistrel {
namespace {

using multimate::kBlockSize;

constexpr int kPagesPerIndexBlock = 254;
constexpr int kIndexBlocks = 16;
constexpr int kEntriesPerTableBlock = 255;
constexpr int kTableBlocks = 38;
constexpr WORD kNoBlock = 0xFFFF;

// Block 1: the first blocks of the pages, then the next index block and the first allocation-table block.
enum IndexOffset : long { kNextIndexBlock = 508, kFirstTableBlock = 510 };
constexpr long kNextTableBlock = 510;

constexpr int kMaxBlocksPerPage = 12;

class MultiMate4Filter : public multimate::DocumentFilter<MultiMate4Filter, kMaxBlocksPerPage, true> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MultiMate40), FormatClass::WordProcessing, "MultiMate 4.0"}};

    void readTables() {
        readIndexBlocks();
        readTableBlocks();
        firstBlocks_.clear();
        const long pages = std::min<long>(pageCount(), long{kIndexBlocks} * kPagesPerIndexBlock);
        for (long page = 0; page < std::max(pages, 1L); ++page) {
            const WORD index = indexBlocks_[page / kPagesPerIndexBlock];
            const WORD block = index == 0 ? 0 : wordAt(index * kBlockSize + 2 * (page % kPagesPerIndexBlock));
            firstBlocks_.push_back(block == kNoBlock ? 0 : block);
        }
    }

    WORD firstBlockOf(long page) const {
        return page < static_cast<long>(firstBlocks_.size()) ? firstBlocks_[page] : 0;
    }

    // The block that follows the block given in its page; below 2 ends the page.
    WORD followerOf(WORD block) {
        const int table = block / kEntriesPerTableBlock;
        if (table >= kTableBlocks || tableBlocks_[table] == 0) return 0;
        const WORD next = wordAt(tableBlocks_[table] * kBlockSize + 2 * (block % kEntriesPerTableBlock));
        return next == kNoBlock ? 0 : next;
    }

private:
    // The page-index chain, as far as 16 blocks.
    void readIndexBlocks() {
        indexBlocks_.fill(0);
        indexBlocks_[0] = 1;
        long next = kBlockSize + kNextIndexBlock;
        for (int i = 1; i < kIndexBlocks; ++i) {
            const WORD block = wordAt(next);
            if (block == kNoBlock || block < 2) break;
            indexBlocks_[i] = block;
            next = block * kBlockSize + kNextIndexBlock;
        }
    }

    // The allocation-table chain, as far as 38 blocks; a block outside the file refuses it.
    void readTableBlocks() {
        tableBlocks_.fill(0);
        WORD block = wordAt(kBlockSize + kFirstTableBlock);
        for (int i = 0; i < kTableBlocks && block != kNoBlock; ++i) {
            std::array<BYTE, 2> next{};
            if (block < 2 || in.readAt(block * kBlockSize + kNextTableBlock, next) != next.size()) damaged();
            tableBlocks_[i] = block;
            block = frame::Record<frame::ByteOrder::Little>(next).u16(0);
        }
    }

    std::array<WORD, kIndexBlocks> indexBlocks_{};
    std::array<WORD, kTableBlocks> tableBlocks_{};
    std::vector<WORD> firstBlocks_;  // of the pages the index can name
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::MultiMate4Filter)
