// SuperCalc 5's cell formats.
#include "filters/sheet/supercalc/supercalc.h"

#include "filters/sheet/common/cells.h"

namespace vistrel::supercalc {
namespace {

using D = sheet::DisplayType;

// In Format::kind, bit 7 says that a decimal count is given, bits 4 to 6 hold a date or time style
// and bits 0 to 3 the kind. In Format::layout, bits 6 and 7 align numbers, bits 4 and 5 align text
// and bits 0 to 3 count decimals. A zero field means "not set", which is what lets merge() fall
// through to the next level.
constexpr BYTE kDecimalsGiven = 0x80;
constexpr BYTE kKindMask = 0x0F;
constexpr BYTE kStyleMask = 0x70;
constexpr BYTE kDecimalsMask = 0x0F;
constexpr BYTE kTextAlignMask = 0x30;
constexpr BYTE kNumberAlignMask = 0xC0;

// Kinds that have no name here, such as 0, 1, 5 and 6, end as General in applyNumberFormat().
enum Kind : BYTE {
    kFixed = 2,
    kScientific = 3,
    kScientific2 = 4,
    kCurrency = 7,
    kThousands = 8,
    kPercent = 9,
    kDate = 11,
    kTime = 12
};

// Number alignment stays in bits 6 and 7, text alignment moves up from bits 3 and 4, and bit 5
// with the low three bits picks the kind. For example, 0x61 gives kind 0x87 and layout 0x42:
// currency, two decimals, numbers to the right.
Format first(BYTE b) {
    const BYTE layout = static_cast<BYTE>((b & 0xC0) | ((b & 0x18) << 1));
    const auto with = [layout](BYTE kind, BYTE decimals) { return Format{kind, static_cast<BYTE>(layout | decimals)}; };
    const BYTE low = b & 7;
    if (!(b & 0x20)) {
        if (low == 1) return with(0x82, 2);
        // Kind 1 is an explicit General that ends the search in merge(), whereas a low value of 0
        // yields kind 0 and so inherits.
        if (low == 4 || low == 6 || low == 7) return with(1, 0);
        return with(low, 0);
    }
    if (low <= 3) return with(0x87, 2);
    if (low == 4) return with(0x87, 0);
    if (low <= 6) return with(0x88, 0);
    return with(0x89, 2);
}

// Bits 4 to 6 are the group and bit 7 is ignored; in groups 0 to 4 the low nibble is the decimal
// count, so 0x23 gives kind 0x87 and layout 0x53. Both alignments are set on every path, so they
// never inherit from an outer level.
Format second(BYTE b) {
    Format f{1, 0x50};
    const BYTE low = b & 0x0F;
    const BYTE byDecimals[] = {0x82, 0x84, 0x87, 0x89, 0x88};
    const unsigned group = (b >> 4) & 7;
    if (group <= 4) return {byDecimals[group], static_cast<BYTE>(0x50 | low)};
    if (group != 7) return f;
    switch (low) {
        case 0:
            f.kind = 6;
            break;
        case 2:
            f.kind = 0x1B;
            break;
        case 3:
            f.kind = 0x2B;
            break;
        case 4:
            f.kind = 0x3B;
            break;
        case 5:
            f.layout = 0x90;
            break;
        case 7:
        case 11:
            f.kind = 0x6C;
            break;
        case 8:
        case 12:
            f.kind = 0x7C;
            break;
        case 9:
            f.kind = 0x4B;
            break;
        case 10:
            f.kind = 0x5B;
            break;
        default:
            break;
    }
    return f;
}

// The order of the levels is their precedence, and zero bits at one level pass the question on to
// the next.
BYTE firstSet(BYTE mask, std::initializer_list<const Format*> levels, bool layout) {
    for (const Format* f : levels) {
        const BYTE v = (layout ? f->layout : f->kind) & mask;
        if (v) return v;
    }
    return 0;
}

}  // namespace

Format convert(BYTE format, Encoding encoding, BYTE dateStyleCode) {
    Format f = encoding == Encoding::First ? first(format) : second(format);
    // A style already in the format wins; otherwise codes 9 to 13 become styles 1 to 5, so 10 sets
    // 0x20. The style is added whatever the kind, because merge() may pair it with a date kind
    // from another level.
    if (!(f.kind & kStyleMask) && dateStyleCode >= 9 && dateStyleCode <= 13)
        f.kind |= static_cast<BYTE>((dateStyleCode - 8) << 4);
    return f;
}

Format merge(const Format& cell, const Format& row, const Format& column, const Format& sheet) {
    const std::initializer_list<const Format*> levels = {&cell, &row, &column, &sheet};
    Format m;
    m.kind = firstSet(kKindMask, levels, false);
    if (!m.kind) m.kind = 1;
    m.kind |= firstSet(kStyleMask, levels, false);
    // Flag and count are taken together from one level. A level whose count is zero is passed
    // over, and if none qualifies the flag stays clear and the number shows no decimals.
    for (const Format* f : levels) {
        if ((f->kind & kDecimalsGiven) && (f->layout & kDecimalsMask)) {
            m.kind |= kDecimalsGiven;
            m.layout |= f->layout & kDecimalsMask;
            break;
        }
    }
    const BYTE text = firstSet(kTextAlignMask, levels, true);
    m.layout |= text ? text : 0x10;
    const BYTE number = firstSet(kNumberAlignMask, levels, true);
    m.layout |= number ? number : 0x40;
    return m;
}

// Overwrites the four display fields and leaves the cell's alignment and attributes alone.
void applyNumberFormat(DataCell& cell, const Format& f) {
    const WORD decimals = (f.kind & kDecimalsGiven) ? f.layout & kDecimalsMask : 0;
    const unsigned style = (f.kind & kStyleMask) >> 4;
    const auto set = [&](D type, WORD flags, WORD dateTime, WORD details) {
        cell.displayType = static_cast<WORD>(type);
        cell.displayFlags = flags;
        cell.dateTimeFlags = dateTime;
        cell.details = details;
    };
    switch (f.kind & kKindMask) {
        case kFixed:
            set(D::Fixed, 0, 0, decimals);
            break;
        case kScientific:
        case kScientific2:
            set(D::Scientific, 0, 0, decimals);
            break;
        case kCurrency:
            set(D::Currency, 9, 0, decimals);
            break;
        case kThousands:
            set(D::Fixed, 9, 0, decimals);
            break;
        case kPercent:
            set(D::Percent, 0, 0, decimals);
            break;
        case kDate:
            // Styles 0 and 4 share the last branch, so a date without a style still gets a
            // definite form.
            if (style == 1)
                set(D::Date, 0x2200, 33, 1616);
            else if (style == 2)
                set(D::Date, 0x2200, 32, 80);
            else if (style == 3)
                set(D::Date, 0x2200, 1, 1032);
            else if (style == 5)
                set(D::Date, 0x4100, 32, 136);
            else
                set(D::Date, 0x4100, 33, 1672);
            break;
        case kTime:
            set(D::Time, 0, style == 7 ? 10 : 12, 4096);
            break;
        default:
            set(D::General, 0, 0, 0);
            break;
    }
}

// Code 2 is left here but right in textAlignment(); in both, code 1 and an unset field mean the
// usual side.
WORD numberAlignment(const Format& f) {
    switch ((f.layout & kNumberAlignMask) >> 6) {
        case 2:
            return static_cast<WORD>(sheet::CellAlign::Left);
        case 3:
            return static_cast<WORD>(sheet::CellAlign::Centre);
        default:
            return static_cast<WORD>(sheet::CellAlign::Right);
    }
}

WORD textAlignment(const Format& f, bool fill) {
    switch ((f.layout & kTextAlignMask) >> 4) {
        case 2:
            return static_cast<WORD>(sheet::CellAlign::Right);
        case 3:
            return static_cast<WORD>(sheet::CellAlign::Centre);
        default:
            return static_cast<WORD>(fill ? sheet::CellAlign::Fill : sheet::CellAlign::Left);
    }
}

}  // namespace vistrel::supercalc
