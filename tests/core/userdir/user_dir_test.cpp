// Choosing the user directory: the one TEV.INI names, else the modules' own, else the Windows directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "core/userdir/user_dir.h"
#include "platform/kernel/profile.h"
#include "tests/support/bytes.h"

namespace vistrel {
namespace {

using test::TempFile;

// Each test gets its own configuration directory, so the user's TEV.INI is neither read nor
// changed.
class UserDir : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // The value is copied before setenv, which may invalidate the pointer from getenv. The
        // separate flag tells an unset variable from an empty one, so that TearDown can restore
        // either.
        saved_ = old ? old : "";
        hadConfig_ = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", (config_.directory() + "config").c_str(), 1);
    }
    void TearDown() override {
        if (hadConfig_) {
            ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    std::string windows() const { return config_.directory() + "config/vistrel/"; }

    TempFile config_{""};
    TempFile modules_{""};

private:
    std::string saved_;
    bool hadConfig_ = false;
};

TEST_F(UserDir, TheModulesOwnDirectoryServesWhenItCanBeWritten) {
    EXPECT_EQ(UserDirectory(modules_.directory(), "TEVVIEWER99", CanCreateFilesIn), modules_.directory());
    // The one entry is the fixture's own file; a trial file left by the check would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(modules_.directory()), {}), 1)
        << "the test leaves nothing behind but the fixture";
}

TEST_F(UserDir, AUserWhoCannotWriteBesideTheModulesGetsTheWindowsDirectory) {
    // Only the modules' directory is refused, by comparing names, so the outcome does not depend
    // on the rights of the account running the test. Other directories get the real check.
    const auto besideTheModulesRefused = [this](const std::string& dir) {
        return dir != modules_.directory() && CanCreateFilesIn(dir);
    };
    EXPECT_EQ(UserDirectory(modules_.directory(), "TEVVIEWER99", besideTheModulesRefused), windows());
    EXPECT_TRUE(std::filesystem::is_directory(windows())) << "it is made when missing";
}

TEST_F(UserDir, TevIniNamesItsOwn) {
    const TempFile named("");
    std::filesystem::create_directories(windows());
    std::string dir = named.directory();
    dir.pop_back();  // a slash is added where it lacks one
    ASSERT_TRUE(WritePrivateProfileString("TEVVIEWER99", "userdir", dir, "TEV.INI"));
    EXPECT_EQ(UserDirectory(modules_.directory(), "TEVVIEWER99", CanCreateFilesIn), named.directory());
    // The entry belongs to its section, so another section name falls back to the modules'
    // directory.
    EXPECT_EQ(UserDirectory(modules_.directory(), "OTHER", CanCreateFilesIn), modules_.directory());
    // A named directory that is missing is passed over, whereas the Windows directory is created.
    ASSERT_TRUE(WritePrivateProfileString("TEVVIEWER99", "userdir", named.directory() + "missing/", "TEV.INI"));
    EXPECT_EQ(UserDirectory(modules_.directory(), "TEVVIEWER99", CanCreateFilesIn), modules_.directory());
}

TEST_F(UserDir, TheTestRefusesWhatCannotHoldFiles) {
    const TempFile file("x");
    // A slash after an ordinary file's path gives it the form of a directory, but nothing can be
    // created beneath it.
    EXPECT_FALSE(CanCreateFilesIn(file.path() + "/"));
    EXPECT_FALSE(CanCreateFilesIn(file.directory() + "missing/"));
    EXPECT_TRUE(CanCreateFilesIn(file.directory()));
}

}  // namespace
}  // namespace vistrel
