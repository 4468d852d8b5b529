// The structure of a MacWrite II document. Its lists are read as one stream through a chain of 256-byte
// blocks: a block's last two bytes link to the block that goes on, and a negative link begins an extent of
// blocks that follow one another in the file, the first two bytes of which count them.
#include "filters/wordproc/macwrite/macwrite_structure.h"

#include "filters/frame/filter.h"
#include "filters/frame/record.h"

namespace vistrel::macwrite {
namespace {

// Turns the block structure of a document into the flat tables of a Structure. loadStructure hands
// an emptied one to a Loader, which checks two marks, works out the page layout from fixed header
// offsets and then draws the tables from a Chain begun in block 3. No directory says where a table
// starts, so every step has to consume its exact bytes, wanted or not, or what follows is misread.
// That walk also yields the block of the first window record, where a second Chain begins and
// reads the three lists that place the text.
inline constexpr long kLinkAt = kBlockSize - 2;

// A stream of bytes through the chain of blocks. Reading past the file, or more links than the file has
// blocks, is damage.
class Chain {
public:
    // start is the first byte to read and end is where the block's link stands. The hop limit
    // brings links that run in a circle to an end: a file of 25600 bytes allows 100 + 2 hops.
    Chain(frame::Input& in, long base, long start, long end) : in_(in), base_(base), pos_(start), end_(end) {
        const long size = in.size();
        maxHops_ = (size > 0 ? size / kBlockSize : 0) + 2;
    }

    BYTE u8() {
        // The link is followed when a byte beyond it is asked for, not when the block is used up,
        // so data that ends exactly at the link needs no valid one.
        if (pos_ >= end_ && !unbounded_) advance();
        BYTE b = 0;
        if (in_.readAt(pos_, std::span<BYTE>(&b, 1)) != 1) frame::FilterBase::damaged();
        ++pos_;
        return b;
    }
    WORD u16() {
        const WORD high = u8();
        return static_cast<WORD>((high << 8) | u8());
    }
    DWORD u32() {
        const DWORD high = u16();
        return (high << 16) | u16();
    }
    LONG s32() { return static_cast<LONG>(u32()); }
    void skip(long count) {
        while (count > 0) {
            if (pos_ >= end_ && !unbounded_) advance();
            const long step = unbounded_ ? count : std::min(count, end_ - pos_);
            pos_ += step;
            count -= step;
        }
        // Skipping reads nothing, so a jump past the end would go unnoticed here; it is checked
        // where the size is known.
        if (in_.size() > 0 && pos_ > in_.size()) frame::FilterBase::damaged();
    }
    void read(std::span<BYTE> out) {
        for (BYTE& b : out) b = u8();
    }

private:
    void advance() {
        if (++hops_ > maxHops_) frame::FilterBase::damaged();
        if (blocksLeft_ > 1) {  // the next block of an extent
            --blocksLeft_;
            // The blocks of an extent adjoin, so pos_ stays and end_ alone moves. The last block
            // keeps a link: with a count of 3 from offset S the bounds are S + 256, S + 512 and S
            // + 766.
            end_ = pos_ + (blocksLeft_ > 1 ? kBlockSize : kLinkAt);
            return;
        }
        BYTE link[2] = {};
        if (in_.readAt(pos_, link) != 2) frame::FilterBase::damaged();
        const SHORT to = frame::Record<frame::ByteOrder::Big>(link).s16(0);
        if (to >= 0) {
            if (to == 0) frame::FilterBase::damaged();  // blocks count from 1
            pos_ = blockOffset(base_, to);
            end_ = pos_ + kLinkAt;
            blocksLeft_ = 0;
            return;
        }
        // The link is the negated number of the extent's first block: -7 means block 7, 1536 bytes
        // after the base.
        const long start = blockOffset(base_, -static_cast<long>(to));
        BYTE count[2] = {};
        if (in_.readAt(start, count) != 2) frame::FilterBase::damaged();
        const SHORT blocks = frame::Record<frame::ByteOrder::Big>(count).s16(0);
        pos_ = start + 2;
        // A negative count gives no end: from here on bytes are taken straight through, and
        // advance() is not called again.
        unbounded_ = blocks < 0;
        blocksLeft_ = blocks;
        end_ = start + (blocks >= 2 ? kBlockSize : kLinkAt);
    }

    frame::Input& in_;
    long base_, pos_, end_;
    SHORT blocksLeft_ = 0;
    bool unbounded_ = false;
    long hops_ = 0, maxHops_ = 0;
};

// The header's fields, from the base.
namespace header {
inline constexpr long kMarkA = 0, kMarkB = 2, kWindowRecords = 148, kPageWidth = 154, kLeftMargin = 166;
inline constexpr long kRightMargin = 170, kColumns = 174, kColumnGap = 176, kResolution = 264;
inline constexpr WORD kMark = 0x002E;
}  // namespace header

inline constexpr long kStructureBlock = 3;
inline constexpr std::size_t kFormatSize = 10, kRulerSize = 202;
inline constexpr int kMaxItems = 4096;  // of a list ended by a marker

class Loader {
public:
    Loader(frame::Input& in, long base, Structure& s) : in_(in), base_(base), s_(s) {}

    // The order of the calls is the order of the tables in the file. Failed checks return false,
    // while a broken chain goes to damaged().
    bool load() {
        if (u16At(header::kMarkA) != header::kMark || u16At(header::kMarkB) != header::kMark) return false;
        pageLayout();
        const WORD windowRecords = u16At(header::kWindowRecords);
        const long block3 = blockOffset(base_, kStructureBlock);
        Chain chain(in_, base_, block3 + 4, block3 + kBlockSize - 2);
        // Offset 512 is the start of block 3, the four bytes that the chain begins after. A value
        // above zero says that the names come first.
        if (static_cast<LONG>(u32At(2 * kBlockSize)) > 0) styleNames(chain);
        if (chain.u32() != 0) return false;
        chain.skip(42L * chain.u16());
        formats(chain);
        rulers(chain);
        for (int i = 0; i < 2; ++i) {
            chain.skip(101);
            if (chain.u16() != 2) markedItems(chain, 2);
        }
        long textBlock = 0;
        for (WORD r = 0; r < windowRecords; ++r) {
            chain.skip(38);
            const WORD block = chain.u16();
            // Later records are walked and checked but give nothing to the result.
            if (r == 0) textBlock = block;
            chain.skip(42);
            if (chain.u32() == 0) {
                if (chain.u8() != 0xFF) return false;
                chain.u16();
            }
            if (r > 0 && block == 0) chain.skip(12);
            if (chain.u16() != 2) markedItems(chain, kMaxItems);
        }
        if (textBlock <= 0) return false;
        return text(textBlock);
    }

private:
    WORD u16At(long offset) {
        BYTE b[2] = {};
        in_.readAt(base_ + offset, b);
        return frame::Record<frame::ByteOrder::Big>(b).u16(0);
    }
    DWORD u32At(long offset) { return (DWORD{u16At(offset)} << 16) | u16At(offset + 2); }

    void pageLayout() {
        const WORD resolution = u16At(header::kResolution);
        // Set before tenths() is called, as that multiplies by it: a resolution of 72 gives 1440 /
        // 72 = 20, the value also taken for 0.
        s_.twipsPerUnit = resolution == 0 ? 20 : static_cast<BYTE>(1440 / resolution);
        const auto pageWidth = static_cast<LONG>(u32At(header::kPageWidth));
        s_.margin = s_.tenths(static_cast<LONG>(u32At(header::kLeftMargin)));
        // The page width is converted at 20 twips a unit whatever the resolution: 612 gives 612 *
        // 20 / 144 = 85 tenths, and a right margin of 10 tenths puts the edge at 75.
        s_.rightEdge = pageWidth / 65536 * 20 / 144 - s_.tenths(static_cast<LONG>(u32At(header::kRightMargin)));
        s_.columns = std::max<WORD>(u16At(header::kColumns), 1);
        s_.columnWidth =
            (s_.rightEdge - s_.margin) / s_.columns - s_.tenths(static_cast<LONG>(u32At(header::kColumnGap)));
    }

    void styleNames(Chain& chain) {
        const WORD count = chain.u16();
        for (WORD i = 0; i < count; ++i) {
            chain.u16();
            for (int name = 0; name < 2; ++name) {
                const BYTE length = chain.u8();
                // A length byte of 0x80 or more has no characters after it.
                if (length < 0x80) chain.skip(length);
            }
        }
    }

    // A table's byte length, no more than the file could hold.
    DWORD tableLength(Chain& chain) {
        const DWORD length = chain.u32();
        const long size = in_.size();
        // The length sizes a vector, so it is held to the file's size before memory is taken for
        // it.
        if (size > 0 && length > static_cast<DWORD>(size)) frame::FilterBase::damaged();
        return length;
    }

    void formats(Chain& chain) {
        const DWORD length = tableLength(chain);
        const DWORD count = length / kFormatSize;
        s_.formats.resize(count);
        for (Format& f : s_.formats) {
            chain.skip(2);
            f.font = chain.u16();
            f.size = chain.u16();
            f.style = chain.u16();
            chain.skip(2);
        }
        // A length of 25 gives two formats and 5 bytes over; they are passed so that the ruler
        // table starts in its place.
        chain.skip(static_cast<long>(length % kFormatSize));
    }

    void rulers(Chain& chain) {
        const DWORD length = tableLength(chain);
        const DWORD count = length / kRulerSize;
        s_.rulers.resize(count);
        // The reads add up to kRulerSize: 6 bytes with the alignment, nine values of 4 and 20 tabs
        // of 8 make 202.
        for (Ruler& r : s_.rulers) {
            chain.skip(2);
            r.align = chain.u16();
            chain.skip(2);
            r.left = chain.s32();
            r.firstLine = chain.s32();
            r.right = chain.s32();
            r.line = chain.s32();
            r.before = chain.s32();
            r.after = chain.s32();
            r.lineUnit = chain.u32();
            r.beforeUnit = chain.u32();
            r.afterUnit = chain.u32();
            for (RulerTab& tab : r.tabs) {
                tab.kind = chain.u8();
                tab.leader = chain.u8();
                tab.position = chain.u32();
                tab.alignChar = chain.u8();
                chain.u8();
            }
        }
        chain.skip(static_cast<long>(length % kRulerSize));
    }

    // After a marker other than 2: items of 26 bytes, a value x, 49 bytes and 12 more when x is 0, each
    // followed by a marker; 2 ends them.
    void markedItems(Chain& chain, int most) {
        // Reaching the limit is no error: the walk ends after that many items, whatever the last
        // marker was.
        for (int i = 0; i < most; ++i) {
            chain.skip(26);
            const WORD x = chain.u16();
            chain.skip(x == 0 ? 61 : 49);
            if (chain.u16() == 2) return;
        }
    }

    bool text(long block) {
        const long start = blockOffset(base_, block);
        BYTE length[4] = {};
        if (in_.readAt(start, length) != 4) return false;
        s_.textLength = frame::Record<frame::ByteOrder::Big>(length).u32(0);
        Chain chain(in_, base_, start + 4, start + kBlockSize - 2);
        list(chain, 4, s_.textBlocks);
        list(chain, 6, s_.runs);
        list(chain, 6, s_.paragraphs);
        return true;
    }

    void list(Chain& chain, std::size_t entrySize, std::vector<Span>& spans) {
        const DWORD length = tableLength(chain);
        spans.resize(length / entrySize);
        for (Span& span : spans) {
            span.index = chain.u16();
            // Text blocks store the count in 2 bytes, runs and paragraphs in 4, which makes the
            // entries 4 and 6 bytes long.
            if (entrySize == 4) {
                span.count = chain.u16();
            } else {
                span.count = static_cast<WORD>(chain.u32());  // the low 16 bits are kept
            }
        }
        chain.skip(static_cast<long>(length % entrySize));
    }

    frame::Input& in_;
    long base_;
    Structure& s_;
};

}  // namespace

bool loadStructure(frame::Input& in, long base, Structure& structure) {
    // Emptied first, so nothing of an earlier document stays; after a false, the fields read so
    // far remain filled.
    structure = {};
    return Loader(in, base, structure).load();
}

}  // namespace vistrel::macwrite
