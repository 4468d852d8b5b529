// What the two MultiMate document filters share: a file of 512-byte blocks whose block 0 gives the pitch, the
// font, the decimal character and the number of pages, and whose pages each hold their text in a chain of
// blocks, 510 bytes of text behind two bytes the reader does not use. The versions differ in how they keep the
// first block of each page and the block that follows each block; a filter supplies those two lookups.
#pragma once

#include <algorithm>
#include <array>

#include "filters/frame/filter.h"
#include "filters/frame/record.h"
#include "filters/wordproc/common/multimate_reader.h"

namespace vistrel::multimate {

constexpr long kBlockSize = 512;

struct DocumentSaveData {
    long position = 0;
    ReaderState reader;
    WORD page = 0;
};

// Tables: the filter, a class with `WORD firstBlockOf(long page)`, `WORD followerOf(WORD block)` and
// `void readTables()`; a page holds at most kMaxBlocks blocks.
template <class Tables, int kMaxBlocks, bool kLayoutSendsSpacing>
class DocumentFilter : public frame::Filter<DocumentSaveData> {
public:
    // Every refusal of the filter's own says that the file is not a MultiMate document.
    OpenResult open(FormatId) {
        try {
            openDocument();
        } catch (const frame::FileDamaged&) {
            return frame::kNotThisFormat;
        }
        return OpenResult::Ok;
    }

    void tell() { saved.position = position(); }

    // The format line in force is read again, so that the columns and tabs are those of the position.
    void seek() {
        const WORD page = saved.page;
        enterPageHolding(saved.reader.formatLine);
        placeAt(saved.reader.formatLine);
        reader_.decodeFormatLineQuietly();
        enterPage(page);
        placeAt(saved.position);
    }

    void read() { reader_.read(); }

protected:
    WORD pageCount() const { return pageCount_; }

    // A WORD at a file offset, or 0xFFFF where the file has none.
    WORD wordAt(long offset) {
        std::array<BYTE, 2> bytes{};
        if (in.readAt(offset, bytes) != bytes.size()) return 0xFFFF;
        return frame::Record<frame::ByteOrder::Little>(bytes).u16(0);
    }

    BYTE byteAt(long offset) {
        std::array<BYTE, 1> byte{};
        return in.readAt(offset, byte) == byte.size() ? byte[0] : 0;
    }

private:
    void openDocument() {
        charSet = CharSet::Oem;
        saved = {};
        readHeader();
        tables().readTables();
        const WORD first = tables().firstBlockOf(0);
        if (first < 2) damaged();
        enterPage(0);
        in.seek(first * kBlockSize + kFormatLineOffset);
        if (in.get() != kFormatLineMark) damaged();
        saved.reader.formatLine = in.tell();
        reader_.decodeFormatLineQuietly();
        held_ = false;
        saved.position = first * kBlockSize + kTextStart;
        in.seek(saved.position);
        reader_.takeFirstColumn();
        saved.reader.lineIndent = saved.reader.left;
    }

    static constexpr long kTextStart = 2;
    static constexpr long kFormatLineOffset = 4;  // the first page begins with character mode 3 and a format line
    static constexpr int kFormatLineMark = 0xB3;
    enum HeaderOffset : long { kPitch = 440, kFontCode = 467, kDecimalChar = 480, kPageCount = 508 };

    Tables& tables() { return static_cast<Tables&>(*this); }

    void readHeader() {
        const Pitch pitch = pitchOf(byteAt(kPitch));
        saved.reader.font = fontNumberOf(byteAt(kFontCode));
        const BYTE decimal = byteAt(kDecimalChar) == ',' ? ',' : '.';
        pageCount_ = wordAt(kPageCount);
        saved.reader.heights.fill(pitch.height);
        reader_.setMeasures({pitch.twipsPerCell, decimal, kLayoutSendsSpacing});
    }

    // A page's text lies in its first block and those chained after it, as many as a page may have. A chain that
    // comes back on itself ends before the block it comes back to, so that each block is read once and a file
    // position names one place in the page.
    void enterPage(WORD page) {
        saved.page = page;
        blocks_.fill(0);
        blocks_[0] = tables().firstBlockOf(page);
        for (int i = 1; i < kMaxBlocks && blocks_[i - 1] >= 2; ++i) {
            const WORD next = tables().followerOf(blocks_[i - 1]);
            if (std::find(blocks_.begin(), blocks_.begin() + i, next) != blocks_.begin() + i) break;
            blocks_[i] = next;
        }
        for (WORD& block : blocks_) {
            if (block < 2) block = 0;
        }
        listPosition_ = 0;
    }

    static long blockOf(long position) {
        return position % kBlockSize == 0 ? position / kBlockSize - 1 : position / kBlockSize;
    }

    // The format line in force may lie on an earlier page than the position, and run on into its next block.
    void enterPageHolding(long position) {
        const long block = blockOf(position);
        for (long page = saved.page; page >= 0; --page) {
            enterPage(static_cast<WORD>(page));
            if (std::find(blocks_.begin(), blocks_.end(), block) != blocks_.end()) return;
        }
    }

    // Sets the block position to a file position; an offset of 0 is the end of the block before it.
    void placeAt(long position) {
        held_ = false;
        const long block = blockOf(position);
        const auto found = std::find(blocks_.begin(), blocks_.end(), block);
        listPosition_ = found == blocks_.end() ? kMaxBlocks : static_cast<int>(found - blocks_.begin());
        in.seek(position);
    }

    bool laterPageExists() {
        for (long page = saved.page + 1; page < pageCount_; ++page) {
            if (tables().firstBlockOf(page) >= 2) return true;
        }
        return false;
    }

    // The first byte of the page's next block; 0 where the page ends and a later page has text, -1 where the
    // text ends.
    int nextBlock() {
        lastTaken_ = false;
        if (saved.page >= pageCount_) return -1;
        listPosition_ = std::min(listPosition_ + 1, kMaxBlocks);
        const WORD block = listPosition_ < kMaxBlocks ? blocks_[listPosition_] : 0;
        if (block < 2) return laterPageExists() ? 0 : -1;
        in.seek(block * kBlockSize + kTextStart);
        const int byte = in.get();
        lastTaken_ = byte >= 0;
        return byte;
    }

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

    long position() const { return held_ && lastTaken_ ? in.tell() - 1 : in.tell(); }

    // Pages whose first block is below 2 hold no text and are passed over.
    bool nextPage() {
        for (long page = saved.page + 1; page < pageCount_; ++page) {
            const WORD first = tables().firstBlockOf(page);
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
    struct Source final : ByteSource {
        explicit Source(DocumentFilter& owner) : filter(owner) {}
        int next() override { return filter.nextByte(); }
        void pushBack() override { filter.pushBack(); }
        long position() override { return filter.position(); }
        bool nextPage() override { return filter.nextPage(); }
        int pageParity() const override { return filter.pageParity(); }
        DocumentFilter& filter;
    };

    Source source_{*this};
    DocumentReader reader_{out, saved.reader, source_};
    WORD pageCount_ = 0;
    std::array<WORD, kMaxBlocks> blocks_{};
    int listPosition_ = 0;
    int last_ = -1;
    bool held_ = false;
    bool lastTaken_ = false;  // the byte given last came from the file
};

}  // namespace vistrel::multimate
