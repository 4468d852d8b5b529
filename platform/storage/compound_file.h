// The compound-file reader: a file system in a file, read only.
//
// A compound file is cut into sectors of 512 bytes (version 3) or 4096 bytes (version 4). The header, at the
// start of the file, fills the space of sector -1. The allocation table (FAT) holds one entry per sector: the
// next sector of the same chain, or a mark for the end of a chain, a free sector, or a sector of the table
// itself. The sectors of the FAT are listed first in the header (109 of them) and then in a chain of extension
// sectors whose last entry points to the next one.
//
// The directory is a chain of 128-byte entries. Entry 0 is the root storage. The children of a storage hang
// from its child entry as a binary tree through the left and right entries of each child; every entry names a
// storage or a stream, with the stream's first sector and size. A stream shorter than 4096 bytes lies in the mini
// stream instead: the root entry's own stream, cut into 64-byte mini sectors chained by the mini FAT.
//
// Everything in the file is distrusted: indexes are checked against what they index, every chain ends at the
// first sector it repeats or that lies outside the file, a stream is cut to what its chain and the file hold, and
// nothing is allocated beyond what the file could hold.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/byte_source.h"

namespace vistrel::storage {

using SectorIndex = std::uint32_t;

// Values of an allocation-table entry above the sector numbers.
enum class SectorMark : SectorIndex {
    MaxRegular = 0xFFFFFFFA,
    Difat = 0xFFFFFFFC,  // a sector of the extension chain
    Fat = 0xFFFFFFFD,    // a sector of the allocation table
    EndOfChain = 0xFFFFFFFE,
    Free = 0xFFFFFFFF,
};

using EntryIndex = std::uint32_t;
inline constexpr EntryIndex kNoEntry = 0xFFFFFFFF;
inline constexpr EntryIndex kRootEntry = 0;

enum class EntryType : BYTE { Empty = 0, Storage = 1, Stream = 2, Root = 5 };

using ClassId = std::array<BYTE, 16>;

struct DirectoryEntry {
    std::u16string name;  // at most 31 characters
    EntryType type = EntryType::Empty;
    EntryIndex left = kNoEntry;
    EntryIndex right = kNoEntry;
    EntryIndex child = kNoEntry;
    ClassId classId{};
    SectorIndex start = 0;
    std::uint64_t size = 0;
};

// A stream's bytes, found through its chain when it is opened. Reads at any position; the stream does not
// keep a position of its own.
class ChainedStream {
public:
    ChainedStream() = default;
    std::uint64_t size() const { return size_; }
    // Copies bytes from the position; returns the count copied (short at the end of the stream).
    std::size_t readAt(std::uint64_t position, std::span<BYTE> out) const;

private:
    friend class CompoundFile;
    const ByteSource* source_ = nullptr;
    const ChainedStream* container_ = nullptr;  // the mini stream, for a stream in mini sectors
    unsigned shift_ = 0;                        // log2 of the sector size of the chain
    std::vector<SectorIndex> sectors_;
    std::uint64_t size_ = 0;

    std::uint64_t unitOffset(std::size_t k) const { return (std::uint64_t{sectors_[k]} + 1) << shift_; }
};

class CompoundFile {
public:
    // The eight bytes that open every compound file.
    static constexpr std::array<BYTE, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

    // Null when the source is not a compound file this reader can follow (bad header, no root, no directory).
    static std::unique_ptr<CompoundFile> open(std::unique_ptr<ByteSource> source);

    static bool hasSignature(const ByteSource& source);

    std::size_t entryCount() const { return entries_.size(); }
    const DirectoryEntry& entry(EntryIndex index) const { return entries_[index]; }
    // The child of the storage with the name (compared without regard to case) and type; kNoEntry when none.
    EntryIndex findChild(EntryIndex storage, std::string_view name, EntryType type) const;
    // Every child of the storage, in tree order.
    std::vector<EntryIndex> children(EntryIndex storage) const;
    // The bytes of a stream entry.
    ChainedStream openStream(EntryIndex stream) const;

private:
    struct Header;

    explicit CompoundFile(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}
    bool load();
    bool readHeader(Header& header);
    void loadFat(const Header& header);
    std::vector<SectorIndex> fatSectorList(const Header& header) const;
    std::vector<SectorIndex> readIndexSector(SectorIndex sector) const;
    std::vector<SectorIndex> followChain(SectorIndex start, const std::vector<SectorIndex>& table,
                                         std::size_t limit) const;
    ChainedStream regularStream(SectorIndex start, std::uint64_t size) const;
    void loadDirectory(SectorIndex first);
    void loadMiniStream(SectorIndex firstMiniFat);
    void cutToTree();
    std::vector<EntryIndex> siblings(EntryIndex top, std::vector<bool>& reached) const;

    std::uint64_t sectorOffset(SectorIndex sector) const { return (std::uint64_t{sector} + 1) << sectorShift_; }
    std::size_t sectorSize() const { return std::size_t{1} << sectorShift_; }
    // Sectors that begin inside the file; the last may be short.
    SectorIndex sectorsInFile() const;

    std::unique_ptr<ByteSource> source_;
    unsigned sectorShift_ = 9;
    unsigned miniShift_ = 6;
    int majorVersion_ = 3;
    std::vector<SectorIndex> fat_;
    std::vector<SectorIndex> miniFat_;
    ChainedStream miniStream_;
    std::vector<DirectoryEntry> entries_;
    std::vector<std::vector<EntryIndex>> children_;  // by storage, in tree order
};

// Names in a compound file compare without regard to case. An 8-bit name's bytes are taken as the first 256
// characters of Unicode.
bool sameName(const std::u16string& stored, std::string_view wanted);

}  // namespace vistrel::storage
