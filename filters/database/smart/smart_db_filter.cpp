// The Smart database filter: one field section, its records chained by their lengths.
//
//     2064  u16  record count          2068  s16  position of the first record
//     2080  u16  field count           2082  u8   non-zero: each value takes exactly its field's length
//     2104 + 28k  field k: u16 length, byte 4 the type, the name from byte 5, ended by a 0
//
// A record: a flag byte (0x80 or 0x40: passed over), an s16 length L (the next record starts L bytes after these
// three bytes), a status byte per field (9 or 3: empty), then the values in field order.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::database::smart {
namespace {

using frame::Flow;

constexpr DWORD kDateBase = 2415020;  // day 0 is 31 December 1899
constexpr long kHeader = 2064;
constexpr long kDescriptors = 2104;
constexpr long kDescriptorSize = 28;
constexpr std::size_t kNameMost = 22;
constexpr std::size_t kTextMost = 1023;
constexpr std::size_t kRealSize = 8;

enum class FieldType : BYTE { Text = 1, LongText = 2, Number = 3, Money = 4, Date = 5, Time = 6 };

struct Field {
    WORD length = 0;
    FieldType type{};
    std::string name;
    bool isText() const { return type == FieldType::Text || type == FieldType::LongText; }
    bool isNumber() const { return type >= FieldType::Number && type <= FieldType::Time; }
};

struct SaveData {
    long position = 0;  // the stream position, for the common tell and seek
    long current = 0;   // the current record, after its three header bytes
    long next = 0;      // the record after it
    WORD recordsRead = 0;
    bool ended = false;  // no live record is left
};

bool passedOver(BYTE flag) {
    return flag == 0x80 || flag == 0x40;
}

class SmartDbFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::SmartDataBase), FormatClass::Database, "Smart DataBase"}};

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        fileSize_ = in.size();
        in.seek(kHeader);
        records_ = in.u16le();
        in.skip(2);
        const long first = in.s16le();
        in.seek(kHeader + 16);
        const WORD count = in.u16le();
        fixedLayout_ = in.u8() != 0;
        if (first < 0 || first >= fileSize_) return OpenResult::Empty;
        readFields(count);
        saved = {};
        findLive(first);
        saved.position = saved.current;
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Fields);
        out.startFieldInfo();
        for (const Field& f : fields_) out.putFieldInfo(fieldInfoOf(f));
        out.endFieldInfo();
        out.setDateBase(kDateBase, 0);
        in.seek(saved.current);
    }

    void read() {
        while (!saved.ended && saved.recordsRead < records_) {
            if (readRecord() == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    // The descriptors the file holds whole.
    void readFields(WORD count) {
        for (WORD k = 0; k < count; ++k) {
            BYTE bytes[kDescriptorSize] = {};
            if (in.readAt(kDescriptors + kDescriptorSize * k, bytes) != sizeof bytes) break;
            const frame::Record<frame::ByteOrder::Little> d(bytes);
            Field f;
            f.length = d.u16(0);
            f.type = static_cast<FieldType>(d.u8(4));
            for (std::size_t c = 5; c < sizeof bytes && bytes[c] != 0 && f.name.size() < kNameMost; ++c)
                f.name += static_cast<char>(bytes[c]);
            fields_.push_back(f);
            longest_ = std::max<std::size_t>(longest_, f.length);
        }
        text_.assign(std::min(longest_, kTextMost) + 1, 0);
    }

    static FieldInfo fieldInfoOf(const Field& f) {
        FieldSpec s{.name = f.name,
                    .width = f.length,
                    .storage = StorageType::Double,
                    .details = 2,
                    .alignment = Alignment::Right};
        switch (f.type) {
            case FieldType::Text:
            case FieldType::LongText:
                if (f.type == FieldType::LongText) s.width = std::min<DWORD>(s.width, 73);
                s.storage = StorageType::FixedText;
                s.details = static_cast<WORD>(std::min<std::size_t>(f.length, kTextMost));
                s.alignment = Alignment::Left;
                break;
            case FieldType::Number:
            case FieldType::Money:
                break;
            case FieldType::Date:
                s.width = std::max<DWORD>(s.width, 10);
                s.display = DisplayType::Date;
                s.flags = 0x20C100;
                s.details = 1672;
                break;
            case FieldType::Time:
                s.width = std::max<DWORD>(s.width, 8);
                s.display = DisplayType::Time;
                s.flags = 0x40000;
                s.details = 4096;
                break;
            default:
                s.storage = StorageType::Integer;
                s.details = 0;
                s.alignment = Alignment::Left;
        }
        return fieldInfo(s);
    }

    // Makes the first record from `at` on that is not passed over the current one. The chain ends at the end of
    // the file and at a length that does not lead forward.
    void findLive(long at) {
        for (;;) {
            if (at < 0 || at + 3 > fileSize_) {
                saved.ended = true;
                return;
            }
            in.seek(at);
            const BYTE flag = in.u8();
            const long next = at + 3 + in.s16le();
            if (!passedOver(flag)) {
                saved.current = at + 3;
                saved.next = next;
                return;
            }
            if (next <= at) {
                saved.ended = true;
                return;
            }
            at = next;
        }
    }

    Flow readRecord() {
        const long position = saved.current;
        in.seek(position);
        std::vector<bool> empty;
        for (std::size_t k = 0; k < fields_.size(); ++k) {
            const int status = in.get();
            empty.push_back(status == 9 || status == 3);
        }
        const long values = in.tell();
        long offset = 0;
        for (std::size_t k = 0; k < fields_.size(); ++k) {
            putValue(fields_[k], empty[k]);
            offset += fields_[k].length;
            if (fixedLayout_) in.seek(values + offset);
        }
        if (saved.next <= position - 3) {
            saved.ended = true;  // a length that names this record or an earlier one
        } else {
            findLive(saved.next);
        }
        ++saved.recordsRead;
        in.seek(saved.current);
        return out.putBreak(BreakType::Record, static_cast<DWORD>(position));
    }

    void putValue(const Field& f, bool empty) {
        if (f.isText()) {
            if (empty || f.length == 0) {
                if (empty && !fixedLayout_) in.skip(1);
                return out.putField(nullptr);
            }
            return putText(f);
        }
        if (!f.isNumber()) return out.putField(nullptr);
        if (empty) {
            if (!fixedLayout_) in.skip(f.length);
            return out.putField(nullptr);
        }
        BYTE real[kRealSize] = {};
        in.read(real);
        out.putField(real);
    }

    // A text ends at its length or at a 0 byte; one that fills its length is followed by a 0 where the values
    // follow one another.
    void putText(const Field& f) {
        std::fill(text_.begin(), text_.end(), BYTE{0});
        std::size_t n = 0;
        for (; n < f.length; ++n) {
            const int b = in.get();
            if (b <= 0) break;
            if (n < kTextMost) text_[n] = b == '~' ? ' ' : static_cast<BYTE>(b);
        }
        if (n == f.length && !fixedLayout_) in.skip(1);
        out.putField(text_[0] ? text_.data() : nullptr);
    }

    long fileSize_ = 0;
    WORD records_ = 0;
    bool fixedLayout_ = false;
    std::vector<Field> fields_;
    std::size_t longest_ = 0;
    std::vector<BYTE> text_;
};

}  // namespace
}  // namespace vistrel::database::smart

VISTREL_FILTER(vistrel::database::smart::SmartDbFilter)
