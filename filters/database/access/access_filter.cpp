// The Access filter: each user table of the object catalog becomes a field section, its rows read from its
// chain of data pages.
//
// Object catalog row: u16 length (the name has length - 48 characters), bytes 2, 3 = 9, 4; u16 at 4 the
// table's definition page (10 or more); bytes 7, 8 = 0, 1; the name at 38. The definition page's u16 at 12 is
// the first data page. A layout row of the same catalog (bytes 2, 3, 7, 11, 12 = 9, 10, 16, 16, 8, the name at
// 38, then 3, 1) holds or refers to the table's layout tags.
//
// Column catalog row: u16 length (the name has length - 26 characters), u16 at 4 the table's definition page,
// byte 10 the placement (a yes/no column's bit, or 256 - the index of a variable column), byte 11 the length,
// byte 12 the type, byte 19 the column's number in the layout, the name at 21.
//
// Quirks kept: only the seven system tables of the first version are hidden; yes/no bits from 8 on are 0; a
// memo kept on a page of its own runs to the page's end.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "filters/database/access/layout.h"
#include "filters/database/access/page.h"
#include "filters/database/common/fields.h"
#include "filters/frame/exports.h"

namespace vistrel::database::access {
namespace {

using frame::Flow;
using Row = frame::Record<frame::ByteOrder::Little>;

constexpr DWORD kDateBase = 2415019;  // day 0 is 30 December 1899
constexpr WORD kObjectCatalog = 8;    // where the first version keeps its catalogs
constexpr WORD kColumnCatalog = 9;
constexpr WORD kFirstTableDefinition = 10;
constexpr std::size_t kNameRoom = 39;  // what the section name keeps
constexpr double kCurrencyScale = 10000.0;
constexpr std::size_t kMostFixedInteger = 10;
constexpr std::size_t kMostDate = 8;

constexpr std::string_view kSystemTables[] = {"MSysMacros",  "MSysDb",      "MSysQueries", "MSysACEs",
                                              "MSysIndexes", "MSysColumns", "MSysObjects"};

enum class ColumnType : BYTE {
    YesNo = 1,
    Byte = 2,
    Integer = 3,
    Long = 4,
    Currency = 5,
    Single = 6,
    Double = 7,
    DateTime = 8,
    Text = 10,
    Memo = 12,
};

struct FieldEntry {
    ColumnType type;
    BYTE length;
    BYTE placement;  // for a yes/no column the mask of its bit
};

// What a table's records need: kept with each section and given back before every step in it.
struct TableData {
    WORD firstDataPage = 0;
    WORD definitionPage = 0;
    WORD fieldCount = 0;
    char name[kNameRoom + 1] = {};
    ColumnFormats formats{};
    FieldEntry fields[kColumns] = {};
};

struct SaveData {
    // The object catalog's page (its place in the catalog's chain) and slot that the next table search starts from.
    DWORD catalogLink = 0;
    WORD catalogSlot = 0;
    WORD dataPage = 0;  // the page and slot of the next row
    WORD dataSlot = 0;
    WORD dataWalked = 0;
    bool tableEnded = false;
};

// A row of a catalog: its page's place in the catalog's chain, and its slot.
struct Place {
    DWORD link = 0;
    WORD slot = 0;
    auto operator<=>(const Place&) const = default;
};

bool isSystemTable(std::string_view name) {
    return std::find(std::begin(kSystemTables), std::end(kSystemTables), name) != std::end(kSystemTables);
}

std::string textAt(Row row, std::size_t offset, long length) {
    std::string text;
    for (long k = 0; k < length && row.has(offset + static_cast<std::size_t>(k)); ++k)
        text += static_cast<char>(row.u8(offset + static_cast<std::size_t>(k)));
    return text;
}

class AccessFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MicrosoftAccess), FormatClass::Database, "Microsoft Access"}};
    using SectionData = TableData;
    TableData sectionData;

    OpenResult open(FormatId id) {
        if (id != FormatId::MicrosoftAccess) return OpenResult::BadFile;
        charSet = CharSet::Ansi;
        pages_ = static_cast<long>(in.size() / kPageSize);
        objectPages_ = chainFrom(catalogStart(3, kObjectCatalog));
        columnPages_ = chainFrom(catalogStart(4, kColumnCatalog));
        indexCatalogs();
        saved = {};
        return findNextTable() ? OpenResult::Ok : OpenResult::Empty;
    }

    void section() {
        out.putSectionType(SectionType::Fields);
        out.putSectionName(sectionData.name);
        out.startFieldInfo();
        putFieldInfos();
        out.endFieldInfo();
        out.setDateBase(kDateBase, 0);
        saved.dataPage = sectionData.firstDataPage;
        saved.dataSlot = 0;
        saved.dataWalked = 0;
        saved.tableEnded = !data_.load(in, saved.dataPage);
        toLiveRow();
    }

    void tell() {}
    void seek() {
        if (!saved.tableEnded && (!data_.loaded() || data_.number() != saved.dataPage)) data_.load(in, saved.dataPage);
    }

    void read() {
        seek();
        for (;;) {
            if (saved.tableEnded) {
                out.putBreak(findNextTable() ? BreakType::EndOfSection : BreakType::EndOfFile);
                return;
            }
            if (readRecord() == Flow::Stop) return;
        }
    }

private:
    // The first page of a catalog: the first-data-page word of page 3 (objects) or 4 (columns), which the
    // second version moved; the first version's fixed page where the word is 0.
    WORD catalogStart(WORD pointer, WORD otherwise) {
        Page page;
        if (!page.load(in, pointer) || page.bytes().u16(12) == 0) return otherwise;
        return page.bytes().u16(12);
    }

    // The pages of a chain from its first: it ends at a next page of 0, at a page that cannot be loaded, or
    // at a page it has already passed.
    std::vector<WORD> chainFrom(WORD first) {
        std::vector<WORD> pages;
        std::set<WORD> passed;
        Page page;
        for (WORD number = first; number != 0 && passed.insert(number).second && page.load(in, number);
             number = page.next())
            pages.push_back(number);
        return pages;
    }

    // Where the walks for each table go, found in one pass over both catalogs: the layout rows that name each
    // table, in catalog order, and the first column row of each definition page.
    void indexCatalogs() {
        std::set<std::string> names;
        std::set<std::size_t> lengths;
        std::vector<Place> layoutRows;
        Page page;
        for (DWORD link = 0; link < objectPages_.size(); ++link) {
            if (!page.load(in, objectPages_[link])) continue;
            for (WORD s = 0; s < page.slotCount(); ++s) {
                if (page.slotFlags(s) == kNoRow) continue;
                const Row row = page.row(s);
                if (isLayoutRow(row)) layoutRows.push_back({link, s});
                if (const auto name = tableName(row)) {
                    lengths.insert(name->size());
                    names.insert(*name);
                }
            }
        }
        // A layout row names its table as the characters at 38 that bytes 3, 1 follow.
        for (const Place& at : layoutRows) {
            if (!page.load(in, objectPages_[at.link])) continue;
            const Row row = page.row(at.slot);
            for (const std::size_t n : lengths) {
                if (row.u8(38 + n) != 3 || row.u8(39 + n) != 1) continue;
                std::string name = textAt(row, 38, static_cast<long>(n));
                if (names.contains(name)) layouts_[std::move(name)].push_back(at);
            }
        }
        for (DWORD link = 0; link < columnPages_.size(); ++link) {
            if (!page.load(in, columnPages_[link])) continue;
            for (WORD s = 0; s < page.slotCount(); ++s) {
                if (page.slotFlags(s) != kNoRow) firstColumns_.try_emplace(page.row(s).u16(4), Place{link, s});
            }
        }
    }

    static bool isLayoutRow(Row row) {
        return row.u8(2) == 9 && row.u8(3) == 10 && row.u8(7) == 16 && row.u8(11) == 16 && row.u8(12) == 8;
    }

    // The name of a table row of the object catalog; nothing for another row.
    static std::optional<std::string> tableName(Row row) {
        if (row.u8(2) != 9 || row.u8(3) != 4 || row.u8(7) != 0 || row.u8(8) != 1) return std::nullopt;
        const long nameLength = long{row.u16(0)} - 48;
        if (nameLength <= 0 || !row.has(38, static_cast<std::size_t>(nameLength))) return std::nullopt;
        return textAt(row, 38, nameLength);
    }

    // Object catalog search: the next user table from the kept catalog position, whose name and layout it
    // makes the section data; false when the catalog has no more.
    bool findNextTable() {
        Page page;
        for (; saved.catalogLink < objectPages_.size(); ++saved.catalogLink, saved.catalogSlot = 0) {
            if (!page.load(in, objectPages_[saved.catalogLink])) return false;
            while (saved.catalogSlot < page.slotCount()) {
                const WORD slot = saved.catalogSlot++;
                if (page.slotFlags(slot) != kNoRow && takeTable(page, {saved.catalogLink, slot})) return true;
            }
        }
        return false;
    }

    bool takeTable(const Page& page, Place at) {
        const Row row = page.row(at.slot);
        const auto name = tableName(row);
        const WORD definition = row.u16(4);
        if (!name || definition < kFirstTableDefinition || isSystemTable(*name)) return false;
        BYTE head[40];
        if (in.readAt(long{definition} * kPageSize, head) != sizeof head) return false;
        const WORD firstData = Row(head).u16(12);
        if (firstData == 0) return false;
        sectionData = TableData{};
        sectionData.firstDataPage = firstData;
        sectionData.definitionPage = definition;
        std::memcpy(sectionData.name, name->data(), std::min(name->size(), kNameRoom));
        findLayout(at, *name);
        return true;
    }

    // The table's layout row: the first that names the table after the table's own row, to the catalog's end.
    void findLayout(Place table, const std::string& name) {
        const auto rows = layouts_.find(name);
        if (rows == layouts_.end()) return;
        const auto after = std::upper_bound(rows->second.begin(), rows->second.end(), table);
        if (after == rows->second.end()) return;
        Page page;
        if (page.load(in, objectPages_[after->link])) parseLayout(page.row(after->slot), name.size());
    }

    // Parses a layout row whose table name has n characters.
    void parseLayout(Row row, std::size_t n) {
        const std::size_t tags = 43 + n;
        if (row.u8(tags) == 0x80 && row.u8(tags + 1) == 0x03) {
            std::size_t at = tags + 2;
            while (row.has(at) && row.u8(at) != 0xDC) ++at;
            parseLayoutTags(row, at + 1, sectionData.formats);
            return;
        }
        Page elsewhere;
        const WORD slot = row.u8(tags + 1);
        if (!elsewhere.load(in, row.u16(tags + 2)) || slot >= elsewhere.slotCount() ||
            elsewhere.slotFlags(slot) == kNoRow)
            return;  // the defaults stand
        const Row held = elsewhere.row(slot);
        std::size_t at = 20;
        while (held.has(at) && held.u8(at) != 0x98) ++at;
        parseLayoutTags(held, at + 1, sectionData.formats);
    }

    // Field info: the column catalog's rows of the table's definition page, in catalog order from the first;
    // the table's columns stand together.
    void putFieldInfos() {
        const auto first = firstColumns_.find(sectionData.definitionPage);
        if (first == firstColumns_.end()) return;
        Page page;
        WORD s = first->second.slot;
        for (DWORD link = first->second.link; link < columnPages_.size(); ++link, s = 0) {
            if (!page.load(in, columnPages_[link])) return;
            for (; s < page.slotCount(); ++s) {
                if (page.slotFlags(s) == kNoRow) continue;
                const Row row = page.row(s);
                if (row.u16(4) != sectionData.definitionPage || sectionData.fieldCount >= kColumns) return;
                putFieldInfo(row);
            }
        }
    }

    void putFieldInfo(Row row) {
        const std::string name = textAt(row, 21, long{row.u16(0)} - 26);
        const auto type = static_cast<ColumnType>(row.u8(12));
        const BYTE column = row.u8(19);
        const BYTE placement = row.u8(10);
        FieldEntry& entry = sectionData.fields[sectionData.fieldCount++];
        entry = {type, row.u8(11), placement};
        if (type == ColumnType::YesNo) entry.placement = static_cast<BYTE>(placement < 8 ? 1u << placement : 0u);
        const ColumnFormat format = column < kColumns ? sectionData.formats[column] : ColumnFormat{};
        out.putFieldInfo(fieldInfo(describe(name, entry, format)));
    }

    static FieldSpec describe(const std::string& name, const FieldEntry& entry, const ColumnFormat& f) {
        FieldSpec s{.name = name, .width = f.width, .alignment = Alignment::Right};
        const auto display = [&](DisplayType otherwise) {
            return f.hasFormat() ? static_cast<DisplayType>(f.code) : otherwise;
        };
        switch (entry.type) {
            case ColumnType::YesNo:
                s.storage = StorageType::Integer;
                s.display = DisplayType::Boolean;
                break;
            case ColumnType::Byte:
            case ColumnType::Integer:
            case ColumnType::Long:
                s.storage = StorageType::Integer;
                s.display = display(DisplayType::General);
                s.flags = f.hasFormat() ? f.flags : 0;
                s.details = f.hasFormat() ? f.decimals : 0;
                break;
            case ColumnType::Currency:
                s.storage = StorageType::Double;
                s.display = display(DisplayType::Currency);
                s.flags = f.hasFormat() ? f.flags : 0x8;
                s.details = f.hasFormat() ? f.decimals : 2;
                break;
            case ColumnType::Single:
            case ColumnType::Double:
                s.storage = entry.type == ColumnType::Single ? StorageType::Single : StorageType::Double;
                s.display = display(DisplayType::Fixed);
                s.flags = f.hasFormat() ? f.flags : 0x8;
                s.details = f.decimals;
                break;
            case ColumnType::DateTime:
                s.storage = StorageType::Double;
                s.display = DisplayType::DateTime;
                dateTime(f, s);
                break;
            case ColumnType::Text:
            case ColumnType::Memo:
                s.storage = entry.type == ColumnType::Text ? StorageType::FixedText : StorageType::CountedText;
                s.details = entry.length;
                s.alignment = Alignment::Left;
                break;
            default:
                s.storage = StorageType::Empty;
                s.alignment = Alignment::Left;
        }
        return s;
    }

    static void dateTime(const ColumnFormat& f, FieldSpec& s) {
        if (f.hasFormat()) {
            s.flags = f.flags;
            s.details = static_cast<WORD>(f.code);
            return;
        }
        if (f.flags == 0) {
            s.flags = 0x2B4100;
            s.details = 0x4688;
            return;
        }
        s.flags = f.flags;
        const WORD high = static_cast<WORD>(f.flags >> 16);
        s.details = (high & 0xC) ? ((high & 1) ? 0x4688 : 0x1000) : 0x688;
    }

    // Moves to the first live row from the kept slot on, along the data chain; ends the table when none is left.
    void toLiveRow() {
        while (!saved.tableEnded) {
            if (const auto slot = data_.findSlot(saved.dataSlot, [](BYTE flags) { return flags == kLiveRow; })) {
                saved.dataSlot = *slot;
                return;
            }
            const WORD next = data_.next();
            if (next == 0 || next == data_.number() || ++saved.dataWalked > pages_ || !data_.load(in, next)) {
                saved.tableEnded = true;
                return;
            }
            saved.dataPage = next;
            saved.dataSlot = 0;
        }
    }

    Flow readRecord() {
        putRow(RowLayout(data_, saved.dataSlot));
        ++saved.dataSlot;
        toLiveRow();
        return out.putBreak(BreakType::Record, 0);
    }

    // Where a row's parts lie, all of it within the page.
    struct RowLayout {
        RowLayout(const Page& page, WORD slot) : bytes(page.bytes()) {
            start = page.slotOffset(slot);
            const std::size_t length = bytes.u16(start);
            valid = length >= 4 && start + length <= static_cast<std::size_t>(kPageSize);
            end = valid ? start + length : start;
            floats = bytes.u8(start + 2) != 0;
            variables = bytes.u8(start + 3);
            tail = 1 + (floats ? 1 : 0) + (length >= 256 ? 1 : 0);
        }
        Row bytes;
        std::size_t start = 0, end = 0, tail = 0;
        bool valid = false, floats = false;
        BYTE variables = 0;
        // The bytes of a value, when the row holds them.
        bool holds(std::size_t at, std::size_t count) const { return valid && at >= start + 4 && at + count <= end; }
        // The start offset byte of variable column v (from 1), or nothing when it lies outside the row.
        std::optional<BYTE> variableStart(std::size_t v) const {
            if (!valid || v + tail > end - start) return std::nullopt;
            return bytes.u8(end - tail - v);
        }
    };

    void putRow(const RowLayout& row) {
        std::size_t fixed = row.start + 4;
        int wraps = 0;
        for (WORD k = 0; k < sectionData.fieldCount; ++k) putValue(row, sectionData.fields[k], fixed, wraps);
    }

    void putValue(const RowLayout& row, const FieldEntry& f, std::size_t& fixed, int& wraps) {
        switch (f.type) {
            case ColumnType::YesNo: {
                const LONG bit = row.holds(row.end - 1, 1) ? row.bytes.u8(row.end - 1) & f.placement : 0;
                return out.putField(row.valid ? &bit : nullptr);
            }
            case ColumnType::Byte:
            case ColumnType::Integer:
            case ColumnType::Long:
                return putInteger(row, f, fixed);
            case ColumnType::Currency: {
                const bool held = row.holds(fixed, 8);
                const double value = static_cast<double>(static_cast<std::int64_t>(
                                         row.bytes.u32(fixed) | (std::uint64_t{row.bytes.u32(fixed + 4)} << 32))) /
                                     kCurrencyScale;
                fixed += 8;
                return out.putField(held ? &value : nullptr);
            }
            case ColumnType::Single:
            case ColumnType::Double:
                return putReal(row, f.type == ColumnType::Single ? 4 : 8, fixed);
            case ColumnType::DateTime:
                return putDate(row, f, fixed, wraps);
            case ColumnType::Text:
                return putText(row, f, wraps);
            case ColumnType::Memo:
                return putMemo(row, f, wraps);
        }
        out.putField(nullptr);
    }

    void putInteger(const RowLayout& row, const FieldEntry& f, std::size_t& fixed) {
        const std::size_t n = f.length;
        const bool held = n > 0 && n <= kMostFixedInteger && row.holds(fixed, n);
        DWORD raw = 0;
        for (std::size_t b = 0; b < std::min<std::size_t>(n, 4); ++b) raw |= DWORD{row.bytes.u8(fixed + b)} << (8 * b);
        // Bytes are unsigned; shorter integers carry their sign.
        if (f.type != ColumnType::Byte && n < 4 && n > 0 && (raw >> (8 * n - 1)) & 1) raw |= ~DWORD{0} << (8 * n);
        const LONG value = static_cast<LONG>(raw);
        fixed += n;
        out.putField(held ? &value : nullptr);
    }

    void putReal(const RowLayout& row, std::size_t size, std::size_t& fixed) {
        if (!row.floats || !row.holds(fixed, size)) return out.putField(nullptr);
        BYTE value[8];
        for (std::size_t b = 0; b < size; ++b) value[b] = row.bytes.u8(fixed + b);
        fixed += size;
        out.putField(value);
    }

    void putDate(const RowLayout& row, const FieldEntry& f, std::size_t& fixed, int wraps) {
        const std::size_t n = f.length;
        std::size_t at = fixed;
        bool held = n <= kMostDate;
        if (f.placement & 0x80) {
            const auto start = row.variableStart(256u - f.placement);
            held = held && start && row.end - row.tail - (256u - f.placement) > fixed;
            at = row.start + (start ? *start : 0) + 256u * static_cast<unsigned>(wraps);
        } else {
            fixed += n;
        }
        held = held && row.holds(at, n);
        BYTE value[8] = {};
        for (std::size_t b = 0; held && b < n; ++b) value[b] = row.bytes.u8(at + b);
        out.putField(held ? value : nullptr);
    }

    // A variable column's place: its offset from the row's start and its length; empty when the row does not
    // hold it.
    struct Stretch {
        std::size_t at = 0;
        long length = 0;
        bool startHeld = false;
    };

    Stretch variable(const RowLayout& row, const FieldEntry& f, int& wraps) {
        const std::size_t v = 256u - f.placement;
        Stretch s;
        if (v > row.variables) return s;
        const auto first = row.variableStart(v), next = row.variableStart(v + 1);
        if (!first || !next) return s;
        s.at = row.start + *first + 256u * static_cast<unsigned>(wraps);
        s.length = long{*next} - long{*first};
        if (s.length < 0) {
            s.length += 256;
            ++wraps;
        }
        s.startHeld = true;
        return s;
    }

    void putText(const RowLayout& row, const FieldEntry& f, int& wraps) {
        const Stretch s = variable(row, f, wraps);
        std::vector<BYTE> text(std::max<std::size_t>(f.length, 1) + 1, 0);
        if (s.length > 0 && row.holds(s.at, static_cast<std::size_t>(s.length))) {
            text.assign(std::max<std::size_t>(f.length, static_cast<std::size_t>(s.length)) + 1, 0);
            for (long k = 0; k < s.length; ++k) {
                const BYTE b = row.bytes.u8(s.at + static_cast<std::size_t>(k));
                text[static_cast<std::size_t>(k)] = b <= 0x20 ? ' ' : b;
            }
        } else if (s.length > 0) {
            return out.putField(nullptr);  // the row does not hold the text
        }
        out.putField(text.data());
    }

    void putMemo(const RowLayout& row, const FieldEntry& f, int& wraps) {
        const Stretch s = variable(row, f, wraps);
        const long n = s.length - 4;
        const std::size_t at = s.at + 4;
        std::vector<BYTE> text;
        if (n > 0 && row.holds(s.at, 4)) {
            if (row.bytes.u32(s.at) == 0x80000000u) {
                if (row.holds(at, static_cast<std::size_t>(n)))
                    for (long k = 0; k < n; ++k) text.push_back(row.bytes.u8(at + static_cast<std::size_t>(k)));
            } else {
                text = memoOnItsPage(row.bytes.u16(s.at + 1));
            }
        }
        for (BYTE& b : text) b = b <= 0x20 ? ' ' : b;
        database::putText(out, text);
    }

    // A memo kept on a page of its own: from 10 bytes into the page's first row to the page's end.
    std::vector<BYTE> memoOnItsPage(WORD number) {
        Page page;
        if (!page.load(in, number)) return {};
        const auto slot = page.findSlot(0, [](BYTE flags) { return flags != kNoRow; });
        if (!slot) return {};
        const auto bytes = page.row(*slot).from(10).bytes();
        return std::vector<BYTE>(bytes.begin(), bytes.end());
    }

    long pages_ = 0;
    std::vector<WORD> objectPages_;  // the catalogs' chains of pages
    std::vector<WORD> columnPages_;
    std::unordered_map<std::string, std::vector<Place>> layouts_;  // by table name
    std::unordered_map<WORD, Place> firstColumns_;                 // by definition page
    Page data_;
};

}  // namespace
}  // namespace vistrel::database::access

VISTREL_FILTER(vistrel::database::access::AccessFilter)
