// Layout tags and format names.
//
// The tag stream: up to the first 0xFF (then a count of column entries) or 0xDC (one entry). An entry is a run
// of tags, ended by 0xDC, then perhaps a format text (0xE8, a length byte, the characters) before the 0xFD that
// closes it. Tags with a 16-bit operand: 0x30 decimal places, 0x65 width in twips, 0x6B the column number,
// 0x73 not used.
#include "filters/database/access/layout.h"

#include <string>

namespace vistrel::database::access {
namespace {

enum Tag : BYTE {
    kDecimals = 0x30,
    kWidth = 0x65,
    kColumn = 0x6B,
    kUnused = 0x73,
    kCountFollows = 0xFF,
    kRunEnd = 0xDC,
    kFormatText = 0xE8,
    kEntryEnd = 0xFD,
};

constexpr std::size_t kFormatTextMost = 19;
constexpr WORD kTwipsPerCharacter = 113;
// Bits 4-7 of the flags hold a scale; the filter scales currency values itself.
constexpr DWORD kScaleBits = 0xF0;

struct Named {
    std::string_view name;
    SHORT code;
    DWORD flags;
};

constexpr Named kNamed[] = {
    {"General Number", 0, 0x8},
    {"Currency", 1, 0xA8},
    {"Fixed", 4, 0x8},
    {"Standard", 0, 0x8},
    {"Percent", 2, 0x0},
    {"Scientific", 3, 0x0},
    {"General Date", 1672, 0x214100},
    {"Long Date", 1672, 0x209800},
    {"Medium Date", 1616, 0x212200},
    {"Short Date", 1672, 0x214100},
    {"Long Time", 4096, 0xC0000},
    {"Medium Time", 4096, 0xA0000},
    {"Short Time", 4096, 0x20000},
};

constexpr DWORD kDateLetters = 0x212200;  // as "Medium Date"
constexpr DWORD kTimeLetters = 0xC0000;   // as "Long Time"

// Reads the tag stream byte by byte, never past the row's limit.
class TagScan {
public:
    TagScan(frame::Record<frame::ByteOrder::Little> row, std::size_t at)
        : row_(row), at_(at), limit_(std::min<std::size_t>(row.u16(0), row.size())) {}
    bool more() const { return at_ < limit_; }
    BYTE peek() const { return row_.u8(at_); }
    BYTE take() { return row_.u8(at_++); }
    // A tag's 16-bit operand. The scan goes on at the operand's second byte, which is taken as a tag when it is
    // one: 0x73 is followed by a single byte and then the next tag.
    WORD operand() {
        const WORD v = row_.u16(at_);
        at_ += 1;
        return v;
    }
    // Moves to the first of the two bytes; false at the limit.
    bool seekEither(BYTE a, BYTE b) {
        while (more() && peek() != a && peek() != b) ++at_;
        return more();
    }

private:
    frame::Record<frame::ByteOrder::Little> row_;
    std::size_t at_;
    std::size_t limit_;
};

void runOfTags(TagScan& scan, ColumnFormat& entry, WORD& column) {
    while (scan.more()) {
        const BYTE tag = scan.take();
        if (tag == kRunEnd) return;
        if (tag == kDecimals) entry.decimals = static_cast<BYTE>(scan.operand());
        if (tag == kColumn) column = scan.operand();
        if (tag == kUnused) scan.operand();
        if (tag == kWidth) {
            const WORD twips = scan.operand();
            entry.width = static_cast<BYTE>(twips > kTwipsPerCharacter ? twips / kTwipsPerCharacter : 12);
        }
    }
}

std::string formatText(TagScan& scan) {
    const BYTE length = scan.take();
    std::string text;
    for (BYTE k = 0; k < length && scan.more(); ++k) {
        const char c = static_cast<char>(scan.take());
        if (text.size() < kFormatTextMost) text += c;
    }
    return text;
}

}  // namespace

ColumnFormat namedFormat(std::string_view text) {
    ColumnFormat f;
    for (const Named& n : kNamed) {
        if (n.name == text) {
            f.code = n.code;
            f.flags = n.flags & ~kScaleBits;
            return f;
        }
    }
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == 'd' || c == 'm' || c == 'w' || c == 'y') f.flags |= kDateLetters;
        if (c == 'h' || c == 'n' || c == 's' || c == 't') f.flags |= kTimeLetters;
    }
    return f;
}

void parseLayoutTags(frame::Record<frame::ByteOrder::Little> row, std::size_t start, ColumnFormats& formats) {
    formats.fill(ColumnFormat{});
    TagScan scan(row, start);
    if (!scan.seekEither(kCountFollows, kRunEnd)) return;
    const bool counted = scan.take() == kCountFollows;
    const BYTE entries = counted ? scan.peek() : 1;
    for (BYTE k = 0; k < entries && scan.more(); ++k) {
        ColumnFormat entry;
        WORD column = 0;
        if (counted || k > 0) runOfTags(scan, entry, column);  // the single entry's run ends at its 0xDC
        if (!scan.seekEither(kEntryEnd, kFormatText)) break;
        if (scan.take() == kFormatText) {
            const ColumnFormat named = namedFormat(formatText(scan));
            entry.code = named.code;
            entry.flags = named.flags;
            if (!scan.seekEither(kEntryEnd, kEntryEnd)) break;
            scan.take();
        }
        if (column < kColumns) formats[column] = entry;  // entries for columns beyond the table are passed over
    }
}

}  // namespace vistrel::database::access
