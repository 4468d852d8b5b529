// RF67ENS reads Enable spreadsheets into a cell section per sheet.
//
// Words are little-endian. The header gives at 3 the offset of the records, at 5 the version ('0' and '1' the old
// layout, '2', 'P' and 178 the new, whose cell records hold two more bytes) and at 31 the column count. Records
// are a type word, a length word and the body, in row order; a cell record starts with its column (from 1, the
// sheet in the top five bits) and its row (from 1). Numbers are packed decimals behind an exponent byte.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/frame/filter.h"
#include "filters/frame/record.h"
#include "filters/sheet/common/cells.h"

namespace vistrel::enable {
namespace {

using frame::Flow;
using D = sheet::DisplayType;

constexpr long kStreamOffset = 3;
constexpr long kColumnCountOffset = 31;
constexpr WORD kMaxColumns = 1020;
constexpr BYTE kDefaultWidth = 9;
constexpr BYTE kMaxWidth = 76;
constexpr std::size_t kNumberBytes = 8;
constexpr BYTE kAttributePrefix = 0xF8;
constexpr BYTE kTextResult = 10;
constexpr long kRecordHead = 4;
constexpr long kCellHead = 8;
constexpr DWORD kDateBase = 2415021;

enum RecordType : WORD {
    kEmpty = 1,
    kLabel = 2,
    kNumber = 3,
    kFormula = 4,
    kFormula2 = 5,
    kFormula3 = 8,
    kWidths = 9,
    kDefaults = 10,
    kEnd = 14,
    kNewSheet = 18,
};

bool isCell(WORD type) {
    return (type >= kEmpty && type <= kFormula2) || type == kFormula3;
}

// The sheet defaults, from the format byte of a defaults record.
struct Defaults {
    BYTE displayCode = 0;
    BYTE textAlignment = 0;    // bits 4-5, in place
    BYTE numberAlignment = 0;  // bits 6-7, in place
};
Defaults defaultsOf(BYTE format) {
    return {static_cast<BYTE>(format & 0x0F), static_cast<BYTE>(format & 0x30), static_cast<BYTE>(format & 0xC0)};
}

struct EnableSave {
    long position = 0;
    WORD row = 1;     // from 1
    WORD column = 0;  // from 1; 0 before the first of a row
    WORD sheet = 0;
    Defaults defaults;
    bool newSheetMarked = false;
};

WORD dataAlignment(BYTE code) {
    switch (code) {
        case 16:
        case 64:
            return static_cast<WORD>(sheet::CellAlign::Left);
        case 32:
        case 128:
            return static_cast<WORD>(sheet::CellAlign::Right);
        default:
            return static_cast<WORD>(sheet::CellAlign::Centre);
    }
}
WORD textAlignment(BYTE code) {
    switch (code) {
        case 32:
        case 128:
            return static_cast<WORD>(sheet::CellAlign::Right);
        case 48:
        case 192:
            return static_cast<WORD>(sheet::CellAlign::Centre);
        default:
            return static_cast<WORD>(sheet::CellAlign::Left);
    }
}

struct DateStyle {
    WORD displayFlags, dateTimeFlags, details;
};
DateStyle dateStyle(BYTE s) {
    switch (s) {
        case 1:
            return {0x2200, 33, 1616};
        case 2:
            return {0x2200, 32, 80};
        case 3:
            return {0x2100, 1, 1552};
        case 4:
            return {0x4100, 33, 720};
        case 5:
            return {0, 33, 640};
        case 6:
            return {0xC100, 32, 720};
        case 8:
        case 15:
            return {0x9800, 32, 1672};
        case 9:
            return {0x9800, 32, 1616};
        case 10:
            return {0x4100, 33, 1616};
        case 11:
        case 14:
            return {0x4100, 33, 1672};
        case 12:
            return {0xC100, 32, 1616};
        case 13:
            return {0x4100, 1, 1032};
        default:
            return {0xC100, 32, 1672};
    }
}

// The display fields of a display type code; the style byte gives the decimals or the date or time style.
void applyDisplayCode(DataCell& cell, BYTE code, BYTE style) {
    const auto set = [&](D type, WORD flags, WORD dateTime, WORD details) {
        cell.displayType = static_cast<WORD>(type);
        cell.displayFlags = flags;
        cell.dateTimeFlags = dateTime;
        cell.details = details;
    };
    switch (code) {
        case 1:
            set(D::Scientific, 0, 0, style);
            break;
        case 2: {
            const DateStyle d = dateStyle(style);
            set(D::Date, d.displayFlags, d.dateTimeFlags, d.details);
            break;
        }
        case 4:
        case 12:
            set(D::Fixed, 0, 0, style);
            break;
        case 6:
            set(D::Currency, sheet::kThousands, 0, style);
            break;
        case 7:
            set(D::Fixed, sheet::kThousands, 0, style);
            break;
        case 8:
            cell.displayType = static_cast<WORD>(D::General);
            break;
        case 10:
            set(D::Time, 0, style == 2 || style == 4 ? 12 : 4, 4096);
            break;
        case 26:
            set(D::General, 0, 0, style);
            break;
        default:
            set(D::Percent, 0, 0, style);
            break;
    }
}

class EnableFilter : public frame::Filter<EnableSave> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::EnableSpreadsheet), FormatClass::Spreadsheet, "Enable SpreadSheet"},
    };

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(kStreamOffset);
        const WORD stream = in.u16le();
        const BYTE version = in.u8();
        if (version != '0' && version != '1' && version != '2' && version != 'P' && version != 178)
            return OpenResult::UnsupportedVersion;
        oldLayout_ = version == '0' || version == '1';
        defaultsSkip_ = version == '0' ? 9 : version == '1' ? 10 : 18;
        in.seek(kColumnCountOffset);
        columns_ = std::min<WORD>(in.u16le() & 0x07FF, kMaxColumns);
        widths_.assign(columns_, kDefaultWidth);
        saved.position = stream;
        in.seek(stream);
        scanHeaderRecords();
        in.seek(saved.position);
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Cells);
        out.startCellInfo();
        for (WORD c = 0; c < columns_; ++c) out.putColumnInfo(sheet::columnInfo(widths_[c], sheet::columnLetters(c)));
        out.endCellInfo();
        out.setDateBase(kDateBase, sheet::kCountsLeapDay1900);
    }

    void read() {
        if (columns_ == 0) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        WORD first = 0, last = static_cast<WORD>(columns_ - 1);
        if (!out.columnRange(first, last)) {
            first = 0;
            last = static_cast<WORD>(columns_ - 1);
        }
        first_ = first;
        last_ = last;
        while (position() == Flow::Continue) {
        }
    }

private:
    struct Head {
        WORD type = kEnd;
        WORD length = 0;
        long body = 0;  // where the body starts
        WORD column = 0, sheet = 0, row = 0;
    };

    // The record at the reader; the end of the file reads as the end record.
    Head readHead() {
        Head h;
        h.body = in.tell() + kRecordHead;
        BYTE bytes[kCellHead];
        const std::size_t got = in.readSome(std::span<BYTE>(bytes, kRecordHead));
        if (got < kRecordHead) return h;
        const frame::Record<frame::ByteOrder::Little> fields(bytes);
        h.type = fields.u16(0);
        h.length = fields.u16(2);
        if (isCell(h.type)) {
            const WORD columnWord = in.u16le();
            h.column = columnWord & 0x07FF;
            h.sheet = columnWord >> 11;
            h.row = in.u16le();
        }
        return h;
    }
    void skipRest(const Head& h) { in.seek(h.body + h.length); }

    void scanHeaderRecords() {
        for (;;) {
            const Head h = readHead();
            if (h.type == kEnd) return;
            if (h.type == kWidths) {
                for (WORD c = 0; c < columns_ && c < h.length; ++c) {
                    const BYTE w = in.u8();
                    if (w != 0 && w <= kMaxWidth) widths_[c] = w;
                }
            } else if (h.type == kDefaults) {
                readDefaults();
            }
            skipRest(h);
        }
    }

    void readDefaults() {
        in.skip(defaultsSkip_);
        const BYTE width = in.u8();
        std::fill(widths_.begin(), widths_.end(), width);
        saved.defaults = defaultsOf(in.u8());
    }

    bool wanted() const { return saved.column > first_ && saved.column <= last_ + 1u; }

    // One cell position of the grid; Stop when the reader asks for it or the sheet or the file has ended.
    Flow position() {
        ++saved.column;
        for (;;) {
            const long start = in.tell();
            const Head h = readHead();
            if (isCell(h.type)) {
                if (h.sheet > saved.sheet && saved.column == 1 && saved.newSheetMarked) return startSheet(start);
                const bool after = h.row > saved.row || (h.row == saved.row && h.column > saved.column) ||
                                   (h.sheet > saved.sheet && saved.newSheetMarked);
                if (after) {
                    in.seek(start);
                    return done(putEmpty());
                }
                return done(putCell(h));
            }
            switch (h.type) {
                case kDefaults:
                    readDefaults();
                    break;
                case kEnd:
                    if (saved.column == 1 || saved.column > columns_) {
                        in.seek(start);
                        out.putBreak(BreakType::EndOfFile);
                        return Flow::Stop;
                    }
                    in.seek(start);
                    return done(putEmpty());
                case kNewSheet:
                    saved.newSheetMarked = true;
                    break;
                default:
                    break;
            }
            skipRest(h);
        }
    }

    Flow startSheet(long start) {
        ++saved.sheet;
        saved.row = 1;
        saved.column = 0;
        saved.newSheetMarked = false;
        in.seek(start);
        out.putBreak(BreakType::EndOfSection);
        return Flow::Stop;
    }

    // The position is done: the grid moves on, and a written cell gets its break.
    Flow done(bool written) {
        if (saved.column >= columns_) {
            ++saved.row;
            saved.column = 0;
        }
        return written ? out.putBreak(BreakType::Cell) : Flow::Continue;
    }

    bool putEmpty() {
        if (!wanted()) return false;
        sheet::putEmptyCell(out);
        return true;
    }

    bool putCell(const Head& h) {
        const bool written = wanted();
        switch (h.type) {
            case kLabel: {
                const BYTE alignment = in.u8();
                in.skip(oldLayout_ ? 3 : 5);
                putText(readCounted(), textAlignment(alignment ? alignment : saved.defaults.textAlignment), written);
                break;
            }
            case kNumber: {
                const BYTE format = in.u8(), style = in.u8();
                in.skip(oldLayout_ ? 2 : 4);
                if (written) putNumber(readCounted(), format, style, saved.defaults.displayCode);
                break;
            }
            case kFormula:
            case kFormula2:
            case kFormula3: {
                const BYTE format = in.u8(), style = in.u8(), kind = in.u8();
                in.skip(oldLayout_ ? 1 : 3);
                const std::vector<BYTE> result = readCounted();
                if ((kind & 0x0F) == kTextResult) {
                    putText(result, textAlignment(0), written);
                } else if (written) {
                    putNumber(result, format, style, 4);
                }
                break;
            }
            default:
                if (written) sheet::putEmptyCell(out);
                break;
        }
        skipRest(h);
        return written;
    }

    std::vector<BYTE> readCounted() {
        std::vector<BYTE> bytes(in.u8());
        in.read(bytes);
        return bytes;
    }

    void putText(const std::vector<BYTE>& bytes, WORD alignment, bool written) {
        if (!written) return;
        TextCellHeader header{};
        header.size = sizeof header;
        header.alignment = alignment;
        std::span<const BYTE> text(bytes);
        if (text.size() >= 2 && text[0] == kAttributePrefix) {
            const BYTE a = text[1];
            header.attributes = static_cast<WORD>((a & 0x04 ? sheet::kBold : 0) | (a & 0x08 ? sheet::kItalic : 0) |
                                                  (a & 0x40 ? sheet::kUnderline : 0));
            text = text.subspan(2);
        }
        sheet::putText(out, header, text);
    }

    void putNumber(const std::vector<BYTE>& number, BYTE format, BYTE style, BYTE absentCode) {
        DataCell cell = sheet::emptyCell();
        cell.storage = StorageType::PackedDecimal;
        std::copy_n(number.begin(), std::min(number.size(), kNumberBytes), cell.value);
        const int e = number.empty() ? 0 : number[0] - 55;
        cell.details = static_cast<WORD>(e < 1 ? 2 - e : e);
        BYTE code = format & 0x0F;
        if (code == 0) code = absentCode;
        if (code == 0) code = 26;
        applyDisplayCode(cell, code, style);
        const BYTE alignment = format & 0xF0;
        cell.alignment = dataAlignment(alignment >= 16 && alignment <= 48 ? alignment : saved.defaults.numberAlignment);
        out.putDataCell(&cell);
    }

    bool oldLayout_ = false;
    long defaultsSkip_ = 18;
    WORD columns_ = 0;
    std::vector<BYTE> widths_;
    WORD first_ = 0, last_ = 0;
};

}  // namespace
}  // namespace vistrel::enable

VISTREL_FILTER(vistrel::enable::EnableFilter)
