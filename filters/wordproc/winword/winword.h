// The Word for Windows 1 and 2 filter's records and its class; winword_filter.cpp describes the format.
#pragma once

#include <string>
#include <vector>

#include "filters/frame/filter.h"
#include "filters/wordproc/word/common/piece_table.h"
#include "filters/wordproc/word/common/property_codes.h"
#include "filters/wordproc/word/common/run_cursors.h"
#include "filters/wordproc/word/common/tab_change.h"
#include "filters/wordproc/word/common/text_step.h"
#include "filters/wordproc/word/common/text_window.h"

namespace vistrel::winword {

using word::ByteReader;
using word::ByteView;
using word::TabEntry;

// A table of the file: its position and length in bytes.
struct FilePart {
    DWORD position = 0;
    WORD length = 0;
};

// The fields of the file information block at the start of the file that the filter reads.
struct Fib {
    static constexpr std::size_t kSize = 292;  // bytes that hold every field below

    bool encrypted = false;
    DWORD textStart = 0;       // file position of the first character
    DWORD mainTextLength = 0;  // characters of the main text; headers and notes follow it
    FilePart styleSheet, sectionTable, charBins, paraBins, fontTable, complexPart;

    static Fib decode(const ByteView& header, int version);
};

using word::Position;
using word::Underline;

// Character properties.
struct WinChp {
    WORD font = 0;
    WORD height = 20;  // half points
    BYTE colour = 0;
    bool bold = false, italic = false, strikeout = false, outline = false, shadow = false, smallCaps = false,
         allCaps = false, hidden = false;
    bool special = false;       // the character is a picture, a field mark or a page number, not text
    bool version2Mark = false;  // a flag of Word 2 exceptions that nothing shows
    Underline underline = Underline::None;
    Position position = Position::Normal;
    bool operator==(const WinChp&) const = default;
};

// A tab stop's type byte: bits 0-2 the alignment, bits 3-5 the leader.
using word::TabAlign;
inline TabAlign tabAlign(BYTE type) {
    return static_cast<TabAlign>(type & 7);
}
inline BYTE tabLeader(BYTE type) {
    return (type >> 3) & 7;
}

// Paragraph properties.
struct WinPap {
    static constexpr std::size_t kMaxTabs = 51;

    SHORT lineSpacing = 240;  // twips; negative: exactly
    WORD spaceBefore = 0, spaceAfter = 0;
    SHORT leftIndent = 0, firstLineIndent = 0, rightIndent = 0;  // the first line counts from the left indent
    WORD borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    BYTE alignment = 0;  // 0 left, 1 centre, 2 right, 3 justified
    BYTE style = 0;
    bool inTable = false, rowEnd = false;
    std::vector<TabEntry> tabs;

    bool hanging() const { return leftIndent > firstLineIndent; }
};

struct TableCell {
    WORD width = 0;
    bool firstMerged = false, merged = false;
    WORD shading = 0;
    WORD top = 0, left = 0, bottom = 0, right = 0;  // border codes
};

// The row being defined by the paragraphs of a table, until its row end is written.
struct TableRow {
    static constexpr std::size_t kMaxCells = 32;

    WORD alignment = static_cast<WORD>(ParaAlign::Left);
    SHORT leftEdge = 0;
    WORD halfGap = 0;
    SHORT height = 0;  // positive: at least; negative: exactly; 0: automatic
    std::vector<TableCell> cells;
};

// A picture in the text: where its data is and how it is shown.
struct Picture {
    DWORD position = 0;  // of its header; 0: none
    DWORD totalLength = 0;
    WORD headerLength = 0;
    WORD mappingMode = 0;
    WORD goalWidth = 0, goalHeight = 0;
    WORD scaleX = 0, scaleY = 0;  // per mille
    SHORT cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    WORD borderKind = 0;
    WORD borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    std::string linkedFile;
};

struct WinStyle {
    static constexpr BYTE kNoBase = 222;
    static constexpr BYTE kUndefined = 255;

    WinChp chp;
    WinPap pap;
    ByteView chpx, papx;  // the stored exceptions, each after its count byte
    bool hasChpx = false, hasPapx = false;
    bool built = false;
    BYTE baseCode = kNoBase;  // as stored: 222 no base, 255 an undefined slot
};

enum class FieldState : BYTE { None, Instruction, Result };

// What is visible of the text being read: bit 1 in a field's result, bits 1 and 2 in hidden text or a field's
// instruction. Special characters carry these bits, with bit 0, as their flags.
enum SpecialFlags : BYTE { kNormalText = 0, kInResult = 2, kHiddenText = 6 };

// Everything needed to go on from the character after a break.
struct SaveData {
    static constexpr std::size_t kInstructionSize = 50;

    DWORD position = 0;               // file position of the next character
    DWORD pieceCp = 0;                // character position where the current piece begins
    WORD paraPage = 0, charPage = 0;  // the pages the two cursors want, taken at each break
    WORD piece = 0;
    WORD section = 0;
    FieldState field = FieldState::None;
    BYTE fieldNesting = 0;  // fields begun inside the instruction of the open one
    BYTE specialFlags = kNormalText;
    BYTE instructionLength = 0;
    char instruction[kInstructionSize] = {};
};

// Where a property list is read from: a list stored in the file behaves a little differently from one on a
// property page or in the style sheet.
enum class ListSource { File, Memory };
// What a piece's modifier applies to.
enum class Context { Character, Paragraph };

// The records that a property list changes.
struct SprmTarget {
    WinChp& chp;
    WinPap& pap;
    bool reading;     // false while a style is built: nothing is written and no style is looked up
    bool tableCodes;  // whether the cell-editing codes act
    ListSource source;
};

class WinWordFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::WordForWindows1X), FormatClass::WordProcessing, "Word for Windows 1.0"},
        {static_cast<WORD>(FormatId::WordForWindows20), FormatClass::WordProcessing, "Word for Windows 2.0"}};
    static constexpr const char* kBuildDate = "Nov  3 1993";
    static constexpr const char* kBuildTime = "14:32:15";

    OpenResult open(FormatId id);
    void section();
    void read();
    void tell();
    void seek();

private:
    // The style sheet (styles.cpp).
    void readStyleSheet();
    void buildStyle(std::size_t slot);
    BYTE styleCode(BYTE code);  // the code of a defined style, built; 0 when none
    const WinStyle* styleOf(BYTE code) const;
    void standardStyle(BYTE code, WinChp& chp, WinPap& pap) const;

    // Property decoding (properties.cpp, sprms.cpp).
    void applyChpx(WinChp& chp, const ByteView& exception, bool readsPicture = true);
    void applySprms(const ByteView& list, SprmTarget target, bool mayStartWithStyle);
    bool applySprm(BYTE code, ByteReader& operand, SprmTarget& target, bool first);
    bool applyCharSprm(BYTE code, ByteReader& operand, SprmTarget& target);
    bool applyTableSprm(BYTE code, ByteReader& operand, SprmTarget& target);
    bool editCells(BYTE code, ByteReader& operand);
    void applyStyleSprm(BYTE code, SprmTarget& target);
    void applyMajority(const ByteView& exception, WinChp& chp, const WinChp& style);
    void applyRowDefinition(ByteReader& operand);
    void applyPrm(WORD modifier, Context context);
    void readPicture(DWORD position);
    const WinChp& paragraphStyleChp() const;

    // Reading (winword_filter.cpp).
    template <class Filter>
    friend void word::readTextStep(Filter&);
    bool startStep();
    word::TextBoundary nextBoundary() const;
    bool nextPiece();
    unsigned eventsAtNewPiece(unsigned events);
    void handleEvents(unsigned events);
    frame::Flow handle(BYTE byte);  // remembers the byte before
    frame::Flow handleByte(BYTE byte);
    void textChar(BYTE byte);
    frame::Flow paragraphEnd();
    frame::Flow endDocument();
    void field(BYTE mark);
    void symbolField();
    int textByte(DWORD position);
    const word::Piece& piece() const { return pieces_[saved.piece]; }
    DWORD pieceEnd() const { return piece().textEnd(); }
    bool lastMainPiece() const { return std::size_t{saved.piece} + 1 >= mainPieces_; }

    // Properties in force and their output (output.cpp).
    void sectionProps();
    void paraProps();
    void runChars();
    void putCharChanges();
    void putParaChanges();
    void putTabs(bool hanging);
    void putRow();
    void putPicture();
    Border border(WORD code) const;

    int version_ = 1;
    Fib fib_;
    word::FileSource source_{in};
    word::PieceTable pieces_;
    std::size_t mainPieces_ = 1;
    word::RunCursors runs_{source_, pieces_};
    word::TextWindow text_;
    BYTE previousByte_ = 0;

    std::vector<BYTE> styleSheet_;
    std::vector<WinStyle> styles_;
    std::size_t standardStyles_ = 0;  // S: a style code plus S is its slot
    std::vector<BYTE> permutation_;

    std::vector<BYTE> sectionTable_;
    std::size_t sectionCount_ = 0;
    DWORD sectionEndCp_ = 0;
    LONG leftMargin_ = 1440, rightMargin_ = 1440, textWidth_ = 9360;

    WinChp writtenChp_, newChp_, styleChp_;
    WinPap writtenPap_, workingPap_;
    TableRow row_;
    bool rowMerge_ = false;  // a merged row was written: the next paragraph sends all of its properties
    bool sendAll_ = false;   // the start of a read step: every property is sent, changed or not
    Picture picture_, previousPicture_;
};

}  // namespace vistrel::winword
