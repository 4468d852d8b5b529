// Text sections: characters and tokens into text chunks, paragraph properties kept at their paragraph's start,
// cutting a full chunk at the last paragraph start (or, inside one long paragraph, continuing it in a fresh
// chunk), and making a continuation chunk again by counting the paragraph's characters up to its start.
#include "core/chunker/text.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/atom.h"

namespace vistrel::chunker {
namespace {

void writeChunkEnd(ChunkerState& s, std::size_t at) {
    s.out[at] = kTokenLead;
    s.out[at + 1] = static_cast<BYTE>(Token::ChunkEnd);
}

// Counted characters end the run of trailing items that a continuation chunk's skip must also pass.
void stored(ChunkerState& s, bool counts) {
    if (counts) {
        ++s.chars;
        s.text.itemsSinceCount = 0;
    } else {
        ++s.text.itemsSinceCount;
    }
}

void fillTableFields(ChunkEntry& closed, ChunkEntry& next, const TableWriting& t, WORD tablesBegun) {
    if (!t.inTable) {
        next.text.table = tablesBegun;
        return;
    }
    next.flagsB |= kChunkInTable;
    next.text.table = t.table;
    next.text.row = t.row;
    next.text.cell = t.cell;
    if (t.rowFormatGiven) (t.row != 0 ? closed : next).flagsB |= kChunkRowFormatBefore;
}

// The chunk is full at a paragraph start taken earlier: it ends there and the rest is read again next step.
void cutAtLastParagraph(ChunkerState& s, WORD closed, WORD next) {
    const std::size_t at = s.text.lastParaStart;
    writeChunkEnd(s, at);
    s.entry(closed).text.length = static_cast<WORD>(at);
    s.entry(closed).text.charsAtEnd = s.text.charsAtLastParaStart;
    ChunkEntry& n = s.entry(next);
    n.position = s.storePosition();
    n.text.charsBefore = n.text.charsAtParaStart = s.text.charsAtLastParaStart;
    n.text.graphicsBefore = s.cut.graphics;
    fillTableFields(s.entry(closed), s.entry(next), s.cut.table, s.cut.tablesBegun);
    // What was counted after the cut is counted again when it is read again.
    Section& section = s.section();
    section.tablesBegun = s.cut.tablesBegun;
    section.info.text.tablesEnded = s.cut.tablesEnded;
    section.rowStoreUsed = s.cut.rowStoreUsed;
    section.info.text.graphicCount = s.cut.graphics;
    s.graphics = s.cut.graphics;
    s.stop = true;
    stopText(s);
}

// The chunk is one unfinished paragraph: it ends here and writing goes on in a continuation chunk.
void continueParagraph(ChunkerState& s, WORD closed, WORD next) {
    writeChunkEnd(s, s.offset);
    ChunkEntry& c = s.entry(closed);
    c.text.length = static_cast<WORD>(s.offset);
    c.text.charsAtEnd = s.chars;
    ChunkEntry& n = s.entry(next);
    n.flagsA = kChunkRecount;
    n.flagsB = kChunkContinuation;
    n.position = c.position;
    n.text.charsAtParaStart = c.text.charsAtParaStart;
    n.text.charsBefore = s.chars;
    n.text.graphicsBefore = s.graphics;
    fillTableFields(s.entry(closed), s.entry(next), s.table, s.section().tablesBegun);
    std::vector<DWORD>& trailing = s.section().trailingItems;
    if (trailing.size() <= next) trailing.resize(next + 1u, 0);
    trailing[next] = s.text.itemsSinceCount;
    s.continueInFreshBuffer(next);
    s.text = TextWriting{};
    s.text.continuedParagraph = true;
    beginTableChunk(s);
    s.text.bodyStart = s.offset;
    setParagraphSlots(s);
}

// A chunk made again together with the next chunks of its paragraph is whole: the next is made on from here, as
// when the paragraph was first read.
void continueRemadeParagraph(ChunkerState& s) {
    ChunkEntry& e = s.entry();
    e.text.length = static_cast<WORD>(s.offset);
    e.flagsB &= ~kChunkReaderMark1;
    writeChunkEnd(s, s.offset);
    s.continueRemake();
    s.entry().flagsA |= kChunkRecount;
    s.text = TextWriting{};
    s.text.continuedParagraph = true;
    beginTableChunk(s);
    s.text.bodyStart = s.offset;
    setParagraphSlots(s);
}

void closeTextChunk(ChunkerState& s) {
    if (s.remakesNext()) {
        continueRemadeParagraph(s);
        return;
    }
    if (!s.newData) {
        endRemadeChunk(s);
        return;
    }
    const WORD closed = s.chunk;
    s.markComplete(s.entry(closed));
    s.clearNoData();
    const WORD next = s.newEntry();
    if (s.text.lastParaStart > 0) {
        cutAtLastParagraph(s, closed, next);
    } else {
        continueParagraph(s, closed, next);
    }
}

void writeDefaultTabs(ChunkerState& s) {
    s.out[0] = kTokenLead;
    s.out[1] = static_cast<BYTE>(Token::TabStops);
    s.put<WORD>(2, kDefaultTabStops);
    std::memset(s.out + 4, 0, kDefaultTabStops * sizeof(TabStop));
    for (WORD k = 0; k < kDefaultTabStops; ++k) s.put<WORD>(4 + k * sizeof(TabStop), WORD{5});
    s.text.tokens.tabs = 2;
    s.text.tabCount = kDefaultTabStops;
    s.text.prefix = kDefaultTabTokenBytes;
    s.offset = kDefaultTabTokenBytes;
}

}  // namespace

bool textRoom(ChunkerState& s, std::size_t bytes) {
    if (s.stop) return false;
    if (s.offset + bytes <= kChunkLimit) return true;
    closeTextChunk(s);
    return !s.stop;
}

void putToken(ChunkerState& s, Token token, const void* payload, std::size_t bytes) {
    if (!textRoom(s, bytes + 2)) return;
    s.out[s.offset] = kTokenLead;
    s.out[s.offset + 1] = static_cast<BYTE>(token);
    if (bytes) std::memcpy(s.out + s.offset + 2, payload, bytes);
    s.offset += bytes + 2;
}

void putCountedToken(ChunkerState& s, Token token, const void* payload, std::size_t bytes, bool counts) {
    if (!textRoom(s, bytes + 2)) return;
    putToken(s, token, payload, bytes);
    stored(s, counts);
}

void endRemadeChunk(ChunkerState& s) {
    ++s.remaking.whole;
    ChunkEntry& e = s.entry();
    e.text.length = static_cast<WORD>(s.offset);
    e.flagsB &= ~kChunkReaderMark1;
    writeChunkEnd(s, s.offset);
    s.stop = true;
    stopText(s);
}

void stopText(ChunkerState& s) {
    setTextMode(s, TextMode::Off);
}

void resetTextSection(ChunkerState& s) {
    Section& section = s.section();
    freeTextSection(section);
    section.info.text = TextSectionFields{};
    section.tablesBegun = 0;
    s.graphics = 0;
    s.table = {};
}

void freeTextSection(Section& section) {
    freeBlock(section.info.text.rowStore);
    freeBlock(section.info.text.tableIndex);
    freeBlock(section.info.text.graphics);
    section.tableCapacity = 0;
    section.rowStoreUsed = section.rowStoreAllocated = 0;
    section.graphicCapacity = 0;
}

void takeTextPosition(ChunkerState& s) {
    if (!s.newData) return;
    s.takePosition();
    s.text.charsAtLastParaStart = s.chars;
    s.text.lastParaStart = s.offset;
    Section& section = s.section();
    s.cut = {s.table, section.tablesBegun, section.info.text.tablesEnded, section.rowStoreUsed, s.graphics};
    s.cut.table.cell = 0;
    s.cut.table.rowFormatGiven = false;
}

void beginParagraph(ChunkerState& s) {
    s.text.paraStart = s.offset;
    s.text.prefix = 0;
    s.text.tokens = {};
    s.text.tabIndex = s.text.tabCount = 0;
    s.text.continuedParagraph = false;
    setParagraphSlots(s);
}

void beginText(ChunkerState& s) {
    ChunkEntry& e = s.entry();
    if (s.newData && s.defining() && s.chunk == 0) e.text.charsBefore = e.text.charsAtParaStart = 0;
    e.flagsA |= kChunkRecount;
    s.text = TextWriting{};
    const bool continuation = e.flagsB & kChunkContinuation;
    if (!continuation) writeDefaultTabs(s);
    s.text.continuedParagraph = continuation;
    s.graphics = e.text.graphicsBefore;
    s.chars = e.text.charsAtParaStart;
    beginTableChunk(s);
    s.text.bodyStart = s.offset;
    const ChunkEntry& begun = s.entry();
    const auto& trailing = s.section().trailingItems;
    const DWORD trailingItems = s.chunk < trailing.size() ? trailing[s.chunk] : 0;
    if (continuation && (begun.text.charsBefore != begun.text.charsAtParaStart || trailingItems)) {
        s.skipTarget = begun.text.charsBefore;
        s.text.trailingToSkip = trailingItems;
        setTextMode(s, s.chars >= s.skipTarget && !trailingItems ? TextMode::Normal : TextMode::Skip);
    } else {
        setTextMode(s, TextMode::Normal);
    }
}

// Skip mode: the filter was put back at the start of the paragraph in which a continuation chunk begins; its
// output is only counted until the chunk's start is reached.
void skipped(ChunkerState& s, bool counts) {
    if (s.stop) return;
    if (counts) {
        ++s.chars;
        if (s.chars < s.skipTarget) return;
        if (s.chars == s.skipTarget && s.text.trailingToSkip == 0) setTextMode(s, TextMode::Normal);
        return;
    }
    if (s.chars >= s.skipTarget && s.text.trailingToSkip > 0 && --s.text.trailingToSkip == 0)
        setTextMode(s, TextMode::Normal);
}

namespace routines {

void putChar(WORD ch, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    const BYTE m = ch > 255 ? 1 : s.map[ch];
    if (m == 1) return putSpecialCharX(static_cast<WORD>(SpecialChar::NoGlyph), kCountsAsChar, u, 0);
    if (m == 0) return putCharX(ch, kCountsAsChar, u, 0);
    if (!textRoom(s, 1)) return;
    s.out[s.offset++] = m;
    stored(s, true);
}

void putCharX(WORD ch, WORD flags, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    const BYTE m = ch > 255 ? 1 : s.map[ch];
    if (m == 1) return putSpecialCharX(static_cast<WORD>(SpecialChar::NoGlyph), flags, u, 0);
    const BYTE payload[2] = {static_cast<BYTE>(flags), static_cast<BYTE>(m == 0 ? 255 : m)};
    putCountedToken(s, Token::FlaggedChar, payload, 2, flags & kCountsAsChar);
}

void putSpecialCharX(WORD code, WORD flags, SOUser u, SOUser) {
    const BYTE payload[2] = {static_cast<BYTE>(flags), static_cast<BYTE>(code)};
    putCountedToken(stateOf(u), Token::Special, payload, 2, flags & kCountsAsChar);
}

// Each character of a string goes its own way, so that a string that meets the chunk's end goes on in the
// next chunk, and one met while skipping is counted like single characters.
void putString(const BYTE* bytes, WORD length, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    for (WORD k = 0; bytes && k < length && !s.stop; ++k) {
        if (s.textMode == TextMode::Skip) {
            putDeletedChar(bytes[k], u, 0);
        } else if (s.textMode == TextMode::Normal) {
            putChar(bytes[k], u, 0);
        }
    }
}

void putCharAttr(WORD attr, WORD on, SOUser u, SOUser) {
    const BYTE payload[2] = {static_cast<BYTE>(attr), static_cast<BYTE>(on ? 1 : 0)};
    putCountedToken(stateOf(u), Token::CharAttr, payload, 2, false);
}

void putCharHeight(WORD halfPoints, SOUser u, SOUser) {
    putCountedToken(stateOf(u), Token::CharHeight, &halfPoints, sizeof halfPoints, false);
}

void tagBegin(DWORD tag, SOUser u, SOUser) {
    putCountedToken(stateOf(u), Token::TagBegin, &tag, sizeof tag, false);
}

void tagEnd(SOUser u, SOUser) {
    putCountedToken(stateOf(u), Token::TagEnd, nullptr, 0, false);
}

void putCharFontById(DWORD id, SOUser u, SOUser) {
    putCountedToken(stateOf(u), Token::Font, &id, sizeof id, false);
}

// Position and line tokens are dropped when they do not fit: the chunk is closed. When the paragraph goes on
// in a continuation chunk, the dropped token is one more item that the chunk made again skips.
void dropAtChunkEnd(ChunkerState& s) {
    const bool remaking = !s.newData;
    closeTextChunk(s);
    if (s.stop || remaking) return;
    std::vector<DWORD>& trailing = s.section().trailingItems;
    if (trailing.size() <= s.chunk) trailing.resize(s.chunk + 1u, 0);
    ++trailing[s.chunk];
}

void gotoPosition(const Position* position, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!position || s.stop) return;
    if (s.offset + tokenLength(Token::GotoPosition) > kChunkLimit) return dropAtChunkEnd(s);
    putCountedToken(s, Token::GotoPosition, position, sizeof *position, false);
}

void drawLine(const Position* position, DWORD colour, WORD shade, LONG width, LONG height, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!position || s.stop) return;
    if (s.offset + tokenLength(Token::DrawLine) > kChunkLimit) return dropAtChunkEnd(s);
#pragma pack(push, 1)
    struct {
        Position position;
        DWORD colour;
        WORD shade;
        LONG width, height;
    } payload{*position, colour, shade, width, height};
#pragma pack(pop)
    static_assert(sizeof payload == 26);
    putCountedToken(s, Token::DrawLine, &payload, sizeof payload, false);
}

void putDeletedChar(WORD, SOUser u, SOUser) {
    skipped(stateOf(u), true);
}

void putDeletedCharX(WORD, WORD flags, SOUser u, SOUser) {
    skipped(stateOf(u), flags & kCountsAsChar);
}

void putDeletedCharAttr(WORD, WORD, SOUser u, SOUser) {
    skipped(stateOf(u), false);
}

void putDeletedCharHeight(WORD, SOUser u, SOUser) {
    skipped(stateOf(u), false);
}

void deletedTagBegin(DWORD, SOUser u, SOUser) {
    skipped(stateOf(u), false);
}
void deletedTagEnd(SOUser u, SOUser) {
    skipped(stateOf(u), false);
}
void deletedFontById(DWORD, SOUser u, SOUser) {
    skipped(stateOf(u), false);
}
void deletedFontByName(WORD, const char*, SOUser u, SOUser) {
    skipped(stateOf(u), false);
}
void deletedPosition(const Position* position, SOUser u, SOUser) {
    if (position) skipped(stateOf(u), false);
}
void deletedLine(const Position* position, DWORD, WORD, LONG, LONG, SOUser u, SOUser) {
    if (position) skipped(stateOf(u), false);
}

WORD putDeletedBreak(WORD type, DWORD, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    switch (static_cast<BreakType>(type)) {
        case BreakType::Paragraph:
        case BreakType::TableCell:  // stored as one character, so skipped as one
            skipped(s, true);
            break;
        case BreakType::TableRow:
            skipped(s, false);
            break;
        case BreakType::SubdocBegin:
            s.modeBeforeSubdoc = TextMode::Skip;
            s.nesting = 1;
            setTextMode(s, TextMode::Subdocument);
            break;
        default:
            break;
    }
    return 0;
}

// Header, footer and note text is not kept. The end of the file's data or of the section closes every open
// sub-document and then acts as it does outside one.
WORD subdocPutBreak(WORD type, DWORD information, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    switch (static_cast<BreakType>(type)) {
        case BreakType::SubdocBegin:
            ++s.nesting;
            return 0;
        case BreakType::SubdocEnd:
            if (--s.nesting <= 0) {
                s.nesting = 0;
                setTextMode(s, s.modeBeforeSubdoc);
            }
            return 0;
        case BreakType::EndOfFile:
        case BreakType::EndOfSection:
            s.nesting = 0;
            setTextMode(s, s.modeBeforeSubdoc);
            return s.textMode == TextMode::Skip ? putDeletedBreak(type, information, u, 0)
                                                : putBreak(type, information, u, 0);
        default:
            return 0;
    }
}

// Fonts.
void startFontTable(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    SectionInfo& i = s.info();
    if (i.fontTable) {
        auto* fonts = reinterpret_cast<FontTableEntry*>(blockData(i.fontTable));
        for (WORD k = 0; k < i.fontCount; ++k) GlobalDeleteAtom(fonts[k].face);
        freeBlock(i.fontTable);
    }
    i.fontCount = 0;
    s.section().fontCapacity = 10;
    growBlock(i.fontTable, 10 * sizeof(FontTableEntry));
    s.clearSlot(Slot::StartFontTable);
    s.setSlot(Slot::PutFontTableEntry, slotRoutine<Slot::PutFontTableEntry>(&putFontTableEntry));
    s.setSlot(Slot::EndFontTable, slotRoutine<Slot::EndFontTable>(&endFontTable));
}

namespace {

FontTableEntry* fontEntries(ChunkerState& s) {
    return reinterpret_cast<FontTableEntry*>(blockData(s.info().fontTable));
}

bool appendFont(ChunkerState& s, DWORD id, WORD family, const char* face) {
    SectionInfo& i = s.info();
    if (!i.fontTable || i.fontCount == 0xFFFF) return false;
    Section& section = s.section();
    if (i.fontCount >= section.fontCapacity) {
        const DWORD capacity = section.fontCapacity + 10;
        if (!GlobalReAlloc(i.fontTable, capacity * sizeof(FontTableEntry), GMEM_ZEROINIT)) return false;
        section.fontCapacity = capacity;
    }
    const ATOM atom = GlobalAddAtom(face ? face : "");
    if (!atom) return false;
    fontEntries(s)[i.fontCount++] = FontTableEntry{id, family, atom};
    return true;
}

}  // namespace

void putFontTableEntry(DWORD id, WORD family, const char* face, SOUser u, SOUser) {
    appendFont(stateOf(u), id, family, face);
}

void endFontTable(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    s.setSlot(Slot::StartFontTable, slotRoutine<Slot::StartFontTable>(&startFontTable));
    s.clearSlot(Slot::PutFontTableEntry);
    s.clearSlot(Slot::EndFontTable);
}

void putCharFontByName(WORD family, const char* face, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!face || !*face || s.stop) return;
    if (!s.info().fontTable) {
        startFontTable(u, 0);
        endFontTable(u, 0);
    }
    const ATOM atom = GlobalFindAtom(face);
    const FontTableEntry* fonts = fontEntries(s);
    const WORD count = s.info().fontCount;
    for (WORD k = 0; atom && k < count; ++k) {
        if (fonts[k].face == atom) return putCharFontById(fonts[k].id, u, 0);
    }
    DWORD id = 0x40000000u + count;
    for (WORD k = 0; k < count; ++k) {
        if (fonts[k].id == id) {
            ++id;
            k = static_cast<WORD>(-1);  // search again from the first entry
        }
    }
    if (!appendFont(s, id, family, face)) return;
    putCharFontById(id, u, 0);
}

}  // namespace routines

void setTextMode(ChunkerState& s, TextMode mode) {
    using namespace routines;
    s.textMode = mode;
    const bool normal = mode == TextMode::Normal;
    const bool skip = mode == TextMode::Skip;
    const auto choose = [&](Slot slot, SORoutine normalRoutine, SORoutine skipRoutine) {
        s.setSlot(slot, normal ? normalRoutine : skip ? skipRoutine : nullptr);
    };
    choose(Slot::PutChar, slotRoutine<Slot::PutChar>(&putChar), slotRoutine<Slot::PutChar>(&putDeletedChar));
    choose(Slot::PutCharX, slotRoutine<Slot::PutCharX>(&putCharX), slotRoutine<Slot::PutCharX>(&putDeletedCharX));
    choose(Slot::PutSpecialCharX, slotRoutine<Slot::PutSpecialCharX>(&putSpecialCharX),
           slotRoutine<Slot::PutSpecialCharX>(&putDeletedCharX));
    choose(Slot::PutString, slotRoutine<Slot::PutString>(&putString), slotRoutine<Slot::PutString>(&putString));
    choose(Slot::PutCharAttr, slotRoutine<Slot::PutCharAttr>(&putCharAttr),
           slotRoutine<Slot::PutCharAttr>(&putDeletedCharAttr));
    choose(Slot::PutCharHeight, slotRoutine<Slot::PutCharHeight>(&putCharHeight),
           slotRoutine<Slot::PutCharHeight>(&putDeletedCharHeight));
    choose(Slot::TagBegin, slotRoutine<Slot::TagBegin>(&tagBegin), slotRoutine<Slot::TagBegin>(&deletedTagBegin));
    choose(Slot::TagEnd, slotRoutine<Slot::TagEnd>(&tagEnd), slotRoutine<Slot::TagEnd>(&deletedTagEnd));
    choose(Slot::PutCharFontById, slotRoutine<Slot::PutCharFontById>(&putCharFontById),
           slotRoutine<Slot::PutCharFontById>(&deletedFontById));
    choose(Slot::PutCharFontByName, slotRoutine<Slot::PutCharFontByName>(&putCharFontByName),
           slotRoutine<Slot::PutCharFontByName>(&deletedFontByName));
    choose(Slot::GotoPosition, slotRoutine<Slot::GotoPosition>(&gotoPosition),
           slotRoutine<Slot::GotoPosition>(&deletedPosition));
    choose(Slot::DrawLine, slotRoutine<Slot::DrawLine>(&drawLine), slotRoutine<Slot::DrawLine>(&deletedLine));
    choose(Slot::EndTabStops, slotRoutine<Slot::EndTabStops>(&endTabStops), nullptr);
    s.clearSlot(Slot::SubdocInfo);
    switch (mode) {
        case TextMode::Normal:
            s.setSlot(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&putBreak));
            break;
        case TextMode::Skip:
            s.setSlot(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&putDeletedBreak));
            break;
        case TextMode::Subdocument:
            s.setSlot(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&subdocPutBreak));
            break;
        case TextMode::Off:
            s.setSlot(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&putBreak));
            break;
    }
    setParagraphSlots(s);
    if (normal) {
        installTableSlots(s);
    } else {
        clearTableSlots(s);
    }
}

WORD textBreak(ChunkerState& s, WORD type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::Paragraph: {
            if (!textRoom(s, 3)) return 1;
            const BYTE code = 1;
            putCountedToken(s, Token::Break, &code, 1, true);
            if (!s.newData && !s.table.inTable && s.chars == s.entry().text.charsAtEnd) {
                endRemadeChunk(s);
                return 1;
            }
            if (!s.table.inTable) takeTextPosition(s);
            beginParagraph(s);
            return 0;
        }
        case BreakType::EndOfSection: {
            if (s.offset > s.text.bodyStart) s.clearNoData();
            ChunkEntry& e = s.entry();
            if (s.newData) s.markComplete(e);
            e.text.length = static_cast<WORD>(s.offset);
            e.text.charsAtEnd = s.chars;
            writeChunkEnd(s, s.offset);
            stopText(s);
            s.endSection(false);
            return 1;
        }
        case BreakType::EndOfFile: {
            if (s.offset > s.text.bodyStart) s.clearNoData();
            if (!textRoom(s, 3)) return 1;
            const BYTE code = 2;
            putCountedToken(s, Token::Break, &code, 1, true);
            ChunkEntry& e = s.entry();
            e.text.length = static_cast<WORD>(s.offset);
            e.text.charsAtEnd = s.chars;
            if (s.newData) s.markComplete(e);
            writeChunkEnd(s, s.offset);
            stopText(s);
            s.endSection(true);
            return 1;
        }
        case BreakType::SubdocBegin:
            s.modeBeforeSubdoc = TextMode::Normal;
            s.nesting = 1;
            setTextMode(s, TextMode::Subdocument);
            return 0;
        case BreakType::TableRow:
        case BreakType::TableCell:
            return tableBreak(s, type);
        default:
            return 0;
    }
}

}  // namespace vistrel::chunker
