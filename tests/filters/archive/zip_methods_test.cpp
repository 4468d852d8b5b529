// The methods that no tool at hand writes (shrink, reduce and implode) through small encoders of our own, each
// following the method's description step by step; unzip, which still reads shrink and implode, gives its word
// on the same archives. Deflate's corner cases are built bit by bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "filters/archive/zip/decoders/crc32.h"
#include "tests/filters/archive/zip_support.h"
#include "tests/support/bitmap_image.h"
#include "tests/support/fixture_recipe.h"

namespace vistrel::test {
namespace {

// Bits packed least significant first, as every ZIP method reads them.
class BitWriter {
public:
    void put(unsigned value, unsigned count) {
        for (unsigned k = 0; k < count; ++k) bit((value >> k) & 1);
    }
    // A prefix code, its first bit the code's most significant.
    void code(unsigned value, unsigned length) {
        for (unsigned k = length; k-- > 0;) bit((value >> k) & 1);
    }
    void alignToByte() {
        while (used_ != 0) bit(0);
    }
    Bytes bytes() {
        alignToByte();
        return bytes_;
    }

private:
    void bit(unsigned b) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<BYTE>(bytes_.back() | b << used_);
        used_ = (used_ + 1) % 8;
    }
    Bytes bytes_;
    unsigned used_ = 0;
};

// An archive of one entry "data.bin" whose compressed bytes are given.
Bytes archiveOf(const std::string& original, const Bytes& compressed, WORD method, WORD flags = 0) {
    zip::Crc32 crc;
    crc.add({reinterpret_cast<const BYTE*>(original.data()), original.size()});
    const std::string name = "data.bin";
    const auto sizes = [&](ByteBuilder& b) {
        b.u32le(crc.value()).u32le(static_cast<DWORD>(compressed.size())).u32le(static_cast<DWORD>(original.size()));
    };
    ByteBuilder b;
    b.text("PK").u8(3).u8(4).u16le(10).u16le(flags).u16le(method).u16le(0x4800).u16le(0x1C21);
    sizes(b);
    b.u16le(static_cast<unsigned>(name.size())).u16le(0).text(name).raw(compressed);
    const std::size_t central = b.size();
    b.text("PK").u8(1).u8(2).u16le(10).u16le(10).u16le(flags).u16le(method).u16le(0x4800).u16le(0x1C21);
    sizes(b);
    b.u16le(static_cast<unsigned>(name.size())).u16le(0).u16le(0).u16le(0).u16le(0).u32le(0).u32le(0).text(name);
    const std::size_t centralSize = b.size() - central;
    b.text("PK").u8(5).u8(6).u16le(0).u16le(0).u16le(1).u16le(1);
    b.u32le(static_cast<DWORD>(centralSize)).u32le(static_cast<DWORD>(central)).u16le(0);
    return b.bytes();
}

// Shrink: LZW that starts at 9 bits and announces each widening with the control code 256 and then 1. With
// `clearing`, a full table is followed by 256 and 2, which frees every string that no other extends.
Bytes shrink(const std::string& text, bool clearing = false) {
    BitWriter out;
    std::map<std::pair<unsigned, BYTE>, unsigned> strings;
    unsigned next = 257, width = 9;
    std::vector<bool> taken(8192, false);
    const auto emit = [&](unsigned code) {
        if (code >= (1u << width)) {
            out.put(256, width);
            out.put(1, width);
            ++width;
        }
        out.put(code, width);
    };
    unsigned current = static_cast<BYTE>(text[0]);
    for (std::size_t k = 1; k < text.size(); ++k) {
        const auto c = static_cast<BYTE>(text[k]);
        if (const auto found = strings.find({current, c}); found != strings.end()) {
            current = found->second;
            continue;
        }
        emit(current);
        if (clearing && next == 8192) {
            out.put(256, width);
            out.put(2, width);
            std::set<unsigned> prefixes;
            for (const auto& [key, code] : strings) prefixes.insert(key.first);
            std::erase_if(strings, [&](const auto& entry) {
                if (prefixes.count(entry.second)) return false;
                taken[entry.second] = false;
                return true;
            });
            next = 257;
        }
        while (next < 8192 && taken[next]) ++next;
        if (next < 8192) {
            strings[{current, c}] = next;
            taken[next++] = true;
        }
        current = c;
    }
    emit(current);
    return out.bytes();
}

// Reduce with the given factor: follower sets for a few bytes, then bytes through the DLE run coder, with
// matches found by a plain search.
Bytes reduce(const std::string& text, unsigned factor) {
    const std::map<BYTE, std::string> followers = {{'a', "bcr"}, {' ', "tqf"}, {'t', "h"}, {'e', " nrs"}};
    BitWriter out;
    for (int set = 255; set >= 0; --set) {
        const auto f = followers.find(static_cast<BYTE>(set));
        const std::string s = f == followers.end() ? "" : f->second;
        out.put(static_cast<unsigned>(s.size()), 6);
        for (const char c : s) out.put(static_cast<BYTE>(c), 8);
    }
    BYTE last = 0;
    const auto send = [&](BYTE c) {  // the probabilistic front end
        const auto f = followers.find(last);
        if (f != followers.end()) {
            const std::size_t at = f->second.find(static_cast<char>(c));
            if (at != std::string::npos) {
                unsigned bits = 1;
                while ((1u << bits) < f->second.size()) ++bits;
                out.put(0, 1);
                out.put(static_cast<unsigned>(at), bits);
            } else {
                out.put(1, 1);
                out.put(c, 8);
            }
        } else {
            out.put(c, 8);
        }
        last = c;
    };
    const unsigned lengthMask = 0xFFu >> factor;
    const std::size_t farthest = ((std::size_t{1} << factor) - 1) * 256 + 256;
    for (std::size_t k = 0; k < text.size();) {
        std::size_t bestLength = 0, bestDistance = 0;
        for (std::size_t d = 1; d <= std::min(k, farthest); ++d) {
            std::size_t n = 0;
            while (k + n < text.size() && n < lengthMask + 255 + 3 && text[k + n] == text[k + n - d]) ++n;
            if (n > bestLength) bestLength = n, bestDistance = d;
            if (n == lengthMask + 255 + 3) break;  // as long as a match can be
        }
        if (bestLength >= 3) {
            const std::size_t length = bestLength - 3, distance = bestDistance - 1;
            const unsigned low = static_cast<unsigned>(std::min<std::size_t>(length, lengthMask));
            send(144);
            send(static_cast<BYTE>((distance >> 8) << (8 - factor) | low));
            if (low == lengthMask) send(static_cast<BYTE>(length - lengthMask));
            send(static_cast<BYTE>(distance & 0xFF));
            k += bestLength;
        } else {
            const auto c = static_cast<BYTE>(text[k++]);
            send(c);
            if (c == 144) send(0);
        }
    }
    return out.bytes();
}

// A Shannon-Fano code as the implode description assigns it: lengths sorted ascending (stable), codes counted
// up from the longest, each left-aligned in 16 bits.
std::vector<unsigned> shannonFano(const std::vector<unsigned>& lengths) {
    std::vector<unsigned> order(lengths.size());
    for (unsigned k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return lengths[a] < lengths[b]; });
    std::vector<unsigned> codes(lengths.size());
    unsigned code = 0, increment = 0, lastLength = 0;
    for (std::size_t i = order.size(); i-- > 0;) {
        code += increment;
        if (lengths[order[i]] != lastLength) {
            lastLength = lengths[order[i]];
            increment = 1u << (16 - lastLength);
        }
        codes[order[i]] = code >> (16 - lastLength);
    }
    return codes;
}

// A code's stored form: a byte count less one, then (repeat - 1) << 4 | (length - 1) per run.
void putCodeLengths(BitWriter& out, const std::vector<unsigned>& lengths) {
    std::vector<unsigned> runs;
    for (std::size_t k = 0; k < lengths.size();) {
        std::size_t n = 1;
        while (k + n < lengths.size() && n < 16 && lengths[k + n] == lengths[k]) ++n;
        runs.push_back(static_cast<unsigned>((n - 1) << 4 | (lengths[k] - 1)));
        k += n;
    }
    out.put(static_cast<unsigned>(runs.size() - 1), 8);
    for (const unsigned r : runs) out.put(r, 8);
}

// Implode with an 8 KB dictionary; with the literal code when `literalCode` (shortest match 3, else 2).
Bytes implode(const std::string& text, bool literalCode) {
    std::vector<unsigned> literalLengths(256, 8);
    std::vector<unsigned> lengthLengths(64, 7), distanceLengths(64, 6);
    lengthLengths[0] = lengthLengths[1] = 2;
    lengthLengths[2] = lengthLengths[3] = 6;
    const auto literalCodes = shannonFano(literalLengths), lengthCodes = shannonFano(lengthLengths),
               distanceCodes = shannonFano(distanceLengths);
    BitWriter out;
    if (literalCode) putCodeLengths(out, literalLengths);
    putCodeLengths(out, lengthLengths);
    putCodeLengths(out, distanceLengths);
    const std::size_t shortest = literalCode ? 3 : 2;
    for (std::size_t k = 0; k < text.size();) {
        std::size_t bestLength = 0, bestDistance = 0;
        for (std::size_t d = 1; d <= std::min<std::size_t>(k, 8192); ++d) {
            std::size_t n = 0;
            while (k + n < text.size() && n < shortest + 63 + 255 && text[k + n] == text[k + n - d]) ++n;
            if (n > bestLength) bestLength = n, bestDistance = d;
            if (n == shortest + 63 + 255) break;  // as long as a match can be
        }
        if (bestLength >= shortest) {
            const std::size_t distance = bestDistance - 1, length = bestLength - shortest;
            out.put(0, 1);
            out.put(static_cast<unsigned>(distance & 0x7F), 7);
            out.code(distanceCodes[distance >> 7], distanceLengths[distance >> 7]);
            const unsigned symbol = static_cast<unsigned>(std::min<std::size_t>(length, 63));
            out.code(lengthCodes[symbol], lengthLengths[symbol]);
            if (symbol == 63) out.put(static_cast<unsigned>(length - 63), 8);
            k += bestLength;
        } else {
            const auto c = static_cast<BYTE>(text[k++]);
            out.put(1, 1);
            if (literalCode) {
                out.code(literalCodes[c], literalLengths[c]);
            } else {
                out.put(c, 8);
            }
        }
    }
    return out.bytes();
}

// Text with repeats near and far, long runs, and the byte 144 that the reduce coder escapes.
std::string sampleText(std::size_t size) {
    std::string s;
    for (std::size_t k = 0; s.size() < size; ++k) {
        s += "the quick brown fox jumps over the lazy dog " + std::to_string(k * 31 % 97) + "\n";
        if (k % 7 == 0) s += std::string(k % 300, 'a') + '\x90' + "bar ";
    }
    s.resize(size);
    return s;
}

struct MethodCase {
    const char* what;
    WORD method, flags;
    std::function<Bytes(const std::string&)> encode;
    bool unzipReads;  // whether Info-ZIP's unzip decodes this method
};

const MethodCase kMethods[] = {
    {"shrunk", 1, 0, [](const std::string& t) { return shrink(t); }, true},
    {"reduced, factor 1", 2, 0, [](const std::string& t) { return reduce(t, 1); }, false},
    {"reduced, factor 4", 5, 0, [](const std::string& t) { return reduce(t, 4); }, false},
    {"imploded, three codes", 6, 0x06, [](const std::string& t) { return implode(t, true); }, true},
    {"imploded, two codes", 6, 0x02, [](const std::string& t) { return implode(t, false); }, true},
};

TEST(ZipMethods, OurEncodersRoundTripAndUnzipAgrees) {
    const bool unzip = toolAvailable("unzip");
    const std::string text = sampleText(30000);  // past the first window and past a change of code width
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.what);
        const TempFile archive(archiveOf(text, m.encode(text), m.method, m.flags), "method.zip");
        const Extraction x = extractZip(archive.path(), 0);
        EXPECT_EQ(x.result, 0);
        EXPECT_TRUE(x.bytes == text) << x.bytes.size() << " bytes";
        if (unzip && m.unzipReads) {
            EXPECT_TRUE(commandOutput("unzip -p " + shellQuoted(archive.path())) == text) << "unzip disagrees";
        }
    }
}

// A table that fills up and is cleared of its leaves, whose freed codes are then given out again from 257.
TEST(ZipMethods, ShrinkAfterClearingTheTable) {
    std::string text;
    std::uint32_t x = 1;
    while (text.size() < 120000) {
        x = x * 1103515245u + 12345u;
        text += static_cast<char>('a' + (x >> 16) % 16);
    }
    const TempFile archive(archiveOf(text, shrink(text, true), 1), "cleared.zip");
    const Extraction x2 = extractZip(archive.path(), 0);
    EXPECT_EQ(x2.result, 0);
    EXPECT_TRUE(x2.bytes == text);
    if (toolAvailable("unzip")) {
        EXPECT_TRUE(commandOutput("unzip -p " + shellQuoted(archive.path())) == text) << "unzip disagrees";
    }
}

TEST(ZipMethods, DamageAndShortInputGiveDataError) {
    const std::string text = sampleText(5000);
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.what);
        Bytes data = m.encode(text);
        Bytes cut(data.begin(), data.begin() + static_cast<long>(data.size() / 2));
        EXPECT_EQ(extractZip(TempFile(archiveOf(text, cut, m.method, m.flags), "cut.zip").path(), 0).result, 2);
        for (std::size_t k = data.size() / 3; k < data.size(); k += 97) data[k] ^= 0x21;
        EXPECT_EQ(extractZip(TempFile(archiveOf(text, data, m.method, m.flags), "bad.zip").path(), 0).result, 2);
    }
}

// Deflate blocks built bit by bit: a stored block whose NLEN is not LEN's complement but shares no bit with it
// is read; one that shares a bit is damage; a stream that never reaches its final block is damage.
TEST(ZipMethods, DeflateStoredBlocksAndTheFinalBlock) {
    const auto stored = [](bool final, unsigned nlen) {
        BitWriter w;
        w.put(final ? 1 : 0, 1);
        w.put(0, 2);
        w.alignToByte();
        w.put(3, 16);
        w.put(nlen, 16);
        for (const char c : std::string("abc")) w.put(static_cast<BYTE>(c), 8);
        return w.bytes();
    };
    const struct {
        const char* what;
        Bytes data;
        WORD result;
    } cases[] = {
        {"NLEN the complement", stored(true, 0xFFFC), 0},
        {"NLEN shares no bit", stored(true, 0x0004), 0},
        {"NLEN shares a bit", stored(true, 0x0001), 2},
        {"no final block", stored(false, 0xFFFC), 2},
    };
    for (const auto& c : cases) {
        const TempFile archive(archiveOf("abc", c.data, 8), "stored.zip");
        EXPECT_EQ(extractZip(archive.path(), 0).result, c.result) << c.what;
    }
}

// A stream that would make far more than its entry declares stops once it passes the declared size: it takes
// no more memory or time than the declared entry, and the extraction fails.
TEST(ZipMethods, OutputPastTheDeclaredSizeIsRefused) {
    const std::string big(1 << 17, 'z');
    const Bytes packed = implode(big, false);
    Bytes archive = archiveOf(big, packed, 6, 0x02);
    archive[22] = 0x00, archive[23] = 0x10, archive[24] = archive[25] = 0;  // the local header says 4096 bytes
    const TempFile file(archive, "bomb.zip");
    const Extraction x = extractZip(file.path(), 0);
    EXPECT_EQ(x.result, 2);
    EXPECT_LE(x.bytes.size(), 4096u);
}

// Deflate in one final block of the fixed codes that holds literals alone: every byte is its own code.
Bytes fixedCodeLiterals(const std::string& text) {
    BitWriter out;
    out.put(1, 1);  // the final block
    out.put(1, 2);  // of fixed codes
    for (const char c : text) {
        const unsigned literal = static_cast<BYTE>(c);
        if (literal < 144) {
            out.code(0x30 + literal, 8);
        } else {
            out.code(0x190 + literal - 144, 9);
        }
    }
    out.code(0, 7);  // the end of the block
    return out.bytes();
}

struct ArchiveEntry {
    std::string name;
    std::string text;
    WORD method = 0;     // 0 stored, 8 deflated
    WORD date = 0x1CC1;  // 1 June 1994
    WORD time = 0x4BC0;  // 09:30
    std::string comment;
};

// An archive of these entries as a version 2.0 writer on MS-DOS stores them, owner read and write.
Bytes archiveOf(const std::vector<ArchiveEntry>& entries) {
    constexpr WORD kVersion = 20;
    constexpr DWORD kOwnerReadWrite = 0600u << 16;
    ByteBuilder local, central;
    for (const ArchiveEntry& e : entries) {
        zip::Crc32 crc;
        crc.add({reinterpret_cast<const BYTE*>(e.text.data()), e.text.size()});
        const Bytes data = e.method == 8 ? fixedCodeLiterals(e.text) : Bytes(e.text.begin(), e.text.end());
        const auto head = [&](ByteBuilder& b) {
            b.u16le(0).u16le(e.method).u16le(e.time).u16le(e.date).u32le(crc.value());
            b.u32le(static_cast<DWORD>(data.size())).u32le(static_cast<DWORD>(e.text.size()));
            b.u16le(static_cast<unsigned>(e.name.size())).u16le(0);
        };
        const auto offset = static_cast<DWORD>(local.size());
        local.text("PK").u8(3).u8(4).u16le(kVersion);
        head(local);
        local.text(e.name).raw(data);
        central.text("PK").u8(1).u8(2).u16le(kVersion).u16le(kVersion);
        head(central);
        central.u16le(static_cast<unsigned>(e.comment.size())).u16le(0).u16le(0).u32le(kOwnerReadWrite).u32le(offset);
        central.text(e.name).text(e.comment);
    }
    const auto count = static_cast<unsigned>(entries.size());
    ByteBuilder b;
    b.raw(local.bytes()).raw(central.bytes()).text("PK").u8(5).u8(6).u16le(0).u16le(0).u16le(count).u16le(count);
    b.u32le(static_cast<DWORD>(central.size())).u32le(static_cast<DWORD>(local.size())).u16le(0);
    return b.bytes();
}

// The archive the filter check reads: a folder, a deflated letter with a comment, a stored file of another
// date, a deflated table of every byte value, and an empty file.
TEST(ZipMethods, FixtureIsItsRecipe) {
    std::string letter, table;
    for (int k = 0; k < 40; ++k) letter += "Dear reader,\r\n";
    for (int k = 0; k < 1024; ++k) table += static_cast<char>(k % 256);
    holdFixtureRecipe("RF70ZIP", "entries.zip",
                      archiveOf({{"docs/", ""},
                                 {"docs/letter.txt", letter, 8, 0x1CC1, 0x4BC0, "the letter"},
                                 {"readme.txt", "Read me first.\r\n", 0, 0x279F, 0x8000},
                                 {"data/table.dat", table, 8},
                                 {"empty.txt", ""}}));
}

}  // namespace
}  // namespace vistrel::test
