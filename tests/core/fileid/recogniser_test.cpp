// The recognisers, each on small fixtures built from a reading of its format, and the rule table's ids.
#include <gtest/gtest.h>

#include <set>

#include "core/fileid/names.h"
#include "tests/core/fileid/ask.h"

namespace vistrel::test {
namespace {

using namespace fileid;
using Id = FormatId;
// Exercises the recognisers one at a time: each test builds a minimal file in memory, hands it to
// ask and compares the answer with a format id or with kNone, the empty answer. Small builder
// functions and lambdas take the fields a recogniser depends on as parameters, so an accepted file
// and a refused one usually differ in a single value. The refusals thus mark the limits of what a
// recogniser accepts, and changing a builder can make them fail to match for the wrong reason. The
// first test checks the rule table instead.
constexpr std::optional<FormatId> kNone;

TEST(SignatureRules, EveryIdARuleYieldsHasANameBut1037) {
    std::set<unsigned> nameless;
    for (const Rule& rule : signatureRules()) {
        // Rules with a recogniser are passed over because their id comes from the function's
        // answer, not from rule.result. Collecting ids in a set reports one that several rules
        // share just once.
        if (!rule.recogniser && !formatName(rule.result)) nameless.insert(static_cast<unsigned>(rule.result));
    }
    EXPECT_EQ(nameless, std::set<unsigned>{1037});
    // Counts the whole table, including the rules passed over above, so adding or removing a rule
    // means changing this number.
    EXPECT_EQ(signatureRules().size(), 203u);
}

// Wordstar 4 ------------------------------------------------------------------------------------------------------

// A line of words whose last letters carry the high bit, as Wordstar marks word ends.
std::string wordstarLine(int words) {
    std::string line;
    // 'd' | 0x80 is e4, so each word is "wor" and e4. The cast is needed because the or yields an
    // int, which would not append as one character.
    for (int i = 0; i < words; ++i) line += std::string("wor") + static_cast<char>('d' | 0x80) + " ";
    return line + "end\r\n";
}

TEST(Recognisers, Wordstar4NeedsWholeRecordsAndMarkedWords) {
    const std::string text = wordstarLine(6) + wordstarLine(6);
    const auto padded = [](std::string s, std::size_t size) {
        // Fills up with end-of-file marks. The two lines take just 70 bytes, so the marked words
        // stay the same at each size and only the length changes.
        s.resize(size, '\x1a');
        return ByteBuilder().text(s).bytes();
    };
    EXPECT_EQ(ask(wordstar4, padded(text, 384)), Id::Wordstar40);
    // 384 is three records of 128 bytes and one byte more is still accepted, whereas 300 leaves 44
    // bytes over.
    EXPECT_EQ(ask(wordstar4, padded(text, 385)), Id::Wordstar40);
    EXPECT_EQ(ask(wordstar4, padded(text, 300)), kNone) << "not whole 128-byte records";
    // 256 is two whole records, so the refusal comes from the missing high-bit letters and not
    // from the length.
    EXPECT_EQ(ask(wordstar4, padded("just plain text\r\nand more\r\n", 256)), kNone);
    // A ruler line scores by its dashes.
    EXPECT_EQ(ask(wordstar4, padded(wordstarLine(5) + ".RR" + std::string(20, '-') + "\r\n", 256)), Id::Wordstar40);
}

// MultiMate -----------------------------------------------------------------------------------------------------

Bytes multiMateFile(unsigned at467, unsigned at511, unsigned block, bool blockInWord) {
    ByteBuilder b;
    // Three single bytes decide about the header, at 467, 508 and 511. Offset 512 then holds the
    // number of the first text block.
    b.padTo(467).u8(at467).padTo(508).u8(0x01).padTo(511).u8(at511);
    // A block number above 255 needs the word form: 300 is stored as 2c 01, and read as one byte
    // it would point at block 44.
    if (blockInWord) {
        b.u16le(block);
    } else {
        b.u8(block);
    }
    // Blocks are 512 bytes long, and the mark ff 03 b3 stands two bytes into the text block: for
    // block 3 at 1538 to 1540.
    b.padTo(512 * block + 2).raw(bytesOf({0xff, 0x03, 0xb3})).text("text");
    return b.bytes();
}

TEST(Recognisers, MultiMateVersionsFromHeaderAndFirstTextBlock) {
    EXPECT_EQ(ask(multiMate, multiMateFile('A', 0, 3, false)), Id::MultiMateAdvantage2);
    // A first text block beyond 32 KB.
    EXPECT_EQ(ask(multiMate, multiMateFile('A', 0, 70, false)), Id::MultiMateAdvantage2);
    // The byte at 467 separates the versions: 'A' means Advantage 2 and 0 means 3.6, while a
    // lower-case 'a' is refused below. With 4 at 511 the block number is read as a word and the
    // answer is 4.0.
    EXPECT_EQ(ask(multiMate, multiMateFile(0, 0, 3, false)), Id::MultiMate36);
    EXPECT_EQ(ask(multiMate, multiMateFile('A', 4, 300, true)), Id::MultiMate40);
    EXPECT_EQ(ask(multiMate, multiMateFile('a', 0, 3, false)), kNone);
    Bytes noText = multiMateFile('A', 0, 3, false);
    // Offset 1540 is the last byte of the mark, b3. Changing it alone shows that the text block is
    // really read, since the header stays valid.
    noText[512 * 3 + 4] = 0xb4;
    EXPECT_EQ(ask(multiMate, noText), kNone);
}

TEST(Recognisers, MultiMateNoteEntryPointsAtFullOffset) {
    const auto note = [](unsigned entries, unsigned mark, std::uint32_t offset) {
        ByteBuilder b;
        // The count and a zero word take four bytes; entries of 14 bytes follow.
        b.u16le(entries).u16le(0);
        b.u16le(5).fill(12);  // another entry first
        // The entry sought has the key 99. Its data offset takes three bytes, the low word first
        // and then bits 16 and up.
        b.u16le(99).u16le(mark).fill(4).u16le(offset & 0xffff).u8(offset >> 16);
        // Offsets count from the end of the entry table: 130 entries end at 4 + 14 * 130 = 1824,
        // so offset 9010 hex, 36880, puts b3 at 38704.
        const std::size_t data = 4 + 14 * entries;
        b.padTo(data + offset).u8(0xb3);
        return b.bytes();
    };
    // The low word 9010 has its top bit set, so an offset read as a signed 16-bit value would turn
    // negative and miss the b3.
    EXPECT_EQ(ask(multiMateNote, note(130, 456, 0x9010)), Id::MultiMateNote);
    EXPECT_EQ(ask(multiMateNote, note(256, 456, 7)), Id::MultiMateNote);
    // 130 and 256 entries are accepted, so the count is matched against particular values and not
    // against a range. The next case changes the mark by one.
    EXPECT_EQ(ask(multiMateNote, note(131, 456, 7)), kNone);
    EXPECT_EQ(ask(multiMateNote, note(130, 457, 7)), kNone);
}

// Text scans ------------------------------------------------------------------------------------------------------

TEST(Recognisers, DcaSprintAndXyWriteByTheirEvidence) {
    // Puts each two-letter command behind an ae byte, with plain text between them.
    const auto xy = [](std::initializer_list<const char*> commands) {
        ByteBuilder b;
        for (const char* c : commands) b.text("text ").u8(0xae).text(c);
        return b.text(" end").bytes();
    };
    EXPECT_EQ(ask(dcaSprintXyWrite, xy({"LM", "RM", "PG"})), Id::XyWriteNotaBene);
    // LM and PG remain as evidence, one listed command fewer than in the accepted file.
    EXPECT_EQ(ask(dcaSprintXyWrite, xy({"LM", "ZZ", "PG"})), kNone) << "an unlisted command costs nothing";
    // The pair after an ae that starts no command is looked at again, so the second ae is seen.
    const Bytes reread = ByteBuilder().text("x").u8(0xae).u8(0xae).text("PG").raw(xy({"LM", "RM"})).bytes();
    // The first ae is followed by ae and 'P', which is no command. If both were skipped, the PG
    // would be lost and just LM and RM would count.
    EXPECT_EQ(ask(dcaSprintXyWrite, reread), Id::XyWriteNotaBene);
    EXPECT_EQ(ask(dcaSprintXyWrite, bytesOf({'+', 0xd1, '+', 0xd2, 'x'})), Id::IBMDCAFFT);
    EXPECT_EQ(ask(dcaSprintXyWrite, bytesOf({'x', '+', 0xd1, '+', 0xd2})), kNone) << "only a leading + counts 30";
    EXPECT_EQ(ask(dcaSprintXyWrite, ByteBuilder().text("a\n\vRb\n\vRc\n\vR").bytes()), Id::Sprint);
}

TEST(Recognisers, DecDxMarkersWithinAHundredBytes) {
    // Opens with 74 00, has 40 00 at offset 118 and places the markers at a chosen offset. The
    // filler behind them keeps the file from ending within the searched stretch.
    const auto dx = [](std::size_t at, std::string_view markers) {
        return ByteBuilder().u8(0x74).u8(0).padTo(118).u8(0x40).u8(0).padTo(at).text(markers).fill(100).bytes();
    };
    EXPECT_EQ(ask(decDx30, dx(130, "|N text @ more |x |O")), Id::DECDX30AndBelow);
    // Has the @ and the |O but no |N, so the sequence never starts.
    EXPECT_EQ(ask(decDx30, dx(130, "|x text @ more |O")), kNone);
    EXPECT_EQ(ask(decDx30, dx(300, "|N text @ more |O")), kNone) << "beyond the hundred bytes";
    EXPECT_EQ(ask(decDx31, ByteBuilder().padTo(118).text("|N@|O").fill(100).bytes()), Id::DECDX31);
}

TEST(Recognisers, NavyDifEscapeSequence) {
    // The number is read by value: 0001 and 1 are both 1, while 002 is refused.
    EXPECT_EQ(ask(navyDif, ByteBuilder().text("\x1b[0001$K").bytes()), Id::NavyDIF);
    EXPECT_EQ(ask(navyDif, ByteBuilder().text("\x1b[1$K").bytes()), Id::NavyDIF);
    EXPECT_EQ(ask(navyDif, ByteBuilder().text("\x1b[002$K").bytes()), kNone);
}

// Volkswriter: text, the layout record, end-of-file marks to the record boundary, then the version.
Bytes volkswriterFile(std::string_view text, unsigned version) {
    ByteBuilder b;
    b.text(text).text(
        "\x1a\x1a"
        "LAYOUT 000\r\n");
    while (b.size() % 128 != 0) b.u8(0x1a);
    // The version is the third byte of the last record, which is then filled up to 128 bytes. The
    // division gives the same end whether size() is taken before or after the three bytes: 3072 /
    // 128 and 3075 / 128 are both 24, so the file ends at 3200.
    return b.u8(0).u8(0).u8(version).padTo((b.size() / 128 + 1) * 128).bytes();
}

TEST(Recognisers, VolkswriterLayoutRecordAtTheEnd) {
    const std::string text(3000, 'v');
    EXPECT_EQ(ask(volkswriter, volkswriterFile(text, 2)), Id::Volkswriter);
    EXPECT_EQ(ask(volkswriter, volkswriterFile(std::string(7000, 'v'), 3)), Id::TotalWord);
    // The text itself may end in an end-of-file mark right before the record.
    EXPECT_EQ(ask(volkswriter, volkswriterFile(text + "\x1a", 2)), Id::Volkswriter);
    Bytes cut = volkswriterFile(text, 2);
    // Two extra bytes make the file 3202 long while its layout and version records stay intact.
    cut.push_back('x');
    cut.push_back('x');
    EXPECT_EQ(ask(volkswriter, cut), kNone) << "not whole records";
}

TEST(Recognisers, WordMarcRecordsCarryTheirLengthAtBothEnds) {
    ByteBuilder good;
    // The length covers both of its own copies, so 10 stands for six bytes of text between two
    // words, and 4 for a record with no text.
    for (const unsigned length : {10u, 300u, 4u, 6u}) good.u16be(length).fill(length - 4, 'm').u16be(length);
    EXPECT_EQ(ask(wordMarc, good.bytes()), Id::WordMarc);
    Bytes bad = good.bytes();
    // Byte 9 is the low half of the closing length of the first record. It becomes 11 while the
    // opening one still says 10.
    bad[9] = 0x0b;
    EXPECT_EQ(ask(wordMarc, bad), kNone);
}

TEST(Recognisers, WangIwpBlocksBeginWith86) {
    const auto wang = [](unsigned count, unsigned w3, unsigned blockByte) {
        ByteBuilder b;
        // The words at 256 begin with the count, and w3 lies at 260. The last two, 1 and 2, are
        // block numbers; a block starts at its number times 1024.
        b.padTo(256).u16le(count).u16le(0).u16le(w3).u16le(0).u16le(0).u16le(1).u16le(2);
        return b.padTo(1024).u8(0x86).padTo(2048).u8(blockByte).fill(16).bytes();
    };
    EXPECT_EQ(ask(wangIwp, wang(2, 0, 0x86)), Id::WangIWP);
    EXPECT_EQ(ask(wangIwp, wang(2, 0, 0x85)), kNone);
    // The bad byte at 2048 is the same as in the case before, but with w3 set the second block is
    // not looked at.
    EXPECT_EQ(ask(wangIwp, wang(2, 1, 0x85)), Id::WangIWP) << "only one block is listed";
}

// Databases -----------------------------------------------------------------------------------------------------

TEST(Recognisers, SmartWareHeaderChecksum) {
    // The word at offset 8 has to balance the four words at offset 32.
    const auto smart = [](unsigned check) {
        return ByteBuilder()
            .raw(bytesOf({0x53, 0x04, 0x02, 0x01}))
            .u16le(8)
            .u16le(0)
            .u16le(check)
            .padTo(32)
            .u16le(0x1111)
            .u16le(0x2222)
            .u16le(0x3333)
            .u16le(0x4444)
            .fill(8)
            .bytes();
    };
    // 1111 + 2222 + 3333 + 4444 is aaaa in hex, so the check value is 5556 and the whole sum wraps
    // to 0 in 16 bits.
    EXPECT_EQ(ask(smartWare, smart(0x10000 - 0xaaaa)), Id::SmartWareII);
    EXPECT_EQ(ask(smartWare, smart(0x1234)), kNone);
}

TEST(Recognisers, DBaseHeaderDateAndEnd) {
    const auto dbf = [](unsigned version, unsigned month) {
        // The header length 34 covers the 32 fixed bytes and two 0d bytes, so the byte at 33, the
        // last of the header, is the terminator.
        return ByteBuilder().u8(version).u8(95).u8(month).u8(31).u32le(0).u16le(34).padTo(32).u8(0x0d).u8(0x0d).bytes();
    };
    EXPECT_EQ(ask(dBase, dbf(0x03, 12)), Id::DBaseIII);
    EXPECT_EQ(ask(dBase, dbf(0x83, 1)), Id::DBaseIII);
    // The version byte picks the answer: 03 and 83 give dBASE III, 8b gives IV. The remaining case
    // fails on the month, as 12 is accepted above and 13 is not.
    EXPECT_EQ(ask(dBase, dbf(0x8b, 1)), Id::DBaseIV);
    EXPECT_EQ(ask(dBase, dbf(0x03, 13)), kNone);
}

Bytes paradoxFile(unsigned version, unsigned blockSize, unsigned type) {
    ByteBuilder b;
    b.padTo(2).u16le(blockSize).padTo(33).u8(2).padTo(57).u8(version).padTo(62).u8(0x1f).u8(0x0f);
    // The field descriptions start at 120 for version 9 and at 88 otherwise. Each is a type and a
    // size: first type 1 with size 10, then the type under test with size 4.
    b.padTo(version == 9 ? 120 : 88).u8(1).u8(10).u8(type).u8(4).u16le(100).u16le(7);
    return b.u16le(101).u16le(7).u16le(150).u16le(7).fill(8).bytes();
}

TEST(Recognisers, ParadoxVersionsFromTheHeader) {
    EXPECT_EQ(ask(paradox, paradoxFile(4, 1024, 3)), Id::Paradox2Or3);
    // Differs from the case before in the block size alone: 2048 instead of 1024 makes it 3.5.
    EXPECT_EQ(ask(paradox, paradoxFile(4, 2048, 3)), Id::Paradox35);
    EXPECT_EQ(ask(paradox, paradoxFile(9, 2048, 12)), Id::Paradox4OrWindows);
    EXPECT_EQ(ask(paradox, paradoxFile(4, 1024, 8)), kNone) << "field type 8 is unknown";
}

TEST(Recognisers, RBaseFiles) {
    // Positions count from 1. The first word, 100, leads to offset 99, whose 200 leads to offset
    // 199; the second word there, at 203, must point back to 100.
    const Bytes chain = ByteBuilder().u32le(100).padTo(99).u32le(200).padTo(203).u32le(100).fill(4).bytes();
    EXPECT_EQ(ask(rBaseSystemV, chain), Id::RBaseSystemV);
    Bytes broken = chain;
    // Changes the link back from 100 to 101 while both forward links still hold.
    broken[203] = 101;
    EXPECT_EQ(ask(rBaseSystemV, broken), kNone);

    const auto file1 = [](unsigned length, std::size_t repeatAt) {
        return ByteBuilder()
            .u16le(0xff37)
            .padTo(14)
            .u16le(length)
            .padTo(34)
            .text("R:BASE!!")
            .padTo(repeatAt)
            .text("R:BASE!!")
            .bytes();
    };
    // The signature at 34 has to be repeated at 1024 or at 1066; either place will do. The last
    // case keeps the repeat and fails on the length word, 1000 instead of 1009.
    EXPECT_EQ(ask(rBaseFile1, file1(1009, 1024)), Id::RBaseFile1);
    EXPECT_EQ(ask(rBaseFile1, file1(1009, 1066)), Id::RBaseFile1);
    EXPECT_EQ(ask(rBaseFile1, file1(1000, 1024)), kNone);

    // Zeros except for one 32-bit mark, so the file size and the place of the mark can be varied
    // separately.
    const auto file3 = [](std::size_t size, std::size_t markAt) {
        return ByteBuilder().padTo(markAt).u32le(0x7fffffff).padTo(size).bytes();
    };
    EXPECT_EQ(ask(rBaseFile3, file3(1024, 492)), Id::RBaseFile3);
    EXPECT_EQ(ask(rBaseFile3, file3(1025, 492)), kNone) << "not whole pages";
    EXPECT_EQ(ask(rBaseFile3, file3(1024, 494)), kNone) << "off the grid";
}

TEST(Recognisers, GenericWorksheetOpeningRecords) {
    const auto sheet = [](std::initializer_list<std::pair<unsigned, unsigned>> records) {
        ByteBuilder b;
        // An opening record of type 0 and length 2 with its two data bytes. The records under test
        // start at offset 6.
        b.raw(bytesOf({0x00, 0x00, 0x02, 0x00, 0x06, 0x04}));
        for (const auto& [type, length] : records) b.u16le(type).u16le(length).fill(length);
        return b.fill(4).bytes();
    };
    // Starting at 4 puts the probe behind the four signature bytes, where a rule that matched them
    // would leave it. The range record, type 6 with eight bytes, is present, and all five types
    // differ.
    EXPECT_EQ(ask(genericWorksheet, sheet({{6, 8}, {2, 1}, {3, 1}, {9, 4}, {10, 4}}), 4), Id::GenericWKS);
    // The range need not come first, and a record of type 150 with 20 bytes is accepted among the
    // others.
    EXPECT_EQ(ask(genericWorksheet, sheet({{2, 1}, {6, 8}, {150, 20}, {9, 4}, {10, 4}}), 4), Id::GenericWKS);
    EXPECT_EQ(ask(genericWorksheet, sheet({{2, 1}, {2, 1}, {6, 8}, {9, 4}, {10, 4}}), 4), kNone)
        << "two records of one kind";
    // Type 9 is accepted with four bytes in the cases above, so its length of 300 is what rules
    // this file out.
    EXPECT_EQ(ask(genericWorksheet, sheet({{2, 1}, {9, 300}, {6, 8}, {3, 1}, {10, 4}}), 4), kNone);
    EXPECT_EQ(ask(genericWorksheet, sheet({{2, 1}, {3, 1}, {47, 1}, {9, 4}, {10, 4}}), 4), kNone) << "no range";
    // Type 2 has to be one byte long; here it has two.
    EXPECT_EQ(ask(genericWorksheet, sheet({{6, 8}, {2, 2}, {3, 1}, {9, 4}, {10, 4}}), 4), kNone);
}

// Pictures --------------------------------------------------------------------------------------------------------

// Bits written in the order a fax sends them, stored least significant bit first.
Bytes faxBits(const std::string& bits) {
    // Rounds up so that a last partial byte is kept: 12 bits need two bytes.
    Bytes bytes((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        // Bit i goes to byte i / 8 at place i % 8, so the bits 1010 become 05.
        if (bits[i] == '1') bytes[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    }
    return bytes;
}

TEST(Recognisers, FaxNeedsTwoLineStarts) {
    // The end-of-line code, then the white codes for 1728 and for 0, which together make one full
    // blank line.
    const std::string lineStart =
        "000000000001"
        "010011011"
        "00110101";
    const std::string line = lineStart + "0111" + "10011";  // some runs after the codes
    // The four leading bits push the first code off a byte boundary, so the scan has to work bit
    // by bit.
    EXPECT_EQ(ask(fax, faxBits("1010" + line + line + "11")), Id::CCITTGroup3Fax);
    EXPECT_EQ(ask(fax, faxBits("1010" + line + "11")), kNone);
    Bytes late = faxBits(line);
    // The filler is all ones and cannot form the zeros of an end-of-line code, so the next line
    // start comes from the bytes appended at 2048.
    late.resize(2048, 0xff);
    const Bytes second = faxBits(line);
    late.insert(late.end(), second.begin(), second.end());
    EXPECT_EQ(ask(fax, late), kNone) << "the second line start lies beyond 2048 bytes";
}

TEST(Recognisers, IconDirectoryPointsAtABitmapHeader) {
    const auto icon = [](unsigned type, unsigned headerSize) {
        // The directory takes 6 bytes and its single entry 16. The entry's last field, at 18,
        // therefore points to 22, where the bitmap header starts with its own size.
        return ByteBuilder().u16le(0).u16le(type).u16le(1).padTo(18).u32le(22).u32le(headerSize).fill(36).bytes();
    };
    EXPECT_EQ(ask(windowsIcon, icon(1, 40)), Id::WindowsIcon);
    EXPECT_EQ(ask(windowsIcon, icon(2, 40)), Id::WindowsCursor);
    // The type is a valid 1, so the header size of 12 alone leads to the refusal. The next case
    // does the reverse, with a good header and the unknown type 3.
    EXPECT_EQ(ask(windowsIcon, icon(1, 12)), kNone);
    EXPECT_EQ(ask(windowsIcon, icon(3, 40)), kNone);
}

TEST(Recognisers, MacPaintRowsUnpackToExactly72Bytes) {
    const auto paint = [](const Bytes& firstRow) {
        ByteBuilder b;
        // The packed rows begin behind a 512-byte header. Ten good rows follow the one under test,
        // so that row alone decides the outcome.
        b.padTo(512).raw(firstRow);
        for (int row = 1; row < 11; ++row) b.u8(0xb9).u8(0xaa);  // 72 copies of one byte
        return b.bytes();
    };
    EXPECT_EQ(ask(macPaint, paint(bytesOf({0xb9, 0x00}))), Id::MacPaint);
    ByteBuilder mixed;
    // A flag below 128 is followed by that many plus one literal bytes; a high flag repeats the
    // next byte 257 minus flag times. 4 + 1 + (257 - 190) gives 72.
    mixed.u8(3).fill(4, 0x11).u8(0).u8(0x22).u8(0xbe).u8(0);  // 4 literal, 1 literal, 67 repeated
    EXPECT_EQ(ask(macPaint, paint(mixed.bytes())), Id::MacPaint);
    ByteBuilder long73;
    // A flag of 72 announces 73 literals, one byte more than a row holds.
    long73.u8(72).fill(73, 0x11);
    EXPECT_EQ(ask(macPaint, paint(long73.bytes())), kNone);
    ByteBuilder zeros;
    for (int i = 0; i < 8; ++i) zeros.u8(0).u8(0);  // sixteen zero bytes as one-byte literals
    // c1 repeats 64 times, and 8 + 64 is exactly 72. The row length is right, so the refusal is
    // due to the run of zero bytes in the packed data.
    zeros.u8(0xc1).u8(0);
    EXPECT_EQ(ask(macPaint, paint(zeros.bytes())), kNone);
    EXPECT_EQ(ask(macPaint, paint(bytesOf({0x50, 0x00}))), kNone) << "flag 80 is no run";
}

TEST(Recognisers, GemImageExtendedHeaderFitsAndIsSane) {
    // Header words, planes, pattern length, width and height; the file is as long as the header and 4 bytes.
    const auto gem = [](unsigned words, unsigned planes, unsigned pattern, unsigned width, unsigned height) {
        ByteBuilder b;
        b.u16be(1).u16be(words).u16be(planes).u16be(pattern).u16be(85).u16be(85).u16be(width).u16be(height);
        // The eight words fill 16 bytes and "XIMG" follows them. Ten header words, the smallest
        // accepted count, give a file of 24 bytes.
        return b.text("XIMG").padTo(2 * words + 4).bytes();
    };
    EXPECT_EQ(ask(gemImage, gem(59, 4, 2, 265, 113)), Id::GEMImage);
    EXPECT_EQ(ask(gemImage, gem(17, 1, 1, 20, 86)), Id::GEMImage);
    // Sits on the limits of what is accepted: ten words, 24 planes, a pattern length of 8 and a
    // picture of one pixel.
    EXPECT_EQ(ask(gemImage, gem(10, 24, 8, 1, 1)), Id::GEMImage);
    EXPECT_EQ(ask(gemImage, gem(9, 4, 2, 265, 113)), kNone) << "nine words and fewer are the signature's";
    // From here on one field at a time is moved just outside its range: planes 0 and 25, pattern
    // length 0 and 9, width 0, height 0.
    EXPECT_EQ(ask(gemImage, gem(59, 0, 2, 265, 113)), kNone);
    EXPECT_EQ(ask(gemImage, gem(59, 25, 2, 265, 113)), kNone);
    EXPECT_EQ(ask(gemImage, gem(59, 4, 0, 265, 113)), kNone);
    EXPECT_EQ(ask(gemImage, gem(59, 4, 9, 265, 113)), kNone);
    EXPECT_EQ(ask(gemImage, gem(59, 4, 2, 0, 113)), kNone);
    EXPECT_EQ(ask(gemImage, gem(59, 4, 2, 265, 0)), kNone);
    Bytes cut = gem(59, 4, 2, 265, 113);
    // 59 words are 118 bytes, so the cut leaves the header one byte short.
    cut.resize(117);
    EXPECT_EQ(ask(gemImage, cut), kNone) << "a header longer than the file";
}

Bytes cgmFile(int commandsBefore, unsigned version) {
    ByteBuilder b;
    // A command word holds the class, the element and, in its low five bits, the parameter length.
    // 0024 has length 4: the count byte 3 and the three letters.
    b.u8(0x00).u8(0x24).u8(3).text("abc");  // begin metafile, named "abc"
    // Each filler command is 1122 with a two-byte parameter, so the version command moves back by
    // one place per round.
    for (int i = 0; i < commandsBefore; ++i) b.u8(0x11).u8(0x22).u16be(0);
    b.u8(0x10).u8(0x22).u16be(version);
    // 113f has all five length bits set, which means that the true length follows in a word of its
    // own. Five bytes are odd, so a zero keeps the next command on an even offset.
    b.u8(0x11).u8(0x3f).u16be(5).text("xxxxx").u8(0);  // a long-form command padded to even
    return b.u8(0x00).u8(0x40).bytes();
}

TEST(Recognisers, CgmBeginVersionAndEnd) {
    EXPECT_EQ(ask(cgm, cgmFile(0, 1)), Id::CGMGraphicMetafile);
    // Five commands put the version in sixth place, the last one accepted.
    EXPECT_EQ(ask(cgm, cgmFile(5, 1)), Id::CGMGraphicMetafile);
    EXPECT_EQ(ask(cgm, cgmFile(6, 1)), kNone) << "the version comes seventh";
    EXPECT_EQ(ask(cgm, cgmFile(0, 2)), kNone);
    Bytes noEnd = cgmFile(0, 1);
    // The final 0040 ends the metafile and has no parameters. 0041 claims one parameter byte, so
    // the file no longer closes with the proper command.
    noEnd.back() = 0x41;
    EXPECT_EQ(ask(cgm, noEnd), kNone);
}

}  // namespace
}  // namespace vistrel::test
