// The DCA final-form filter, through its module, on streams of EBCDIC codes and control sequences.
#include <gtest/gtest.h>

#include "tests/support/bitmap_image.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/dca_text.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

std::string sequence(int kind, int function, const std::string& parameters = {}) {
    return dcaSequence(kind, function, parameters);
}

// A tab-setting sequence of entries of a kind and a big-endian column.
std::string tabs(std::initializer_list<std::pair<int, int>> entries) {
    std::string list{'\0'};  // the units flag: columns
    for (const auto& [kind, column] : entries) {
        list += std::string{static_cast<char>(kind), static_cast<char>(column >> 8), static_cast<char>(column)};
    }
    return sequence(0xD2, 0x01, list);
}

std::string fft(const std::string& file, TraceOptions options = {}) {
    return trace("RF70FFT", file, options);
}

constexpr TraceOptions kParagraphs{.paragraphs = true};

struct Case {
    std::string file;
    std::string expected;
};

TEST(DcaFinalFormFilter, TextLinesAndBlanks) {
    const Case cases[] = {
        {ebcdic("Plain text"), "Plain text"},
        {ebcdic("one\x15two\x0cthree"), "onetwothree"},  // a new line and a page end join without a blank
        {ebcdic("one  \x0dtwo\x06three"), "one  \ntwo\nthree"},
        {ebcdic("a  \x16\x16") + ebcdic("b"), "a <hidden  >b"},  // two blanks, two backspaces: the first stays
        {ebcdic("a\x09") + ebcdic("2") + "\x38" + ebcdic(" b") + "\x38" + ebcdic("3\x09"),
         "a<sup>2</sup> b<sub>3</sub>"},
        {ebcdic("abc"), "abc"},  // shorter than a sequence head
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(fft(file), expected) << file;
}

TEST(DcaFinalFormFilter, SequencesSetAttributesMarginsAndJustification) {
    EXPECT_EQ(fft(sequence(0xD1, 0x8A) + ebcdic("bold") + sequence(0xD1, 0x8E) + ebcdic(" plain")),
              "<b>bold</b> plain");
    const std::string margins =
        fft(sequence(0xD2, 0x11, std::string{'\0', '\0', 0x25, 0x1C}) + ebcdic("x"), kParagraphs);
    EXPECT_NE(margins.find("<margins=2160,9500>"), std::string::npos) << margins;  // 0 keeps the left margin
    const std::string other = fft(sequence(0xD2, 0x0D, "\x01\x63") + ebcdic("x"), kParagraphs);
    EXPECT_EQ(other.find("<align=justify>"), std::string::npos) << other;
    const std::string justified = fft(sequence(0xD2, 0x0D, "\x01\x64") + ebcdic("x"), kParagraphs);
    EXPECT_NE(justified.find("<align=justify>x"), std::string::npos) << justified;
}

TEST(DcaFinalFormFilter, TabStopsComeFromTheirSequenceOnly) {
    const std::string before = fft(ebcdic("Hello, a file that begins with text") + tabs({{0, 10}}), kParagraphs);
    EXPECT_NE(before.find("<tabs=>"), std::string::npos) << before;  // nothing read from the text
    const std::string stops = fft(tabs({{0, 1}, {1, 11}, {3, 21}, {4, 31}}) + ebcdic("a\x05"
                                                                                     "b"),
                                  kParagraphs);
    EXPECT_NE(stops.find("<tabs=1@0/32 4@1440/32 3@2880/32 2@4320/32>a\tb"), std::string::npos) << stops;
}

// The real final-form sample: its words as the text reader gives them against iconv's reading of its bytes.
TEST(DcaFinalFormFilter, TheSampleGivesTheWordsOfAnotherReader) {
    VISTREL_REQUIRE_SAMPLES();
    for (const std::string& path : samplesUnder({"wordproc/dca-fft/"})) {
        const std::optional<std::string> ours = textReaderText(path);
        ASSERT_TRUE(ours) << path;
        const auto theirs = wordCounts(commandOutput("iconv -f IBM500 -t UTF-8 '" + path + "'"));
        const auto mine = wordCounts(*ours);
        EXPECT_GE(wordShare(theirs, mine), 0.95) << path;  // found
        EXPECT_GE(wordShare(mine, theirs), 0.95) << path;  // clean
    }
}

// The report the filter check reads: tab stops, a line spacing and justification, then forty paragraphs with a
// bold word, and now and then an indented paragraph over a carrier return, and new tab stops with a total on a
// decimal tab; at the end the text is left-aligned again.
TEST(DcaFinalFormFilter, FixtureIsItsRecipe) {
    constexpr char kRequiredCarrierReturn = '\x06', kIndent = '\x39', kCarrierReturn = '\x0d', kTab = '\x05';
    std::string report = tabs({{0, 6}, {0, 16}, {1, 30}}) +
                         sequence(0xD1, 0x05, std::string{'\0', '\x0b', '\0', '\x90', '\x01'}) +
                         sequence(0xD2, 0x0D, std::string{'\x01', '\x64'});
    for (int k = 0; k < 40; ++k) {
        report += ebcdicSentence("Paragraph " + std::to_string(k) + " of the final-form text, justified and ") +
                  sequence(0xD1, 0x8A) + ebcdicSentence("bold") + sequence(0xD1, 0x8E) + ebcdicSentence(" words.") +
                  kRequiredCarrierReturn;
        if (k % 5 == 0) {
            report += kIndent + ebcdicSentence("An indented paragraph") + kCarrierReturn +
                      ebcdicSentence("that goes on after a carrier return.") + kRequiredCarrierReturn;
        }
        if (k % 7 == 0) {
            report += tabs({{0, 10}, {3, 40}}) + ebcdicSentence("Total") + kTab + ebcdicSentence("12.50") +
                      kRequiredCarrierReturn;
        }
    }
    report += sequence(0xD2, 0x0D, std::string{'\0', '\x64'}) + ebcdicSentence("Left again.") + kRequiredCarrierReturn;
    holdFixtureRecipe("RF70FFT", "report.fft", ByteBuilder().text(report).bytes());
}

}  // namespace
}  // namespace vistrel::test
