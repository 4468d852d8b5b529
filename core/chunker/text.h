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
}  // namespace routines

}  // namespace vistrel::chunker
