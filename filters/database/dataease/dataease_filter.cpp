// The DataEase filter: the form file that is viewed gives the fields; the records lie in the data file of the
// same name with the extension DBM, beside it.
//
// Form file: three blocks from offset 0, each a u16 length and its bytes, the third the field definitions (16
// bytes each, at 40): u16 name offset; byte 2 type; 3 display length; 4 number kind or picture offset; 5 digits
// before the point; 6 string format or choice entry; 7 stored length; u16 at 9 the offset in the record; byte 13
// at most 4. Then a u16 length and the choice table (6-byte entries, u16 at 4 the offset of the field's choices
// in the text area), a u16 length and the names, a word not used and the text area to the end.
//
// Data file: records of (the stored lengths) + (fields / 8, rounded up) + 2 bytes; the first byte odd for a
// deleted record, above 15 at the end of the data.
//
// Quirks kept: leading blanks are dropped from texts; real numbers of kind 2 are left-aligned; dates and times
// are texts.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::database::dataease {
namespace {

using frame::Flow;
using Bytes = frame::Record<frame::ByteOrder::Little>;

constexpr DWORD kDateBase = 2154340;
constexpr long kDefinitions = 40;
constexpr std::size_t kDefinitionSize = 16;
constexpr std::size_t kNameMost = 40;
constexpr std::size_t kChoiceMost = 254;
constexpr std::size_t kValueRoom = 512;  // beyond any declared length: a display length and four

enum class FieldType : BYTE { Text = 1, NumericString = 2, Number = 3, Date = 4, Time = 5, Choice = 8 };
constexpr BYTE kLastType = 8;
constexpr BYTE kPicture = 127;

struct Field {
    FieldType type{};
    BYTE display = 0;
    BYTE kind = 0;  // numbers: 0 integer, else real; numeric strings: the picture's offset in the text area
    BYTE before = 0;
    BYTE format = 0;  // numeric strings: the layout; choices: the entry in the choice table
    BYTE stored = 0;
    WORD offset = 0;
    std::string name;
};

struct SaveData {
    long next = 0;  // in the data file
    DWORD recordsRead = 0;
};

class DataEaseFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::DataEase4X), FormatClass::Database, "DataEase 4.x"}};

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        formSize_ = in.size();
        if (formSize_ < 2) return OpenResult::Empty;
        in.skip(in.u16le());
        in.skip(in.u16le());
        const long area = in.u16le();
        const std::size_t count = static_cast<std::size_t>(area) / kDefinitionSize;
        if (!readDefinitions(count)) return OpenResult::BadFile;
        in.seek(kDefinitions + area);
        choices_ = in.tell() + 2;
        in.seek(choices_ + in.u16le());
        names_ = in.tell() + 2;
        in.seek(names_ + in.u16le());
        in.u16le();
        texts_ = in.tell();
        for (std::size_t k = 0; k < fields_.size(); ++k) fields_[k].name = textAt(names_ + nameOffsets_[k], kNameMost);
        for (const Field& f : fields_) recordSize_ += f.stored;
        recordSize_ += (static_cast<long>(fields_.size()) + 7) / 8 + 2;
        const auto dot = fileName.rfind('.');
        if (dot == std::string::npos || dot == 0) return OpenResult::MissingCompanion;
        data_ = openCompanion(fileName.substr(0, dot + 1) + "DBM");
        if (!data_) return OpenResult::MissingCompanion;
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

    void tell() {}
    void seek() {}
    void close() { data_.close(); }

    void read() {
        for (;;) {
            const auto record = nextRecord();
            if (!record) {
                out.putBreak(BreakType::EndOfFile);
                return;
            }
            if (putRecord(*record) == Flow::Stop) return;
        }
    }

private:
    bool readDefinitions(std::size_t count) {
        if (count == 0) return false;
        for (std::size_t k = 0; k < count; ++k) {
            BYTE bytes[kDefinitionSize];
            if (in.readAt(kDefinitions + static_cast<long>(k * kDefinitionSize), bytes) != sizeof bytes) return false;
            const Bytes d(bytes);
            if (d.u8(2) > kLastType || d.u8(13) > 4) return false;
            fields_.push_back(
                {static_cast<FieldType>(d.u8(2)), d.u8(3), d.u8(4), d.u8(5), d.u8(6), d.u8(7), d.u16(9), {}});
            nameOffsets_.push_back(d.u16(0));
        }
        return true;
    }

    // A text of the form file up to its NUL, at most `most` characters.
    std::string textAt(long position, std::size_t most) {
        std::vector<BYTE> bytes(most);
        bytes.resize(in.readAt(position, bytes));
        std::string text(bytes.begin(), bytes.end());
        text.resize(strnlen(text.c_str(), text.size()));
        return text;
    }

    static FieldInfo fieldInfoOf(const Field& f) {
        FieldSpec s{.name = f.name, .width = f.display, .details = f.stored};
        switch (f.type) {
            case FieldType::NumericString:
                // A picture's value carries its punctuation, up to the display length.
                s.details = f.format == 3 ? f.display + 2 : f.format == 4 ? f.display + 4 : f.display;
                break;
            case FieldType::Number: {
                const bool wide = f.stored == 8;
                s.flags = 8;
                if (f.kind == 0) {
                    s.storage = wide ? StorageType::Double : StorageType::Integer;
                    s.details = 0;
                    s.alignment = Alignment::Right;
                } else {
                    s.storage = wide ? StorageType::Double : StorageType::Single;
                    s.display = DisplayType::Fixed;
                    s.details = static_cast<WORD>(std::max(0, f.display - f.before - 1));
                    s.alignment = f.kind == 2 ? Alignment::Left : Alignment::Right;
                }
                break;
            }
            case FieldType::Date:
            case FieldType::Time:
                s.details = 8;
                break;
            case FieldType::Choice:
                s.details = f.display;
                break;
            default:
                break;
        }
        return fieldInfo(s);
    }

    // The next live record of the data file and its position, or nothing at the end of the data.
    std::optional<std::vector<BYTE>> nextRecord() {
        const long most = data_.size() / std::max(recordSize_, 1L) + 1;
        for (long k = 0; k < most; ++k) {
            std::vector<BYTE> record(static_cast<std::size_t>(recordSize_));
            if (data_.readAt(saved.next, record) != record.size() || record[0] > 15) return std::nullopt;
            if (!(record[0] & 1)) return record;
            saved.next += recordSize_;
        }
        return std::nullopt;
    }

    Flow putRecord(const std::vector<BYTE>& record) {
        const long position = saved.next;
        for (const Field& f : fields_) putValue(f, Bytes(record).from(f.offset).first(f.stored));
        saved.next += recordSize_;
        ++saved.recordsRead;
        return out.putBreak(BreakType::Record, static_cast<DWORD>(position));
    }

    void putText(const std::string& text) {
        std::vector<char> value(text.begin(), text.end());
        value.resize(std::max<std::size_t>(value.size(), kValueRoom) + 1, 0);  // the reader takes the declared length
        out.putField(value.data());
    }

    void putValue(const Field& f, Bytes value) {
        if (value.size() < f.stored) return out.putField(nullptr);  // the record does not hold it
        switch (f.type) {
            case FieldType::Text:
                return putText(trimmed(value));
            case FieldType::NumericString:
                return putNumericString(f, value);
            case FieldType::Number:
                return putNumber(f, value);
            case FieldType::Date:
            case FieldType::Time:
                return putDateOrTime(f, value);
            case FieldType::Choice:
                return putChoice(f, value);
        }
        out.putField(nullptr);
    }

    static std::string trimmed(Bytes value) {
        std::string text(value.bytes().begin(), value.bytes().end());
        text.resize(strnlen(text.c_str(), text.size()));
        text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    void putNumericString(const Field& f, Bytes value) {
        if (f.format & 0x80) return out.putField(nullptr);
        std::string text;
        std::size_t next = 0;
        bool ended = false;
        const auto take = [&] {
            const BYTE c = ended ? 0 : value.u8(next++);
            ended = ended || c == 0;
            return ended ? ' ' : static_cast<char>(c);
        };
        if (f.format == kPicture) {
            for (const char p : textAt(texts_ + f.kind, f.display)) text += p == '0' ? take() : p;
        } else if (f.format == 0) {
            for (std::size_t k = 0; k < f.display; ++k) {
                const BYTE c = value.u8(k);
                if (c == 0) return out.putField(nullptr);
                text += static_cast<char>(c);
            }
        } else if (f.format == 3 || f.format == 4) {
            const std::string punctuation = f.format == 3 ? "   -  -" : "(   )-   -";
            for (std::size_t k = 0; k < f.display; ++k)
                text += k < punctuation.size() && punctuation[k] != ' ' ? punctuation[k] : take();
        } else {
            return out.putField(nullptr);
        }
        putText(text);
    }

    void putNumber(const Field& f, Bytes value) {
        if (f.kind != 0) {
            BYTE bytes[8] = {};
            std::copy_n(value.bytes().begin(), std::min<std::size_t>(value.size(), f.stored == 8 ? 8 : 4), bytes);
            return out.putField(bytes);
        }
        LONG v = 0;
        switch (f.stored) {
            case 1:
                if (value.u8(0) == 0x80) return out.putField(nullptr);
                v = value.u8(0) < 0x80 ? LONG{value.u8(0)} : LONG{value.u8(0)} - 0x100;
                break;
            case 2:
                if (value.u16(0) == 0x8000) return out.putField(nullptr);
                v = value.s16(0);
                break;
            case 4:
                if (value.u32(0) == 0x80000000u) return out.putField(nullptr);
                v = value.s32(0);
                break;
            case 8: {
                BYTE bytes[8];
                std::copy_n(value.bytes().begin(), 8, bytes);
                return out.putField(bytes);
            }
            default:
                return out.putField(nullptr);  // no integer has that many bytes
        }
        out.putField(&v);
    }

    void putDateOrTime(const Field& f, Bytes value) {
        if (f.display != 8) return out.putField(nullptr);
        const char mark = f.type == FieldType::Date ? '/' : ':';
        std::string text;
        for (std::size_t k = 0; k < 6; ++k) {
            const BYTE c = value.u8(k);
            if (c == 0) return out.putField(nullptr);
            if (k == 2 || k == 4) text += mark;
            text += static_cast<char>(c);
        }
        putText(text);
    }

    // The chosen text among the field's choices; a number beyond them is an empty value, as a choice that was
    // taken out of the list while old records still hold it.
    void putChoice(const Field& f, Bytes value) {
        const BYTE chosen = value.u8(0);
        if (chosen == 0) return out.putField(nullptr);
        BYTE entry[6] = {};
        in.readAt(choices_ + 6 * long{f.format}, entry);
        long at = texts_ + Bytes(entry).u16(4);
        BYTE count = 0;
        in.readAt(at++, {&count, 1});
        if (chosen > count) return out.putField(nullptr);
        std::string text;
        for (unsigned k = 1; k <= chosen; ++k) {  // as many as 255 choices
            text = textAt(at, kChoiceMost);
            at += static_cast<long>(text.size()) + 1;
        }
        putText(text);
    }

    long formSize_ = 0;
    long choices_ = 0, names_ = 0, texts_ = 0;
    long recordSize_ = 0;
    std::vector<Field> fields_;
    std::vector<WORD> nameOffsets_;
    frame::Companion data_;
};

}  // namespace
}  // namespace vistrel::database::dataease

VISTREL_FILTER(vistrel::database::dataease::DataEaseFilter)
