// The fax codes of ITU-T T.4 and T.6: run lengths coded by colour, and the two-dimensional modes that code a
// row by its changes against the row above.
#include "filters/bitmap/tiff/ccitt.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vistrel::tiff {
namespace {

// A code as its bits, written out, and the run it stands for.
struct RunCode {
    // Characters '0' and '1' with the first bit read on the left; buildLookup turns them into
    // table indexes.
    std::string_view bits;
    WORD run;
};

// Terminating codes for runs 0 to 63, then make-up codes for multiples of 64.
constexpr RunCode kWhite[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

// Same layout as the white table. The longest codes here have 13 bits, which sets kLookBits.
constexpr RunCode kBlack[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// The make-up codes beyond 1728 that both colours share.
constexpr RunCode kExtended[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// No code in the three tables is longer than this. A longer one would make the shift in
// buildLookup wrap below zero.
constexpr unsigned kLookBits = 13;
// Cannot be mistaken for a run, since the largest in the tables is 2560.
constexpr WORD kNoCode = 0xFFFF;

// What the next 13 bits begin with: a run and the code's length.
struct Found {
    WORD run = kNoCode;
    // How many of the 13 bits belong to the code; readRun skips just these, so the bits after it
    // stay for the next code.
    BYTE length = 0;
};

using Lookup = std::array<Found, 1u << kLookBits>;

// Spreads each code over every 13-bit index that begins with it, so one array access decodes a run
// whatever bits follow. Entries that no code reaches keep kNoCode. No code may be the beginning of
// another, or the later one would overwrite part of the earlier one's range.
Lookup buildLookup(std::span<const RunCode> codes) {
    Lookup table{};
    const auto add = [&table](const RunCode& c) {
        unsigned value = 0;
        for (const char bit : c.bits) value = value << 1 | (bit == '1');
        const unsigned shift = kLookBits - static_cast<unsigned>(c.bits.size());
        // Black "11" (run 2) has value 3 and shift 11, so it fills the 2048 entries from 6144 to
        // 8191.
        for (unsigned k = 0; k < (1u << shift); ++k)
            table[value << shift | k] = {c.run, static_cast<BYTE>(c.bits.size())};
    };
    for (const RunCode& c : codes) add(c);
    for (const RunCode& c : kExtended) add(c);
    return table;
}

// Both tables are built once, on the first call, and shared by all decoders afterwards.
const Lookup& lookup(bool black) {
    static const Lookup white = buildLookup(kWhite), blackTable = buildLookup(kBlack);
    return black ? blackTable : white;
}

}  // namespace

// Bits of a strip from a position, the most significant first; zeros past the end.
class BitReader {
public:
    // Holds the caller's position by reference: every skip moves it, which is how the next
    // decodeRow call knows where to go on.
    BitReader(std::span<const BYTE> data, FaxPosition& at) : data_(data), at_(at) {}

    // True only once all whole bytes are used up, so padding bits left in the last byte still
    // count as data.
    bool atEnd() const { return at_.byte >= data_.size(); }
    // Leaves the position alone. Beyond 32 bits the earliest ones shift out of the result; zeros
    // can still ask for more, because it goes on only while all the earlier bits were 0.
    unsigned peek(unsigned count) const {
        unsigned v = 0;
        DWORD byte = at_.byte;
        unsigned bit = at_.bit;
        for (unsigned k = 0; k < count; ++k) {
            const unsigned b = byte < data_.size() ? data_[byte] >> (7 - bit) & 1 : 0;
            v = v << 1 | b;
            if (++bit == 8) {
                bit = 0;
                ++byte;
            }
        }
        return v;
    }
    void skip(unsigned count) {
        // From bit 6, skipping 5 gives 11: one byte further, at bit 3. The position may pass the
        // end of the data, where peek yields zeros.
        const DWORD bits = at_.bit + count;
        at_.byte += bits / 8;
        at_.bit = static_cast<WORD>(bits % 8);
    }
    unsigned take(unsigned count) {
        const unsigned v = peek(count);
        skip(count);
        return v;
    }
    void toByte() {
        // A position already on a byte boundary stays, so no whole byte is lost.
        if (at_.bit) {
            at_.bit = 0;
            ++at_.byte;
        }
    }
    // Zero bits before the next 1, looking at most `most` bits ahead.
    unsigned zeros(unsigned most) const {
        unsigned n = 0;
        while (n < most && peek(n + 1) == 0) ++n;
        return n;
    }

private:
    std::span<const BYTE> data_;
    FaxPosition& at_;
};

namespace {

// A run of one colour: make-up codes and a terminating code. -1 where the bits begin with no code.
long readRun(BitReader& bits, bool black) {
    // White 200 is coded as make-up 192 ("010111") and then terminating 8 ("10011"). A multiple of
    // 64 still needs the terminating code for 0, as only a run below 64 ends the loop.
    long run = 0;
    // The limit stops a stream that keeps giving make-up codes without a terminating one.
    for (int codes = 0; codes < 64; ++codes) {
        const Found f = lookup(black)[bits.peek(kLookBits)];
        // Thirteen zero bits match no code, so reading past the end of the data also ends up here.
        if (f.run == kNoCode) return -1;
        bits.skip(f.length);
        run += f.run;
        if (f.run < 64) return run;
    }
    return -1;
}

void fill(std::vector<BYTE>& line, std::size_t from, std::size_t to, BYTE colour) {
    // Clamped to the row, and an empty or reversed range paints nothing.
    to = std::min(to, line.size());
    if (from < to) std::fill(line.begin() + static_cast<long>(from), line.begin() + static_cast<long>(to), colour);
}

// The first changing element of the reference row right of a0 whose colour is not `colour`; the row's width
// when there is none.
std::size_t changingElement(const std::vector<BYTE>& ref, long a0, BYTE colour) {
    // Before the first pixel a0 is -1 and the search takes in pixel 0, which is compared with an
    // imagined white pixel to its left. For reference 0 0 1 1 0, a0 = -1 and white give 2; a0 = 2
    // and black give 4.
    std::size_t p = a0 < 0 ? 0 : static_cast<std::size_t>(a0) + 1;
    for (; p < ref.size(); ++p) {
        const BYTE before = p == 0 ? 0 : ref[p - 1];
        if (ref[p] != before && ref[p] != colour) return p;
    }
    return ref.size();
}

std::size_t nextChange(const std::vector<BYTE>& ref, std::size_t from) {
    // When `from` is already the row's width, the loop does not run and the minimum brings the
    // result back to the width.
    std::size_t p = from + 1;
    while (p < ref.size() && ref[p] == ref[p - 1]) ++p;
    return std::min(p, ref.size());
}

}  // namespace

FaxDecoder::FaxDecoder(FaxCoding coding, std::size_t width) : coding_(coding), width_(width), line_(width) {}

// Runs alternate in colour and begin with white, so a row that starts black opens with a white run
// of 0. The row is complete when the runs add up to the width exactly; one that would pass it is
// an error.
bool FaxDecoder::oneDimensional(BitReader& bits, std::vector<BYTE>& line) {
    std::size_t at = 0;
    bool black = false;
    while (at < width_) {
        if (bits.atEnd()) return true;  // the data ends: the rest stays white
        const long run = readRun(bits, black);
        if (run < 0 || at + static_cast<std::size_t>(run) > width_) return false;
        // White runs need no painting, as decodeRow clears the line first.
        if (black) fill(line, at, at + static_cast<std::size_t>(run), 1);
        at += static_cast<std::size_t>(run);
        black = !black;
    }
    return true;
}

bool FaxDecoder::twoDimensional(BitReader& bits, const std::vector<BYTE>& reference, std::vector<BYTE>& line,
                                bool& endOfBlock) {
    // -1 stands for an imagined white pixel before the row, which lets a change at pixel 0 be
    // found. Each pass below either returns or uses up at least one bit, so the loop ends even
    // when a0 does not advance.
    long a0 = -1;
    BYTE colour = 0;
    while (a0 < static_cast<long>(width_)) {
        if (bits.atEnd()) return true;
        // The count of zeros before the first 1 is enough to tell the modes apart: "1" gives 0,
        // "01x" 1, "001" 2, "0001" 3, "00001x" 4 and "000001x" 5, where x is the direction bit.
        const unsigned zeros = bits.zeros(kLookBits);
        const std::size_t b1 = changingElement(reference, a0, colour);
        const std::size_t start = a0 < 0 ? 0 : static_cast<std::size_t>(a0);
        switch (zeros) {
            case 0:  // V0
                bits.skip(1);
                fill(line, start, b1, colour);
                a0 = static_cast<long>(b1);
                colour ^= 1;
                break;
            case 1:
            case 4:
            case 5: {  // VR or VL by 1, 2 or 3
                // Four zeros mean a shift of 2 and five a shift of 3. So "000011" puts the change
                // 2 pixels right of b1, and "000010" 2 pixels left.
                const long shift = zeros == 1 ? 1 : zeros - 2;
                bits.skip(zeros + 1);
                const long a1 = static_cast<long>(b1) + (bits.take(1) ? shift : -shift);
                // A left shift may bring the change back to the start, giving an empty run, but
                // not before it.
                if (a1 < static_cast<long>(start) || a1 > static_cast<long>(width_)) return false;
                fill(line, start, static_cast<std::size_t>(a1), colour);
                a0 = a1;
                colour ^= 1;
                break;
            }
            case 2: {  // horizontal: two runs, the first of the current colour
                bits.skip(3);
                const long first = readRun(bits, colour);
                // The second run is read only if the first was good, since the position after a
                // failed run means nothing.
                const long second = first < 0 ? -1 : readRun(bits, !colour);
                if (second < 0 || start + first + second > width_) return false;
                fill(line, start, start + first, colour);
                fill(line, start + first, start + first + second, !colour);
                // The colour is not flipped: after two runs the next one has the first one's
                // colour again. With start 2 and runs 3 and 4, a0 becomes 9.
                a0 = static_cast<long>(start + first + second);
                break;
            }
            case 3: {  // pass
                bits.skip(4);
                // The run goes on below b2 without a change, so the pixels up to there are painted
                // and the colour is kept.
                const std::size_t b2 = nextChange(reference, b1);
                fill(line, start, b2, colour);
                a0 = static_cast<long>(b2);
                break;
            }
            default:
                if (zeros >= 11 && bits.peek(zeros + 1) == 1) {  // an end of line inside a row ends the block
                    // The marker's bits are not skipped. decodeRow turns this flag into blankRest,
                    // after which nothing more is read at this position.
                    endOfBlock = true;
                    return true;
                }
                return false;  // the uncompressed extension and codes that do not exist
        }
    }
    return true;
}

// The caller passes the same `at` and `reference` for the rows of a strip, in order from the top.
// For two-dimensional rows `reference` must hold one element for each pixel of the width, all
// white before the first row. `row` needs at least width / 8 bytes, rounded up.
bool FaxDecoder::decodeRow(std::span<const BYTE> data, FaxPosition& at, std::vector<BYTE>& reference,
                           std::span<BYTE> row) {
    BitReader bits(data, at);
    // The line still holds the row before, and a decoder that stops early leaves the rest of it
    // untouched.
    std::fill(line_.begin(), line_.end(), BYTE{0});
    bool ok = true;
    // Once the block has ended, later rows come out white and count as decoded.
    if (!at.blankRest) {
        bool twoD = coding_ == FaxCoding::Group4;
        if (coding_ == FaxCoding::Group3 || coding_ == FaxCoding::Group3TwoD) {
            // An end of line, after any fill bits, stands before each row.
            const unsigned zeros = bits.zeros(64);
            if (zeros >= 11 && !bits.atEnd()) bits.skip(zeros + 1);
            // This tag bit tells how the row is coded: 1 for one-dimensional, 0 for
            // two-dimensional.
            if (coding_ == FaxCoding::Group3TwoD) twoD = bits.take(1) == 0;
        }
        bool endOfBlock = false;
        ok = twoD ? twoDimensional(bits, reference, line_, endOfBlock) : oneDimensional(bits, line_);
        if (endOfBlock) at.blankRest = 1;
        // Rows of this coding start on a byte boundary, so the bits left over in the last byte are
        // passed over.
        if (coding_ == FaxCoding::Huffman) bits.toByte();
    }
    std::fill(row.begin(), row.end(), BYTE{0});
    for (std::size_t x = 0; x < width_; ++x) {
        // Pixel 10 sets 0x20 in byte 1.
        if (line_[x]) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    // Done after a failed row too, so the next one is coded against whatever was decoded. It is a
    // copy, and line_ keeps its size.
    reference = line_;
    return ok;
}

}  // namespace vistrel::tiff
