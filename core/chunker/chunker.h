// The chunker's state for one open file, and the routines that its parts share. Everything hangs off the
// filter block: the character map, the stores, the sections with their chunk tables, the chunk cache and the
// write chunk. The stream-output routines find the state through the first user value, which CHINIT gives the
// filter.
#pragma once

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "contracts/chunk.h"
#include "contracts/filter_block.h"
#include "core/charmap/charmap.h"
#include "core/chunker/failure.h"
#include "core/chunker/stores.h"
#include "platform/kernel/atom.h"
#include "platform/kernel/memory.h"

namespace vistrel {

namespace chunker {

inline constexpr std::size_t kMaxCachedChunks = 8;
inline constexpr WORD kChunkTableGrowth = 5;

// A chunk buffer: a global block, since its handle goes to the engines. It stays locked while the chunker
// holds it, so its data pointer stays valid.
struct Buffer {
    HGLOBAL handle;
    BYTE* data = nullptr;
    std::size_t size = 0;
};
Buffer allocBuffer(std::size_t size);
void freeBuffer(Buffer& buffer);
// Gives the buffer exactly the size asked; false when it cannot grow.
bool fitBuffer(Buffer& buffer, std::size_t size);

struct CachedChunk {
    Buffer buffer;
    WORD section = 0;
    WORD chunk = 0;
};

// A global block's data, for blocks the chunker grows and reads between calls.
BYTE* blockData(HGLOBAL block);
// Grows (or makes) a zeroed block to the size; throws 1 when it cannot.
BYTE* growBlock(HGLOBAL& block, std::size_t bytes);
void freeBlock(HGLOBAL& block);

// Payload offsets, in the chunk, of the current paragraph's property tokens; -1 for none.
struct ParagraphTokens {
    long align = -1, indents = -1, margins = -1, spacing = -1, tabs = -1;
};

struct TextWriting {
    std::size_t paraStart = 0;      // offset of the current paragraph's first byte
    std::size_t lastParaStart = 0;  // where the last position was taken; 0 for none
    std::size_t prefix = 0;         // bytes of property tokens at the paragraph's start
    ParagraphTokens tokens;
    WORD tabCount = 0;
    WORD tabIndex = 0;
    DWORD charsAtLastParaStart = 0;
    bool continuedParagraph = false;  // the paragraph began in the chunk before: its properties stay there
    std::size_t bodyStart = 0;        // offset after the tokens a chunk begins with
    DWORD itemsSinceCount = 0;        // items stored since the last one that counts as a character
    DWORD trailingToSkip = 0;         // items a re-made continuation chunk still skips after its target
};

struct TableWriting {
    bool inTable = false;
    DWORD table = 0;  // number of the current table
    WORD row = 0;
    WORD cell = 0;
    WORD cellInfo = 0;
    WORD rowCells = 0;
    bool rowFormatGiven = false;
    DWORD rowRecord = 0;  // offset of the current row record in the row store
    bool haveRowRecord = false;
};

// What a cut at the last position taken rolls back, so that the text read again does not count twice.
struct CutPoint {
    TableWriting table;
    WORD tablesBegun = 0;
    WORD tablesEnded = 0;
    DWORD rowStoreUsed = 0;
    DWORD graphics = 0;
};

struct BitmapLayout {
    std::size_t lineBytes = 0;
    std::size_t paddedLineBytes = 0;
    std::size_t bandBytes = 0;
    bool bottomUp = false;
    bool reverseRgb = false;
};

// A block of columns of a wide sheet with chunks of its own. While the sheet is read ahead its chunks are only
// measured: where each would end is all the chunk table needs, and a chunk is made when an engine asks.
struct ColumnGroup {
    WORD first = 0, last = 0;         // columns
    std::size_t offset = 0;           // where the group's current chunk would be written
    std::size_t index = kChunkLimit;  // and its next index WORD
    bool content = false;             // a cell with content since the last row end
    long chunk = -1;                  // the group's current chunk entry; -1 none yet
    WORD chunkFirstRow = 0;
    std::size_t rowBytes = 0;  // of the current row's cells in this group
    WORD rowCells = 0;
};

struct Section {
    SectionInfo info{};
    // Text.
    WORD tablesBegun = 0;
    WORD tableCapacity = 0;
    DWORD rowStoreUsed = 0;
    DWORD rowStoreAllocated = 0;
    DWORD graphicCapacity = 0;
    WORD graphicRecordSize = 0;
    DWORD fontCapacity = 0;
    // Bitmap and vector.
    BitmapLayout bitmap;
    WORD paletteCapacity = 0;
    DWORD coloursUsed = 0;
    // Cells: the column groups of a sheet wider than one group, and whether its chunks are only measured.
    std::vector<ColumnGroup> groups;
    // For each continuation chunk, the items that followed the last counted character before its start: a
    // re-made chunk skips them too, so that it starts where it first started.
    std::vector<DWORD> trailingItems;

    std::size_t chunkSize() const {
        return info.type == SectionType::Bitmap && bitmap.bandBytes ? bitmap.bandBytes : kChunkBytes;
    }
};

// How the text routines are programmed: storing, only counting up to a re-made chunk's start, or dropping a
// header, footer or note.
enum class TextMode { Off, Normal, Skip, Subdocument };

struct CellWriting {
    WORD row = 0;
    WORD column = 0;
    std::size_t index = kChunkLimit;  // offset of the next index WORD
    bool content = false;             // a cell with content since the last row end
    bool rowsKept = false;            // a row with content ended in this chunk
    bool textOpen = false;            // a text cell waits for more text
    std::size_t openRecord = 0;
    std::vector<BYTE> rowStart;  // the filter's position at the start of the current row
    bool rangeAsked = false;     // the filter asked which columns to give (SOGETINFO) in this step
    bool allColumns = false;     // a chunk made again is given every column: those outside it are passed over
    WORD rowsThisStep = 0;
    std::size_t textBytes = 0;  // measured bytes of the open text cell
    // The columns declared again at a row start: how many were given, and how many the section had before.
    bool declaring = false;
    WORD declared = 0;
    WORD countBefore = 0;
};

struct FieldWriting {
    DWORD record = 0;
    WORD field = 0;
    std::size_t index = kChunkLimit;
    bool varOpen = false;
    std::size_t openValue = 0;
    bool recordEnded = false;  // a position was taken at a record end in this chunk
};

struct VectorWriting {
    DWORD records = 0;
    DWORD recordsAtBreak = 0;
    bool skipping = false;
};

struct ArchiveWriting {
    std::size_t index = kChunkLimit;
    WORD entry = 0;
    bool entryEnded = false;
};

struct BitmapWriting {
    DWORD line = 0;      // lines of the strip delivered so far
    DWORD first = 0;     // the strip's lines before the band: passed over when a later band is made again
    DWORD lastLine = 0;  // the count at which the band is closed
    std::size_t position = 0;
    bool lineOpen = false;  // a scan line was given since the last line end
    bool done = false;      // every band of the section is closed
};

// The chunks of one long paragraph that are made together when one of them is made again: making any of them
// reads the paragraph from its start, passing the others. Each goes into a buffer of its own and, once whole,
// into the cache.
struct RemakeRun {
    WORD first = 0, last = 0;  // the chunks made, the asked one among them; last == first: the asked one alone
    WORD asked = 0;
    WORD whole = 0;             // chunks [first, first + whole) are made
    std::vector<BYTE*> data;    // by chunk from first
    std::vector<Buffer> extra;  // the buffers of the chunks other than the asked one, which the cache holds
};

}  // namespace chunker

struct ChunkerState {
    HGLOBAL blockHandle;
    FilterBlock* block = nullptr;  // locked while an entry point runs
    CharTable map{};
    bool ansi = false;  // the filter's text is ANSI already: cells and fields are stored as given

    // Stores.
    std::unique_ptr<chunker::RecordStore> positions;
    std::unique_ptr<chunker::RecordStore> sectionStore;
    std::unique_ptr<chunker::RecordStore> userStore;
    std::vector<BYTE> staging;  // the last position taken
    std::vector<BYTE> restoreBuffer;
    std::vector<BYTE> sectionBuffer;
    WORD userBlockSize = 0;

    // Chunks.
    std::vector<chunker::CachedChunk> cache;  // front: most recently used
    chunker::Buffer write;
    WORD writeSection = 0;
    WORD writeChunk = 0;
    bool haveWriteChunk = false;

    std::deque<chunker::Section> sections;
    WORD current = 0;
    WORD sectionsAdded = 0;
    WORD namesUsed[4] = {};  // documents, sheets, databases, images

    // Writing.
    BYTE* out = nullptr;
    std::size_t offset = 0;
    WORD chunk = 0;  // the chunk being written or made
    DWORD chars = 0;
    DWORD skipTarget = 0;
    bool newData = false;  // a read-ahead step runs; clear while a chunk is made again
    bool stop = false;
    bool endReached = false;
    bool chunkStored = true;  // the step stores its chunk in the write buffer (not only measures it)
    int nesting = 0;
    chunker::TextMode textMode = chunker::TextMode::Off;
    chunker::TextMode modeBeforeSubdoc = chunker::TextMode::Normal;
    chunker::TextWriting text;
    chunker::TableWriting table;
    chunker::CutPoint cut;
    DWORD graphics = 0;
    chunker::RemakeRun remaking;
    chunker::CellWriting cells;
    chunker::FieldWriting fields;
    chunker::VectorWriting vector;
    chunker::ArchiveWriting archive;
    chunker::BitmapWriting bitmap;

    // Helpers shared by the parts.
    chunker::Section& section() { return sections[current]; }
    SectionInfo& info() { return sections[current].info; }
    ChunkEntry* entries() { return reinterpret_cast<ChunkEntry*>(chunker::blockData(info().chunkTable)); }
    ChunkEntry& entry(WORD k) { return entries()[k]; }
    ChunkEntry& entry() { return entry(chunk); }
    bool defining() { return info().flags & kSectionDefining; }

    void setSlot(Slot slot, SORoutine routine) {
        block->routines.VWSETSORTN(static_cast<WORD>(slot), routine, block->instance);
    }
    void clearSlot(Slot slot) { setSlot(slot, nullptr); }

    // Filter positions.
    void takePosition();               // TELL, then GETDATA into the staging buffer
    WORD storePosition();              // appends the staging buffer; answers its index
    bool restorePosition(WORD index);  // false when there is no such record
    void restoreGiven(const std::vector<BYTE>& save);

    // Chunk table.
    WORD newEntry();  // a zeroed entry after the last; throws 1 when the table cannot grow
    void markComplete(ChunkEntry& e);
    void clearNoData() { info().flags &= ~kSectionNoData; }

    // The write chunk moves into the cache and a fresh buffer takes its place (continuation chunks).
    void continueInFreshBuffer(WORD nextChunk);
    // While chunks are made again together: the chunk made is whole, and the next one is made on in its buffer.
    bool remakesNext() const { return !newData && chunk < remaking.last; }
    void continueRemake();

    // Sections.
    void addSection();  // at a section end while new data is read
    void endSection(bool endOfData);

    template <class T>
    void put(std::size_t at, const T& value) {
        std::memcpy(out + at, &value, sizeof value);
    }
};

namespace chunker {

ChunkerState& stateOf(SOUser user1);

// Parts of the chunker, one file each.
void installSectionSlots(ChunkerState& s);  // CHINIT: type, bail-out, info
void installTypeSlots(ChunkerState& s, SectionType type);
int beginChunk(ChunkerState& s);  // -1 on failure; 1 when the section is being defined
void endOfDataWithoutBreak(ChunkerState& s);

// Text.
void beginText(ChunkerState& s);
void setTextMode(ChunkerState& s, TextMode mode);
void setParagraphSlots(ChunkerState& s);
void beginParagraph(ChunkerState& s);
void takeTextPosition(ChunkerState& s);
WORD textBreak(ChunkerState& s, WORD type);
bool textRoom(ChunkerState& s, std::size_t bytes);
void putToken(ChunkerState& s, Token token, const void* payload, std::size_t bytes);
void endRemadeChunk(ChunkerState& s);
void stopText(ChunkerState& s);
void resetTextSection(ChunkerState& s);
void freeTextSection(Section& section);

// Tables and graphics.
void beginTableChunk(ChunkerState& s);
void installTableSlots(ChunkerState& s);
void clearTableSlots(ChunkerState& s);
WORD tableBreak(ChunkerState& s, WORD type);

// Cells and fields.
void beginCells(ChunkerState& s);
bool resumeMeasuredCells(ChunkerState& s);  // a read-ahead step that goes on measuring a wide sheet
WORD cellBreak(ChunkerState& s, WORD type);
void beginFields(ChunkerState& s);
WORD fieldBreak(ChunkerState& s, WORD type);
void freeGridSection(Section& section);
void installGridDeclarationSlots(ChunkerState& s, SectionType type);

// Bitmaps.
void installBitmapSlots(ChunkerState& s);
void beginBitmap(ChunkerState& s);
WORD bitmapBreak(ChunkerState& s, WORD type);
void freeBitmapSection(Section& section);
void layOutBitmap(ChunkerState& s, Section& section);
void fillDisplayHeader(ChunkerState& s, Section& section);
void setUpBitmapChunkTable(ChunkerState& s, Section& section);

// Vectors and archives.
void installVectorSlots(ChunkerState& s);
void beginVector(ChunkerState& s);
WORD vectorBreak(ChunkerState& s, WORD type);
void freeVectorSection(Section& section);
void beginArchive(ChunkerState& s);
WORD archiveBreak(ChunkerState& s, WORD type);

// The routines of the section slots, for the export table.
namespace routines {
void putSectionType(WORD type, SOUser u, SOUser);
void putSectionName(const char* name, SOUser u, SOUser);
void setDateBase(DWORD day, WORD flags, SOUser u, SOUser);
void bailOut(WORD code, SOUser u, SOUser);
void getInfo(WORD id, WORD* answer, SOUser u, SOUser);
void startHdrInfo(SOUser u, SOUser);
void endHdrInfo(SOUser u, SOUser);
void putHdrEntry(const char* first, const char* second, WORD type, SOUser u, SOUser);
WORD putBreak(WORD type, DWORD information, SOUser u, SOUser);
WORD userSaveData(const void* block, SOUser u, SOUser);
WORD userRetrieveData(WORD index, void* out, SOUser u, SOUser);
}  // namespace routines

}  // namespace chunker
}  // namespace vistrel
