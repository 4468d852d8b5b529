// The 6.0 filter's state: the save data that re-makes any chunk, and what the section call builds from the
// packets. The format itself is described in wp6_filter.cpp.
#pragma once

#include <string>
#include <vector>

#include "filters/frame/filter.h"
#include "filters/wordproc/wordperfect/common/character_state.h"
#include "filters/wordproc/wordperfect/common/record.h"
#include "filters/wordproc/wordperfect/common/table_rows.h"
#include "filters/wordproc/wordperfect6/wp6_format.h"

namespace vistrel::wp6 {

using frame::Flow;
using wordperfect::CharState;
using wordperfect::Record;

inline constexpr std::size_t kMaxColumns = 64;
inline constexpr std::size_t kMaxTabs = 50;

// Cell edges in the order the 6.0 format keeps them.
enum Edge : BYTE { kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom, kEdgeCount };
// Edges that a cell gives itself.
enum EdgeFlag : WORD { kOwnLeft = 1, kOwnRight = 2, kOwnTop = 4, kOwnBottom = 8 };

struct Colour {
    bool present = false;
    BYTE red = 0, green = 0, blue = 0;
};

// A column of the table and the cell in it on the current row.
struct Column {
    WORD width = 0;       // twips
    WORD shading = 0;     // per cent
    BYTE align = 0;       // 1 or 4 justify, 2 centre, 3 right, 5 decimal, other left
    WORD mergeCount = 0;  // rows of a vertical merge still to come; kFirstOfMerge on its first row
    BYTE span = 1;        // cells this cell covers
    WORD attributes = 0;
    BYTE defaultAlign = 0;
    WORD defaultAttributes = 0;
    WORD edgeStyles[kEdgeCount] = {};  // line-style packet numbers
    WORD ownEdges = 0;                 // EdgeFlag
    Colour line;
};
inline constexpr WORD kFirstOfMerge = 0x8000;

struct Table {
    BYTE shading = 0;  // 0-255
    BYTE flags = 0, flags2 = 0;
    WORD rows = 0;
    WORD column = 0;
    WORD columns = 0;  // 0: not in a table
    Colour line;
    BYTE cellLine[3] = {};  // the cells' default line colour
    WORD rowHeight = 240;
    WORD cellMargin = 0;
    SHORT leftOffset = 0;
    WORD rowHeightMode = 1;
    WORD align = 1;
    bool begun = false;
    WORD fillStyle = 0, lineStyle = 0, borderSet = 0;  // packet numbers
    Column cells[kMaxColumns];
};

enum Pending : BYTE { kPendingTableEnd = 1, kPendingPageBreak = 2 };

// Everything needed to go on from the start of a paragraph or a table row.
struct SaveData {
    long position = 0;        // the next byte of the document area
    long tabSetPosition = 0;  // the data of the last tab set, 0 for the default stops
    WORD tabSetSize = 0;
    BYTE spacingKind = 0;
    WORD decimalChar = '.';
    WORD leaderChar = '.';
    WORD lineHeight = 240;
    WORD spacingFactor = 256;  // 8.8 fixed point
    LONG spaceAfter = 0;
    Table table;
    BYTE pending = 0;
    bool lineEndsIgnored = false;
    bool hidden = false;
    CharState chars;
    BYTE align = 1;
    BYTE alignBeforeTable = 1;
    BYTE alignSent = 1;
    LONG pageWidth = wordperfect::kLetterWidth;
    LONG topMargin = wordperfect::kInch;
    LONG leftMargin = wordperfect::kInch;
    LONG rightMargin = wordperfect::kInch;
    LONG leftExcess = 0;
    LONG rightAdjust = 0;
    LONG tabOrigin = 0;
    LONG leftIndent = 0, rightIndent = 0, firstLineIndent = 0;
};

// One packet of the index.
struct Packet {
    BYTE type = 0;
    BYTE flags = 0;
    DWORD size = 0;
    DWORD position = 0;
    WORD number = 0;  // by type: font id, line-style or border-set index, shading, picture packet
    WORD extra = 0;   // by type: font style, OLE packet
};

enum PacketType : BYTE {
    kFontNamePool = 0x20,
    kFontList = 0x22,
    kInitialFont = 0x25,
    kBoxContent = 0x40,
    kBoxStyle = 0x41,
    kLineStyle = 0x42,
    kFillStyle = 0x43,
    kBorderSet = 0x44,
    kFontDescriptor = 0x55,
    kPictureData = 0x6F,
    kOleData = 0x70,
};

struct LineStyle {
    SHORT id = 0;
    WORD width = 0;
    BYTE red = 0, green = 0, blue = 0;
};

struct BorderSet {
    WORD lineStyles[4] = {};  // packet numbers: left, right, top, bottom
    bool fill = false;
    BYTE red = 0, green = 0, blue = 0;
};

// A variable-length function read whole.
struct Function {
    WORD key = 0;
    BYTE flags = 0;
    Record prefixIds;  // WORD packet numbers
    Record data;
    long dataPosition = 0;    // file offset of the data
    long end = 0;             // file offset of the byte after the function
    WORD declaredLength = 0;  // the WORD before the data: how much of it the function defines

    unsigned prefixCount() const { return static_cast<unsigned>(prefixIds.size() / 2); }
    WORD prefix(unsigned i) const { return prefixIds.u16(2 * i); }
};

// What a paragraph has seen so far; zero at every paragraph start, so it is not saved.
struct ParagraphFlags {
    bool textStarted = false;
    bool indentsChanged = false;
    WORD pendingTabs = 0;
    LONG tabPosition = 0;
    LONG left = 0, right = 0, firstLine = 0;  // the indents last sent
};

class Wp6Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::WordPerfect60), FormatClass::WordProcessing, "WordPerfect 6.0"}};
    static constexpr const char* kBuildDate = "Jun 20 1994";
    static constexpr const char* kBuildTime = "17:11:54";

    OpenResult open(FormatId id);
    void section();
    void read();
    void tell() {}  // the reader keeps the position itself, before every break
    void seek() {}  // the next read step seeks to the saved position
    WORD giveRowInformation(bool last);

private:
    // Packets (wp6_packets.cpp).
    void readIndex();
    void readFontList(const Packet& pool, const Packet& list);
    void readPacketsByType();
    void readInitialFont(const Packet& packet);
    void readBoxContent(Packet& packet, WORD self);
    void readLineStyle(const Packet& packet);
    void readFillStyle(Packet& packet);
    void readBorderSet(const Packet& packet);
    WORD readDescriptor(long position, std::string& name);
    const Packet* packet(WORD number) const;
    WORD packetOfType(const Function& f, BYTE type) const;
    const LineStyle* lineStyle(WORD packetNumber) const;
    const BorderSet* borderSet(WORD packetNumber) const;
    WORD shadingPercent(WORD packetNumber) const;

    // The document area (wp6_filter.cpp).
    void announceState();
    Flow dispatch(int byte);
    Flow single(BYTE code);
    Flow variable(BYTE group);
    Flow fixed(BYTE code);
    Flow act(Action action, const Function* f);
    Flow actOnFormat(Action action, const Function& f);
    bool readFunction(std::size_t length);
    Flow skipUndoGroup();
    void character(WORD ch);
    void extendedCharacter(unsigned number, unsigned set);
    void beginText();
    void attribute(BYTE code, bool on);
    void font(const Function& f, bool sizeOnly);
    Flow endOfFile();
    Flow stoppingBreak(BreakType type);
    Flow paragraphEnd();
    Flow pageEnd();
    void paragraphStart();

    // Paragraph format (wp6_paragraphs.cpp).
    void readTabSet(long position, WORD size);
    void parseTabSet(Record data);
    void defaultTabs();
    void sendTabs();
    bool placeTab(const TabStop& stop, LONG& at) const;
    LONG nextStop(LONG from) const;
    LONG previousStop(LONG from) const;
    void sendIndents();
    void putIndents();
    void sendSpacing();
    void sendMargins();
    void leftMargin(LONG x);
    void tab();
    void marginRelease();
    void indent(bool bothSides);
    void goTo(const Function& f, bool vertical);

    // Tables, boxes and lines (wp6_tables.cpp).
    void tableDefinition(const Function& f);
    void tableBegin();
    void columnDefinition(const Function& f);
    Flow tableRow(const Function* f, bool endsPage);
    Flow tableCell(const Function* f);
    Flow tableEnd();
    void closeTable();
    void cellEnd();
    void cellBegin();
    void takeCell(const Function* f);
    void cellData(const Function& f);
    void cellSubRecords(Record data);
    Border edge(WORD column, Edge e, bool last) const;
    void switchCellAttributes(const Column& c, bool on);
    WORD cellSize(const Column& c) const;
    Border lineBorder(WORD lineStylePacket, const Colour& override, bool own) const;
    void graphicsBox(const Function& f);
    bool boxContent(const Packet& content, GraphicObject& object);
    WORD boxBorderSet(const Function& f);
    void line(const Function& f);
    bool inTable() const { return saved.table.columns > 0; }
    Column& currentColumn() { return saved.table.cells[saved.table.column % kMaxColumns]; }

    std::vector<Packet> index_;
    std::vector<WORD> fontStyles_;  // of the fonts of the font list
    std::vector<LineStyle> lineStyles_;
    std::vector<BorderSet> borderSets_;
    std::vector<TabStop> tabs_;
    bool tabsRelative_ = true;
    std::vector<BYTE> function_;  // the function being decoded
    ParagraphFlags paragraph_;
};

}  // namespace vistrel::wp6
