// The IO system through its module, as the filters reach it: IOOpen by name, then only the object routines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "contracts/io_object.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "tests/support/compound_builder.h"

namespace vistrel::test {
namespace {

// Loads the module for each test and compares the counts of memory blocks and open files before
// and after, so each test also checks for leaks. Objects must therefore be closed within the test
// body.
class IoSystem : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibrary(IOSystemModuleName);
        ASSERT_TRUE(module_);
        open_ = ProcAs<IOOpenRoutine>(GetProcAddress(module_, IOOpenEntryName));
        create_ = ProcAs<IOOpenRoutine>(GetProcAddress(module_, "IOCREATE"));
        ASSERT_TRUE(open_ && create_);
        // Counted after the module is loaded and compared before it is freed, so whatever loading
        // itself holds is not taken for a leak.
        blocks_ = GlobalBlockCount();
        files_ = OpenFileCount();
    }
    void TearDown() override {
        EXPECT_EQ(GlobalBlockCount(), blocks_) << "a spec or object block was left";
        EXPECT_EQ(OpenFileCount(), files_) << "a file was left open";
        FreeLibrary(module_);
    }

    // Gives the bare result without checking it, for tests that expect a refusal; openPath is for
    // opens that must succeed.
    LONG open(IOObject** out, DWORD type, const void* spec, DWORD flags = IOFLAG_READ) {
        return open_(out, type, spec, flags);
    }
    // A failed open is reported but does not stop the test, and the result is then null, so
    // callers check the pointer before using it.
    IOObject* openPath(const std::string& path, DWORD flags = IOFLAG_READ) {
        IOObject* object = nullptr;
        EXPECT_EQ(open(&object, IOSPEC_ANSIPATH, path.c_str(), flags), IO_OK) << path;
        return object;
    }
    // Opens through the parent's own routine, not the module's entry point, as a filter does once
    // it has its first object.
    LONG openChild(IOObject** out, IOObject* parent, DWORD type, const char* name) {
        IOChildSpec spec{};
        spec.parent = parent;
        // The spec starts zeroed and the last byte is never written, so the name stays terminated
        // even when it is cut to fit.
        std::strncpy(spec.name, name, sizeof spec.name - 1);
        return parent->routines.open(out, type, &spec, IOFLAG_READ);
    }

    static LONG close(IOObject* o) { return o->routines.close(o); }
    static LONG seek(IOObject* o, WORD origin, LONG at) { return o->routines.seek(o, origin, at); }
    static DWORD tell(IOObject* o) {
        // A starting value that no test expects, so a routine that answers IO_OK without storing a
        // position is noticed.
        DWORD at = 0xDEAD;
        EXPECT_EQ(o->routines.tell(o, &at), IO_OK);
        return at;
    }
    // Returns just the bytes the routine says it read. A short read is no error, so tests compare
    // the text to see how much came.
    static std::string read(IOObject* o, DWORD count, LONG expected = IO_OK) {
        std::string bytes(count, '\0');
        // If the routine left the count alone, the string would become 57005 bytes long and could
        // not pass for an empty read.
        DWORD got = 0xDEAD;
        EXPECT_EQ(o->routines.read(o, bytes.data(), count, &got), expected);
        bytes.resize(got);
        return bytes;
    }
    // Some questions, such as IOINFO_ISSTORAGE, are answered by the result alone and need no place
    // for output.
    static LONG info(IOObject* o, DWORD code, void* out = nullptr) { return o->routines.getinfo(o, code, out); }

    // Both entry points have the same signature and may be called only until TearDown frees the
    // module.
    IOOpenRoutine open_ = nullptr;
    IOOpenRoutine create_ = nullptr;

private:
    HINSTANCE module_;
    std::size_t blocks_ = 0;
    std::size_t files_ = 0;
};

// Byte i is the digit i % 10, so a read that starts one byte off gives different text: position
// 4980 must give "0".
std::string digits(std::size_t size) {
    std::string s(size, '0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('0' + i % 10);
    return s;
}

// A compound file with a class id on its root, a stream of 5000 bytes in the root, and a small
// stream two storages down whose name begins with the control character 3.
Bytes document() {
    CompoundBuilder cf;
    // The thirteen bytes not given are zero.
    const std::array<std::uint8_t, 16> id = {0x06, 0x09, 0x02};
    cf.storage("", id).stream("WordDocument", digits(5000)).stream("ObjectPool/_000001234/\3META", "metafile");
    return cf.build();
}

TEST_F(IoSystem, PlainFilesReadInPiecesToTheirEnd) {
    const TempFile file(digits(40000), "a.txt");
    IOObject* plain = openPath(file.path());
    ASSERT_TRUE(plain);
    EXPECT_EQ(read(plain, 0), "");
    EXPECT_EQ(read(plain, 10), "0123456789");
    // 39990 bytes are left after the first ten, and asking for more gives those with IO_OK.
    EXPECT_EQ(read(plain, 50000), digits(40000).substr(10)) << "more than two pieces, the last one short";
    EXPECT_EQ(read(plain, 10), "") << "at the end: 0 with nothing";
    // The offset is added to the end, so a negative one goes back: 40000 - 5 = 39995. From there,
    // 50000 back would lie before the start and is refused.
    EXPECT_EQ(seek(plain, IOSEEK_END, -5), IO_OK);
    EXPECT_EQ(tell(plain), 39995u);
    EXPECT_EQ(seek(plain, IOSEEK_CURRENT, -50000), IOERR_FAILED);
    // The handle still belongs to the object; the test does not close it, since close does.
    HFILE handle;
    EXPECT_EQ(info(plain, IOINFO_HANDLE, &handle), IO_OK);
    EXPECT_TRUE(handle);
    char name[IOMaxFileName];
    EXPECT_EQ(info(plain, IOINFO_FILENAME, name), IO_OK);
    EXPECT_STREQ(name, "a.txt");
    EXPECT_EQ(info(plain, IOINFO_ISSTORAGE), IOERR_NOTSTORAGE);
    EXPECT_EQ(info(plain, IOINFO_CLASSID, name), IOERR_BADINFO);
    // Cut to 16 bits this code would be 4, so the check has to look at the whole value.
    EXPECT_EQ(info(plain, 0x10004), IOERR_BADINFO);
    EXPECT_EQ(close(plain), IO_OK);
}

TEST_F(IoSystem, SpecsAndFlagsThatAreNotServedAreRefused) {
    const TempFile file(std::string_view("x"), "a.txt");
    // A marker that is never followed. Every open in this test must fail, and the last check shows
    // that none of them stored anything here.
    IOObject* object = reinterpret_cast<IOObject*>(0x1);
    // The spec is a path whatever the type says, so the refusal has to come from the type. 0x10002
    // would become 2 if only its low 16 bits were compared.
    for (const DWORD type : {0u, 3u, 4u, 5u, 6u, 7u, 10u, 13u, 0x10002u})
        EXPECT_EQ(open(&object, type, file.path().c_str()), IOERR_BADSPEC) << type;
    for (const DWORD type : {8u, 9u, 11u, 12u, 0x10002u})
        EXPECT_EQ(create_(&object, type, file.path().c_str(), IOFLAG_WRITE), IOERR_BADSPEC) << type;
    const TempFile compound(document(), "b.doc");
    // Plain and compound files must treat the flags alike: neither no flags nor delete-on-close
    // alone asks for reading or writing.
    for (const std::string& path : {file.path(), compound.path()}) {
        EXPECT_EQ(open(&object, IOSPEC_ANSIPATH, path.c_str(), 0), IOERR_BADACCESS) << path;
        EXPECT_EQ(open(&object, IOSPEC_OEMPATH, path.c_str(), IOFLAG_DELETEONCLOSE), IOERR_BADACCESS) << path;
    }
    EXPECT_EQ(open(&object, IOSPEC_ANSIPATH, (file.directory() + "none").c_str()), IOERR_CANTOPEN);
    EXPECT_EQ(open(&object, IOSPEC_ANSIPATH, file.directory().c_str()), IOERR_CANTOPEN) << "a directory";
    // Nothing of ours writes a compound file.
    EXPECT_EQ(open(&object, IOSPEC_ANSIPATH, compound.path().c_str(), IOFLAG_READ | IOFLAG_WRITE), IOERR_CANTOPEN);
    EXPECT_EQ(object, reinterpret_cast<IOObject*>(0x1)) << "a failed open leaves the out pointer alone";
}

TEST_F(IoSystem, PathsAreAsLongAsTheSystemAllows) {
    const TempFile file(std::string_view("x"), "a.txt");
    std::string longest = file.directory();
    // Each round adds 200 characters, in a component short enough for the file system, and stops
    // while there is still room for a file name of at most 199.
    while (longest.size() + 200 < kMaxPath) {
        longest += std::string(199, 'd') + "/";
        std::filesystem::create_directory(longest);
    }
    // Brings the path to kMaxPath - 1 characters, which with the terminating zero is exactly
    // kMaxPath.
    longest += std::string(kMaxPath - 1 - longest.size(), 'f');
    { std::ofstream(longest) << "deep"; }
    IOObject* object = openPath(longest);
    ASSERT_TRUE(object);
    EXPECT_EQ(read(object, 10), "deep");
    close(object);
    // One more character leaves no room for the zero. The result is a bad spec, not a failed open,
    // so length is told apart from a file that is missing.
    EXPECT_EQ(open(&object, IOSPEC_ANSIPATH, (longest + "g").c_str()), IOERR_BADSPEC);
}

TEST_F(IoSystem, SiblingsAreFoundBesideTheObjectByTheirLastComponent) {
    const TempFile file(std::string_view("first"), "A.DOC");
    file.write("Linked.Doc", "second");
    IOObject* first = openPath(file.path());
    ASSERT_TRUE(first);
    // Another case, a DOS path and a relative path with slashes: the directories named need not
    // exist, because only the last component is looked up, without regard to case.
    for (const char* name : {"linked.doc", "C:\\PICTURES\\LINKED.DOC", "../elsewhere/Linked.Doc"}) {
        IOObject* sibling = nullptr;
        ASSERT_EQ(openChild(&sibling, first, IOSPEC_SIBLING, name), IO_OK) << name;
        EXPECT_EQ(read(sibling, 10), "second") << name;
        char found[IOMaxFileName];
        EXPECT_EQ(info(sibling, IOINFO_FILENAME, found), IO_OK);
        // The name reported is the one on disk, not the spelling that was asked for.
        EXPECT_STREQ(found, "Linked.Doc");
        close(sibling);
    }
    IOObject* none = nullptr;
    EXPECT_EQ(openChild(&none, first, IOSPEC_SIBLING, "missing.doc"), IOERR_CANTOPEN);
    // A picture linked from a compound document is looked for beside the compound file.
    const Bytes bytes = document();
    // The size is passed along because the file contains zero bytes, which would end a plain
    // string early.
    const std::string compound =
        file.write("c.doc", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    IOObject* root = openPath(compound);
    IOObject* stream = nullptr;
    ASSERT_EQ(openChild(&stream, root, IOSPEC_STREAM, "WordDocument"), IO_OK);
    IOObject* linked = nullptr;
    // Asked of the stream, not of the root, so the search has to go by the file that contains the
    // stream.
    ASSERT_EQ(openChild(&linked, stream, IOSPEC_SIBLING, "LINKED.DOC"), IO_OK);
    EXPECT_EQ(read(linked, 10), "second");
    for (IOObject* o : {linked, stream, root}) close(o);
    // Nothing follows the last backslash, so there is no name to look for, and the spec itself is
    // refused.
    EXPECT_EQ(openChild(&none, first, IOSPEC_SIBLING, "C:\\"), IOERR_BADSPEC);
    close(first);
}

TEST_F(IoSystem, CompoundFilesOpenAsStoragesWithStreamsInside) {
    const TempFile file(document(), "doc.doc");
    IOObject* root = openPath(file.path());
    ASSERT_TRUE(root);
    EXPECT_EQ(info(root, IOINFO_ISSTORAGE), IO_OK);
    BYTE id[16] = {};
    EXPECT_EQ(info(root, IOINFO_CLASSID, id), IO_OK);
    EXPECT_EQ(id[0], 0x06);
    char name[IOMaxFileName];
    EXPECT_EQ(info(root, IOINFO_FILENAME, name), IO_OK);
    EXPECT_STREQ(name, "doc.doc");
    // A storage has no bytes or position of its own; reading fails with a count of 0.
    EXPECT_EQ(read(root, 4, IOERR_FAILED), "");
    EXPECT_EQ(seek(root, IOSEEK_START, 0), IOERR_FAILED);

    IOObject *a = nullptr, *b = nullptr, *missing = nullptr;
    ASSERT_EQ(openChild(&a, root, IOSPEC_STREAM, "worddocument"), IO_OK);
    ASSERT_EQ(openChild(&b, root, IOSPEC_STREAM, "WordDocument"), IO_OK);
    // A stream that does not exist gives IOERR_FAILED, whereas a missing sibling file gives
    // IOERR_CANTOPEN.
    EXPECT_EQ(openChild(&missing, root, IOSPEC_STREAM, "1Table"), IOERR_FAILED);
    EXPECT_EQ(openChild(&missing, a, IOSPEC_STREAM, "x"), IOERR_BADACCESS) << "a stream holds no streams";
    EXPECT_EQ(info(a, IOINFO_ISSTORAGE), IOERR_NOTSTORAGE);
    EXPECT_EQ(info(a, IOINFO_FILENAME, name), IOERR_BADSPEC);

    EXPECT_EQ(seek(a, IOSEEK_START, 4990), IO_OK);
    EXPECT_EQ(seek(a, IOSEEK_CURRENT, -10), IO_OK) << "the position is signed";
    EXPECT_EQ(tell(a), 4980u);
    // Only 20 of the 100 bytes asked for are left, since 5000 - 4980 = 20.
    EXPECT_EQ(read(a, 100), digits(5000).substr(4980));
    EXPECT_EQ(read(b, 3), "012") << "each stream has its own position";
    EXPECT_EQ(seek(a, 3, 0), IOERR_BADACCESS);
    DWORD written = 9;
    EXPECT_EQ(a->routines.write(a, "x", 1, &written), IOERR_FAILED);

    IOObject *pool = nullptr, *object = nullptr, *meta = nullptr;
    // Nested storages are opened one level at a time, each from the object above it.
    ASSERT_EQ(openChild(&pool, root, IOSPEC_SUBSTORAGE, "ObjectPool"), IO_OK);
    ASSERT_EQ(openChild(&object, pool, IOSPEC_SUBSTORAGE, "_000001234"), IO_OK);
    EXPECT_EQ(info(object, IOINFO_FILENAME, name), IOERR_BADSPEC);
    ASSERT_EQ(openChild(&meta, object, IOSPEC_STREAM, "\3META"), IO_OK);
    EXPECT_EQ(read(meta, 100), "metafile");
    // Children are closed before the storages they were opened from.
    for (IOObject* o : {meta, object, pool, b, a, root}) EXPECT_EQ(close(o), IO_OK);
}

TEST_F(IoSystem, RangesShowPartOfTheirParent) {
    const TempFile file(digits(1000), "a.txt");
    IOObject* parent = openPath(file.path());
    ASSERT_TRUE(parent);
    // An odd position, set before the range exists, to be found again after the range is closed.
    ASSERT_EQ(seek(parent, IOSEEK_START, 555), IO_OK);
    // Both ends belong to the range, so 100 to 199 is 100 bytes and the range's end is parent
    // position 200.
    const IORangeSpec spec{parent, 100, 199};
    IOObject* range = nullptr;
    ASSERT_EQ(open(&range, IOSPEC_RANGE, &spec), IO_OK);
    EXPECT_EQ(tell(range), 0u);
    EXPECT_EQ(seek(range, IOSEEK_END, 0), IO_OK);
    // The range works by moving the parent itself, so the parent must not be read on its own
    // account while a range is open.
    EXPECT_EQ(tell(parent), 200u);
    EXPECT_EQ(tell(range), 100u);
    // In a range an offset from the end counts backwards: 10 gives parent position 200 - 10 = 190.
    // A plain file takes a negative offset for the same move.
    EXPECT_EQ(seek(range, IOSEEK_END, 10), IO_OK);
    EXPECT_EQ(tell(parent), 190u);
    // Position 100, just behind the last byte, is allowed as the end; 101 is the first one
    // refused.
    EXPECT_EQ(seek(range, IOSEEK_START, 101), IOERR_OUTSIDE);
    EXPECT_EQ(tell(parent), 190u) << "a refused seek leaves the parent alone";
    EXPECT_EQ(seek(range, IOSEEK_START, 80), IO_OK);
    // 80 in the range is 180 in the parent, and the read stops at the range's end after 20 bytes
    // although the parent has more.
    EXPECT_EQ(read(range, 50), digits(1000).substr(180, 20));
    DWORD written = 9;
    EXPECT_EQ(range->routines.write(range, "x", 1, &written), IO_OK);
    HFILE handle;
    EXPECT_EQ(info(range, IOINFO_HANDLE, &handle), IO_OK) << "the parent answers";
    EXPECT_EQ(info(range, IOINFO_ISSTORAGE), IOERR_NOTSTORAGE);
    // Closing a range puts the parent's position back but leaves the parent open, so the range
    // must be closed first and the parent separately.
    EXPECT_EQ(close(range), IO_OK);
    EXPECT_EQ(tell(parent), 555u) << "the parent's position comes back";
    const IORangeSpec backwards{parent, 100, 50};
    EXPECT_EQ(open(&range, IOSPEC_RANGE, &backwards), IOERR_BADSPEC);
    close(parent);

    const TempFile compound(document(), "b.doc");
    IOObject* root = openPath(compound.path());
    // A range can lie over a storage too, and the question whether it is one gets the parent's
    // answer.
    const IORangeSpec overStorage{root, 0, 10};
    ASSERT_EQ(open(&range, IOSPEC_RANGE, &overStorage), IO_OK);
    EXPECT_EQ(info(range, IOINFO_ISSTORAGE), IO_OK);
    close(range);
    close(root);
}

TEST_F(IoSystem, CreatedFilesAndTemporaryFiles) {
    const TempFile dir(std::string_view(""), "unused");
    const std::string path = dir.directory() + "made.bin";
    IOObject* made = nullptr;
    ASSERT_EQ(create_(&made, IOSPEC_ANSIPATH, path.c_str(), IOFLAG_WRITE), IO_OK);
    DWORD written = 0;
    EXPECT_EQ(made->routines.write(made, "hello", 5, &written), IO_OK);
    EXPECT_EQ(written, 5u);
    close(made);
    EXPECT_EQ(readFile(path), Bytes({'h', 'e', 'l', 'l', 'o'}));

    const IOTempSpec temp{"GRA"};
    ASSERT_EQ(create_(&made, IOSPEC_TEMPFILE, &temp, IOFLAG_READ | IOFLAG_WRITE), IO_OK);
    char name[IOMaxFileName];
    ASSERT_EQ(info(made, IOINFO_FILENAME, name), IO_OK);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // name begins with the prefix given.
    EXPECT_EQ(std::string(name).rfind("GRA", 0), 0u);
    // The test does not free this block; the count in TearDown shows that it goes when the object
    // is closed.
    HGLOBAL spec;
    ASSERT_EQ(info(made, IOINFO_SPEC, &spec), IO_OK);
    std::string tempPath;
    {
        GlobalLockGuard<char> packed(spec);
        IOPackedSpecHead head;
        // Copied out, because the block is a run of bytes: the head, then the path as a terminated
        // string directly behind it.
        std::memcpy(&head, packed.get(), sizeof head);
        // The object was made from a temporary-file spec but describes itself by path, so the same
        // file can be named again.
        EXPECT_EQ(head.specType, IOSPEC_ANSIPATH);
        // Kept in a string of its own, because the path is needed after the object has been
        // closed.
        tempPath = packed.get() + sizeof head;
    }
    EXPECT_EQ(made->routines.write(made, "abc", 3, &written), IO_OK);
    EXPECT_EQ(seek(made, IOSEEK_START, 0), IO_OK);
    EXPECT_EQ(read(made, 10), "abc");
    EXPECT_TRUE(std::filesystem::exists(tempPath));
    close(made);
    EXPECT_FALSE(std::filesystem::exists(tempPath)) << "a temporary file goes with its object";
}

}  // namespace
}  // namespace vistrel::test
