/*
 * Turns a chunk's bytes into items and lets those items change the state a line is laid out with.
 * ChunkBytes::at is the place that decides where an item ends; a walker adds the size of each item
 * to its offset until an End comes back. applyCharToken takes the tokens that change the font and
 * applyParaToken those for the paragraph, tag and table; each answers false for what it does not
 * handle, so both can be offered the same item. chunkText walks in the same way to give plain
 * text.
 */
#include "engines/document/token_reader.h"

#include <algorithm>

namespace vistrel::doc {

// The first 12 stops are left stops and the other 8 stay Default; they stand at 720, 1440 and on
// to 14400.
ParaState ParaState::defaults() {
    ParaState p;
    for (std::size_t k = 0; k < kMaxTabStops; ++k) {
        p.tabs[k] = TabStop{k < 12 ? TabType::Left : TabType::Default, 0, 0, static_cast<LONG>((k + 1) * 720)};
    }
    return p;
}

namespace {

// The result lies strictly beyond a place of 0 or more: 1000 gives 1440, and 720 gives 1440 too.
// Places at or below -720 give 0.
LONG nextDefaultStop(LONG after) {
    return (std::max<LONG>(after, -kDefaultTabTwips) / kDefaultTabTwips + 1) * kDefaultTabTwips;
}

}  // namespace

// Each replaced or added stop depends on the position before it, so the order of the list matters
// and is kept. A left stop at 1000 followed by a Default one gives 1000 and 1440, and the rest
// fill up from 2160. No Default type remains afterwards.
void ParaState::setTabs(std::span<const TabStop> stops) {
    LONG previous = 0;
    std::size_t k = 0;
    for (; k < kMaxTabStops && k < stops.size(); ++k) {
        TabStop stop = stops[k];
        const auto type = static_cast<WORD>(stop.type);
        if (stop.type == TabType::Default || type < 1 || type > 5)
            stop = {TabType::Left, 0, 0, nextDefaultStop(previous)};
        tabs[k] = stop;
        previous = stop.position;
    }
    for (; k < kMaxTabStops; ++k) {
        previous = nextDefaultStop(previous);
        tabs[k] = {TabType::Left, 0, 0, previous};
    }
}

const FontTableEntry* FontTable::find(DWORD id) const {
    for (const auto& e : entries) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

std::size_t FontTable::indexOf(DWORD id) const {
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].id == id) return k;
    }
    return 0;
}

ChunkBytes::ChunkBytes(const BYTE* data, std::size_t available, std::size_t length) {
    const std::size_t n = data ? std::min({length, available, kChunkLimit}) : 0;
    bytes_.reserve(n + 2);
    bytes_.assign(data, data + n);
    bytes_.push_back(kTokenLead);
    bytes_.push_back(static_cast<BYTE>(Token::ChunkEnd));
}

// The size returned is at least 1, so a walker that adds it moves on. At or past the mark, the End
// item's offset is pulled back to the mark itself.
Item ChunkBytes::at(std::size_t offset) const {
    // The copy ends in FF FE, so an offset at its last two bytes or beyond is the end.
    if (offset + 2 >= bytes_.size()) return {Item::Kind::End, std::min(offset, bytes_.size() - 2), 2, 0xFE};
    const BYTE b = bytes_[offset];
    if (b != kTokenLead) return {Item::Kind::Char, offset, 1, b};
    const auto token = static_cast<Token>(bytes_[offset + 1]);
    if (token == Token::ChunkEnd) return {Item::Kind::End, offset, 2, 0xFE};
    std::size_t size = tokenLength(token);
    // The stops follow a count held in the token, so its size is known only after reading it; a
    // count too large for the chunk makes the size run past the mark and ends the chunk below.
    if (token == Token::TabStops) size += std::size_t{field<WORD>(offset + 2)} * sizeof(TabStop);
    if (size == 0) return {Item::Kind::Token, offset, 1, bytes_[offset + 1]};
    // A token that runs into the end mark was cut short: the chunk ends there.
    if (offset + size > bytes_.size() - 2) return {Item::Kind::End, offset, 2, 0xFE};
    return {Item::Kind::Token, offset, size, bytes_[offset + 1]};
}

WORD runAttrOf(WORD charAttr) {
    switch (static_cast<CharAttr>(charAttr)) {
        case CharAttr::Bold:
            return kRunBold;
        case CharAttr::Italic:
            return kRunItalic;
        // The four kinds of underline share one bit, so switching off one clears the line that
        // another switched on.
        case CharAttr::Underline:
        case CharAttr::DoubleUnderline:
        case CharAttr::WordUnderline:
        case CharAttr::DottedUnderline:
            return kRunUnderline;
        case CharAttr::Strikeout:
            return kRunStrikeout;
        default:
            return 0;
    }
}

// True means the token belongs to the font, not that the font changed: draft mode and an unknown
// font id leave it as it was. Tokens of size 1 are codes without a known length and are refused
// before their fields are read.
bool applyCharToken(const ChunkBytes& chunk, const Item& item, RunFont& font, const FontTable& fonts, bool draft) {
    if (item.kind != Item::Kind::Token || item.size < 2) return false;
    switch (static_cast<Token>(item.ch)) {
        case Token::CharAttr: {
            const WORD bit = runAttrOf(chunk.byte(item.offset + 2));
            if (chunk.byte(item.offset + 3)) {
                font.attrs |= bit;
            } else {
                font.attrs &= static_cast<WORD>(~bit);
            }
            return true;
        }
        case Token::CharHeight:
            if (!draft)
                font.halfPoints = std::clamp(chunk.field<WORD>(item.offset + 2), kMinHalfPoints, kMaxHalfPoints);
            return true;
        case Token::Font:
            if (const auto* e = fonts.find(chunk.field<DWORD>(item.offset + 2)); e && !draft) {
                font.face = e->face;
                font.family = e->family;
            }
            return true;
        default:
            return false;
    }
}

bool applyParaToken(const ChunkBytes& chunk, const Item& item, TextState& state, bool draft) {
    if (item.kind != Item::Kind::Token || item.size < 2) return false;
    const std::size_t p = item.offset + 2;
    switch (static_cast<Token>(item.ch)) {
        case Token::ParaAlign:
            state.para.align = static_cast<ParaAlign>(chunk.field<WORD>(p));
            return true;
        case Token::ParaIndents:
            state.para.leftIndent = std::max<LONG>(0, chunk.field<LONG>(p));
            state.para.rightIndent = std::max<LONG>(0, chunk.field<LONG>(p + 4));
            state.para.firstIndent = std::max<LONG>(0, chunk.field<LONG>(p + 8));
            return true;
        case Token::TabStops: {
            const WORD n = chunk.field<WORD>(p);
            std::vector<TabStop> stops(std::min<std::size_t>(n, kMaxTabStops));
            for (std::size_t k = 0; k < stops.size(); ++k) stops[k] = chunk.field<TabStop>(p + 2 + k * sizeof(TabStop));
            state.para.setTabs(stops);
            return true;
        }
        case Token::ParaSpacing:
            // Draft keeps the spacing kind in force but still takes the three distances.
            if (!draft) state.para.spacingKind = chunk.field<WORD>(p);
            state.para.lineSpacing = std::max<LONG>(0, chunk.field<LONG>(p + 2));
            state.para.spaceBefore = std::max<LONG>(0, chunk.field<LONG>(p + 6));
            state.para.spaceAfter = std::max<LONG>(0, chunk.field<LONG>(p + 10));
            return true;
        case Token::TagBegin:
            state.tag = chunk.field<DWORD>(p);
            return true;
        case Token::TagEnd:
            state.tag = kNoTag;
            return true;
        case Token::TableBegin: {
            // A chunk that starts inside a table repeats its begin token; the place within it is kept.
            const DWORD table = chunk.field<DWORD>(p);
            // After a TableEnd the same id starts again at row 0 and cell 0, since inTable is then
            // false.
            if (!state.table.inTable || state.table.table != table) state.table = {true, table, 0, 0};
            return true;
        }
        case Token::TableEnd:
            state.table.inTable = false;
            return true;
        default:
            return false;
    }
}

// text and offsets grow together in put, so the character at index k came from chunk offset
// offsets[k]. Page numbers, dates and times have no character here and are passed over, as are
// zero bytes.
ChunkText chunkText(const ChunkBytes& chunk, char lineEnd) {
    ChunkText out;
    const auto put = [&](char c, std::size_t offset) {
        out.text += c;
        out.offsets.push_back(static_cast<WORD>(offset));
    };
    for (std::size_t at = 0;;) {
        const Item item = chunk.at(at);
        if (item.kind == Item::Kind::End) break;
        at += item.size;
        if (item.kind == Item::Kind::Char) {
            if (item.ch != 0) put(static_cast<char>(item.ch), item.offset);
            continue;
        }
        const BYTE flags = chunk.byte(item.offset + 2);
        const BYTE value = chunk.byte(item.offset + 3);
        switch (static_cast<Token>(item.ch)) {
            case Token::Special:
                if (flags & kCharInvisible) break;
                switch (static_cast<SpecialChar>(value)) {
                    case SpecialChar::Tab:
                        put('\t', item.offset);
                        break;
                    case SpecialChar::HardPageBreak:
                    case SpecialChar::HardLineBreak:
                        put(lineEnd, item.offset);
                        break;
                    case SpecialChar::HardSpace:
                        put(' ', item.offset);
                        break;
                    case SpecialChar::HardHyphen:
                        put('-', item.offset);
                        break;
                    default:
                        break;
                }
                break;
            case Token::Break:
                put(lineEnd, item.offset);
                break;
            case Token::FlaggedChar:
                if (!(flags & kCharInvisible)) put(static_cast<char>(value), item.offset);
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace vistrel::doc
