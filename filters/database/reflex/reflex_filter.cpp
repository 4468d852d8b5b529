// The Reflex filter: blocks found by their identifiers; the field block describes the fields, an optional width
// block sets column widths, and a chain of data blocks holds fixed-length records filled from each block's end.
//
// Header words: at 14 the first data block, at 26 the field block, at 30 the width block (0xFFFF: none). Blocks
// follow one another from 2048: byte 1 the size (2^n KB), u16 at 2 the identifier; data blocks: u16 at 4 the
// record count, u16 at 14 the next data block (0: the last). Field and width blocks are read in 1 KB units whose
// first 6 bytes (after the first unit) are passed over.
//
// Field entry: u16 length, a byte, u16 name length k, the name, then at k + 7 the type, k + 12 the format code,
// k + 13 decimals or date options, k + 14 the display width, k + 15 the alignment code.
//
// Quirks kept: no signature test; the format id is not tested.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::database::reflex {
namespace {

using frame::Flow;
using Bytes = frame::Record<frame::ByteOrder::Little>;

constexpr DWORD kDateBase = 2415020;
constexpr long kFirstBlock = 2048;
constexpr long kUnit = 1024;
constexpr long kUnitHeader = 6;
constexpr WORD kNoBlock = 0xFFFF;
constexpr std::size_t kNameMost = 39;

enum class FieldType : BYTE { Text = 1, Number = 2, Date = 3, Integer = 18, LongText = 33 };

struct Field {
    FieldType type{};
    BYTE format = 0;
    BYTE options = 0;  // decimal places, or date options
    BYTE width = 0;
    BYTE alignment = 0;
    std::string name;
    std::size_t size() const {
        return type == FieldType::Number ? 8 : type == FieldType::LongText ? 14 : BYTE(type) == 0 ? 0 : 2;
    }
};

struct Block {
    long start = 0;
    long size = 0;
    WORD records = 0;
    WORD next = 0;
};

struct SaveData {
    long position = 0;  // the stream position, for the common tell and seek
    WORD recordsRead = 0;
    WORD block = 0;  // in the table of data blocks
    WORD used = 0;   // records of that block read
};

class ReflexFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Reflex), FormatClass::Database, "Reflex 2.0 Database"}};

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        fileSize_ = in.size();
        BYTE header[32] = {};
        in.readAt(0, header);
        const Bytes h(header);
        const auto fields = find(h.u16(26), kFirstBlock);
        if (!fields) return OpenResult::BadFile;
        readFields(*fields);
        if (h.u16(30) != kNoBlock) {
            if (const auto widths = find(h.u16(30), kFirstBlock)) readWidths(*widths);
        }
        readDataBlocks(h.u16(14));
        saved = {};
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Fields);
        out.startFieldInfo();
        for (const Field& f : fields_) out.putFieldInfo(fieldInfoOf(f));
        out.endFieldInfo();
        out.setDateBase(kDateBase, 0);
    }

    void read() {
        while (saved.block < blocks_.size()) {
            if (saved.used >= blocks_[saved.block].records) {
                ++saved.block;
                saved.used = 0;
                continue;
            }
            if (readRecord() == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    // The block of the identifier, searched from the position; nothing when the file ends first.
    std::optional<Block> find(WORD id, long from) {
        for (long at = from; at >= 0 && at + 16 <= fileSize_;) {
            BYTE head[16];
            in.readAt(at, head);
            const Bytes h(head);
            const long size = h.u8(1) < 16 ? kUnit << h.u8(1) : fileSize_;
            if (h.u16(2) == id) return Block{at, size, h.u16(4), h.u16(14)};
            at += size;
        }
        return std::nullopt;
    }

    // A block's contents without the headers of its 1 KB units after the first.
    std::vector<BYTE> unitsOf(const Block& b) {
        std::vector<BYTE> whole(static_cast<std::size_t>(std::clamp(b.size, 0L, std::max(0L, fileSize_ - b.start))));
        whole.resize(in.readAt(b.start, whole));
        std::vector<BYTE> data;
        for (std::size_t at = 0; at < whole.size(); at += kUnit) {
            const std::size_t from = at == 0 ? 0 : at + kUnitHeader;
            const std::size_t to = std::min(whole.size(), at + kUnit);
            if (from < to)
                data.insert(data.end(), whole.begin() + static_cast<long>(from), whole.begin() + static_cast<long>(to));
        }
        return data;
    }

    void readFields(const Block& block) {
        const std::vector<BYTE> data = unitsOf(block);
        const Bytes b(data);
        const WORD count = b.u16(13);
        std::size_t at = 19;
        for (WORD k = 0; k < count && b.has(at, 5); ++k) {
            const std::size_t length = b.u16(at), n = b.u16(at + 3);
            Field f;
            const auto name = b.from(at + 5).first(std::min(n, kNameMost)).bytes();
            f.name.assign(name.begin(), name.end());
            f.type = static_cast<FieldType>(b.u8(at + n + 7));
            f.format = b.u8(at + n + 12);
            f.options = b.u8(at + n + 13);
            f.width = b.u8(at + n + 14);
            f.alignment = b.u8(at + n + 15);
            fields_.push_back(f);
            if (length == 0) break;
            at += length;
        }
        recordSize_ = 8;
        for (const Field& f : fields_) recordSize_ += static_cast<long>(f.size());
    }

    // Width records: {0x302, length, field number, 3 bytes, width, a byte} after any other records.
    void readWidths(const Block& block) {
        constexpr WORD kWidth = 0x302;
        long at = block.start + 16, limit = block.start + kUnit;
        const long end = std::min(block.start + block.size, fileSize_);
        for (long steps = 0; at + 4 <= end && steps < block.size; ++steps) {
            BYTE r[10] = {};
            in.readAt(at, r);
            const Bytes rec(r);
            const WORD tag = rec.u16(0);
            if (tag == 0) return;
            if (tag != kWidth) {
                if (rec.u16(2) < 4) return;
                at += rec.u16(2);
                continue;
            }
            if (rec.u8(4) < fields_.size()) fields_[rec.u8(4)].width = rec.u8(8);
            at += 10;
            if (limit - at <= 9) {
                at = limit + 16;
                limit += kUnit;
            }
            if (at + 2 > end) return;
            BYTE next[2] = {};
            in.readAt(at, next);
            if (Bytes(next).u16(0) != kWidth) return;
        }
    }

    // The chain of data blocks; an identifier that no block carries ends it.
    void readDataBlocks(WORD id) {
        const long most = fileSize_ / kUnit + 1;
        while (id != 0 && static_cast<long>(blocks_.size()) < most) {
            const auto block = find(id, kFirstBlock);
            if (!block) return;
            Block b = *block;
            // A block holds no more records than fit between its header and its end.
            b.records = static_cast<WORD>(std::min<long>(b.records, std::max(0L, (b.size - 16) / recordSize_)));
            blocks_.push_back(b);
            id = b.next;
        }
    }

    static FieldInfo fieldInfoOf(const Field& f) {
        FieldSpec s{.name = f.name,
                    .width = f.width,
                    .storage = StorageType::Error,
                    .alignment = f.alignment == 2   ? Alignment::Centre
                                 : f.alignment == 3 ? Alignment::Right
                                                    : Alignment::Left};
        switch (f.type) {
            case FieldType::Text:
            case FieldType::LongText:
                s.storage = StorageType::CountedText;
                break;
            case FieldType::Number:
                s.storage = StorageType::Double;
                switch (f.format) {
                    case 33:
                    case 38:
                        s.details = 1;
                        break;
                    case 34:
                        s.display = DisplayType::Scientific;
                        break;
                    case 35:
                        s.display = DisplayType::Currency;
                        s.flags = 8;
                        break;
                    case 37:
                        s.flags = 8;
                        break;
                    default:
                        s.details = f.options;
                }
                break;
            case FieldType::Date: {
                s.storage = StorageType::Integer;
                s.display = DisplayType::Date;
                const bool one = f.format == '1', two = f.format == '2';
                s.details = two ? 1616 : 1672;
                s.flags = one ? 0x100 : two ? 0x200 : 0x800;
                if (f.options & 1) s.flags |= 0x200000;
                if (f.options & 2) s.flags |= one ? 0x4000 : two ? 0x2000 : 0x1000;
                if (f.options & 4) s.flags |= (one || two) ? 0x10000 : 0x8000;
                break;
            }
            case FieldType::Integer:
                s.storage = StorageType::Integer;
                break;
            default:
                break;
        }
        return fieldInfo(s);
    }

    Flow readRecord() {
        const Block& b = blocks_[saved.block];
        const DWORD position = DWORD{saved.block} | (DWORD{saved.used} << 16);
        ++saved.used;
        std::vector<BYTE> record(static_cast<std::size_t>(recordSize_));
        in.readAt(b.start + b.size - long{saved.used} * recordSize_, record);
        std::size_t at = 8;
        for (const Field& f : fields_) {
            putValue(f, Bytes(record).from(at), b);
            at += f.size();
        }
        ++saved.recordsRead;
        return out.putBreak(BreakType::Record, position);
    }

    void putValue(const Field& f, Bytes value, const Block& block) {
        switch (f.type) {
            case FieldType::Text: {
                const WORD a = value.u16(0);
                if (a <= 1) return out.putVarField({}, false);
                BYTE text[256] = {};
                const std::size_t got = in.readAt(block.start + a, text);
                const std::size_t n = got > 0 ? std::min<std::size_t>(text[0], got - 1) : 0;
                return putText(out, std::span<const BYTE>(text + 1, n));
            }
            case FieldType::Number: {
                if (value.u8(7) == 0x7F && (value.u8(6) & 0xF0) == 0xF0) return out.putField(nullptr);
                BYTE v[8];
                std::copy_n(value.first(8).bytes().begin(), std::min<std::size_t>(8, value.size()), v);
                return out.putField(v);
            }
            case FieldType::Date: {
                const LONG day = value.u16(0);
                return out.putField(day == 0 ? nullptr : &day);
            }
            case FieldType::Integer: {
                const LONG v = value.s16(0);
                return out.putField(value.u16(0) == 0x8000 ? nullptr : &v);
            }
            case FieldType::LongText:
                return putLongText(value);
        }
        out.putField(nullptr);
    }

    // A long text in place (up to 11 characters), or in a text block of its own.
    void putLongText(Bytes value) {
        const WORD a = value.u16(0);
        if (a == 1) {
            std::string text;
            for (std::size_t k = 3; k < 14 && value.u8(k) != 0; ++k) text += static_cast<char>(value.u8(k));
            return database::putText(out, text);
        }
        const auto block = find(a, long{a} * 512);
        if (!block) return out.putVarField({}, false);
        BYTE head[8] = {};
        in.readAt(block->start, head);
        std::vector<BYTE> text(static_cast<std::size_t>(
            std::clamp<long>(Bytes(head).u16(6), 0, std::max(0L, fileSize_ - block->start - 8))));
        text.resize(in.readAt(block->start + 8, text));
        if (text.empty()) return out.putVarField({}, false);
        // A piece that ends in a control character is sent one shorter.
        for (std::size_t at = 0; at < text.size(); at += kTextPiece) {
            std::size_t n = std::min(kTextPiece, text.size() - at);
            const bool more = at + n < text.size();
            if (text[at + n - 1] < 0x20) --n;
            const std::span<const BYTE> piece(text.data() + at, n);
            if (at == 0) {
                out.putVarField(piece, more);
            } else {
                out.putMoreVarField(piece, more);
            }
        }
    }

    long fileSize_ = 0;
    long recordSize_ = 8;
    std::vector<Field> fields_;
    std::vector<Block> blocks_;
};

}  // namespace
}  // namespace vistrel::database::reflex

VISTREL_FILTER(vistrel::database::reflex::ReflexFilter)
