// The formatter of data cells and field values: numbers in every display, booleans, the scale codes, the
// texts of values the number package cannot express, and the database's differences.
#include "engines/grid/values/format.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/engines/grid/values/value_builders.h"

namespace vistrel::grid {
namespace {

using namespace test;

// The underlying type is WORD so that the names go straight into the braces of Display, whose
// members are WORDs, without a narrowing conversion.
enum : WORD { kGeneral = 0, kCurrency = 1, kPercent = 2, kScientific = 3, kFixed = 4, kBoolean = 8 };
// The scale code is held in bits 4 to 7 of the display flags: 0x10 is code 1, 0x80 code 8 and 0xB0
// code 11. The bits below it are independent switches: 0x01 parentheses, 0x02 red, 0x04 both, 0x08
// thousands separators. So 0x0B asks for separators, parentheses and red at once.
constexpr WORD kScale1 = 0x10;  // factor 0.01, two places

// A case that leaves out red expects no red, and that is checked too, so a cell that turns red
// unasked fails its case.
struct Case {
    Value value;
    Display display;
    const char* expected;
    bool red = false;
};

// Each case becomes a whole data cell and goes through the formatter with an empty date base,
// which no number or boolean here needs. The checks are EXPECTs, so one wrong case does not hide
// those after it.
void expectCells(std::span<const Case> cases) {
    for (const Case& c : cases) {
        const CellText got = formatDataCell(dataCell(c.value, c.display), DateBase{});
        // Many cases expect the same text, such as "False", so the message names the storage type
        // and display that tell them apart.
        EXPECT_EQ(got.text, c.expected) << "storage " << static_cast<int>(c.value.storage) << " display "
                                        << c.display.type << " flags " << c.display.flags;
        EXPECT_EQ(got.red, c.red) << c.expected;
    }
}

// The braces of a display are type, flags, date and time flags, details, and for numbers the
// details are the decimal places. The scale is applied to the integer first: 12345 with code 1 is
// 12345 x 0.01 = 123.45. General display then drops trailing zeros, so 1200 gives "12" and not
// "12.00".
TEST(FormatDataCell, WorkedExamples) {
    const Case cases[] = {
        {dbl(1234.5), {kGeneral}, "1234.5"},
        {dbl(0.25), {kPercent, 0, 0, 1}, "25.0%"},
        {dbl(-1234.567), {kFixed, 0x0B, 0, 2}, "(1,234.57)", true},
        {dbl(1234.5), {kCurrency, 0x08, 0, 2}, "$1,234.50"},
        {dbl(1.5e12), {kGeneral}, "1.50E+12"},
        {lng(12345), {kFixed, kScale1, 0, 2}, "123.45"},
        // A scaled integer in general display keeps the scale code's decimal places.
        {lng(12345), {kGeneral, kScale1}, "123.45"},
        {lng(1200455), {kGeneral, kScale1}, "12004.55"},
        {lng(5), {kGeneral, kScale1}, "0.05"},
        {lng(1200), {kGeneral, kScale1}, "12"},
        {ulng(3), {kGeneral, 0x80}, "0.1875"},  // code 8: 0.0625, four places
        {lng(3), {kGeneral, 0x20}, "15000"},    // code 2: 5000
        {lng(-42), {kGeneral, 0xB0}, "-42"},    // codes 11-15 have no factor
        {dbl(1e-150), {kGeneral}, "1.00E-150"},
        {dbl(1e-250), {kGeneral}, "1.00E-250"},
        {ext(0x3FFF, 0), {kGeneral}, "0"},
        {ext(0x3FFF, 0x4000000000000000), {kScientific, 0, 0, 2}, "5.00E-01"},
    };
    expectCells(cases);
}

// Decimal exponents from -5 to 10 stay in fixed notation; 11 and -6 go over to exponent notation
// with two decimals. The packed value has sign bit 0x80 and exponent 0x45 = 69, one below the
// excess of 70, so its digits 125 are worth 12.5.
TEST(FormatDataCell, GeneralDisplayChoosesNotationAndDigits) {
    const Case cases[] = {
        {dbl(99999999999.0), {kGeneral}, "99999999999"},  // 10^10: still fixed
        {dbl(1e11), {kGeneral}, "1.00E+11"},
        {dbl(0.00001), {kGeneral}, "0.00001"},  // 10^-5: still fixed
        {dbl(0.0000012), {kGeneral}, "1.20E-06"},
        {dbl(0.1), {kGeneral}, "0.1"},            // fourteen significant digits of a double
        {sgl(0.1f), {kGeneral}, "0.1000000015"},  // ten of a single
        {sgl(1234.5f), {kGeneral}, "1234.5"},
        {dbl(-2.5), {kGeneral}, "-2.5"},
        {dbl(1.0 / 3.0), {kGeneral}, "0.333333333333333"},
        {dbl(2.0 / 3.0), {kGeneral}, "0.666666666666667"},
        {ext(0x3FFF + 3, 0xA000000000000000), {kGeneral}, "10"},
        {packed({0xC5, 0, 0, 0, 0, 0, 0x01, 0x25}), {kGeneral}, "-12.5"},
        {dbl(1e-250), {kFixed, 0, 0, 2}, "0.00"},
        {dbl(123.0), {9}, "123"},  // display types past 8 show as general
    };
    expectCells(cases);
}

// Parentheses and red apply to negative values only: 5.0 with flags 0x07 stays plain. Parentheses
// take the place of the minus and enclose the dollar or percent sign as well. In a number too wide
// to show, the 39 '#' are the number's own width and the minus stands in front of them.
TEST(FormatDataCell, SignsParenthesesAndRed) {
    const Case cases[] = {
        {dbl(-5.0), {kFixed, 0x01, 0, 1}, "(5.0)"},
        {dbl(-5.0), {kFixed, 0x02, 0, 1}, "-5.0", true},
        {dbl(-5.0), {kFixed, 0x04, 0, 1}, "(5.0)", true},
        {dbl(5.0), {kFixed, 0x07, 0, 1}, "5.0"},
        {dbl(-0.004), {kFixed, 0, 0, 2}, "-0.00"},  // a negative that rounds to zero keeps its sign
        {dbl(-0.004), {kFixed, 0x01, 0, 2}, "(0.00)"},
        {dbl(-0.25), {kPercent, 0x04, 0, 0}, "(25%)", true},
        {dbl(-1234.5), {kCurrency, 0x09, 0, 2}, "($1,234.50)"},
        {dbl(-1e40), {kFixed, 0x0A, 0, 0}, "-#######################################", true},
    };
    expectCells(cases);
}

// The fill appears when the text needs more than 39 characters. In scientific display 34 decimals
// need one digit, the point, 34 digits and "E+00", which is 40, so the fill is given. Only the low
// byte of the details counts as decimals: 0x0102 means 2.
TEST(FormatDataCell, ZerosThousandsAndFill) {
    const Case cases[] = {
        {dbl(0.0), {kFixed, 0, 0, 2}, "0"},  // a floating zero ignores its format
        {dbl(-0.0), {kCurrency, 0, 0, 2}, "0"},
        {sgl(0.0f), {kPercent, 0, 0, 2}, "0"},
        {lng(0), {kFixed, 0, 0, 2}, "0.00"},  // an integer zero follows it
        {lng(0), {kCurrency, 0, 0, 2}, "$0.00"},
        {lng(0), {kGeneral}, "0"},
        {dbl(1234567.891), {kFixed, 0x08, 0, 2}, "1,234,567.89"},
        {dbl(123456.0), {kFixed, 0x08, 0, 0}, "123,456"},
        {dbl(999.0), {kFixed, 0x08, 0, 0}, "999"},
        {dbl(1e40), {kFixed, 0x08, 0, 0}, "#######################################"},  // no comma in a fill
        {dbl(1.5e12), {kScientific, 0x08, 0, 2}, "1.50E+12"},
        {dbl(1.0), {kScientific, 0, 0, 34}, "#######################################"},
        {dbl(5.0), {kFixed, 0, 0, 0x0102}, "5.00"},  // decimals are a byte
    };
    expectCells(cases);
}

// These texts replace the number altogether, so neither decimals nor the red flag has an effect,
// even for minus infinity. The storage types no filter writes are different: they stand for the
// number -1, which follows the display and so shows as "-1.00" with two decimals.
TEST(FormatDataCell, ValuesOutsideNumbers) {
    const Case cases[] = {
        {ofType(9), {kFixed, 0, 0, 2}, ""},
        {ofType(10), {kFixed, 0, 0, 2}, "[Error]"},
        {ofType(10), {kBoolean}, "[Error]"},
        {dbl(std::numeric_limits<double>::quiet_NaN()), {kFixed, 0x02, 0, 2}, "IEEE NaN"},
        {dbl(-std::numeric_limits<double>::infinity()), {kFixed, 0x02, 0, 2}, "IEEE Infinity"},
        {dbl(std::numeric_limits<double>::denorm_min()), {kGeneral}, "IEEE Denorm"},
        {ext(0x7FFF, 0x8000000000000000), {kGeneral}, "IEEE Infinity"},
        {ofType(3), {kGeneral}, "-1"},  // storage types that no filter writes
        {ofType(7), {kFixed, 0, 0, 2}, "-1.00"},
        {ofType(11), {kGeneral}, "-1"},
    };
    expectCells(cases);
}

// The value is cut to an integer and only its low 16 bits are tested. 65536.5 becomes 65536, whose
// low half is 0, so it is "False"; 65537 leaves 1, so it is "True". 1e300 is far above 2^53 and
// its low bits are zero, hence "False".
TEST(FormatDataCell, Booleans) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {lng(1), {kBoolean}, "True"},
        {lng(0), {kBoolean}, "False"},
        {ulng(65536), {kBoolean}, "False"},  // the low 16 bits
        {lng(-65536), {kBoolean}, "False"},
        {lng(-1), {kBoolean}, "True"},
        {dbl(0.9), {kBoolean}, "False"},  // truncated toward zero
        {dbl(-1.5), {kBoolean}, "True"},
        {dbl(65536.5), {kBoolean}, "False"},
        {dbl(65537.0), {kBoolean}, "True"},
        {sgl(131072.0f), {kBoolean}, "False"},
        {ext(0x3FFF + 16, 0x8000800000000000), {kBoolean}, "True"},   // 65537
        {ext(0x3FFF + 16, 0x8000000000000000), {kBoolean}, "False"},  // 65536
        {ext(0x3FFF + 16, 0x0000800000000000), {kBoolean}, "True"},   // an unnormal 1
        {packed({0x46, 0, 0, 0, 0, 0, 0, 0x02}), {kBoolean}, "True"},
        {ofType(3), {kBoolean}, "BoolSpam"},
        // Values with no integer part to take: a defined text, never a conversion out of range.
        {dbl(std::numeric_limits<double>::quiet_NaN()), {kBoolean}, "BoolSpam"},
        {dbl(kInf), {kBoolean}, "BoolSpam"},
        {dbl(-kInf), {kBoolean}, "BoolSpam"},
        {sgl(std::numeric_limits<float>::quiet_NaN()), {kBoolean}, "BoolSpam"},
        {ext(0xFFFF, 0x8000000000000000), {kBoolean}, "BoolSpam"},
        {dbl(1e300), {kBoolean}, "False"},  // a multiple of 2^16
        {dbl(-1e300), {kBoolean}, "False"},
        {ext(0x7FFE, 0xFFFFFFFFFFFFFFFF), {kBoolean}, "False"},
    };
    expectCells(cases);
}

TEST(FormatDataCell, KeepsTheCellsAlignmentAndLeavesTheCellAlone) {
    DataCell cell = dataCell(dbl(2.5), {kGeneral, 0, 0, 7});
    cell.alignment = 1;
    // The copy is compared byte by byte after the call, so a formatter that changed any member of
    // the cell, not just the value, would be noticed.
    const DataCell before = cell;
    const CellText got = formatDataCell(cell, DateBase{});
    EXPECT_EQ(got.text, "2.5");
    EXPECT_EQ(got.alignment, 1);
    EXPECT_EQ(std::memcmp(&cell, &before, sizeof cell), 0);
}

// A field value comes back as plain text with no colour beside it, so flag 0x02 leaves just the
// minus while 0x04 still gives parentheses. Unknown storage types stand for -666 here, where a
// data cell shows -1.
TEST(FormatFieldValue, DiffersFromCellsAsTheDatabaseShowsValues) {
    struct FieldCase {
        Value value;
        Display display;
        const char* expected;
    };
    const FieldCase cases[] = {
        {dbl(-1234.5), {kFixed, 0x02, 0, 1}, "-1234.5"},  // no red to draw
        {dbl(-1234.5), {kFixed, 0x04, 0, 1}, "(1234.5)"},
        {ofType(3), {kGeneral}, "-666"},
        {ofType(5), {kFixed, 0, 0, 1}, "-666.0"},
        {ofType(9), {kGeneral}, ""},
        {ofType(10), {kGeneral}, "[Error]"},
        {lng(12345), {kGeneral, kScale1}, "123.45"},
        {ofType(3), {kBoolean}, "BoolSpam"},
    };
    for (const auto& [value, display, expected] : cases) {
        // The field carries the storage type and display, and the bytes are handed over
        // separately, unlike a data cell, which holds both.
        const FieldInfo field = fieldInfo(value.storage, display);
        EXPECT_EQ(formatFieldValue(field, value.bytes, DateBase{}), expected) << expected;
    }
}

TEST(FieldValueText, TextTypesAreBoundedByTheFieldAndTheStoredBytes) {
    const auto bytes = [](const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); };
    struct TextCase {
        StorageType storage;
        WORD length;
        std::vector<BYTE> value;
        std::string expected;
    };
    // The strings are built with explicit lengths because they contain NULs. The count's escape
    // and the text are separate literals since "\x00abc" would read a, b and c as further hex
    // digits. A counted text starts with a two-byte count, low byte first: 03 00 takes three
    // bytes.
    const TextCase cases[] = {
        {StorageType::FixedText, 10, bytes(std::string("ABC\0XYZ\0\0\0", 10)), "ABC"},
        {StorageType::FixedText, 10, bytes("ABCDEFGHIJ"), "ABCDEFGHIJ"},
        {StorageType::FixedText, 10, bytes("ABCD"), "ABCD"},  // fewer bytes stored than the length
        {StorageType::CountedText, 0,
         bytes(std::string("\x03\x00"
                           "abc",
                           5)),
         "abc"},
        {StorageType::CountedText, 0, bytes(std::string("\x00\x00", 2)), ""},
        {StorageType::CountedText, 0,
         bytes(std::string("\x04\x00"
                           "\0a\0b",
                           6)),
         "ab"},  // NULs left out
        {StorageType::CountedText, 0,
         bytes(std::string("\xFF\xFF"
                           "ab",
                           4)),
         "ab"},  // count past the bytes
        {StorageType::CountedText, 0, bytes(std::string("\x01", 1)), ""},
    };
    for (const auto& [storage, length, value, expected] : cases) {
        // For a text field the details word is the length in bytes instead of the decimal places.
        const FieldInfo field = fieldInfo(storage, {kGeneral, 0, 0, length});
        EXPECT_EQ(fieldValueText(field, value, DateBase{}), expected) << expected;
    }
    // Other types are formatted, and bytes missing from a short value count as zero.
    const Value number = dbl(2.5);
    EXPECT_EQ(fieldValueText(fieldInfo(StorageType::Double, {kGeneral}), number.bytes, DateBase{}), "2.5");
    // A four-byte integer of which two bytes are stored: 07 00 is filled up to 07 00 00 00, which
    // is 7.
    const std::array<BYTE, 2> shortValue = {0x07, 0x00};
    EXPECT_EQ(fieldValueText(fieldInfo(StorageType::Integer, {kGeneral}), shortValue, DateBase{}), "7");
}

// Whatever the bytes of a data cell hold, its text fits the 80-byte text of the grid's callers, and the
// sanitizers see no conversion out of range on the way.
TEST(FormatDataCell, AnyCellGivesAShortText) {
    // The fixed seed gives the same 20000 cells on each run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition, and the shift drops the low bits, which repeat
    // soonest in such a generator.
    std::uint64_t state = 0x2545F4914F6CDD1D;
    const auto next = [&state] {
        state = state * 6364136223846793005 + 1442695040888963407;
        return state >> 16;
    };
    std::size_t longest = 0;
    for (int i = 0; i < 20000; ++i) {
        DataCell cell{};
        // The remainders reach past the types in use on purpose: storage up to 12 and display up
        // to 9, so the branches for unknown types run too.
        cell.storage = static_cast<StorageType>(next() % 13);
        cell.displayType = static_cast<WORD>(next() % 10);
        cell.displayFlags = static_cast<WORD>(next());
        cell.dateTimeFlags = static_cast<WORD>(next());
        // Three cells in four get details below 40, around the 39-character width where the text
        // turns into a fill; the fourth gets a whole random word.
        cell.details = static_cast<WORD>(i % 4 == 0 ? next() : next() % 40);
        for (BYTE& byte : cell.value) byte = static_cast<BYTE>(next());
        const DateBase base{static_cast<DWORD>(next()), static_cast<WORD>(next() & 1)};
        longest = std::max(longest, formatDataCell(cell, base).text.size());
    }
    // Strictly less than 80 leaves room for the terminating NUL.
    EXPECT_LT(longest, 80u);
}

}  // namespace
}  // namespace vistrel::grid
