/*
 * Builds MultiMate test files in memory. Both document builders first let layOut split the pages
 * into blocks and number them, then write the header, the page index and the chain table from that
 * result, and append the text blocks last. The block number passed to layOut must equal the count
 * of 512-byte blocks written ahead of the text, or the tables point to the wrong places.
 */
#include "tests/filters/wordproc/multimate/mm_files.h"

namespace vistrel::test {
namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kText = 510;

struct Layout {
    std::vector<unsigned> firstBlocks;
    // 0 where a page's chain ends or the block holds no text.
    std::vector<unsigned> follower;  // by block
    ByteBuilder blocks;              // from the first text block on
};

// Each page's text in consecutive blocks, each chained to the next.
Layout layOut(const std::vector<MmPage>& pages, unsigned firstTextBlock) {
    Layout layout;
    layout.follower.assign(256, 0);
    unsigned next = firstTextBlock;
    for (const MmPage& page : pages) {
        if (page.empty) {
            layout.firstBlocks.push_back(0);
            continue;
        }
        layout.firstBlocks.push_back(next);
        // The test for 0 gives a page with empty text one block of its own. A text of 1100
        // characters from block 3 fills blocks 3, 4 and 5, with follower[3] = 4, follower[4] = 5
        // and follower[5] = 0.
        for (std::size_t at = 0; at < page.text.size() || at == 0; at += kText) {
            layout.blocks.u16le(0).text(page.text.substr(at, kText));
            layout.blocks.padTo((next - firstTextBlock + 1) * kBlock);
            if (at + kText < page.text.size()) layout.follower[next] = next + 1;
            ++next;
        }
    }
    return layout;
}

ByteBuilder header(unsigned pitch, unsigned fontCode, std::size_t pages, unsigned at511) {
    ByteBuilder b;
    b.padTo(440).u8(pitch).padTo(467).u8(fontCode).padTo(480).u8('.');
    b.padTo(508).u16le(static_cast<unsigned>(pages)).u8(0).u8(at511);
    return b;
}

}  // namespace

std::string mmFirstFormatLine() {
    // The literal is split because a hex escape would take the "1" as a further digit.
    std::string line =
        "\xff\x03\xb3"
        "1";
    line += std::string(8, '-') + "[";     // cells 2-9, then 10
    line += std::string(9, '-') + "\xaf";  // cell 20
    line += std::string(9, '-') + "\xaf";  // cell 30
    line += std::string(39, '-') +
            "]"
            "\xae";  // cell 70
    return line;
}

Bytes mm4Document(const std::vector<MmPage>& pages, unsigned pitch) {
    Layout layout = layOut(pages, 3);
    ByteBuilder b = header(pitch, 'A', pages.size(), 4);
    b.padTo(kBlock);
    for (const unsigned first : layout.firstBlocks) b.u16le(first);
    b.padTo(2 * kBlock - 4).u16le(0xFFFF).u16le(2);
    // 255 words and the closing one fill block 2 exactly, so the text starts at block 3.
    for (unsigned block = 0; block < 255; ++block) b.u16le(layout.follower[block]);
    b.u16le(0xFFFF);
    return b.raw(layout.blocks.bytes()).bytes();
}

Bytes mm36Document(const std::vector<MmPage>& pages, unsigned fontCode) {
    Layout layout = layOut(pages, 2);
    ByteBuilder b = header(0, fontCode, pages.size(), 0);
    b.padTo(kBlock);
    for (const unsigned first : layout.firstBlocks) b.u8(first);
    b.padTo(768);
    // 256 bytes from 768 end at 1024, where block 2 starts.
    for (unsigned block = 0; block < 256; ++block) b.u8(layout.follower[block]);
    return b.raw(layout.blocks.bytes()).bytes();
}

}  // namespace vistrel::test
