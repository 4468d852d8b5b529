// RF70AMI reads Ami Pro and Professional Write Plus documents. The file is text in lines ended by CR LF: a
// header of bracketed sections (styles, page layouts, frames with their tables and pictures) up to the line
// "[edoc]", then the document, in which formatting is written as codes between "<" and ">" and a paragraph may
// begin with a style name between two "@". The file's last ten bytes may hold the offset of an index of
// embedded objects, which pictures name.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "filters/frame/filter.h"

namespace vistrel::amipro {

using frame::Flow;

// Header sections, by the code of their keyword line.
enum class Keyword : int {
    Style,
    Font,
    Alignment,
    Layout,
    RightPage,
    LeftPage,
    LayoutText,
    LayoutEnd,
    FrameLayout,
    NumberFormat,
    Frame,
    Table,
    E,
    Widths,
    Data,
    TableEnd,
    HeaderEnd,
    HeaderRight,
    FooterRight,
    HeaderLeft,
    FooterLeft,
    Spacing,
    Heights,
    ImageData,
    None,
};
Keyword keywordOf(std::string_view line);

// Character attributes, as the flags of a character format.
enum Attribute : WORD {
    kCaps = 0x0001,
    kBold = 0x0002,
    kUnderline = 0x0004,
    kWordUnderline = 0x0008,
    kDoubleUnderline = 0x0010,
    kItalic = 0x0020,
    kStrikeout = 0x0040,
    kSmallCaps = 0x0080,
    kSubscript = 0x0100,
    kSuperscript = 0x0200,
};

constexpr std::size_t kFaceSize = 32;
constexpr std::size_t kStyleNameSize = 40;
constexpr std::size_t kMaxStyles = 40;
constexpr std::size_t kMaxPageTabs = 30;
constexpr BYTE kNoStyle = 100;
constexpr WORD kDefaultHeight = 24;
constexpr WORD kDefaultFamily = 16;
constexpr int kMaxTableCells = 1 << 16;  // far beyond what a page's table can hold

struct CharFormat {
    WORD attributes = 0;
    WORD height = kDefaultHeight;  // half points
    WORD family = kDefaultFamily;
    std::array<char, kFaceSize + 1> face{};
    std::string_view faceName() const { return face.data(); }
    void setFace(std::string_view name) {
        face.fill(0);
        name.copy(face.data(), std::min(name.size(), kFaceSize));
    }
    bool operator==(const CharFormat&) const = default;
};

struct Spacing {
    LineSpacing kind = LineSpacing::Auto;
    LONG line = 240;
    LONG before = 0;
    LONG after = 0;
    bool operator==(const Spacing&) const = default;
};

struct Indents {
    LONG firstLine = 0;
    LONG left = 0;
    LONG right = 0;
    bool operator==(const Indents&) const = default;
};

struct Style {
    long tabBlock = 0;  // where the style's tab stops are written, 0 for none
    Indents indents;
    CharFormat format;
    Spacing spacing;
    ParaAlign align = ParaAlign::Left;
    WORD numberFlags = 0;
    BYTE numberKind = 0;
    std::array<BYTE, 3> numberChars{};  // the third is the currency symbol
    std::string name;
};

// A tab stop as the file writes it: the kind and leader in a code, then the position.
struct FileTab {
    WORD code = 0;
    LONG position = 0;
};
TabStop tabStopOf(const FileTab& tab);

struct ImageSize {
    LONG natural[2] = {};  // width, height
    LONG crop[2] = {};
};

struct FrameEntry {
    WORD objectId = 0;
    WORD number = 0;
    DWORD flags = 0;
    long indexLine = 0;  // of the frame's object in the embedded-object index
    long data = 0;       // after the frame's line, or of a table frame's table
    long imageData = 0;
    SHORT rows = 0;  // of a table frame's table, as the open found them
    SHORT columns = 0;
    ImageSize image;  // as the open read it, so that every step shows the picture alike
};

struct EmbeddedEntry {
    WORD objectId = 0;
    long line = 0;
};

// What a frame's lines hold, as a picture needs it.
struct FrameValues {
    DWORD flags = 0;
    LONG rect[4] = {};
    WORD sides = 0;
    WORD lineCode = 0;
    WORD objectId = 0;
    WORD number = 0;
    LONG storedWidth = 0;
    LONG storedHeight = 0;
};

struct RowEntry {
    WORD height = 0;
    WORD gap = 0;
    WORD flags = 0;
};

struct CellEntry {
    long text = 0;  // 0: the cell has no text
    WORD flags = 0;
    BYTE merge = 0;
    WORD borders = 0;  // nibbles: left, right, top, bottom
};

// The table loaded from a frame.
struct Table {
    int frame = -1;
    int rows = 0;
    int columns = 0;
    std::vector<RowEntry> rowEntries;
    std::vector<WORD> widths;
    std::vector<CellEntry> cells;
    CellEntry* cell(int row, int column) {
        if (row < 0 || row >= rows || column < 0 || column >= columns) return nullptr;
        return &cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(column)];
    }
};

enum SaveFlags : BYTE {
    kRulerInForce = 0x10,
    kDefaultRuler = 0x20,  // a ruler code without a ruler put the default stops in force
};

enum class TableAction : BYTE { None = 0, End = 1, Begin = 2 };

// The tab stops in force: the page's (its layout's or its ruler's), the default stops, or a style's.
enum class TabsInForce : BYTE { Page, Defaults, Style };

struct SaveData {
    long position = 0;
    long layout = 0;  // of the page layout in force, 0 for none
    long ruler = 0;   // of the ruler in force, 0 for none
    BYTE flags = 0;
    LONG firstLine = 0;
    LONG right = 0;
    LONG left = 0;
    BYTE lastStyle = kNoStyle;
    BYTE tabsPending = 0;
    long tableReturn = 0;  // in the text after the table code; 0 outside a table
    TableAction tableAction = TableAction::None;
    WORD tableFrame = 0;
    WORD row = 0;
    WORD column = 0;
    BYTE inCellText = 0;  // the step starts inside a cell's text, at the position, not at the cell's start
    // The formatting in force, which every step sends again.
    CharFormat format;
    ParaAlign align = ParaAlign::Left;
    Spacing spacing;
    BYTE alignChanged = 0;  // an alignment code holds until the paragraph ends
    TabsInForce tabs = TabsInForce::Page;
    long tabBlock = 0;  // of the style whose stops are in force
};

class AmiProFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::AmiPro), FormatClass::WordProcessing, "Ami Professional"},
        {static_cast<WORD>(FormatId::Ami), FormatClass::WordProcessing, "Ami"},
        {static_cast<WORD>(FormatId::ProfessionalWritePlus), FormatClass::WordProcessing, "Professional Write PLUS"}};
    static constexpr WORD kConstantTablesSize = 240;
    static constexpr const char* kBuildDate = "Mar 14 1994";
    static constexpr const char* kBuildTime = "10:21:40";

    OpenResult open(FormatId);
    void read();
    // Reads on until depth codes have closed: "<" opens one unless it is "<<", ">" closes one. The module also
    // exports it, as BRACKETBOY.
    void bracketBoy(int depth);

private:
    // Readers of the header's lines, numbers and characters.
    bool readLine(std::string& line, std::size_t capacity = 64);
    std::string readName(std::size_t capacity);
    std::string readLayoutName(std::size_t capacity, bool dropBlanks);
    long readField(bool lineFeedEnds);
    SHORT readNumber() { return static_cast<SHORT>(static_cast<WORD>(readField(false))); }
    SHORT readNumberInLine() { return static_cast<SHORT>(static_cast<WORD>(readField(true))); }
    LONG readLong() { return static_cast<LONG>(static_cast<DWORD>(readField(false))); }
    int readCodedChar();
    bool skipToBracket();
    void skipPast(int byte);
    void skipLine();

    // The header.
    void readEmbeddedIndex();
    void resetPage();
    void loadStyle(const std::string& name);
    void readPageLayout();
    void findLayout(const std::string& name);
    bool readHeaderSections();
    void addFrame();
    FrameValues readFrame();
    ImageSize readImageSize(const FrameValues& frame);
    void readImageData();

    // The text.
    bool inTable() const { return saved.tableReturn != 0; }
    Style& defaultStyle() { return styles_[inTable() ? tableTextStyle_ : bodyTextStyle_]; }
    BYTE defaultStyleIndex() const { return inTable() ? tableTextStyle_ : bodyTextStyle_; }
    void startStep();
    Flow byte(int b);
    Flow lineEnd();
    Flow paragraphEnd();
    Flow breakThenReset(BreakType type);
    Flow code();
    int interpretCode(int b);
    int command();
    void attributeOn(int x);
    void attributeOff(int x);
    void fontCode();
    void spacingCode();
    void rulerCode();
    int pageBreakCode();
    int tableCode();
    void startParagraph();
    void sendStyleDifferences(const Style& style);
    void applyNamedStyle();
    void applyStyle(BYTE index);
    void putStyleTabs(long position);
    void readRuler(bool send);
    void setDefaultPageTabs();
    void putPageTabs();
    void putDefaultTabs();
    void putPageFormat();
    void putTabsInForce();
    void attributesOff();
    void putCharFormat(const CharFormat& format);

    // Tables and pictures.
    bool loadTable(int frame);
    void readCellLines();
    void mergeRange(CellEntry& first, int row, int column, int rows, int columns);
    Flow enterTable(int frame);
    Flow nextCell();
    Flow cellEnd();
    Flow rowEnd();
    void endTable();
    bool putCellNumber(const Style& style);
    void putPicture(int number);

    std::array<Style, kMaxStyles> styles_{};
    std::size_t styleCount_ = 0;
    BYTE bodyTextStyle_ = 0;
    BYTE tableTextStyle_ = 0;
    BYTE currentStyle_ = 0;

    int p_ = 0;  // 0 at a paragraph start, 1 after a style name, 2 after a code, 4 after a character

    LONG leftMargin_ = 1440;
    LONG rightMargin_ = 10800;
    std::array<FileTab, kMaxPageTabs> pageTabs_{};
    std::size_t pageTabCount_ = 0;
    long firstLayout_ = 0;

    std::vector<FrameEntry> frames_;
    std::vector<EmbeddedEntry> embedded_;
    bool haveTables_ = false;
    Table table_;
    LONG rememberedSize_[2] = {};  // width, height of the last picture without a natural size

    bool fieldStopped_ = false;  // the last number met "[" or the end of the file
};

}  // namespace vistrel::amipro
