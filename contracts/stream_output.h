// The stream-output interface: the numbered slots through which a filter writes everything it reads, the codes
// they take and the records they pass. The chunker and the text reader each fill the slots with routines of
// their own; a filter never knows which.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/kernel/types.h"

static_assert(std::endian::native == std::endian::little, "stored records are little-endian");

namespace vistrel {

// Every stream-output routine ends with the two user values that VWSETUSER gave the filter.
using SOUser = std::uintptr_t;

// A routine of any slot, as VWSETSORTN receives it; it is called only through its slot's own signature.
using SORoutine = void (*)();

enum class SectionType : WORD { Text = 0, Cells = 1, Fields = 2, Bitmap = 4, Archive = 5, Vector = 6 };

// The character set of a filter's text, which the sink maps to ANSI.
enum class CharSet : WORD { Oem = 1, Macintosh = 2, Ansi = 3, Ebcdic = 4 };

enum class FormatClass : BYTE {
    Image = 0x04,
    Archive = 0x05,
    Vector = 0x06,
    WordProcessing = 0x78,
    Spreadsheet = 0x79,
    Database = 0x7A,
};

enum class BreakType : WORD {
    Paragraph = 1,
    EndOfFile = 2,
    EndOfSection = 3,
    Cell = 4,
    Record = 5,
    SubdocBegin = 6,  // header, footer or note; its text is not kept
    SubdocEnd = 7,
    ScanLine = 8,
    ArchiveEntry = 9,
    VectorGroup = 10,
    TableRow = 19,
    TableCell = 20,
};

enum class SpecialChar : WORD {
    Tab = 1,
    NoGlyph = 2,
    OptionalHyphen = 3,
    HardPageBreak = 4,
    HardLineBreak = 5,
    HardSpace = 6,
    HardHyphen = 7,
    PageNumber = 8,
    Date = 9,
    Time = 10,
    OtherTab = 11,
};

// Flags of a character given with SOPUTCHARX or SOPUTSPECIALCHARX.
enum CharFlags : WORD {
    kCountsAsChar = 0x01,
    kHiddenChar = 0x04,  // the text reader drops such characters
};

enum class CharAttr : WORD {
    Bold = 2,
    Italic = 3,
    Underline = 4,
    DoubleUnderline = 5,
    SmallCaps = 6,
    Outline = 7,
    Shadow = 8,
    AllCaps = 9,
    Subscript = 10,
    Superscript = 11,
    Strikeout = 12,
    WordUnderline = 13,
    DottedUnderline = 14,
};

enum class ParaAlign : WORD { Left = 1, Right = 2, Centre = 3, Justify = 4 };

// Kinds of SOPUTPARASPACING: other values leave the line height to the text.
enum class LineSpacing : WORD { Auto = 1, AtLeast = 2, Exactly = 3 };

enum class TabType : WORD { Left = 1, Right = 2, Centre = 3, Character = 4, Default = 5 };

// Font families of SOPUTFONTTABLEENTRY and SOPUTCHARFONTBYNAME; a value with 0x1000 set carries a Windows
// pitch-and-family byte in its low byte.
enum class FontFamily : WORD { None = 1, Roman = 2, Swiss = 3, Modern = 4, Script = 5, Decorative = 6, Technical = 7 };

enum class StorageType : WORD {
    Integer = 0,
    Unsigned = 1,
    Single = 2,
    Double = 4,
    Extended = 6,
    PackedDecimal = 8,
    Empty = 9,
    Error = 10,
    FixedText = 11,
    CountedText = 12,
};

enum class ArchiveFieldId : WORD {
    Name = 1,
    Directory = 4,
    Method = 5,
    Comment = 6,
    DosDate = 7,
    DosTime = 8,
    SizeText = 9,
    PackedSize = 10,
    Crc = 13,
    HostSystem = 14,
    StatusText = 15,
};

#pragma pack(push, 1)

struct TabStop {
    TabType type;
    WORD alignChar;
    WORD leaderChar;
    LONG position;  // twips
};
static_assert(sizeof(TabStop) == 10);

struct TextCellHeader {
    WORD size = sizeof(TextCellHeader);
    WORD alignment;
    WORD attributes;
};
static_assert(sizeof(TextCellHeader) == 6);

struct DataCell {
    WORD size = sizeof(DataCell);
    StorageType storage;
    WORD displayType;
    WORD displayFlags;
    WORD dateTimeFlags;
    WORD details;
    WORD alignment;
    WORD attributes;
    BYTE value[10];
};
static_assert(sizeof(DataCell) == 26);

struct ColumnInfo {
    WORD size = sizeof(ColumnInfo);
    DWORD width;  // in characters
    char name[40];
};
static_assert(sizeof(ColumnInfo) == 46);

struct FieldInfo {
    WORD size = sizeof(FieldInfo);
    DWORD width;  // in characters
    char name[40];
    StorageType storage;
    WORD displayType;
    WORD displayFlags;
    WORD dateTimeFlags;
    WORD details;  // for fixed text, the length in bytes
    WORD alignment;
};
static_assert(sizeof(FieldInfo) == 58);

enum BitmapFlags : WORD {
    kBitmapBottomUp = 0x01,
    kBitmapGrey = 0x02,
    kBitmapBlackWhite = 0x04,
    kBitmapPalette = 0x08,
    kBitmapRgb = 0x10,
    kBitmapWhiteIsZero = 0x40,
};

struct BitmapHeader {
    WORD size = sizeof(BitmapHeader);
    WORD flags;
    WORD width;
    WORD height;
    WORD tileWidth;
    WORD tileLength;
    WORD bitsPerPixel;
    WORD planes;
    WORD xResolution;
    WORD yResolution;
};
static_assert(sizeof(BitmapHeader) == 20);

// Kinds of a border line; kBorderWins may be added to any of them.
enum BorderKind : WORD {
    kBorderSingle = 0x00,
    kBorderNone = 0x01,
    kBorderDouble = 0x02,
    kBorderHairline = 0x04,
    kBorderThick = 0x08,
    kBorderShadow = 0x10,
    kBorderDotted = 0x20,
    kBorderWins = 0x40,
};

struct Border {
    WORD width;    // twips
    DWORD colour;  // COLORREF
    WORD kind;     // BorderKind
};
static_assert(sizeof(Border) == 8);

enum CellMerge : WORD {
    kMergedWithPrevious = 0x01,
    kMergedWithNext = 0x02,
    kJoinedAbove = 0x04,
    kJoinedBelow = 0x08,
};

struct TableCellInfo {
    WORD width;    // twips
    WORD merge;    // CellMerge
    WORD shading;  // 0-255, 0 none
    Border left, right, top, bottom;
};
static_assert(sizeof(TableCellInfo) == 38);

enum GraphicKind : WORD { kGraphicPicture = 0x01, kGraphicOleObject = 0x02 };
enum GraphicPlacement : WORD { kKeepAspect = 0x01, kCentreInFrame = 0x02 };

struct GraphicObject {
    WORD size = sizeof(GraphicObject);
    WORD reserved1[2];
    WORD kind;  // GraphicKind
    WORD reserved2;
    WORD formatId;       // 0: identify from the data
    LONG height, width;  // twips
    LONG cropTop, cropLeft, cropBottom, cropRight;
    LONG scaledHeight, scaledWidth;
    Border left, top, bottom, right;
    WORD placement;  // GraphicPlacement
    WORD reserved3;
    WORD inOtherFile;  // 1: the data is in the file named next
    char fileName[144];
    DWORD dataOffset;
    DWORD dataLength;
    BYTE reserved4[146];
    DWORD objectOffset;  // OLE object data in the viewed file
    DWORD objectLength;
};
static_assert(sizeof(GraphicObject) == 388);

// The 12-byte position of SOGOTOPOSITION and SODRAWLINE, passed through unchanged.
struct Position {
    DWORD kind;
    LONG horizontal;  // twips
    LONG vertical;
};
static_assert(sizeof(Position) == 12);

#pragma pack(pop)

// What a filter asks its reader through SOGETINFO. ColumnRange: the first and last column wanted. StepStopped:
// answer[0] is 1 when the reader keeps nothing more of this read step (a chunk made again is complete, or the
// step was cut at an earlier paragraph start), so that the filter may return from its read at once instead of
// running on to its next break. A reader that answers nothing leaves the answer as it was.
enum class OutputInfo : WORD { ColumnRange = 1, StepStopped = 2 };

// The slots, by number.
enum class Slot : int {
    PutChar = 1,
    PutCharX = 2,
    PutSpecialCharX = 3,
    PutCharAttr = 4,
    PutCharHeight = 5,
    PutParaAlign = 6,
    PutParaIndents = 7,
    StartTabStops = 8,
    EndTabStops = 9,
    PutTabStop = 10,
    PutMargins = 11,
    SubdocInfo = 12,
    PutBreak = 13,
    PutDataCell = 14,
    PutTextCell = 15,
    PutMoreText = 16,
    PutField = 17,
    PutVarField = 18,
    PutMoreVarField = 19,
    StartCellInfo = 20,
    StartFieldInfo = 21,
    PutColumnInfo = 22,
    PutFieldInfo = 23,
    EndCellInfo = 24,
    EndFieldInfo = 25,
    PutSectionType = 26,
    PutSectionName = 27,
    SetDateBase = 28,
    BailOut = 29,
    TagBegin = 30,
    TagEnd = 31,
    GetInfo = 32,
    PutString = 33,
    UserSaveData = 34,
    UserRetrieveData = 35,
    PutBitmapHeader = 36,
    StartPalette = 37,
    PutPaletteEntry = 38,
    EndPalette = 39,
    PutScanLineData = 40,
    StartFontTable = 41,
    PutFontTableEntry = 42,
    EndFontTable = 43,
    PutCharFontById = 44,
    PutCharFontByName = 45,
    PutParaSpacing = 46,
    PutArchiveField = 47,
    StartHdrInfo = 48,
    EndHdrInfo = 49,
    PutHdrEntry = 50,
    PutVectorHeader = 51,
    VectorObject = 52,
    VectorAttr = 53,
    BeginTable = 54,
    EndTable = 55,
    PutTableRowFormat = 56,
    PutTableCellInfo = 57,
    PutGraphicObject = 58,
    GotoPosition = 59,
    DrawLine = 60,
};

inline constexpr int kSlotCount = 60;

// The signature of each slot's routines, without the two trailing user values.
template <Slot S>
struct SlotSignature;

#define VISTREL_SLOT(NAME, RESULT, ...)                                   \
    template <>                                                           \
    struct SlotSignature<Slot::NAME> {                                    \
        using Result = RESULT;                                            \
        using Fn = RESULT (*)(__VA_ARGS__ __VA_OPT__(, ) SOUser, SOUser); \
    };

VISTREL_SLOT(PutChar, void, WORD ch)
VISTREL_SLOT(PutCharX, void, WORD ch, WORD flags)
VISTREL_SLOT(PutSpecialCharX, void, WORD code, WORD flags)
VISTREL_SLOT(PutCharAttr, void, WORD attr, WORD on)
VISTREL_SLOT(PutCharHeight, void, WORD halfPoints)
VISTREL_SLOT(PutParaAlign, void, WORD align)
VISTREL_SLOT(PutParaIndents, void, LONG left, LONG right, LONG firstLine)
VISTREL_SLOT(StartTabStops, void)
VISTREL_SLOT(EndTabStops, void)
VISTREL_SLOT(PutTabStop, void, const TabStop* stop)
VISTREL_SLOT(PutMargins, void, LONG left, LONG right)
VISTREL_SLOT(SubdocInfo, void, WORD kind, WORD which)
VISTREL_SLOT(PutBreak, WORD, WORD type, DWORD information)
VISTREL_SLOT(PutDataCell, void, const DataCell* cell)
VISTREL_SLOT(PutTextCell, void, const TextCellHeader* header, WORD count, const BYTE* chars, WORD more)
VISTREL_SLOT(PutMoreText, void, WORD count, const BYTE* chars, WORD more)
VISTREL_SLOT(PutField, void, const void* value)
VISTREL_SLOT(PutVarField, void, const BYTE* chars, WORD count, WORD more)
VISTREL_SLOT(PutMoreVarField, void, const BYTE* chars, WORD count, WORD more)
VISTREL_SLOT(StartCellInfo, void)
VISTREL_SLOT(StartFieldInfo, void)
VISTREL_SLOT(PutColumnInfo, void, const ColumnInfo* info)
VISTREL_SLOT(PutFieldInfo, void, const FieldInfo* info)
VISTREL_SLOT(EndCellInfo, void)
VISTREL_SLOT(EndFieldInfo, void)
VISTREL_SLOT(PutSectionType, void, WORD type)
VISTREL_SLOT(PutSectionName, void, const char* name)
VISTREL_SLOT(SetDateBase, void, DWORD julianDay, WORD flags)
VISTREL_SLOT(BailOut, void, WORD code)
VISTREL_SLOT(TagBegin, void, DWORD tag)
VISTREL_SLOT(TagEnd, void)
VISTREL_SLOT(GetInfo, void, WORD id, WORD* answer)
VISTREL_SLOT(PutString, void, const BYTE* bytes, WORD length)
VISTREL_SLOT(UserSaveData, WORD, const void* block)
VISTREL_SLOT(UserRetrieveData, WORD, WORD index, void* out)
VISTREL_SLOT(PutBitmapHeader, void, const BitmapHeader* header)
VISTREL_SLOT(StartPalette, void)
VISTREL_SLOT(PutPaletteEntry, void, WORD red, WORD green, WORD blue)
VISTREL_SLOT(EndPalette, void)
VISTREL_SLOT(PutScanLineData, void, const BYTE* line)
VISTREL_SLOT(StartFontTable, void)
VISTREL_SLOT(PutFontTableEntry, void, DWORD id, WORD family, const char* face)
VISTREL_SLOT(EndFontTable, void)
VISTREL_SLOT(PutCharFontById, void, DWORD id)
VISTREL_SLOT(PutCharFontByName, void, WORD family, const char* face)
VISTREL_SLOT(PutParaSpacing, void, WORD kind, LONG line, LONG before, LONG after)
VISTREL_SLOT(PutArchiveField, void, WORD id, WORD count, const BYTE* bytes)
VISTREL_SLOT(StartHdrInfo, void)
VISTREL_SLOT(EndHdrInfo, void)
VISTREL_SLOT(PutHdrEntry, void, const char* first, const char* second, WORD type)
VISTREL_SLOT(PutVectorHeader, void, const void* header)
VISTREL_SLOT(VectorObject, void, WORD id, WORD size, const void* data)
VISTREL_SLOT(VectorAttr, void, WORD id, WORD size, const void* data)
VISTREL_SLOT(BeginTable, void)
VISTREL_SLOT(EndTable, void)
VISTREL_SLOT(PutTableRowFormat, void, LONG left, WORD height, WORD heightKind, WORD gap, WORD align, WORD cells)
VISTREL_SLOT(PutTableCellInfo, void, const TableCellInfo* cell)
VISTREL_SLOT(PutGraphicObject, void, const GraphicObject* object)
VISTREL_SLOT(GotoPosition, void, const Position* position)
VISTREL_SLOT(DrawLine, void, const Position* position, DWORD colour, WORD shade, LONG width, LONG height)

#undef VISTREL_SLOT

// A filter's slot table with its user values. An empty slot does nothing and answers 0.
struct SOSlotTable {
    SORoutine slots[kSlotCount + 1] = {};  // index 0 unused
    SOUser user1 = 0;
    SOUser user2 = 0;

    void clear() {
        for (auto& s : slots) s = nullptr;
    }

    // Stores a routine for a slot number from outside; numbers out of range are ignored.
    void set(int slot, SORoutine routine) {
        if (slot >= 1 && slot <= kSlotCount) slots[slot] = routine;
    }

    template <Slot S, class... Args>
    typename SlotSignature<S>::Result call(Args... args) const {
        using Signature = SlotSignature<S>;
        const SORoutine routine = slots[static_cast<int>(S)];
        if (!routine) return typename Signature::Result();
        return reinterpret_cast<typename Signature::Fn>(routine)(args..., user1, user2);
    }
};

// The typed way for a sink to hand a routine to a slot: the compiler checks the routine against the slot.
template <Slot S>
SORoutine slotRoutine(typename SlotSignature<S>::Fn routine) {
    return reinterpret_cast<SORoutine>(routine);
}

}  // namespace vistrel
