// The kernel layer: checked handles, files that are never waited on, profiles, atoms, code pages and modules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "contracts/filter.h"
#include "platform/kernel/atom.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/throw.h"
#include "tests/support/bytes.h"

namespace vistrel {
namespace {

// Exercises the kernel layer through its public calls, checking both what succeeds and what is
// refused. Memory blocks, files and modules are followed through their handles: a handle works
// until it is freed or closed, and is refused afterwards. Live counts of blocks and open files are
// compared with their value at the start, so what other tests hold does not matter. File and
// profile tests work in temporary directories.
TEST(GlobalMemory, StaleHandlesAreRefusedNotFollowed) {
    const std::size_t before = GlobalBlockCount();
    const HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_TRUE(block);
    {
        // The braces end the guard before the block is freed.
        GlobalLockGuard<BYTE> bytes(block);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes.get()[15], 0);  // zeroed
    }
    // Success gives a null handle and a refusal gives the same handle back, as the second free
    // shows.
    EXPECT_FALSE(GlobalFree(block));
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalFree(block), block);  // a second free is refused
    EXPECT_EQ(GlobalLock(HGLOBAL{0xFFFF}), nullptr);
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(GlobalMemory, ReallocationKeepsTheBytesAndZeroesTheRest) {
    // GMEM_MOVEABLE does not ask for zeroed memory, so only the byte written here is known and
    // checked later.
    GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, 4));
    static_cast<BYTE*>(GlobalLock(block.get()))[3] = 7;
    GlobalUnlock(block.get());
    // The handle must stay the same, because the owning GlobalBlock still holds it.
    ASSERT_EQ(GlobalReAlloc(block.get(), 4096, GMEM_ZEROINIT), block.get());
    const GlobalLockGuard<BYTE> bytes(block.get());
    EXPECT_EQ(bytes.get()[3], 7);
    // The last byte of the new size, in the part added by growing from 4 to 4096.
    EXPECT_EQ(bytes.get()[4095], 0);
    EXPECT_FALSE(GlobalAlloc(GHND, kMaxGlobalBlock + 1));
}

TEST(Files, OnlyRegularFilesOpenAndNothingWaits) {
    const test::TempFile file(std::string_view("hello"));
    // directory() has to end with a slash, as names are appended to it directly.
    const std::string fifo = file.directory() + "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(_lopen(file.directory(), OF_READ));
    EXPECT_FALSE(_lopen(fifo, OF_READ));  // would block for ever if it waited for a writer
    // A device that can be read without end and has no size.
    EXPECT_FALSE(_lopen("/dev/zero", OF_READ));
    EXPECT_FALSE(_lopen(file.directory() + "absent", OF_READ));

    const std::size_t open = OpenFileCount();
    const HFILE h = _lopen(file.path(), OF_READ);
    ASSERT_TRUE(h);
    char buffer[8] = {};
    // Eight bytes are asked for and five are there, so a short count marks the end of the file.
    EXPECT_EQ(_lread(h, buffer, sizeof buffer), 5);
    EXPECT_EQ(_llseek(h, 1, SEEK_FROM_START), 1);
    EXPECT_EQ(FileSize(h), 5);
    EXPECT_FALSE(_lclose(h));
    EXPECT_EQ(_lread(h, buffer, 1), -1);  // a closed handle is stale
    EXPECT_EQ(OpenFileCount(), open);
}

TEST(Files, ReopenRecordNoticesAChangedFile) {
    const test::TempFile file(std::string_view("first"));
    OFSTRUCT reopen{};
    const HFILE h = OpenFile(file.path(), &reopen, OF_READ);
    ASSERT_TRUE(h);
    _lclose(h);
    EXPECT_TRUE(SameFileAsOpened(reopen));
    // The new text also differs in length, 14 bytes against 5, so the change can show even if both
    // writes fall in the same clock tick.
    file.write("fixture.bin", "second, longer");
    EXPECT_FALSE(SameFileAsOpened(reopen));
    // OF_REOPEN takes the path from the record filled by the first open. It succeeds although the
    // file has changed; noticing that is left to SameFileAsOpened.
    EXPECT_TRUE(OpenFile("", &reopen, OF_REOPEN | OF_READ));
}

TEST(Files, TemporaryFilesAreNewAndPrivate) {
    const std::string a = CreateTempFile("TST"), b = CreateTempFile("TST");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::unlink(a.c_str());
    ::unlink(b.c_str());
}

TEST(Profiles, WriteReadAndMatchWithoutCase) {
    // XDG_CONFIG_HOME points here for the length of the test, so TEV.INI is not looked up among
    // the user's own settings.
    const test::TempFile dir(std::string_view(""));
    ::setenv("XDG_CONFIG_HOME", dir.directory().c_str(), 1);
    EXPECT_EQ(GetPrivateProfileString("TEVVIEWER70", "userdir", "none", "TEV.INI"), "none");
    ASSERT_TRUE(WritePrivateProfileString("TEVVIEWER70", "userdir", "/tmp/x", "TEV.INI"));
    ASSERT_TRUE(WritePrivateProfileString("Other", "key", "1", "TEV.INI"));
    // Differs only in case from the first write, so it must replace that entry; a second entry
    // could leave the old value to be found first.
    ASSERT_TRUE(WritePrivateProfileString("tevviewer70", "UserDir", "/tmp/y", "TEV.INI"));
    EXPECT_EQ(GetPrivateProfileString("TEVVIEWER70", "USERDIR", "", "TEV.INI"), "/tmp/y");
    EXPECT_EQ(GetPrivateProfileInt("other", "key", 0, "TEV.INI"), 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Profiles, KeysOfASectionEachEndedByNul) {
    const test::TempFile ini(
        std::string_view("[windows]\ndevice=PDF,PDF,PDF:\n"
                         "[Devices]\n; a comment\nLaser One = HPPCL,LPT1:,None\n\n"
                         "PDF=PDF,PDF:\nnot a key\n[ports]\nLPT1:=\n"));
    // The length is given because a string built from a plain literal would stop at the first NUL:
    // 9 + 1 + 3 + 1 = 14. The spaces around the key, the comment and the line without an equals
    // sign are dropped, and the next section ends the list.
    EXPECT_EQ(GetPrivateProfileKeys("devices", ini.path()), std::string("Laser One\0PDF\0", 14));
    EXPECT_EQ(GetPrivateProfileKeys("missing", ini.path()), "");
    EXPECT_EQ(GetPrivateProfileKeys("devices", ini.path() + ".none"), "");
}

TEST(Atoms, NamesMatchWithoutCaseAndCountReferences) {
    const ATOM a = GlobalAddAtom("Times New Roman");
    ASSERT_NE(a, 0);
    // The second add returns the same atom and raises its count to two, so it takes two deletes to
    // remove it.
    EXPECT_EQ(GlobalAddAtom("TIMES NEW ROMAN"), a);
    EXPECT_EQ(GlobalFindAtom("times new roman"), a);
    // The name keeps the spelling of the first add.
    EXPECT_EQ(GlobalGetAtomName(a), "Times New Roman");
    GlobalDeleteAtom(a);
    EXPECT_EQ(GlobalFindAtom("Times New Roman"), a);
    GlobalDeleteAtom(a);
    EXPECT_EQ(GlobalFindAtom("Times New Roman"), 0);
    EXPECT_EQ(GlobalAddAtom(""), 0);
}

TEST(CodePages, OemToAnsiKeepsLettersAndApproximatesTheRest) {
    const char oem[] = {'\x81', '\xE1', '\xC4', '\xB3', '\xDA', 'A'};
    char ansi[sizeof oem];
    OemToAnsiBuff(oem, ansi, sizeof oem);
    // One byte comes out for each byte in, with no terminator, so the size is passed along.
    EXPECT_EQ(std::string(ansi, sizeof ansi), "\xFC\xDF-|+A");  // ü ß, then box drawing
}

TEST(Throws, CarryTheirCode) {
    try {
        Throw(ThrowCode::CorruptFile);
    } catch (const CatchThrow& thrown) {
        // Pins the numeric value of CorruptFile as seen by whoever catches it.
        EXPECT_EQ(thrown.code(), 2);
    }
}

TEST(Modules, LoadByNameAndAskForOrdinals) {
    const HINSTANCE filter = LoadLibrary("RF70ASC8.DLL");
    ASSERT_TRUE(filter) << ModuleDirectory();
    EXPECT_NE(GetProcAddress(filter, kOrdinalGetRtns), nullptr);
    EXPECT_EQ(GetProcAddress(filter, WORD{77}), nullptr);
    EXPECT_NE(GetProcAddress(filter, "VWGETRTNS"), nullptr);
    // The count is now two, which is why FreeLibrary is called twice below.
    EXPECT_EQ(LoadLibrary("RF70ASC8.DLL"), filter);  // counted, not loaded twice
    // Case and the .DLL ending do not matter, but a mere prefix of the name, as in the next check,
    // finds nothing. These lookups add no reference, since two frees still unload the module.
    for (const char* name : {"RF70ASC8", "rf70asc8.dll"}) EXPECT_EQ(GetModuleHandle(name), filter) << name;
    EXPECT_FALSE(GetModuleHandle("RF70ASC"));
    FreeLibrary(filter);
    EXPECT_NE(GetModuleFileName(filter), "");
    FreeLibrary(filter);
    EXPECT_EQ(GetModuleFileName(filter), "");
    EXPECT_FALSE(GetModuleHandle("RF70ASC8")) << "a freed module is not loaded";
    EXPECT_FALSE(LoadLibrary("NOSUCH.DLL"));
}

TEST(Files, NewFilesDirectoriesAndDosTimesRefuseWhatAlreadyStandsThere) {
    // The process id keeps test runs at the same time out of each other's directory.
    const std::string dir = ::testing::TempDir() + "kernel-files-" + std::to_string(::getpid());
    ASSERT_TRUE(MakeDirectory(dir));
    EXPECT_TRUE(MakeDirectory(dir)) << "an existing directory is found";
    ASSERT_EQ(::symlink(dir.c_str(), (dir + "/link").c_str()), 0);
    EXPECT_FALSE(MakeDirectory(dir + "/link")) << "a link to a directory is not one";

    const HFILE file = CreateNewFile(dir + "/new", 0600);
    ASSERT_TRUE(file);
    EXPECT_FALSE(CreateNewFile(dir + "/new")) << "it exists now";
    EXPECT_FALSE(CreateNewFile(dir + "/link")) << "a link is never followed";
    // 2009-03-12 13:33:02, as DOS gives it, in local time.
    ASSERT_TRUE(SetFileDosDateTime(file, (29 << 9) | (3 << 5) | 12, (13 << 11) | (33 << 5) | 1));
    _lclose(file);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 109 and 2 match the 29 and 3 above. With
    // tm_isdst at -1, mktime works out daylight saving for itself.
    t.tm_year = 109, t.tm_mon = 2, t.tm_mday = 12, t.tm_hour = 13, t.tm_min = 33, t.tm_sec = 2, t.tm_isdst = -1;
    EXPECT_EQ(st.st_mtime, std::mktime(&t));

    const std::string temp = CreateTempFile("TEVT", ".doc");
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.substr(temp.size() - 4), ".doc");
    // lstat looks at the name itself, so a link would show its own mode, not that of its target.
    ASSERT_EQ(::lstat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(CreateTempFile("TEVT", ".doc"), temp);
    EXPECT_TRUE(CreateTempFile("TEVT", "/x").empty()) << "a suffix names no other directory";
    ::unlink(temp.c_str());
    ::unlink((dir + "/new").c_str());
    ::unlink((dir + "/link").c_str());
    ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace vistrel
