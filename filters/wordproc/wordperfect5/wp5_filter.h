// The 5.x filter's state: the save data that re-makes any chunk. The format is described in wp5_filter.cpp.
#pragma once

#include <vector>

#include "filters/frame/filter.h"
#include "filters/wordproc/wordperfect/common/character_state.h"
#include "filters/wordproc/wordperfect/common/record.h"
#include "filters/wordproc/wordperfect/common/table_rows.h"

namespace vistrel::wp5 {

using frame::Flow;
using wordperfect::CharState;
using wordperfect::Record;

inline constexpr std::size_t kMaxColumns = 32;
inline constexpr std::size_t kMaxTabs = 40;

// The ANSI form of an extended character of the sets that have one; false for numbers beyond their tables.
bool ansiOf(unsigned set, unsigned number, BYTE& ansi);

struct Column {
    WORD width = 0;  // twips
    BYTE span = 1;   // cells this cell covers
    bool joinedAbove = false;
    WORD attributes = 0;
    BYTE align = 0;  // 0 left, 1 justify, 2 centre, 3 right, 4 decimal
};

struct Table {
    WORD columns = 0;
    WORD column = 0;
    WORD rows = 0;
    bool begun = false;
    bool cellOpen = false;
    WORD align = 1;
    LONG leftOffset = 0;
    WORD cellMargin = 0;
    WORD shading = 0;  // 0-255
    Column cells[kMaxColumns];
};

// A picture stored in the file: where its bytes are and how many. Named pictures also have the number that
// their name holds, by which a box finds them.
struct StoredPicture {
    DWORD position = 0;
    DWORD length = 0;
    WORD number = 0;
};

// Where the text being read comes from.
enum class Stretch : BYTE { Document, InitialCodes, Subdocument };
enum Pending : BYTE { kPendingTableEnd = 1, kPendingPageBreak = 2 };

// Everything needed to go on from the start of a paragraph or a table row.
struct SaveData {
    long position = 0;      // the next byte to read
    long documentArea = 0;  // where the document text begins, while the initial codes are read
    Stretch stretch = Stretch::Document;
    long stretchEnd = 0;  // the end of the initial codes
    LONG rightEdge = wordperfect::kLetterWidth;
    LONG leftMargin = wordperfect::kInch;
    LONG rightMargin = wordperfect::kInch;
    LONG topMargin = wordperfect::kInch;
    LONG leftExcess = 0;
    WORD lineHeight = 240;
    WORD spacingFactor = 256;  // 8.8 fixed point
    BYTE spacingKind = 1;
    long tabSetPosition = 0;  // the last tab set, 0 for none
    WORD decimalChar = '.';
    BYTE align = 1;
    BYTE alignBeforeTable = 1;
    CharState chars;
    BYTE pending = 0;
    Table table;
};

// A variable-length function read whole: code, subfunction, WORD n, n bytes ending with the code.
struct Function {
    BYTE code = 0, sub = 0;
    Record data;     // the n − 1 bytes after the length
    long start = 0;  // file offset of the code
    long end = 0;    // file offset after the function
};

// What a paragraph has seen so far; zero at every paragraph start, so it is not saved.
struct ParagraphFlags {
    bool textStarted = false;
    bool alignOverridden = false;
    LONG indent = 0;    // set by indent codes
    LONG position = 0;  // running estimate of the horizontal position, twips
};

class Wp5Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::WordPerfect50), FormatClass::WordProcessing, "WordPerfect 5.0"},
        {static_cast<WORD>(FormatId::WordPerfect5152), FormatClass::WordProcessing, "WordPerfect 5.1"}};
    static constexpr const char* kBuildDate = "Jun 20 1994";
    static constexpr const char* kBuildTime = "17:10:23";

    OpenResult open(FormatId id);
    void section();
    void read();
    WORD giveRowInformation(bool last);

private:
    void readIndex();
    void readFonts(long list, DWORD listLength, long pool);

    // Pictures and graphics boxes (wp5_graphics.cpp).
    void readGraphicsIndex(long position);
    void readGraphicsNames(long position);
    void graphicsBox(const Function& f);

    void announceState();
    Flow next();
    void toDocumentArea();
    Flow single(BYTE code);
    Flow fixed(BYTE code);
    Flow variable(BYTE code);
    Flow function(const Function& f);
    Flow pageFormat(const Function& f);
    void character(WORD ch);
    void extendedCharacter(unsigned number, unsigned set);
    void tabOrAlign(BYTE flags);
    void indent(bool bothSides);
    void attribute(BYTE number, bool on);
    void fontChange(const Function& f);
    void date(const Function& f);
    Flow subdocument(const Function& f);
    Flow endSubdocument();
    Flow endOfFile();
    Flow paragraphEnd();
    void paragraphStart();

    void readTabSet(long position);
    void parseTabSet(Record d);
    void sendTabs();
    LONG nextStop(LONG from) const;
    void sendIndents(LONG indent, LONG right);
    void sendSpacing();
    void sendMargins();
    void margins(LONG left, LONG right);

    // Tables (wp5_tables.cpp).
    void tableDefinition(const Function& f);
    Flow tableRow(bool pageEnds);
    void tableCell(const Function& f);
    Flow tableOff(bool pageEnds);
    void closeTable();
    void cellBegin();
    void cellEnd();
    void switchCellAttributes(const Column& c, bool on);
    bool inTable() const { return saved.table.begun && saved.table.columns > 0; }
    Column& currentColumn() { return saved.table.cells[saved.table.column % kMaxColumns]; }

    std::vector<StoredPicture> pictures_;       // from the graphics index, in the order stored
    std::vector<StoredPicture> namedPictures_;  // from the graphics names
    std::vector<TabStop> tabs_;
    std::vector<BYTE> function_;
    ParagraphFlags paragraph_;
    // A header or footer is read as a sub-document with the formatting of the document kept aside.
    SaveData outside_{};
    long subdocumentEnd_ = 0;
    bool inSubdocument_ = false;
};

}  // namespace vistrel::wp5
