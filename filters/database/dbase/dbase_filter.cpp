// The dBase filter: a table file read into one field section, one record per live row, every value as text.
//
// Quirks kept: dates show as MM/DD/YY; memo fields show a placeholder, the memo file is never read; 'F' values
// are left-aligned; any other type letter ('L' among them) shows its bytes as they stand; text is OEM.
#include <algorithm>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/database/dbase/table_header.h"
#include "filters/frame/exports.h"

namespace vistrel::database::dbase {
namespace {

using frame::Flow;

constexpr BYTE kDeleted = '*';
constexpr std::string_view kMemoPlaceholder = "(Memo File)";
constexpr std::size_t kDateLength = 8;

struct SaveData {
    long position = 0;    // the stream position, for the common tell and seek
    long nextRecord = 0;  // the offset just past the deletion flag of the next live record
};

class DbaseFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::DBaseIII), FormatClass::Database, "DBase III"},
        {static_cast<WORD>(FormatId::DBaseIV), FormatClass::Database, "DBase IV"},
    };

    OpenResult open(FormatId id) {
        if (id != FormatId::DBaseIII && id != FormatId::DBaseIV) return OpenResult::BadFile;
        charSet = CharSet::Oem;
        if (!readTableHeader(in, header_)) return OpenResult::BadFile;
        std::size_t longest = kMemoPlaceholder.size();
        for (const FieldDescriptor& f : header_.fields) longest = std::max(longest, f.length);
        value_.assign(longest + 1, 0);
        fileSize_ = in.size();
        saved.position = header_.headerSize;
        saved.nextRecord = 0;
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Fields);
        out.startFieldInfo();
        for (const FieldDescriptor& f : header_.fields) out.putFieldInfo(fieldInfoOf(f));
        out.endFieldInfo();
        saved.nextRecord = liveRecordFrom(header_.headerSize);
        in.seek(saved.nextRecord);
    }

    void read() {
        while (!tableEnded()) {
            if (readRecord(saved.nextRecord) == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

    // One record, read at its position: the offset just past its deletion flag.
    SHORT readRecord(WORD, WORD low, WORD high, WORD) {
        return readRecord(static_cast<long>(DWORD{low} | (DWORD{high} << 16))) == Flow::Stop ? 1 : 0;
    }

private:
    static FieldInfo fieldInfoOf(const FieldDescriptor& f) {
        const bool memo = f.type == static_cast<char>(FieldType::Memo);
        // A memo field holds its placeholder whole, whatever length the field declares.
        const std::size_t length = memo ? std::max(f.length, kMemoPlaceholder.size()) : f.length;
        return fieldInfo(
            {.name = f.name,
             .width = static_cast<DWORD>(std::max(length, f.nameBytes)),
             .storage = StorageType::FixedText,
             .details = static_cast<WORD>(length),
             .alignment = f.type == static_cast<char>(FieldType::Numeric) ? Alignment::Right : Alignment::Left});
    }

    // The index of the record whose values start at the offset.
    long indexAt(long valuesOffset) const { return (valuesOffset - 1 - header_.headerSize) / header_.recordSize; }

    // The table ends when the next record's index reaches the count, or when the file does not hold the whole
    // record (a file that promises more records than it holds ends in the end-of-file mark).
    bool tableEnded() {
        return indexAt(saved.nextRecord) >= static_cast<long>(header_.records) ||
               saved.nextRecord - 1 + header_.recordSize > fileSize_;
    }

    // The offset just past the deletion flag of the first live record at or after the record at `start`.
    long liveRecordFrom(long start) {
        long at = start;
        in.seek(at);
        while (in.get() == kDeleted) {
            at += header_.recordSize;
            in.seek(at);
        }
        return at + 1;
    }

    Flow readRecord(long position) {
        in.seek(position);
        for (const FieldDescriptor& f : header_.fields) putValue(f);
        saved.nextRecord = liveRecordFrom(position - 1 + header_.recordSize);
        in.seek(saved.nextRecord);
        return out.putBreak(BreakType::Record, static_cast<DWORD>(position));
    }

    void putValue(const FieldDescriptor& f) {
        std::fill(value_.begin(), value_.end(), BYTE{0});
        if (f.type == static_cast<char>(FieldType::Memo)) {
            in.skip(static_cast<long>(f.length));
            std::copy(kMemoPlaceholder.begin(), kMemoPlaceholder.end(), value_.begin());
            return out.putField(value_.data());
        }
        const std::span<BYTE> bytes(value_.data(), f.length);
        std::fill(bytes.begin() + static_cast<long>(in.readSome(bytes)), bytes.end(), BYTE{0xFF});  // past the end
        std::size_t length = shape(f, bytes);
        value_[length] = 0;
        if (length > 0 && value_[0] == 0) length = 0;  // a text that ends at once holds nothing
        out.putField(length == 0 ? nullptr : value_.data());
    }

    // Rewrites the value's bytes in place by the field's type; answers the length kept.
    static std::size_t shape(const FieldDescriptor& f, std::span<BYTE> bytes) {
        switch (static_cast<FieldType>(f.type)) {
            case FieldType::Date:
                if (bytes.size() == kDateLength) {
                    // YYYYMMDD as MM/DD/YY
                    const BYTE yymmdd[8] = {bytes[4], bytes[5], '/', bytes[6], bytes[7], '/', bytes[2], bytes[3]};
                    std::copy(std::begin(yymmdd), std::end(yymmdd), bytes.begin());
                }
                return bytes.size();
            case FieldType::Numeric:
            case FieldType::Float: {
                const auto first = std::find_if(bytes.begin(), bytes.end(), [](BYTE b) { return b != ' '; });
                const std::size_t kept = static_cast<std::size_t>(bytes.end() - first);
                std::copy(first, bytes.end(), bytes.begin());
                return kept;
            }
            case FieldType::Character: {
                std::size_t kept = bytes.size();
                while (kept > 0 && bytes[kept - 1] == ' ') --kept;
                return kept;
            }
            default:
                return bytes.size();
        }
    }

    TableHeader header_;
    long fileSize_ = 0;
    std::vector<BYTE> value_;
};

}  // namespace
}  // namespace vistrel::database::dbase

VISTREL_FILTER(vistrel::database::dbase::DbaseFilter)
