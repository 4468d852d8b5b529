// The DisplayWrite filter, through its module, on record streams wrapped in chained runs of 512-byte blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/bitmap_image.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/dca_text.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

std::string word(unsigned value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A record: its length (counting the 5-byte introducer), class, type and flag, then the body.
std::string record(int kind, int type, const std::string& body, int flag = 0) {
    return word(static_cast<unsigned>(body.size() + 5)) +
           std::string{static_cast<char>(kind), static_cast<char>(type), static_cast<char>(flag)} + body;
}
std::string bodyText(const std::string& body) {
    return record(0xE8, 7, body);
}

// A page format: a word we do not use, font, size (six times the half points), five bytes, the margins, the
// spacing unit and count, four bytes, the alignment code and two bytes more.
std::string pageFormat(unsigned left, unsigned right, unsigned spacingCount = 2) {
    return word(0) + word(159) + word(120) + std::string(5, '\0') + word(left) + word(right) + word(240) +
           std::string{static_cast<char>(spacingCount)} + std::string(4, '\0') + std::string{'\x01', '\0', '\0'};
}

struct Layout {
    std::vector<std::size_t> runs;   // the lengths of the runs; the last one takes what is left
    std::size_t firstListRuns = 60;  // the runs block 0 lists; later list blocks hold the rest
    bool chainBackToStart = false;   // the last list block names block 0 as the next
};

void putWord(std::string& file, std::size_t at, unsigned value) {
    file[at] = static_cast<char>(value >> 8);
    file[at + 1] = static_cast<char>(value);
}

// A DisplayWrite file around a record stream: block 0 lists the runs, whose blocks follow from block 1, each giving
// two bytes of its own and then 510 of the stream; list blocks beyond the first come after the data.
std::string displayWrite(const std::string& stream, const Layout& layout = {}) {
    std::vector<std::string> runs;
    std::size_t taken = 0;
    for (const std::size_t length : layout.runs) {
        runs.push_back(stream.substr(taken, length));
        taken += length;
    }
    runs.push_back(stream.substr(std::min(taken, stream.size())));

    std::string file(512, '\0');
    const std::string signature{"\x80\0\0\x09\x20\0\x4f\x7b\x4a\x5d\x02", 11};  // as DisplayWrite 3 begins
    file.replace(0, signature.size(), signature);
    std::vector<std::pair<unsigned, std::size_t>> entries;  // first block, length
    for (const std::string& run : runs) {
        entries.emplace_back(static_cast<unsigned>(file.size() / 512), run.size());
        for (std::size_t at = 0; at < std::max<std::size_t>(run.size(), 1); at += 510) {
            std::string block(512, '\0');
            const std::string part = run.substr(at, 510);
            block.replace(2, part.size(), part);
            file += block;
        }
    }
    std::size_t list = 0, next = 0, linkAt = 83, countAt = 85, entriesAt = 89;
    for (std::size_t per = layout.firstListRuns;; per = 71) {
        const std::size_t count = std::min(per, entries.size() - next);
        file[list + countAt] = static_cast<char>(count);
        for (std::size_t i = 0; i < count; ++i, ++next) {
            putWord(file, list + entriesAt + 7 * i, entries[next].first);
            putWord(file, list + entriesAt + 7 * i + 2, static_cast<unsigned>(entries[next].second));
        }
        if (next == entries.size()) {
            putWord(file, list + linkAt, layout.chainBackToStart ? 0 : 0xFFFF);
            return file;
        }
        putWord(file, list + linkAt, static_cast<unsigned>(file.size() / 512));
        list = file.size();
        file += std::string(512, '\0');
        linkAt = 6, countAt = 8, entriesAt = 12;
    }
}

std::string dw(const std::string& stream, const Layout& layout = {}, TraceOptions options = {}) {
    return trace("RF67TXT", displayWrite(stream, layout), options);
}

constexpr TraceOptions kParagraphs{.paragraphs = true};

void expectResumes(const std::string& file, const std::string& what) {
    const TempFile fixture(file, "fixture.dw");
    const auto faults = checkFilter("RF67TXT", fixture.path());
    EXPECT_TRUE(faults.empty()) << what << ": " << (faults.empty() ? "" : faults.front());
}

struct Case {
    std::string stream;
    std::string expected;
};

TEST(DisplayWriteFilter, TextCodesBlanksAndLines) {
    const Case cases[] = {
        {bodyText(ebcdic("Plain text")), "Plain text"},
        {bodyText(ebcdic("one\x06two\x0dthree")), "one\ntwo\nthree"},
        {bodyText(ebcdic("a  \x16\x16") + ebcdic("b")), "a <hidden  >b"},  // the first blank stays
        {bodyText(ebcdic("one  \x06")), "one  \n"},                        // blanks before a break are written
        {bodyText(ebcdic("a\x23z")), "az"},                                // a code with no meaning
        {bodyText(ebcdic("a") + dcaSequence(0xC0, 0x01, "\x11\x22") + ebcdic("z")), "az"},
        {record(0xE1, 6, "") + bodyText(ebcdic("never")), ""},
        {record(0xE8, 3, ebcdic("Header")) + bodyText(ebcdic("Body")), "Body"},
    };
    for (const auto& [stream, expected] : cases) EXPECT_EQ(dw(stream), expected) << stream;
}

TEST(DisplayWriteFilter, NewLinesAndPageEndsShowAsBlanks) {
    const std::string lines = dw(bodyText(ebcdic("one\x15two \x15three\x0c") + ebcdic("four")));
    EXPECT_EQ(lines, "one two three four") << lines;
}

TEST(DisplayWriteFilter, ScriptsAndAttributes) {
    const std::string stream = bodyText(ebcdic("a\x09") + ebcdic("2\x09") + "\x38" + ebcdic("b") + "\x38" +
                                        dcaSequence(0xD1, 0x8A) + ebcdic("c") + dcaSequence(0xD1, 0x8E));
    EXPECT_EQ(dw(stream), "a<sup>2</sup>b<sub><b>c</b>");  // 0x09 twice is one shift; 0x38 then ends it
}

TEST(DisplayWriteFilter, PageAndTabFormatsFromRecordsAndTheirReplay) {
    const std::string tabs{
        "\0\0"
        "\0\0\x0b"
        "\x03\0\x15",
        8};  // unused, units: columns; stops at 10 and 20
    // The page format starts 500 bytes into the run, so that its margins cross a block start.
    const std::string filler = record(0xE5, 1, std::string(495 - 5, '\0'));
    const std::string stream = filler + record(0xE2, 1, "") + record(0xE6, 1, pageFormat(1416, 10488)) +
                               record(0xE6, 2, tabs) +
                               bodyText(ebcdic("a") + dcaSequence(0xD2, 0x11, word(100) + word(200)) + ebcdic("b") +
                                        dcaSequence(0xD4, 0x04) + ebcdic("c\x06"));
    const std::string traced = dw(stream, {}, kParagraphs);
    EXPECT_NE(traced.find("<margins=1416,10488>"), std::string::npos) << traced;
    EXPECT_NE(traced.find("<tabs=1@1440/32 3@2880/32>"), std::string::npos) << traced;
    // The replay reads the stored format at its own place: the same margins as read inline.
    const std::size_t replayed = traced.find("b<indents=0,0,0><margins=1416,10488>");
    EXPECT_NE(replayed, std::string::npos) << traced;
    expectResumes(displayWrite(stream), "a replayed page format");
}

// A stop before the margin (a position word of 0x8000 in twips) is stored as it stands; a new line at indent
// level 0 takes its column, which read unsigned is millions of columns across, and the tab after it has no stop
// past that column.
TEST(DisplayWriteFilter, AStopBeforeTheMarginLeavesATabAfterANewLineWithNoStop) {
    const std::string stops = std::string{'\x01', '\x01'} + word(0x8000);  // units: twips; one stop of kind 1
    const std::string stream =
        bodyText(dcaSequence(0xD2, 0x01, stops) + ebcdic("a") + "\x15" + ebcdic("b") + "\x05" + ebcdic("c") + "\x06");
    const std::string traced = dw(stream, {}, kParagraphs);
    EXPECT_NE(traced.find("@-32769/32>"), std::string::npos) << traced;
    EXPECT_NE(traced.find("a b\tc"), std::string::npos) << traced;
    expectResumes(displayWrite(stream), "a stop before the margin");
}

TEST(DisplayWriteFilter, AParagraphAfterACentredOneStartsLeft) {
    // The page format inside the title's line, as DisplayWrite writes the next paragraph's, leaves it centred.
    const std::string stream = bodyText(dcaSequence(0xD4, 0x0F, "\x01") + ebcdic("   Title") +
                                        dcaSequence(0xD4, 0x05, pageFormat(1440, 10800)) + "\x06" + ebcdic("Text\x06") +
                                        dcaSequence(0xD2, 0x09, "\x04") + ebcdic("More\x06"));
    const std::string traced = dw(stream, {}, kParagraphs);
    EXPECT_NE(traced.find("<align=centre><hidden  ><hidden  ><hidden  >Title<spacing=3,240,0,0>\n<align=left>Text"),
              std::string::npos)
        << traced;
    expectResumes(displayWrite(stream), "centring and double spacing");
}

// Paragraph ends in the last byte of a 511-byte run and in the last two bytes of a 1023-byte run, text over
// three list blocks: every break resumes without a bail-out.
TEST(DisplayWriteFilter, ResumesAtRunEndsAndAcrossListBlocks) {
    const std::string first = ebcdic(std::string(511 - 5 - 1, 'x')) + "\x06";
    const std::string second = ebcdic(std::string(1023 - 2, 'y')) + "\x06\x06";
    const std::string stream = bodyText(first + second + ebcdic("zzzzzzzz"));
    const Layout layout{.runs = {511, 1023}, .firstListRuns = 1};
    const std::string traced = dw(stream, layout);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), '\n'), 3) << traced.substr(traced.size() - 40);
    EXPECT_EQ(traced.substr(traced.size() - 8), "zzzzzzzz");
    expectResumes(displayWrite(stream, layout), "run ends and list blocks");
}

TEST(DisplayWriteFilter, AListChainBackToTheStartEnds) {
    const std::string stream = bodyText(ebcdic("one\x06two\x06three"));
    const Layout layout{.runs = {10, 10}, .firstListRuns = 1, .chainBackToStart = true};
    EXPECT_EQ(dw(stream, layout), "one\ntwo\nthree");
}

// The one real DCA revisable-form stream, wrapped as DisplayWrite keeps it and cut into runs of 511 and 1021 bytes.
TEST(DisplayWriteFilter, TheRealRecordStreamGivesTheWordsOfAnotherReader) {
    VISTREL_REQUIRE_SAMPLES();
    for (const std::string& path : samplesUnder({"wordproc/dca-rft/"})) {
        const Bytes bytes = readFile(path);
        const std::string stream(bytes.begin(), bytes.end());
        const TempFile stored(displayWrite(stream, {.runs = {511, 1021}}), "wrapped.dw");

        const std::optional<std::string> ours = textReaderText(stored.path());
        ASSERT_TRUE(ours) << path;
        const auto theirs = wordCounts(commandOutput("iconv -f IBM500 -t UTF-8 '" + path + "'"));
        const auto mine = wordCounts(*ours);
        EXPECT_GE(wordShare(theirs, mine), 0.95) << path;  // found
        EXPECT_GE(wordShare(mine, theirs), 0.95) << path;  // clean

        const std::string traced = trace("RF67TXT", readFile(stored.path()), kParagraphs);
        const std::size_t tabs = traced.find("<tabs=");
        ASSERT_NE(tabs, std::string::npos);
        const std::string stops = traced.substr(tabs, traced.find('>', tabs) - tabs);
        EXPECT_EQ(std::count(stops.begin(), stops.end(), '@'), 37) << stops;  // from its tab format record
        // The centred title ends its paragraph, and the next one is left-aligned.
        const std::size_t centred = traced.find("<align=centre>");
        ASSERT_NE(centred, std::string::npos);
        const std::size_t end = traced.find('\n', centred);
        const std::size_t next = traced.find("Sluwe", end);
        ASSERT_NE(next, std::string::npos);
        EXPECT_NE(traced.substr(end, next - end).find("<align=left>"), std::string::npos) << traced.substr(end, 400);
        const auto faults = checkFilter("RF67TXT", stored.path());
        EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front());
    }
}

// The report the filter check reads, in three runs whose list goes on in a second list block: a page format,
// five tab stops and a header, then a centred bold title, thirty-nine paragraphs with a tab, and an indented
// paragraph over a carrier return, double spacing with a superscript and a subscript, underlined words,
// backspaces, a new line and a page end.
TEST(DisplayWriteFilter, FixtureIsItsRecipe) {
    const std::string tabs = word(0) + std::string{'\0',   '\0',   '\x06', '\0',   '\0',   '\x0b', '\x03', '\0',
                                                   '\x15', '\x04', '\0',   '\x1f', '\x01', '\0',   '\x29'};
    std::string body = dcaSequence(0xD4, 0x0F, "\x01") + ebcdic("   Quarterly report") + dcaSequence(0xD1, 0x8A) +
                       "\x06" + dcaSequence(0xD1, 0x8E);
    for (int k = 1; k < 40; ++k) {
        body += ebcdicSentence("Paragraph " + std::to_string(k) +
                               " of the report, with words enough to fill a line or two of text, and a tab") +
                "\x05" + ebcdicSentence("here.") + "\x06";
    }
    body += ebcdic("Item") + "\x39" +
            ebcdic(
                "indented text that runs on\x0d"
                "and a second line\x06");
    body += dcaSequence(0xD2, 0x09, "\x04") +
            ebcdic(
                "Double spaced \x09"
                "2\x09 text and H") +
            "\x38" + ebcdic("2") + "\x38" + ebcdicSentence(" O.") + "\x06";
    body += dcaSequence(0xD4, 0x0A, word(0)) + ebcdic("underlined") + dcaSequence(0xD4, 0x0E) +
            ebcdic(
                " and  \x16\x16"
                "back\x15new line\x0cpage\x06");
    const std::string stream = record(0xE1, 3, "") + record(0xE2, 1, "") + record(0xE6, 1, pageFormat(1440, 10800)) +
                               record(0xE6, 2, tabs) + record(0xE8, 3, ebcdic("Header text")) + bodyText(body) +
                               record(0xE1, 6, "");
    Layout layout;
    layout.runs = {511, 1021};
    layout.firstListRuns = 1;
    holdFixtureRecipe("RF67TXT", "report.dw", ByteBuilder().text(displayWrite(stream, layout)).bytes());
}

}  // namespace
}  // namespace vistrel::test
