// RF70ZIP against Info-ZIP's unzip on archives that zip and Python's zipfile make at test time: every field of
// the listing against `unzip -Z -v`, every byte of every entry against `unzip -p`.
#include <gtest/gtest.h>

#include <sstream>

#include "contracts/chunk_access.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "tests/filters/archive/zip_support.h"
#include "tests/support/bitmap_image.h"
#include "tests/support/chunker_run.h"

namespace vistrel::test {
namespace {

// Makes archives in a temporary folder, puts them through the filter with listZip, extractZip or
// the chunker, and compares the outcome with unzip or with fixed values. The comparisons pair
// entries by position, so unzipEntries has to drop folders just as the filter does, and that
// position also serves as the entry number for extraction. The damage tests patch header bytes at
// fixed offsets, which holds because the patched entry is the first in its archive. Failures are
// told apart by code: opening gives -2 or -7, extraction gives 1 for a failed write and 2 for data
// it cannot deliver.
constexpr WORD kSelfExtracting = 1803;

// A folder of files to archive, and the archives made of it.
class Workspace {
public:
    Workspace() : anchor_(std::string_view(), "anchor") {}
    const std::string& dir() const { return anchor_.directory(); }
    // The name is appended directly, so directory() has to end in a separator.
    std::string path(const std::string& name) const { return dir() + name; }
    // Runs a shell command in the folder; its output.
    std::string run(const std::string& command) const {
        // The && keeps the command from running in some other folder when the cd fails. Error text
        // is merged in for the last command of the line.
        return commandOutput("cd " + shellQuoted(dir()) + " && " + command + " 2>&1");
    }
    // A file of the given size whose bytes repeat with some variety, so that deflate has work to do.
    void text(const std::string& name, std::size_t size) const {
        std::string s;
        for (std::size_t k = 0; s.size() < size; ++k) s += "line " + std::to_string(k * 7919 % 100003) + "\n";
        s.resize(size);
        anchor_.write(name, s);
    }
    // Bytes that do not compress.
    void noise(const std::string& name, std::size_t size) const {
        std::string s(size, '\0');
        std::uint32_t x = 2463534242u;
        for (char& c : s) {
            // A xorshift step from a fixed seed, so every run gets the same bytes. The seed must
            // not be 0, because 0 would stay 0 and the file would compress to almost nothing.
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = static_cast<char>(x);
        }
        anchor_.write(name, s);
    }

private:
    TempFile anchor_;
};

// The entries that `unzip -Z -v` lists, each as label -> value, with "name" and "comment".
std::vector<std::map<std::string, std::string>> unzipEntries(const std::string& archive) {
    std::vector<std::map<std::string, std::string>> entries;
    std::istringstream lines(commandOutput("unzip -Z -v " + shellQuoted(archive)));
    std::string line;
    bool inComment = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Central directory entry #", 0) == 0) {
            entries.emplace_back();
            std::getline(lines, line);  // the dashes
            std::getline(lines, line);  // empty
            std::getline(lines, line);
            // The name stands on its own line, indented by two spaces.
            entries.back()["name"] = line.substr(2);
            continue;
        }
        // Lines before the first entry heading describe the archive as a whole.
        if (entries.empty()) continue;
        if (line.find("file comment begins") != std::string::npos) {
            inComment = true;
        } else if (line.find("file comment ends") != std::string::npos) {
            inComment = false;
        } else if (inComment) {
            entries.back()["comment"] += line;
        } else if (const std::size_t colon = line.find(":  "); colon != std::string::npos && line.rfind("  ", 0) == 0) {
            // A line "  compression method:      deflated" becomes the key "compression method"
            // and the value "deflated". The label starts at column 2, hence the length colon - 2.
            // Clock times do not match, as their colons have no two spaces behind them.
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            entries.back()[line.substr(2, colon - 2)] = value == std::string::npos ? "" : line.substr(value);
        }
    }
    std::erase_if(entries, [](auto& e) { return e["name"].empty() || e["name"].back() == '/'; });
    return entries;
}

// A method without a counterpart here comes back with a "?", so the failed comparison shows
// unzip's own wording. ourHost does the same.
std::string ourMethod(const std::string& unzipMethod) {
    if (unzipMethod == "none (stored)") return "Stored (no compression)";
    if (unzipMethod == "deflated") return "Deflated";
    return "?" + unzipMethod;
}

std::string ourHost(const std::string& unzipHost) {
    if (unzipHost == "Unix") return "Unix/Xenix/Posix";
    if (unzipHost == "MS-DOS, OS/2 or NT FAT") return "MS-DOS and OS/2";
    return "?" + unzipHost;
}

WORD word(const std::string& field) {
    return field.size() == 2 ? static_cast<WORD>(BYTE(field[0]) | BYTE(field[1]) << 8) : 0;
}

void expectListingMatchesUnzip(const std::string& archive, WORD formatId = 0) {
    const ZipListing ours = listZip(archive, formatId);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(ours.openResult, 0) << archive;
    EXPECT_TRUE(ours.ended);
    const auto theirs = unzipEntries(archive);
    ASSERT_EQ(ours.entries.size(), theirs.size()) << archive;
    for (std::size_t k = 0; k < theirs.size(); ++k) {
        // Both maps are copied because operator[] adds missing keys; an absent field then compares
        // as an empty string.
        auto t = theirs[k];
        ZipEntry o = ours.entries[k];
        const std::string& name = t["name"];
        const std::size_t slash = name.rfind('/');
        SCOPED_TRACE(name);
        // The path is split at its last slash: "docs/notes/a.txt" has "a.txt" in field 1 and
        // "docs/notes" in field 4.
        EXPECT_EQ(o[1], slash == std::string::npos ? name : name.substr(slash + 1));
        // The count comes before o[4] is read, since that read would itself create the key. A name
        // without a folder must have no field 4 at all, not an empty one.
        EXPECT_EQ(o.count(4), slash == std::string::npos ? 0u : 1u);
        if (slash != std::string::npos) {
            EXPECT_EQ(o[4], name.substr(0, slash));
        }
        EXPECT_EQ(o[6], t["comment"]);
        EXPECT_EQ(o[5], ourMethod(t["compression method"]));
        EXPECT_EQ(o[9], t["uncompressed size"]);
        EXPECT_EQ(o[10] + " bytes", t["compressed size"]);
        EXPECT_EQ(o[14], ourHost(t["file system or operating system of origin"]));
        // unzip prints hexadecimal and the field is decimal, so "ff" has to match "255". If
        // unzip's line is absent, stoul throws on the empty text.
        EXPECT_EQ(o[13], std::to_string(std::stoul(t["32-bit CRC value (hex)"], nullptr, 16)));
        EXPECT_EQ(dosStamp(word(o[7]), word(o[8])), t["file last modified on (DOS date/time)"]);
        EXPECT_EQ(o[15], t["file security status"] == "not encrypted" ? "FFFF" : "TFFT");
    }
}

void expectEntriesMatchUnzipP(const std::string& archive, WORD formatId = 0) {
    const auto theirs = unzipEntries(archive);
    // Without this an archive that unzip cannot list would pass with nothing compared.
    ASSERT_FALSE(theirs.empty());
    for (std::size_t k = 0; k < theirs.size(); ++k) {
        auto t = theirs[k];
        SCOPED_TRACE(t["name"]);
        const Extraction ours = extractZip(archive, static_cast<WORD>(k), formatId);
        EXPECT_EQ(ours.result, 0);
        EXPECT_EQ(ours.bytes, commandOutput("unzip -p " + shellQuoted(archive) + " " + shellQuoted(t["name"])));
        ASSERT_FALSE(ours.progress.empty());
        EXPECT_EQ(ours.progress.back(), 100u);
    }
}

// An archive of folders, deflated and stored files, an empty file, an incompressible one and comments.
std::string zipArchive(const Workspace& w) {
    w.run("mkdir -p docs/notes empty-dir");
    w.text("docs/notes/a.txt", 5000);
    w.text("readme.txt", 120000);
    w.noise("noise.bin", 70000);
    w.text("stored.txt", 3000);
    w.text("empty.txt", 0);
    // The second zip call adds stored.txt to the same archive without compression, so it comes
    // last, as entry 4.
    w.run("zip -q -r made.zip docs empty-dir readme.txt noise.bin empty.txt && zip -q -0 made.zip stored.txt");
    // zip -c takes one comment line per file from standard input, in the order of the files.
    w.run("printf 'about a\\nabout readme\\n' | zip -q -c made.zip docs/notes/a.txt readme.txt");
    return w.path("made.zip");
}

// An archive from another writer: an MS-DOS host, fixed dates, both methods, a name in a folder.
std::string pythonArchive(const Workspace& w) {
    // Both times have even seconds because DOS times count in steps of two. A create_system of 0
    // marks the MS-DOS host, the second case of ourHost.
    w.run(
        "python3 -c \"import zipfile\n"
        "z = zipfile.ZipFile('py.zip', 'w')\n"
        "for name, method, body, when in [('py/deflated.txt', zipfile.ZIP_DEFLATED, b'abc' * 4000, (1999, 12, 31, 23, "
        "59, 58)),\n"
        "                               ('stored.bin', zipfile.ZIP_STORED, bytes(range(256)), (2000, 1, 1, 0, 5, "
        "0))]:\n"
        "    i = zipfile.ZipInfo(name, when)\n"
        "    i.create_system = 0\n"
        "    i.compress_type = method\n"
        "    i.comment = b'from python'\n"
        "    z.writestr(i, body)\n"
        "z.close()\"");
    return w.path("py.zip");
}

TEST(ZipFilter, ListingEqualsUnzip) {
    VISTREL_REQUIRE_TOOL("zip");
    VISTREL_REQUIRE_TOOL("unzip");
    const Workspace w;
    expectListingMatchesUnzip(zipArchive(w));
    expectListingMatchesUnzip(pythonArchive(w));
    const ZipListing made = listZip(w.path("made.zip"));
    ASSERT_EQ(made.entries.size(), 5u);  // the folders are not listed
    // A fixed value beside the comparison, which would also pass if both sides had found no
    // comment.
    EXPECT_EQ(made.entries[0].at(6), "about a");
}

TEST(ZipFilter, EveryEntryEqualsUnzipP) {
    VISTREL_REQUIRE_TOOL("zip");
    VISTREL_REQUIRE_TOOL("unzip");
    const Workspace w;
    expectEntriesMatchUnzipP(zipArchive(w));
    expectEntriesMatchUnzipP(pythonArchive(w));
}

TEST(ZipFilter, ProgressRisesWindowByWindowToAHundred) {
    VISTREL_REQUIRE_TOOL("zip");
    const Workspace w;
    w.text("big.txt", 100000);
    w.text("empty.txt", 0);
    w.run("zip -q p.zip big.txt empty.txt");
    // Windows of 32768 bytes out of 100000 give 32.7, 65.5 and 98.3 percent, cut to whole numbers;
    // the last 1696 bytes bring it to 100.
    EXPECT_EQ(extractZip(w.path("p.zip"), 0).progress, (std::vector<DWORD>{32, 65, 98, 100}));
    EXPECT_EQ(extractZip(w.path("p.zip"), 1).progress, (std::vector<DWORD>{100}));
    const Extraction cancelled = extractZip(w.path("p.zip"), 0, 0, 0);
    // A cancel is not reported as an error.
    EXPECT_EQ(cancelled.result, 0);
    EXPECT_EQ(cancelled.bytes.size(), 32768u);  // the first window, and nothing after the cancel
    EXPECT_EQ(cancelled.progress.size(), 1u);
}

TEST(ZipFilter, AWriteThatFailsGivesOne) {
    VISTREL_REQUIRE_TOOL("zip");
    const Workspace w;
    w.text("big.txt", 100000);
    w.run("zip -q p.zip big.txt");
    const Extraction x = extractZip(w.path("p.zip"), 0, 0, -1, true);
    EXPECT_EQ(x.result, 1);
    // The first write fails before any progress is reported.
    EXPECT_TRUE(x.progress.empty());
}

TEST(ZipFilter, EncryptedEntryIsListedAndNotExtracted) {
    VISTREL_REQUIRE_TOOL("zip");
    VISTREL_REQUIRE_TOOL("unzip");
    const Workspace w;
    // zip writes an encrypted entry's sizes behind its data, which the filter does not read: the flag alone
    // marks the entry of a plain archive as encrypted.
    w.text("secret.txt", 2000);
    w.run("zip -q -X locked.zip secret.txt");
    Bytes b = readFile(w.path("locked.zip"));
    // Counted back from the end: the end record of 22 bytes, then the central header of 46 with
    // the 10 letters of "secret.txt". This holds because -X leaves out extra fields and the
    // archive has no comment.
    const std::size_t central = b.size() - 22 - 46 - 10;
    ASSERT_EQ(b[central], 'P');
    // Bit 0 of the flags means encrypted. The flags are at offset 6 in the local header and at 8
    // in the central one, and both are set so that the headers agree.
    b[6] |= 1;
    b[central + 8] |= 1;
    const TempFile flagged(b, "locked.zip");
    expectListingMatchesUnzip(flagged.path());
    EXPECT_EQ(listZip(flagged.path()).entries.at(0).at(15), "TFFT");
    const Extraction x = extractZip(flagged.path(), 0);
    EXPECT_EQ(x.result, 2);
    EXPECT_EQ(x.bytes, "");
}

// Offsets in an archive of one deflated entry "big.txt" made by zip.
struct OneEntry {
    Bytes bytes;
    // data is an offset from the start of the archive, compressed a length in bytes.
    std::size_t local = 0, data = 0, compressed = 0;
};

OneEntry oneDeflatedEntry(const Workspace& w) {
    w.text("big.txt", 100000);
    w.run("zip -q -X one.zip big.txt");
    OneEntry e;
    e.bytes = readFile(w.path("one.zip"));
    const auto u16 = [&](std::size_t at) { return std::size_t(e.bytes[at] | e.bytes[at + 1] << 8); };
    e.compressed = u16(18) | u16(20) << 16;
    // The data follows the fixed 30 bytes, the name and the extra field; with "big.txt" and no
    // extra field it starts at 37.
    e.data = 30 + u16(26) + u16(28);
    return e;
}

TEST(ZipFilter, DamageGivesDataErrorAndNoEntryIsData) {
    VISTREL_REQUIRE_TOOL("zip");
    const Workspace w;
    const OneEntry base = oneDeflatedEntry(w);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        WORD entry;
    };
    // The header edits touch the local header alone: method at 8, CRC at 14, full size at 22. The
    // true size 100000 is 0x186A0; one case declares 0x2710, which is 10000, and another 0x286A0,
    // which is 165536.
    const Case cases[] = {
        {"a damaged deflate byte", [&](Bytes& b) { b[base.data + base.compressed / 2] ^= 0x5A; }, 0},
        {"a stored CRC that differs", [&](Bytes& b) { b[14] ^= 1; }, 0},
        {"a declared size below the real one", [&](Bytes& b) { b[22] = 0x10, b[23] = 0x27, b[24] = b[25] = 0; }, 0},
        {"a declared size above the real one", [&](Bytes& b) { b[24] = 0x02; }, 0},
        {"a method above deflate", [&](Bytes& b) { b[8] = 9; }, 0},
        {"the data cut short", [&](Bytes& b) { std::fill_n(b.begin() + long(base.data) + 10, 4, 0); }, 0},
        {"an entry past the last", [](Bytes&) {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up.
        Bytes damaged = base.bytes;
        c.damage(damaged);
        const TempFile file(damaged, "damaged.zip");
        const Extraction x = extractZip(file.path(), c.entry);
        EXPECT_EQ(x.result, 2);
        // The damaged entries may have written some output before the error shows, as a CRC can be
        // judged only at the end. An entry that does not exist must write nothing.
        if (c.entry != 0) {
            EXPECT_EQ(x.bytes, "");
        }
    }
}

TEST(ZipFilter, SelfExtractingArchiveListsTheSameEntries) {
    VISTREL_REQUIRE_TOOL("zip");
    VISTREL_REQUIRE_TOOL("unzip");
    const Workspace w;
    const std::string plain = zipArchive(w);
    for (const std::size_t stub : {12784u, 15512u}) {
        SCOPED_TRACE(stub);
        std::string exe = "MZ";
        exe.resize(stub, '\0');
        w.run("rm -f sfx.exe");
        w.run("printf '' > sfx.exe");
        TempFile stubFile(exe, "stub.bin");
        // Joining the files leaves the archive's stored offsets short by the stub's length; zip -A
        // corrects them.
        commandOutput("cat " + shellQuoted(stubFile.path()) + " " + shellQuoted(plain) + " > " +
                      shellQuoted(w.path("sfx.exe")) + " && zip -q -A " + shellQuoted(w.path("sfx.exe")));
        EXPECT_EQ(listZip(w.path("sfx.exe"), kSelfExtracting).entries, listZip(plain).entries);
        expectEntriesMatchUnzipP(w.path("sfx.exe"), kSelfExtracting);
    }
    std::string odd = "MZ";
    odd.resize(13000, '\0');
    const TempFile oddStub(
        odd + std::string(reinterpret_cast<const char*>(readFile(plain).data()), readFile(plain).size()), "odd.exe");
    // A stub of 13000 bytes, unlike the two lengths above, is refused.
    EXPECT_EQ(listZip(oddStub.path(), kSelfExtracting).openResult, -2);
}

TEST(ZipFilter, RefusesWhatItDoesNotRead) {
    VISTREL_REQUIRE_TOOL("zip");
    const Workspace w;
    w.text("a.txt", 3000);
    // The pipe keeps zip from seeking back to fill in the sizes.
    w.run("zip -q - a.txt | cat > streamed.zip");  // sizes in data descriptors behind the data
    // An archive without entries is just an end record.
    w.run("python3 -c \"import zipfile; zipfile.ZipFile('nothing.zip', 'w').close()\"");
    EXPECT_EQ(listZip(w.path("streamed.zip")).openResult, -2);
    EXPECT_EQ(listZip(w.path("nothing.zip")).openResult, -2);
    w.run("zip -q -X plain.zip a.txt");
    const Bytes plain = readFile(w.path("plain.zip"));
    // The first cut removes the 22-byte end record and 8 bytes of the central header. The cut at
    // 40 leaves the local header, the name and 5 bytes of data; the one at 10 ends inside the
    // local header.
    for (std::size_t cut : {plain.size() - 30, std::size_t{40}, std::size_t{10}}) {
        const TempFile shortened(Bytes(plain.begin(), plain.begin() + long(cut)), "cut.zip");
        EXPECT_EQ(listZip(shortened.path()).openResult, -2) << cut;
    }
}

TEST(ZipFilter, SpannedMarkerBeforeACompleteArchiveOpens) {
    VISTREL_REQUIRE_TOOL("zip");
    const Workspace w;
    w.text("a.txt", 3000);
    w.run("zip -q -X plain.zip a.txt");
    // The four marker bytes push the archive back, so its stored offsets are 4 too low for this
    // file.
    Bytes spanned = {'P', 'K', 7, 8};
    const Bytes plain = readFile(w.path("plain.zip"));
    spanned.insert(spanned.end(), plain.begin(), plain.end());
    const TempFile file(spanned, "spanned.zip");
    const ZipListing listing = listZip(file.path());
    EXPECT_EQ(listing.openResult, 0);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].at(1), "a.txt");
    const TempFile cut(Bytes(spanned.begin(), spanned.end() - 30), "cut.zip");
    // The same cut of 30 bytes gives -2 without the marker.
    EXPECT_EQ(listZip(cut.path()).openResult, -7);
}

TEST(ZipFilter, LongNamesAreCutAndTheRestSkipped) {
    const Workspace w;
    const std::string longName = "d/" + std::string(298, 'n');
    w.run("python3 -c \"import zipfile\nz = zipfile.ZipFile('long.zip', 'w')\nz.writestr('" + longName +
          "', 'x')\nz.writestr('after.txt', 'y')\nz.close()\"");
    const ZipListing listing = listZip(w.path("long.zip"));
    ASSERT_EQ(listing.entries.size(), 2u);
    // The name has 298 letters after its folder, and 254 of them are kept. The next entry is found
    // only if the other 44 are still passed over.
    EXPECT_EQ(listing.entries[0].at(1), std::string(254, 'n'));
    EXPECT_EQ(listing.entries[1].at(1), "after.txt");
    EXPECT_EQ(extractZip(w.path("long.zip"), 1).bytes, "y");
}

TEST(ZipFilter, AnArchiveOfFoldersAloneListsNothing) {
    const Workspace w;
    w.run(
        "python3 -c \"import zipfile\nz = zipfile.ZipFile('dirs.zip', 'w')\nz.writestr('a/', '')\n"
        "z.writestr('a/b/', '')\nz.close()\"");
    const ZipListing listing = listZip(w.path("dirs.zip"));
    // Unlike an archive with no entries at all, this one opens.
    EXPECT_EQ(listing.openResult, 0);
    EXPECT_TRUE(listing.ended);
    EXPECT_TRUE(listing.entries.empty());
    // Folders are not counted, so even entry 0 is past the last.
    EXPECT_EQ(extractZip(w.path("dirs.zip"), 0).result, 2);
}

// The engine's way: the archive read ahead by the chunker, then the entry extracted through CHDOFILTERSPECIAL,
// which wakes the filter for the request.
TEST(ZipFilter, ExtractsThroughTheChunker) {
    VISTREL_REQUIRE_TOOL("zip");
    const Workspace w;
    const std::string archive = zipArchive(w);
    ChunkerRun run("RF70ZIP", archive);
    ASSERT_TRUE(run.opened());
    ASSERT_TRUE(run.readAll());
    const TempFile target(std::string_view(), "entry.out");
    const HFILE output = _lcreat(target.path(), 0);
    const HGLOBAL block = GlobalAlloc(0, sizeof(ZipExtractRequest));
    {
        GlobalLockGuard<ZipExtractRequest> request(block);
        *request = ZipExtractRequest{output, "readme.txt", 1};
    }
    // Preset to a value that is not success, so a request that never reaches the filter fails the
    // test.
    WORD result = 0xFFFF;
    // The zeros after the block stand where extractZip passes its progress routine and log, so
    // this extraction runs without progress reports.
    CHDOFILTERSPECIAL(block.value(), 0, 0, reinterpret_cast<DWORD_PTR>(&result), 0, run.block());
    _lclose(output);
    GlobalFree(block);
    EXPECT_EQ(result, 0);
    const Bytes written = readFile(target.path());
    EXPECT_EQ(std::string(written.begin(), written.end()),
              commandOutput("unzip -p " + shellQuoted(archive) + " readme.txt"));
}

TEST(ZipFilter, ChunksMadeAgainAreTheSame) {
    VISTREL_REQUIRE_TOOL("zip");
    const Workspace w;
    for (const std::string& fault : checkChunker("RF70ZIP", zipArchive(w))) ADD_FAILURE() << fault;
    // Entries over many chunks, each chunk made again from the position saved at its first entry.
    w.run(
        "python3 -c \"import zipfile\nz = zipfile.ZipFile('many.zip', 'w')\n"
        "for k in range(3000): z.writestr('dir%d/file%04d.txt' % (k % 7, k), 'entry %d' % k)\nz.close()\"");
    for (const std::string& fault : checkChunker("RF70ZIP", w.path("many.zip"))) ADD_FAILURE() << fault;
    const ZipListing many = listZip(w.path("many.zip"));
    ASSERT_EQ(many.entries.size(), 3000u);
    EXPECT_EQ(many.entries[2999].at(1), "file2999.txt");
    // The last entry is reached by number, past the 2999 before it.
    EXPECT_EQ(extractZip(w.path("many.zip"), 2999).bytes, "entry 2999");
}

}  // namespace
}  // namespace vistrel::test
