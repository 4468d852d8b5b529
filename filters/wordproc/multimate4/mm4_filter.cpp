// RF67MM4 reads MultiMate 4.0 documents: 512-byte blocks, of which block 0 holds the document's pitch, font and
// decimal character and the number of pages, block 1 starts a chain of page-index blocks (the first block of
// each page) and names the first of the allocation-table blocks (the block that follows each block in its
// page). A text block holds 510 bytes of the page's text behind two bytes the reader does not use.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/multimate/document_reader.h"

namespace vistrel {
namespace {

constexpr long kBlockSize = 512;
constexpr long kTextStart = 2;  // a text block's text begins behind two bytes
constexpr int kBlocksPerPage = 12;
constexpr int kPagesPerIndexBlock = 254;
constexpr int kIndexBlocks = 16;
constexpr int kEntriesPerTableBlock = 255;
constexpr int kTableBlocks = 38;
constexpr WORD kNoBlock = 0xFFFF;
constexpr int kFormatLineMark = 0xB3;

// Where block 0 keeps what the reader needs.
enum HeaderOffset : long { kPitch = 440, kFontCode = 467, kDecimalChar = 480, kPageCount = 508 };
// Block 1: the first blocks of the pages, then the next index block and the first allocation-table block.
enum IndexOffset : long { kNextIndexBlock = 508, kFirstTableBlock = 510 };
constexpr long kNextTableBlock = 510;

struct SaveData {
    long position = 0;
    multimate::ReaderState reader;
    WORD page = 0;
};

class MultiMate4Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MultiMate40), FormatClass::WordProcessing, "MultiMate 4.0"}};

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        readHeader();
        readIndexBlocks();
        readTableBlocks();
        const WORD first = firstBlockOf(0);
        if (first < 2) damaged();
        enterPage(0);
        in.seek(first * kBlockSize + 4);
        if (in.get() != kFormatLineMark) damaged();
        saved.reader.formatLine = in.tell();
        reader_.decodeFormatLineQuietly();
        held_ = false;
        saved.position = first * kBlockSize + kTextStart;
        in.seek(saved.position);
        reader_.takeFirstColumn();
        saved.reader.lineIndent = saved.reader.left;
        return OpenResult::Ok;
    }

    void tell() { saved.position = position(); }

    // The format line in force is read again, so that the columns and tabs are those of the position.
    void seek() {
        enterPage(saved.page);
        placeAt(saved.reader.formatLine);
        reader_.decodeFormatLineQuietly();
        placeAt(saved.position);
    }

    void read() { reader_.read(); }

private:
    void readHeader() {
        in.seek(kPitch);
        const multimate::Pitch pitch = multimate::pitchOf(in.u8());
        in.seek(kFontCode);
        saved.reader.font = multimate::fontNumberOf(in.u8());
        in.seek(kDecimalChar);
        const BYTE decimal = in.u8();
        in.seek(kPageCount);
        pageCount_ = in.u16le();
        saved.reader.heights.fill(pitch.height);
        reader_.setMeasures({pitch.twipsPerCell, decimal == ',' ? BYTE{','} : BYTE{'.'}, true});
    }

    WORD wordAt(long offset) {
        std::array<BYTE, 2> bytes{};
        if (in.readAt(offset, bytes) != bytes.size()) return kNoBlock;
        return static_cast<WORD>(bytes[0] | bytes[1] << 8);
    }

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
            block = static_cast<WORD>(next[0] | next[1] << 8);
        }
    }

    WORD firstBlockOf(long page) {
        if (page >= long{kIndexBlocks} * kPagesPerIndexBlock) return 0;
        const WORD index = indexBlocks_[page / kPagesPerIndexBlock];
        if (index == 0) return 0;
        const WORD block = wordAt(index * kBlockSize + 2 * (page % kPagesPerIndexBlock));
        return block == kNoBlock ? 0 : block;
    }

    // The block that follows the block given in its page; below 2 ends the page.
    WORD followerOf(WORD block) {
        const int table = block / kEntriesPerTableBlock;
        if (table >= kTableBlocks || tableBlocks_[table] == 0) return 0;
        const WORD next = wordAt(tableBlocks_[table] * kBlockSize + 2 * (block % kEntriesPerTableBlock));
        return next == kNoBlock ? 0 : next;
    }

    // A page's text lies in its first block and at most eleven that follow.
    void enterPage(WORD page) {
        saved.page = page;
        blocks_.fill(0);
        blocks_[0] = firstBlockOf(page);
        for (int i = 1; i < kBlocksPerPage && blocks_[i - 1] >= 2; ++i) blocks_[i] = followerOf(blocks_[i - 1]);
        for (WORD& block : blocks_) {
            if (block < 2) block = 0;
        }
        listPosition_ = 0;
    }

    // Sets the block position to a file position; an offset of 0 is the end of the block before it.
    void placeAt(long position) {
        held_ = false;
        long block = position / kBlockSize;
        if (position % kBlockSize == 0) --block;
        const auto found = std::find(blocks_.begin(), blocks_.end(), block);
        listPosition_ = found == blocks_.end() ? kBlocksPerPage : static_cast<int>(found - blocks_.begin());
        in.seek(position);
    }

    bool laterPageExists() {
        for (long page = saved.page + 1; page < pageCount_; ++page) {
            if (firstBlockOf(page) >= 2) return true;
        }
        return false;
    }

    // The first byte of the page's next block; 0 where the page ends and a later page has text, -1 where the
    // text ends.
    int nextBlock() {
        lastTaken_ = false;
        if (saved.page >= pageCount_) return -1;
        listPosition_ = std::min(listPosition_ + 1, kBlocksPerPage);
        const WORD block = listPosition_ < kBlocksPerPage ? blocks_[listPosition_] : 0;
        if (block < 2) return laterPageExists() ? 0 : -1;
        in.seek(block * kBlockSize + kTextStart);
        const int byte = in.get();
        lastTaken_ = byte >= 0;
        return byte;
    }

    // The byte source of the reader.
    int nextByte() {
        if (held_) {
            held_ = false;
            return last_;
        }
        if (in.tell() % kBlockSize == 0) {
            last_ = nextBlock();
        } else {
            last_ = in.get();
            lastTaken_ = last_ >= 0;
        }
        return last_;
    }

    void pushBack() { held_ = true; }

    long position() { return held_ && lastTaken_ ? in.tell() - 1 : in.tell(); }

    // Pages whose first block is below 2 hold no text and are passed over.
    bool nextPage() {
        for (long page = saved.page + 1; page < pageCount_; ++page) {
            const WORD first = firstBlockOf(page);
            if (first < 2) continue;
            enterPage(static_cast<WORD>(page));
            held_ = false;
            in.seek(first * kBlockSize + kTextStart);
            return true;
        }
        return false;
    }

    int pageParity() const { return saved.page % 2; }

    // The pages as the reader sees them.
    struct Source final : multimate::ByteSource {
        explicit Source(MultiMate4Filter& owner) : filter(owner) {}
        int next() override { return filter.nextByte(); }
        void pushBack() override { filter.pushBack(); }
        long position() override { return filter.position(); }
        bool nextPage() override { return filter.nextPage(); }
        int pageParity() const override { return filter.pageParity(); }
        MultiMate4Filter& filter;
    };

    Source source_{*this};
    multimate::DocumentReader reader_{out, saved.reader, source_};
    WORD pageCount_ = 0;
    std::array<WORD, kIndexBlocks> indexBlocks_{};
    std::array<WORD, kTableBlocks> tableBlocks_{};
    std::array<WORD, kBlocksPerPage> blocks_{};
    int listPosition_ = 0;
    int last_ = -1;
    bool held_ = false;
    bool lastTaken_ = false;  // the byte given last came from the file
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::MultiMate4Filter)
