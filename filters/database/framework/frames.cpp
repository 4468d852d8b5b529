// The frame walk.
#include "filters/database/framework/frames.h"

#include <algorithm>
#include <set>

#include "filters/frame/record.h"

namespace vistrel::database::framework {
namespace {

using Bytes = frame::Record<frame::ByteOrder::Little>;

// The most ids that can wait in list_ at one time; showing a listed frame frees its place.
constexpr std::size_t kListMost = 6;

struct Header {
    long start = 0;
    long end = 0;  // the next block
    WORD id = 0;
    FrameType type{};
    WORD count = 0;
};

// Reads the fixed start of a block and works out where the next begins: length 3 at 160 gives an
// end of 208. Fewer than 12 readable bytes give nothing, which ends the walk in run().
std::optional<Header> headerAt(frame::Input& in, long at) {
    BYTE h[12];
    if (at < 0 || in.readAt(at, h) != sizeof h) return std::nullopt;
    const Bytes b(h);
    const long length = b.u16(0);
    if (length == 0) return std::nullopt;  // a block that would stand on itself ends the chain
    return Header{at, at + 16 * length, b.u16(2), static_cast<FrameType>(b.u8(5)), b.u16(6)};
}

// Holds the state of one pass: seen_ keeps a block from being visited twice, and list_ carries ids
// from a list to the text frames that come after it.
class Walk {
public:
    explicit Walk(frame::Input& in) : in_(in), size_(in.size()) {}

    void run(long first) {
        // A header from headerAt has a nonzero length, so the position grows with each step and
        // the loop ends.
        for (long at = first; at < size_;) {
            const auto h = headerAt(in_, at);
            if (!h) return;
            if (seen_.insert(h->start).second) visit(*h);  // a container's child was shown with it
            at = h->end;
        }
    }

    std::vector<Frame> frames;

private:
    // The type is a raw byte from the file; a value with no case here matches nothing and the
    // block is passed over.
    void visit(const Header& h) {
        switch (h.type) {
            case FrameType::Text:
            case FrameType::Table:
                return show(h);
            case FrameType::ListedText:
                // Only ids already read from a list match, so the list has to precede its frames
                // in the chain. Erasing the id lets one entry show one frame.
                if (const auto listed = std::find(list_.begin(), list_.end(), h.id); listed != list_.end()) {
                    list_.erase(listed);
                    show(h);
                }
                return;
            case FrameType::Container:
            case FrameType::Group:
                return enter(h);
            case FrameType::List:
                return readList(h);
        }
    }

    // The name is looked up at once, and the order of these calls is the order of the sections.
    void show(const Header& h) { frames.push_back({h.type, h.start, nameOf(h)}); }

    // A container's children, by the ids in its list, each found along the chain from the container.
    void enter(const Header& h) {
        for (WORD k = 0; k < h.count; ++k) {
            BYTE id[2] = {};
            // The ids are two bytes each from offset 89, so child 2 is read at offset 93.
            if (in_.readAt(h.start + 89 + 2 * long{k}, id) != 2) return;
            // The search begins at the container itself and runs forward, so a block lying before
            // it is not found. Frame lengths use all 16 bits, hence false.
            const auto child = findBlock(in_, h.start, Bytes(id).u16(0), false);
            if (!child) continue;
            const auto c = headerAt(in_, child->start);
            // Marking the child before entering it stops containers that name each other from
            // recursing without end, and keeps run() from visiting it again.
            if (!c || !seen_.insert(c->start).second) continue;
            if (c->type == FrameType::Text || c->type == FrameType::Table) show(*c);
            if (c->type == FrameType::Container || c->type == FrameType::Group) enter(*c);
        }
    }

    void readList(const Header& h) {
        BYTE offset[2] = {};
        in_.readAt(h.start + 8, offset);
        // Entries that are passed over still count toward h.count, while the limit applies to ids
        // still waiting from earlier lists too.
        for (WORD k = 0; k < h.count && list_.size() < kListMost; ++k) {
            BYTE id[2] = {};
            if (in_.readAt(h.start + Bytes(offset).u16(0) + 2 * long{k}, id) != 2) return;
            if (Bytes(id).u16(0) > 255) list_.push_back(Bytes(id).u16(0));
        }
    }

    // The name block of the frame: at its offset 6 the length and the offset of the name, whose runs of bytes
    // from a 0 to the next 0 are left out.
    std::string nameOf(const Header& h) {
        BYTE ref[2] = {};
        in_.readAt(h.start + 30, ref);
        const WORD id = Bytes(ref).u16(0);
        // An id of 0 means the frame has no name, so no search is made.
        if (id == 0) return {};
        const auto block = findBlock(in_, h.start, id, true);
        if (!block) return {};
        BYTE head[10] = {};
        in_.readAt(block->start, head);
        // The length comes from the file and is capped at 255; the resize below then drops what
        // could not be read.
        std::vector<BYTE> bytes(std::min<std::size_t>(Bytes(head).u16(6), 255));
        bytes.resize(in_.readAt(block->start + Bytes(head).u16(8), bytes));
        std::string name;
        bool skipping = false;
        // Each 0 switches skipping on or off: A, 0, 5, 0, B gives AB, and a 0 without a partner
        // drops the rest.
        for (const BYTE b : bytes) {
            if (b == 0) {
                skipping = !skipping;
                continue;
            }
            if (!skipping) name += static_cast<char>(b);
        }
        return name;
    }

    frame::Input& in_;
    long size_;
    std::set<long> seen_;
    std::vector<WORD> list_;
};

}  // namespace

std::optional<BlockAt> findBlock(frame::Input& in, long from, WORD id, bool dataBlocks) {
    const long size = in.size();
    // A step moves at least 16 bytes, so size / 16 steps are enough to cross the file.
    for (long at = from, steps = 0; at >= 0 && at + 4 <= size && steps <= size / 16; ++steps) {
        BYTE h[4];
        in.readAt(at, h);
        const Bytes b(h);
        // The top four bits of a data block's length word are not length: 0x3002 counts as 2
        // units, or 32 bytes.
        const long length = dataBlocks ? (b.u16(0) & 0x0FFF) : b.u16(0);
        // The id is compared before the length, so a block of length 0 can still be found, with
        // its end equal to its start.
        if (b.u16(2) == id) return BlockAt{at, at + 16 * length};
        if (length == 0) return std::nullopt;
        at += 16 * length;
    }
    return std::nullopt;
}

std::vector<Frame> walkFrames(frame::Input& in) {
    BYTE first[2] = {};
    if (in.readAt(0, first) != 2) return {};
    Walk walk(in);
    // The first word counts 16-byte paragraphs: 5 starts the walk at byte 80.
    walk.run(16 * long{Bytes(first).u16(0)});
    return walk.frames;
}

}  // namespace vistrel::database::framework
