// The Q&A database filter: the field specifications, names and settings from their blocks, then one record
// block after another, every value as text in the file's own settings.
//
// Field specification entry (30 or 32 bytes): bytes 2 and 4 of 0x40 and 1 for a field without a name; byte 3
// the class in its high nibble (1 typed, 2 fixed text, others text); byte 27 the format (bits 5-6 alignment,
// bits 0-4 the style). Record block: u16 at 12 the first value's offset, from 14 a u16 end offset per field,
// both from the block's byte 11.
//
// Quirks kept: decimals are cut, not rounded; a byte FF and its follower show as two blanks (in the first piece
// of a long text only); a file without a record block is empty.
#include <algorithm>
#include <string>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/database/qanda/blocks.h"
#include "filters/database/qanda/value_text.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::database::qanda {
namespace {

using frame::Flow;
using Bytes = frame::Record<frame::ByteOrder::Little>;

// Opening finds the blocks by type, from the start of the chain for each kind, and builds the
// field list, the settings and the first record position. The order matters: the entry width read
// from the layout block sets the stride of the specifications and the form of the names, and the
// names are assigned to fields already read. Reading then walks the record blocks, cuts each one
// into values by its offset table and formats them by field kind. The saved state carries the next
// record position between calls, while fields and settings stay in the filter.
constexpr BYTE kLayoutBlock = 8, kSpecBlock = 7, kNamesBlock = 25, kNameListBlock = 2, kRecordBlock = 1;
constexpr WORD kSettingsBlock = 0x104;
// The declared size of the fields that are not plain text; putValue cuts their shown text to this
// length.
constexpr std::size_t kFixedText = 20;
// The bytes that must be there for an entry to be taken, in both variants. The step between
// entries is entrySize().
constexpr std::size_t kEntryMost = 30;

enum class Kind : BYTE { Text = 1, FixedText = 3, Number = 4, Money = 5, Date = 6, Time = 7 };

struct Field {
    Kind kind = Kind::Text;
    Alignment alignment = Alignment::Left;
    int decimals = 0;
    bool grouped = false;
    bool named = true;
    std::string name;
};

struct SaveData {
    long position = 0;    // the stream position, for the common tell and seek
    long nextRecord = 0;  // the next record block; 0 when none is left
};

// Byte 3 of 0x10 with byte 27 of 0x51 is a typed field of style 17, so a grouped number with 2
// decimals; bits 5-6 hold 2, so it is aligned right.
Field fieldOf(Bytes entry) {
    Field f;
    f.named = !(entry.u8(2) == 0x40 && entry.u8(4) == 1);
    const int kind = entry.u8(3) >> 4;
    const BYTE format = entry.u8(27);
    if (kind == 2) f.kind = Kind::FixedText;
    if (kind == 1) {
        f.alignment = Alignment::Right;
        const int style = format & 0x1F;
        // Style 24 is tested first, and the mask 0x19 after it takes 25, 27, 29 and 31. The even
        // styles 26, 28 and 30 lack bit 0 and so reach the money case.
        if (style == 24) {
            f.kind = Kind::Date;
        } else if ((style & 0x19) == 0x19) {
            f.kind = Kind::Time;
        } else if (style >= 15 && style <= 22) {
            // The assignment replaces the whole field, so the alignment and the named mark found
            // above have to be passed along. Styles 15 to 22 give 0 to 7 decimals.
            f = {Kind::Number, f.alignment, style - 15, true, f.named, {}};
        } else if (style == 23 || style == 26 || style == 28 || style == 30) {
            f = {Kind::Money, f.alignment, 0, true, f.named, {}};
        } else if (style == 13 || style == 14) {
            f.kind = Kind::Money;
        } else {
            // Styles 0 to 3 would ask for fewer than no decimals: they show none, as style 4.
            f.kind = Kind::Number;
            // Only styles 0 to 12 get here. Style 5 keeps the decimals as stored, 6 shows one and
            // 12 shows seven.
            f.decimals = style == 5 ? kAllDecimals : std::max(0, style - 5);
        }
    }
    // Explicit alignment bits override the default set above. With 0 a typed field stays right and
    // a text field left.
    switch ((format >> 5) & 3) {
        case 1:
            f.alignment = Alignment::Left;
            break;
        case 2:
            f.alignment = Alignment::Right;
            break;
        case 3:
            f.alignment = Alignment::Centre;
            break;
        default:
            break;
    }
    return f;
}

class QandaDbFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::QAndADatabase), FormatClass::Database, "Q&A Database"}};

    // A missing layout, specification or record block makes the file empty, and so do missing name
    // lists in the 30-byte variant. A missing settings block does not: the defaults of Settings
    // then apply.
    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        const auto layout = find([](frame::Input&, const Block& b) { return b.low == kLayoutBlock; });
        if (!layout) return OpenResult::Empty;
        wideEntries_ = byteAt(layout->start + 46) == 4;
        if (!readFields()) return OpenResult::Empty;
        readSettings();
        if (!readNames()) return OpenResult::Empty;
        const auto first = find([](frame::Input&, const Block& b) { return b.low == kRecordBlock; });
        if (!first) return OpenResult::Empty;
        saved = {};
        saved.nextRecord = first->start;
        saved.position = first->start;
        return OpenResult::Ok;
    }

    // Runs on the fields that readNames left, so the descriptions match the values readRecord
    // puts, one for one and in the same order.
    void section() {
        out.putSectionType(SectionType::Fields);
        out.startFieldInfo();
        for (const Field& f : fields_) {
            const bool text = f.kind == Kind::Text;
            out.putFieldInfo(fieldInfo({.name = f.name,
                                        .width = 15,
                                        .storage = text ? StorageType::CountedText : StorageType::FixedText,
                                        .details = text ? WORD{0} : static_cast<WORD>(kFixedText),
                                        .alignment = f.alignment}));
        }
        out.endFieldInfo();
    }

    // On Stop the next record is already stored in the saved state, so a later call goes on behind
    // the record just written. The end-of-file break comes only once no record is left.
    void read() {
        while (saved.nextRecord > 0) {
            if (readRecord() == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    std::optional<Block> find(const std::function<bool(frame::Input&, const Block&)>& test) {
        return findBlock(in, kFirstBlock, test);
    }

    // Gives 0 when nothing can be read at the offset.
    BYTE byteAt(long offset) {
        BYTE b = 0;
        in.readAt(offset, {&b, 1});
        return b;
    }

    // The count is clamped to what the file holds behind the offset, so a wrong length in a block
    // cannot ask for a huge buffer. A negative count or an offset past the end gives no bytes, and
    // a short read shortens the result.
    std::vector<BYTE> bytesAt(long offset, long count) {
        const long n = std::clamp(count, 0L, std::max(0L, in.size() - offset));
        std::vector<BYTE> bytes(static_cast<std::size_t>(n));
        const std::size_t got = in.readAt(offset, bytes);
        bytes.erase(bytes.begin() + static_cast<long>(std::min(got, bytes.size())), bytes.end());
        return bytes;
    }

    std::size_t entrySize() const { return wideEntries_ ? 32 : 30; }

    // Every whole entry of the field specification block.
    bool readFields() {
        const auto spec = find([](frame::Input&, const Block& b) { return b.low == kSpecBlock && b.high <= 5; });
        if (!spec) return false;
        const std::vector<BYTE> data = bytesAt(spec->start, spec->used);
        // Entries start behind the 11-byte block head. A used length of 71 gives two 30-byte
        // entries, at 11 and 41. With 32-byte entries the second stands at 43 and needs 73 bytes,
        // so only one is taken.
        for (std::size_t at = 11; at + kEntryMost <= data.size(); at += entrySize())
            fields_.push_back(fieldOf(Bytes(data).from(at)));
        return true;
    }

    void readSettings() {
        const auto block = find([](frame::Input&, const Block& b) { return b.type() == kSettingsBlock; });
        if (!block) return;
        // 63 bytes reach just to the date style, the last setting, at offset 62.
        const std::vector<BYTE> b = bytesAt(block->start, 63);
        const Bytes r(b);
        settings_.currency = static_cast<char>(r.u8(51));
        settings_.currencyPlace = r.u8(57);
        settings_.currencyBlank = r.u8(58) == 1;
        // Stored one higher than the number shown: 3 means 2 decimals, and both 0 and 1 mean none.
        settings_.moneyDecimals = std::max(0, int{r.u8(59)} - 1);
        settings_.decimalComma = r.u8(60) == 2;
        settings_.timeStyle = r.u8(61);
        settings_.dateStyle = r.u8(62);
    }

    bool readNames() { return wideEntries_ ? readNameTable() : readNameLists(); }

    // The names of the 32-byte variant: a table of offsets, one per field and one more.
    bool readNameTable() {
        const auto block = find([](frame::Input&, const Block& b) { return b.low == kNamesBlock; });
        // Without the block the fields stay but have no names, unlike the name lists, where a
        // missing block ends the opening.
        if (!block) return true;
        const std::vector<BYTE> data = bytesAt(block->start, block->used);
        const Bytes r(data);
        for (std::size_t k = 0; k < fields_.size(); ++k) {
            // Offsets count from the block's byte 11, and a name ends where the next one starts.
            // Offsets 20 and 24 give the four bytes from 31 to 34. An unnamed field still has its
            // place in the table, so k goes on over it.
            const std::size_t from = 11u + r.u16(12 + 2 * k), to = 11u + r.u16(14 + 2 * k);
            if (!fields_[k].named || to <= from) continue;
            const auto name = r.from(from).first(to - from).bytes();
            fields_[k].name.assign(name.begin(), name.end());
        }
        return true;
    }

    // The names of the 30-byte variant: each after the bytes 1, 0, 250, a length byte and 6 bytes, in name
    // blocks that follow one another. Fields beyond the names found are not described.
    bool readNameLists() {
        const auto isList = [](frame::Input& input, const Block& b) {
            BYTE marks[2] = {};
            input.readAt(b.start + 14, marks);
            return b.low == kNameListBlock && b.high >= 8 && (marks[0] == '2' || marks[1] == '0');
        };
        auto block = find(isList);
        if (!block) return false;
        std::vector<BYTE> names;
        // The pieces are joined before the search, so a name or its mark may run across two
        // blocks. The walk ends at the first block of another type. The marks that isList checks
        // are asked of the first block only.
        for (long walked = 0; block && walked < in.size(); ++walked) {
            BYTE word[2] = {};
            in.readAt(block->start + 6, word);
            const long length = Bytes(word).u16(0);
            const std::vector<BYTE> part = bytesAt(block->start + 8, length);
            names.insert(names.end(), part.begin(), part.end());
            block = block->next ? blockAt(in, block->next) : std::nullopt;
            if (block && !(block->low == kNameListBlock && block->high >= 8)) block.reset();
        }
        // The search goes on from the end of the last name, so bytes inside a name are not taken
        // for a mark. Fields without a name use up no entry but still count as described.
        std::size_t at = 0, described = 0;
        for (Field& f : fields_) {
            if (f.named) {
                const BYTE mark[3] = {1, 0, 250};
                const auto found = std::search(names.begin() + static_cast<long>(at), names.end(), mark, mark + 3);
                if (found == names.end()) break;
                at = static_cast<std::size_t>(found - names.begin()) + 3;
                const std::size_t n = at < names.size() ? names[at] : 0;
                // Steps over the length byte and the 6 bytes after it: a mark at 100 has its
                // length at 103 and its name from 110. The limits keep a length that is too large
                // within the collected bytes.
                at = std::min(names.size(), at + 7);
                const std::size_t take = std::min(n, names.size() - at);
                f.name.assign(names.begin() + static_cast<long>(at), names.begin() + static_cast<long>(at + take));
                at += take;
            }
            ++described;
        }
        // Drops the first named field without an entry and the fields after it, from the
        // description and from the records alike.
        fields_.resize(described);
        return true;
    }

    Flow readRecord() {
        const long position = saved.nextRecord;
        const auto block = blockAt(in, position);
        if (!block) {
            // An unreadable block ends the loop in read(), which then still puts the end-of-file
            // break.
            saved.nextRecord = 0;
            return Flow::Continue;
        }
        const std::vector<BYTE> data = bytesAt(position, std::max(block->used, 0L));
        const Bytes r(data);
        // The end of one value is the start of the next, so only the first start is read on its
        // own. Words of 10 at 12 and 15 at 14 give the first field the five bytes from 21 to 25.
        std::size_t start = 11u + r.u16(12);
        for (std::size_t k = 0; k < fields_.size(); ++k) {
            const std::size_t end = 11u + r.u16(14 + 2 * k);
            // An end before the start or beyond the data gives an empty value. The field is still
            // put, so the later values stay in their columns.
            const auto value =
                end > start && end <= data.size() ? r.from(start).first(end - start).bytes() : std::span<const BYTE>{};
            putValue(fields_[k], value);
            start = end;
        }
        const auto next = block->next ? findBlock(in, block->next,
                                                  [](frame::Input&, const Block& b) { return b.low == kRecordBlock; })
                                      : std::nullopt;
        // Set before the record break, since the break may stop the reading and the next call has
        // to begin at the following record.
        saved.nextRecord = next ? next->start : 0;
        in.seek(saved.nextRecord > 0 ? saved.nextRecord : position);
        return out.putBreak(BreakType::Record, static_cast<DWORD>(position));
    }

    // FF and the byte after it show as two blanks.
    static std::string blanked(std::span<const BYTE> bytes) {
        // The byte after FF is skipped as well as blanked, so FF FF 41 becomes two blanks and an
        // A. An FF in last place gives one blank.
        std::string text(bytes.begin(), bytes.end());
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (static_cast<BYTE>(text[k]) == 0xFF) {
                text[k] = ' ';
                if (k + 1 < text.size()) text[++k] = ' ';
            }
        }
        return text;
    }

    void putValue(const Field& f, std::span<const BYTE> value) {
        if (f.kind == Kind::Text) {
            // Blanking keeps the length, so the size of the first piece is also the place in the
            // value where the untouched rest begins. An FF that ends the piece leaves its follower
            // as stored.
            std::string first = blanked(value.first(std::min(value.size(), kTextPiece)));
            std::vector<BYTE> text(first.begin(), first.end());
            text.insert(text.end(), value.begin() + static_cast<long>(text.size()), value.end());
            return putText(out, text);
        }
        // Only the other kinds put a null field for an empty value; an empty text has already gone
        // through putText.
        if (value.empty()) return out.putField(nullptr);
        const std::string stored(value.begin(), value.end());
        std::string shown;
        switch (f.kind) {
            case Kind::Number:
                shown = numberText(stored, f.decimals, f.grouped, settings_);
                break;
            case Kind::Money:
                shown = moneyText(stored, f.grouped, settings_);
                break;
            case Kind::Date:
                shown = dateText(stored, settings_);
                break;
            case Kind::Time:
                shown = timeText(stored, settings_);
                break;
            default:
                shown = blanked(value);
        }
        // One byte longer than the longest text and filled with zeros, so a text cut at 20
        // characters still ends in a 0.
        char fixed[kFixedText + 1] = {};
        std::copy_n(shown.begin(), std::min(shown.size(), kFixedText), fixed);
        out.putField(fixed);
    }

    // Set in open() before the entries and names are read, as both depend on it.
    bool wideEntries_ = false;
    std::vector<Field> fields_;
    Settings settings_;
};

}  // namespace
}  // namespace vistrel::database::qanda

VISTREL_FILTER(vistrel::database::qanda::QandaDbFilter)
