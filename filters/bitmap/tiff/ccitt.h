// The bilevel codes of fax machines as TIFF stores them: modified Huffman rows (Compression 2), Group 3 rows
// after end-of-line codes, one- or two-dimensional (3), and Group 4 rows, all two-dimensional (4).
#pragma once

#include <span>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel::tiff {

enum class FaxCoding { Huffman, Group3, Group3TwoD, Group4 };

// Where decoding stands in a strip: the next bit, and whether the data has ended the strip's picture.
struct FaxPosition {
    DWORD byte = 0;
    WORD bit = 0;  // 0: the most significant
    WORD blankRest = 0;
};

class FaxDecoder {
public:
    FaxDecoder(FaxCoding coding, std::size_t width);

    // Decodes the next row of the strip's data into `row` (one bit a pixel, black as 1, the first pixel in the
    // most significant bit), coded against `reference`, the row above it (unpacked: one byte a pixel). Leaves
    // the row white where the data has ended. False when the data holds no code where one must stand.
    bool decodeRow(std::span<const BYTE> data, FaxPosition& at, std::vector<BYTE>& reference, std::span<BYTE> row);

private:
    bool oneDimensional(class BitReader& bits, std::vector<BYTE>& line);
    bool twoDimensional(class BitReader& bits, const std::vector<BYTE>& reference, std::vector<BYTE>& line,
                        bool& endOfBlock);

    FaxCoding coding_;
    std::size_t width_;
    std::vector<BYTE> line_;
};

}  // namespace vistrel::tiff
