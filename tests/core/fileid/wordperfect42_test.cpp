// The code scan that tells WordPerfect 4.2 documents, and their Macintosh cousins, from other text.
#include <gtest/gtest.h>

#include "tests/core/fileid/ask.h"

namespace vistrel::test {
namespace {

using fileid::wordPerfect42;
using Id = FormatId;
constexpr std::optional<FormatId> kNone;

// A centred line in the PC form of code c0: c0, four bytes, c0.
ByteBuilder& centredPc(ByteBuilder& b) {
    return b.text("Title ").u8(0xc0).fill(4, 0x10).u8(0xc0).text("\r\n");
}

// The same code in the Macintosh form: four bytes, a byte other than c0, three bytes, c0.
ByteBuilder& centredMac(ByteBuilder& b) {
    return b.text("Title ").u8(0xc0).fill(4, 0x10).u8(0x01).fill(3, 0x10).u8(0xc0).text("\r\n");
}

// A Macintosh variable-length code: the code, a 32-bit big-endian length, that many bytes, the length again.
ByteBuilder& macVariable(ByteBuilder& b, unsigned code, std::uint32_t length) {
    return b.u8(code).u32be(length).fill(length, 'z').u32be(length);
}

TEST(WordPerfect42Scan, ScoresCodesOfOneForm) {
    ByteBuilder two;
    centredPc(centredPc(two));
    EXPECT_EQ(ask(wordPerfect42, two.bytes()), kNone) << "a score of 4";
    ByteBuilder three;
    centredPc(centredPc(centredPc(three)));
    EXPECT_EQ(ask(wordPerfect42, three.bytes()), Id::WordPerfect42);

    ByteBuilder mac;
    macVariable(mac.text("Some text "), 0xc9, 12).text(" more");
    EXPECT_EQ(ask(wordPerfect42, mac.bytes()), Id::MacWordPerfect1X);

    ByteBuilder both;
    centredMac(centredPc(centredPc(both)));
    EXPECT_EQ(ask(wordPerfect42, both.bytes()), kNone) << "evidence of both forms";

    EXPECT_EQ(ask(wordPerfect42, ByteBuilder().text(std::string(5000, 'a')).bytes()), kNone);
    EXPECT_EQ(ask(wordPerfect42, Bytes{}), kNone);
}

TEST(WordPerfect42Scan, RefusesCodesThatNeitherFormHas) {
    ByteBuilder b;
    centredPc(centredPc(b)).u8(0xf6);
    centredPc(b);
    EXPECT_EQ(ask(wordPerfect42, b.bytes()), kNone);

    ByteBuilder mismatch;
    centredPc(centredPc(mismatch)).u8(0xc1).fill(2).u8(0xc2);  // closed by another code
    EXPECT_EQ(ask(wordPerfect42, mismatch.bytes()), kNone);

    ByteBuilder macAfterPc;  // f4 belongs to the Macintosh form alone
    centredPc(macAfterPc).u8(0xf4).fill(2).u8(0xf4);
    centredPc(centredPc(macAfterPc));
    EXPECT_EQ(ask(wordPerfect42, macAfterPc.bytes()), kNone);
}

TEST(WordPerfect42Scan, PairedCodesAndRuns) {
    ByteBuilder pair;  // f2 opens and closes a pair
    pair.text("x").u8(0xf2).fill(3, 1).u8(0).text("underlined").u8(0xf2);
    EXPECT_EQ(ask(wordPerfect42, pair.bytes()), Id::WordPerfect42);

    // A d7 run scores 2 when it closes, and nothing when it closes only beyond the scanned stretch.
    ByteBuilder closed;
    centredPc(centredPc(closed)).u8(0xd7).text("note").u8(0xd7);
    EXPECT_EQ(ask(wordPerfect42, closed.bytes()), Id::WordPerfect42);
    ByteBuilder open;
    centredPc(centredPc(open)).u8(0xd7).fill(4000, 'n').u8(0xd7).fill(10, 'a');
    EXPECT_EQ(ask(wordPerfect42, open.bytes()), kNone);
    ByteBuilder unclosed;
    centredPc(centredPc(unclosed)).u8(0xd7).fill(100, 'n');
    EXPECT_EQ(ask(wordPerfect42, unclosed.bytes()), kNone) << "the file ends inside the run";
}

TEST(WordPerfect42Scan, CodesThatAccountForNothingDoNotReadTheWholeFile) {
    // Each ff is read and accounts for nothing: behind a megabyte of them the scan has given up.
    ByteBuilder pc;
    centredPc(centredPc(centredPc(pc)));
    EXPECT_EQ(ask(wordPerfect42, ByteBuilder().fill(1000, 0xff).raw(pc.bytes()).bytes()), Id::WordPerfect42);
    EXPECT_EQ(ask(wordPerfect42, ByteBuilder().fill(1 << 20, 0xff).raw(pc.bytes()).bytes()), kNone);
}

TEST(WordPerfect42Scan, ScanEndsOnEveryCutOfAFile) {
    ByteBuilder b;
    centredPc(b).u8(0xe2).u8(0).fill(5, 1).u8(0xff).u8(1).u8(2);
    b.u8(0xea).text("ab").u8(0).u8(0xea).u8(0xe9).fill(6).u8(1).text("xy").u8(0xe9);
    macVariable(b, 0xd1, 8);
    b.u8(0xdc).text("q").u8(0xdc).u8(0xc0);
    const Bytes whole = b.bytes();
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        ask(wordPerfect42, Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
    }
}

}  // namespace
}  // namespace vistrel::test
