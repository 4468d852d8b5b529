// Opening a WKS-family file: the variant from the first records, the header records, the index of where each
// sheet's cells start, and the style tables of Works 3 and Quattro Pro 5.
#include <algorithm>

#include "filters/sheet/wks/wks_filter.h"

namespace vistrel::wks {

CellHead WksFilter::cellHead() {
    CellHead cell;
    if (readsSixByteHeads()) {
        cell.columnWord = word();
        cell.row = static_cast<SHORT>(word());
        cell.style = word();
    } else {
        cell.format = static_cast<BYTE>(byte());
        cell.columnWord = word();
        cell.row = static_cast<SHORT>(word());
    }
    return cell;
}

bool WksFilter::isCellRecord(WORD type) const {
    return (type >= kInteger && type <= kFormula) || type == kString || type == kWorks3Number;
}

bool WksFilter::endsCells(const RecordHead& head) const {
    return (head.type == kEof && head.length == 0) || head.type == kEnd ||
           (head.type == kWorksDatabaseEnd && namesFields());
}

SHORT WksFilter::lastColumnOf(SHORT sheet) const {
    if (sheet < 0 || static_cast<std::size_t>(sheet) >= lastColumns_.size()) return 0;
    return lastColumns_[static_cast<std::size_t>(sheet)];
}

OpenResult WksFilter::open(FormatId) {
    charSet = CharSet::Oem;
    if (const OpenResult refused = document_.open(*this, "MN0"); refused != OpenResult::Ok) return refused;
    goTo(0);
    if (const OpenResult refused = decideVariant(); refused != OpenResult::Ok) return refused;
    defaultWidth_ = worksFamily() || variant_ == Variant::Works3 ? 10 : 9;
    if (const OpenResult refused = scanHeader(); refused != OpenResult::Ok) return refused;
    buildCellIndex();
    if (variant_ == Variant::Works3) {
        if (const OpenResult refused = readWorks3Styles(); refused != OpenResult::Ok) return refused;
    } else if (variant_ == Variant::Quattro5) {
        readQuattro5Styles();
    }
    goTo(saved.sheetDataStart);
    saved.position = saved.sheetDataStart;
    if (columnOrder()) indexedSheet_ = saved.sheet;
    if (variant_ == Variant::Works3) {
        lastColumns_[0] = std::max<SHORT>(lastColumns_[0], static_cast<SHORT>(names_ - 1));
        saved.lastColumn = lastColumns_[0];
        charSet = CharSet::Ansi;
    }
    return OpenResult::Ok;
}

// The variant from the first record and the one after it; the reader is left at the first header record.
OpenResult WksFilter::decideVariant() {
    const RecordHead first = head();
    if (first.length != 2) return OpenResult::BadFile;
    const WORD version = word();
    switch (first.type) {
        case kBof:
            if (version == 0x5120 || version == 0x5121) {
                variant_ = version == 0x5120 ? Variant::Quattro : Variant::Quattro5;
                lengthByte_ = true;
                translates_ = false;
            } else {
                translates_ = version >= 0x0404 && version <= 0x0406;
            }
            break;
        case kWorks3First:
        case kWorks3Bof:
            variant_ = Variant::Works3;
            firstWas00FF_ = first.type == kWorks3First;
            break;
        case kWorksDatabaseBof:
            if (version != 0) return OpenResult::BadFile;
            variant_ = Variant::WorksDatabase;
            break;
        default:
            return OpenResult::BadFile;
    }
    const RecordHead second = head();
    if (second.type == kPagedFlag && second.length == 2) {
        const WORD flag = word();
        if (flag == 0 || flag == 0xFFFF) {
            variant_ = Variant::Paged;
            translates_ = false;
        }
        return OpenResult::Ok;
    }
    if (second.type == kWorksVersion && second.length == 2) {
        word();
        if (variant_ != Variant::Works3) {
            variant_ = static_cast<Variant>((static_cast<WORD>(variant_) & 0x80) | 4);
            translates_ = false;
        }
        return OpenResult::Ok;
    }
    goTo(second.start);
    return OpenResult::Ok;
}

OpenResult WksFilter::scanHeader() {
    for (;;) {
        const RecordHead h = head();
        const bool cell = h.type >= kInteger && h.type <= kFormula;
        if (h.type == kEof || h.type == kEnd || cell || (variant_ == Variant::Works3 && h.type == kWorks3Number)) {
            saved.sheetDataStart = h.start;
            return OpenResult::Ok;
        }
        if (h.type == kWorks3Skip && variant_ == Variant::Works3) {
            goTo(h.start + 8 + static_cast<long>(std::min<DWORD>(data().u32leOrFF(), 0x7FFFFFF0)));
            continue;
        }
        if (const OpenResult refused = headerRecord(h); refused != OpenResult::Ok) return refused;
        goTo(h.bodyEnd());
    }
}

// One header record, the reader standing behind its head.
OpenResult WksFilter::headerRecord(const RecordHead& h) {
    switch (h.type) {
        case kPassword:  // the cells that follow are enciphered
            return OpenResult::Protected;
        case kRange: {
            // Writers other than the spreadsheets themselves pad the record; its first eight bytes are the range.
            if (h.length < 8) return OpenResult::BadFile;
            const auto firstColumn = static_cast<SHORT>(word());
            word();
            const auto lastColumn = static_cast<SHORT>(word());
            if (firstColumn < 0 || lastColumn < 0) return OpenResult::BadFile;
            break;
        }
        case kWindow1:
            if (h.length >= 31) {
                word();
                word();
                defaultFormat_ = static_cast<BYTE>(byte());
                byte();
                const WORD width = word();
                if (width > 255) return OpenResult::BadFile;
                defaultWidth_ = std::max<WORD>(width, 1);
            }
            break;
        case kColumnWidth:
            if (h.length == 3 && !secondSymphonyWindow_ && widths_ < 0) widths_ = h.start;
            break;
        case kName:
            ++names_;
            if (namesFields() && h.length == 24 && fieldNames_ < 0) fieldNames_ = h.start;
            break;
        case kSymphonyWindow:
            return symphonyWindow(h);
        case kPageSetup:
            if (h.length == 21 && variant_ == Variant::Paged && byte() == 11) pageSetup();
            break;
        case kSymphonyWidths:
            if (h.length == 4 && byte() == 8 && widths_ < 0) widths_ = h.start;
            break;
        case kQuattro5StyleId:
        case kQuattro5Style:
            if (variant_ == Variant::Quattro5 && quattro5Styles_ < 0) quattro5Styles_ = h.start;
            break;
        case kQuattro5SheetName:
            if (variant_ == Variant::Quattro5) {
                const int length = byte();
                std::string name;
                for (int k = 0; k < length; ++k) {
                    const int c = byte();
                    if (k < 23 && c >= 0) name.push_back(static_cast<char>(c));
                }
                sheetName_ = name.substr(0, name.find('\0'));
            }
            break;
        case kQuattro5Width:
            if (variant_ == Variant::Quattro5 && widths_ < 0) widths_ = h.start;
            break;
        case kWorksTranslate:
            if (h.length == 0 && worksFamily()) translates_ = true;
            break;
        default:
            break;
    }
    return OpenResult::Ok;
}

// Symphony's window record: the first of its length names the variant and the default format and width.
OpenResult WksFilter::symphonyWindow(const RecordHead& h) {
    if (h.length != 144 && h.length != 128) return OpenResult::Ok;
    if (!firstSymphonyWindow_) {
        if (h.length == 144) secondSymphonyWindow_ = true;
        return OpenResult::Ok;
    }
    firstSymphonyWindow_ = false;
    variant_ = Variant::Symphony;
    BYTE body[144] = {};
    data().readSome(std::span<BYTE>(body, h.length));
    const frame::Record<frame::ByteOrder::Little> r(std::span<const BYTE>(body, h.length));
    defaultFormat_ = r.u8(20);
    long width = r.u16(22);
    if (r.u8(79) == 1) {
        const long right = r.u16(103) == 0xFFFF ? 72 : r.u16(103);
        width = right - (r.u16(105) == 0xFFFF ? 0 : r.u16(105));
        width = std::min(width, 255L);
    }
    if (width < 0 || width > 255) return OpenResult::BadFile;
    defaultWidth_ = static_cast<WORD>(std::max(width, 1L));
    return OpenResult::Ok;
}

// A paged file splits the column word by its column count: the fewest bits that hold the columns.
void WksFilter::pageSetup() {
    const WORD columns = word();
    WORD p = 128, shift = 8;
    while (p > 0) {
        if (columns >= p) {
            columnMask_ = static_cast<WORD>(2 * p - 1);
            break;
        }
        --shift;
        p /= 2;
    }
    if (p == 0) columnMask_ = 1;
    sheetShift_ = shift;
    sheetMask_ = static_cast<WORD>(0x8000 / (columnMask_ + 1) - 1);
    sheetsPerSlot_ = static_cast<WORD>(256 / (columnMask_ + 1));
}

// Where each sheet's cells start, the highest sheet, and each sheet's last column.
void WksFilter::buildCellIndex() {
    sheetStart_.fill(-1);
    cursors_.fill(ColumnCursor{});
    lastColumns_.assign(std::size_t{sheetMask_} + 1, 0);
    saved.nextSheet = -1;
    goTo(saved.sheetDataStart);
    for (;;) {
        const RecordHead h = head();
        if ((h.type == kEof) || h.type == kEnd || (h.type == kWorksDatabaseEnd && namesFields())) break;
        if (isCellRecord(h.type)) {
            const CellHead cell = cellHead();
            const SHORT sheet = sheetOf(cell.columnWord);
            const auto column = static_cast<SHORT>(columnOf(cell.columnWord));
            SHORT& last = lastColumns_[static_cast<std::size_t>(sheet)];
            last = std::max(last, column);
            if (sheet == 0) saved.lastRow = std::max(saved.lastRow, cell.row);
            if (sheet > highestSheet_) {
                highestSheet_ = sheet;
                if (saved.nextSheet < 0) saved.nextSheet = sheet;
            }
            long& start = sheetStart_[slotOf(cell)];
            if (start < 0) start = h.start;
        }
        goTo(h.bodyEnd());
    }
    saved.lastColumn = lastColumns_[0];
    if (columnOrder()) {
        for (std::size_t c = 0; c < cursors_.size(); ++c) cursors_[c].next = sheetStart_[c];
    }
}

// Works 3 keeps its fonts and then its styles as runs of records somewhere in the stream; a cell's style
// index picks a style, whose font gives the cell's style bits.
OpenResult WksFilter::readWorks3Styles() {
    goTo(0);
    long fonts = -1;
    for (int low = byte(); low >= 0;) {
        const int high = byte();
        if (high < 0) break;
        if ((low | (high << 8)) == kWorks3Font) {
            fonts = here() - 2;
            break;
        }
        low = high;
    }
    if (fonts < 0) return OpenResult::BadFile;
    const WORD fontSize = word();
    goTo(fonts);
    WORD fontCount = 0;
    RecordHead h = head();
    while (h.type == kWorks3Font) {
        ++fontCount;
        goTo(h.start + 4 + fontSize);
        h = head();
    }
    if (h.type != kWorks3Style) return OpenResult::BadFile;
    for (; h.type == kWorks3Style; h = head()) {
        const WORD m = word();
        word();
        const WORD font = word();
        static constexpr BYTE kAlignments[8] = {5, 0, 2, 1, 3, 0, 0, 0};
        StyleEntry style;
        style.format = static_cast<BYTE>(m & 0x1F);
        style.subCode = static_cast<BYTE>((m >> 5) & 0xF);
        style.alignment = kAlignments[(m >> 10) & 7];
        const long next = h.bodyEnd();
        if (font < fontCount) {
            goTo(fonts + static_cast<long>(font) * (fontSize + 4) + 4);
            style.styleBits = static_cast<BYTE>(std::max(byte(), 0));
        }
        styles_.push_back(style);
        goTo(next);
    }
    return OpenResult::Ok;
}

// Quattro Pro 5's two style tables: styles by index and styles by id.
void WksFilter::readQuattro5Styles() {
    if (quattro5Styles_ < 0) return;
    const auto alignment = [](BYTE bits, BYTE general) -> BYTE {
        switch (bits & 0x18) {
            case 0x18:
                return 2;
            case 0x08:
                return 0;
            case 0x10:
                return 1;
            default:
                return general;
        }
    };
    goTo(quattro5Styles_);
    for (RecordHead h = head(); h.type != kQuattro5StyleEnd && !endsCells(h); h = head()) {
        BYTE body[64] = {};
        data().readSome(std::span<BYTE>(body, std::min<std::size_t>(h.length, sizeof body)));
        const frame::Record<frame::ByteOrder::Little> r(
            std::span<const BYTE>(body, std::min<std::size_t>(h.length, sizeof body)));
        if (h.type == kQuattro5Style) {
            styles_.push_back({r.u8(8), alignment(r.u8(17), 5), r.u8(19), 0});
        } else if (h.type == kQuattro5StyleId) {
            StyleIdEntry entry{r.u16(16), r.u8(22), 0, r.u8(33)};
            entry.alignment = alignment(r.u8(31), entry.format != 0x7F ? 1 : 0);
            if (entry.id == 0x0708 && entry.format == 0x7F) {
                entry.format = 0x77;
                entry.alignment = 1;
            }
            styleIds_.push_back(entry);
        }
        goTo(h.bodyEnd());
    }
}

}  // namespace vistrel::wks
