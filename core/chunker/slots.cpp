// The section slots (type, name, date base, header information, bail-out, info, user data) and the break
// routine, which hands each break to the part of the chunker that owns the current section's type.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/chunker/chunker.h"
#include "core/chunker/text.h"
#include "platform/kernel/memory.h"

namespace vistrel::chunker {
namespace {

// A full name takes 40 bytes in SectionInfo::name: 39 characters and the terminating zero.
constexpr std::size_t kSectionNameMax = 39;

// Gives the name format for a type and points `counter` at the count it uses; the caller advances
// it. Bitmap and Vector share one count, so a bitmap section followed by a vector section become
// "Image 1" and "Image 2". Archive has no default name and answers nullptr for both.
const char* defaultName(SectionType type, WORD*& counter, ChunkerState& s) {
    switch (type) {
        case SectionType::Text:
            counter = &s.namesUsed[0];
            return "Document %u";
        case SectionType::Cells:
            counter = &s.namesUsed[1];
            return "Sheet %u";
        case SectionType::Fields:
            counter = &s.namesUsed[2];
            return "Database %u";
        case SectionType::Bitmap:
        case SectionType::Vector:
            counter = &s.namesUsed[3];
            return "Image %u";
        case SectionType::Archive:
            break;
    }
    counter = nullptr;
    return nullptr;
}

// The break types that are answered with 1 once the step has stopped. Any other type, including a
// value outside the enumeration, gets 0.
bool stopsWhenStopped(WORD type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::Paragraph:
        case BreakType::EndOfFile:
        case BreakType::EndOfSection:
        case BreakType::Cell:
        case BreakType::Record:
        case BreakType::ArchiveEntry:
        case BreakType::VectorGroup:
        case BreakType::TableRow:
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace routines {

void putSectionType(WORD type, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.defining()) return;
    // These slots come with the type, so a filter has to declare the type before it can name the
    // section or give header entries through them.
    s.setSlot(Slot::PutSectionName, slotRoutine<Slot::PutSectionName>(&putSectionName));
    s.setSlot(Slot::SetDateBase, slotRoutine<Slot::SetDateBase>(&setDateBase));
    s.setSlot(Slot::StartHdrInfo, slotRoutine<Slot::StartHdrInfo>(&startHdrInfo));
    s.setSlot(Slot::EndHdrInfo, slotRoutine<Slot::EndHdrInfo>(&endHdrInfo));
    s.setSlot(Slot::PutHdrEntry, slotRoutine<Slot::PutHdrEntry>(&putHdrEntry));
    const auto sectionType = static_cast<SectionType>(type);
    // Takes the type as an argument because info().type still holds its former value here. For
    // cells and fields it also resets info().grid, so a repeated type call discards a date base
    // set earlier.
    installTypeSlots(s, sectionType);
    WORD* counter = nullptr;
    if (const char* format = defaultName(sectionType, counter, s)) {
        // The counts belong to the whole file, not to a section: text, cells, text gives "Document
        // 1", "Sheet 1", "Document 2". A second type call for the same section uses up another
        // number.
        ++*counter;
        std::snprintf(s.info().name, sizeof s.info().name, format, unsigned{*counter});
    }
    s.info().type = sectionType;
}

void putSectionName(const char* name, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.defining() || !name) return;
    std::size_t n = 0;
    for (; n < kSectionNameMax && name[n]; ++n) {
        const BYTE m = s.map[static_cast<BYTE>(name[n])];
        // init() turned table value 255 into 0 in the map and 0 into 1. Turning 0 back to 255
        // restores the character and keeps a zero from ending the name early.
        s.info().name[n] = static_cast<char>(m == 0 ? 255 : m);
    }
    s.info().name[n] = 0;
}

// Has no defining() check of its own: startSection() clears this slot as soon as the filter's
// section call returns.
void setDateBase(DWORD day, WORD flags, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    s.info().grid.dateBase = day;
    s.info().grid.dateFlags = flags;
}

void startHdrInfo(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.defining()) return;
    // Drops the entries gathered so far, so a second start begins the list again from nothing.
    freeBlock(s.info().headerInfo);
    s.info().headerCount = 0;
    s.info().headerBytes = 0;
}

void endHdrInfo(SOUser, SOUser) {}

// Appends one entry to the header block: a HeaderEntry, then the bytes of both strings without
// terminating zeros. Strings of 3 and 5 characters add sizeof(HeaderEntry) + 8 bytes, and the
// stored lengths are what leads to the next entry. A null string counts as length 0.
void putHdrEntry(const char* first, const char* second, WORD type, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    SectionInfo& i = s.info();
    if (!s.defining()) return;
    const std::size_t length1 = first ? std::strlen(first) : 0;
    const std::size_t length2 = second ? std::strlen(second) : 0;
    const std::size_t bytes = sizeof(HeaderEntry) + length1 + length2;
    // The limit keeps headerBytes within its WORD, and with it both string lengths cast to WORD
    // below.
    if (std::size_t{i.headerBytes} + bytes > 0xFFFF) return;  // dropped, as an entry that cannot be stored
    HGLOBAL grown =
        i.headerInfo ? GlobalReAlloc(i.headerInfo, i.headerBytes + bytes, GMEM_ZEROINIT) : GlobalAlloc(GHND, bytes);
    // The old handle, headerBytes and headerCount are still untouched here, so a failed grow loses
    // only the new entry.
    if (!grown) return;
    i.headerInfo = grown;
    // The address is taken only now because growing may have moved the block.
    BYTE* at = blockData(i.headerInfo) + i.headerBytes;
    const HeaderEntry head{type, static_cast<WORD>(length1), static_cast<WORD>(length2)};
    std::memcpy(at, &head, sizeof head);
    if (length1) std::memcpy(at + sizeof head, first, length1);
    if (length2) std::memcpy(at + sizeof head + length1, second, length2);
    i.headerBytes = static_cast<WORD>(i.headerBytes + bytes);
    ++i.headerCount;
}

void bailOut(WORD, SOUser, SOUser) {
    fail(ThrowCode::CorruptFile);
}

void getInfo(WORD id, WORD* answer, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!answer) return;
    if (id == static_cast<WORD>(OutputInfo::StepStopped)) {
        // Once a text step is stopped every routine but the break is off, and the break only ends the step.
        answer[0] = s.stop && s.info().type == SectionType::Text && s.textMode == TextMode::Off ? 1 : 0;
        return;
    }
    if (id != static_cast<WORD>(OutputInfo::ColumnRange)) return;
    const SectionInfo& i = s.info();
    // While a cells chunk is made again, the filter learns the columns that chunk covers. remake()
    // puts s.cells back afterwards, so rangeAsked does not outlast it.
    if (!s.newData && i.type == SectionType::Cells && i.chunkTable) {
        answer[0] = s.entry().cells.firstColumn;
        answer[1] = s.entry().cells.lastColumn;
        s.cells.rangeAsked = true;
        return;
    }
    // Otherwise the range is the whole sheet: 10 columns answer 0 and 9. No columns, or another
    // section type, answers 0 and 0.
    answer[0] = 0;
    answer[1] = i.type == SectionType::Cells && i.grid.count ? static_cast<WORD>(i.grid.count - 1) : 0;
}

WORD userSaveData(const void* block, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!block) return 0xFFFF;
    // The store is made at the first save; setUpStores() installs this slot only when the filter's
    // record size is not zero.
    if (!s.userStore) s.userStore = std::make_unique<RecordStore>("USER", s.userBlockSize, 4024);
    const DWORD index = s.userStore->append(block);
    return static_cast<WORD>(std::min<DWORD>(index, 0xFFFE));
}

// Answers 0 when the record was found and 1 on failure, which includes a call before anything was
// saved.
WORD userRetrieveData(WORD index, void* out, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.userStore || !out) return 1;
    return s.userStore->get(index, out) ? 0 : 1;
}

WORD putBreak(WORD type, DWORD, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    // A stopped step no longer reaches the type's break handler; this lasts until beginChunk()
    // clears `stop`.
    if (s.stop) return stopsWhenStopped(type) ? 1 : 0;
    switch (s.info().type) {
        case SectionType::Text:
            return textBreak(s, type);
        case SectionType::Cells:
            return cellBreak(s, type);
        case SectionType::Fields:
            return fieldBreak(s, type);
        case SectionType::Bitmap:
            return bitmapBreak(s, type);
        case SectionType::Archive:
            return archiveBreak(s, type);
        case SectionType::Vector:
            return vectorBreak(s, type);
    }
    // Reached when the filter declared a type outside the enumeration, since putSectionType()
    // casts its WORD unchecked.
    return 0;
}

}  // namespace routines

// Has to run before the first startSection(), in which the filter declares its section through
// PutSectionType.
void installSectionSlots(ChunkerState& s) {
    s.setSlot(Slot::PutSectionType, slotRoutine<Slot::PutSectionType>(&routines::putSectionType));
    s.setSlot(Slot::BailOut, slotRoutine<Slot::BailOut>(&routines::bailOut));
    s.setSlot(Slot::GetInfo, slotRoutine<Slot::GetInfo>(&routines::getInfo));
}

void installTypeSlots(ChunkerState& s, SectionType type) {
    switch (type) {
        case SectionType::Text:
            resetTextSection(s);
            setTextMode(s, TextMode::Normal);
            // The font table may be given at any time; the text modes leave its slots alone.
            s.setSlot(Slot::StartFontTable, slotRoutine<Slot::StartFontTable>(&routines::startFontTable));
            break;
        case SectionType::Cells:
        case SectionType::Fields:
            s.info().grid = GridSectionFields{};
            installGridDeclarationSlots(s, type);
            break;
        case SectionType::Bitmap:
            installBitmapSlots(s);
            break;
        case SectionType::Vector:
            installVectorSlots(s);
            break;
        case SectionType::Archive:
            break;
    }
}

// Resets the step's state and lets the section's type begin its chunk. The caller has already set
// s.chunk and s.out and restored the filter's position. The answer is 1 while the section is being
// defined, else 0; readAhead() passes it on as firstStep.
int beginChunk(ChunkerState& s) {
    s.stop = false;
    s.offset = 0;
    s.nesting = 0;
    const int result = s.defining() ? 1 : 0;
    // Before the section's own start, which may count its way to a band inside a strip with a break of its own.
    if (s.info().type != SectionType::Text) s.setSlot(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&routines::putBreak));
    switch (s.info().type) {
        case SectionType::Text:
            beginText(s);
            break;
        case SectionType::Cells:
            beginCells(s);
            break;
        case SectionType::Fields:
            beginFields(s);
            break;
        case SectionType::Bitmap:
            beginBitmap(s);
            break;
        case SectionType::Archive:
            beginArchive(s);
            break;
        case SectionType::Vector:
            beginVector(s);
            break;
    }
    return result;
}

void endOfDataWithoutBreak(ChunkerState& s) {
    // The data may end while text is in another mode; going back to Normal with no nesting lets
    // the final break act on the section's own text.
    if (s.info().type == SectionType::Text && s.textMode != TextMode::Normal) {
        s.nesting = 0;
        setTextMode(s, TextMode::Normal);
    }
    // Called directly, not through the slot, so it runs whatever routine the PutBreak slot holds.
    routines::putBreak(static_cast<WORD>(BreakType::EndOfFile), 0, reinterpret_cast<SOUser>(&s), 0);
}

}  // namespace vistrel::chunker
