/*
 * Groups the items of a laid-out line into words, blanks and other runs, and finds the tagged
 * stretches of a chunk. stretchAt turns a line into a list of entries, finds the one under an
 * offset and widens it both ways while the kind stays the same. The tag functions walk a chunk
 * from item to item on their own and share no state, so a call depends on nothing but its
 * arguments. Offsets are places in the chunk's bytes, not indexes into the text.
 */
#include "engines/document/tags.h"

#include "platform/user/user.h"

namespace vistrel::doc {

namespace {

// An item of a line as the word grouping sees it: the character it shows, or a code above 255 for the items
// that stand alone.
struct Entry {
    std::size_t offset;
    unsigned code;
};

constexpr unsigned kTabEntry = 0x1001;
constexpr unsigned kFieldEntry = 0x1008;
constexpr unsigned kGraphicEntry = 0x8000;
constexpr unsigned kLineEndEntry = 0x2000;

// Hidden items and zero bytes get no entry, so a word runs on across them. The closing entry at
// line.end means the list is never empty: an empty line still has one entry for stretchAt to
// return.
std::vector<Entry> entriesOf(const ChunkBytes& chunk, const Line& line) {
    std::vector<Entry> entries;
    for (std::size_t at = line.start; at < line.end;) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) break;
        at += it.size;
        if (it.kind == Item::Kind::Char) {
            if (it.ch) entries.push_back({it.offset, it.ch});
            continue;
        }
        const BYTE flags = chunk.byte(it.offset + 2);
        const BYTE value = chunk.byte(it.offset + 3);
        switch (static_cast<Token>(it.ch)) {
            case Token::FlaggedChar:
                if (!(flags & kCharInvisible)) entries.push_back({it.offset, value});
                break;
            case Token::Special:
                if (flags & kCharInvisible) break;
                switch (static_cast<SpecialChar>(value)) {
                    case SpecialChar::Tab:
                        entries.push_back({it.offset, kTabEntry});
                        break;
                    case SpecialChar::HardSpace:
                        entries.push_back({it.offset, ' '});
                        break;
                    case SpecialChar::HardHyphen:
                        entries.push_back({it.offset, '-'});
                        break;
                    case SpecialChar::PageNumber:
                    case SpecialChar::Date:
                    case SpecialChar::Time:
                        entries.push_back(
                            {it.offset, kFieldEntry + value - static_cast<BYTE>(SpecialChar::PageNumber)});
                        break;
                    default:
                        break;
                }
                break;
            case Token::Graphic:
                // The sum stays above 255 whatever the picture's index, so it is not taken for a
                // character: index 3 gives 0x8003.
                entries.push_back({it.offset, kGraphicEntry + (chunk.field<DWORD>(it.offset + 2) & 0x7FFF)});
                break;
            default:
                break;
        }
    }
    entries.push_back({line.end, kLineEndEntry});
    return entries;
}

bool alphaNumeric(unsigned code) {
    return code < 256 && IsCharAlphaNumeric(static_cast<char>(code));
}

enum class Kind { Word, Blank, Other, Alone };

Kind kindAt(const std::vector<Entry>& e, std::size_t k) {
    const unsigned c = e[k].code;
    if (c > 255) return Kind::Alone;
    if (alphaNumeric(c)) return Kind::Word;
    // Both neighbours must be letters or digits: the apostrophe in don't joins the word, while in
    // a--b each hyphen stands next to the other and counts as Other.
    if ((c == '\'' || c == '-') && k > 0 && k + 1 < e.size() && alphaNumeric(e[k - 1].code) &&
        alphaNumeric(e[k + 1].code)) {
        return Kind::Word;
    }
    return c == ' ' ? Kind::Blank : Kind::Other;
}

}  // namespace

// Tags do not nest here: a begin replaces one still open, which is then not listed, and a tag
// still open at the chunk's end is left to openTagAtEnd. An end with nothing open is skipped
// unless it is the chunk's first tag token.
std::vector<LayoutTag> tagsOf(const ChunkBytes& chunk, WORD index) {
    std::vector<LayoutTag> tags;
    std::optional<LayoutTag> open;
    bool first = true;
    for (std::size_t at = 0; at < chunk.size();) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) break;
        at += it.size;
        if (it.kind != Item::Kind::Token) continue;
        if (it.ch == static_cast<BYTE>(Token::TagBegin)) {
            open = LayoutTag{chunk.field<DWORD>(it.offset + 2), {index, it.offset + it.size}, {}, false};
            first = false;
        } else if (it.ch == static_cast<BYTE>(Token::TagEnd)) {
            // The first end before any begin closes a tag that an earlier chunk began.
            if (!open && first) open = LayoutTag{kNoTag, {index, 0}, {}, true};
            first = false;
            if (!open) continue;
            open->end = {index, it.offset};
            tags.push_back(*open);
            open.reset();
        }
    }
    return tags;
}

std::optional<std::pair<std::size_t, DWORD>> openTagAtEnd(const ChunkBytes& chunk) {
    std::optional<std::pair<std::size_t, DWORD>> open;
    for (std::size_t at = 0; at < chunk.size();) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) break;
        at += it.size;
        if (it.kind != Item::Kind::Token) continue;
        if (it.ch == static_cast<BYTE>(Token::TagBegin))
            open = std::pair(it.offset + it.size, chunk.field<DWORD>(it.offset + 2));
        if (it.ch == static_cast<BYTE>(Token::TagEnd)) open.reset();
    }
    return open;
}

// The count applies to the whole string, so a caller can pass the same one for chunk after chunk.
// Tokens other than a visible FlaggedChar add nothing, tabs and hard spaces included.
void appendTagText(const ChunkBytes& chunk, std::size_t from, std::size_t to, std::size_t most, std::string& text) {
    for (std::size_t at = from; at < to && text.size() < most;) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) break;
        at += it.size;
        if (it.kind == Item::Kind::Char) {
            if (it.ch) text += static_cast<char>(it.ch);
        } else if (it.ch == static_cast<BYTE>(Token::FlaggedChar) && !(chunk.byte(it.offset + 2) & kCharInvisible)) {
            text += static_cast<char>(chunk.byte(it.offset + 3));
        }
    }
}

WordStretch stretchAt(const ChunkBytes& chunk, const Line& line, std::size_t offset, std::size_t most) {
    const std::vector<Entry> e = entriesOf(chunk, line);
    // An offset on an item without an entry falls to the entry before it, and one before the first
    // entry to the first.
    std::size_t k = 0;
    while (k + 1 < e.size() && e[k + 1].offset <= offset) ++k;
    std::size_t first = k;
    std::size_t last = k;
    const Kind kind = kindAt(e, k);
    if (kind != Kind::Alone) {
        while (first > 0 && kindAt(e, first - 1) == kind) --first;
        while (last + 1 < e.size() && kindAt(e, last + 1) == kind) ++last;
    }
    WordStretch s;
    s.start = e[first].offset;
    // For the text don't go starting at 0, offset 2 gives start 0 and end 5, where the blank
    // stands. The line end has no entry after it, so its stretch starts and ends at line.end.
    s.end = last + 1 < e.size() ? e[last + 1].offset : e[last].offset;
    s.word = kind == Kind::Word;
    for (std::size_t j = first; j <= last && s.text.size() < most; ++j) s.text += static_cast<char>(e[j].code & 0xFF);
    return s;
}

}  // namespace vistrel::doc
