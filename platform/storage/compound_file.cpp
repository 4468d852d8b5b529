// The compound-file reader: header, allocation table and its extension chain, directory and mini stream.
#include "platform/storage/compound_file.h"

#include <algorithm>
#include <cstring>

namespace vistrel::storage {
namespace {

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderFatEntries = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kMaxNameCharacters = 31;
// Streams below this size live in the mini stream. The field in the header always holds it; a damaged header
// must not move streams between the two kinds of chain.
constexpr std::uint64_t kMiniStreamCutoff = 4096;
constexpr WORD kByteOrderMark = 0xFFFE;

WORD le16(std::span<const BYTE> b, std::size_t at) {
    return static_cast<WORD>(b[at] | (b[at + 1] << 8));
}
DWORD le32(std::span<const BYTE> b, std::size_t at) {
    return DWORD{le16(b, at)} | (DWORD{le16(b, at + 2)} << 16);
}

bool isSector(SectorIndex value) {
    return value < static_cast<SectorIndex>(SectorMark::MaxRegular);
}

char16_t folded(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);  // Latin-1 letters
    return c;
}

}  // namespace

struct CompoundFile::Header {
    std::array<BYTE, 8> signature;
    WORD minorVersion;
    WORD majorVersion;
    WORD byteOrder;
    WORD sectorShift;
    WORD miniSectorShift;
    DWORD directorySectors;  // version 4 only
    DWORD fatSectors;
    SectorIndex firstDirectorySector;
    SectorIndex firstMiniFatSector;
    DWORD miniFatSectors;
    SectorIndex firstDifatSector;
    DWORD difatSectors;
    std::array<SectorIndex, kHeaderFatEntries> fat;

    static Header decode(std::span<const BYTE, kHeaderSize> b) {
        Header h{};
        std::copy_n(b.begin(), h.signature.size(), h.signature.begin());
        h.minorVersion = le16(b, 24);
        h.majorVersion = le16(b, 26);
        h.byteOrder = le16(b, 28);
        h.sectorShift = le16(b, 30);
        h.miniSectorShift = le16(b, 32);
        h.directorySectors = le32(b, 40);
        h.fatSectors = le32(b, 44);
        h.firstDirectorySector = le32(b, 48);
        h.firstMiniFatSector = le32(b, 60);
        h.miniFatSectors = le32(b, 64);
        h.firstDifatSector = le32(b, 68);
        h.difatSectors = le32(b, 72);
        for (std::size_t i = 0; i < kHeaderFatEntries; ++i) h.fat[i] = le32(b, 76 + 4 * i);
        return h;
    }
};

namespace {

DirectoryEntry decodeEntry(std::span<const BYTE> b, int majorVersion) {
    DirectoryEntry e;
    const std::size_t nameBytes = le16(b, 64);
    const std::size_t characters = std::min(nameBytes / 2, kMaxNameCharacters + 1);
    for (std::size_t i = 0; i < characters; ++i) {
        const char16_t c = le16(b, 2 * i);
        if (c == 0) break;
        e.name.push_back(c);
    }
    e.name.resize(std::min(e.name.size(), kMaxNameCharacters));
    e.type = static_cast<EntryType>(b[66]);
    e.left = le32(b, 68);
    e.right = le32(b, 72);
    e.child = le32(b, 76);
    std::copy_n(b.begin() + 80, e.classId.size(), e.classId.begin());
    e.start = le32(b, 116);
    e.size = le32(b, 120);
    // Version 3 files may leave garbage in the high half of the size.
    if (majorVersion >= 4) e.size |= std::uint64_t{le32(b, 124)} << 32;
    return e;
}

}  // namespace

bool sameName(const std::u16string& stored, std::string_view wanted) {
    if (stored.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (folded(stored[i]) != folded(static_cast<char16_t>(static_cast<unsigned char>(wanted[i])))) return false;
    }
    return true;
}

bool CompoundFile::hasSignature(const ByteSource& source) {
    std::array<BYTE, kSignature.size()> head{};
    return source.readAt(0, head) == head.size() && head == kSignature;
}

std::unique_ptr<CompoundFile> CompoundFile::open(std::unique_ptr<ByteSource> source) {
    if (!source) return nullptr;
    std::unique_ptr<CompoundFile> file(new CompoundFile(std::move(source)));
    if (!file->load()) return nullptr;
    return file;
}

bool CompoundFile::load() {
    Header header;
    if (!readHeader(header)) return false;
    loadFat(header);
    loadDirectory(header.firstDirectorySector);
    if (entries_.empty() || entries_[kRootEntry].type != EntryType::Root) return false;
    cutToTree();
    loadMiniStream(header.firstMiniFatSector);
    return true;
}

bool CompoundFile::readHeader(Header& header) {
    std::array<BYTE, kHeaderSize> bytes{};
    if (source_->readAt(0, bytes) != bytes.size()) return false;
    header = Header::decode(bytes);
    if (header.signature != kSignature || header.byteOrder != kByteOrderMark) return false;
    if (header.sectorShift != 9 && header.sectorShift != 12) return false;
    if (header.miniSectorShift < 6 || header.miniSectorShift >= header.sectorShift) return false;
    sectorShift_ = header.sectorShift;
    miniShift_ = header.miniSectorShift;
    majorVersion_ = header.majorVersion;
    return source_->size() > sectorSize();
}

SectorIndex CompoundFile::sectorsInFile() const {
    const std::uint64_t body = source_->size() - std::min<std::uint64_t>(source_->size(), sectorSize());
    const std::uint64_t count = (body + sectorSize() - 1) >> sectorShift_;
    return static_cast<SectorIndex>(std::min<std::uint64_t>(count, static_cast<SectorIndex>(SectorMark::MaxRegular)));
}

std::vector<SectorIndex> CompoundFile::readIndexSector(SectorIndex sector) const {
    std::vector<BYTE> bytes(sectorSize(), 0);
    const std::size_t got = source_->readAt(sectorOffset(sector), bytes);
    // A short last sector holds what the file holds; the rest marks nothing.
    std::vector<SectorIndex> entries(sectorSize() / 4, static_cast<SectorIndex>(SectorMark::Free));
    for (std::size_t i = 0; i + 4 <= got; i += 4) entries[i / 4] = le32(bytes, i);
    return entries;
}

// The sectors of the allocation table: those the header lists, then those of the extension chain, never more
// than the file has sectors, and never one twice.
std::vector<SectorIndex> CompoundFile::fatSectorList(const Header& header) const {
    const SectorIndex available = sectorsInFile();
    const std::size_t wanted = std::min<std::size_t>(header.fatSectors, available);
    std::vector<SectorIndex> list;
    for (std::size_t i = 0; i < kHeaderFatEntries && list.size() < wanted; ++i) list.push_back(header.fat[i]);
    std::vector<bool> seen(available, false);
    SectorIndex next = header.firstDifatSector;
    while (list.size() < wanted && isSector(next) && next < available && !seen[next]) {
        seen[next] = true;
        std::vector<SectorIndex> entries = readIndexSector(next);
        next = entries.back();  // the last entry links to the next extension sector
        entries.pop_back();
        for (SectorIndex s : entries) {
            if (list.size() == wanted) break;
            list.push_back(s);
        }
    }
    return list;
}

void CompoundFile::loadFat(const Header& header) {
    const SectorIndex available = sectorsInFile();
    const std::size_t perSector = sectorSize() / 4;
    for (SectorIndex sector : fatSectorList(header)) {
        if (isSector(sector) && sector < available) {
            const std::vector<SectorIndex> entries = readIndexSector(sector);
            fat_.insert(fat_.end(), entries.begin(), entries.end());
        } else {
            fat_.insert(fat_.end(), perSector, static_cast<SectorIndex>(SectorMark::Free));
        }
    }
    // Entries for sectors beyond the end of the file lead nowhere.
    if (fat_.size() > available) fat_.resize(available);
}

std::vector<SectorIndex> CompoundFile::followChain(SectorIndex start, const std::vector<SectorIndex>& table,
                                                   std::size_t limit) const {
    std::vector<SectorIndex> chain;
    std::vector<bool> seen(table.size(), false);
    for (SectorIndex s = start; chain.size() < limit && s < table.size() && !seen[s]; s = table[s]) {
        seen[s] = true;
        chain.push_back(s);
    }
    return chain;
}

ChainedStream CompoundFile::regularStream(SectorIndex start, std::uint64_t size) const {
    ChainedStream stream;
    stream.source_ = source_.get();
    stream.shift_ = sectorShift_;
    const std::uint64_t needed = (size + sectorSize() - 1) >> sectorShift_;
    stream.sectors_ = followChain(start, fat_, static_cast<std::size_t>(std::min<std::uint64_t>(needed, fat_.size())));
    // Only the file's last sector can be short, and the stream ends with it.
    std::uint64_t held = 0;
    for (std::size_t k = 0; k < stream.sectors_.size(); ++k) {
        const std::uint64_t offset = sectorOffset(stream.sectors_[k]);
        const std::uint64_t inFile = std::min<std::uint64_t>(sectorSize(), source_->size() - offset);
        held += inFile;
        if (inFile < sectorSize()) {
            stream.sectors_.resize(k + 1);
            break;
        }
    }
    stream.size_ = std::min(size, held);
    return stream;
}

void CompoundFile::loadDirectory(SectorIndex first) {
    const ChainedStream directory = regularStream(first, std::uint64_t{fat_.size()} << sectorShift_);
    std::vector<BYTE> bytes(kEntrySize);
    for (std::uint64_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
        directory.readAt(at, bytes);
        entries_.push_back(decodeEntry(bytes, majorVersion_));
    }
    // Links to entries that do not exist lead nowhere.
    for (DirectoryEntry& e : entries_) {
        for (EntryIndex* link : {&e.left, &e.right, &e.child}) {
            if (*link >= entries_.size()) *link = kNoEntry;
        }
    }
}

void CompoundFile::loadMiniStream(SectorIndex firstMiniFat) {
    const DirectoryEntry& root = entries_[kRootEntry];
    miniStream_ = regularStream(root.start, root.size);
    const ChainedStream table = regularStream(firstMiniFat, std::uint64_t{fat_.size()} << sectorShift_);
    // The mini FAT needs no more entries than the mini stream has mini sectors.
    const std::uint64_t miniSectors = miniStream_.size() >> miniShift_;
    const std::uint64_t entries = std::min<std::uint64_t>(table.size() / 4, miniSectors);
    std::vector<BYTE> bytes(static_cast<std::size_t>(entries * 4));
    table.readAt(0, bytes);
    miniFat_.resize(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < miniFat_.size(); ++i) miniFat_[i] = le32(bytes, 4 * i);
}

ChainedStream CompoundFile::openStream(EntryIndex index) const {
    const DirectoryEntry& e = entries_[index];
    if (e.type != EntryType::Stream) return {};
    if (e.size >= kMiniStreamCutoff) return regularStream(e.start, e.size);
    ChainedStream stream;
    stream.container_ = &miniStream_;
    stream.shift_ = miniShift_;
    const std::uint64_t needed = (e.size + (std::uint64_t{1} << miniShift_) - 1) >> miniShift_;
    stream.sectors_ = followChain(e.start, miniFat_, static_cast<std::size_t>(needed));
    // The mini stream may end inside a mini sector; the stream ends with it.
    const std::uint64_t unit = std::uint64_t{1} << miniShift_;
    std::uint64_t held = 0;
    for (std::size_t k = 0; k < stream.sectors_.size(); ++k) {
        const std::uint64_t offset = std::uint64_t{stream.sectors_[k]} << miniShift_;
        const std::uint64_t inStream = offset < miniStream_.size() ? std::min(unit, miniStream_.size() - offset) : 0;
        held += inStream;
        if (inStream < unit) {
            stream.sectors_.resize(k + 1);
            break;
        }
    }
    stream.size_ = std::min(e.size, held);
    return stream;
}

std::vector<EntryIndex> CompoundFile::children(EntryIndex storage) const {
    if (storage >= children_.size()) return {};
    return children_[storage];
}

// Each storage's children hang in a tree of siblings. A damaged directory can list an entry under two storages,
// or a storage under itself or its own descendant; cut to a tree, each entry stays with the storage that reaches
// it first, walking from the root a level at a time, so that every walk of the storages ends.
void CompoundFile::cutToTree() {
    children_.assign(entries_.size(), {});
    std::vector<bool> reached(entries_.size(), false);
    reached[kRootEntry] = true;
    std::vector<EntryIndex> storages{kRootEntry};
    for (std::size_t next = 0; next < storages.size(); ++next) {
        const EntryIndex storage = storages[next];
        children_[storage] = siblings(entries_[storage].child, reached);
        for (EntryIndex child : children_[storage]) {
            if (entries_[child].type == EntryType::Storage) storages.push_back(child);
        }
    }
}

// The entries of one tree of siblings in order, with a stack of our own; an entry reached before ends that
// branch.
std::vector<EntryIndex> CompoundFile::siblings(EntryIndex top, std::vector<bool>& reached) const {
    std::vector<EntryIndex> found;
    std::vector<EntryIndex> stack;
    EntryIndex at = top;
    while (true) {
        while (at < entries_.size() && !reached[at]) {
            reached[at] = true;
            stack.push_back(at);
            at = entries_[at].left;
        }
        if (stack.empty()) break;
        const EntryIndex visited = stack.back();
        stack.pop_back();
        found.push_back(visited);
        at = entries_[visited].right;
    }
    return found;
}

EntryIndex CompoundFile::findChild(EntryIndex storage, std::string_view name, EntryType type) const {
    if (name.empty() || name.size() > kMaxNameCharacters) return kNoEntry;
    for (EntryIndex child : children(storage)) {
        const DirectoryEntry& e = entries_[child];
        if (e.type == type && sameName(e.name, name)) return child;
    }
    return kNoEntry;
}

std::size_t ChainedStream::readAt(std::uint64_t position, std::span<BYTE> out) const {
    if (position >= size_) return 0;
    const std::size_t total = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - position));
    const std::uint64_t unit = std::uint64_t{1} << shift_;
    std::size_t done = 0;
    while (done < total) {
        const std::uint64_t at = position + done;
        std::size_t k = static_cast<std::size_t>(at >> shift_);
        const std::uint64_t within = at & (unit - 1);
        // Runs of sectors that follow each other in the file are read in one piece.
        std::uint64_t run = unit - within;
        while (done + run < total && k + 1 < sectors_.size() && sectors_[k + 1] == sectors_[k] + 1) {
            run += unit;
            ++k;
        }
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(run, total - done));
        const std::size_t first = static_cast<std::size_t>(at >> shift_);
        const std::span<BYTE> into = out.subspan(done, piece);
        const std::size_t got = container_
                                    ? container_->readAt((std::uint64_t{sectors_[first]} << shift_) + within, into)
                                    : source_->readAt(unitOffset(first) + within, into);
        done += got;
        if (got < piece) break;
    }
    return done;
}

}  // namespace vistrel::storage
