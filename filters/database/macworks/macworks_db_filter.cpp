// The Mac Works database filter: the fields of a Works 2.0 database of the Macintosh and its records, texts in
// the Macintosh character set, numbers as 10-byte extended reals stored most significant byte first.
//
// Offsets count from 128 when the file starts with a MacBinary header (any of its first three bytes not 0):
//
//     32   u16be  field count n              34  u16be  record count
//     46   per field and one more: u16be position (the next one gives the field's width), u16be value slot + 1
//     784  u16be  non-zero when a block stands before the name block
//     786  per value slot: the four format bytes of the field stored there
//     1420 the name area: names by slot, each a length byte and its characters; the records follow
//
// A record: a u16be byte count, then values in slot order: a length byte below 250 and that many bytes, 254 and
// a count m for m empty values, any other byte of 250 or more for the end of the values.
//
// Quirks kept: fields are listed in the order the file gives them; the header is not tested.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::database::macworks {
namespace {

using frame::Flow;
using Bytes = frame::Record<frame::ByteOrder::Big>;

constexpr DWORD kDateBase = 2416481;  // day 0 is 1 January 1904
constexpr long kMacBinaryHeader = 128;
constexpr long kNameArea = 1420;
constexpr BYTE kEmptyRun = 254;
constexpr BYTE kFirstMark = 250;
constexpr std::size_t kRealSize = 10;

struct SaveData {
    long position = 0;  // at a record's byte count
    WORD recordsRead = 0;
};

struct Field {
    long position = 0;
    long width = 0;
    WORD slot = 0;
    BYTE format[4] = {};
    std::string name;
    bool isText() const { return (format[0] & 0xC0) == 0; }
};

struct NumberDisplay {
    DisplayType display;
    DWORD flags;
    std::optional<WORD> details;  // none: the field's decimal places
};

NumberDisplay numberDisplay(const Field& f) {
    const bool refined = f.format[3] & 0x40;
    switch (f.format[1] & 7) {
        case 1:
            return {DisplayType::Currency, 0, {}};
        case 2:
            return {DisplayType::Percent, 0, {}};
        case 3:
            return {DisplayType::Fixed, 0, {}};
        case 4:
            return {DisplayType::Scientific, 0, {}};
        case 5:
            return {DisplayType::Date, refined ? 0xA14100u : 0x214100u, refined ? WORD{2257} : WORD{1672}};
        case 6: {
            const DWORD low = (f.format[3] & 0x20) ? 0xA800 : 0x9800;
            return {DisplayType::Date, low | (refined ? 0x600000u : 0x200000u), refined ? WORD{2257} : WORD{1672}};
        }
        case 7:
            return {DisplayType::Time, 0xA0000, WORD{4096}};
        default:
            return {DisplayType::General, 0, {}};
    }
}

class MacWorksDbFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MacWorks20DB), FormatClass::Database, "Mac Works 2.0 (DB)"}};

    OpenResult open(FormatId) {
        charSet = CharSet::Macintosh;
        const BYTE first[3] = {in.u8(), in.u8(), in.u8()};
        base_ = (first[0] | first[1] | first[2]) ? kMacBinaryHeader : 0;
        fileSize_ = in.size();
        in.seek(base_ + 32);
        const WORD count = in.u16be();
        records_ = in.u16be();
        in.seek(base_ + 46);
        std::vector<std::pair<long, WORD>> entries;
        for (long k = 0; k <= count; ++k) {
            const long position = in.u16be();
            entries.emplace_back(position, static_cast<WORD>(in.u16be() - 1));
        }
        in.seek(base_ + 784);
        blockBeforeNames_ = in.u16be() != 0;
        for (WORD k = 0; k < count; ++k) {
            Field f;
            f.position = entries[k].first;
            f.width = std::max(0L, (entries[k + 1].first - f.position) * 20 + 143) / 144;
            f.slot = entries[k].second;
            in.readAt(base_ + 786 + 4 * long{f.slot}, f.format);
            fields_.push_back(f);
        }
        saved = {};
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Fields);
        readNames();
        out.setDateBase(kDateBase, 0);
        out.startFieldInfo();
        for (const Field& f : fields_) out.putFieldInfo(fieldInfoOf(f));
        out.endFieldInfo();
        in.seek(saved.position);
    }

    void read() {
        while (saved.recordsRead < records_ && saved.position + 2 <= fileSize_) {
            if (readRecord() == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    // The name area: its length, after any block that stands before it and any one-byte fillers.
    void readNames() {
        in.seek(base_ + kNameArea);
        long length = in.u16be();
        if (blockBeforeNames_) {
            in.skip(length);
            length = in.u16be();
        }
        while (length == 1) {
            in.skip(1);
            length = in.u16be();
        }
        const long start = in.tell();
        std::vector<BYTE> block(static_cast<std::size_t>(std::clamp(length, 0L, std::max(0L, fileSize_ - start))));
        in.read(block);
        std::vector<std::string> names;
        for (std::size_t at = 0; at < block.size() && block[at] < kFirstMark;) {
            const std::size_t n = std::min<std::size_t>(block[at], block.size() - at - 1);
            names.emplace_back(block.begin() + static_cast<long>(at + 1),
                               block.begin() + static_cast<long>(at + 1 + n));
            at += 1 + n;
        }
        for (Field& f : fields_) f.name = f.slot < names.size() ? names[f.slot] : std::string();
        saved.position = start + static_cast<long>(block.size());
        saved.recordsRead = 0;
    }

    static FieldInfo fieldInfoOf(const Field& f) {
        FieldSpec s{
            .name = f.name, .width = static_cast<DWORD>(f.width), .details = static_cast<WORD>(f.format[0] & 0x0F)};
        if (f.isText()) {
            s.storage = StorageType::CountedText;
        } else {
            const NumberDisplay d = numberDisplay(f);
            s.storage = StorageType::Extended;
            s.display = d.display;
            s.flags = d.flags | ((f.format[0] & 0x10) ? 0x8 : 0);
            if (d.details) s.details = *d.details;
        }
        const int code = f.format[1] >> 6;
        const bool left = f.isText() || s.display == DisplayType::Date || s.display == DisplayType::Time;
        s.alignment = code == 0   ? Alignment::Left
                      : code == 1 ? Alignment::Right
                      : code == 2 ? Alignment::Centre
                      : left      ? Alignment::Left
                                  : Alignment::Right;
        return fieldInfo(s);
    }

    // The values of the record by slot: every slot empty, then those the record holds filled in.
    std::vector<std::optional<std::vector<BYTE>>> valuesBySlot(Bytes record) const {
        std::vector<std::optional<std::vector<BYTE>>> values;
        std::size_t at = 0, slot = 0;
        const auto grow = [&](std::size_t to) {
            if (values.size() < to) values.resize(to);
        };
        while (at < record.size()) {
            const BYTE length = record.u8(at++);
            if (length == kEmptyRun) {
                slot += record.u8(at++);
                continue;
            }
            if (length >= kFirstMark) break;
            const auto bytes = record.from(at).first(length).bytes();
            grow(slot + 1);
            values[slot++] = std::vector<BYTE>(bytes.begin(), bytes.end());
            at += length;
        }
        return values;
    }

    Flow readRecord() {
        const long position = saved.position;
        in.seek(position);
        const long count = in.u16be();
        std::vector<BYTE> record(static_cast<std::size_t>(std::min(count, fileSize_ - position - 2)));
        in.read(record);
        const auto values = valuesBySlot(Bytes(record));
        for (const Field& f : fields_) {
            const auto& value = f.slot < values.size() ? values[f.slot] : std::nullopt;
            putValue(f, value);
        }
        saved.position = position + 2 + static_cast<long>(record.size());
        ++saved.recordsRead;  // before the break, where the reader takes the position
        in.seek(saved.position);
        return out.putBreak(BreakType::Record, static_cast<DWORD>(position));
    }

    void putValue(const Field& f, const std::optional<std::vector<BYTE>>& value) {
        if (f.isText()) {
            if (!value || value->empty()) return out.putVarField({}, false);
            return putText(out, *value);
        }
        if (!value || value->size() != kRealSize) return out.putField(nullptr);
        BYTE real[kRealSize];
        std::reverse_copy(value->begin(), value->end(), real);
        out.putField(real);
    }

    long base_ = 0;
    long fileSize_ = 0;
    WORD records_ = 0;
    bool blockBeforeNames_ = false;
    std::vector<Field> fields_;
};

}  // namespace
}  // namespace vistrel::database::macworks

VISTREL_FILTER(vistrel::database::macworks::MacWorksDbFilter)
