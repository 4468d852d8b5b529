// The Word 6 filter, through its module, on the shared samples.
#include <gtest/gtest.h>

#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A read step sends every attribute, on or off, before its text.
constexpr std::string_view kStepStart = "</b></i></s></u></wu></uu></du></caps></shadow></outline></sc></sub></sup>";

std::string sample(const std::string& name) {
    return samplesDirectory() + "/wordproc/word-6/" + name;
}

TEST(Word6Filter, EncryptedDocumentsAreRefused) {
    VISTREL_REQUIRE_SAMPLES();
    for (const char* name : {"wv-95-password1.doc", "wv-EncryptedDoc95PasswordIs--_password1.doc"})
        EXPECT_EQ(traceFile("RF70W6", sample(name)), "<refused -4>") << name;
}

TEST(Word6Filter, TextWithCharacterRunsAndLastParagraph) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string text = traceFile("RF70W6", sample("poi-Word95.doc"));
    EXPECT_NE(text.find("some RED text and some <b>BLUE BOLD</b> text"), std::string::npos) << text;
    EXPECT_NE(text.find("Last (4<sup>th</sup>) paragraph."), std::string::npos) << text;
}

TEST(Word6Filter, FastSavedPiecesAndSections) {
    VISTREL_REQUIRE_SAMPLES();
    EXPECT_NE(traceFile("RF70W6", sample("sist2-word6_fastsaved.doc")).size(), 0u);
    EXPECT_EQ(traceFile("RF70W6", sample("poi-Word6_sections.doc")),
              std::string(kStepStart) + "This is a test.\n\n<page>This is a new section.\n<page>");
}

}  // namespace
}  // namespace vistrel::test
