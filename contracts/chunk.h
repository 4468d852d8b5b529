// What the chunker hands to the display engines: the section record, the chunk table and the contents of each
// kind of chunk. Engines read these bytes by field, so every record here keeps its exact layout.
//
// A chunk is a block of at most 4096 bytes (a bitmap chunk is a band of scan lines and may be larger). Text
// chunks are a byte stream of characters (2-254, already ANSI) and tokens led by 0xFF, ended by FF FE. Cell,
// field and archive chunks grow records from the front and an index of WORDs down from offset 4094; vector
// chunks hold records ended by the WORD 0xFFFF.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include "contracts/stream_output.h"
#include "platform/kernel/types.h"

namespace vistrel {

inline constexpr std::size_t kChunkBytes = 4096;
// Nothing is written past this offset, so that the FF FE of a text chunk always fits.
inline constexpr std::size_t kChunkLimit = 4094;
// The largest band of a bitmap section, unless one strip of a tile length is larger.
inline constexpr std::size_t kMaxBandBytes = 38400;

// Codes of a text chunk's tokens; each token starts with kTokenLead.
inline constexpr BYTE kTokenLead = 0xFF;

enum class Token : BYTE {
    CharAttr = 0x00,     // BYTE CharAttr, BYTE on
    Special = 0x01,      // BYTE flags, BYTE SpecialChar
    CharHeight = 0x02,   // WORD half points
    Break = 0x03,        // BYTE BreakType: paragraph, end of data, table row, table cell
    ParaAlign = 0x04,    // WORD ParaAlign
    ParaIndents = 0x05,  // DWORD left, right, first line
    TabStops = 0x06,     // WORD n, n TabStop
    Margins = 0x07,      // DWORD left, right
    FlaggedChar = 0x0C,  // BYTE flags, BYTE character
    TagBegin = 0x0D,     // DWORD tag
    TagEnd = 0x0E,
    ParaSpacing = 0x0F,  // WORD kind, DWORD line, before, after
    Font = 0x10,         // DWORD font id of the section's font table
    TableBegin = 0x12,   // DWORD table number
    TableEnd = 0x15,
    Graphic = 0x16,       // DWORD graphic number
    GotoPosition = 0x17,  // Position
    DrawLine = 0x18,      // Position, DWORD colour, WORD shade, DWORD width, DWORD height
    ChunkEnd = 0xFE,
};

// The whole length of a token, lead and code included; 0 for an unknown code. A tab-stop token's length
// depends on its count: tokenLength gives its fixed part.
constexpr std::size_t tokenLength(Token token) {
    switch (token) {
        case Token::TagEnd:
        case Token::TableEnd:
        case Token::ChunkEnd:
            return 2;
        case Token::Break:
            return 3;
        case Token::CharAttr:
        case Token::Special:
        case Token::CharHeight:
        case Token::ParaAlign:
        case Token::TabStops:
        case Token::FlaggedChar:
            return 4;
        case Token::TagBegin:
        case Token::Font:
        case Token::TableBegin:
        case Token::Graphic:
            return 6;
        case Token::Margins:
            return 10;
        case Token::ParaIndents:
        case Token::GotoPosition:
            return 14;
        case Token::ParaSpacing:
            return 16;
        case Token::DrawLine:
            return 28;
    }
    return 0;
}

// The tab-stop token a text chunk starts with when it does not begin inside a paragraph: 20 default stops.
inline constexpr WORD kDefaultTabStops = 20;
inline constexpr std::size_t kDefaultTabTokenBytes = 4 + kDefaultTabStops * sizeof(TabStop);

// Index WORD of an empty cell or null field value.
inline constexpr WORD kEmptyIndex = 0x8000;
// Ends an archive entry's fields and a vector chunk's records; no record id has this value.
inline constexpr WORD kEndOfRecords = 0xFFFF;

// The bytes a field chunk stores for a value of the field beside its count: a number's by its storage type
// (4, 8 or 10, the storage types without names included), a fixed text's declared length; a counted text
// stores a WORD count and then that many characters, and the other types store nothing.
constexpr std::size_t storedValueBytes(const FieldInfo& field) {
    switch (static_cast<WORD>(field.storage)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return 4;
        case 4:
        case 5:
        case 8:
            return 8;
        case 6:
        case 7:
            return 10;
        case static_cast<WORD>(StorageType::FixedText):
            return field.details;
        default:
            return 0;
    }
}

// The bytes of the value that an index WORD of a field chunk leads to, cut at the chunk's end: a fixed text's
// declared length (its NUL and the zeros after it included), a counted text's characters behind their count, a
// number's bytes. Nothing for a null value (kEmptyIndex), for an offset outside the chunk, or for a counted text
// whose count lies beyond it.
inline std::optional<std::span<const BYTE>> fieldValueBytes(std::span<const BYTE> chunk, WORD offset,
                                                            const FieldInfo& field) {
    if ((offset & kEmptyIndex) || offset >= chunk.size()) return std::nullopt;
    const std::span<const BYTE> rest = chunk.subspan(offset);
    if (field.storage != StorageType::CountedText) return rest.first(std::min(storedValueBytes(field), rest.size()));
    if (rest.size() < sizeof(WORD)) return std::nullopt;
    WORD count = 0;
    std::memcpy(&count, rest.data(), sizeof count);
    return rest.subspan(sizeof count, std::min<std::size_t>(count, rest.size() - sizeof count));
}

enum class CellTag : WORD { Text = 10, Data = 11 };

#pragma pack(push, 1)

struct TextCellRecord {
    CellTag tag = CellTag::Text;
    TextCellHeader header;
    WORD count;  // characters that follow
};
static_assert(sizeof(TextCellRecord) == 10);

struct DataCellRecord {
    CellTag tag = CellTag::Data;
    DataCell cell;
};
static_assert(sizeof(DataCellRecord) == 28);

// A counted-text field value: the count, then the characters.
struct VarFieldHead {
    WORD count;
};

struct ArchiveFieldHead {
    ArchiveFieldId id;
    WORD length;
};
static_assert(sizeof(ArchiveFieldHead) == 4);

struct VectorRecordHead {
    WORD id;
    WORD size;
};
static_assert(sizeof(VectorRecordHead) == 4);

// The header information of a section: entries of this head and the two strings without terminators.
struct HeaderEntry {
    WORD type;  // 1 name and value, 6 description
    WORD length1;
    WORD length2;
};
static_assert(sizeof(HeaderEntry) == 6);

struct FontTableEntry {
    DWORD id;
    WORD family;
    ATOM face;  // global atom of the face name
};
static_assert(sizeof(FontTableEntry) == 8);

// One entry of a text section's table index.
struct TableIndexEntry {
    DWORD firstRow;  // offset in the row store of the table's first row record
    WORD reserved[2];
};
static_assert(sizeof(TableIndexEntry) == 8);

enum RowRecordFlags : WORD { kLastRowOfTable = 0x01, kAnotherRowFollows = 0x01 };

// The head of a row record in the row store; the row's TableCellInfo records follow it.
struct TableRowRecord {
    LONG left;  // twips
    WORD height;
    WORD heightKind;  // 2 at least, 3 exactly
    WORD gap;
    WORD align;  // 2 right, 3 centre, else left
    WORD rowsUsing;
    WORD lastRow;      // kLastRowOfTable
    WORD moreFollows;  // kAnotherRowFollows
    DWORD engineX;     // kept by the document engine while it lays the row out
    WORD distance;     // to the next record
    WORD cells;
};
static_assert(sizeof(TableRowRecord) == 26);

// The display header of a bitmap section; the colour table (blue, green, red, 0) follows it.
struct BitmapInfoHeader {
    DWORD size = sizeof(BitmapInfoHeader);
    LONG width;
    LONG height;
    WORD planes;
    WORD bitCount;
    DWORD compression;
    DWORD imageSize;
    LONG xPelsPerMeter;
    LONG yPelsPerMeter;
    DWORD coloursUsed;
    DWORD coloursImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct RgbQuad {
    BYTE blue, green, red, reserved;
};
static_assert(sizeof(RgbQuad) == 4);

// Flags A of a chunk entry.
enum ChunkFlagsA : BYTE {
    kChunkFirstOfSection = 0x04,  // cell sections
    kChunkComplete = 0x08,
    kChunkRemake = 0x20,  // made again even when a buffer still holds it
    kChunkFree = 0x40,    // the entry may be reused
    kChunkRecount = 0x80,
};

// Flags B of a chunk entry.
enum ChunkFlagsB : BYTE {
    kChunkReaderMark1 = 0x01,  // cleared when a re-made text chunk reaches its end
    kChunkReaderMark2 = 0x02,  // cleared when the chunk has been made
    kChunkContinuation = 0x04,
    kChunkInTable = 0x08,
    kChunkRowFormatBefore = 0x10,
};

struct TextChunkFields {
    WORD length;  // bytes before FF FE
    WORD lineCount;
    DWORD charsBefore;
    DWORD charsAtEnd;
    DWORD charsAtParaStart;  // of the paragraph in which the chunk begins
    DWORD graphicsBefore;
    DWORD table;  // number of the table the chunk begins in, or of tables begun before it
    WORD row;
    WORD cell;
};

struct CellChunkFields {
    WORD firstRow, firstColumn, lastRow, lastColumn;
    BYTE reserved[20];
};

struct FieldChunkFields {
    DWORD firstRecord, lastRecord;
    BYTE reserved[20];
};

struct ArchiveChunkFields {
    WORD firstEntry, lastEntry;
    BYTE reserved[24];
};

struct VectorChunkFields {
    WORD endOffset;  // of the end marker; while being made, of the last group break
    WORD recordsBefore;
    BYTE reserved[24];
};

struct BitmapChunkFields {
    WORD left;            // pixel of the tile column
    WORD firstLine;       // of the band
    WORD stripFirstLine;  // of the band's strip
    WORD tileWidth;
    WORD linesPerBand;
    WORD realWidth;  // of the tile column
    WORD lines;      // in the band
    WORD bandBytes;
    BYTE reserved[12];
};

struct ChunkEntry {
    WORD position;  // index of the position record the chunk is made from
    BYTE flagsA;    // ChunkFlagsA
    BYTE flagsB;    // ChunkFlagsB
    union {
        TextChunkFields text;
        CellChunkFields cells;
        FieldChunkFields fields;
        ArchiveChunkFields archive;
        VectorChunkFields vector;
        BitmapChunkFields bitmap;
    };
};
static_assert(sizeof(ChunkEntry) == 32);
static_assert(offsetof(ChunkEntry, text.charsBefore) == 8 && offsetof(ChunkEntry, text.cell) == 30);
static_assert(offsetof(ChunkEntry, bitmap.bandBytes) == 18);

enum SectionFlags : WORD {
    kSectionComplete = 0x01,
    kSectionTakenUpAgain = 0x02,  // the last cell or field chunk is taken up again by the next step
    kSectionDefining = 0x04,
    kSectionNoData = 0x08,
};

struct TextSectionFields {
    WORD tablesEnded;
    HGLOBAL rowStore;
    HGLOBAL tableIndex;  // TableIndexEntry records
    BYTE reserved[22];
    HGLOBAL graphics;  // GraphicObject records
    DWORD graphicCount;
};

struct GridSectionFields {
    DWORD lockedRecords;  // not used: a pointer does not fit; engines lock the handle
    HGLOBAL records;      // ColumnInfo or FieldInfo records
    WORD count;
    DWORD dateBase;  // Julian day number of day 0
    WORD dateFlags;
    WORD rowsPassed;  // rows the read steps have gone past, with cells or empty: progress where no chunk grows
    BYTE reserved[18];
};

struct BitmapSectionFields {
    BitmapHeader header;
    HGLOBAL displayHeader;  // BitmapInfoHeader and colour table
    WORD tilesAcross;
    WORD bandsPerColumn;
    WORD linesPerBand;
    BYTE reserved[6];
};

struct VectorSectionFields {
    BYTE header[20];  // the filter's vector header, unchanged
    HGLOBAL palette;  // RgbQuad entries
    WORD paletteCount;
    BYTE reserved[10];
};

struct SectionInfo {
    SectionType type;
    char name[40];
    WORD chunkCapacity;
    WORD lastChunk;
    HGLOBAL chunkTable;  // ChunkEntry records
    HGLOBAL headerInfo;  // HeaderEntry records
    WORD headerCount;
    WORD headerBytes;
    HGLOBAL fontTable;  // FontTableEntry records
    WORD fontCount;
    WORD flags;  // SectionFlags
    WORD chunksClosed;
    union {
        TextSectionFields text;
        GridSectionFields grid;
        BitmapSectionFields bitmap;
        VectorSectionFields vector;
    };
};
static_assert(sizeof(SectionInfo) == 96);
static_assert(offsetof(SectionInfo, flags) == 58 && offsetof(SectionInfo, text.graphics) == 90);
static_assert(offsetof(SectionInfo, grid.dateBase) == 70 && offsetof(SectionInfo, bitmap.displayHeader) == 82);
static_assert(offsetof(SectionInfo, vector.paletteCount) == 84);

#pragma pack(pop)

// The chunker's exports, as engines and the view window call them by ordinal.
enum ChunkerOrdinal : WORD {
    kChInitBitmapSection = 13,
    kChInitBitmapDisplayInfo = 36,
    kChSetupBitmapChunkTable = 38,
    kChGetChunk = 100,
    kChReadAhead = 101,
    kChInit = 102,
    kChDeinit = 103,
    kChGetSecData = 104,
    kChGetSecInfo = 105,
    kChTotalChunks = 122,
    kChDoFilterSpecial = 150,
    kChFlushChunks = 158,
    kChLockSectionInfo = 166,
    kChUnlockSectionInfo = 167,
};

}  // namespace vistrel
