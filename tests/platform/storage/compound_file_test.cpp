// The compound-file reader, through the storage and stream interfaces.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "platform/storage/storage.h"
#include "tests/support/compound_builder.h"
#include "tests/support/samples.h"

namespace vistrel::test {
namespace {

// Lets unique_ptr give back its reference with Release instead of delete, since other holders may
// still keep the object alive.
struct Releaser {
    void operator()(IUnknownBase* p) const { p->Release(); }
};
using StoragePtr = std::unique_ptr<IStorage, Releaser>;
using StreamPtr = std::unique_ptr<IStream, Releaser>;

// Returns null when the file is refused. Some callers pass a temporary and read much later, so the
// storage must not depend on the argument living on.
StoragePtr openBytes(const Bytes& bytes) {
    IStorage* root = nullptr;
    if (StgOpenStorageOnBytes(bytes, STGM_READ | STGM_SHARE_DENY_WRITE, &root) != S_OK) return nullptr;
    return StoragePtr(root);
}

// Reads from the current position until a read delivers nothing. The end of a stream must
// therefore be reported as S_OK with a count of 0, not as an error.
std::string readRest(IStream* stream) {
    std::string text;
    // With 512-byte sectors the first read already ends 188 bytes into the second sector, so reads
    // start and stop in mid-sector.
    char buffer[700];  // not a multiple of any sector size
    for (ULONG got = 1; got > 0;) {
        EXPECT_EQ(stream->Read(buffer, sizeof buffer, &got), S_OK);
        text.append(buffer, got);
    }
    return text;
}

// Opens a stream by a path with slashes: "A/B/small" opens storage A, then B inside it, then the
// stream. Returns null as soon as one step is refused. The caller keeps ownership of root.
StreamPtr openPath(IStorage* root, const std::string& path) {
    StoragePtr held;
    IStorage* at = root;
    std::size_t from = 0;
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', from)) {
        IStorage* inner = nullptr;
        if (at->OpenStorage(path.substr(from, slash - from).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                            0, &inner) != S_OK)
            return nullptr;
        // Releases the outer storage once the inner one is open, so an inner storage has to work
        // without its parent being held.
        held.reset(inner);
        at = inner;
        from = slash + 1;
    }
    IStream* stream = nullptr;
    if (at->OpenStream(path.substr(from).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK)
        return nullptr;
    return StreamPtr(stream);  // keeps the file alive after the storages on the way are released
}

// Gives nullopt if the file or the path is refused. An empty stream gives an empty string, which
// the tests tell apart from a refusal.
std::optional<std::string> streamText(const Bytes& file, const std::string& path) {
    const StoragePtr root = openBytes(file);
    if (!root) return std::nullopt;
    const StreamPtr stream = openPath(root.get(), path);
    if (!stream) return std::nullopt;
    return readRest(stream.get());
}

// Makes text in which misplaced sectors show. Letters advance by 7, and i / 251 adds one more step
// every 251 bytes: from 'a' the text starts a, h, o, and byte 251 is 'q' where the plain step
// would give 'p'.
std::string pattern(std::size_t size, char seed = 'a') {
    std::string s(size, ' ');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + (i * 7 + i / 251) % 26);
    return s;
}

// 9000 and 5000 bytes lie above the format's 4096-byte limit and use ordinary sectors. 300 and 3
// bytes go into mini sectors of 64, and the empty stream needs none.
TEST(CompoundFile, ReadsLargeAndMiniStreamsInNestedStorages) {
    const std::string large = pattern(9000), small = pattern(300, 'A'), nested = pattern(5000, 'k');
    // The sector size as a power of two: 512 and 4096 bytes.
    for (const unsigned shift : {9u, 12u}) {
        CompoundBuilder cf(shift);
        cf.stream("WordDocument", large).stream("\1CompObj", small).stream("ObjectPool/_000001234/\3META", nested);
        cf.stream("ObjectPool/_000001234/\3PIC", "pic").stream("Empty", "");
        const Bytes file = cf.build();
        EXPECT_EQ(streamText(file, "WordDocument"), large) << shift;
        EXPECT_EQ(streamText(file, "\1CompObj"), small) << shift;
        EXPECT_EQ(streamText(file, "ObjectPool/_000001234/\3META"), nested) << shift;
        EXPECT_EQ(streamText(file, "ObjectPool/_000001234/\3PIC"), "pic") << shift;
        EXPECT_EQ(streamText(file, "Empty"), "") << shift;
    }
}

// Names are compared without case, but whole, and a storage and a stream are not taken for one
// another.
TEST(CompoundFile, NamesMatchWithoutRegardToCaseAndKind) {
    CompoundBuilder cf;
    cf.stream("WordDocument", "text").stream("ObjectPool/x", "y").stream("Caf\xe9", "accent");
    const Bytes file = cf.build();
    EXPECT_EQ(streamText(file, "worddocument"), "text");
    EXPECT_EQ(streamText(file, "WORDDOCUMENT"), "text");
    // Bytes E9 and C9 are the small and capital e with acute accent in Windows-1252, so case
    // folding has to go beyond ASCII.
    EXPECT_EQ(streamText(file, "CAF\xc9"), "accent");
    EXPECT_EQ(streamText(file, "objectpool/X"), "y");
    EXPECT_EQ(streamText(file, "WordDocumen"), std::nullopt);
    EXPECT_EQ(streamText(file, "ObjectPool"), std::nullopt) << "a storage is not a stream";
    EXPECT_EQ(streamText(file, "WordDocument/x"), std::nullopt) << "a stream is not a storage";
}

TEST(CompoundFile, EachStreamKeepsItsOwnPosition) {
    CompoundBuilder cf;
    cf.stream("S", pattern(6000));
    const StoragePtr root = openBytes(cf.build());
    // Opened twice at the same time although openPath asks for exclusive sharing. The reader must
    // allow that and give each its own position.
    const StreamPtr a = openPath(root.get(), "S"), b = openPath(root.get(), "S");
    char x[10], y[10];
    ULONG got;
    std::uint64_t at = 0;
    ASSERT_EQ(a->Seek(5000, STREAM_SEEK_SET, &at), S_OK);
    ASSERT_EQ(a->Read(x, 10, &got), S_OK);
    // Moving a to 5000 must not move b, which reads from the start.
    ASSERT_EQ(b->Read(y, 10, &got), S_OK);
    EXPECT_EQ(std::string(x, 10), pattern(6000).substr(5000, 10));
    EXPECT_EQ(std::string(y, 10), pattern(6000).substr(0, 10));
    // Back by ten, a position before the start is refused and kept, one past the end reads nothing.
    EXPECT_EQ(a->Seek(-10, STREAM_SEEK_CUR, &at), S_OK);
    EXPECT_EQ(at, 5000u);
    // From 5000 this would lead to -1. The seek by 0 that follows shows that the position did not
    // change.
    EXPECT_NE(a->Seek(-5001, STREAM_SEEK_CUR, &at), S_OK);
    EXPECT_EQ(a->Seek(0, STREAM_SEEK_CUR, &at), S_OK);
    EXPECT_EQ(at, 5000u);
    // Leads to 6100 in a stream of 6000 bytes. That is allowed, and the read there succeeds with a
    // count of 0.
    EXPECT_EQ(a->Seek(100, STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(a->Read(x, 10, &got), S_OK);
    EXPECT_EQ(got, 0u);
}

// The reader is read-only: write modes are refused for the file, for a storage and for a stream
// inside it, and so is a write to a stream opened for reading.
TEST(CompoundFile, ModesThatWriteAreRefused) {
    CompoundBuilder cf;
    cf.stream("S", "abc").storage("T");
    const Bytes file = cf.build();
    IStorage* storage = nullptr;
    EXPECT_EQ(StgOpenStorageOnBytes(file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &storage), STG_E_ACCESSDENIED);
    EXPECT_EQ(StgOpenStorageOnBytes(file, STGM_WRITE | STGM_SHARE_EXCLUSIVE, &storage), STG_E_ACCESSDENIED);
    const StoragePtr root = openBytes(file);
    IStream* stream = nullptr;
    EXPECT_EQ(root->OpenStream("S", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stream), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->OpenStorage("T", nullptr, STGM_WRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage),
              STG_E_ACCESSDENIED);
    const StreamPtr readable = openPath(root.get(), "S");
    // Starts at 7 so that the zero below proves that Write sets the count even when it refuses.
    ULONG written = 7;
    EXPECT_EQ(readable->Write("x", 1, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(readRest(readable.get()), "abc");
}

TEST(CompoundFile, FollowsTheExtensionChainOfTheAllocationTable) {
    CompoundBuilder cf;
    // An extension sector of 512 bytes holds 127 table sector numbers and the number of the next
    // extension. 240 - 109 = 131 = 127 + 4, so the second extension is really needed.
    cf.fatSectors(240).stream("Big", pattern(20000));  // 131 table sectors beyond the header's 109: two extensions
    const Bytes file = cf.build();
    EXPECT_EQ(streamText(file, "Big"), pattern(20000));
}

// A file built, then damaged by one change; what a stream then reads (or nullopt: refused).
struct Damage {
    const char* what;
    // Gets the built file and its builder, which knows where each sector and directory entry ended
    // up.
    std::function<void(Bytes&, const CompoundBuilder&)> change;
    // The stream that is read after the damage. It need not be the one that was damaged.
    std::string path;
    // Bytes that must still be readable, or nullopt if the file or the stream has to be refused.
    std::optional<std::size_t> expectedSize;
};

// A damaged chain ends the stream where it stops making sense, so the bytes before that point must
// still come out right.
TEST(CompoundFile, DamageEndsInARefusalOrAShorterStream) {
    const std::string big = pattern(3000 * 2 + 100);  // 12 sectors of 512
    const auto build = [&](CompoundBuilder& cf) {
        // 112 table sectors are three more than the header lists, so these files have one
        // extension sector. Small, with 1000 bytes, fills 16 mini sectors.
        cf.fatSectors(112).stream("Big", big).stream("Small", pattern(1000)).stream("Other", "other");
        return cf.build();
    };
    // Offsets inside a directory entry: 66 is the type, 72 a sibling, 76 the child, 116 the first
    // sector and 120 the size. In the header, 28 is the byte order, 30 and 32 are the sector sizes
    // as powers of two, and 44 is the number of table sectors. The entry named "" is the root.
    const Damage cases[] = {
        {"a chain that loops back to its start",
         [](Bytes& f, const CompoundBuilder& cf) {
             // The third sector now leads back to the first. Three sectors are read before the
             // repeat is noticed, hence 3 * 512.
             patch32(f, cf.fatEntryOffset(cf.firstSector("Big") + 2), cf.firstSector("Big"));
         },
         "Big", 3 * 512},
        {"a chain into a sector beyond the file",
         [](Bytes& f, const CompoundBuilder& cf) { patch32(f, cf.fatEntryOffset(cf.firstSector("Big")), 0x00FFFFFF); },
         "Big", 512},
        {"a chain into a free sector",
         [](Bytes& f, const CompoundBuilder& cf) {
             // The first sector is still good and is read. Its successor is marked free, so the
             // stream ends after 512 bytes.
             patch32(f, cf.fatEntryOffset(cf.firstSector("Big")), CompoundBuilder::kFree);
         },
         "Big", 512},
        {"a size beyond the file",
         [](Bytes& f, const CompoundBuilder& cf) { patch32(f, cf.entryOffset("Big") + 120, 0x7FFFFFFF); }, "Big",
         12 * 512},
        {"a first sector beyond the file",
         [](Bytes& f, const CompoundBuilder& cf) { patch32(f, cf.entryOffset("Big") + 116, 0x12345678); }, "Big", 0},
        {"a mini chain that loops",
         [](Bytes& f, const CompoundBuilder& cf) {
             const std::size_t first = cf.firstSector("Small");
             // The fourth mini sector leads back to the second. The first four are read once each,
             // which gives 4 * 64 = 256 bytes.
             patch32(f, cf.sectorOffset(cf.miniFatSector()) + 4 * (first + 3), static_cast<std::uint32_t>(first + 1));
         },
         "Small", 4 * 64},
        {"a sibling that points back at itself",
         [](Bytes& f, const CompoundBuilder& cf) { patch32(f, cf.entryOffset("Small") + 72, 1); }, "Small", 1000},
        {"a child beyond the directory",
         [](Bytes& f, const CompoundBuilder& cf) { patch32(f, cf.entryOffset("") + 76, 5000); }, "Small", std::nullopt},
        {"a directory chain that loops",
         [](Bytes& f, const CompoundBuilder& cf) {
             // The first directory sector is read before its chain repeats. It holds four entries
             // of 128 bytes, enough for the root and the three streams.
             patch32(f, cf.fatEntryOffset(cf.directorySector()), cf.directorySector());
         },
         "Small", 1000},
        {"an extension chain that loops",
         [](Bytes& f, const CompoundBuilder& cf) {
             patch32(f, 44, 400);  // so that the walk wants more than the chain holds
             // The last four bytes of an extension sector name the next one. Here sector 112 names
             // itself.
             patch32(f, cf.sectorOffset(112) + 508, 112);
         },
         "Other", 5},
        {"more table sectors than the file has", [](Bytes& f, const CompoundBuilder&) { patch32(f, 44, 0xFFFFFFF0); },
         "Other", 5},
        {"a wrong byte order mark", [](Bytes& f, const CompoundBuilder&) { f[28] = 0xFF; }, "Other", std::nullopt},
        {"an unknown sector size", [](Bytes& f, const CompoundBuilder&) { f[30] = 10; }, "Other", std::nullopt},
        {"a mini sector as large as a sector", [](Bytes& f, const CompoundBuilder&) { f[32] = 9; }, "Other",
         std::nullopt},
        {"a root entry that is not a root", [](Bytes& f, const CompoundBuilder& cf) { f[cf.entryOffset("") + 66] = 1; },
         "Other", std::nullopt},
        {"a file cut inside the header", [](Bytes& f, const CompoundBuilder&) { f.resize(300); }, "Other",
         std::nullopt},
    };
    for (const Damage& d : cases) {
        // Built anew for each case, so that one damage does not carry over into the next. The
        // change comes after build, when the builder's offsets are known.
        CompoundBuilder cf;
        Bytes file = build(cf);
        d.change(file, cf);
        const std::optional<std::string> text = streamText(file, d.path);
        ASSERT_EQ(text.has_value(), d.expectedSize.has_value()) << d.what;
        if (!text) continue;
        EXPECT_EQ(text->size(), *d.expectedSize) << d.what;
        const std::string whole = d.path == "Big" ? big : d.path == "Small" ? pattern(1000) : "other";
        // An oversized size field makes Big longer than it was: the chain's 12 sectors give 6144
        // bytes against 6100 written. Only the shared part can be compared.
        const std::size_t common = std::min(text->size(), whole.size());
        EXPECT_EQ(text->substr(0, common), whole.substr(0, common)) << d.what;
    }
}

TEST(CompoundFile, AShortLastSectorEndsTheStreamWithTheFile) {
    CompoundBuilder cf;
    cf.stream("Last", pattern(5000));  // the last stream: its tail is the end of the file
    Bytes file = cf.build();
    // 5000 bytes take ten sectors, 5120 bytes. The first term removes the 120 bytes of padding,
    // the 200 then cut into the data, and 4800 bytes remain.
    file.resize(file.size() - (cf.sectorSize() * 10 - 5000) - 200);
    const std::optional<std::string> text = streamText(file, "Last");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, pattern(5000).substr(0, 4800));
}

TEST(CompoundFile, ListsChildrenAndClassIds) {
    CompoundBuilder cf;
    const std::array<std::uint8_t, 16> id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    cf.stream("Zeta", "12345").storage("Alpha", id).stream("Alpha/x", "");
    const StoragePtr root = openBytes(cf.build());
    std::vector<STATSTG> list;
    ASSERT_EQ(root->ListElements(&list), S_OK);
    // Alpha/x must not appear: the list holds direct children, not everything below.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Zeta");
    EXPECT_EQ(list[0].size, 5u);
    EXPECT_EQ(list[1].name, "Alpha");
    EXPECT_EQ(list[1].type, STGTY_STORAGE);
    IStorage* alpha = nullptr;
    ASSERT_EQ(root->OpenStorage("ALPHA", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &alpha), S_OK);
    CLSID read{};
    EXPECT_EQ(ReadClassStg(alpha, &read), S_OK);
    // The class id comes back byte for byte in the order in which it was stored.
    EXPECT_EQ(std::memcmp(read.bytes, id.data(), 16), 0);
    alpha->Release();
}

// The names of every storage and stream below the storage, depth first; "LOOP" where the walk goes deeper than
// any of these files.
void walk(IStorage* storage, int depth, std::vector<std::string>& names) {
    if (depth > 8) {
        names.emplace_back("LOOP");
        return;
    }
    std::vector<STATSTG> list;
    // The function returns nothing because ASSERT macros need a void function. A failure leaves
    // this level, while the callers above go on.
    ASSERT_EQ(storage->ListElements(&list), S_OK);
    for (const STATSTG& element : list) {
        names.push_back(element.name);
        if (element.type != STGTY_STORAGE) continue;
        IStorage* child = nullptr;
        ASSERT_EQ(
            storage->OpenStorage(element.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child),
            S_OK);
        walk(child, depth + 1, names);
        child->Release();
    }
}

// A damaged directory may list a storage under itself or under its own child; each entry then stays with the
// storage that reaches it first, so that a walk of the storages ends.
TEST(CompoundFile, ADirectoryThatLoopsIsCutToATree) {
    // Alpha/Beta is pointed first at its parent, then at itself.
    for (const std::string& target : {std::string{"Alpha"}, std::string{"Alpha/Beta"}}) {
        CompoundBuilder cf;
        cf.stream("Zeta", "12345").stream("Alpha/Beta/x", "x");
        Bytes file = cf.build();
        // A directory entry is known by its number, so the byte distance from the directory's
        // start is divided by the entry size: 256 bytes in is entry 2.
        const auto index =
            static_cast<std::uint32_t>((cf.entryOffset(target) - cf.sectorOffset(cf.directorySector())) / 128);
        patch32(file, cf.entryOffset("Alpha/Beta") + 76, index);  // Beta's child: Alpha, or Beta itself
        const StoragePtr root = openBytes(file);
        ASSERT_TRUE(root) << target;
        std::vector<std::string> names;
        walk(root.get(), 0, names);
        // x is gone because Beta's child field no longer leads to it. Alpha and Beta are listed
        // once each, and no "LOOP" appears.
        EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha", "Beta"})) << target;
    }
}

TEST(CompoundFile, TellsCompoundFilesFromOthers) {
    CompoundBuilder cf;
    cf.stream("S", "abc");
    const TempFile compound(cf.build(), "a.doc");
    // Begins with the first three bytes of the compound-file signature, so a check that stopped
    // there would take it for one.
    const TempFile plain(std::string_view("\xD0\xCF\x11 plain"), "b.doc");
    EXPECT_EQ(StgIsStorageFile(compound.path().c_str()), S_OK);
    EXPECT_EQ(StgIsStorageFile(plain.path().c_str()), S_FALSE);
    // A missing file is an error, unlike S_FALSE, which says that the file was there but is of
    // another kind.
    EXPECT_EQ(StgIsStorageFile((plain.directory() + "none").c_str()), STG_E_FILENOTFOUND);
    IStorage* root = nullptr;
    ASSERT_EQ(StgOpenStorage(compound.path().c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root),
              S_OK);
    const StreamPtr stream = openPath(root, "S");
    root->Release();  // the stream still reads
    EXPECT_EQ(readRest(stream.get()), "abc");
    EXPECT_NE(StgOpenStorage(plain.path().c_str(), nullptr, STGM_READ, nullptr, 0, &root), S_OK);
}

// Opens every storage and reads every stream below the storage; returns the bytes read.
std::uint64_t readEverything(IStorage* storage, int depth) {
    std::vector<STATSTG> list;
    if (depth > 8 || storage->ListElements(&list) != S_OK) return 0;
    std::uint64_t total = 0;
    for (const STATSTG& child : list) {
        if (child.type == STGTY_STREAM) {
            IStream* stream = nullptr;
            if (storage->OpenStream(child.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK)
                continue;
            // readRest still expects S_OK from each Read, so even a broken chain has to end as a
            // short stream and not as an error.
            total += readRest(stream).size();
            stream->Release();
        } else {
            IStorage* inner = nullptr;
            if (storage->OpenStorage(child.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                     &inner) != S_OK)
                continue;
            total += readEverything(inner, depth + 1);
            inner->Release();
        }
    }
    return total;
}

// Reads 400 damaged variants of one good file. Contents are not compared: what counts is that the
// reader comes to an end and stays within its data.
TEST(CompoundFile, BytesChangedAtRandomNeverLeadOutsideTheFile) {
    CompoundBuilder cf;
    cf.fatSectors(111).stream("Big", pattern(9000)).stream("A/B/small", pattern(700)).stream("tiny", "x");
    const Bytes clean = cf.build();
    // A fixed seed, so a failing round can be repeated.
    std::uint32_t seed = 12345;
    // Steps the generator, then returns 16 of its middle bits, a value from 0 to 65535.
    const auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 8) & 0xFFFF; };
    for (int round = 0; round < 400; ++round) {
        Bytes file = clean;
        // Odd rounds change bytes within the first 1024. Even rounds combine two numbers, because
        // a single one stops at 65535 and could not reach the end of a larger file.
        for (int k = 0; k < 6; ++k) {
            // Most changes fall on the header, the table and the directory, where damage leads somewhere.
            const std::size_t at = round % 2 ? next() % 1024 : (next() * 16 + next()) % file.size();
            file[at] = static_cast<BYTE>(next());
        }
        // One round in five also loses its tail, possibly down to an empty file.
        if (round % 5 == 0) file.resize(next() % file.size());
        if (const StoragePtr root = openBytes(file)) readEverything(root.get(), 0);
    }
}

TEST(CompoundFile, SamplesOpenOrAreRefusedCleanly) {
    VISTREL_REQUIRE_SAMPLES();
    const std::vector<std::string> files = samplesUnder(
        {"hostile/ole2", "hostile/word-6", "wordproc/word-6", "wordproc/works-win", "wordproc/word-win-2"});
    ASSERT_FALSE(files.empty());
    int opened = 0;
    for (const std::string& path : files) {
        IStorage* root = nullptr;
        if (StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root) != S_OK)
            continue;
        ++opened;
        readEverything(root, 0);
        root->Release();
    }
    // Without this, a reader that refused every sample would pass.
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace vistrel::test
