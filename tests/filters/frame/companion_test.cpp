// Companion files are found beside the viewed file only, by their last component, without regard to case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "filters/frame/companion.h"
#include "filters/frame/exports.h"
#include "platform/kernel/file.h"
#include "tests/support/bytes.h"

namespace vistrel::test {
namespace {

using frame::Companion;
using frame::findBeside;

TEST(Companion, FoundBesideByLastComponentIgnoringCase) {
    const TempFile viewed("table", "PEOPLE.DB");
    viewed.write("People.MB", "memo");
    const std::string expected = viewed.directory() + "People.MB";
    // Backslash, slash and drive colon all end the directory part. The expected path carries the
    // spelling on disk, People.MB, not the one asked for.
    const char* names[] = {"people.mb", "PEOPLE.MB", "C:\\DATA\\PEOPLE.MB", "A:people.mb", "../elsewhere/people.mb"};
    for (const char* name : names) EXPECT_EQ(findBeside(viewed.directory(), name), expected) << name;
}

TEST(Companion, NeverTheWorkingDirectoryNorTheNameAsGiven) {
    const TempFile viewed("table", "PEOPLE.DB");
    const TempFile elsewhere("memo", "PEOPLE.MB");
    // The working directory belongs to the whole process, so it is put back at the end; later
    // tests would otherwise run in a directory that belongs to this one.
    const std::string before = std::filesystem::current_path();
    ASSERT_EQ(::chdir(elsewhere.directory().c_str()), 0);
    EXPECT_EQ(findBeside(viewed.directory(), "PEOPLE.MB"), "") << "a same-named file in the working directory";
    EXPECT_EQ(findBeside(viewed.directory(), elsewhere.path()), "") << "a whole path to another directory";
    EXPECT_EQ(findBeside("", "PEOPLE.MB"), "") << "no directory known";
    EXPECT_FALSE(frame::blockOpen(viewed.directory().c_str(), elsewhere.path().c_str(), OF_READ));
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST(Companion, OnlyRegularFiles) {
    const TempFile viewed("table", "PEOPLE.DB");
    // The directory's name matches apart from case, so it is its kind alone that rules it out.
    std::filesystem::create_directory(viewed.directory() + "people.mb");
    EXPECT_EQ(findBeside(viewed.directory(), "PEOPLE.MB"), "");
    EXPECT_EQ(findBeside(viewed.directory(), ".."), "");
}

TEST(Companion, ReadsAtOffsetsAndClosesWhenItGoes) {
    const TempFile viewed("table", "PEOPLE.DB");
    const std::string memo = viewed.write("PEOPLE.MB", "0123456789");
    // Kept outside the block, so that the handle can be tried after its owners are gone.
    HFILE handle;
    {
        Companion file(_lopen(memo, OF_READ));
        ASSERT_TRUE(file);
        handle = file.handle();
        BYTE bytes[4] = {};
        EXPECT_EQ(file.size(), 10);
        // Four bytes are asked for at offset 8 of 10, so two come back; a negative offset reads
        // nothing.
        EXPECT_EQ(file.readAt(8, bytes), 2u) << "what the file still holds";
        EXPECT_EQ(bytes[0], '8');
        EXPECT_EQ(file.readAt(-1, bytes), 0u);
        // Ownership passes to the new object, which closes the handle at the end of the block; the
        // emptied one has nothing left to close.
        Companion moved = std::move(file);
        EXPECT_FALSE(file);  // NOLINT(bugprone-use-after-move): a moved-from companion holds nothing
        EXPECT_TRUE(moved);
    }
    EXPECT_LT(FileSize(handle), 0) << "the handle was closed";
}

}  // namespace
}  // namespace vistrel::test
