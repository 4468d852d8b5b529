// The Paradox filter: a table file read into one field section, its records in the order of the block chain,
// its values typed; memo texts come from the memo file beside the table.
//
// Quirks kept: a table with memo fields whose file name has no 'D' as its second-last character is refused;
// once the memo file cannot be opened, memo fields show their leaders for the rest of the view; objects show a
// placeholder; field types the format's second and third versions did not have are empty.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/database/common/numbers.h"
#include "filters/database/paradox/memo_file.h"
#include "filters/database/paradox/table_header.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::database::paradox {
namespace {

using frame::Flow;
using Bytes = frame::Record<frame::ByteOrder::Big>;

constexpr DWORD kDateBase = 1721425;  // day 1 is 1 January of the year 1
constexpr std::size_t kReferenceSize = 10;
constexpr long kBlockHeaderSize = 6;
constexpr WORD kDateDetails = 1672;
constexpr DWORD kDateFlags = 0x4100 | (DWORD{33} << 16);
constexpr std::size_t kPlaceholderSize = 20;

struct SaveData {
    long position = 0;  // the stream position, for the common tell and seek
    DWORD recordsRead = 0;
    long nextRecord = 0;  // file offset of the next record
    long lastRecord = 0;  // file offset of the current block's last record
    SHORT nextBlock = 0;  // number of the block after the current one; 0 or less for none
    DWORD blocksVisited = 0;
};

struct Shown {
    StorageType storage;
    DisplayType display;
    DWORD flags;
    WORD details;
    Alignment alignment;
    std::size_t width;
    std::size_t widest;  // the field info's cap, 0 for none
};

Shown shownAs(const FieldDescriptor& f) {
    const std::size_t leader = f.size > kReferenceSize ? f.size - kReferenceSize : 0;
    switch (f.type) {
        case FieldType::Alpha:
            return {
                StorageType::FixedText, DisplayType::General, 0, static_cast<WORD>(f.size), Alignment::Left, f.size, 0};
        case FieldType::Date:
            return {StorageType::Integer, DisplayType::Date, kDateFlags, kDateDetails, Alignment::Left, 14, 0};
        case FieldType::Short:
            return {StorageType::Integer, DisplayType::General, 0, 2, Alignment::Right, 9, 0};
        case FieldType::Currency:
            return {StorageType::Double, DisplayType::Fixed, 8, 2, Alignment::Right, 18, 0};
        case FieldType::Number:
            return {StorageType::Double, DisplayType::General, 0, 2, Alignment::Right, 15, 0};
        case FieldType::Memo:
        case FieldType::FormattedMemo:
            return {StorageType::CountedText, DisplayType::General, 0, 0, Alignment::Left, leader, 30};
        case FieldType::Blob:
        case FieldType::Ole:
        case FieldType::Graphic:
            return {StorageType::FixedText, DisplayType::General, 0, kPlaceholderSize, Alignment::Left, leader, 20};
    }
    return {StorageType::Integer, DisplayType::General, 0, 0, Alignment::Left, f.size, 0};
}

const char* placeholder(FieldType type) {
    switch (type) {
        case FieldType::Blob:
            return "<BLOB Binary>    ";
        case FieldType::Ole:
            return "<BLOB OLE Object>";
        default:
            return "<BLOB Graphic>   ";
    }
}

class ParadoxFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Paradox2Or3), FormatClass::Database, "Paradox Version 2/3"},
        {static_cast<WORD>(FormatId::Paradox35), FormatClass::Database, "Paradox Version 3.5"},
        {static_cast<WORD>(FormatId::Paradox4OrWindows), FormatClass::Database, "Paradox Version 4"},
    };

    OpenResult open(FormatId id) {
        if (id != FormatId::Paradox2Or3 && id != FormatId::Paradox35 && id != FormatId::Paradox4OrWindows)
            return OpenResult::BadFile;
        charSet = CharSet::Oem;
        if (!readTableHeader(in, header_)) return OpenResult::BadFile;
        fileSize_ = in.size();
        for (const FieldDescriptor& f : header_.fields) longest_ = std::max(longest_, f.size);
        value_.assign(std::max(longest_, kPlaceholderSize) + 1, 0);
        saved = {};
        if (!enterBlock(1)) saved.lastRecord = saved.nextRecord - 1;  // no records
        if (header_.hasMemos()) {
            if (fileName.size() < 2 || (fileName[fileName.size() - 2] | 0x20) != 'd') return OpenResult::BadFile;
            memoName_ = fileName;
            memoName_[memoName_.size() - 2] = 'M';
            memoUsable_ = static_cast<bool>(openCompanion(memoName_));
        }
        saved.position = saved.nextRecord;
        return header_.encrypted ? OpenResult::Protected : OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Fields);
        out.startFieldInfo();
        for (const FieldDescriptor& f : header_.fields) out.putFieldInfo(fieldInfoOf(f));
        out.endFieldInfo();
        out.setDateBase(kDateBase, 0);
        in.seek(saved.nextRecord);
    }

    void read() {
        frame::Companion memo;
        if (memoUsable_) {
            memo = openCompanion(memoName_);
            memoUsable_ = static_cast<bool>(memo);
        }
        while (saved.recordsRead < header_.records && recordAvailable()) {
            if (readRecord(memo) == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    static FieldInfo fieldInfoOf(const FieldDescriptor& f) {
        const Shown s = shownAs(f);
        std::size_t width = std::max(s.width, f.name.size());
        if (s.widest) width = std::min(width, s.widest);
        return fieldInfo({.name = f.name,
                          .width = static_cast<DWORD>(width),
                          .storage = s.storage,
                          .display = s.display,
                          .flags = s.flags,
                          .details = s.details,
                          .alignment = s.alignment});
    }

    // Makes the block of that number current; false when the file does not hold it.
    bool enterBlock(long number) {
        const long start = header_.headerSize + (number - 1) * header_.blockSize;
        saved.nextRecord = start + kBlockHeaderSize;
        if (number < 1 || start + kBlockHeaderSize > fileSize_) return false;
        in.seek(start);
        saved.nextBlock = in.s16le();
        in.skip(2);
        saved.lastRecord = start + kBlockHeaderSize + in.s16le();
        ++saved.blocksVisited;
        return true;
    }

    // Whether another record follows: in the current block, or in the next block of the chain. The chain ends
    // at a block number of 0, at a block beyond the file, or after more blocks than the file can hold.
    bool recordAvailable() {
        const DWORD mostBlocks = static_cast<DWORD>(fileSize_ / header_.blockSize + 1);
        while (saved.nextRecord > saved.lastRecord) {
            if (saved.nextBlock <= 0 || saved.blocksVisited >= mostBlocks || !enterBlock(saved.nextBlock)) return false;
        }
        return saved.nextRecord + header_.recordSize <= fileSize_;
    }

    Flow readRecord(const frame::Companion& memo) {
        const long position = saved.nextRecord;
        std::vector<BYTE> record(static_cast<std::size_t>(header_.recordSize));
        in.seek(position);
        in.read(record);
        std::size_t offset = 0;
        for (const FieldDescriptor& f : header_.fields) {
            putValue(f, Bytes(record).from(offset).first(f.size), memo);
            offset += f.size;
        }
        saved.nextRecord = position + header_.recordSize;
        ++saved.recordsRead;
        in.seek(saved.nextRecord);
        return out.putBreak(BreakType::Record, static_cast<DWORD>(position));
    }

    void putValue(const FieldDescriptor& f, Bytes bytes, const frame::Companion& memo) {
        std::array<BYTE, 8> raw{};
        std::copy_n(bytes.bytes().begin(), std::min(bytes.size(), raw.size()), raw.begin());
        switch (f.type) {
            case FieldType::Alpha:
                std::fill(value_.begin(), value_.end(), BYTE{0});
                std::copy(bytes.bytes().begin(), bytes.bytes().end(), value_.begin());
                return out.putField(value_.data());
            case FieldType::Date:
                return putNumber(flippedDay(std::span<const BYTE, 4>(raw.data(), 4)));
            case FieldType::Short:
                return putNumber(flippedShort(std::span<const BYTE, 2>(raw.data(), 2)));
            case FieldType::Currency:
            case FieldType::Number:
                return putNumber(flippedDouble(std::span<const BYTE, 8>(raw)));
            case FieldType::Memo:
            case FieldType::FormattedMemo:
                return putMemo(f, bytes, memo);
            case FieldType::Blob:
            case FieldType::Ole:
            case FieldType::Graphic:
                std::fill(value_.begin(), value_.end(), BYTE{0});
                std::copy_n(placeholder(f.type), 17, value_.begin());
                return out.putField(value_.data());
        }
        out.putField(nullptr);  // a type of a later version: its bytes are passed over
    }

    template <class T>
    void putNumber(std::optional<T> value) {
        out.putField(value ? &*value : nullptr);
    }

    // A memo: its text from the memo file, or the leader it keeps in the record when the text fits there or
    // the memo file cannot give it.
    void putMemo(const FieldDescriptor& f, Bytes bytes, const frame::Companion& memo) {
        const std::size_t leaderSize = f.size > kReferenceSize ? f.size - kReferenceSize : 0;
        // The leader is a text that ends at its first NUL.
        const auto stored = bytes.first(leaderSize).bytes();
        std::vector<BYTE> leader(stored.begin(), std::find(stored.begin(), stored.end(), BYTE{0}));
        const MemoReference reference = MemoReference::from(bytes.from(leaderSize).bytes());
        std::vector<BYTE> text;
        if (!memoUsable_ || !memo) {
            text = leader;
        } else if (reference.length == 0) {
        } else if (reference.inLeader()) {
            text.assign(leader.begin(),
                        leader.begin() + static_cast<long>(std::min<std::size_t>(reference.length, leader.size())));
        } else if (auto found = memoText(memo, reference, f.type == FieldType::Memo ? kPlainMemo : kFormattedMemo)) {
            text = std::move(*found);
        } else {
            text = leader;
        }
        std::replace_if(
            text.begin(), text.end(), [](BYTE b) { return b == '\r' || b == '\n'; }, BYTE{' '});
        putText(out, text);
    }

    TableHeader header_;
    long fileSize_ = 0;
    std::size_t longest_ = 0;
    std::vector<BYTE> value_;
    std::string memoName_;
    bool memoUsable_ = false;
};

}  // namespace
}  // namespace vistrel::database::paradox

VISTREL_FILTER(vistrel::database::paradox::ParadoxFilter)
