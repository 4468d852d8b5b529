// One cell record of a WKS-family file as a data or text cell: 16-bit integers, IEEE doubles with their
// special values, the packed numbers of Works 3, labels with their alignment prefix and character translation,
// and the display fields from the Lotus format byte, a Works format record or a style.
#include <algorithm>
#include <cstring>

#include "filters/sheet/wks/wks_filter.h"

namespace vistrel::wks {
namespace {

using lotus::DisplayFields;

// The Lotus International Character Set's upper half in code page 437: '@' where it has no character, 0xFF
// where the character is dropped.
constexpr BYTE kLicsToOem[128] = {
    0x60, 0x27, 0x5E, 0x22, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 0x80
    0x60, 0x27, 0x5E, 0x22, 0x7E, 0x40, 0x5F, 0x1E, 0x1F, 0xFF, 0xF9, 0x1B, 0xFF, 0xFF, 0xFF, 0xFF,  // 0x90
    0x9F, 0xAD, 0x9B, 0x9C, 0x22, 0x9D, 0x9E, 0x15, 0x40, 0x40, 0xA6, 0xAE, 0x7F, 0xE3, 0xF2, 0xF6,  // 0xA0
    0xF8, 0xF1, 0xFD, 0x40, 0x22, 0xE6, 0x14, 0xF9, 0x40, 0x40, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8,  // 0xB0
    0x40, 0x40, 0x40, 0x40, 0x8E, 0x8F, 0x92, 0x80, 0x40, 0x90, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,  // 0xC0
    0x40, 0xA5, 0x40, 0x40, 0x40, 0x40, 0x99, 0x40, 0x40, 0x40, 0x40, 0x40, 0x9A, 0x40, 0x40, 0xE1,  // 0xD0
    0x85, 0xA0, 0x83, 0x40, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // 0xE0
    0x40, 0xA4, 0x95, 0xA2, 0x93, 0x40, 0x94, 0x40, 0x40, 0x97, 0xA3, 0x96, 0x81, 0x98, 0x40, 0xFF,  // 0xF0
};

enum class DoubleKind { Ordinary = 0, NotANumber = 1, Infinity = 2, AllOnes = 3 };

constexpr std::size_t kTextBuffer = 256;

// Quattro Pro 5's style bits as attributes: bold, italic, underline.
WORD quattroAttributes(BYTE bits) {
    return static_cast<WORD>(((bits & 1) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 8) ? 4 : 0));
}

// A style's alignment, where 5 stands for general: numbers right, text left.
WORD styleAlignment(BYTE alignment, WORD general) {
    return alignment == 5 ? general : alignment;
}

// Works 3's format types and sub-codes; flags are added to the cell's.
void works3Format(DataCell& cell, BYTE type, BYTE k, bool hundredths) {
    const auto date = [&cell](WORD flags, WORD dateTime, WORD details) {
        cell.displayType = lotus::kDate;
        cell.displayFlags |= flags;
        cell.dateTimeFlags |= dateTime;
        cell.details = details;
    };
    switch (type) {
        case 0:
            cell.displayType = lotus::kFixed;
            cell.details = k;
            break;
        case 1:
            cell.displayType = lotus::kScientific;
            cell.details = k;
            break;
        case 2:
            cell.displayType = lotus::kCurrency;
            cell.displayFlags |= 9;
            cell.details = k;
            break;
        case 3:
            cell.displayType = lotus::kPercent;
            cell.details = k;
            break;
        case 4:
            cell.displayType = lotus::kFixed;
            cell.displayFlags |= 9;
            cell.details = k;
            break;
        case 5: {
            cell.displayType = lotus::kTime;
            static constexpr WORD kStyles[6] = {0, 0, 10, 12, 2, 4};
            if (k == 0 && hundredths) {
                cell.displayType = lotus::kFixed;
                cell.details = 2;
            } else if (k == 0 || k == 6) {
                cell.displayType = lotus::kGeneral;
                cell.details = 0;
            } else if (k == 1) {
                cell.displayType = lotus::kBoolean;
                cell.details = 0;
            } else if (k <= 5) {
                cell.dateTimeFlags |= kStyles[k];
                cell.details = 0x1000;
            }
            break;
        }
        case 6: {
            static constexpr WORD kFlags[8] = {0x4100, 0x9800, 0x4100, 0x9800, 0x4100, 0x1800, 0x4100, 0x1800};
            static constexpr WORD kDateTime[8] = {0x21, 0x20, 1, 0, 0x20, 0x20, 0, 0};
            static constexpr WORD kOrder[8] = {0x688, 0x688, 0x408, 0x408, 0x88, 0x88, 8, 8};
            if (k < 8)
                date(kFlags[k], kDateTime[k], kOrder[k]);
            else
                cell.displayType = lotus::kDate;
            break;
        }
        case 7: {
            static constexpr WORD kFlags[4] = {0x100, 0x800, 0x100, 0x8800};
            static constexpr WORD kDateTime[4] = {0x20, 0x20, 1, 0};
            static constexpr WORD kOrder[4] = {64, 64, 0x200, 0x200};
            if (k < 4)
                date(kFlags[k], kDateTime[k], kOrder[k]);
            else
                cell.displayType = lotus::kDate;
            break;
        }
        case 10:
        case 11:
        case 12:
            cell.displayType = lotus::kGeneral;
            cell.details = 0;
            break;
        case 13:
            cell.displayType = lotus::kCurrency;
            cell.displayFlags |= 4;
            cell.details = k;
            break;
        case 14:
            cell.displayType = lotus::kFixed;
            cell.displayFlags |= 12;
            cell.details = k;
            break;
        default:
            break;
    }
}

}  // namespace

// Whether the next record is a STRING record; the reader stays where it is.
bool WksFilter::nextIsString() {
    const RecordHead h = head();
    goTo(h.start);
    return h.type == kString;
}

BYTE WksFilter::translate(BYTE c) const {
    if (c >= 0x80 && translates_ && variant_ != Variant::Works3) return kLicsToOem[c - 0x80];
    return c;
}

int WksFilter::readDouble(BYTE (&bytes)[8]) {
    for (BYTE& b : bytes) b = static_cast<BYTE>(byte());
    const unsigned exponent = ((bytes[7] & 0x7Fu) << 4) | (bytes[6] >> 4);
    if (exponent == 0x7FF) {
        const bool mantissa = (bytes[6] & 0x0F) != 0 || std::any_of(bytes, bytes + 6, [](BYTE b) { return b != 0; });
        return static_cast<int>(mantissa ? DoubleKind::NotANumber : DoubleKind::Infinity);
    }
    if (std::all_of(bytes, bytes + 6, [](BYTE b) { return b == 0xFF; })) {
        std::memset(bytes, 0, sizeof bytes);
        return static_cast<int>(DoubleKind::AllOnes);
    }
    return static_cast<int>(DoubleKind::Ordinary);
}

const StyleEntry* WksFilter::styleOf(WORD index) const {
    return index < styles_.size() ? &styles_[index] : nullptr;
}

// The cell at the walk's place, sent as one cell; true when it was a formula whose value the next record
// carries, which is then read as the same cell.
bool WksFilter::readCell() {
    RecordHead h;
    CellHead cell;
    bool cellRecord = true;
    if (found_ && found_->head.start == here()) {
        // The record the walk has just found: the same bytes give the same heads.
        h = found_->head;
        cell = found_->cell;
        goTo(h.start + 4 + cellHeadSize());
    } else {
        h = head();
        cellRecord = isCellRecord(h.type) || h.type == kBlank;
        if (cellRecord) cell = cellHead();
    }
    if (!cellRecord || sheetOf(cell.columnWord) != saved.sheet || cell.row != saved.row ||
        columnOf(cell.columnWord) != column_) {
        goTo(h.start);
        lotus::putEmptyCell(out);
        return false;
    }
    override_ = 0;
    cellAttributes_ = 0;
    cellFormat_ = cell.format;
    styleIndex_ = cell.style;
    const long body = h.start + 4;
    std::optional<DataCell> number;
    BYTE text[kTextBuffer] = {};
    std::size_t textLength = 0;
    bool isText = false;
    bool sent = false;
    const auto sendError = [&] {
        const DataCell error = lotus::dataCell(StorageType::Error);
        out.putDataCell(&error);
        sent = true;
    };
    switch (h.type) {
        case kBlank:
            lotus::putEmptyCell(out);
            sent = true;
            break;
        case kInteger:
            number = lotus::integerCell(static_cast<SHORT>(word()));
            break;
        case kNumber: {
            BYTE bytes[8];
            if (readDouble(bytes) == 0) {
                number = lotus::realCell(StorageType::Double, bytes);
            } else {
                sendError();
            }
            break;
        }
        case kLabel:
            textLength = labelText(h, body, text);
            isText = true;
            break;
        case kFormula: {
            BYTE bytes[8];
            const int kind = readDouble(bytes);
            if (bytes[6] == 0xF0 && bytes[7] == 0x7F) {
                // The mark of a text result, which a STRING record for the same cell may carry.
                goTo(h.bodyEnd());
                if (nextIsString()) {
                    if (columnOrder()) cursors_[column_].next = here();
                    return true;
                }
                sendError();
            } else if (kind == static_cast<int>(DoubleKind::Ordinary)) {
                number = lotus::realCell(StorageType::Double, bytes);
            } else if (kind == static_cast<int>(DoubleKind::AllOnes)) {
                lotus::putEmptyCell(out);
                goTo(h.bodyEnd());
                return false;
            } else if (kind == static_cast<int>(DoubleKind::NotANumber)) {
                goTo(h.bodyEnd());
                if (columnOrder()) cursors_[column_].next = here();
                return true;
            } else {
                sendError();
            }
            break;
        }
        case kString:
            textLength = stringText(h, body, text);
            isText = true;
            break;
        case kWorks3Number: {
            DataCell value = lotus::dataCell(StorageType::Integer);
            works3Number(h, value);
            sent = true;
            break;
        }
        default:
            break;
    }
    goTo(h.bodyEnd());
    if (worksFamily()) readWorksFormat();
    if (sent) return false;
    const std::span<const BYTE> chars(text, textLength);
    if (isText) {
        WORD alignment = h.type == kString ? 0 : textAlignment_;
        putLabel(chars, alignment);
    } else if (number) {
        putNumber(*number);
    }
    return false;
}

// A text cell's alignment and attributes by variant.
void WksFilter::putLabel(std::span<const BYTE> text, WORD alignment) {
    WORD attributes = cellAttributes_;
    if (variant_ == Variant::Works3) {
        const StyleEntry* style = styleOf(styleIndex_);
        attributes = style ? style->styleBits : 0;
    } else if (variant_ == Variant::Quattro5) {
        alignment = 0;
        attributes = 0;
        if ((styleIndex_ & 0xFF) == 8) {
            const auto entry = std::find_if(styleIds_.begin(), styleIds_.end(),
                                            [this](const StyleIdEntry& e) { return e.id == styleIndex_; });
            if (entry != styleIds_.end()) {
                alignment = styleAlignment(entry->alignment, 0);
                attributes = quattroAttributes(entry->styleBits);
            }
        } else if (const StyleEntry* style = styleOf(styleIndex_ >> 8)) {
            alignment = styleAlignment(style->alignment, 0);
            attributes = quattroAttributes(style->styleBits);
        }
    }
    lotus::putText(out, alignment, attributes, text);
}

// A number's alignment, attributes and display fields by variant.
void WksFilter::putNumber(DataCell cell) {
    if (variant_ == Variant::Works3) {
        const StyleEntry* style = styleOf(styleIndex_);
        if (style) {
            cell.alignment = styleAlignment(style->alignment, 1);
            cell.attributes = style->styleBits;
            works3Format(cell, style->format, style->subCode, false);
        }
    } else if (variant_ == Variant::Quattro5) {
        if ((styleIndex_ & 0xFF) == 8) {
            const auto entry = std::find_if(styleIds_.begin(), styleIds_.end(),
                                            [this](const StyleIdEntry& e) { return e.id == styleIndex_; });
            if (entry != styleIds_.end()) {
                cellFormat_ = entry->format;
                if (entry->format == 0x77) override_ = 28;
                cell.attributes = quattroAttributes(entry->styleBits);
                cell.alignment = entry->alignment;
            } else {
                cellFormat_ = 0xFF;
            }
            lotusFormat(cell);
        } else if (const StyleEntry* style = styleOf(styleIndex_ >> 8)) {
            cell.attributes = quattroAttributes(style->styleBits);
            cell.alignment = styleAlignment(style->alignment, 1);
            cellFormat_ = style->format;
            if (!lotus::isDefaultFormat(cellFormat_)) lotusFormat(cell);
        }
    } else {
        cell.attributes = cellAttributes_;
        lotusFormat(cell);
    }
    out.putDataCell(&cell);
}

// The display fields from the cell's format byte, or the sheet's default, and the special code in force.
void WksFilter::lotusFormat(DataCell& cell) {
    const BYTE format = lotus::isDefaultFormat(cellFormat_) ? defaultFormat_ : cellFormat_;
    if (const auto numeric = lotus::numericFormat(format)) {
        lotus::apply(cell, *numeric);
        return;
    }
    if (lotus::kindOf(format) != lotus::FormatKind::Special) return;
    unsigned code = lotus::placesOf(format);
    if (variant_ == Variant::Paged && override_ == 0 && code >= 7 && code <= 13) {
        static constexpr BYTE kPagedCodes[7] = {9, 17, 18, 24, 12, 8, 23};
        override_ = kPagedCodes[code - 7];
    }
    if (override_ != 0) code = override_;
    lotus::apply(cell, lotus::specialCode(code));
}

// Works keeps a cell's format in a record of its own behind the cell.
void WksFilter::readWorksFormat() {
    const RecordHead h = head();
    if (h.type != kWorksFormat || h.length != 2) {
        goTo(h.start);
        return;
    }
    const WORD f = word();
    cellAttributes_ = static_cast<WORD>(((f & 0x10) ? 2 : 0) | ((f & 0x2000) ? 1 : 0) | ((f & 0x4000) ? 4 : 0));
    const unsigned g = (f >> 5) & 7, m = (f >> 10) & 7;
    cellFormat_ = 0x71;
    static constexpr BYTE kCodes5[8] = {0, 30, 8, 7, 12, 11, 0, 0};
    static constexpr BYTE kCodes6[8] = {9, 22, 16, 21, 10, 20, 19, 24};
    static constexpr BYTE kCodes7[8] = {27, 26, 25, 23, 0, 0, 0, 0};
    if (g <= 4) {
        cellFormat_ = static_cast<BYTE>(0x10 * g + m);
    } else if (g == 5) {
        override_ = kCodes5[m];
    } else if (g == 6) {
        override_ = kCodes6[m];
    } else {
        override_ = kCodes7[m];
    }
}

// The text of a LABEL record: a prefix that aligns it (none in Works 3), with Quattro a length byte, then the
// characters to a zero byte. The reader stands behind the cell head.
std::size_t WksFilter::labelText(const RecordHead& h, long bodyStart, BYTE* text) {
    long limit = std::min<long>(h.length, 260);
    if (variant_ == Variant::Works3) {
        const StyleEntry* style = styleOf(styleIndex_);
        textAlignment_ = style ? styleAlignment(style->alignment, 0) : 0;
    } else {
        const int prefix = byte();
        textAlignment_ = lotus::labelAlignment(static_cast<BYTE>(std::max(prefix, 0)), true);
        if (prefix <= 0) return 0;
        if (lengthByte_) {
            const int n = std::max(byte(), 0);
            limit = std::min<long>({here() - bodyStart + n, h.length, 261});
        }
    }
    std::size_t length = 0;
    for (long at = here() - bodyStart; at < limit && length < kTextBuffer - 1; ++at) {
        int c = byte();
        if (c <= 0) break;
        if (variant_ == Variant::Symphony && (c < 0x20 || c >= 0x80)) {
            if (c == 0x19 || c == 0x9D) c = ' ';
            if (c == 0x14 || c == 0x98) continue;
            if (c == 0x97) {
                byte();
                ++at;
                continue;
            }
        }
        if (variant_ == Variant::Works3 && c == 0x19) c = 0xB6;
        const BYTE mapped = translate(static_cast<BYTE>(c));
        if (mapped == 0xFF && variant_ != Variant::Works3) continue;
        text[length++] = mapped;
    }
    return length;
}

// The text of a STRING record, a formula's text result: no prefix, with Quattro a length byte.
std::size_t WksFilter::stringText(const RecordHead& h, long bodyStart, BYTE* text) {
    long limit = std::min<long>(h.length, 259);
    if (lengthByte_) {
        const int n = std::max(byte(), 0);
        limit = std::min<long>({here() - bodyStart + n, h.length, 260});
    }
    std::size_t length = 0;
    for (long at = here() - bodyStart; at < limit && length < kTextBuffer - 1; ++at) {
        const int c = byte();
        if (c <= 0) break;
        const BYTE mapped = translate(static_cast<BYTE>(c));
        if (mapped == 0xFF) continue;
        text[length++] = mapped;
    }
    return length;
}

// Works 3's packed number: bit 1 set, an integer in the upper 30 bits; clear, the upper half of a double. Bit 0
// marks a value in hundredths.
void WksFilter::works3Number(const RecordHead&, DataCell& cell) {
    const DWORD v = data().u32leOrFF();
    const bool hundredths = (v & 1) != 0;
    if (hundredths) cell.displayFlags = 0x10;
    if (v & 2) {
        const LONG value = static_cast<LONG>(v) >> 2;
        cell.storage = StorageType::Integer;
        std::memcpy(cell.value, &value, sizeof value);
    } else {
        const DWORD high = v & ~DWORD{3};
        cell.storage = StorageType::Double;
        std::memset(cell.value, 0, sizeof cell.value);
        std::memcpy(cell.value + 4, &high, sizeof high);
    }
    cell.alignment = 1;
    if (const StyleEntry* style = styleOf(styleIndex_)) {
        cell.alignment = styleAlignment(style->alignment, 1);
        cell.attributes = style->styleBits;
        works3Format(cell, style->format, style->subCode, hundredths);
    }
    out.putDataCell(&cell);
}

}  // namespace vistrel::wks
