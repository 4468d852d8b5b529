// Compound files from readable recipes: storages and streams by path, laid out as a writer lays them out (the
// allocation table first, then its extension sectors, the directory, the mini FAT, the mini stream and the
// large streams), with the offsets a test needs to damage the result on purpose.
//
//     CompoundBuilder cf;
//     cf.stream("WordDocument", text).stream("ObjectPool/_000001234/\3META", picture);
//     const Bytes file = cf.build();
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace vistrel::test {

class CompoundBuilder {
public:
    static constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
    static constexpr std::uint32_t kFree = 0xFFFFFFFF;

    // Sector shift 9 (512-byte sectors, version 3) or 12 (4096-byte sectors, version 4).
    explicit CompoundBuilder(unsigned sectorShift = 9) : shift_(sectorShift) {}

    // A stream at the path ("A/B/name"); the storages on the way are made as needed. Streams below 4096 bytes go
    // into the mini stream.
    CompoundBuilder& stream(const std::string& path, const Bytes& data);
    CompoundBuilder& stream(const std::string& path, std::string_view data);
    CompoundBuilder& storage(const std::string& path, const std::array<std::uint8_t, 16>& classId = {});
    // At least this many allocation-table sectors, so that the extension chain is used beyond 109.
    CompoundBuilder& fatSectors(std::uint32_t count) {
        minFatSectors_ = count;
        return *this;
    }

    Bytes build();

    // After build: where things went.
    std::size_t sectorSize() const { return std::size_t{1} << shift_; }
    std::size_t sectorOffset(std::uint32_t sector) const { return (std::size_t{sector} + 1) << shift_; }
    // The file offset of the allocation-table entry of the sector.
    std::size_t fatEntryOffset(std::uint32_t sector) const;
    // The first sector of a large stream, or the first mini sector of a small one.
    std::uint32_t firstSector(const std::string& path) const;
    // The file offset of the directory entry of the path ("" for the root).
    std::size_t entryOffset(const std::string& path) const;
    std::uint32_t directorySector() const { return directoryStart_; }
    std::uint32_t miniFatSector() const { return miniFatStart_; }

private:
    struct Node {
        std::string name;
        bool isStorage = true;
        Bytes data;
        std::array<std::uint8_t, 16> classId{};
        std::vector<std::size_t> children;
        std::uint32_t start = kEndOfChain;
        std::uint32_t left = kFree, right = kFree, child = kFree;
    };

    std::size_t nodeAt(const std::string& path, bool makeStorages);
    void linkChildren(std::size_t node);
    std::vector<std::uint32_t> layOut(Bytes& miniStream, std::vector<std::uint32_t>& miniFat);

    unsigned shift_;
    std::uint32_t minFatSectors_ = 0;
    std::vector<Node> nodes_{Node{"Root Entry"}};
    std::map<std::string, std::size_t> byPath_{{"", 0}};
    std::vector<std::uint32_t> fatSectorList_;
    std::uint32_t directoryStart_ = kEndOfChain;
    std::uint32_t miniFatStart_ = kEndOfChain;
};

// Overwrites four bytes of a built file, little-endian.
void patch32(Bytes& bytes, std::size_t offset, std::uint32_t value);

}  // namespace vistrel::test
