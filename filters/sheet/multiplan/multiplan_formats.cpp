// Multiplan's number formats: the built-in table and the compiler of the file's format pictures.
//
// A picture is a string of operation codes, some followed by operands. The date and time codes give the order of
// the parts they stand for by the place they take among the parts already seen, three bits a part.
#include "filters/sheet/multiplan/multiplan.h"

#include <algorithm>
#include <iterator>

namespace vistrel::multiplan {
namespace {

enum DisplayKind : WORD { kGeneral = 0, kCurrency = 1, kPercent = 2, kScientific = 3, kFixed = 4, kDateTime = 5 };

// The fields of the details word that the parts of a date or time take.
enum PartShift : unsigned { kWeekday = 0, kMonth = 3, kDay = 6, kYear = 9, kTime = 12 };

enum Code : BYTE {
    kLiteral = 2,
    kCurrencySign = 7,
    kDecimals = 8,
    kDigit = 10,
    kThousands = 12,
    kDayNumber = 13,
    kDayNumberPadded = 14,
    kWeekdayShort = 15,
    kWeekdayLong = 16,
    kMonthNumber = 17,
    kMonthNumberPadded = 18,
    kMonthShort = 19,
    kMonthLong = 20,
    kYearShort = 27,
    kYearLong = 28,
    kSkipFour = 29,
    kExponent = 30,
    kExponentSigned = 31,
    kSkipTwo = 35,
};

constexpr bool has(WORD details, PartShift part) {
    return (details >> part & 7) != 0;
}

class PictureCompiler {
public:
    CellFormat run(std::span<const BYTE> code) {
        for (std::size_t i = 0; i < code.size();) i += step(code, i);
        return f_;
    }

private:
    WORD place() const { return static_cast<WORD>(position_ & 7); }

    // A date part takes the next place, unless the part is placed already.
    void datePart(PartShift part, WORD* flags, WORD bits) {
        if (has(f_.details, part)) return;
        *flags |= bits;
        f_.details |= static_cast<WORD>(place() << part);
        f_.displayType = kDateTime;
        ++position_;
    }

    // The time's place is taken the first time a time code is met.
    void timePart() {
        if (!timePlaced_) {
            f_.details |= static_cast<WORD>(place() << kTime);
            ++position_;
            timePlaced_ = true;
        }
        f_.displayType = kDateTime;
    }

    void literal(BYTE c) {
        switch (c) {
            case ' ':
                f_.displayFlags |= 0x0800;
                break;
            case '%':
                if (percentDigits_) f_.displayType = kPercent;
                break;
            case '-':
                f_.displayFlags |= 0x0200;
                break;
            case '.':
                f_.displayFlags |= 0x0400;
                break;
            case '/':
                f_.displayFlags |= 0x0100;
                break;
            case 'h':
            case 'm':
            case 's':
                f_.dateTimeFlags |= 0x10;
                break;
            default:
                break;
        }
    }

    // Applies the code at i; the count of bytes it takes.
    std::size_t step(std::span<const BYTE> code, std::size_t i) {
        const auto operand = [&](std::size_t k) -> BYTE { return i + k < code.size() ? code[i + k] : 0; };
        const BYTE c = code[i];
        switch (c) {
            case kLiteral: {
                const BYTE ch = operand(1);
                if (ch >= 3 && ch <= 34) return 1;  // a code, not a character: only the literal code is taken
                literal(ch);
                return 2;
            }
            case kCurrencySign:
                f_.displayType = kCurrency;
                return 1;
            case kDecimals:
                f_.details = operand(2);
                percentDigits_ = operand(3);
                if (operand(2)) f_.displayType = kFixed;
                return 4;
            case kDigit:
                if (f_.displayType == kGeneral) f_.displayType = kFixed;
                return 1;
            case kThousands:
                f_.displayFlags |= 0x0008;
                return 1;
            case kDayNumber:
            case kDayNumberPadded:
                datePart(kDay, &f_.dateTimeFlags, 0x20);
                return 1;
            case kWeekdayShort:
                datePart(kWeekday, &f_.dateTimeFlags, 0x80);
                return 1;
            case kWeekdayLong:
                datePart(kWeekday, &f_.dateTimeFlags, 0x40);
                return 1;
            case kMonthNumber:
            case kMonthNumberPadded:
                datePart(kMonth, &f_.displayFlags, 0x4000);
                return 1;
            case kMonthShort:
                datePart(kMonth, &f_.displayFlags, 0x2000);
                return 1;
            case kMonthLong:
                datePart(kMonth, &f_.displayFlags, 0x1000);
                return 1;
            case 21:
            case 22:
            case 23:
            case 24:
            case 32:
            case 33:
                if ((f_.displayType != kGeneral && f_.displayType != kDateTime) || has(f_.details, kTime)) return 1;
                if (!(f_.dateTimeFlags & 4)) f_.dateTimeFlags |= 2;
                timePart();
                return 1;
            case 25:
            case 26:
                f_.dateTimeFlags = static_cast<WORD>((f_.dateTimeFlags & ~2) | 4);
                timePart();
                return 1;
            case 34:
                f_.dateTimeFlags |= 0x0A;
                timePart();
                return 1;
            case kYearShort:
                datePart(kYear, &f_.dateTimeFlags, 0x01);
                return 1;
            case kYearLong:
                datePart(kYear, &f_.displayFlags, 0x8000);
                return 1;
            case kSkipFour:
                return 4;
            case kExponent:
            case kExponentSigned:
                f_.displayType = kScientific;
                return 1;
            case kSkipTwo:
                return 2;
            default:
                return 1;
        }
    }

    CellFormat f_;
    unsigned position_ = 1;
    BYTE percentDigits_ = 0;
    bool timePlaced_ = false;
};

}  // namespace

FormatTable builtInFormats() {
    FormatTable t{};
    const CellFormat fixed[] = {
        {},  // the sheet default, from the file
        {kFixed, 0, 0, 0},
        {kScientific, 0, 0, 0},
        {kFixed, 0, 0, 2},
        {kGeneral, 0, 0, 0},
        {kFixed, 0, 0, 0},
        {kCurrency, 9, 0, 2},
        {kGeneral, 1, 0, 0},
        {kPercent, 0, 0, 0},
        {kGeneral, 0, 0, 0},
        {kFixed, 8, 0, 0},
        {kFixed, 8, 0, 2},
        {kCurrency, 9, 0, 0},
        {kPercent, 0, 0, 2},
        {kScientific, 0, 0, 2},
        {kDateTime, 0x4100, 0x21, 0x0688},
        {kDateTime, 0x4100, 0x20, 0x0088},
        {kDateTime, 0x2200, 0x21, 0x0650},
        {kDateTime, 0x2200, 0x20, 0x0050},
        {kDateTime, 0x2200, 0x21, 0x0408},
        {kDateTime, 0, 0x0A, 0x1000},
        {kDateTime, 0, 0x0C, 0x1000},
        {kDateTime, 0, 0x02, 0x1000},
        {kDateTime, 0, 0x04, 0x1000},
        {kDateTime, 0x4100, 0x23, 0x4688},
        {kGeneral, 0, 0, 0},
    };
    std::copy(std::begin(fixed), std::end(fixed), t.begin());
    return t;
}

CellFormat compilePicture(std::span<const BYTE> picture) {
    return PictureCompiler().run(picture);
}

}  // namespace vistrel::multiplan
