// The filters' reader layer: the buffered reader over an IO object, and the document opened through KX3IOX.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "filters/common/storage/storage_reader.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "tests/support/compound_builder.h"
#include "tests/support/samples.h"

namespace vistrel::test {
namespace {

using compound::IoReader;
using compound::StorageDocument;

// An object over bytes in memory that counts its reads, so that a test sees what the reader asks for.
struct CountingObject : IOObject {
    // Read at its present size on each call, so a test can append to it while a reader is open.
    std::string bytes;
    // The object's own position. It runs ahead of the reader's by whatever the reader has buffered
    // and not yet given out.
    DWORD position = 0;
    int reads = 0;
    int seeks = 0;

    explicit CountingObject(std::string data) : bytes(std::move(data)) {
        // The slots are filled by position, so their order has to match the table's declaration.
        // The null ones are routines this object does not offer.
        routines = {nullptr, &read, nullptr, &seek, &tell, nullptr, nullptr};
    }
    // The cast holds because these routines are put only into a CountingObject's own table.
    static CountingObject& self(IOObject* o) { return *static_cast<CountingObject*>(o); }
    static LONG read(IOObject* o, void* buffer, DWORD count, DWORD* got) {
        CountingObject& c = self(o);
        ++c.reads;
        // The end is tested first because the subtraction is unsigned: at position 12 of 10 bytes
        // it would wrap to a huge count. At the end the read succeeds with 0 bytes, which is not
        // an error.
        const DWORD n = c.position >= c.bytes.size() ? 0 : std::min<DWORD>(count, c.bytes.size() - c.position);
        std::memcpy(buffer, c.bytes.data() + c.position, n);
        c.position += n;
        *got = n;
        return IO_OK;
    }
    static LONG seek(IOObject* o, WORD origin, LONG at) {
        CountingObject& c = self(o);
        ++c.seeks;
        // The sum is signed and 64 bits wide, so a target before the start is seen as negative and
        // refused with the position unchanged. A target past the end is accepted.
        const std::int64_t base = origin == IOSEEK_END ? c.bytes.size() : origin == IOSEEK_CURRENT ? c.position : 0;
        if (base + at < 0) return IOERR_FAILED;
        c.position = static_cast<DWORD>(base + at);
        return IO_OK;
    }
    static LONG tell(IOObject* o, DWORD* at) {
        *at = self(o).position;
        return IO_OK;
    }
};

// Byte i is 'a' + i % 26, so a test can work out the expected byte from its position alone: at 95
// it is 'a' + 17, an 'r'.
std::string letters(std::size_t size) {
    std::string s(size, 'a');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(IoReader, SeeksInsideTheBufferReadNothingAgain) {
    constexpr DWORD kBuffer = IoReader::kBufferSize, kSize = 4 * kBuffer;
    CountingObject object(letters(kSize));
    IoReader in(&object);
    for (int i = 0; i < 100; ++i) in.get();
    ASSERT_EQ(object.reads, 1);
    // The reader stands at 100 and the object at kBuffer. Going back to 95 must move only the
    // reader.
    ASSERT_TRUE(in.seek(95));
    EXPECT_EQ(in.get(), 'a' + 95 % 26);
    // The read at 95 left the reader at 96, so this gives 93. The offset counts from the reader's
    // position, not from the object's.
    EXPECT_TRUE(in.seek(-3, IOSEEK_CURRENT));
    EXPECT_EQ(in.tell(), 93u);
    EXPECT_EQ(object.reads, 1);
    EXPECT_EQ(object.seeks, 0) << "a seek inside the buffer asks the object nothing";
    EXPECT_EQ(object.position, kBuffer) << "the object stays behind the buffer";
    // The buffer's end is outside it: the buffer is emptied and refilled from there.
    ASSERT_TRUE(in.seek(kBuffer));
    EXPECT_EQ(object.reads, 1);
    EXPECT_EQ(in.get(), 'a' + kBuffer % 26);
    EXPECT_EQ(object.reads, 2);
    // Finding the end moves the object; a seek from the end into the buffer puts it behind the buffer again.
    ASSERT_TRUE(in.seek(kSize - 10));
    in.get();  // the buffer holds the last ten bytes
    ASSERT_TRUE(in.seek(-2, IOSEEK_END));
    EXPECT_EQ(in.u16le(), ('a' + (kSize - 2) % 26) | ('a' + (kSize - 1) % 26) << 8);
    EXPECT_EQ(in.get(), -1) << "the next refill starts behind the buffer, at the end";
}

TEST(IoReader, ALargeReadTakesTheBufferedBytesThenAsksOnceForTheRest) {
    constexpr DWORD kBuffer = IoReader::kBufferSize, kSize = 10 * kBuffer + 7;
    const std::string data = letters(kSize);
    CountingObject object(data);
    IoReader in(&object);
    for (int i = 0; i < 5; ++i) in.get();
    // Five bytes are gone, so the buffer gives kBuffer - 5 and the object is asked for the other 5
    // * kBuffer + 5 in one request. With the first fill that makes two reads.
    std::vector<BYTE> out(6 * kBuffer);
    ASSERT_EQ(in.readSome(out), out.size());
    EXPECT_EQ(std::memcmp(out.data(), data.data() + 5, out.size()), 0);
    EXPECT_EQ(object.reads, 2) << "the buffer's rest, then one request for the remainder";
    EXPECT_EQ(in.tell(), 5 + out.size());
    EXPECT_EQ(in.get(), data[5 + out.size()]);
    // Past the end a large read gives what is left, and the position stays at the end.
    ASSERT_TRUE(in.seek(kSize - 3));
    // Six buffers are asked for and three bytes are left: readSome reports the end by a short
    // count and does not throw.
    EXPECT_EQ(in.readSome(out), 3u);
    EXPECT_EQ(in.tell(), kSize);
    EXPECT_EQ(in.get(), -1);
}

TEST(IoReader, TheEndOfTheDataAsksAgainAndStaysPut) {
    CountingObject object(letters(10));
    IoReader in(&object);
    std::array<BYTE, 10> all{};
    in.read(all);
    EXPECT_EQ(in.get(), -1);
    EXPECT_EQ(in.get(), -1);
    EXPECT_EQ(in.tell(), 10u) << "the position does not drift past the end";
    const int reads = object.reads;
    EXPECT_EQ(in.get(), -1);
    EXPECT_EQ(object.reads, reads + 1) << "each read at the end asks the object again";
    // The object still stands at 10, so the next request begins with the "X".
    object.bytes += "XY";  // the data grows: the reader picks it up where it stopped
    EXPECT_EQ(in.get(), 'X');

    // The end is measured anew and includes the two added bytes: 10 + 2 = 12.
    ASSERT_TRUE(in.seek(0, IOSEEK_END));
    EXPECT_EQ(in.tell(), 12u);
    EXPECT_EQ(in.get(), -1);
    EXPECT_FALSE(in.seek(-1));
}

TEST(IoReader, FixedWidthReadsNameTheirByteOrderAndStopAtTheEnd) {
    CountingObject object(std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
    IoReader in(&object);
    EXPECT_EQ(in.u16le(), 0x0201);
    EXPECT_EQ(in.u16be(), 0x0304);
    EXPECT_EQ(in.peek(), 5);
    // The peek left the position at 4, so stepping back one gives byte 3 again, whose value is 4.
    in.unget();
    EXPECT_EQ(in.u8(), 4);
    // Three bytes are left and four are needed, so the read throws. The reader stays usable: the
    // seek below sets a known position again.
    EXPECT_THROW(in.u32le(), frame::InputExhausted);
    ASSERT_TRUE(in.seek(1));
    EXPECT_EQ(in.u32be(), 0x02030405u);
    std::array<BYTE, 5> rest{};
    // The read from 1 to 4 leaves 06 and 07, and readSome gives those two without throwing.
    EXPECT_EQ(in.readSome(rest), 2u);
}

class Document : public ::testing::Test {
protected:
    void SetUp() override { blocks_ = GlobalBlockCount(); }
    // Runs after the test body's locals are destroyed, so a document or IO object that keeps a
    // memory block fails the test.
    void TearDown() override { EXPECT_EQ(GlobalBlockCount(), blocks_); }
    OpenResult open(StorageDocument& document, const std::string& path, std::string_view stream) {
        return document.openPath(path, stream, ModuleDirectory());
    }
    std::size_t blocks_ = 0;
};

TEST_F(Document, ReadsTheMainStreamOrThePlainFileItself) {
    CompoundBuilder cf;
    // The octal escape ends at the "M", so the stream's name is the character 3 followed by
    // "META".
    cf.stream("WordDocument", letters(9000)).stream("ObjectPool/_1/\3META", "meta");
    const TempFile compound(cf.build(), "a.doc");
    const TempFile plain(letters(100), "b.doc");

    StorageDocument document;
    ASSERT_EQ(open(document, compound.path(), "WordDocument"), OpenResult::Ok);
    EXPECT_TRUE(document.isCompound());
    ASSERT_TRUE(document.reader().seek(8000));
    EXPECT_EQ(document.reader().u8(), 'a' + 8000 % 26);
    // Asked for in lower case although it was stored as "ObjectPool": names are matched without
    // regard to case.
    const compound::IoObject pool = document.file().openStorage("objectpool");
    const compound::IoObject object = pool.openStorage("_1");
    const compound::IoObject meta = object.openStream("\3META");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta.size(), 4u);
    EXPECT_FALSE(document.file().openStream("1Table"));

    StorageDocument second;
    // The stream name does not matter for a file that is no container: the open succeeds and the
    // reader covers the whole file.
    ASSERT_EQ(open(second, plain.path(), "WordDocument"), OpenResult::Ok);
    EXPECT_FALSE(second.isCompound());
    EXPECT_EQ(second.reader().u8(), 'a') << "a plain file is read from its first byte";
}

TEST_F(Document, RefusesWhatCannotBeOpened) {
    CompoundBuilder cf;
    cf.stream("Other", "x");
    const TempFile compound(cf.build(), "a.doc");
    StorageDocument document;
    EXPECT_EQ(open(document, compound.path(), "WordDocument"), OpenResult::MissingCompanion) << "no such stream";
    EXPECT_EQ(open(document, compound.directory() + "none.doc", "WordDocument"), OpenResult::MissingCompanion);
    // The stream "Other" does exist here, so the refusal can come only from the directory in which
    // the IO system is looked for.
    EXPECT_EQ(document.openPath(compound.path(), "Other", compound.directory()), OpenResult::MissingCompanion)
        << "no IO system there";
    EXPECT_FALSE(document.isOpen());
}

TEST_F(Document, AFilterFindsTheIoSystemInItsOwnDirectory) {
    CompoundBuilder cf;
    cf.stream("MN0", "works text");
    const TempFile file(cf.build(), "w.wps");
    // The probe is given the document's directory but not the modules' directory, so it has to
    // find the IO system by itself.
    const HINSTANCE probe = LoadLibrary("TSTIOPROBE.DLL");
    ASSERT_TRUE(probe);
    const auto probeOpen =
        ProcAs<int (*)(const char*, const char*, const char*, char*, int)>(GetProcAddress(probe, "probeOpen"));
    ASSERT_TRUE(probeOpen);
    // One byte more than is asked for, and zeroed, so the five bytes read end as a C string.
    char first[6] = {};
    EXPECT_EQ(probeOpen(file.directory().c_str(), "w.wps", "MN0", first, 5), 0);
    EXPECT_STREQ(first, "works");
    EXPECT_EQ(probeOpen("/nowhere/", file.path().c_str(), "mn0", first, 5), 0) << "a name with a directory";
    EXPECT_EQ(probeOpen(file.directory().c_str(), "w.wps", "MN1", first, 5), -5);
    // Unloaded before TearDown counts the blocks, so the count is taken without the probe.
    FreeLibrary(probe);
}

TEST(DocumentPath, NamesWithoutADirectoryAreLookedForInTheKeptOne) {
    EXPECT_EQ(compound::documentPath("/view/", "DOC.DOC"), "/view/DOC.DOC");
    // A drive letter does not count as a directory: only the slash in the next case keeps the kept
    // directory from being put in front.
    EXPECT_EQ(compound::documentPath("/view/", "A:DOC.DOC"), "/view/A:DOC.DOC");
    EXPECT_EQ(compound::documentPath("/view/", "/other/DOC.DOC"), "/other/DOC.DOC");
}

TEST_F(Document, SamplesOpenOrAreRefusedCleanly) {
    VISTREL_REQUIRE_SAMPLES();
    const struct {
        const char* folder;
        const char* stream;
    } groups[] = {{"wordproc/word-6", "WordDocument"},
                  {"hostile/word-6", "WordDocument"},
                  {"hostile/ole2", "Workbook"},
                  {"wordproc/works-win", "MN0"}};
    for (const auto& group : groups) {
        for (const std::string& path : samplesUnder({group.folder})) {
            StorageDocument document;
            // Any refusal is accepted. What is checked is that each file is opened and read to its
            // end without a crash and that no block is left over.
            if (open(document, path, group.stream) != OpenResult::Ok) continue;
            std::array<BYTE, 4096> block{};
            // A short read ends the loop. A stream of exactly 8192 bytes takes a third read, which
            // gives 0.
            while (document.reader().readSome(block) == block.size()) {
            }
        }
    }
}

}  // namespace
}  // namespace vistrel::test
