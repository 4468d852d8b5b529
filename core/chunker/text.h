// The stream-output routines of text sections.
#pragma once

#include "core/chunker/chunker.h"

namespace vistrel::chunker {

void putCountedToken(ChunkerState& s, Token token, const void* payload, std::size_t bytes, bool counts);
// A skipped item of a continuation chunk that is made again.
void skipped(ChunkerState& s, bool counts);

namespace routines {
void putChar(WORD ch, SOUser u, SOUser);
void putCharX(WORD ch, WORD flags, SOUser u, SOUser);
void putSpecialCharX(WORD code, WORD flags, SOUser u, SOUser);
void putString(const BYTE* bytes, WORD length, SOUser u, SOUser);
void putCharAttr(WORD attr, WORD on, SOUser u, SOUser);
void putCharHeight(WORD halfPoints, SOUser u, SOUser);
void tagBegin(DWORD tag, SOUser u, SOUser);
void tagEnd(SOUser u, SOUser);
void putCharFontById(DWORD id, SOUser u, SOUser);
void putCharFontByName(WORD family, const char* face, SOUser u, SOUser);
void startFontTable(SOUser u, SOUser);
void putFontTableEntry(DWORD id, WORD family, const char* face, SOUser u, SOUser);
void endFontTable(SOUser u, SOUser);
void gotoPosition(const Position* position, SOUser u, SOUser);
void drawLine(const Position* position, DWORD colour, WORD shade, LONG width, LONG height, SOUser u, SOUser);
void putDeletedChar(WORD ch, SOUser u, SOUser);
void putDeletedCharX(WORD ch, WORD flags, SOUser u, SOUser);
void putDeletedCharAttr(WORD attr, WORD on, SOUser u, SOUser);
void putDeletedCharHeight(WORD halfPoints, SOUser u, SOUser);
WORD putDeletedBreak(WORD type, DWORD information, SOUser u, SOUser);
WORD subdocPutBreak(WORD type, DWORD information, SOUser u, SOUser);

void putParaAlign(WORD align, SOUser u, SOUser);
void updateParaAlign(WORD align, SOUser u, SOUser);
void putParaIndents(LONG left, LONG right, LONG first, SOUser u, SOUser);
void updateParaIndents(LONG left, LONG right, LONG first, SOUser u, SOUser);
void putMargins(LONG left, LONG right, SOUser u, SOUser);
void updateMargins(LONG left, LONG right, SOUser u, SOUser);
void putParaSpacing(WORD kind, LONG line, LONG before, LONG after, SOUser u, SOUser);
void updateParaSpacing(WORD kind, LONG line, LONG before, LONG after, SOUser u, SOUser);
void startTabStops(SOUser u, SOUser);
void putTabStop(const TabStop* stop, SOUser u, SOUser);
void endTabStops(SOUser u, SOUser);

void beginTable(SOUser u, SOUser);
void endTable(SOUser u, SOUser);
void beginTableAgain(SOUser u, SOUser);
void endTableAgain(SOUser u, SOUser);
void putTableRowFormat(LONG left, WORD height, WORD kind, WORD gap, WORD align, WORD cells, SOUser u, SOUser);
void putTableCellInfo(const TableCellInfo* cell, SOUser u, SOUser);
void putGraphicObject(const GraphicObject* object, SOUser u, SOUser);

// Of the other section types, for the export table.
void startCellInfo(SOUser u, SOUser);
void putColumnInfo(const ColumnInfo* info, SOUser u, SOUser);
void putDataCell(const DataCell* cell, SOUser u, SOUser);
void putTextCell(const TextCellHeader* header, WORD count, const BYTE* chars, WORD more, SOUser u, SOUser);
void putMoreText(WORD count, const BYTE* chars, WORD more, SOUser u, SOUser);
void putDataCellNot(const DataCell* cell, SOUser u, SOUser);
void putTextCellNot(const TextCellHeader* header, WORD count, const BYTE* chars, WORD more, SOUser u, SOUser);
void putMoreTextNot(WORD count, const BYTE* chars, WORD more, SOUser u, SOUser);
void startFieldInfo(SOUser u, SOUser);
void putFieldInfo(const FieldInfo* info, SOUser u, SOUser);
void putField(const void* value, SOUser u, SOUser);
void putVarField(const BYTE* chars, WORD count, WORD more, SOUser u, SOUser);
void putMoreVarField(const BYTE* chars, WORD count, WORD more, SOUser u, SOUser);
void putBitmapHeader(const BitmapHeader* header, SOUser u, SOUser);
void startPalette(SOUser u, SOUser);
void putPaletteEntry(WORD red, WORD green, WORD blue, SOUser u, SOUser);
void endPalette(SOUser u, SOUser);
void putScanLine(const BYTE* line, SOUser u, SOUser);
void putReversedRgb(const BYTE* line, SOUser u, SOUser);
WORD continuationBreak(WORD type, DWORD information, SOUser u, SOUser);
void putArchiveField(WORD id, WORD count, const BYTE* bytes, SOUser u, SOUser);
// The block opens with a WORD giving its own size, and that many bytes are copied, size word
// included, but no more than the section's header field holds. A short header leaves the rest of
// the field as it was, and a null one changes nothing.
void putVectorHeader(const void* header, SOUser u, SOUser);
// Serves both the VectorObject and the VectorAttr slot. Null data gives a record of size 0. Room
// is needed for the record head, the data and the two-byte end marker; without it the chunk is
// closed first. If that chunk had a group break, the call stores nothing, since the next chunk
// starts again from that break; otherwise the record goes into a continuation chunk. A record too
// large for an empty chunk is dropped but still counted, because continuationItem counts it too.
void vectorObject(WORD id, WORD size, const void* data, SOUser u, SOUser);
// Count and capacity go to zero along with the freed block; a capacity left over would let the
// next entry skip its allocation. No closing call is needed, as the count is kept up to date by
// each entry.
void startVectorPalette(SOUser u, SOUser);
// The block grows by 16 entries when full, so entries 0, 16 and 32 allocate. If growth fails, the
// entry is dropped and the count stays, so the next one tries again. Colours keep only their low
// byte: 0x1FF is stored as 0xFF. Entries past 0xFFFF are ignored.
void putVectorPaletteEntry(WORD red, WORD green, WORD blue, SOUser u, SOUser);
// Counts first and compares afterwards: with a shared start of 10 and 14 records before the chunk,
// four calls are passed over, the fourth puts vectorObject in both slots, and the fifth record is
// stored. beginVector must therefore install it only while the count is still below the target, or
// one record would be lost.
void continuationItem(WORD id, WORD size, const void* data, SOUser u, SOUser);
// Fields and variable fields that a filter may call to say nothing; no slot holds them.
void dummyField(const void* value, SOUser u, SOUser);
void dummyVarField(const BYTE* chars, WORD count, WORD more, SOUser u, SOUser);
}  // namespace routines

}  // namespace vistrel::chunker
