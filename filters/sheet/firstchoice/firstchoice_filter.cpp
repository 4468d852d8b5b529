// RF67FCS reads First Choice spreadsheets into one cell section.
//
// Words are little-endian. Byte 8 is 12 and bytes 9-11 "JED"; the header gives the count of row groups, the last
// column and row, the count of directory texts and the version; at 512 the bytes 0, 0xFA open the body. The
// body is a column table, the heading texts, a row table, the row labels, blocks of cells by column (each group
// of 16 rows a run of fixed slots), then a directory of texts by column and row. Every block but the first opens
// with a kind byte and 0xFA. Column 0 of the section holds the row labels and row 0 the headings.
#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/frame/filter.h"
#include "filters/sheet/common/cells.h"
#include "filters/sheet/common/grid_walk.h"

namespace vistrel::firstchoice {
namespace {

using frame::Flow;

constexpr long kMarkOffset = 8;
constexpr long kCountsOffset = 22;
constexpr long kRaisedLastOffset = 292;
constexpr long kBodyOffset = 512;
constexpr BYTE kBlockMark = 0xFA;
constexpr WORD kColumnLimit = 768;
constexpr unsigned kRowsPerGroup = 16;
constexpr std::size_t kGroupHead = 10;
constexpr std::size_t kMaxParts = 5;
constexpr std::size_t kMaxPart = 20;
constexpr std::size_t kMaxDirectoryText = 240;
constexpr BYTE kMinWidth = 6, kMaxWidth = 20;

enum BlockKind : BYTE { kRowTable = 1, kTexts = 2, kCells = 3, kDirectory = 5, kDirectoryTexts = 6 };

enum SlotBits : BYTE { kInSlot = 0x10, kHasVariablePart = 0x80 };

BYTE clampWidth(BYTE w) {
    return std::clamp(w, kMinWidth, kMaxWidth);
}

// A text of the file: where it starts, and the length its table gives.
struct TextPlace {
    long offset = 0;
    WORD length = 0;
};

struct FirstChoiceSave {
    sheet::GridCursor cursor;
};

class FirstChoiceFilter : public frame::Filter<FirstChoiceSave> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::FirstChoiceSS), FormatClass::Spreadsheet, "First Choice (Spreadsheet)"},
    };

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(kMarkOffset);
        BYTE mark[4];
        in.read(mark);
        if (mark[0] != 12 || mark[1] != 'J' || mark[2] != 'E' || mark[3] != 'D') return OpenResult::BadFile;
        in.seek(kCountsOffset);
        totalGroups_ = in.u16le();
        tableColumns_ = in.u16le();
        tableRows_ = in.u16le();
        directoryEntries_ = static_cast<long>(in.s16le()) + 1;
        slotSize_ = (in.u16le() & 0xFF) > 6 ? 14 : 12;
        lastColumn_ = tableColumns_;
        lastRow_ = tableRows_;
        in.seek(kRaisedLastOffset);
        lastColumn_ = std::max(lastColumn_, in.u16le());
        lastRow_ = std::max(lastRow_, in.u16le());
        defaultWidth_ = clampWidth(in.u8());
        lastColumn_ = std::min<WORD>(lastColumn_, kColumnLimit - 1);
        in.seek(kBodyOffset);
        if (in.u8() != 0 || in.u8() != kBlockMark) return OpenResult::BadFile;
        groupsPerColumn_ = (std::max<WORD>(lastRow_, 1) - 1u) / kRowsPerGroup + 1;
        try {
            buildIndex();
        } catch (const frame::InputExhausted&) {
            // The index holds what the file gave before its end.
        }
        lastRow_ = std::min(lastRow_, lastRowWithContent());
        return OpenResult::Ok;
    }

    void tell() {}
    void seek() {}

    void section() {
        out.putSectionType(SectionType::Cells);
        out.setDateBase(sheet::kDateBase1900, sheet::kCountsLeapDay1900);
        out.startCellInfo();
        for (WORD c = 0; c <= lastColumn_; ++c)
            out.putColumnInfo(sheet::columnInfo(widths_[c], "C" + std::to_string(c)));
        out.endCellInfo();
    }

    void read() {
        sheet::GridWalk walk(out, saved.cursor, lastColumn_);
        while (saved.cursor.row <= lastRow_) {
            putCell(saved.cursor.row, saved.cursor.column);
            if (walk.cellWritten() == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    bool expectBlock(BlockKind kind) {
        const int k = in.get();
        return k == kind && in.get() == kBlockMark;
    }

    // A table of text lengths (entries of `size` bytes, the length at `at`), then the block of the texts.
    bool readTextTable(std::vector<TextPlace>& places, std::size_t count, std::size_t size, std::size_t at) {
        places.clear();
        long sum = 0;
        for (std::size_t i = 0; i < count && !in.atEnd(); ++i) {
            in.skip(static_cast<long>(at));
            const WORD length = in.u16le();
            in.skip(static_cast<long>(size - at - 2));
            places.push_back({sum, length});
            sum += length;
        }
        if (!expectBlock(kTexts)) return false;
        const long start = in.tell();
        for (TextPlace& p : places) p.offset += start;
        in.seek(start + sum);
        return true;
    }

    void buildIndex() {
        widths_.fill(defaultWidth_);
        // The column table: a width byte and a heading length in 10-byte entries.
        std::vector<TextPlace> places;
        long sum = 0;
        for (WORD c = 0; c <= tableColumns_ && !in.atEnd(); ++c) {
            const BYTE w = clampWidth(in.u8());
            if (c < kColumnLimit) widths_[c] = w;
            in.skip(1);
            const WORD length = in.u16le();
            in.skip(6);
            places.push_back({sum, length});
            sum += length;
        }
        if (!expectBlock(kTexts)) return;
        const long start = in.tell();
        for (TextPlace& p : places) p.offset += start;
        headings_ = places;
        in.seek(start + sum);
        if (!expectBlock(kRowTable) || !readTextTable(labels_, tableRows_ + 1u, 6, 2)) return;
        if (!readCells()) return;
        readDirectory();
    }

    // The blocks of cells, one per column in increasing order: each group's slots, found by column and group.
    bool readCells() {
        unsigned seen = 0;
        int previous = 0;
        while (seen < totalGroups_) {
            if (!expectBlock(kCells)) return false;
            const WORD column = in.u16le();
            const WORD groups = in.u16le();
            if (column >= kColumnLimit || column <= previous) return false;
            previous = column;
            for (WORD g = 0; g < groups; ++g) {
                in.skip(kGroupHead);
                if (g < groupsPerColumn_) groups_[DWORD{column} * groupsPerColumn_ + g] = in.tell();
                skipGroup();
            }
            seen += groups;
        }
        return true;
    }

    void skipGroup() {
        std::array<bool, kRowsPerGroup> variable{};
        for (bool& v : variable) {
            v = (in.u8() & kHasVariablePart) != 0;
            in.skip(slotSize_ - 1);
        }
        for (const bool v : variable) {
            if (!v) continue;
            in.skip(in.u8());
            in.skip(in.u8());
            in.skip(in.u16le());
            in.skip(in.u16le());
            in.skip(1);
        }
    }

    void readDirectory() {
        if (directoryEntries_ <= 0 || !expectBlock(kDirectory)) return;
        std::vector<std::pair<DWORD, WORD>> entries;
        for (long i = 0; i < directoryEntries_ && !in.atEnd(); ++i) {
            const WORD column = in.u16le(), row = in.u16le(), length = in.u16le();
            in.skip(2);
            entries.push_back({key(row, column), length});
        }
        if (!expectBlock(kDirectoryTexts)) return;
        long offset = in.tell();
        for (const auto& [k, length] : entries) {
            if (length > 0) directory_.emplace(k, offset);
            offset += length;
        }
    }

    static DWORD key(DWORD row, WORD column) { return row * kColumnLimit + column; }

    // The last row that a label, a group of cells or a directory text can fill: the rows after it are empty, and
    // a header can name tens of thousands of them in a file that holds none.
    WORD lastRowWithContent() const {
        DWORD last = labels_.empty() ? 0 : static_cast<DWORD>(labels_.size() - 1);
        for (const auto& [k, offset] : groups_) last = std::max(last, (k % groupsPerColumn_ + 1) * kRowsPerGroup);
        for (const auto& [k, offset] : directory_) last = std::max(last, k / kColumnLimit);
        return static_cast<WORD>(std::min<DWORD>(last, 0xFFFF));
    }

    void putCell(DWORD r, WORD c) {
        if (r == 0 && c == 0) return sheet::putEmptyCell(out);
        if (r == 0) return putParts(c < headings_.size() ? headings_[c] : TextPlace{}, sheet::CellAlign::Centre);
        if (c == 0) return putParts(r < labels_.size() ? labels_[r] : TextPlace{}, sheet::CellAlign::Left);
        const DWORD g = (r - 1) / kRowsPerGroup;
        const auto group = groups_.find(DWORD{c} * groupsPerColumn_ + g);
        if (group != groups_.end() && g < groupsPerColumn_ &&
            putSlot(group->second + ((r - 1) % kRowsPerGroup) * slotSize_))
            return;
        const auto text = directory_.find(key(r, c));
        if (text == directory_.end()) return sheet::putEmptyCell(out);
        in.seek(text->second);
        std::vector<BYTE> bytes(std::min<std::size_t>(in.u8(), kMaxDirectoryText));
        bytes.resize(in.readSome(bytes));
        putText(shown(bytes), sheet::CellAlign::Left);
    }

    // A number in its slot; false when the slot leaves the cell to the directory.
    bool putSlot(long offset) {
        std::vector<BYTE> slot(slotSize_);
        if (in.readAt(offset, slot) != slot.size()) return false;
        if (!(slot[0] & kInSlot)) return false;
        const BYTE* value = slot.data() + slotSize_ - 8;
        const bool exponentAllOnes = (value[7] & 0x7F) == 0x7F && value[6] > 0xEF;
        if ((slot[0] & kHasVariablePart) && value[7] == 0x7F && value[6] > 0xF0) return false;
        DataCell cell = sheet::emptyCell();
        cell.alignment = static_cast<WORD>(sheet::CellAlign::Right);
        if (exponentAllOnes) {
            cell.storage = StorageType::Error;
        } else {
            cell.storage = StorageType::Double;
            std::copy_n(value, 8, cell.value);
            BYTE format = static_cast<BYTE>((slot[0] & 0x0E) | (slot[1] & 0x0F) << 4);
            if (slotSize_ == 14 && (slot[2] & 0x88)) format = static_cast<BYTE>(slot[2] | 1);
            applyFormat(cell, format);
        }
        out.putDataCell(&cell);
        return true;
    }

    static void applyFormat(DataCell& cell, BYTE f) {
        using D = sheet::DisplayType;
        const auto set = [&cell](D type, WORD flags, WORD dateTime, WORD details) {
            cell.displayType = static_cast<WORD>(type);
            cell.displayFlags = flags;
            cell.dateTimeFlags = dateTime;
            cell.details = details;
        };
        if (!(f & 0x01)) {
            const WORD flags = (f & 0x04) ? sheet::kThousands : 0;
            const WORD decimals = f >> 4;
            set((f & 0x02) ? D::Percent : (f & 0x08) ? D::Currency : D::Fixed, flags, 0, decimals);
        } else if (f & 0x08) {
            set(D::Date, 0xC100, 32, 1672);
        } else if (f & 0x80) {
            set(D::Time, 0, 4, 4096);
        } else {
            set(D::General, 0, 0, 0);
        }
    }

    static std::vector<BYTE> shown(const std::vector<BYTE>& bytes) {
        std::vector<BYTE> s;
        for (const BYTE b : bytes)
            if (b != 0 && b != 0xFF) s.push_back(b);
        return s;
    }

    // A heading or a row label: a total length, a count of parts, then each part's length and bytes; the parts are
    // joined by single spaces.
    void putParts(const TextPlace& place, sheet::CellAlign alignment) {
        if (place.length == 0) return sheet::putEmptyCell(out);
        in.seek(place.offset);
        const BYTE total = in.u8(), parts = in.u8();
        std::vector<BYTE> text;
        if (parts >= 1 && parts <= kMaxParts && parts + 1u < total) {
            for (BYTE k = 0; k < parts; ++k) {
                std::vector<BYTE> part(std::min<std::size_t>(in.u8(), kMaxPart));
                part.resize(in.readSome(part));
                if (k) text.push_back(' ');
                const std::vector<BYTE> s = shown(part);
                text.insert(text.end(), s.begin(), s.end());
            }
        }
        putText(text, alignment);
    }

    void putText(const std::vector<BYTE>& text, sheet::CellAlign alignment) {
        TextCellHeader header{};
        header.size = sizeof header;
        header.alignment = static_cast<WORD>(alignment);
        sheet::putText(out, header, text);
    }

    WORD totalGroups_ = 0, tableColumns_ = 0, tableRows_ = 0;
    WORD lastColumn_ = 0, lastRow_ = 0;
    long directoryEntries_ = 0;
    std::size_t slotSize_ = 12;
    BYTE defaultWidth_ = kMinWidth;
    unsigned groupsPerColumn_ = 1;
    std::array<BYTE, kColumnLimit> widths_{};
    std::vector<TextPlace> headings_, labels_;
    std::unordered_map<DWORD, long> groups_;
    std::unordered_map<DWORD, long> directory_;
};

}  // namespace
}  // namespace vistrel::firstchoice

VISTREL_FILTER(vistrel::firstchoice::FirstChoiceFilter)
