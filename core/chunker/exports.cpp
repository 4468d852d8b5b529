// The chunker's exports and its ordinal table. Each entry point holds the filter block for its call; memory
// running out anywhere inside is the out-of-memory throw.
#include "contracts/chunk_access.h"

#include <new>

#include "core/chunker/lifecycle.h"
#include "core/chunker/text.h"
#include "platform/kernel/module.h"

namespace vistrel {

using namespace chunker;

namespace {

// The result type is deduced from fn: fail never returns, so the catch path has no value to give.
// Only std::bad_alloc is turned into the chunker's throw; any other exception passes through
// unchanged.
template <class Fn>
auto guarded(Fn fn) {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        fail(ThrowCode::OutOfMemory);
    }
}

}  // namespace

// Works on the bare handle, as CHDEINIT does: neither takes an EntryGuard, and neither runs under
// guarded. The result of init is reduced to 1 or 0.
WORD CHINIT(HGLOBAL filterBlock) {
    return init(filterBlock) ? 1 : 0;
}

void CHDEINIT(HGLOBAL filterBlock) {
    deinit(filterBlock);
}

// The guard is declared outside the lambda, so the state stays held until readAhead has returned
// or thrown. Without a state the answer is 0, and neither section nor firstStep is written.
WORD CHREADAHEAD(HGLOBAL filterBlock, WORD* section, WORD* firstStep) {
    EntryGuard guard(filterBlock);
    if (!guard.state()) return 0;
    return guarded([&] { return readAhead(*guard.state(), section, firstStep); });
}

// Section and chunk go to getChunk as given, with no range check here. An empty handle is the
// answer when the guard finds no state.
HGLOBAL CHGETCHUNK(WORD section, WORD chunk, HGLOBAL filterBlock) {
    EntryGuard guard(filterBlock);
    if (!guard.state()) return {};
    return guarded([&] { return getChunk(*guard.state(), section, chunk); });
}

// The pointer outlives the guard, because it leads into the sections deque of the state. Adding a
// section at the end of a deque leaves references to the earlier ones valid, which a vector would
// not promise. It goes stale once its section or the state is destroyed.
SectionInfo* CHLOCKSECTIONINFO(HGLOBAL filterBlock, WORD section) {
    EntryGuard guard(filterBlock);
    // Sections count from 0: with three of them, 2 is the last accepted and 3 gives null.
    if (!guard.state() || section >= guard.state()->sections.size()) return nullptr;
    return &guard.state()->sections[section].info;
}

// There is nothing to undo, as CHLOCKSECTIONINFO keeps no count and its guard has already ended
// when it returns.
void CHUNLOCKSECTIONINFO(HGLOBAL, WORD) {}

// Gives a snapshot: later reading does not update it, and the handles in it, such as chunkTable,
// still name the chunker's own blocks. On failure out is left untouched.
WORD CHGETSECINFO(HGLOBAL filterBlock, WORD section, SectionInfo* out) {
    const SectionInfo* info = CHLOCKSECTIONINFO(filterBlock, section);
    if (!info || !out) return 0;
    *out = *info;
    return 1;
}

// The handle is the chunker's own block of column or field records. It can change while a section
// is being defined: startFieldInfo frees the block and appendGridInfo grows it through a reference
// to the handle, so ask again after that.
HGLOBAL CHGETSECDATA(HGLOBAL filterBlock, WORD section) {
    const SectionInfo* info = CHLOCKSECTIONINFO(filterBlock, section);
    if (!info || (info->type != SectionType::Cells && info->type != SectionType::Fields)) return {};
    return info->grid.records;
}

WORD CHTOTALCHUNKS(WORD section, HGLOBAL filterBlock) {
    const SectionInfo* info = CHLOCKSECTIONINFO(filterBlock, section);
    // lastChunk is an index, so an index of 4 means 5 chunks. The table is tested first because an
    // index of 0 would otherwise count as one chunk in a section that has no table yet.
    return info && info->chunkTable ? static_cast<WORD>(info->lastChunk + 1) : 0;
}

// The section number is ignored; only keepFrom reaches flushChunks.
WORD CHFLUSHCHUNKS(WORD, WORD keepFrom, HGLOBAL filterBlock) {
    EntryGuard guard(filterBlock);
    return guard.state() ? flushChunks(*guard.state(), keepFrom) : 0;
}

// The answer is 0 whether or not the call reached doFilterSpecial, so a caller learns nothing from
// it.
WORD CHDOFILTERSPECIAL(DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5, HGLOBAL filterBlock) {
    EntryGuard guard(filterBlock);
    if (guard.state())
        guarded([&] {
            doFilterSpecial(*guard.state(), a1, a2, a3, a4, a5);
            return 0;
        });
    return 0;
}

namespace {

// Shared by the three bitmap entry points. The section is the one the caller names, which need not
// be the state's current one. An answer of 1 means that step ran to its end; 0 means there was no
// state, no such section or one of another type, and step was not called.
template <class Step>
WORD onBitmapSection(HGLOBAL filterBlock, WORD section, Step step) {
    EntryGuard guard(filterBlock);
    ChunkerState* s = guard.state();
    // The order matters: the state must exist before its sections are counted, and the index must
    // be in range before the type is read.
    if (!s || section >= s->sections.size() || s->sections[section].info.type != SectionType::Bitmap) return 0;
    return guarded([&] {
        step(*s, s->sections[section]);
        return WORD{1};
    });
}

}  // namespace

WORD CHINITBITMAPSECTION(HGLOBAL filterBlock, WORD section) {
    return onBitmapSection(filterBlock, section, layOutBitmap);
}

WORD CHINITBITMAPDISPLAYINFO(HGLOBAL filterBlock, WORD section) {
    return onBitmapSection(filterBlock, section, fillDisplayHeader);
}

WORD CHSETUPBITMAPCHUNKTABLE(HGLOBAL filterBlock, WORD section) {
    return onBitmapSection(filterBlock, section, setUpBitmapChunkTable);
}

// The cast drops the signature, so the compiler cannot check a caller's use: whoever fetches an
// entry must cast it back to the exact type of the routine.
#define VISTREL_ENTRY(ORDINAL, FN) \
    { ORDINAL, reinterpret_cast<FARPROC>(&(FN)) }

// Callers depend on the ordinals, so a routine must keep its number. Gaps such as 13 and 18 are
// allowed, and two numbers may share a routine, as 153 and 154 do. The entry with ordinal 0 and a
// null pointer marks the end, so new entries go before it.
extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    VISTREL_ENTRY(kChGetChunk, CHGETCHUNK),
    VISTREL_ENTRY(kChReadAhead, CHREADAHEAD),
    VISTREL_ENTRY(kChInit, CHINIT),
    VISTREL_ENTRY(kChDeinit, CHDEINIT),
    VISTREL_ENTRY(kChGetSecData, CHGETSECDATA),
    VISTREL_ENTRY(kChGetSecInfo, CHGETSECINFO),
    VISTREL_ENTRY(kChTotalChunks, CHTOTALCHUNKS),
    VISTREL_ENTRY(kChDoFilterSpecial, CHDOFILTERSPECIAL),
    VISTREL_ENTRY(kChFlushChunks, CHFLUSHCHUNKS),
    VISTREL_ENTRY(kChLockSectionInfo, CHLOCKSECTIONINFO),
    VISTREL_ENTRY(kChUnlockSectionInfo, CHUNLOCKSECTIONINFO),
    VISTREL_ENTRY(kChInitBitmapSection, CHINITBITMAPSECTION),
    VISTREL_ENTRY(kChInitBitmapDisplayInfo, CHINITBITMAPDISPLAYINFO),
    VISTREL_ENTRY(kChSetupBitmapChunkTable, CHSETUPBITMAPCHUNKTABLE),
    // Stream-output routines that a caller may put into a filter's slots itself.
    VISTREL_ENTRY(1, routines::putChar),
    VISTREL_ENTRY(2, routines::putCharX),
    VISTREL_ENTRY(3, routines::putSpecialCharX),
    VISTREL_ENTRY(4, routines::putCharAttr),
    VISTREL_ENTRY(5, routines::putCharHeight),
    VISTREL_ENTRY(6, routines::putParaAlign),
    VISTREL_ENTRY(7, routines::putParaIndents),
    VISTREL_ENTRY(8, routines::putMargins),
    VISTREL_ENTRY(9, routines::startTabStops),
    VISTREL_ENTRY(10, routines::putTabStop),
    VISTREL_ENTRY(11, routines::endTabStops),
    VISTREL_ENTRY(12, routines::putBreak),
    VISTREL_ENTRY(14, routines::updateParaAlign),
    VISTREL_ENTRY(15, routines::updateParaIndents),
    VISTREL_ENTRY(16, routines::updateMargins),
    VISTREL_ENTRY(17, routines::gotoPosition),
    VISTREL_ENTRY(19, routines::bailOut),
    VISTREL_ENTRY(20, routines::putColumnInfo),
    VISTREL_ENTRY(21, routines::putFieldInfo),
    VISTREL_ENTRY(22, routines::putTextCell),
    VISTREL_ENTRY(23, routines::putMoreText),
    VISTREL_ENTRY(24, routines::putDataCell),
    VISTREL_ENTRY(25, routines::putField),
    VISTREL_ENTRY(26, routines::putVarField),
    VISTREL_ENTRY(27, routines::putMoreVarField),
    VISTREL_ENTRY(28, routines::putSectionType),
    VISTREL_ENTRY(29, routines::putSectionName),
    VISTREL_ENTRY(30, routines::setDateBase),
    VISTREL_ENTRY(31, routines::subdocPutBreak),
    VISTREL_ENTRY(32, routines::startCellInfo),
    VISTREL_ENTRY(33, routines::dummyField),
    VISTREL_ENTRY(34, routines::dummyVarField),
    VISTREL_ENTRY(35, routines::putString),
    VISTREL_ENTRY(37, routines::drawLine),
    VISTREL_ENTRY(113, routines::putDeletedBreak),
    VISTREL_ENTRY(114, routines::putDeletedChar),
    VISTREL_ENTRY(115, routines::putDeletedCharX),
    VISTREL_ENTRY(117, routines::tagBegin),
    VISTREL_ENTRY(118, routines::tagEnd),
    VISTREL_ENTRY(123, routines::putDeletedCharAttr),
    VISTREL_ENTRY(124, routines::putDeletedCharHeight),
    VISTREL_ENTRY(125, routines::getInfo),
    VISTREL_ENTRY(126, routines::putDataCellNot),
    VISTREL_ENTRY(127, routines::putTextCellNot),
    VISTREL_ENTRY(128, routines::putMoreTextNot),
    VISTREL_ENTRY(129, routines::userSaveData),
    VISTREL_ENTRY(130, routines::userRetrieveData),
    VISTREL_ENTRY(131, routines::startFieldInfo),
    VISTREL_ENTRY(132, routines::putBitmapHeader),
    VISTREL_ENTRY(133, routines::startPalette),
    VISTREL_ENTRY(134, routines::putPaletteEntry),
    VISTREL_ENTRY(135, routines::endPalette),
    VISTREL_ENTRY(136, routines::putScanLine),
    VISTREL_ENTRY(138, routines::putReversedRgb),
    VISTREL_ENTRY(139, routines::continuationBreak),
    VISTREL_ENTRY(140, routines::startFontTable),
    VISTREL_ENTRY(141, routines::putFontTableEntry),
    VISTREL_ENTRY(142, routines::endFontTable),
    VISTREL_ENTRY(143, routines::putCharFontById),
    VISTREL_ENTRY(144, routines::putCharFontByName),
    VISTREL_ENTRY(145, routines::putParaSpacing),
    VISTREL_ENTRY(146, routines::putArchiveField),
    VISTREL_ENTRY(147, routines::startHdrInfo),
    VISTREL_ENTRY(148, routines::endHdrInfo),
    VISTREL_ENTRY(149, routines::putHdrEntry),
    VISTREL_ENTRY(151, routines::updateParaSpacing),
    VISTREL_ENTRY(152, routines::putVectorHeader),
    VISTREL_ENTRY(153, routines::vectorObject),
    VISTREL_ENTRY(154, routines::vectorObject),
    VISTREL_ENTRY(155, routines::startVectorPalette),
    VISTREL_ENTRY(156, routines::putVectorPaletteEntry),
    VISTREL_ENTRY(157, routines::continuationItem),
    VISTREL_ENTRY(159, routines::beginTable),
    VISTREL_ENTRY(160, routines::endTable),
    VISTREL_ENTRY(161, routines::putTableRowFormat),
    VISTREL_ENTRY(162, routines::putTableCellInfo),
    VISTREL_ENTRY(163, routines::putGraphicObject),
    VISTREL_ENTRY(164, routines::beginTableAgain),
    VISTREL_ENTRY(165, routines::endTableAgain),
    {0, nullptr}};

#undef VISTREL_ENTRY

}  // namespace vistrel
