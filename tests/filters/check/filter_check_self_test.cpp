// The filter check finds the faults it is there to find.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"

namespace vistrel::test {
namespace {

constexpr std::string_view kDocument = "plain\n*bold\nstill bold\n/plain again\n";

// The faulty filters are kept out of the module directory.
std::string faulty(const char* name) {
    return std::string(VISTREL_TEST_MODULE_DIR) + "/" + name;
}

TEST(FilterCheck, PassesASoundFilter) {
    const TempFile file(kDocument);
    EXPECT_EQ(checkFilter(faulty("RFSOUND"), file.path()), std::vector<std::string>{});
}

TEST(FilterCheck, FindsStateLeftOutOfTheSaveData) {
    const TempFile file(kDocument);
    const std::vector<std::string> faults = checkResume(faulty("RFFORGET"), file.path());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("resuming at position"), std::string::npos) << faults[0];
}

TEST(FilterCheck, FindsAFilterThatNeverEnds) {
    const TempFile file(std::string_view("text\n*bold to the end"));
    const std::vector<std::string> faults =
        checkDamage(faulty("RFLOOPS"), file.path(), {.truncations = 2, .corruptions = 0, .secondsPerRun = 1});
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find("hangs"), std::string::npos) << faults[0];
}

TEST(FilterCheck, FindsAModuleThatIsMissing) {
    const TempFile file(kDocument);
    EXPECT_FALSE(checkResume(faulty("RFNOSUCH"), file.path()).empty());
}

}  // namespace
}  // namespace vistrel::test
