// The reader of Mac WordPerfect 2.x and 3.x documents: its save data and the parts of the filter that the
// files of this folder share. The layout of the format is described in mwp_filter.cpp.
#pragma once

#include <array>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"
#include "filters/wordproc/mac/common/record.h"
#include "filters/wordproc/wordperfect/common/table_rows.h"

namespace vistrel::mwp {

using frame::Flow;

inline constexpr std::size_t kMaxTabs = 40;
inline constexpr std::size_t kMaxFontName = 30;
inline constexpr std::size_t kMaxCells = 255;  // the cell count is a byte
inline constexpr LONG kIndentStep = 720;       // twips of an indent code
inline constexpr WORD kSingleSpacing = 120;    // spacing factor of single lines

// Attribute numbers of the attribute code.
enum class Attribute : BYTE {
    Bold = 0,
    Italic = 1,
    Underline = 2,
    Outline = 3,
    Shadow = 4,
    Strikeout = 9,
    Subscript = 10,
    Superscript = 11,
    DoubleUnderline = 12,
    ExtraLarge = 13,
    VeryLarge = 14,
    Large = 15,
    Small = 16,
    Fine = 17,
    SmallCaps = 18,
};
inline constexpr unsigned kFirstSize = 13, kLastSize = 17, kAttributeCount = 19;

// A size attribute's height, as a ratio of the base height, or with divisor 0 a height in points.
struct SizeRatio {
    BYTE divisor = 1;
    BYTE multiplier = 0;  // 0: no ratio in force
};

struct Tab {
    BYTE kind = 0;  // bits 0-1 the alignment, bits 4-6 the leader
    BYTE alignChar = 0;
    SHORT position = 0;  // twips from the page edge
};

// The format of one cell of the current row.
struct Cell {
    WORD width = 0;                                 // twips
    BYTE left = 0, right = 0, top = 0, bottom = 0;  // line styles
    BYTE rowSpan = 0;                               // rows from this one; 0 none
    BYTE columnSpan = 0;                            // cells from this one to the span's end; 0 none
};

// The table as its start code defines it, and the row being read.
struct Table {
    LONG rowLeft = 0;
    WORD gap = 0;
    BYTE rowFlags = 0;  // bit 1: the row height is fixed
    WORD rowHeight = 240;
    BYTE top = 0, left = 0, bottom = 0, right = 0;  // line styles of the table's edges
    BYTE cellTop = 0, cellLeft = 0, cellBottom = 0, cellRight = 0;
    WORD cellCount = 0;
    std::array<WORD, kMaxCells> widths{};
    std::array<Cell, kMaxCells> cells{};  // the current row's, reset from the definition after each row
};

// Everything needed to go on from a paragraph, cell or row start.
struct SaveData {
    long position = 0;
    LONG pageLeft = 1440, pageRight = 1440;
    LONG paraLeft = 0;  // from the margin code
    LONG curLeft = 0, curRight = 0;
    LONG firstLineOffset = 0, firstLine = 0;
    bool temporaryIndent = false, temporaryAlign = false, textOnLine = false;
    WORD spacingKind = 2;
    WORD lineHeight = 240;
    WORD spacingFactor = kSingleSpacing;
    LONG spaceBefore = 0, spaceAfter = 0;
    WORD tabCount = 0;
    bool relativeTabs = false;
    std::array<Tab, kMaxTabs> tabs{};
    WORD align = 1;  // ParaAlign
    BYTE decimalChar = '.';
    WORD fontId = 0;
    char fontName[kMaxFontName + 1] = {};
    WORD baseHeight = 24;  // half points
    SizeRatio ratio;
    // Per size attribute from extra large to fine; a relative-size code changes them for the rest of the file.
    std::array<SizeRatio, 5> sizes = {{{1, 2}, {10, 15}, {10, 12}, {10, 8}, {10, 6}}};
    bool underlineSpaces = true;
    DWORD attributes = 0;  // bit n: attribute n is on
    bool inTable = false, tableEndPending = false, firstRowDone = false;
    WORD cellIndex = 0;
    Table table;
};

// A variable-length code: its code and subcode, and the body between its length and its closing bytes.
struct Variable {
    BYTE code = 0, subcode = 0;
    mac::Record body;
};

class MacWordPerfectFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MacWordPerfect20), FormatClass::WordProcessing, "Mac WordPerfect 2.0"},
        {static_cast<WORD>(FormatId::MacWordPerfect30), FormatClass::WordProcessing, "Mac WordPerfect 2.0"},
    };
    static constexpr const char* kBuildDate = "May 16 1994";
    static constexpr const char* kBuildTime = "10:28:21";

    OpenResult open(FormatId);
    void read();
    WORD giveRowInformation(bool last);

private:
    Flow handle(int byte);
    Flow endOfFile();
    Flow singleByte(BYTE code);
    Flow fixedLength(BYTE code);
    Flow variableCode(BYTE code);
    Flow handleVariable(const Variable& v);
    Flow formatCode(const Variable& v);
    Flow fontCode(const Variable& v);
    Flow breakCode(BYTE subcode);
    Flow skipHidden();

    // Paragraph state.
    void putIndents();
    void putCurrentIndents() const { out.putIndents(saved.curLeft, saved.curRight, saved.firstLine); }
    void putSpacing() const;
    void putTabStops() const;
    void endParagraph();
    Flow paragraphEnd();
    void indentCode(bool rightToo);
    void setMargins(const Variable& v);
    void setTabs(const Variable& v);

    // Character state.
    void attributeCode(unsigned number, BYTE flags);
    void putCharState() const;
    void putExtendedChar(BYTE character, BYTE set) const;
    WORD height() const;
    CharAttr underlineAttr() const { return saved.underlineSpaces ? CharAttr::Underline : CharAttr::WordUnderline; }
    wordproc::AttrTable<DWORD, 10> attributes() const;
    bool isOn(Attribute a) const { return (saved.attributes >> static_cast<unsigned>(a)) & 1u; }

    // Tables and boxes.
    Flow tableCode(const Variable& v);
    void startTable(const Variable& v);
    void cellCode(const Variable& v);
    void resetCells();
    void graphicsBox(const Variable& v);
    bool findPicture(WORD id, DWORD& offset, DWORD& length);

    long base_ = 0;
    BYTE majorVersion_ = 0;
    bool hasResourceData_ = false;
};

// The size of a fixed-length code, both code bytes counted.
std::size_t fixedLengthSize(BYTE code);

// The Macintosh character of a WordPerfect character, or 0 when it has none.
BYTE macCharacterOf(BYTE set, BYTE character);

// The edge of a cell drawn in a line style.
Border borderOf(BYTE lineStyle);

}  // namespace vistrel::mwp
