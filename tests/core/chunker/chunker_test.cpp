// The chunker driven by real filters: the plain-text filter and a script filter whose files are recipes of
// stream-output calls. Every chunk is made again from its saved position and compared with the chunk first
// made; the contents of each kind of section are checked where the engines read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "contracts/chunk_access.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"
#include "services/utility/utility.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"

namespace vistrel::test {
namespace {

const std::string kScript = VISTREL_TEST_MODULE_DIR "/TS70SCRP";
const std::string kBigSaveScript = VISTREL_TEST_MODULE_DIR "/TS70SCRB";

// A script; a body that declares no section is one text section.
std::string script(const std::string& body, const std::string& header = "VSCRIPT") {
    // The rfind at position 0 is a starts-with test: "para x" becomes the header, "section 0",
    // "read" and then "para x". A body beginning with secno does not match "section" and gets the
    // text section too; a body with its own section must also give its own read.
    return header + "\n" + (body.rfind("section", 0) == 0 ? body : "section 0\nread\n" + body);
}

// A count of 0 gives an empty string, which the test of text cells ended early uses for its sheet
// of three columns.
std::string repeat(int times, const std::string& lines) {
    std::string text;
    for (int k = 0; k < times; ++k) text += lines;
    return text;
}

std::vector<std::string> faultsOf(const std::string& file, const std::string& module = kScript) {
    const TempFile temp(file);
    return checkChunker(module, temp.path());
}

// Copies the bytes instead of casting a pointer, so odd offsets work; at() throws when the offset
// lies past the data.
WORD word(const std::vector<BYTE>& bytes, std::size_t at) {
    WORD w = 0;
    std::memcpy(&w, &bytes.at(at), 2);
    return w;
}

struct Case {
    const char* name;
    std::string file;
};

TEST(ChunkerText, EveryChunkMadeAgainIsTheChunkFirstMade) {
    // In these scripts a count and a star repeat the line: "200*trow 3 cell" stands for 200 such
    // rows. repeat() can do the same for a group of several lines.
    const Case cases[] = {
        {"short paragraphs", script(repeat(300, "para The quick brown fox\n") + "eof\n")},
        {"one paragraph of many chunks", script("big 20000 y\npara\neof\n")},
        {"attributes at every turn", script(repeat(900, "chars abcde\nbold 1\nchars fgh\nbold 0\n") + "para\neof\n")},
        {"properties given after the text",
         script(repeat(200, "chars some words\nalign 3\nindents 10 20 30\ntabs 3\npara\n") + "eof\n")},
        {"tables across chunks", script("table\n200*trow 3 cell\nendtable\npara after\neof\n")},
        {"a table row longer than a chunk", script("table\ntrow 300 abcdefghijklmnopq\nendtable\npara\neof\n")},
        {"pictures in a long paragraph", script(repeat(400, "chars picture\ngraphic 100 200\n") + "para\neof\n")},
        {"notes in a long paragraph",
         script("big 3000\nsub\nchars a note\nsub\nchars nested\nendsub\nendsub\nbig 3000\npara\neof\n")},
        {"strings across chunk ends", script(repeat(600, "str string text \n") + "para\neof\n")},
        {"characters that do not count", script(repeat(1500, "chars ab\nx 65 0\nspecial 3 0\n") + "para\neof\n")},
        {"positions and fonts", script(repeat(500, "chars ab\ngoto 100\nfont Arial\nfont Times\n") + "para\neof\n")},
        {"sections", script("para first\neos\nsection 0\nread\n300*para second\neos\nsection 0\nread\npara third\n")},
    };
    for (const auto& [name, file] : cases) {
        const auto faults = faultsOf(file);
        // gtest evaluates the streamed text on failure alone, so front() is not called on an empty
        // list.
        EXPECT_TRUE(faults.empty()) << name << ": " << faults.size() << " faults, first " << faults.front();
    }
}

TEST(ChunkerText, PlainTextFilesMakeTheSameChunksAgain) {
    std::string lines;
    for (int k = 0; k < 400; ++k) lines += std::string(static_cast<std::size_t>(k % 90), 'a' + k % 26) + "\r\n";
    for (const std::string& file : {lines, std::string(20000, 'x'), std::string()}) {
        const auto faults = faultsOf(file, "RF70ASC8");
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

// A run of a script to its end.
struct Read {
    // Expectations in a constructor record a failure but cannot end the test; the ASSERT macros
    // return from the function and are not allowed here.
    explicit Read(const std::string& file, const std::string& module = kScript) : temp(file), run(module, temp.path()) {
        EXPECT_TRUE(run.ready());
        EXPECT_TRUE(run.readAll());
    }
    std::vector<BYTE> chunk(WORD section, WORD k) { return run.chunk(section, k); }
    std::string text(WORD section = 0) {
        std::string all;
        // The length in use comes from entry(), since a chunk's buffer is larger than its text.
        // Fetching through run.chunk() makes again a chunk that has left the cache, so calling
        // this after a flush checks the remaking too.
        for (WORD k = 0; k <= run.section(section).lastChunk; ++k)
            all += chunkText(run.chunk(section, k), run.entry(section, k).text.length);
        return all;
    }
    // Declared before run because members are built in this order and run is given temp's path; at
    // the end run goes first, while temp still exists.
    TempFile temp;
    ChunkerRun run;
};

TEST(ChunkerText, ParagraphPropertiesStandBeforeTheFirstCharacter) {
    // Both alignments come after the characters in the script, yet apply to the whole paragraph,
    // so the chunk has to carry them ahead of the 'h'.
    Read read(script("chars hello\nalign 3\nalign 2\npara\neof\n"));
    const std::vector<BYTE> chunk = read.chunk(0, 0);
    ASSERT_GT(chunk.size(), kDefaultTabTokenBytes + 4);
    EXPECT_EQ(chunk[0], kTokenLead);
    EXPECT_EQ(chunk[1], static_cast<BYTE>(Token::TabStops));
    EXPECT_EQ(word(chunk, 2), kDefaultTabStops);
    // The tab token comes first; the alignment token behind it takes four bytes, lead, identifier
    // and a WORD, which puts the text at at + 4.
    const std::size_t at = kDefaultTabTokenBytes;
    EXPECT_EQ(chunk[at + 1], static_cast<BYTE>(Token::ParaAlign));
    EXPECT_EQ(word(chunk, at + 2), 2) << "the second alignment overwrites the first";
    EXPECT_EQ(chunk[at + 4], 'h');
    EXPECT_EQ(read.text(), "hello\n<eof>");
}

TEST(ChunkerText, LongParagraphGoesOnInContinuationChunks) {
    Read read(script("big 9000 y\npara\ntabs 25\npara tabbed\neof\n"));
    const SectionInfo info = read.run.section(0);
    ASSERT_GE(info.lastChunk, 2);
    EXPECT_TRUE(read.run.entry(0, 1).flagsB & kChunkContinuation);
    EXPECT_EQ(read.run.entry(0, 1).text.charsAtParaStart, 0u);
    // The first chunk is full: each 'y' takes one byte and the tab token the rest, so the
    // characters before chunk 1 are the limit less that token. The paragraph began with the
    // section, hence 0 at its start.
    EXPECT_EQ(read.run.entry(0, 1).text.charsBefore, kChunkLimit - kDefaultTabTokenBytes);
    EXPECT_EQ(read.text(), std::string(9000, 'y') + "\ntabbed\n<eof>");
    // The paragraph that begins in the last chunk keeps all its tab stops.
    const WORD last = info.lastChunk;
    const std::vector<BYTE> chunk = read.chunk(0, last);
    const BYTE tabToken[] = {kTokenLead, static_cast<BYTE>(Token::TabStops)};
    // The chunk starts with the end of the long paragraph, so the token of the next one has to be
    // searched for; its count stands two bytes on, after the lead and the identifier.
    const auto tabs = std::search(chunk.begin(), chunk.end(), std::begin(tabToken), std::end(tabToken));
    ASSERT_NE(tabs, chunk.end());
    EXPECT_EQ(word(chunk, static_cast<std::size_t>(tabs - chunk.begin()) + 2), 25);
}

// While new data is read a long paragraph goes on in fresh chunks, so the step is not stopped; a chunk made again
// is complete long before its paragraph ends, and a filter that asks may end the step there.
TEST(ChunkerText, AStepIsStoppedOnlyWhenNothingMoreOfItIsKept) {
    const std::string file = script("bigstop 20000 y\npara\nchars after\npara\neof\n");
    Read read(file);
    // The first check reads new data, where the stop must lose nothing; faultsOf then makes chunks
    // again, where the stop may take effect.
    EXPECT_EQ(read.text(), std::string(20000, 'y') + "\nafter\n<eof>");
    EXPECT_TRUE(faultsOf(file).empty());
}

TEST(ChunkerText, CharactersWithoutAGlyphAndTheCharacter255) {
    Read read(script("ch 300\nch 255\nch 65\npara\neof\n"));
    const std::vector<BYTE> chunk = read.chunk(0, 0);
    const std::size_t at = kDefaultTabTokenBytes;
    // Nine bytes for three characters: a four-byte token for 300, a four-byte token ending in the
    // character itself for 255, then a plain 'A' for 65. 0xFF opens a token, so a bare 255 in the
    // text would be read as one.
    const std::vector<BYTE> body(chunk.begin() + at, chunk.begin() + at + 9);
    EXPECT_EQ(body, (std::vector<BYTE>{0xFF, 0x01, 0x01, 0x02, 0xFF, 0x0C, 0x01, 0xFF, 'A'}));
}

TEST(ChunkerText, ReadingEndsWhereTheFilterStopsGivingData) {
    const Case cases[] = {
        {"the file ends inside a note", script("para before\nsub\nchars in the note\n")},
        {"the file ends inside nested notes", script("para before\nsub\nsub\nchars deep\nendsub\n")},
        {"a step returns with no stopping break", script("para before\nhalt\n")},
    };
    for (const auto& [name, file] : cases) {
        Read read(file);
        EXPECT_TRUE(read.run.section(0).flags & kSectionComplete) << name;
        // None of the scripts has an eof line. An unfinished note is left out of the text and the
        // end mark is still supplied, so all three read the same.
        EXPECT_EQ(read.text(), "before\n<eof>") << name;
        EXPECT_TRUE(faultsOf(file).empty()) << name;
    }
}

TEST(ChunkerText, ABailOutIsThrownAsACorruptFile) {
    const TempFile temp(script("para before\nbail\npara after\n"));
    ChunkerRun run(kScript, temp.path());
    // readAll still answers true; the throw shows in thrown(), which is negative when nothing was
    // thrown.
    EXPECT_TRUE(run.readAll());
    EXPECT_EQ(run.thrown(), static_cast<int>(ThrowCode::CorruptFile));
}

TEST(ChunkerCache, KeepsEightChunksAndMakesTheRestAgain) {
    Read read(script(repeat(2000, "para a paragraph that takes some room\n") + "eof\n"));
    const WORD last = read.run.section(0).lastChunk;
    ASSERT_GT(last, 10);
    // Visits the chunks in order, so the cache ends up full; the first flush answers how many it
    // dropped, and the 0 of the second shows that none stayed.
    for (WORD k = 0; k <= last; ++k) read.chunk(0, k);
    EXPECT_EQ(CHFLUSHCHUNKS(0, 0xFFFF, read.run.block()), 8);
    EXPECT_EQ(CHFLUSHCHUNKS(0, 0xFFFF, read.run.block()), 0);
    const std::vector<BYTE> again = read.chunk(0, 3);
    EXPECT_NE(chunkText(again, read.run.entry(0, 3).text.length).find("a paragraph"), std::string::npos);
    EXPECT_EQ(CHTOTALCHUNKS(0, read.run.block()), last + 1);
}

// Making a chunk of a long paragraph again reads the paragraph from its start, passing its neighbours: they are
// made with it, on from it, or back from it for a reader going backwards, up to half the cache.
TEST(ChunkerCache, ChunksOfALongParagraphAreMadeAgainTogether) {
    Read read(script("big 40000 y\npara\neof\n"));
    const HGLOBAL block = read.run.block();
    const WORD last = read.run.section(0).lastChunk;
    ASSERT_GE(last, 8);
    CHFLUSHCHUNKS(0, 0xFFFF, block);
    read.chunk(0, 1);
    EXPECT_EQ(CHFLUSHCHUNKS(0, 0xFFFF, block), 4) << "chunks 1 to 4";
    read.chunk(0, static_cast<WORD>(last - 1));  // the last chunk is the one still written to
    // With last at 8, the smallest allowed, the two calls make chunk 7 and then 6, 5, 4 and 3,
    // five in all.
    read.chunk(0, static_cast<WORD>(last - 2));
    EXPECT_EQ(CHFLUSHCHUNKS(0, 0xFFFF, block), 5) << "the last chunk but one, then the four before it";
    EXPECT_EQ(read.text(), std::string(40000, 'y') + "\n<eof>");
}

TEST(ChunkerText, EmptyFileLeavesSectionWithoutData) {
    Read read(script(""));
    EXPECT_TRUE(read.run.section(0).flags & kSectionNoData) << "the 204 bytes of default tab stops are no data";
    EXPECT_STREQ(read.run.section(0).name, "Document 1");
    EXPECT_FALSE(read.run.step()) << "after the end no step runs";
}

TEST(ChunkerText, SectionsAreNamedAndKeepTheirSectionData) {
    const std::string file = script(
        "secno\npara\neos\nsection 0\nread\n300*para x\nsecno\npara\neos\nsection 0\nname Notes\nread\nsecno\npara\n");
    Read read(file);
    EXPECT_STREQ(read.run.section(1).name, "Document 2");
    EXPECT_STREQ(read.run.section(2).name, "Notes");
    // secno writes the number held in the section data. After the flush sections 0 and 2 are made
    // again, and the data left at the end of the file would put 2 into section 0 as well.
    CHFLUSHCHUNKS(0, 0xFFFF, read.run.block());
    EXPECT_EQ(read.text(0), "0\n");
    EXPECT_EQ(read.text(2), "2\n<eof>");
    EXPECT_TRUE(faultsOf(file).empty());
}

TEST(ChunkerText, EveryChunkMadeAgainGetsItsSectionData) {
    // The filter changes its section data at the table's end, after the section's last chunk was made: making
    // that chunk again and then another of the same section must not leave the changed data in force.
    Read read(script(
        "400*secno\n400*para of the first table\nsecset 7\npara last\neos\nsection 0\nread\nsecno\npara\neof\n"));
    const WORD last = read.run.section(0).lastChunk;
    ASSERT_GT(last, 1);
    CHFLUSHCHUNKS(0, 0xFFFF, read.run.block());
    // The order matters: the last chunk is made first and brings the changed data back, then chunk
    // 0 must begin with "000" from its own saved data and not with "777".
    read.chunk(0, last);
    const std::vector<BYTE> first = read.chunk(0, 0);
    EXPECT_EQ(chunkText(first, read.run.entry(0, 0).text.length).substr(0, 3), "000");
    EXPECT_EQ(read.text(1), "1\n<eof>");
}

TEST(ChunkerText, EachOpenFileKeepsItsCharacterMap) {
    // 0x8A is a-diaeresis in Macintosh Roman, 0xE4 in ANSI.
    const TempFile mac(script("ch 138\npara\neof\n", "VSCRIPT 2"));
    const TempFile oem(script("ch 132\npara\neof\n", "VSCRIPT 1"));
    ChunkerRun first(kScript, mac.path());
    ASSERT_TRUE(first.readAll());
    ChunkerRun second(kScript, oem.path());
    ASSERT_TRUE(second.readAll());
    // The first file's chunk is made again after the second file was opened; a map shared by both
    // would turn 0x8A into another letter.
    CHFLUSHCHUNKS(0, 0xFFFF, first.block());
    EXPECT_EQ(first.chunk(0, 0).at(kDefaultTabTokenBytes), 0xE4);
    EXPECT_EQ(second.chunk(0, 0).at(kDefaultTabTokenBytes), 0xE4);
}

TEST(ChunkerText, TablesAndPicturesGetTheirNumbers) {
    Read read(
        script("graphic 10 20\ntable\n3*trow 2 c\nendtable\ntable\ntrow 1 d\nendtable\ngraphic 30 40\npara\neof\n"));
    const SectionInfo info = read.run.section(0);
    EXPECT_EQ(info.text.tablesEnded, 2);
    EXPECT_EQ(info.text.graphicCount, 2u);
    GlobalLockGuard<GraphicObject> graphics(info.text.graphics);
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics.get()[1].width, 30);
    GlobalLockGuard<TableIndexEntry> index(info.text.tableIndex);
    GlobalLockGuard<BYTE> rows(info.text.rowStore);
    ASSERT_TRUE(index && rows);
    // firstRow is a byte offset into the row store, hence the addition on a BYTE pointer before
    // the cast. Entry 1 is the second table, whose one row has one cell.
    const auto* row = reinterpret_cast<const TableRowRecord*>(rows.get() + index.get()[1].firstRow);
    EXPECT_EQ(row->cells, 1);
    EXPECT_EQ(read.text(), "c<cell>c<cell><row>\nc<cell>c<cell><row>\nc<cell>c<cell><row>\nd<cell><row>\n\n<eof>");
}

TEST(ChunkerGrid, CellAndFieldChunksAreMadeAgainTheSame) {
    const Case cases[] = {
        {"cells", script("section 1\ncolumns 3\nread\n" + repeat(500, "tcell abc\ndcell 5\necell\n"))},
        {"cells in pieces", script("section 1\ncolumns 2\nread\n" + repeat(300, "mtext ab\ndcell 7\n"))},
        {"a row larger than a chunk",
         script("section 1\ncolumns 3\nread\n" + repeat(6, "tcell " + std::string(3000, 'w') + "\n"))},
        // Empty cells take no room but their index WORDs: a long run of them fills a chunk's index.
        {"a long run of empty rows", script("section 1\ncolumns 3\nread\ndcell 1\necell\necell\n" +
                                            repeat(2000, "ecell\necell\necell\n") + "dcell 2\necell\necell\n")},
        {"a long run of empty rows in a wide sheet",
         script("section 1\ncolumns 30\nread\n40*crow x\n" + repeat(300, "30*ecell\n") + "40*crow y\n")},
        {"fields", script("section 2\nfields 0 11:8 12\nread\n" + repeat(400, "fint 5\nftext ab\nfvar hello\nrec\n"))},
        {"a record larger than a chunk",
         script("section 2\nfields 11:3000 11:3000\nread\n" +
                repeat(3, "ftext " + std::string(3000, 'q') + "\nftext " + std::string(3000, 'r') + "\nrec\n"))},
    };
    for (const auto& [name, file] : cases) {
        Read read(file);
        // At least one chunk has to be closed, or the script was too small to cross a chunk's end.
        EXPECT_GE(read.run.section(0).chunksClosed, 1) << name;
        const auto faults = faultsOf(file);
        EXPECT_TRUE(faults.empty()) << name << ": " << faults.front();
    }
}

TEST(ChunkerGrid, WideSheetsAreCutIntoColumnGroups) {
    // Groups are inclusive pairs of first and last column. 30 columns split into 16 and 14, not 24
    // and 6, while 60 split into 24, 24 and 12.
    const struct {
        WORD columns;
        std::vector<std::pair<WORD, WORD>> groups;
    } cases[] = {
        {24, {{0, 23}}},
        {30, {{0, 15}, {16, 29}}},
        {60, {{0, 23}, {24, 47}, {48, 59}}},
    };
    for (const auto& [count, groups] : cases) {
        const std::string head = "section 1\ncolumns " + std::to_string(count) + "\nread\n";
        Read read(script(head + "300*crow some cell text\n"));
        std::vector<std::pair<WORD, WORD>> seen;
        for (WORD k = 0; k <= read.run.section(0).lastChunk; ++k) {
            const ChunkEntry e = read.run.entry(0, k);
            const std::pair<WORD, WORD> range{e.cells.firstColumn, e.cells.lastColumn};
            // Many chunks share a column range; each range is noted once and the list sorted, so
            // the order in which chunks are made does not count.
            if (std::find(seen.begin(), seen.end(), range) == seen.end()) seen.push_back(range);
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, groups) << count << " columns";
        const auto faults = faultsOf(script(head + "300*crow some cell text\n"));
        EXPECT_TRUE(faults.empty()) << count << " columns: " << faults.front();
    }
    // A filter that gives every column whatever it is asked gets the same chunks.
    const std::string everyColumn = script("section 1\ncolumns 30\nread\n" + repeat(200, "30*tcell cell text\n"));
    const auto faults = faultsOf(everyColumn);
    EXPECT_TRUE(faults.empty()) << faults.front();
    Read read(everyColumn);
    // 21 bytes a cell: 12 rows of columns 0-15 or 13 of columns 16-29 fill a chunk, so 200 rows need 33.
    EXPECT_EQ(read.run.section(0).lastChunk + 1, 33);
}

TEST(ChunkerGrid, WideSheetsAreReadTenRowsAStep) {
    const TempFile temp(script("section 1\ncolumns 30\nread\n100*crow x\n"));
    ChunkerRun run(kScript, temp.path());
    int steps = 0;
    while (run.step()) ++steps;
    EXPECT_GE(steps, 10);
    const ChunkEntry e = run.entry(0, 1);
    EXPECT_EQ(e.cells.firstColumn, 16);
    // A cell costs 13 bytes with its index and a row of 14 costs 182; 22 rows take 4004 bytes and
    // a 23rd would pass 4096, so the chunk holds rows 0 to 21.
    EXPECT_EQ(e.cells.lastRow, 21) << "14 cells of 11 bytes and an index WORD: 22 rows fill a chunk";
    const std::vector<BYTE> chunk = run.chunk(0, 1);
    // The group has 14 columns, so row 1, column 16 is cell 14 of the chunk and its index WORD
    // lies 28 bytes below the first. The WORD holds the offset of the cell's record, which starts
    // with its tag.
    const WORD cell = word(chunk, kChunkLimit - 2 * 14);  // row 1, column 16
    EXPECT_EQ(word(chunk, cell), static_cast<WORD>(CellTag::Text));
}

// The index WORD of cell k of a chunk's rectangle, counted row by row.
WORD cellIndex(const std::vector<BYTE>& chunk, std::size_t k) {
    // The index starts at kChunkLimit and runs downwards: cell 0 at the limit, cell 1 two bytes
    // lower.
    return word(chunk, kChunkLimit - 2 * k);
}

// Whether the chunk holds a cell with content anywhere in its rectangle.
bool holdsContent(const std::vector<BYTE>& chunk, const ChunkEntry& e) {
    // Both ranges are inclusive, hence the 1; being unsigned, it keeps the sums from being int,
    // which the braces would refuse as narrowing.
    const std::size_t cells = std::size_t{e.cells.lastRow - e.cells.firstRow + 1u} *
                              std::size_t{e.cells.lastColumn - e.cells.firstColumn + 1u};
    for (std::size_t k = 0; k < cells; ++k) {
        if (cellIndex(chunk, k) != kEmptyIndex) return true;
    }
    return false;
}

TEST(ChunkerGrid, ALastRowGivenInPartIsCompletedWithEmptyCells) {
    // A chunks value of 0 means that the number of chunks is not checked. lastRow counts from 0:
    // ten full rows are 0 to 9, so the lone cell of the first case opens row 10.
    const struct {
        const char* name;
        std::string body;
        WORD columns;
        WORD lastRow;
        WORD given;   // cells of the last row that the filter gave
        WORD chunks;  // in the section
    } cases[] = {
        {"a narrow sheet", repeat(10, "tcell a\ndcell 1\necell\n") + "tcell end\n", 3, 10, 1, 1},
        // 45 rows of data cells leave 44 bytes: the text cell takes them all, and its row goes to a new chunk.
        {"a row that no longer fits once completed",
         repeat(45, "dcell 1\ndcell 2\ndcell 3\n") + "tcell " + std::string(34, 'z') + "\n", 3, 45, 1, 2},
        {"a wide sheet", "20*crow x\n5*tcell y\n", 30, 20, 5, 0},
    };
    for (const auto& c : cases) {
        const std::string file =
            script("section 1\ncolumns " + std::to_string(c.columns) + "\nread\n" + c.body + "eof\n");
        Read read(file);
        const SectionInfo info = read.run.section(0);
        EXPECT_TRUE(info.flags & kSectionComplete) << c.name;
        if (c.chunks) {
            EXPECT_EQ(info.lastChunk + 1, c.chunks) << c.name;
        }
        bool found = false;
        for (WORD k = 0; k <= info.lastChunk; ++k) {
            const ChunkEntry e = read.run.entry(0, k);
            // Takes the first column group's chunk that ends in the unfinished row; in the wide
            // sheet that is columns 0 to 15, where 5 cells were given and 11 must be empty.
            if (e.cells.firstColumn != 0 || e.cells.lastRow != c.lastRow) continue;
            found = true;
            const std::vector<BYTE> chunk = read.chunk(0, k);
            const WORD width = static_cast<WORD>(e.cells.lastColumn + 1);
            const std::size_t rowStart = static_cast<std::size_t>(c.lastRow - e.cells.firstRow) * width;
            for (WORD column = 0; column < width; ++column) {
                // Compares two truths: cells before given have content and cells from given on are
                // empty, so an error either way fails.
                EXPECT_EQ(cellIndex(chunk, rowStart + column) == kEmptyIndex, column >= c.given)
                    << c.name << ", column " << column;
            }
        }
        // Without this the loop would pass when no chunk met the condition above.
        EXPECT_TRUE(found) << c.name << ": no chunk ends with the last row";
        const auto faults = faultsOf(file);
        EXPECT_TRUE(faults.empty()) << c.name << ": " << faults.front();
    }
}

TEST(ChunkerGrid, ATextCellEndedWhileMoreWasAnnouncedKeepsItsPlace) {
    for (const WORD columns : {3, 30}) {
        const std::string file = script("section 1\ncolumns " + std::to_string(columns) +
                                        "\nread\n2*otext ab\ndcell 4\n" + repeat(columns - 3, "ecell\n") + "eof\n");
        Read read(file);
        const std::vector<BYTE> chunk = read.chunk(0, 0);
        ASSERT_FALSE(chunk.empty()) << columns;
        for (const std::size_t k : {0, 1}) {
            EXPECT_EQ(word(chunk, cellIndex(chunk, k)), static_cast<WORD>(CellTag::Text)) << columns << ", cell " << k;
            // The WORD eight bytes into a text record is its length, 2 for "ab".
            EXPECT_EQ(word(chunk, cellIndex(chunk, k) + 8), 2) << columns << ", cell " << k;
        }
        EXPECT_EQ(word(chunk, cellIndex(chunk, 2)), static_cast<WORD>(CellTag::Data)) << columns;
        const auto faults = faultsOf(file);
        EXPECT_TRUE(faults.empty()) << columns << ": " << faults.front();
    }
}

TEST(ChunkerGrid, NoChunkIsLeftWithOnlyEmptyCells) {
    // 45 rows of three data cells nearly fill the first chunk; the twenty empty rows after them
    // run past its end and would open a chunk with nothing in it.
    const std::string narrow = repeat(45, "dcell 1\ndcell 2\ndcell 3\n") + repeat(20, "ecell\necell\necell\n");
    const struct {
        const char* name;
        std::string file;
        WORD chunks;  // of the sheet
    } cases[] = {
        // The empty rows after the 45th do not fit in the first chunk, and nothing else follows.
        {"at the end of the data", script("section 1\ncolumns 3\nread\n" + narrow + "eof\n"), 1},
        {"at the end of a section",
         script("section 1\ncolumns 3\nread\n" + narrow + "eos\nsection 1\ncolumns 2\nread\ntcell after\neof\n"), 1},
        {"in a wide sheet", script("section 1\ncolumns 30\nread\n40*crow x\n" + repeat(300, "30*ecell\n")), 0},
    };
    for (const auto& c : cases) {
        Read read(c.file);
        const SectionInfo info = read.run.section(0);
        EXPECT_TRUE(info.flags & kSectionComplete) << c.name;
        EXPECT_FALSE(info.flags & kSectionTakenUpAgain) << c.name;
        if (c.chunks) {
            EXPECT_EQ(info.lastChunk + 1, c.chunks) << c.name;
        }
        // A closed count equal to the number of chunks shows that no chunk is left open behind the
        // last one.
        EXPECT_EQ(info.chunksClosed, info.lastChunk + 1) << c.name;
        for (WORD k = 0; k <= info.lastChunk; ++k) {
            const ChunkEntry e = read.run.entry(0, k);
            EXPECT_TRUE(e.flagsA & kChunkComplete) << c.name << ", chunk " << k;
            EXPECT_TRUE(holdsContent(read.chunk(0, k), e)) << c.name << ", chunk " << k;
        }
        EXPECT_TRUE(read.chunk(0, static_cast<WORD>(info.lastChunk + 1)).empty()) << c.name;
        const auto faults = faultsOf(c.file);
        EXPECT_TRUE(faults.empty()) << c.name << ": " << faults.front();
    }
    // The section after the dropped chunk is read as usual.
    Read read(cases[1].file);
    ASSERT_EQ(read.run.sections(), 2);
    const std::vector<BYTE> next = read.chunk(1, 0);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(word(next, cellIndex(next, 0)), static_cast<WORD>(CellTag::Text));
    EXPECT_EQ(cellIndex(next, 1), kEmptyIndex) << "the row is completed";
}

TEST(ChunkerGrid, CellRecordsAndTheirIndex) {
    Read read(script("section 1\ncolumns 3\nread\nmtext ab\necell\ndcell 9\n"));
    const std::vector<BYTE> chunk = read.chunk(0, 0);
    const ChunkEntry e = read.run.entry(0, 0);
    EXPECT_EQ(e.cells.lastColumn, 2);
    EXPECT_EQ(e.cells.lastRow, 0);
    // The index WORDs lie at the limit, 2 below and 4 below for the three cells: the joined text,
    // the empty one and the data.
    const WORD text = word(chunk, kChunkLimit);
    EXPECT_EQ(word(chunk, text), static_cast<WORD>(CellTag::Text));
    EXPECT_EQ(word(chunk, text + 8), 6) << "three pieces are one record";
    EXPECT_EQ(word(chunk, kChunkLimit - 2), kEmptyIndex);
    EXPECT_EQ(word(chunk, word(chunk, kChunkLimit - 4)), static_cast<WORD>(CellTag::Data));
    EXPECT_STREQ(read.run.section(0).name, "Sheet 1");
}

TEST(ChunkerGrid, FieldValuesAreStoredWithoutOverReading) {
    Read read(script("section 2\nfields 0 11:8 12\nread\nfint 7\nftext ab\nfnull\nrec\n"));
    const std::vector<BYTE> chunk = read.chunk(0, 0);
    // Unlike a cell, a field's value stands at its offset with no tag before it.
    EXPECT_EQ(word(chunk, word(chunk, kChunkLimit)), 7);
    const WORD text = word(chunk, kChunkLimit - 2);
    // The text field is 8 bytes wide and "ab" is padded with zeros; bytes taken from beyond the
    // filter's string would show here.
    EXPECT_EQ(std::vector<BYTE>(chunk.begin() + text, chunk.begin() + text + 8),
              (std::vector<BYTE>{'a', 'b', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(word(chunk, kChunkLimit - 4), kEmptyIndex);
}

TEST(ChunkerBitmap, BandsAreLaidOutFromTheHeader) {
    Read small(script("section 4\nbitmap 100 100 1 4\nread\n99*scan 255 13\nlastscan 255 13\n"));
    EXPECT_EQ(small.run.section(0).lastChunk, 0);
    // 100 pixels of one bit take 13 bytes, padded to 16; 100 lines make 1600, which fits in one
    // band.
    EXPECT_EQ(small.run.entry(0, 0).bitmap.bandBytes, 1600);
    EXPECT_TRUE(small.run.section(0).flags & kSectionComplete) << "the last row may end with the file";
    EXPECT_EQ(small.chunk(0, 0).size(), 1600u);
    EXPECT_EQ(small.chunk(0, 0)[0], 255) << "a line without its line break is stored";

    Read wide(script("section 4\nbitmap 640 480 8 2\nread\n480*scan 7 640\n"));
    EXPECT_EQ(wide.run.section(0).lastChunk, 7);
    // 60 lines of 640 bytes make a band of 38400; 480 lines need 8 bands, 0 to 7.
    EXPECT_EQ(wide.run.section(0).bitmap.linesPerBand, 60);
    EXPECT_EQ(wide.chunk(0, 3).size(), 38400u);
    EXPECT_TRUE(faultsOf(script("section 4\nbitmap 640 480 8 2\nread\n480*scan 7 640\n")).empty());
}

TEST(ChunkerBitmap, BandsOfATallStripFollowTheOrderOfItsLines) {
    // Strips of 201 lines of 400 bytes are cut into bands of 101 and 100 lines; line k holds the byte k.
    std::string lines;
    for (int k = 0; k < 402; ++k) lines += "scan " + std::to_string(k % 256) + " 400\n";
    for (const WORD flags : {0, 1}) {
        const std::string file =
            script("section 4\nbitmap 400 402 8 " + std::to_string(flags) + " 400 201\nread\n" + lines);
        Read read(file);
        ASSERT_EQ(read.run.section(0).lastChunk, 3);
        // Lines are numbered from the bottom; each band stores its lowest line first.
        const auto lowest = [&](WORD k) {
            // Answers the band's lowest line number and the first byte stored, which tells which
            // line was sent there.
            const ChunkEntry e = read.run.entry(0, k);
            return std::pair<int, int>{e.bitmap.firstLine, read.chunk(0, k).at(0)};
        };
        if (flags == 0) {  // sent from the top: the strip's first band holds its top lines
            EXPECT_EQ(lowest(0), (std::pair<int, int>{301, 100}));
            EXPECT_EQ(lowest(1), (std::pair<int, int>{201, 200}));
            EXPECT_EQ(lowest(2), (std::pair<int, int>{100, 301 % 256}));
            EXPECT_EQ(lowest(3), (std::pair<int, int>{0, 401 % 256}));
        } else {  // sent from the bottom: the strip's first band holds its bottom lines
            // Sending order and numbering agree here, so each band's number and byte come from the
            // same line: band 3 starts after 201 + 101 = 302 lines.
            EXPECT_EQ(lowest(0), (std::pair<int, int>{0, 0}));
            EXPECT_EQ(lowest(1), (std::pair<int, int>{101, 101}));
            EXPECT_EQ(lowest(3), (std::pair<int, int>{302, 302 % 256}));
        }
        const auto faults = faultsOf(file);
        EXPECT_TRUE(faults.empty()) << "flags " << flags << ": " << faults.front();
    }
}

TEST(ChunkerBitmap, ALineTooLongForAnyBandIsRefused) {
    // 21846 pixels of 24 bits pad to 65540 bytes, more than a band can hold; with tile length 1 as with 2.
    for (const char* tile : {"1", "2"}) {
        const TempFile file(
            script(std::string("section 4\nbitmap 21846 4 24 0 21846 ") + tile + "\nread\n4*scan 1 65538\n"));
        ChunkerRun run(kScript, file.path());
        // Refusal may come on opening, during reading or as a throw; the test asks just that not
        // all three go well. The && stops at the first failure, so readAll is not called on a run
        // that is not ready.
        EXPECT_FALSE(run.ready() && run.readAll() && run.thrown() < 0) << "tile length " << tile;
    }
}

TEST(ChunkerBitmap, GreyAndBlackAndWhiteTables) {
    // The last number of each header holds the flags, and the same depth gives different ramps
    // with them: two bits run 0, 80, 160, 240 with 2, and 255, 175, 95, 15 with 66.
    const struct {
        const char* header;
        std::vector<BYTE> greys;
    } cases[] = {
        {"bitmap 8 8 4 2", {0, 17, 34, 51}},     {"bitmap 8 8 2 2", {0, 80, 160, 240}}, {"bitmap 8 8 1 2", {0, 192}},
        {"bitmap 8 8 2 66", {255, 175, 95, 15}}, {"bitmap 8 8 1 6", {0, 255}},
    };
    for (const auto& [header, greys] : cases) {
        Read read(script(std::string("section 4\n") + header + "\nread\n8*scan 0 8\n"));
        GlobalLockGuard<BYTE> display(read.run.section(0).bitmap.displayHeader);
        ASSERT_TRUE(display) << header;
        // The colour table follows the header in entries of four bytes, and the first byte of each
        // is compared as its grey. Of the sixteen entries at 4 bits the first four are checked.
        for (std::size_t k = 0; k < greys.size(); ++k)
            EXPECT_EQ(display.get()[sizeof(BitmapInfoHeader) + 4 * k], greys[k]) << header << " entry " << k;
    }
}

TEST(ChunkerBitmap, BuffersFitTheSectionTheyServe) {
    // A text section leaves 4096-byte buffers behind; the bitmap that follows needs bands of 38400.
    const std::string file = script("300*para text\neos\nsection 4\nbitmap 640 480 8 2\nread\n480*scan 9 640\n");
    Read read(file);
    EXPECT_EQ(read.chunk(1, 5).size(), 38400u);
    EXPECT_EQ(read.chunk(0, 0).size(), kChunkBytes);
    EXPECT_TRUE(faultsOf(file).empty());
}

TEST(ChunkerVector, ContinuationChunksCountTheirWayToTheirStart) {
    // The second case has its one group break after 1000 records of 40 bytes, so later chunks
    // start inside the group and cannot begin at a break.
    const Case cases[] = {
        {"records with group breaks",
         script("section 6\nvheader\nread\n" + repeat(300, "vrec 768 40\nvrec 256 8\nvgroup\n"))},
        {"one group longer than a chunk", script("section 6\nvheader\nread\n1000*vrec 768 40\nvgroup\n")},
        {"a record larger than a chunk", script("section 6\nvheader\nread\nvrec 768 5000\n300*vrec 770 30\n")},
    };
    for (const auto& [name, file] : cases) {
        const auto faults = faultsOf(file);
        EXPECT_TRUE(faults.empty()) << name << ": " << faults.front();
    }
    Read read(script("section 6\nvheader\nvpalette 17\nread\n1000*vrec 768 40\n"));
    EXPECT_TRUE(read.run.entry(0, 1).flagsB & kChunkContinuation);
    EXPECT_EQ(read.run.section(0).vector.paletteCount, 17);
    // 17 entries are in use, but the block has room for 32.
    EXPECT_EQ(GlobalSize(read.run.section(0).vector.palette), 32 * sizeof(RgbQuad));
    const std::vector<BYTE> chunk = read.chunk(0, 1);
    // endOffset points at the end mark itself, not past it.
    EXPECT_EQ(word(chunk, read.run.entry(0, 1).vector.endOffset), kEndOfRecords);
}

TEST(ChunkerArchive, EntriesAndTheirIndex) {
    const std::string entries = repeat(200, "afield 1 file-name.txt\nafield 9 1234 bytes\naentry\n");
    const Case cases[] = {
        {"entries", script("section 5\nread\n" + entries)},
        {"an entry larger than a chunk",
         script("section 5\nread\nafield 6 " + std::string(5000, 'c') + "\naentry\n" + entries)},
    };
    for (const auto& [name, file] : cases) {
        const auto faults = faultsOf(file);
        EXPECT_TRUE(faults.empty()) << name << ": " << faults.size() << " " << faults.front();
    }
    Read read(script("section 5\nread\n" + entries));
    const ChunkEntry e = read.run.entry(0, 0);
    const std::vector<BYTE> chunk = read.chunk(0, 0);
    EXPECT_EQ(e.archive.firstEntry, 0);
    EXPECT_EQ(word(chunk, kChunkLimit), 0);
    EXPECT_EQ(word(chunk, 0), static_cast<WORD>(ArchiveFieldId::Name));
    const std::size_t count = e.archive.lastEntry - e.archive.firstEntry + 1u;
    // The index has one WORD more than there are entries: the extra one gives the end of the last
    // entry, and the two bytes before it are that entry's end mark.
    EXPECT_EQ(word(chunk, word(chunk, kChunkLimit - 2 * count) - 2), kEndOfRecords);
    EXPECT_EQ(read.run.entry(0, 1).archive.firstEntry, e.archive.lastEntry + 1);
}

TEST(ChunkerStores, PositionsAndUserBlocksSpillAndComeBack) {
    const std::string many = script(repeat(3000, "para a paragraph of some length\n") + "eof\n");
    EXPECT_TRUE(faultsOf(many).empty()) << "the position window spills to its file";
    EXPECT_TRUE(faultsOf(script(repeat(300, "para text\n")), kBigSaveScript).empty())
        << "save data larger than the window lives in the file alone";

    // Two files whose stores both spilled take turns with the one active temporary file.
    const TempFile one(many);
    const TempFile two(script(repeat(3000, "para another file\n") + "eof\n"));
    ChunkerRun a(kScript, one.path()), b(kScript, two.path());
    // Both runs step on each turn; a.step() || b.step() in one expression would leave b standing
    // until a was done, and the two would not take turns.
    for (bool more = true; more;) {
        const bool stepA = a.step();
        const bool stepB = b.step();
        more = stepA || stepB;
    }
    CHFLUSHCHUNKS(0, 0xFFFF, a.block());
    CHFLUSHCHUNKS(0, 0xFFFF, b.block());
    for (WORD k = 0; k < 20; ++k) {
        // Strides of 7 and 5, wrapped at the number of chunks, jump about in both files while the
        // fetches alternate between them.
        const WORD ka = static_cast<WORD>(k * 7 % (a.section(0).lastChunk + 1));
        const WORD kb = static_cast<WORD>(k * 5 % (b.section(0).lastChunk + 1));
        EXPECT_NE(chunkText(a.chunk(0, ka), a.entry(0, ka).text.length).find("a paragraph"), std::string::npos);
        EXPECT_NE(chunkText(b.chunk(0, kb), b.entry(0, kb).text.length).find("another"), std::string::npos);
    }

    // Blocks count from 0: the hundred before it make "last" number 100. Number 3 is one of the
    // hundred, and 101 does not exist, which leaves an empty paragraph.
    Read users(script(repeat(100, "user block\n") +
                      "user last\ngetuser 100\npara\ngetuser 3\npara\ngetuser 101\npara\neof\n"));
    EXPECT_EQ(users.text(), "last\nblock\n\n<eof>");
}

TEST(ChunkerModule, AnswersItsOrdinals) {
    const HINSTANCE chunker = LoadLibrary("KX70CH.DLL");
    ASSERT_TRUE(chunker);
    // Equal addresses show that the module's table leads to the very functions the test calls
    // directly, so both ways work on the same state.
    EXPECT_EQ(GetProcAddress(chunker, WORD{kChInit}), reinterpret_cast<FARPROC>(&CHINIT));
    EXPECT_EQ(GetProcAddress(chunker, WORD{kChGetChunk}), reinterpret_cast<FARPROC>(&CHGETCHUNK));
    for (const WORD ordinal : {1, 13, 24, 36, 38, 113, 126, 139, 146, 153, 157, 165})
        EXPECT_NE(GetProcAddress(chunker, ordinal), nullptr) << ordinal;
    EXPECT_EQ(GetProcAddress(chunker, WORD{18}), nullptr);
    FreeLibrary(chunker);
    const HINSTANCE utility = LoadLibrary("KX70UT.DLL");
    EXPECT_EQ(GetProcAddress(utility, WORD{kUtThrow}), reinterpret_cast<FARPROC>(&UTTHROW));
    FreeLibrary(utility);
}

TEST(UtilityStores, TemporaryFilesArePrivateAndLeaveNothingBehind) {
    const TempFile dir("");
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv may overwrite or free what getenv pointed to.
    const std::string before = saved ? saved : "";
    setenv("TMPDIR", dir.directory().c_str(), 1);
    // TMPDIR matters just while the file is created; it is put back before the assertion, which
    // could leave the test at once.
    const UtStore store = UTSTORECREATE("SPOT");
    if (saved) {
        setenv("TMPDIR", before.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    ASSERT_NE(store, 0);
    std::size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.directory()))
        names += entry.path().filename() != "fixture.bin";
    EXPECT_EQ(names, 0u) << "the file has no name while it is in use";
    UTSTOREACTIVATE(store);
    EXPECT_EQ(UTSTOREWRITE(store, "records", 7), 7);
    EXPECT_EQ(UTSTORESEEKEND(store), 7u);
    EXPECT_EQ(UTSTORESEEK(store, 2), 2u);
    // One byte more than is read stays zero and ends the string. From position 2 of "records" five
    // bytes are "cords".
    char back[6] = {};
    EXPECT_EQ(UTSTOREREAD(store, back, 5), 5);
    EXPECT_STREQ(back, "cords");
    UTSTOREDELETE(store);
    EXPECT_EQ(UTSTOREWRITE(store, "x", 1), 0) << "a deleted store is refused";
}

TEST(UtilityCatch, OnlyTheOutermostFrameCatches) {
    int outer = 0, inner = 0;
    EXPECT_EQ(UTPUSHCATCH(&outer), 1);
    EXPECT_EQ(UTPUSHCATCH(&inner), 0);
    // Pops once, for the one push that answered 1; this also leaves the process-wide mark clear
    // for other tests.
    UTPOPCATCH();
    try {
        UTTHROW(3);
    } catch (const CatchThrow& t) {
        EXPECT_EQ(t.code(), 3);
    }
}

}  // namespace
}  // namespace vistrel::test

namespace vistrel {
namespace {

// A font table that a filter gives with the table calls reaches the section, not only fonts given by name.
TEST(ChunkerFonts, AFontTableGivenWhileReadingReachesTheSection) {
    // Two fonts stand in the table but the text selects f1 alone, so a count of 2 shows that the
    // table itself was taken over.
    const test::TempFile file(std::string_view(
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}\\f1 Hello\\par}"));
    test::ChunkerRun run("RF70RTF", file.path());
    ASSERT_TRUE(run.readAll());
    EXPECT_EQ(run.section(0).fontCount, 2);
}

}  // namespace
}  // namespace vistrel
