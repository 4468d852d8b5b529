// The trace sink and the filter runner.
#include "tests/support/trace.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "contracts/vector_records.h"
#include "core/charmap/charmap.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "tests/support/field_tables.h"
#include "tests/support/vector_trace.h"
#include "vistrel/ansi.h"

namespace vistrel::test {
namespace {

// More calls than this in one file means the filter is not making progress.
constexpr std::size_t kMaxCalls = 50'000'000;

// user1 carries the address that TraceSink::install hands to VWSETUSER, so the cast is only valid
// for an instance set up there. The sink must stay at that address for as long as the filter can
// call a slot.
TraceSink& sinkOf(SOUser user1) {
    return *reinterpret_cast<TraceSink*>(user1);
}

std::string number(long v) {
    return std::to_string(v);
}

// Returns null for a code that has no case here; attribute() then builds a name from the number,
// so an unknown attribute still shows in the trace.
const char* attributeTag(WORD attr) {
    switch (static_cast<CharAttr>(attr)) {
        case CharAttr::Bold:
            return "b";
        case CharAttr::Italic:
            return "i";
        case CharAttr::Underline:
            return "u";
        case CharAttr::DoubleUnderline:
            return "uu";
        case CharAttr::SmallCaps:
            return "sc";
        case CharAttr::Outline:
            return "outline";
        case CharAttr::Shadow:
            return "shadow";
        case CharAttr::AllCaps:
            return "caps";
        case CharAttr::Subscript:
            return "sub";
        case CharAttr::Superscript:
            return "sup";
        case CharAttr::Strikeout:
            return "s";
        case CharAttr::WordUnderline:
            return "wu";
        case CharAttr::DottedUnderline:
            return "du";
    }
    return nullptr;
}

}  // namespace

// A code with no case keeps its number in the glyph, so two different unknown codes stay
// distinguishable in a trace.
std::string specialGlyph(WORD code) {
    switch (static_cast<SpecialChar>(code)) {
        case SpecialChar::Tab:
            return "\t";
        case SpecialChar::NoGlyph:
            return "<?>";
        case SpecialChar::OptionalHyphen:
            return "<shy>";
        case SpecialChar::HardPageBreak:
            return "<page>";
        case SpecialChar::HardLineBreak:
            return "<br>";
        case SpecialChar::HardSpace:
            return "<nbsp>";
        case SpecialChar::HardHyphen:
            return "<nbhy>";
        case SpecialChar::PageNumber:
            return "<pagenum>";
        case SpecialChar::Date:
            return "<date>";
        case SpecialChar::Time:
            return "<time>";
        case SpecialChar::OtherTab:
            return "<tab2>";
    }
    return "<special " + number(code) + ">";
}

namespace {

// Tells breakOf which breaks call onPosition and may stop the read. A paragraph inside a table
// does not count, but the end of a table row does. Sheet cells are not decided here: breakOf
// handles them itself, because only the last cell of a row is a position.
bool takesPosition(BreakType type, bool inTable) {
    switch (type) {
        case BreakType::Paragraph:
            return !inTable;
        case BreakType::TableRow:
        case BreakType::Record:
        case BreakType::ArchiveEntry:
        case BreakType::VectorGroup:
            return true;
        default:
            return false;
    }
}

// The routines put into the filter's slots. Each finds its sink through user1.
namespace slots {

void putChar(WORD ch, SOUser u, SOUser) {
    sinkOf(u).character(ch, kCountsAsChar);
}
void putCharX(WORD ch, WORD flags, SOUser u, SOUser) {
    sinkOf(u).character(ch, flags);
}
void putSpecial(WORD code, WORD flags, SOUser u, SOUser) {
    sinkOf(u).special(code, flags);
}
void putAttr(WORD attr, WORD on, SOUser u, SOUser) {
    sinkOf(u).attribute(attr, on);
}
// The state is set even when the options hide the tag. append() stores a copy of the state with
// each glyph it keeps, so a change of height reaches the styled output either way. The other
// formatting slots that write to state() work alike.
void putHeight(WORD h, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.state().height = h;
    s.note("<size=" + number(h) + ">", s.options().fonts);
}
void putAlign(WORD align, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.state().align = align;
    static const char* names[] = {"?", "left", "right", "centre", "justify"};
    // The names cover the values 0 to 4; the test keeps a larger value from indexing past the
    // array and shows it as "?". The state keeps the raw number.
    s.note(std::string("<align=") + (align <= 4 ? names[align] : "?") + ">", s.options().paragraphs);
}
void putIndents(LONG l, LONG r, LONG f, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.state().indents[0] = l;
    s.state().indents[1] = r;
    s.state().indents[2] = f;
    s.note("<indents=" + number(l) + "," + number(r) + "," + number(f) + ">", s.options().paragraphs);
}
// The list of tab stops is built up in the state: cleared here, extended by putTab and shown by
// endTabs. endTabs does not clear it, so the list stays in force for the glyphs that follow, until
// the next startTabs.
void startTabs(SOUser u, SOUser) {
    sinkOf(u).state().tabs.clear();
}
void endTabs(SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.note("<tabs=" + s.state().tabs + ">", s.options().paragraphs);
}
void putTab(const TabStop* stop, SOUser u, SOUser) {
    if (!stop) return;
    std::string& tabs = sinkOf(u).state().tabs;
    if (!tabs.empty()) tabs += ' ';
    // Stops are written as type@position, with the leader's code after a slash if there is one. A
    // stop of type 1 at 720 and one of type 2 at 1440 with leader 46 give "1@720 2@1440/46".
    tabs += number(static_cast<WORD>(stop->type)) + "@" + number(stop->position);
    if (stop->leaderChar) tabs += "/" + number(stop->leaderChar);
}
void putMargins(LONG l, LONG r, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.state().margins[0] = l;
    s.state().margins[1] = r;
    s.note("<margins=" + number(l) + "," + number(r) + ">", s.options().paragraphs);
}
// The result goes back to the filter: breakOf gives 1 at the end of a section or file and, if
// stopAtPositions is set, at positions; otherwise 0.
WORD putBreak(WORD type, DWORD, SOUser u, SOUser) {
    return sinkOf(u).breakOf(type);
}
void putSpacing(WORD kind, LONG line, LONG before, LONG after, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.state().spacing = number(kind) + "," + number(line) + "," + number(before) + "," + number(after);
    s.note("<spacing=" + s.state().spacing + ">", s.options().paragraphs);
}
void putSectionType(WORD type, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.startSection(type);
    // A new section starts with a column count of 0; columnInfo then raises it by one per call.
    // Without this the count of the previous section would decide where sheet rows end.
    s.continueCells(0);
    s.note("<section type=" + number(type) + ">\n", s.options().sections);
}
void putSectionName(const char* name, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.note(std::string("<name=") + (name ? name : "") + ">\n", s.options().sections);
}
void putHdrEntry(const char* a, const char* b, WORD type, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.note("<hdr " + number(type) + " " + (a ? a : "") + "=" + (b ? b : "") + ">\n", s.options().sections);
}
void bailOut(WORD code, SOUser u, SOUser) {
    sinkOf(u).bailOut(code);
}
void tagBegin(DWORD tag, SOUser u, SOUser) {
    sinkOf(u).note("<tag " + number(static_cast<long>(tag)) + ">", true);
}
void tagEnd(SOUser u, SOUser) {
    sinkOf(u).note("</tag>", true);
}
void getInfo(WORD id, WORD* answer, SOUser u, SOUser) {
    // Only id 1 is answered; for other ids the caller's words are left untouched.
    if (id != 1 || !answer) return;
    const WORD columns = sinkOf(u).columns();
    answer[0] = 0;
    // The answer is a pair of WORDs, so the caller must provide room for two. With 5 columns it is
    // 0 and 4. With no columns the second word is set to 0xFFFE explicitly, since 0 - 1 would wrap
    // round to 0xFFFF.
    answer[1] = columns > 0 ? static_cast<WORD>(columns - 1) : 0xFFFE;
}
void putString(const BYTE* bytes, WORD length, SOUser u, SOUser) {
    // Bytes go through character() one by one, so they get the same character set mapping as
    // PutChar and count separately towards the call limit. A null pointer writes nothing.
    for (WORD i = 0; bytes && i < length; ++i) sinkOf(u).character(bytes[i], kCountsAsChar);
}
WORD userSave(const void* block, SOUser u, SOUser) {
    return sinkOf(u).saveUser(block);
}
WORD userRetrieve(WORD index, void* out, SOUser u, SOUser) {
    return sinkOf(u).retrieveUser(index, out);
}
void fontEntry(DWORD id, WORD family, const char* face, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.note("<fontdef " + number(static_cast<long>(id)) + " " + number(family) + " " + (face ? face : "") + ">",
           s.options().fonts);
}
// A font chosen by id is kept as "#3", one chosen by name as "face/2" with the family after the
// slash, so the state shows which of the two calls set it.
void fontById(DWORD id, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.state().font = "#" + number(static_cast<long>(id));
    s.note("<font=" + s.state().font + ">", s.options().fonts);
}
void fontByName(WORD family, const char* face, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.state().font = std::string(face ? face : "") + "/" + number(family);
    s.note("<font=" + s.state().font + ">", s.options().fonts);
}
void beginTable(SOUser u, SOUser) {
    sinkOf(u).table(true);
}
void endTable(SOUser u, SOUser) {
    sinkOf(u).table(false);
}
void rowFormat(LONG left, WORD height, WORD kind, WORD gap, WORD align, WORD cells, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    s.note("<row left=" + number(left) + " height=" + number(height) + "/" + number(kind) + " gap=" + number(gap) +
               " align=" + number(align) + " cells=" + number(cells) + ">",
           s.options().tables);
}
void cellInfo(const TableCellInfo* cell, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    if (cell)
        s.note("<cellinfo width=" + number(cell->width) + " merge=" + number(cell->merge) + ">", s.options().tables);
}
// The format and size are shown whatever the options say. The pictures option adds the scaled
// size; objectData adds the cropping and the places of the data, which would otherwise clutter
// simple expectations.
void graphic(const GraphicObject* object, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    if (!object) return;
    std::string scaled;
    if (s.options().pictures) scaled = " scaled=" + number(object->scaledWidth) + "x" + number(object->scaledHeight);
    if (s.options().objectData) {
        scaled += " crop=" + number(object->cropTop) + "," + number(object->cropLeft) + "," +
                  number(object->cropBottom) + "," + number(object->cropRight);
        scaled += " kind=" + number(object->kind) + " data=" + number(object->dataOffset) + "+" +
                  number(object->dataLength) + " object=" + number(object->objectOffset) + "+" +
                  number(object->objectLength);
        // The file name is read up to its zero byte or 144 bytes, whichever comes first, so a name
        // without a terminator does not run on.
        if (object->inOtherFile) scaled += " file=" + std::string(object->fileName, strnlen(object->fileName, 144));
    }
    s.note("<graphic format=" + number(object->formatId) + " " + number(object->width) + "x" + number(object->height) +
               scaled + ">",
           true);
}
// A long cell comes in pieces: this call, then PutMoreText while more is nonzero. The closing "|"
// is written only after the last piece, so "ab" with more set and then "c" without it give "abc|".
// An empty last piece still closes the cell.
void textCell(const TextCellHeader*, WORD count, const BYTE* chars, WORD more, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    for (WORD i = 0; chars && i < count; ++i) s.character(chars[i], kCountsAsChar);
    if (!more) s.cell("|");
}
void moreText(WORD count, const BYTE* chars, WORD more, SOUser u, SOUser) {
    // The header is not looked at by textCell, so a continuation can pass null for it.
    textCell(nullptr, count, chars, more, u, 0);
}
// A data cell as storage, display type, display flags, date and time flags, details and value.
std::string dataCellText(const DataCell& cell) {
    std::string value;
    // Stays empty for a storage type with no case below, so such a cell shows its types and flags
    // but no value.
    char text[40] = "";
    LONG integer = 0;
    double real = 0;
    // The same value bytes are read both as an integer and as a double, and the storage type picks
    // which one is printed. Copying avoids reading the bytes through a pointer of the wrong type
    // or alignment.
    std::memcpy(&integer, cell.value, sizeof integer);
    std::memcpy(&real, cell.value, sizeof real);
    switch (cell.storage) {
        case StorageType::Integer:
        case StorageType::Error:
            std::snprintf(text, sizeof text, " %ld", static_cast<long>(integer));
            break;
        case StorageType::Unsigned:
            // The step through DWORD keeps the sign from being extended where long is wider than
            // LONG: the bits of -1 print as 4294967295.
            std::snprintf(text, sizeof text, " %lu", static_cast<unsigned long>(static_cast<DWORD>(integer)));
            break;
        case StorageType::Double:
            // Seventeen significant digits are enough to tell any two different doubles apart, so
            // a change in the last bit shows in the trace.
            std::snprintf(text, sizeof text, " %.17g", real);
            break;
        default:
            break;
    }
    return "<data " + number(static_cast<WORD>(cell.storage)) + " " + number(cell.displayType) + "/" +
           number(cell.displayFlags) + "/" + number(cell.dateTimeFlags) + "/" + number(cell.details) + " " +
           number(cell.alignment) + "/" + number(cell.attributes) + text + ">";
}
void dataCell(const DataCell* cell, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    // A null or empty cell still writes its "|", so the cells after it keep their place in the
    // row.
    s.cell(cell && cell->storage != StorageType::Empty ? dataCellText(*cell) + "|" : std::string("|"));
}
void startCellInfo(SOUser u, SOUser) {
    sinkOf(u).startColumns();
}
void columnInfo(const ColumnInfo* info, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    // The count goes up even when info is null, because the call itself declares a column. breakOf
    // compares the number of Cell breaks with this count to find the end of a sheet row.
    s.continueCells(static_cast<WORD>(s.columns() + 1));
    if (info)
        s.note("<column " + std::string(info->name, strnlen(info->name, sizeof info->name)) + ">",
               s.options().sections);
}
void startFieldInfo(SOUser u, SOUser) {
    sinkOf(u).startFields();
}
void fieldInfo(const FieldInfo* info, SOUser u, SOUser) {
    // The order of these calls matters: the sink keeps the descriptions in a list, and values are
    // matched to them by index.
    if (info) sinkOf(u).fieldInfo(*info);
}
void field(const void* value, SOUser u, SOUser) {
    sinkOf(u).fieldValue(value);
}
// This opens a value of variable length and moreVarField continues it; the last argument to
// varFieldPiece is the only difference between the two.
void varField(const BYTE* chars, WORD count, WORD more, SOUser u, SOUser) {
    sinkOf(u).varFieldPiece(chars, count, more, true);
}
void moreVarField(const BYTE* chars, WORD count, WORD more, SOUser u, SOUser) {
    sinkOf(u).varFieldPiece(chars, count, more, false);
}
void archiveField(WORD id, WORD count, const BYTE* bytes, SOUser u, SOUser) {
    sinkOf(u).note("<" + number(id) + "=" + std::string(reinterpret_cast<const char*>(bytes), bytes ? count : 0) + ">",
                   true);
}
// Installed for both VectorObject and VectorAttr. The sink tells objects from attributes by the
// id, not by the slot that was called.
void vectorRecord(WORD id, WORD size, const void* data, SOUser u, SOUser) {
    sinkOf(u).vectorRecord(id, size, data);
}
void vectorHeader(const void* header, SOUser u, SOUser) {
    sinkOf(u).vectorHeader(header);
}
// Two digits per byte, high half first: the bytes 0x4f 0x0a become "4f0a".
std::string hex(const BYTE* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t k = 0; k < count; ++k) {
        out += kDigits[bytes[k] >> 4];
        out += kDigits[bytes[k] & 15];
    }
    return out;
}
// A short row as its bytes; a long one as its size and a hash of its bytes.
void scanLine(const BYTE* line, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    // The slot is given no length, so the row size comes from the last bitmapHeader call. The
    // header must therefore come before the rows it describes.
    const std::size_t size = s.bitmapRowBytes;
    if (!line || size <= 32) {
        s.note("<row " + (line ? hex(line, size) : std::string("null")) + ">", true);
        return;
    }
    // This is the 64-bit FNV-1a hash: xor the byte in, then multiply, with unsigned wrap-around.
    // The result depends on the order of the bytes, so two swapped pixels show up as a different
    // row.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t k = 0; k < size; ++k) hash = (hash ^ line[k]) * 1099511628211ull;
    // The hash is printed as its eight bytes in memory order, so on a little-endian machine the
    // lowest byte comes first. Stored expectations depend on that order.
    s.note("<row " + number(static_cast<long>(size)) + " bytes #" + hex(reinterpret_cast<const BYTE*>(&hash), 8) + ">",
           true);
}
void bitmapHeader(const BitmapHeader* h, SOUser u, SOUser) {
    if (!h) return;
    TraceSink& s = sinkOf(u);
    // Bits are rounded up to whole bytes: a tile 10 pixels wide takes (10 + 7) / 8 = 2 bytes at 1
    // bit per pixel and (240 + 7) / 8 = 30 at 24 bits. The tile's width counts here, not that of
    // the image.
    s.bitmapRowBytes = h->bitsPerPixel == 0 ? 0 : (std::size_t{h->tileWidth} * h->bitsPerPixel + 7) / 8;
    s.note("<bitmap " + number(h->width) + "x" + number(h->height) + "x" + number(h->bitsPerPixel) +
               " flags=" + number(h->flags) + " tile=" + number(h->tileWidth) + "x" + number(h->tileLength) + ">\n",
           true);
}
// The palette is one tag written in parts: opened here, extended by paletteEntry and closed by
// endPalette, as in "<palette ff0000 00ff00>".
void startPalette(SOUser u, SOUser) {
    sinkOf(u).note("<palette", true);
}
void paletteEntry(WORD red, WORD green, WORD blue, SOUser u, SOUser) {
    // Only the low byte of each component is kept.
    const BYTE rgb[3] = {static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue)};
    sinkOf(u).note(" " + hex(rgb, 3), true);
}
void endPalette(SOUser u, SOUser) {
    sinkOf(u).note(">\n", true);
}
void gotoPosition(const Position* p, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    if (p) s.note("<goto " + number(static_cast<long>(p->kind)) + ">", s.options().paragraphs);
}
void drawLine(const Position* p, DWORD, WORD, LONG w, LONG h, SOUser u, SOUser) {
    TraceSink& s = sinkOf(u);
    if (p) s.note("<line " + number(w) + "x" + number(h) + ">", s.options().paragraphs);
}

}  // namespace slots

}  // namespace

TraceSink::TraceSink(TraceOptions options) : options_(options) {}

// Ties this sink to one filter instance: its address becomes user1, and the routines above go into
// the slots. Slots not named here are left as they were.
void TraceSink::install(const FilterRoutineTable& routines, VwInstance* instance) {
    routines.VWSETUSER(reinterpret_cast<SOUser>(this), 0, instance);
    const auto set = [&](Slot slot, SORoutine routine) {
        routines.VWSETSORTN(static_cast<WORD>(slot), routine, instance);
    };
    set(Slot::PutChar, slotRoutine<Slot::PutChar>(&slots::putChar));
    set(Slot::PutCharX, slotRoutine<Slot::PutCharX>(&slots::putCharX));
    set(Slot::PutSpecialCharX, slotRoutine<Slot::PutSpecialCharX>(&slots::putSpecial));
    set(Slot::PutCharAttr, slotRoutine<Slot::PutCharAttr>(&slots::putAttr));
    set(Slot::PutCharHeight, slotRoutine<Slot::PutCharHeight>(&slots::putHeight));
    set(Slot::PutParaAlign, slotRoutine<Slot::PutParaAlign>(&slots::putAlign));
    set(Slot::PutParaIndents, slotRoutine<Slot::PutParaIndents>(&slots::putIndents));
    set(Slot::StartTabStops, slotRoutine<Slot::StartTabStops>(&slots::startTabs));
    set(Slot::EndTabStops, slotRoutine<Slot::EndTabStops>(&slots::endTabs));
    set(Slot::PutTabStop, slotRoutine<Slot::PutTabStop>(&slots::putTab));
    set(Slot::PutMargins, slotRoutine<Slot::PutMargins>(&slots::putMargins));
    set(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&slots::putBreak));
    set(Slot::PutDataCell, slotRoutine<Slot::PutDataCell>(&slots::dataCell));
    set(Slot::PutTextCell, slotRoutine<Slot::PutTextCell>(&slots::textCell));
    set(Slot::PutMoreText, slotRoutine<Slot::PutMoreText>(&slots::moreText));
    set(Slot::PutField, slotRoutine<Slot::PutField>(&slots::field));
    set(Slot::PutVarField, slotRoutine<Slot::PutVarField>(&slots::varField));
    set(Slot::PutMoreVarField, slotRoutine<Slot::PutMoreVarField>(&slots::moreVarField));
    set(Slot::StartFieldInfo, slotRoutine<Slot::StartFieldInfo>(&slots::startFieldInfo));
    set(Slot::StartCellInfo, slotRoutine<Slot::StartCellInfo>(&slots::startCellInfo));
    set(Slot::PutColumnInfo, slotRoutine<Slot::PutColumnInfo>(&slots::columnInfo));
    set(Slot::PutFieldInfo, slotRoutine<Slot::PutFieldInfo>(&slots::fieldInfo));
    set(Slot::PutSectionType, slotRoutine<Slot::PutSectionType>(&slots::putSectionType));
    set(Slot::PutSectionName, slotRoutine<Slot::PutSectionName>(&slots::putSectionName));
    set(Slot::BailOut, slotRoutine<Slot::BailOut>(&slots::bailOut));
    set(Slot::TagBegin, slotRoutine<Slot::TagBegin>(&slots::tagBegin));
    set(Slot::TagEnd, slotRoutine<Slot::TagEnd>(&slots::tagEnd));
    set(Slot::GetInfo, slotRoutine<Slot::GetInfo>(&slots::getInfo));
    set(Slot::PutString, slotRoutine<Slot::PutString>(&slots::putString));
    set(Slot::UserSaveData, slotRoutine<Slot::UserSaveData>(&slots::userSave));
    set(Slot::UserRetrieveData, slotRoutine<Slot::UserRetrieveData>(&slots::userRetrieve));
    set(Slot::PutBitmapHeader, slotRoutine<Slot::PutBitmapHeader>(&slots::bitmapHeader));
    set(Slot::PutScanLineData, slotRoutine<Slot::PutScanLineData>(&slots::scanLine));
    set(Slot::StartPalette, slotRoutine<Slot::StartPalette>(&slots::startPalette));
    set(Slot::PutPaletteEntry, slotRoutine<Slot::PutPaletteEntry>(&slots::paletteEntry));
    set(Slot::EndPalette, slotRoutine<Slot::EndPalette>(&slots::endPalette));
    set(Slot::PutFontTableEntry, slotRoutine<Slot::PutFontTableEntry>(&slots::fontEntry));
    set(Slot::PutCharFontById, slotRoutine<Slot::PutCharFontById>(&slots::fontById));
    set(Slot::PutCharFontByName, slotRoutine<Slot::PutCharFontByName>(&slots::fontByName));
    set(Slot::PutParaSpacing, slotRoutine<Slot::PutParaSpacing>(&slots::putSpacing));
    set(Slot::PutArchiveField, slotRoutine<Slot::PutArchiveField>(&slots::archiveField));
    set(Slot::PutHdrEntry, slotRoutine<Slot::PutHdrEntry>(&slots::putHdrEntry));
    set(Slot::VectorObject, slotRoutine<Slot::VectorObject>(&slots::vectorRecord));
    set(Slot::VectorAttr, slotRoutine<Slot::VectorAttr>(&slots::vectorRecord));
    set(Slot::PutVectorHeader, slotRoutine<Slot::PutVectorHeader>(&slots::vectorHeader));
    set(Slot::BeginTable, slotRoutine<Slot::BeginTable>(&slots::beginTable));
    set(Slot::EndTable, slotRoutine<Slot::EndTable>(&slots::endTable));
    set(Slot::PutTableRowFormat, slotRoutine<Slot::PutTableRowFormat>(&slots::rowFormat));
    set(Slot::PutTableCellInfo, slotRoutine<Slot::PutTableCellInfo>(&slots::cellInfo));
    set(Slot::PutGraphicObject, slotRoutine<Slot::PutGraphicObject>(&slots::graphic));
    set(Slot::GotoPosition, slotRoutine<Slot::GotoPosition>(&slots::gotoPosition));
    set(Slot::DrawLine, slotRoutine<Slot::DrawLine>(&slots::drawLine));
}

void TraceSink::startColumns() {
    // A column list that arrives before the current row is full leaves a visible mark in the trace
    // instead of silently changing where rows end.
    if (cellInRow_ != 0) append("<columns inside a row>");
    columns_ = 0;
}

// Guards against a filter that loops forever. The exception passes through the filter's own frames
// and through FilterRun::step, which does not catch it; readAll turns it into a false result.
void TraceSink::count() {
    if (++calls_ > kMaxCalls) throw TraceRunaway{};
}

// For output that is a finished piece of text: it counts as one call and skips the character
// mapping.
void TraceSink::cell(const std::string& glyph) {
    count();
    append(glyph);
}

void TraceSink::append(const std::string& glyph) {
    if (nesting_ > 0 || !keepsOutput) return;  // header, footer and note text is not kept
    // Applies to glyphs only. Tags written by note() still appear for sections of other types.
    if (options_.textSectionsOnly && section_ != static_cast<WORD>(SectionType::Text)) return;
    text_ += glyph;
    // The state is copied, so later changes do not alter glyphs already kept. Two runs can thus be
    // compared glyph by glyph together with their formatting, which the plain text shows only
    // where it changes.
    styled_.push_back({glyph, state_});
}

void TraceSink::character(WORD code, WORD flags) {
    count();
    // The tables and the ANSI conversion work on single bytes, so a larger code has no mapping and
    // is shown as unknown.
    if (code > 255) {
        append("<?>");
        return;
    }
    BYTE ansi = static_cast<BYTE>(code);
    // The character set's own code is turned into an ANSI one. Without a table for the set the
    // byte is taken as it is.
    if (const CharTable* table = tableForCharSet(charSet_, true); table) ansi = (*table)[ansi];
    std::string glyph;
    // A table result of 0 or 1 is treated as "no such character" and shown as "<?>". The codes 0
    // and 1 themselves are let through, hence the test on the code before mapping.
    if (ansi < 2 && code >= 2) {
        glyph = "<?>";
    } else {
        AppendAnsiAsUtf8(glyph, reinterpret_cast<const char*>(&ansi), 1);
    }
    if (flags & kHiddenChar) glyph = "<hidden " + glyph + ">";
    append(glyph);
}

void TraceSink::special(WORD code, WORD flags) {
    count();
    std::string glyph = specialGlyph(code);
    if (flags & kHiddenChar) glyph = "<hidden " + glyph + ">";
    append(glyph);
}

void TraceSink::attribute(WORD attr, WORD on) {
    count();
    // The state has one bit per attribute code: code 3 sets or clears the value 8. A shift by 32
    // or more is undefined for a 32-bit value, so such codes only get a tag.
    if (attr < 32) {
        if (on) {
            state_.attributes |= 1u << attr;
        } else {
            state_.attributes &= ~(1u << attr);
        }
    }
    const char* tag = attributeTag(attr);
    const std::string name = tag ? tag : "attr" + number(attr);
    note(on ? "<" + name + ">" : "</" + name + ">", true);
}

// Writes a tag to the text but, unlike append(), adds no styled glyph: a tag tells of a change and
// is not output itself. The call is counted even when hidden, so a filter looping on hidden calls
// still reaches the limit.
void TraceSink::note(const std::string& tag, bool shown) {
    count();
    if (shown && nesting_ == 0 && keepsOutput) text_ += tag;
}

WORD TraceSink::breakOf(WORD code) {
    count();
    const auto type = static_cast<BreakType>(code);
    // These breaks are handled before the nesting test below, since they must work inside a header
    // or note as well; otherwise a SubdocEnd could never bring the level down again.
    switch (type) {
        case BreakType::SubdocBegin:
            ++nesting_;
            return 0;
        case BreakType::SubdocEnd:
            // An end without a beginning is ignored; the test keeps the level from dropping below
            // zero.
            if (nesting_ > 0) --nesting_;
            return 0;
        case BreakType::EndOfFile:
            // Must be reset before the append, which drops text while the level is above zero. A
            // subdocument left open would otherwise swallow the end mark.
            nesting_ = 0;
            endOfFile_ = true;
            append("<eof>");
            return 1;
        case BreakType::EndOfSection:
            nesting_ = 0;
            // Tells FilterRun::step to open the next section; step clears the flag again.
            sectionEnded_ = true;
            append("<section end>\n");
            return 1;
        default:
            break;
    }
    // Inside a header, footer or note the remaining breaks write nothing and are no positions.
    if (nesting_ > 0) return 0;
    switch (type) {
        case BreakType::Paragraph:
            append("\n");
            break;
        case BreakType::TableCell:
            append("<cell>");
            break;
        case BreakType::TableRow:
            append("<row>\n");
            break;
        case BreakType::Cell:
            append("<c>");
            // A row of the sheet ends after its last column: the chunker takes a position there.
            if (columns_ == 0 || ++cellInRow_ < columns_) return 0;
            // Reached only when the row is full. With 3 columns the first two Cell breaks return 0
            // above and the third ends the row. With no columns declared the cells are not counted
            // and no row ever ends here.
            cellInRow_ = 0;
            append("\n");
            // Called after the line end is written, so a callback that looks at the text finds the
            // row complete.
            if (onPosition) onPosition();
            return stopAtPositions ? 1 : 0;
        case BreakType::Record:
            append("<record>\n");
            // The next value belongs to the first field again. Closing the variable text as well
            // means that a late continuation from the old record is dropped, not added to the new
            // one.
            field_ = 0;
            varOpen_ = false;
            break;
        case BreakType::ScanLine:
            break;
        case BreakType::ArchiveEntry:
            append("<entry>\n");
            break;
        case BreakType::VectorGroup:
            append("<group>\n");
            break;
        default:
            return 0;
    }
    // Breaks that are no position, such as a table cell or a scan line, let the filter read on.
    if (!takesPosition(type, inTable_)) return 0;
    if (onPosition) onPosition();
    return stopAtPositions ? 1 : 0;
}

// The mapping is the one character() uses, but for whole texts and without "<?>" for unmapped
// codes.
std::string TraceSink::ansiText(const BYTE* chars, std::size_t count) const {
    const CharTable* table = tableForCharSet(charSet_, true);
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        const BYTE ansi = table ? (*table)[chars[k]] : chars[k];
        AppendAnsiAsUtf8(text, reinterpret_cast<const char*>(&ansi), 1);
    }
    return text;
}

std::string TraceSink::fieldName() const {
    // More values than declared fields is not an error here; the surplus ones are shown under the
    // name "?".
    if (field_ >= fields_.size()) return "?";
    const FieldInfo& f = fields_[field_];
    // The name may fill its array with no zero byte at the end, so the length is bounded by the
    // array's size.
    return ansiText(reinterpret_cast<const BYTE*>(f.name), strnlen(f.name, sizeof f.name));
}

void TraceSink::fieldInfo(const FieldInfo& info) {
    fields_.push_back(info);
    note("<field " + std::string(info.name, strnlen(info.name, sizeof info.name)) + " " +
             number(static_cast<WORD>(info.storage)) + ":" + number(info.details) + ">",
         options_.sections);
}

namespace {

// Copies the value out, because the filter's pointer need not be aligned for T.
template <class T>
T valueAs(const void* value) {
    T v{};
    std::memcpy(&v, value, sizeof v);
    return v;
}

// The value goes through a variable argument list, so its type must fit the format exactly;
// nothing checks this. Results longer than 63 characters are cut.
std::string formatted(const char* format, auto value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// A value as the trace shows it: the field's name, a letter for its type and the value, or the name alone for
// an empty value.
void TraceSink::fieldValue(const void* value) {
    count();
    const std::string name = fieldName();
    // A null value gives "name|" and a surplus one "?|". The index moves on in both cases, so that
    // the next value still meets its own description.
    if (!value || field_ >= fields_.size()) {
        append(name + "|");
        ++field_;
        return;
    }
    const FieldInfo& f = fields_[field_];
    std::string shown;
    switch (f.storage) {
        case StorageType::Integer:
            shown = "i=" + number(valueAs<std::int32_t>(value));
            break;
        case StorageType::Unsigned:
            // Uses std::to_string directly, since number() takes a long, which is only 32 bits
            // wide on some platforms and would show large values as negative.
            shown = "u=" + std::to_string(valueAs<std::uint32_t>(value));
            break;
        case StorageType::Single:
            // Nine significant digits tell any two different floats apart.
            shown = "f=" + formatted("%.9g", static_cast<double>(valueAs<float>(value)));
            break;
        case StorageType::Double:
            shown = "d=" + formatted("%.17g", valueAs<double>(value));
            break;
        case StorageType::Extended:
            // The value is narrowed to a double first, so differences beyond a double's precision
            // do not show.
            shown = "x=" + formatted("%.17g", extendedToDouble(static_cast<const BYTE*>(value)));
            break;
        case StorageType::PackedDecimal: {
            shown = "p=";
            // The eight bytes are shown raw, in memory order, without decoding the digits.
            for (int k = 0; k < 8; ++k) shown += formatted("%02x", static_cast<const BYTE*>(value)[k]);
            break;
        }
        case StorageType::FixedText: {
            const auto* chars = static_cast<const BYTE*>(value);
            // For fixed text, details is the width of the field: the text ends at the first zero
            // byte or at that width.
            shown = "t=" + ansiText(chars, strnlen(static_cast<const char*>(value), f.details));
            break;
        }
        default:
            shown = "?=" + number(static_cast<WORD>(f.storage));
    }
    append(name + ":" + shown + "|");
    ++field_;
}

void TraceSink::varFieldPiece(const BYTE* chars, WORD length, WORD more, bool opens) {
    count();
    if (opens) {
        varText_.clear();
        varOpen_ = true;
    }
    // A continuation with nothing open, for instance after a Record break, is counted but
    // otherwise ignored.
    if (!varOpen_) return;
    // The loop starts at 1, so a zero in the first byte does not cut the piece. The bytes "ab", 0,
    // "c" give n = 2, while 0, "a" keeps both bytes. Lowering n also ends the loop.
    WORD n = chars ? length : 0;
    for (WORD k = 1; k < n; ++k) {
        if (chars[k] == 0) n = k;  // as the chunker cuts a counted text
    }
    // The length after the cut is recorded, including 0 for a null pointer, so the way a text was
    // split can be checked separately from the text itself.
    pieces_.push_back(n);
    varText_ += ansiText(chars, n);
    // Nothing is written and the field index does not move until the last piece has come: "ab"
    // with more set and then "cd" without it give a single "name:v=abcd|".
    if (more) return;
    varOpen_ = false;
    append(fieldName() + ":v=" + varText_ + "|");
    ++field_;
}

// An attribute is a change of state, shown where it is sent; an object is output, carrying the attributes in
// force, so that a chunk made again without the state it needs differs from the straight read.
void TraceSink::vectorRecord(WORD id, WORD size, const void* data) {
    count();
    const std::string shown = describeVectorRecord(id, size, data);
    if (id >= kFirstVectorAttr && id <= kLastVectorAttr) {
        // A new value replaces the earlier one for the same id. The state text is then rebuilt
        // from all the attributes in force, joined by "; ", so it does not grow with repeated
        // settings.
        vectorAttrs_[id] = shown;
        state_.vector.clear();
        for (const auto& [attr, value] : vectorAttrs_) state_.vector += (state_.vector.empty() ? "" : "; ") + value;
        note("<" + shown + ">", true);
        return;
    }
    append("<" + shown + ">");
}

void TraceSink::vectorHeader(const void* header) {
    note("<" + describeVectorHeader(header) + ">\n", true);
}

void TraceSink::table(bool begins) {
    // While this is set, takesPosition refuses paragraph breaks and leaves the positions to the
    // row ends.
    inTable_ = begins;
    note(begins ? "<table>" : "</table>", true);
}

// Does not return to the filter. The flag is set before the throw because start() and step()
// swallow the exception, and the flag is what later tells them and traceFile that the run is over.
void TraceSink::bailOut(WORD code) {
    bailedOut_ = true;
    throw TraceBailOut{code};
}

WORD TraceSink::saveUser(const void* block) {
    const auto* bytes = static_cast<const BYTE*>(block);
    // Copies the block, so the filter may reuse its buffer. userSize_ must be set beforehand,
    // which FilterRun::start does; the filter passes no length here.
    userBlocks_.emplace_back(bytes, bytes + userSize_);
    // The result is the index of the block just added, counting from 0; retrieveUser takes the
    // same number.
    return static_cast<WORD>(userBlocks_.size() - 1);
}

WORD TraceSink::retrieveUser(WORD index, void* out) const {
    // For an unknown index the result is 1 and the output is left untouched; 0 means the block was
    // copied. The buffer at out must have room for the whole saved block.
    if (index >= userBlocks_.size()) return 1;
    std::memcpy(out, userBlocks_[index].data(), userBlocks_[index].size());
    return 0;
}

// Sets up the run in steps and returns at the first that fails. The members not reached keep their
// initial values, which is how the destructor knows what there is to release.
FilterRun::FilterRun(const std::string& module, const std::string& path, WORD formatId) {
    module_ = LoadLibrary(module + ".DLL");
    const auto getRoutines = ProcAs<VwGetRtns>(GetProcAddress(module_, kOrdinalGetRtns));
    if (!getRoutines) return;
    getRoutines(&routines_, kRoutineTableVersion);
    file_ = _lopen(path, OF_READ);
    if (!file_) return;
    instance_ = routines_.VWALLOCPROC();
    if (!instance_) return;
    // Splits the path after the last slash: "a/b.x" becomes "a/" and "b.x", while a bare "b.x"
    // gets the directory "./".
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    routines_.VWLOCALUP(file_, directory.c_str(), instance_);
    // A format of 0 asks for the first one the filter lists; if it lists none, 0 is passed on.
    if (formatId == 0) formatId = formatIds().empty() ? 0 : formatIds().front();
    openResult_ = routines_.VWSTREAMOPEN(file_, formatId, name.c_str(), &openInfo_, instance_);
}

// Releases in the reverse order of the constructor. The module must go last, since the routines
// called here live in it, and the stream is closed only if the open did not fail, that is, its
// result is not negative.
FilterRun::~FilterRun() {
    if (instance_) {
        if (openResult_ >= 0) routines_.VWSTREAMCLOSE(file_, instance_);
        routines_.VWFREEPROC(instance_);
    }
    if (file_) _lclose(file_);
    if (module_) FreeLibrary(module_);
}

// Asks twice: first for the number of formats, then for the ids into an array of that size. No
// instance is needed, so the constructor can call this before the stream is open.
std::vector<WORD> FilterRun::formatIds() const {
    WORD count = 0;
    if (!routines_.VWGETINFO || !routines_.VWGETINFO(&count, static_cast<WORD>(FilterInfoType::FormatCount), nullptr))
        return {};
    std::vector<WORD> ids(count);
    routines_.VWGETINFO(ids.data(), static_cast<WORD>(FilterInfoType::FormatIds), nullptr);
    return ids;
}

// Gives 0 if the filter has no such routine, so sizes asked for this way become empty buffers.
WORD FilterRun::info(FilterInfoType type) const {
    WORD value = 0;
    if (routines_.VWGETINFO) routines_.VWGETINFO(&value, static_cast<WORD>(type), instance_);
    return value;
}

void FilterRun::start(TraceSink& sink) {
    // Must be called before step(), which returns false while no sink is set. The sink is kept by
    // address and has to outlive the reading.
    sink_ = &sink;
    // The character set and the user block size are set before the first section is opened,
    // because the filter may already call slots from there and those use both.
    sink.setCharSet(openInfo_.charSet);
    sink.setUserSize(info(FilterInfoType::UserSaveDataSize));
    sink.install(routines_, instance_);
    try {
        routines_.VWSTREAMSECTION(file_, instance_);
        // Keeps the section data as it stands right after the section is opened, before any of its
        // content is read.
        declared_ = sectionData();
    } catch (const TraceBailOut&) {
    }
}

// Does one read and returns whether there is more to do. When that read ended a section but not
// the file, the next section is opened in the same step.
bool FilterRun::step() {
    if (!sink_ || sink_->endOfFile() || sink_->bailedOut()) return false;
    try {
        routines_.VWSTREAMREAD(file_, instance_);
        if (sink_->sectionEnded() && !sink_->endOfFile()) {
            // Cleared before the next section is opened, so that an end reported from then on is
            // not lost.
            sink_->clearSectionEnded();
            routines_.VWSTREAMSECTION(file_, instance_);
            declared_ = sectionData();
        }
    } catch (const TraceBailOut&) {
        return false;
    }
    return !sink_->endOfFile() && !sink_->bailedOut();
}

// True means the run came to an end, by the end of the file or by a bail-out; false means that the
// steps ran out or the call limit was hit.
bool FilterRun::readAll(std::size_t maxSteps) {
    try {
        for (std::size_t i = 0; i < maxSteps; ++i) {
            if (!step()) return true;
        }
    } catch (const TraceRunaway&) {
    }
    return false;
}

std::vector<BYTE> FilterRun::saveData() {
    // The tell must come first: it lets the filter bring the position in its save data up to date
    // before the data is copied.
    routines_.VWSTREAMTELL(file_, instance_);
    std::vector<BYTE> save(info(FilterInfoType::SaveDataSize));
    routines_.VWGETDATA(save.data(), instance_);
    return save;
}

// The mirror of saveData: the data goes back first, then the seek moves the stream to the position
// it holds. No length is passed, so the block must be one that saveData made with the same filter.
void FilterRun::restore(const std::vector<BYTE>& save) {
    routines_.VWSETDATA(save.data(), instance_);
    routines_.VWSTREAMSEEK(file_, instance_);
}

std::vector<BYTE> FilterRun::sectionData() {
    std::vector<BYTE> data(info(FilterInfoType::SectionDataSize));
    // Section data is optional: a filter that reports size 0 gives an empty vector, which
    // restoreSection then skips.
    if (!data.empty() && routines_.VWGETSECTIONDATA) routines_.VWGETSECTIONDATA(data.data(), instance_);
    return data;
}

void FilterRun::restoreSection(const std::vector<BYTE>& data) {
    if (!data.empty() && routines_.VWSETSECTIONDATA) routines_.VWSETSECTIONDATA(data.data(), instance_);
}

std::string traceFile(const std::string& module, const std::string& path, TraceOptions options, WORD formatId) {
    FilterRun run(module, path, formatId);
    // Failures come back as text, so a test compares one string whatever happens and a mismatch
    // shows the cause.
    if (!run.loaded()) return "<not loaded>";
    if (!run.opened()) return "<refused " + number(run.openResult()) + ">";
    TraceSink sink(options);
    run.start(sink);
    if (!run.readAll()) return sink.text() + "<runaway>";
    std::string text = sink.text();
    // The end of the file is the trace's end; leave it out so that expectations read naturally.
    if (text.size() >= 5 && text.compare(text.size() - 5, 5, "<eof>") == 0) text.resize(text.size() - 5);
    // Added after the end mark is removed, so a bail-out stays visible at the very end.
    if (sink.bailedOut()) text += "<bailout>";
    return text;
}

std::string trace(const std::string& module, std::string_view file, TraceOptions options, WORD formatId) {
    // The temporary file is held in a local variable, so it exists until traceFile has returned
    // and closed its run.
    const TempFile temp(file);
    return traceFile(module, temp.path(), options, formatId);
}

std::string trace(const std::string& module, const Bytes& file, TraceOptions options, WORD formatId) {
    const TempFile temp(file);
    return traceFile(module, temp.path(), options, formatId);
}

}  // namespace vistrel::test
