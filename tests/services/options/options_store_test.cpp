// The options store: lists that outlast the process, and a file that stays whole whatever happens to its
// writers: a kill in mid-write, damage, many processes starting together, or a place it cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "services/options/options_store.h"
#include "tests/support/bytes.h"

namespace vistrel {
namespace {

using test::Bytes;
using test::TempFile;

constexpr WORD kBlockSize = 2024;

HGLOBAL filledBlock(BYTE value, std::size_t size = kBlockSize) {
    const HGLOBAL block = GlobalAlloc(GHND, size);
    std::memset(GlobalLock(block), value, size);
    GlobalUnlock(block);
    return block;
}

// Writes a list whose header and every block carry one value, so that a reader can tell a whole list.
void writeList(HSTORE store, const char* name, BYTE value, int blocks) {
    const HLIST list = CACREATELIST(store, name, kBlockSize, 4, 1);
    ASSERT_TRUE(list);
    const DWORD header = value;
    CAWRITELISTHEADER(list, &header, sizeof header);
    for (int n = 0; n < blocks; ++n) {
        GlobalBlock block(filledBlock(value));
        ASSERT_TRUE(CAAPPENDBLOCK(list, block.get()));
    }
    CACLOSELIST(list);
}

// The value of the named list when it is whole, -1 when it is missing and -2 when it is not whole.
int listValue(HSTORE store, const char* name, int blocks) {
    const HLIST list = CAOPENLIST(store, name);
    if (!list) return -1;
    DWORD header = 0;
    CAREADLISTHEADER(list, &header, sizeof header);
    int result = CABLOCKCOUNT(list) == blocks ? static_cast<int>(header) : -2;
    for (WORD n = 0; n < blocks && result >= 0; ++n) {
        GlobalBlock block(CAGETBLOCK(list, n));
        const GlobalLockGuard<BYTE> bytes(block.get());
        if (!bytes || bytes.bytes() != kBlockSize) result = -2;
        for (std::size_t i = 0; result >= 0 && i < kBlockSize; ++i) {
            if (bytes.get()[i] != header) result = -2;
        }
    }
    CACLOSELIST(list);
    return result;
}

std::string storePath(const TempFile& dir) {
    return dir.directory() + "KX70VW.CA";
}

bool onlyTheStoreIsLeft(const TempFile& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.directory())) {
        const std::string name = entry.path().filename();
        if (name != "fixture.bin" && name != "KX70VW.CA") return false;
    }
    return true;
}

TEST(OptionsStore, ListsOutlastTheStoreAndItsProcess) {
    const TempFile dir("");
    const std::string path = storePath(dir);
    EXPECT_FALSE(CAOPENSTORE(path.c_str())) << "no file yet";
    const HSTORE store = CACREATESTORE(path.c_str());
    writeList(store, "QXIdList", 7, 3);
    const HLIST list = CAOPENLIST(store, "QXIdList");
    GlobalBlock other(filledBlock(9, 10));  // a short block is padded
    EXPECT_TRUE(CAREPLACEBLOCK(list, 1, other.get()));
    EXPECT_FALSE(CAREPLACEBLOCK(list, 3, other.get()));
    EXPECT_FALSE(CAGETBLOCK(list, 3));
    CACLOSELIST(list);
    CACLOSESTORE(store);
    EXPECT_FALSE(CAOPENLIST(store, "QXIdList")) << "a closed store's handle is stale";

    const HSTORE again = CAOPENSTORE(path.c_str());
    ASSERT_TRUE(again);
    const HLIST reopened = CAOPENLIST(again, "QXIdList");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(CABLOCKCOUNT(reopened), 3);
    GlobalBlock second(CAGETBLOCK(reopened, 1));
    const GlobalLockGuard<BYTE> bytes(second.get());
    EXPECT_EQ(bytes.get()[9], 9);
    EXPECT_EQ(bytes.get()[10], 0);
    DWORD header = 0;
    CAREADLISTHEADER(reopened, &header, sizeof header);
    EXPECT_EQ(header, 7u);
    BYTE longer[16];
    std::memset(longer, 0xEE, sizeof longer);
    CAREADLISTHEADER(reopened, longer, sizeof longer);  // beyond the stored header is zeroed, not overrun
    EXPECT_EQ(longer[4], 0);
    EXPECT_FALSE(CAOPENLIST(again, "QXFilterList"));
    CACLOSELIST(reopened);
    CACLOSESTORE(again);
    EXPECT_TRUE(onlyTheStoreIsLeft(dir));
}

// Every program start writes its options back: the same bytes again leave the file as it is (no new file is
// made and synced for them), and a change is written.
TEST(OptionsStore, ListsWrittenWithTheBytesTheyHadLeaveTheFileAsItIs) {
    const TempFile dir("");
    const std::string path = storePath(dir);
    HSTORE store = CACREATESTORE(path.c_str());
    writeList(store, "TEVVWOP", 4, 2);
    CACLOSESTORE(store);
    // A second name for the file as it is now: a file written anew takes the path from it.
    const std::string seen = dir.directory() + "seen";
    ASSERT_EQ(::link(path.c_str(), seen.c_str()), 0);
    const auto unchanged = [&] {
        struct stat now {
        }, before{};
        return ::stat(path.c_str(), &now) == 0 && ::stat(seen.c_str(), &before) == 0 && now.st_ino == before.st_ino;
    };

    store = CAOPENSTORE(path.c_str());
    writeList(store, "TEVVWOP", 4, 2);
    const HLIST list = CAOPENLIST(store, "TEVVWOP");
    GlobalBlock same(filledBlock(4));
    EXPECT_TRUE(CAREPLACEBLOCK(list, 1, same.get()));
    CACLOSELIST(list);
    CACLOSESTORE(store);
    EXPECT_TRUE(unchanged()) << "nothing changed, nothing written";

    store = CAOPENSTORE(path.c_str());
    writeList(store, "TEVVWOP", 6, 2);
    CACLOSESTORE(store);
    EXPECT_FALSE(unchanged());
    store = CAOPENSTORE(path.c_str());
    EXPECT_EQ(listValue(store, "TEVVWOP", 2), 6);
    CACLOSESTORE(store);
    ::unlink(seen.c_str());
}

TEST(OptionsStore, DamagedFileStartsAfresh) {
    const TempFile dir("");
    const std::string path = storePath(dir);
    const HSTORE store = CACREATESTORE(path.c_str());
    writeList(store, "QXIdList", 5, 2);
    CACLOSESTORE(store);
    const Bytes whole = test::readFile(path);

    std::vector<Bytes> damaged = {Bytes(100, 0xFF), Bytes{}, Bytes(whole.begin(), whole.begin() + 20)};
    for (std::size_t cut : {whole.size() - 1, whole.size() / 2})
        damaged.emplace_back(whole.begin(), whole.begin() + cut);
    Bytes flipped = whole;
    flipped[flipped.size() / 2] ^= 0x40;
    damaged.push_back(flipped);
    Bytes longer = whole;
    longer.push_back(0);
    damaged.push_back(longer);

    for (const Bytes& bytes : damaged) {
        const TempFile file(bytes, "KX70VW.CA");
        const HSTORE opened = CAOPENSTORE(file.path().c_str());
        ASSERT_TRUE(opened) << bytes.size() << " bytes";
        EXPECT_EQ(listValue(opened, "QXIdList", 2), -1) << bytes.size() << " bytes";
        writeList(opened, "QXFilterList", 3, 1);
        CACLOSESTORE(opened);
        const HSTORE fresh = CAOPENSTORE(file.path().c_str());
        EXPECT_EQ(listValue(fresh, "QXFilterList", 1), 3) << "the damaged file was replaced";
        CACLOSESTORE(fresh);
    }
}

TEST(OptionsStore, KeepsListsInMemoryWhereTheFileCannotBeWritten) {
    const TempFile notADirectory("x");
    const std::string path = notADirectory.path() + "/KX70VW.CA";
    EXPECT_FALSE(CAOPENSTORE(path.c_str()));
    const HSTORE store = CACREATESTORE(path.c_str());
    ASSERT_TRUE(store);
    writeList(store, "QXIdList", 4, 2);
    EXPECT_EQ(listValue(store, "QXIdList", 2), 4);
    CACLOSESTORE(store);
    EXPECT_FALSE(CAOPENSTORE(path.c_str()));
}

// A child that writes the store over and over, each time with lists of a new value, until it is killed; it
// tells the parent of every write it finished.
[[noreturn]] void writeForever(const std::string& path, int finished, BYTE first) {
    for (BYTE value = first;; value = static_cast<BYTE>(value % 250 + 1)) {
        const HSTORE store = CACREATESTORE(path.c_str());
        writeList(store, "Big", value, 400);  // some 800 KB a write, so that kills land inside one
        CACLOSESTORE(store);
        const char done = 1;
        if (::write(finished, &done, 1) != 1) std::_Exit(1);
    }
}

TEST(OptionsStore, SurvivesAKillInMidWrite) {
    const TempFile dir("");
    const std::string path = storePath(dir);
    const HSTORE first = CACREATESTORE(path.c_str());
    writeList(first, "Big", 251, 400);
    CACLOSESTORE(first);
    std::set<int> seen;
    for (int round = 0; round < 12; ++round) {
        int finished[2];
        ASSERT_EQ(::pipe(finished), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) writeForever(path, finished[1], static_cast<BYTE>(1 + 20 * round));
        ::close(finished[1]);
        // One write finished first, however busy the machine: the kill then lands in a later one or between.
        char done = 0;
        ASSERT_EQ(::read(finished[0], &done, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 7));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(finished[0]);
        const HSTORE store = CAOPENSTORE(path.c_str());
        const int value = listValue(store, "Big", 400);
        EXPECT_GT(value, 0) << "round " << round << " lost the list or left it broken";
        seen.insert(value);
        CACLOSESTORE(store);
    }
    EXPECT_GT(seen.size(), 1u) << "no write finished before a kill";
}

TEST(OptionsStore, ThirtyTwoProcessesStartingTogetherKeepEveryList) {
    const TempFile dir("");
    const std::string path = storePath(dir);
    constexpr int kProcesses = 32;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int n = 0; n < kProcesses; ++n) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(gate[1]);
            char go;
            if (::read(gate[0], &go, 1) < 0) ::_exit(3);  // all start when the gate closes
            HSTORE store = CAOPENSTORE(path.c_str());
            if (!store) store = CACREATESTORE(path.c_str());
            writeList(store, "Shared", 1, 20);
            const std::string own = "P" + std::to_string(n);
            writeList(store, own.c_str(), static_cast<BYTE>(n + 1), 2);
            const bool ok = listValue(store, own.c_str(), 2) == n + 1;
            CACLOSESTORE(store);
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const HSTORE store = CAOPENSTORE(path.c_str());
    ASSERT_TRUE(store);
    EXPECT_EQ(listValue(store, "Shared", 20), 1);
    for (int n = 0; n < kProcesses; ++n) {
        const std::string own = "P" + std::to_string(n);
        EXPECT_EQ(listValue(store, own.c_str(), 2), n + 1) << own;
    }
    CACLOSESTORE(store);
    EXPECT_TRUE(onlyTheStoreIsLeft(dir));
}

}  // namespace
}  // namespace vistrel
