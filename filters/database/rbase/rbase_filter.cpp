// The R:Base filter: every user table of the schema is a field section, its rows read from the row chain of
// the rows file (the file with the digit 2, which is viewed).
//
// A row: u32 the next row's position (an odd one counts as one less), 4 bytes not used, s16 the length (below
// 1: a deleted row), then the values in column order.
//
// Quirks kept: the empty markers of each type, currency whose low word is 0xFFFF included; the date base
// 260455; "RBase " with a blank as the first format's name; trailing blanks cut per piece of 128.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/database/common/numbers.h"
#include "filters/database/rbase/schema.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::database::rbase {
namespace {

using frame::Flow;
using Bytes = frame::Record<frame::ByteOrder::Little>;

constexpr DWORD kDateBase = 260455;
constexpr long kRowHeader = 10;
constexpr DWORD kEmptyWord = 0x7FFFFFFF;  // FF FF FF 7F
constexpr DWORD kSecondsInADay = 86400;

struct SaveData {
    long position = 0;  // the stream position, for the common tell and seek
    WORD rowsRead = 0;
    long row = 0;  // the values of the current row; 0 when the table has no more
    WORD table = 0;
};

class RbaseFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::RBaseSystemV), FormatClass::Database, "RBase "},
        {static_cast<WORD>(FormatId::RBase5000), FormatClass::Database, "RBase 5000"},
    };
    using SectionData = TableColumns;
    TableColumns sectionData;

    OpenResult open(FormatId id) {
        if (id != FormatId::RBaseSystemV && id != FormatId::RBase5000) return OpenResult::BadFile;
        charSet = CharSet::Oem;
        fileSize_ = in.size();
        if (fileName.size() < 5 || fileName[fileName.size() - 5] != '2') return OpenResult::BadFile;
        schemaName_ = fileName;
        schemaName_[schemaName_.size() - 5] = '1';
        frame::Companion schemaFile = openCompanion(schemaName_);
        if (!schemaFile) return OpenResult::MissingCompanion;
        Schema schema(std::move(schemaFile));
        if (!schema.readHeader()) return OpenResult::BadFile;
        settings_ = schema.settings();
        const auto first = schema.loadTable(0);
        if (!first) return OpenResult::BadFile;
        sectionData = *first;
        saved = {};
        saved.table = first->table;
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Fields);
        out.putSectionName(sectionData.name);
        out.startFieldInfo();
        for (WORD k = 0; k < sectionData.count; ++k) out.putFieldInfo(fieldInfoOf(sectionData.columns[k]));
        out.endFieldInfo();
        out.setDateBase(kDateBase, 0);
        saved.rowsRead = 0;
        saved.row = liveRowFrom(static_cast<long>(sectionData.firstRow));
        in.seek(saved.row);
    }

    void read() {
        // The section data given back with the position are the saved table's; a reader that reads on has them.
        if (sectionData.table != saved.table) out.bailOut(2);
        while (saved.row > 0 && saved.rowsRead < static_cast<WORD>(std::max<SHORT>(sectionData.rows, 0))) {
            if (readRecord() == Flow::Stop) return;
        }
        nextTable();
    }

private:
    FieldInfo fieldInfoOf(const Column& c) const {
        FieldSpec s{.name = std::string_view(c.name, strnlen(c.name, kNameLength)), .alignment = Alignment::Right};
        switch (c.type) {
            case ColumnType::Integer:
                s.width = 10;
                s.storage = StorageType::Integer;
                break;
            case ColumnType::Real:
                s.width = 8;
                s.storage = StorageType::Single;
                break;
            case ColumnType::Date:
                s.width = static_cast<DWORD>(settings_.dateWidth);
                s.storage = StorageType::Integer;
                s.display = DisplayType::Date;
                s.flags = settings_.dateFlags;
                s.details = settings_.dateDetails;
                break;
            case ColumnType::Time:
                s.width = static_cast<DWORD>(settings_.timeWidth);
                s.storage = StorageType::Unsigned;
                s.display = DisplayType::Time;
                s.flags = 0x40000;
                s.details = 0x1000;
                break;
            case ColumnType::Currency:
                s.width = 15;
                s.storage = StorageType::PackedDecimal;
                s.display = DisplayType::Currency;
                s.flags = 8;
                s.details = settings_.currencyDetails;
                break;
            case ColumnType::Double:
                s.width = 15;
                s.storage = StorageType::Double;
                break;
            case ColumnType::Note:
                s.width = 25;
                s.storage = StorageType::CountedText;
                s.alignment = Alignment::Left;
                break;
            default:
                s.width = std::clamp<DWORD>(c.length, 8, 40);
                s.storage = StorageType::CountedText;
                s.alignment = Alignment::Left;
        }
        return fieldInfo(s);
    }

    // The values of the first live row of the chain from the position, or 0 when the chain ends first: at a
    // position of 0, at the end of the file, or after more rows than the file has room for.
    long liveRowFrom(long position) {
        const long most = fileSize_ / kRowHeader + 1;
        for (long k = 0; k < most; ++k) {
            position &= ~1L;
            if (position <= 0 || position + kRowHeader > fileSize_) return 0;
            BYTE head[kRowHeader];
            in.readAt(position, head);
            const Bytes h(head);
            if (h.s16(8) >= 1) return position + kRowHeader;
            position = static_cast<long>(h.u32(0));
        }
        return 0;
    }

    // The table's end: the next user table of the schema, which must be opened again for it.
    void nextTable() {
        frame::Companion schemaFile = openCompanion(schemaName_);
        if (!schemaFile) {
            out.putBreak(BreakType::EndOfFile);  // what was read stays
            return;
        }
        Schema schema(std::move(schemaFile));
        const auto next = schema.readHeader() ? schema.loadTable(static_cast<WORD>(saved.table + 1)) : std::nullopt;
        if (!next) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        sectionData = *next;
        saved.table = next->table;
        saved.rowsRead = 0;
        out.putBreak(BreakType::EndOfSection);
    }

    Flow readRecord() {
        const long position = saved.row;
        BYTE head[kRowHeader];
        in.readAt(position - kRowHeader, head);
        const long next = static_cast<long>(Bytes(head).u32(0));
        in.seek(position);
        for (WORD k = 0; k < sectionData.count; ++k) putValue(sectionData.columns[k], position);
        ++saved.rowsRead;
        saved.row = liveRowFrom(next);
        in.seek(saved.row > 0 ? saved.row : position);
        return out.putBreak(BreakType::Record, static_cast<DWORD>(position));
    }

    void putValue(const Column& c, long row) {
        switch (c.type) {
            case ColumnType::Integer:
            case ColumnType::Real:
            case ColumnType::Date: {
                const DWORD v = in.u32le();
                return out.putField(v == kEmptyWord ? nullptr : &v);
            }
            case ColumnType::Time: {
                const DWORD v = in.u32le();
                return out.putField(v > kSecondsInADay ? nullptr : &v);
            }
            case ColumnType::Double: {
                BYTE v[8];
                in.read(v);
                return out.putField(Bytes(v).u32(0) == kEmptyWord ? nullptr : v);
            }
            case ColumnType::Currency:
                return putCurrency();
            case ColumnType::Note:
                return putNote(row);
            default:
                return putStoredText(std::max<WORD>(c.length, 4));
        }
    }

    // Four base-10000 digits, least significant first, each carrying the value's sign.
    void putCurrency() {
        SHORT words[4];
        for (SHORT& w : words) w = in.s16le();
        if (static_cast<WORD>(words[0]) == 0xFFFF || words[1] == 0x7FFF) return out.putField(nullptr);
        // The sign stands in every word that is not 0; the first such word tells it.
        bool negative = false;
        for (int k = 3; k >= 0; --k) {
            if (words[k] != 0) {
                negative = words[k] < 0;
                break;
            }
        }
        std::string digits;
        for (int k = 3; k >= 0; --k) {
            char group[8];
            std::snprintf(group, sizeof group, "%04d", std::abs(words[k]) % 10000);
            digits += group;
        }
        const PackedDecimal value = packedDecimal(negative, digits, 2);
        out.putField(value.data());
    }

    void putStoredText(std::size_t length) {
        std::vector<BYTE> text(length);
        in.read(text);
        if (text[0] == 0xFF && text[1] == 0xFF) return out.putVarField({}, false);
        putPieces(text, false);
    }

    // A note lies elsewhere in the file: at twice its offset from two bytes before the row's values.
    void putNote(long row) {
        const long offset = in.u16le();
        const long length = in.u16le();
        const long at = row - 2 + 2 * offset;
        std::vector<BYTE> text(static_cast<std::size_t>(std::clamp(length, 0L, std::max(0L, fileSize_ - at))));
        text.resize(in.readAt(at, text));
        if (text.empty() || (length == 4 && text[0] == 0xFF)) return out.putVarField({}, false);
        putPieces(text, true);
    }

    // Pieces of 128 whose trailing blanks are cut when there are two or more; a full piece keeps one, and so
    // does every piece of a note.
    void putPieces(const std::vector<BYTE>& text, bool keepOne) {
        for (std::size_t at = 0; at < text.size(); at += kTextPiece) {
            const std::size_t size = std::min(kTextPiece, text.size() - at);
            std::size_t kept = size;
            while (kept > 1 && text[at + kept - 1] == ' ') --kept;
            if (size - kept >= 2 || keepOne) {
                if ((keepOne || size == kTextPiece) && kept < size) ++kept;
            } else {
                kept = size;
            }
            const std::span<const BYTE> piece(text.data() + at, kept);
            const bool more = at + size < text.size();
            if (at == 0) {
                out.putVarField(piece, more);
            } else {
                out.putMoreVarField(piece, more);
            }
        }
    }

    long fileSize_ = 0;
    std::string schemaName_;
    Settings settings_;
};

}  // namespace
}  // namespace vistrel::database::rbase

VISTREL_FILTER(vistrel::database::rbase::RbaseFilter)
