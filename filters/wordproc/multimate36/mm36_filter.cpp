// RF67MM reads MultiMate 3.6 and Advantage II documents. Their tables are bytes in the header area: the first
// block of each of 256 pages at 512, and the block that follows each of 256 blocks at 768, so a document has at
// most 255 blocks.
#include "filters/frame/exports.h"
#include "filters/wordproc/common/multimate_filter.h"

namespace vistrel {
namespace {

constexpr long kPageTable = 512;
constexpr long kAllocationTable = 768;
constexpr int kTableEntries = 256;
constexpr int kMaxBlocksPerPage = 255;
constexpr BYTE kUnusedTable = 0xFF;  // the last allocation entry of a file that is no document

class MultiMate36Filter : public multimate::DocumentFilter<MultiMate36Filter, kMaxBlocksPerPage, false> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MultiMate36), FormatClass::WordProcessing, "MultiMate 3.6"},
        {static_cast<WORD>(FormatId::MultiMateAdvantage2), FormatClass::WordProcessing, "MultiMate Advantage II"}};

    void readTables() {
        if (byteAt(kAllocationTable + kTableEntries - 1) == kUnusedTable) damaged();
    }

    WORD firstBlockOf(long page) { return page < kTableEntries ? byteAt(kPageTable + page) : 0; }
    WORD followerOf(WORD block) { return block < kTableEntries ? byteAt(kAllocationTable + block) : 0; }
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::MultiMate36Filter)
