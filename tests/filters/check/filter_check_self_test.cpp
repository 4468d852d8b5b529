// The filter check finds the faults it is there to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "tests/engines/vector/vector_script.h"
#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
#include "tests/support/trace.h"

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

// A drawing whose second rectangle, after a break, is drawn in the pen sent before it.
vec::test::VectorScript penBeforeTheBreak(bool sentAgain) {
    vec::test::VectorScript script(vec::test::header(0, 0, 100, 100));
    script.pen(0x000000FF, 3).rectangle(0, 0, 10, 10).groupBreak();
    if (sentAgain) script.pen(0x000000FF, 3);
    script.rectangle(20, 20, 30, 40);
    return script;
}

TEST(FilterCheck, ShowsVectorRecordsWithTheirValues) {
    const std::string text = trace(faulty("RF99VEC"), penBeforeTheBreak(false).bytes());
    EXPECT_NE(text.find("<vector 0,0,100,100 @96x96 flags=0 bg=#00ffffff>"), std::string::npos) << text;
    EXPECT_NE(text.find("<pen 0 w=3 #000000ff><rectangle 0,0,10,10><group>\n<rectangle 20,20,30,40>"),
              std::string::npos)
        << text;
}

TEST(FilterCheck, FindsADrawingStepThatDoesNotSendTheStateInForce) {
    const TempFile lost(penBeforeTheBreak(false).bytes());
    const std::vector<std::string> faults = checkResume(faulty("RF99VEC"), lost.path());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("vector: pen 0 w=3 #000000ff"), std::string::npos) << faults[0];

    const TempFile kept(penBeforeTheBreak(true).bytes());
    EXPECT_EQ(checkResume(faulty("RF99VEC"), kept.path()), std::vector<std::string>{});
}

TEST(FilterCheck, FindsAFilterThatNeverEnds) {
    const TempFile file(std::string_view("text\n*bold to the end"));
    const std::vector<std::string> faults = checkDamage(
        faulty("RFLOOPS"), file.path(), {.truncations = 2, .corruptions = 0, .secondsPerRun = 1, .damagedShare = 1});
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find("hangs"), std::string::npos) << faults[0];
}

// Damaged variants are read one after another in a child process; each crash is put down to the variant that
// caused it, and the variants after it are still read.
TEST(FilterCheck, PutsEachCrashDownToItsVariant) {
    const TempFile file(std::string_view("plain\n#more"));  // cuts to 7 bytes and more reach the "#"
    const std::vector<std::string> faults =
        checkDamage(faulty("RFCRASHES"), file.path(), {.corruptions = 0, .damagedShare = 1});
    std::vector<std::string> expected;
    for (const int length : {7, 8, 9, 10})
        expected.push_back("fixture.bin cut to " + std::to_string(length) + " bytes: crashes (signal 6)");
    EXPECT_EQ(std::multiset<std::string>(faults.begin(), faults.end()),
              std::multiset<std::string>(expected.begin(), expected.end()));
}

// A share of the damaged variants is the same part of them on every run, and at least one of them.
TEST(FilterCheck, ReadsAFixedShareOfTheDamagedVariants) {
    const std::vector<std::size_t> quarter = chosenDamagedVariants(100, 0.25);
    EXPECT_EQ(quarter.size(), 25u);
    EXPECT_EQ(quarter, chosenDamagedVariants(100, 0.25));
    EXPECT_TRUE(std::is_sorted(quarter.begin(), quarter.end()));
    EXPECT_EQ(std::set<std::size_t>(quarter.begin(), quarter.end()).size(), 25u);
    EXPECT_LT(quarter.back(), 100u);
    EXPECT_GT(quarter.back() - quarter.front(), 50u) << "spread over the variants, not the first quarter";
    EXPECT_EQ(chosenDamagedVariants(100, 1).size(), 100u);
    EXPECT_EQ(chosenDamagedVariants(10, 0.01).size(), 1u);
}

// VISTREL_DAMAGE_SHARE chooses the share; without it CI reads a quarter and any other run all of them.
TEST(FilterCheck, TakesTheShareFromTheEnvironment) {
    const auto kept = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> ci = kept("CI"), share = kept("VISTREL_DAMAGE_SHARE");
    const struct {
        const char* ci;
        const char* share;
        double expected;
    } cases[] = {
        {nullptr, nullptr, 1}, {"true", nullptr, 0.25}, {"true", "all", 1},  {nullptr, "0.5", 0.5},
        {"true", "1", 1},      {"true", "2", 0.25},     {"true", "x", 0.25}, {nullptr, "0", 1},
    };
    for (const auto& c : cases) {
        c.ci ? ::setenv("CI", c.ci, 1) : ::unsetenv("CI");
        c.share ? ::setenv("VISTREL_DAMAGE_SHARE", c.share, 1) : ::unsetenv("VISTREL_DAMAGE_SHARE");
        EXPECT_EQ(damagedShareFromEnvironment(), c.expected) << (c.ci ? c.ci : "-") << " " << (c.share ? c.share : "-");
    }
    ci ? ::setenv("CI", ci->c_str(), 1) : ::unsetenv("CI");
    share ? ::setenv("VISTREL_DAMAGE_SHARE", share->c_str(), 1) : ::unsetenv("VISTREL_DAMAGE_SHARE");
}

TEST(FilterCheck, FindsAModuleThatIsMissing) {
    const TempFile file(kDocument);
    EXPECT_FALSE(checkResume(faulty("RFNOSUCH"), file.path()).empty());
}

}  // namespace
}  // namespace vistrel::test
