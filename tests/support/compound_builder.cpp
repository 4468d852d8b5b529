// The compound-file builder.
#include "tests/support/compound_builder.h"

#include <algorithm>
#include <stdexcept>

namespace vistrel::test {
namespace {

// Marks the table entries of sectors that hold the allocation table itself; the next constant
// marks those of its extension sectors. Neither kind belongs to a chain.
constexpr std::uint32_t kFatMark = 0xFFFFFFFD;
constexpr std::uint32_t kDifatMark = 0xFFFFFFFC;
// The fixed header fields take 76 bytes, and 109 four-byte sector numbers fill the rest of its
// 512.
constexpr std::size_t kHeaderFatEntries = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kMiniSector = 64;
constexpr std::size_t kMiniCutoff = 4096;

// Gives a count of units, not a size: 513 bytes in units of 512 give 2, and 0 bytes give 0.
// Callers that need a size multiply it back.
std::size_t roundUp(std::size_t n, std::size_t unit) {
    return (n + unit - 1) / unit;
}

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return s;
}

}  // namespace

// The checked access throws std::out_of_range when the four bytes do not all lie within the file.
void patch32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Finds the node of a path or makes it, first making its parent by recursion, which ends at ""
// because that path is mapped to node 0 from the start. For "A/B", A goes under the root and B
// under A. New nodes are storages until stream() turns them into streams.
std::size_t CompoundBuilder::nodeAt(const std::string& path, bool makeStorages) {
    if (auto found = byPath_.find(path); found != byPath_.end()) return found->second;
    const auto slash = path.rfind('/');
    const std::string parentPath = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::size_t parent = nodeAt(parentPath, makeStorages);
    if (!nodes_[parent].isStorage) throw std::logic_error("a stream cannot hold " + path);
    Node node;
    node.name = slash == std::string::npos ? path : path.substr(slash + 1);
    // This may move all nodes, so the parent is held as an index and looked up again afterwards,
    // never as a reference.
    nodes_.push_back(node);
    nodes_[parent].children.push_back(nodes_.size() - 1);
    byPath_[path] = nodes_.size() - 1;
    return nodes_.size() - 1;
}

CompoundBuilder& CompoundBuilder::stream(const std::string& path, const Bytes& data) {
    Node& node = nodes_[nodeAt(path, true)];
    node.isStorage = false;
    node.data = data;
    return *this;
}

CompoundBuilder& CompoundBuilder::stream(const std::string& path, std::string_view data) {
    return stream(path, Bytes(data.begin(), data.end()));
}

CompoundBuilder& CompoundBuilder::storage(const std::string& path, const std::array<std::uint8_t, 16>& classId) {
    nodes_[nodeAt(path, true)].classId = classId;
    return *this;
}

// Children hang from their storage in the format's order (shorter names first, then by upper-case name), each
// the right sibling of the one before.
void CompoundBuilder::linkChildren(std::size_t index) {
    // A copy is sorted, so the node list keeps its order; a node's index there is also its
    // directory entry number. Names "AA", "C" and "B" are linked as B, C, AA: the storage points
    // to B, and the left links stay free.
    std::vector<std::size_t> kids = nodes_[index].children;
    std::sort(kids.begin(), kids.end(), [&](std::size_t a, std::size_t b) {
        const std::string& x = nodes_[a].name;
        const std::string& y = nodes_[b].name;
        if (x.size() != y.size()) return x.size() < y.size();
        return upper(x) < upper(y);
    });
    if (!kids.empty()) nodes_[index].child = static_cast<std::uint32_t>(kids.front());
    for (std::size_t i = 0; i + 1 < kids.size(); ++i) nodes_[kids[i]].right = static_cast<std::uint32_t>(kids[i + 1]);
    for (std::size_t kid : kids) linkChildren(kid);
}

// Places the small streams and returns the sector counts of directory, mini FAT, mini stream and
// then each large stream in node order. build() takes the counts by position, so both must go
// through the parts in the same order.
std::vector<std::uint32_t> CompoundBuilder::layOut(Bytes& miniStream, std::vector<std::uint32_t>& miniFat) {
    // Small streams into the mini stream, each a chain of consecutive mini sectors.
    for (Node& node : nodes_) {
        if (node.isStorage || node.data.empty() || node.data.size() >= kMiniCutoff) continue;
        const std::size_t first = miniStream.size() / kMiniSector;
        const std::size_t count = roundUp(node.data.size(), kMiniSector);
        node.start = static_cast<std::uint32_t>(first);
        miniStream.insert(miniStream.end(), node.data.begin(), node.data.end());
        // Zero padding makes the next stream begin on a mini sector. A first stream of 100 bytes
        // takes 2 mini sectors: the mini stream grows to 128 bytes and the mini FAT gets 1 and the
        // end mark.
        miniStream.resize((first + count) * kMiniSector, 0);
        for (std::size_t k = 0; k < count; ++k)
            miniFat.push_back(k + 1 < count ? static_cast<std::uint32_t>(first + k + 1) : kEndOfChain);
    }
    // Sector counts of each part, in the order they are laid out after the table.
    std::vector<std::uint32_t> parts;
    parts.push_back(static_cast<std::uint32_t>(roundUp(nodes_.size() * kEntrySize, sectorSize())));
    parts.push_back(static_cast<std::uint32_t>(roundUp(miniFat.size() * 4, sectorSize())));
    parts.push_back(static_cast<std::uint32_t>(roundUp(miniStream.size(), sectorSize())));
    for (const Node& node : nodes_) {
        if (!node.isStorage && node.data.size() >= kMiniCutoff)
            parts.push_back(static_cast<std::uint32_t>(roundUp(node.data.size(), sectorSize())));
    }
    return parts;
}

Bytes CompoundBuilder::build() {
    linkChildren(0);
    Bytes miniStream;
    std::vector<std::uint32_t> miniFat;
    const std::vector<std::uint32_t> parts = layOut(miniStream, miniFat);
    std::size_t data = 0;
    for (std::uint32_t p : parts) data += p;

    const std::size_t perSector = sectorSize() / 4;
    // The last slot of an extension sector links to the next one, so with 512-byte sectors each
    // lists 127 table sectors: 110 to 236 table sectors need one extension sector, 237 need two.
    const auto difatFor = [&](std::size_t f) {
        return f > kHeaderFatEntries ? roundUp(f - kHeaderFatEntries, perSector - 1) : 0;
    };
    // The table must also cover its own sectors and the extension sectors, so it is grown until it
    // fits. With 128 entries to a sector, 127 data sectors fit beside one table sector, but 128
    // need a second.
    std::size_t fatCount = std::max<std::size_t>(minFatSectors_, 1);
    while (fatCount * perSector < fatCount + difatFor(fatCount) + data) ++fatCount;
    const std::size_t difatCount = difatFor(fatCount);

    std::vector<std::uint32_t> fat(fatCount * perSector, kFree);
    std::uint32_t next = 0;
    // Emptied so that a second build does not add to the list of the first.
    fatSectorList_.clear();
    for (std::size_t i = 0; i < fatCount; ++i) {
        fatSectorList_.push_back(next);
        fat[next++] = kFatMark;
    }
    std::vector<std::uint32_t> difatSectors;
    for (std::size_t i = 0; i < difatCount; ++i) {
        difatSectors.push_back(next);
        fat[next++] = kDifatMark;
    }
    // Claims the next count sectors as one consecutive chain and returns its first. From sector 5,
    // a count of 3 writes 6, 7 and the end mark; a count of 0 claims nothing and returns the end
    // mark.
    const auto chain = [&](std::uint32_t count) {
        const std::uint32_t first = count ? next : kEndOfChain;
        for (std::uint32_t k = 0; k < count; ++k, ++next) fat[next] = k + 1 < count ? next + 1 : kEndOfChain;
        return first;
    };
    // Sector numbers are given out here but the bytes are written further down, so the chains must
    // be made in the order of writing.
    directoryStart_ = chain(parts[0]);
    miniFatStart_ = chain(parts[1]);
    // The root entry's start is where the mini stream begins.
    nodes_[0].start = chain(parts[2]);
    std::size_t part = 3;
    for (Node& node : nodes_) {
        if (!node.isStorage && node.data.size() >= kMiniCutoff) node.start = chain(parts[part++]);
    }

    const std::size_t sectors = next;
    ByteBuilder out;
    // Header.
    out.raw({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}).fill(16);
    // The 6 is the mini sector shift: 1 << 6 is the 64 of kMiniSector.
    out.u16le(0x3E).u16le(shift_ == 12 ? 4 : 3).u16le(0xFFFE).u16le(shift_).u16le(6).fill(6);
    // The directory's sector count is given only with 4096-byte sectors; version 3 files keep 0
    // there.
    out.u32le(shift_ == 12 ? parts[0] : 0).u32le(static_cast<std::uint32_t>(fatCount)).u32le(directoryStart_);
    out.u32le(0).u32le(kMiniCutoff).u32le(miniFatStart_).u32le(parts[1]);
    out.u32le(difatCount ? difatSectors.front() : kEndOfChain).u32le(static_cast<std::uint32_t>(difatCount));
    for (std::size_t i = 0; i < kHeaderFatEntries; ++i) out.u32le(i < fatCount ? fatSectorList_[i] : kFree);
    // The header takes up a whole sector even at 4096 bytes, which is why sectorOffset() adds one
    // to the sector number.
    out.padTo(sectorSize());
    // Allocation table, then its extension sectors.
    for (std::uint32_t entry : fat) out.u32le(entry);
    std::size_t listed = kHeaderFatEntries;
    for (std::size_t d = 0; d < difatCount; ++d) {
        for (std::size_t i = 0; i + 1 < perSector; ++i, ++listed)
            out.u32le(listed < fatCount ? fatSectorList_[listed] : kFree);
        out.u32le(d + 1 < difatCount ? difatSectors[d + 1] : kEndOfChain);
    }
    // Directory.
    for (std::size_t i = 0; i < parts[0] * sectorSize() / kEntrySize; ++i) {
        const std::size_t at = out.size();
        // Slots after the last node are written as unused entries to fill the directory's last
        // sector: 5 nodes in 512-byte sectors take 8 slots, 3 of them unused.
        if (i >= nodes_.size()) {
            out.fill(64).u16le(0).u8(0).u8(0).u32le(kFree).u32le(kFree).u32le(kFree).padTo(at + kEntrySize);
            continue;
        }
        const Node& node = nodes_[i];
        for (char c : node.name) out.u16le(static_cast<std::uint8_t>(c));
        // The length is in bytes and counts the closing null, so "Root Entry" gives 22.
        out.padTo(at + 64).u16le(static_cast<unsigned>((node.name.size() + 1) * 2));
        out.u8(i == 0 ? 5 : node.isStorage ? 1 : 2).u8(1).u32le(node.left).u32le(node.right).u32le(node.child);
        for (std::uint8_t b : node.classId) out.u8(b);
        out.fill(4 + 16);
        // The root's size is that of the mini stream. Storages hold no data, so they get size 0
        // and the end mark as their start, as empty streams do.
        const std::size_t size = i == 0 ? miniStream.size() : node.data.size();
        out.u32le(size ? node.start : kEndOfChain).u32le(static_cast<std::uint32_t>(size)).u32le(0);
    }
    // Mini FAT, mini stream, large streams.
    const auto sectorPad = [&] { out.padTo(roundUp(out.size(), sectorSize()) * sectorSize()); };
    // The rest of the sector is filled with free marks, since a zero would read as a link to mini
    // sector 0.
    for (std::uint32_t entry : miniFat) out.u32le(entry);
    while (out.size() % sectorSize()) out.u32le(kFree);
    out.raw(miniStream);
    sectorPad();
    for (const Node& node : nodes_) {
        if (node.isStorage || node.data.size() < kMiniCutoff) continue;
        out.raw(node.data);
        sectorPad();
    }
    // Past the header and all numbered sectors lies exactly the end of the file; any other size
    // means that the chains and the written parts disagree.
    if (out.size() != sectorOffset(static_cast<std::uint32_t>(sectors))) throw std::logic_error("layout went wrong");
    return out.bytes();
}

// With 512-byte sectors, sector 130 has entry 2 of the second table sector; that is sector 1 at
// offset 1024, so the result is 1032.
std::size_t CompoundBuilder::fatEntryOffset(std::uint32_t sector) const {
    const std::size_t perSector = sectorSize() / 4;
    return sectorOffset(fatSectorList_.at(sector / perSector)) + 4 * (sector % perSector);
}

// An empty stream gives kEndOfChain, and a path that was never added throws std::out_of_range.
std::uint32_t CompoundBuilder::firstSector(const std::string& path) const {
    return nodes_.at(byPath_.at(path)).start;
}

// Plain multiplication is enough because the directory's sectors are consecutive.
std::size_t CompoundBuilder::entryOffset(const std::string& path) const {
    return sectorOffset(directoryStart_) + kEntrySize * byPath_.at(path);
}

}  // namespace vistrel::test
