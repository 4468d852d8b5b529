// The First Choice database filter: the form's labels name the fields, each record item holds their values, all
// of them text.
//
// Header: u16 at 0 the form's first block; u16 at 2 the last block (layout 3) or the first record block (older
// layout); u16 at 6 the record count; 0x0C and "GERBILDB" at 8; '3' at 17 for layout 3, whose field count is
// the u16 at 22 and whose settings item starts at the block of the u16 at 32 (0xFFFF: none).
//
// Quirks kept: a record count of 0 is an empty file.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/database/firstchoice/item_stream.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::database::firstchoice {
namespace {

using frame::Flow;
using Bytes = frame::Record<frame::ByteOrder::Little>;

constexpr DWORD kDateBase = 2415020;
constexpr BYTE kRecord = 0x81, kForm = 0x82, kSettings = 0x83;
constexpr WORD kFirstItemBlock = 8;
constexpr std::size_t kWidths = 256;
constexpr BYTE kDefaultWidth = 10;
constexpr std::size_t kNameMost = 39;
constexpr std::size_t kValueMost = 1024;

struct SaveData {
    long position = 0;  // the first block of the next record, times 128; 0 when none is left
    WORD recordsRead = 0;
};

class FirstChoiceDbFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::FirstChoiceDB), FormatClass::Database, "First Choice (Database)"}};

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        BYTE h[34] = {};
        if (in.readAt(0, h) < 18) return OpenResult::Empty;
        const Bytes header(h);
        records_ = header.u16(6);
        if (records_ == 0) return OpenResult::Empty;
        if (h[8] != 0x0C || std::memcmp(h + 9, "GERBILDB", 8) != 0) return OpenResult::BadFile;
        layout_ = h[17] == '3' ? Layout::Three : Layout::Older;
        formFirst_ = header.u16(0);
        widths_.fill(kDefaultWidth);
        OpenResult checked = OpenResult::Ok;
        if (layout_ == Layout::Three) {
            fieldCount_ = header.u16(22);
            settingsFirst_ = header.u16(32);
            lastBlock_ = header.u16(2);
            checked = checkLayoutThree();
        } else {
            firstRecord_ = header.u16(2);
            checked = checkOlderLayout();
        }
        if (checked != OpenResult::Ok) return checked;
        if (settingsFirst_ != kNoBlock) {
            readWidths();
        } else {
            measureFirstRecord();
        }
        saved = {long{firstRecord_} * kBlockSize, 0};
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Fields);
        out.setDateBase(kDateBase, 1);
        out.startFieldInfo();
        putLabels();
        out.endFieldInfo();
    }

    // The save data name the next record's block, which is all a step needs.
    void tell() {}
    void seek() {}

    void read() {
        while (saved.recordsRead < records_ && saved.position > 0) {
            if (readRecord() == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    bool reachable(WORD block) const { return long{block} * kBlockSize + kBlockSize - 1 < in.size(); }

    BYTE firstByteOf(WORD block) {
        BYTE b = 0;
        in.readAt(long{block} * kBlockSize, {&b, 1});
        return b;
    }

    WORD countOf(WORD block) {
        BYTE b[4] = {};
        in.readAt(long{block} * kBlockSize, b);
        return Bytes(b).u16(2);
    }

    OpenResult checkLayoutThree() {
        if (!reachable(formFirst_) || !reachable(lastBlock_) ||
            (settingsFirst_ != kNoBlock && !reachable(settingsFirst_)))
            return OpenResult::Empty;
        bool haveForm = false;
        WORD records = 0, inItem = 0;
        BYTE type = 0;
        for (WORD b = kFirstItemBlock; b <= lastBlock_ && b >= kFirstItemBlock; ++b) {
            const BYTE first = firstByteOf(b);
            if (inItem > 0) {
                if (first != (type & 0x7F)) return OpenResult::BadFile;
                --inItem;
                continue;
            }
            type = first;
            const WORD count = countOf(b);
            if (count == 0) return OpenResult::BadFile;
            inItem = static_cast<WORD>(count - 1);
            if (type == kForm) {
                if (b != formFirst_) return OpenResult::BadFile;
                haveForm = true;
                formLast_ = static_cast<WORD>(b + count - 1);
            } else if (type == kSettings) {
                if (b != settingsFirst_) return OpenResult::BadFile;
            } else if (type == kRecord) {
                if (records++ == 0) firstRecord_ = b;
            } else {
                return OpenResult::BadFile;
            }
            if (b == 0xFFFF) break;
        }
        if (!haveForm || inItem > 0 || records != records_) return OpenResult::BadFile;
        return OpenResult::Ok;
    }

    // The form chain, each record's chain and the chain of record starts: every block reachable, none met twice.
    OpenResult checkOlderLayout() {
        if (formFirst_ == kNoBlock) return OpenResult::Empty;
        std::set<WORD> seen;
        const auto walk = [&](WORD from, WORD& highest) {
            for (WORD b = from; b != kNoBlock; b = linkOf(b, 0)) {
                if (!reachable(b) || !seen.insert(b).second) return false;
                highest = std::max(highest, b);
            }
            return true;
        };
        WORD highest = 0;
        if (!walk(formFirst_, highest)) return OpenResult::BadFile;
        formLast_ = highest;
        std::set<WORD> starts;
        for (WORD r = firstRecord_; r != kNoBlock; r = linkOf(r, 2)) {
            if (!reachable(r) || !starts.insert(r).second) return OpenResult::BadFile;
            seen.erase(r);
            if (!walk(r, highest)) return OpenResult::BadFile;
        }
        lastBlock_ = highest;
        return OpenResult::Ok;
    }

    WORD linkOf(WORD block, std::size_t at) {
        BYTE b[4] = {};
        in.readAt(long{block} * kBlockSize, b);
        return Bytes(b).u16(at);
    }

    ItemStream item(WORD first, std::size_t from, WORD last) { return ItemStream(in, layout_, first, from, last); }

    // Widths from the settings item: in each field's run, the digits after the first 'w'.
    void readWidths() {
        ItemStream s = item(settingsFirst_, 4, static_cast<WORD>(settingsFirst_ + countOf(settingsFirst_) - 1));
        for (std::size_t j = 0; j < fieldCount_ && j < kWidths; ++j) {
            if (!s.next()) return;
            const auto count = s.next();
            if (!count) return;
            bool seenW = false;
            int digits = 0, value = 0;
            readRun(s, layout_, *count, [&](const RunChar& c) {
                if (!seenW) {
                    seenW = c.ch == 'w' || c.ch == 'W';
                } else if (digits >= 0 && digits < 3 && c.ch >= '0' && c.ch <= '9') {
                    value = value * 10 + (c.ch - '0');
                    ++digits;
                } else {
                    digits = -1;
                }
            });
            if (value >= 1 && value <= 250) widths_[j] = static_cast<BYTE>(value);
        }
    }

    // Without settings, the first record's values give the widths (and in the older layout the field count).
    void measureFirstRecord() {
        if (firstRecord_ == kNoBlock || !reachable(firstRecord_)) return;
        ItemStream s = recordStream(firstRecord_);
        const std::size_t most = layout_ == Layout::Three ? fieldCount_ : 0xFFFF;
        std::size_t count = 0;
        for (; count < most; ++count) {
            const auto hi = s.next(), lo = s.next();
            if (!hi || !lo) break;
            const long length = long{*hi} << 8 | *lo;
            if (layout_ == Layout::Older && length == 0) break;
            const std::size_t measured = valueText(s, length, layout_).size() + 2;
            if (count < kWidths && measured > 10)
                widths_[count] = static_cast<BYTE>(std::min<std::size_t>(measured, 250));
        }
        if (layout_ == Layout::Older) fieldCount_ = count;
    }

    ItemStream recordStream(WORD first) {
        const WORD last =
            layout_ == Layout::Three ? static_cast<WORD>(first + (countOf(first) & 0xFF) - 1) : lastBlock_;
        return item(first, 4, last);
    }

    // The field labels from the form's runs: the characters marked as the label, and blanks among them.
    void putLabels() {
        ItemStream s = item(formFirst_, 8, formLast_);
        for (std::size_t j = 0; j < fieldCount_; ++j) {
            std::string label;
            if (s.next()) {
                const auto count = s.next();
                bool started = false;
                readRun(s, layout_, count.value_or(0), [&](const RunChar& c) {
                    const bool marked = !c.plain() && (c.attribute & 0x10) && !c.extraCancels;
                    const BYTE ch = !c.plain() && !(c.attribute & 0x08) && c.ch == 0 ? ' ' : c.ch;
                    started = started || marked;
                    if (!started || !(marked || (c.plain() && ch == ' '))) return;
                    if (ch != ':' && ch >= 0x20 && label.size() < kNameMost) label += static_cast<char>(ch);
                });
            }
            label.erase(label.find_last_not_of(' ') + 1);
            out.putFieldInfo(fieldInfo({.name = label,
                                        .width = j < kWidths ? widths_[j] : kDefaultWidth,
                                        .storage = StorageType::CountedText}));
        }
    }

    // A value's text: characters from '!' on, blanks after the first character, line breaks as blanks except
    // after a hyphen; trailing blanks cut.
    static std::string valueText(ItemStream& s, long length, Layout layout = Layout::Three) {
        std::string text;
        readRun(s, layout, length, [&](const RunChar& c) {
            if (text.size() >= kValueMost) return;
            if (c.ch >= 0x21) {
                text += static_cast<char>(c.ch);
            } else if (c.ch == ' ' && !text.empty()) {
                text += ' ';
            } else if (c.ch == '\r' && !text.empty() && text.back() != '-') {
                text += ' ';
            }
        });
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    Flow readRecord() {
        const long position = saved.position;
        const auto first = static_cast<WORD>(position / kBlockSize);
        WORD start = first;
        if (layout_ == Layout::Three) {
            // The record item at or after the position.
            while (reachable(start) && firstByteOf(start) != kRecord && start < lastBlock_) ++start;
            if (!reachable(start) || firstByteOf(start) != kRecord) {
                saved.position = 0;
                return Flow::Continue;
            }
        }
        ItemStream s = recordStream(start);
        for (std::size_t j = 0; j < fieldCount_; ++j) {
            const auto hi = s.next(), lo = s.next();
            const long length = hi && lo ? (long{*hi} << 8 | *lo) : 0;
            database::putText(out, valueText(s, length, layout_));
        }
        if (layout_ == Layout::Three) {
            saved.position = (long{start} + (countOf(start) & 0xFF)) * kBlockSize;
        } else {
            const WORD next = linkOf(start, 2);
            saved.position = next == kNoBlock ? 0 : long{next} * kBlockSize;  // no next record: the table ends
        }
        ++saved.recordsRead;
        return out.putBreak(BreakType::Record, static_cast<DWORD>(position));
    }

    Layout layout_ = Layout::Three;
    WORD records_ = 0;
    std::size_t fieldCount_ = 0;
    WORD formFirst_ = 0, formLast_ = 0, settingsFirst_ = kNoBlock, lastBlock_ = 0, firstRecord_ = kNoBlock;
    std::array<BYTE, kWidths> widths_{};
};

}  // namespace
}  // namespace vistrel::database::firstchoice

VISTREL_FILTER(vistrel::database::firstchoice::FirstChoiceDbFilter)
