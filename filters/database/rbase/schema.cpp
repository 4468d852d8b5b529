// The schema: its header, settings and catalogs.
#include "filters/database/rbase/schema.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "filters/frame/record.h"

namespace vistrel::database::rbase {
namespace {

using Bytes = frame::Record<frame::ByteOrder::Little>;

constexpr long kTableEntry = 42;
constexpr long kColumnEntry = 18;

// Padded with blanks to eight characters, because loadTable compares them with all eight stored
// name bytes.
constexpr std::string_view kSystemTables[] = {"VIEWS   ", "VIEWCOND", "COMPCOLS", "RULES   ", "FORMS   ",
                                              "REPORTS ", "SYSCOMP ", "SYSFORM ", "SYSINFO ", "SYSLABEL",
                                              "SYSREP  ", "SYSRULES", "SYSVIEWS", "SYSLO   "};

std::string textOf(Bytes bytes, std::size_t at, std::size_t length) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k) text += static_cast<char>(bytes.u8(at + k));
    return text;
}

// Trailing blanks don't count: "MM/DD/YY" and padding gives 8. For an all-blank picture npos + 1
// wraps to 0, so it takes the default, as do widths of 1 and 2.
std::size_t pictureWidth(const std::string& picture, std::size_t otherwise) {
    const std::size_t width = picture.find_last_not_of(' ') + 1;
    return width <= 2 ? otherwise : width;
}

// The first character other than Y, M or D decides the separator flag; the letter counts decide
// the rest. "MM/DD/YY" gives 0x100 + 0x4000 + 0x10000 + 0x200000 = 0x214100.
DWORD dateFlags(const std::string& picture) {
    DWORD flags = 0;
    const auto separator = picture.find_first_not_of("YMD");
    if (separator != std::string::npos) {
        const char c = picture[separator];
        flags |= c == '/' ? 0x100 : c == '-' ? 0x200 : c == '.' ? 0x400 : c == ' ' ? 0x800 : 0;
    }
    const auto months = std::count(picture.begin(), picture.end(), 'M');
    const auto years = std::count(picture.begin(), picture.end(), 'Y');
    if (months >= 3) flags |= 0x2000;
    if (months == 1 || months == 2) flags |= 0x4000;
    if (years >= 4) flags |= 0x8000;
    if (years >= 1 && years <= 3) flags |= 0x10000;
    if (picture.find('D') != std::string::npos) flags |= 0x200000;
    return flags;
}

// Values outside 1 to 3 add nothing. The steps used by readHeader leave two bits for each choice,
// so its sums can't collide: 2, 1 and 3 give 0x80 + 0x08 + 0x600 = 0x688.
WORD choice(BYTE value, WORD step) {
    return value >= 1 && value <= 3 ? static_cast<WORD>(value * step) : 0;
}

}  // namespace

// One byte read is enough for success; whatever a short read leaves out stays zero.
bool Schema::block(long position, BYTE (&bytes)[512]) {
    std::memset(bytes, 0, sizeof bytes);
    return position >= 0 && file_.readAt(position, bytes) > 0;
}

// Must succeed before loadTable is of use: until then entries_ is 0 and the catalog looks empty.
bool Schema::readHeader() {
    BYTE head[512], settings[512];
    if (!block(0, head)) return false;
    const Bytes h(head);
    tables_ = long{h.u16(14)} - 1;
    columns_ = long{h.u16(16)} - 1;
    entries_ = h.u16(50);
    if (!block(h.u16(6), settings)) return false;
    const Bytes s(settings);
    const std::string date = textOf(s, 27, 29), time = textOf(s, 63, 19);
    settings_.dateWidth = pictureWidth(date, 15);
    settings_.timeWidth = pictureWidth(time, 12);
    settings_.dateFlags = dateFlags(date);
    settings_.dateDetails =
        static_cast<WORD>(choice(s.u8(57), 0x40) + choice(s.u8(59), 0x08) + choice(s.u8(61), 0x200));
    settings_.currencyDetails = s.u8(99);
    return true;
}

// The index found goes into the result, so a caller continues with table + 1. An entry cut short
// by the file's end stops the search.
std::optional<TableColumns> Schema::loadTable(WORD from) {
    for (WORD k = from; k < entries_; ++k) {
        BYTE entry[kTableEntry] = {};
        if (file_.readAt(tables_ + kTableEntry * k, entry) != sizeof entry) return std::nullopt;
        const Bytes e(entry);
        const std::string name = textOf(e, 0, kNameLength);
        if (e.s16(28) == -1 ||
            std::find(std::begin(kSystemTables), std::end(kSystemTables), name) != std::end(kSystemTables))
            continue;
        TableColumns t;
        t.table = k;
        // The cap keeps the loop below inside the fixed columns array.
        t.count = static_cast<WORD>(std::min<std::size_t>(e.u16(26), kMostColumns));
        t.rows = e.s16(28);
        t.firstRow = e.u32(32);
        std::memcpy(t.name, name.data(), kNameLength);
        // Entry numbers start at 1: a stored 4 begins 3 * 18 = 54 bytes into the column catalog.
        const long first = columns_ + kColumnEntry * (long{e.u16(40)} - 1);
        for (WORD c = 0; c < t.count; ++c) {
            BYTE bytes[kColumnEntry] = {};
            if (file_.readAt(first + kColumnEntry * c, bytes) != sizeof bytes) {
                t.count = c;  // the catalog ends here
                break;
            }
            const Bytes d(bytes);
            Column& column = t.columns[c];
            std::memcpy(column.name, bytes, kNameLength);
            // The sign is dropped, so -3 is text like 3.
            const int type = std::abs(static_cast<int>(d.s16(10)));
            column.type = static_cast<ColumnType>(type);
            column.length = d.u16(12);
            if (type == 0 || type > 8) {
                column.type = ColumnType::Text;  // read as a text of 15 bytes
                column.length = 15;
            }
            // Comes after the replacement above, so its 15 becomes 16 too. The row reader takes
            // values one after another, so this length also decides where the next column starts.
            if (column.type == ColumnType::Text && column.length % 2) ++column.length;
        }
        return t;
    }
    return std::nullopt;
}

}  // namespace vistrel::database::rbase
