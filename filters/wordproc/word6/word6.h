// The Word 6 filter's records and its class; word6_filter.cpp describes the format.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "filters/common/storage/storage_reader.h"
#include "filters/frame/filter.h"
#include "filters/wordproc/word/common/bin_table.h"
#include "filters/wordproc/word/common/piece_table.h"
#include "filters/wordproc/word/common/property_page.h"
#include "filters/wordproc/word/common/run_cursors.h"
#include "filters/wordproc/word/common/text_step.h"
#include "filters/wordproc/word/common/text_window.h"
#include "filters/wordproc/word6/stream_source.h"

namespace vistrel::word6 {

using word::ByteReader;
using word::ByteView;

// A table of the document stream: its position and length in bytes.
struct StreamPart {
    DWORD position = 0;
    DWORD length = 0;
};

// The fields of the file information block at the start of the document stream that the filter reads.
struct Fib {
    static constexpr std::size_t kSize = 360;  // bytes that hold every field below

    bool encrypted = false;
    bool macintosh = false;    // written on the Macintosh: the text is in its character set
    DWORD textStart = 0;       // stream position of the first character
    DWORD mainTextLength = 0;  // characters of the main text; headers and notes follow it
    StreamPart styleSheet, sectionTable, charBins, paraBins, fontTable, pieceTable;

    static Fib decode(const ByteView& header);
};

enum class VerticalPosition : BYTE { Normal, Superscript, Subscript };

// Character properties.
struct CharProps {
    WORD style = 0;
    WORD font = 0;   // index into the document's font table
    WORD size = 20;  // half points
    BYTE colour = 0;
    VerticalPosition position = VerticalPosition::Normal;
    BYTE underline = 0;  // 0 none, 1 single, 2 words only, 3 double, 4 dotted, 5-7 others
    bool object = false, ole2 = false, data = false;
    bool bold = false, allCaps = false, italic = false, hidden = false, strikeout = false, shadow = false,
         outline = false, smallCaps = false;
    bool special = false;  // a picture, field mark, symbol or note reference rather than text
    bool lowered = false, raised = false;
    WORD symbolFont = 0;
    BYTE symbolChar = 0;
    bool operator==(const CharProps&) const = default;
};

// A tab stop: position in twips; kind bits 0-2 alignment, bits 3-5 leader.
struct Tab {
    SHORT position = 0;
    BYTE kind = 0;
    bool operator==(const Tab&) const = default;
};
enum class TabAlign : BYTE { Left, Centre, Right, Decimal, Bar };
inline TabAlign alignOf(const Tab& t) {
    return static_cast<TabAlign>(t.kind & 7);
}
inline BYTE leaderOf(const Tab& t) {
    return (t.kind >> 3) & 7;
}

// Paragraph properties.
struct ParaProps {
    static constexpr std::size_t kMaxTabs = 64;

    WORD style = 0;
    SHORT lineSpacing = 240;  // twips; negative: exactly
    WORD multipleLines = 0;
    WORD spaceBefore = 0, spaceAfter = 0;
    SHORT leftIndent = 0, firstLineIndent = 0, rightIndent = 0;  // the first line counts from the left indent
    WORD borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    BYTE alignment = 0;  // 0 left, 1 centre, 2 right, 3 justified
    bool inTable = false, rowEnd = false;
    std::vector<Tab> tabs;
};

struct CellProps {
    bool firstMerged = false, merged = false;
    WORD shading = 0;
    WORD top = 0, left = 0, bottom = 0, right = 0;  // border codes
};

// The row being defined by the paragraphs of a table, until its row end is written.
struct RowProps {
    static constexpr std::size_t kMaxCells = 32;

    WORD alignment = static_cast<WORD>(ParaAlign::Left);
    WORD cellCount = 0;
    SHORT left = 0;
    CellProps cells[kMaxCells] = {};
    bool firstRow = false;
    WORD halfGap = 0;
    WORD tableTop = 0, tableLeft = 0, tableBottom = 0, tableRight = 0, insideHorizontal = 0, insideVertical = 0;
    SHORT height = 0;  // positive: at least; negative: exactly; 0: automatic
    WORD widths[kMaxCells + 1] = {};
};

// A picture's header, from the picture location that the character properties give.
struct PictureInfo {
    DWORD location = 0;  // 0: none
    DWORD size = 0;      // header and picture bytes together
    WORD headerSize = 0;
    WORD mappingMode = 0;
    WORD goalWidth = 1440, goalHeight = 1440;
    WORD scaleX = 1000, scaleY = 1000;  // per mille
    SHORT cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    WORD borderFlags = 0;
    WORD borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    std::string linkedName;
};

// One style of the style sheet, and what it resolves to once built.
struct Style {
    static constexpr WORD kNoBase = 4095;
    enum class Kind : BYTE { Paragraph = 1, Character = 2 };

    DWORD position = 0;  // of its description's length word in the style sheet; 0: an empty style
    WORD identifier = 0;
    Kind kind = Kind::Paragraph;
    WORD base = kNoBase;
    bool building = false;  // its base styles are being built
    bool built = false;
    CharProps chars;
    ParaProps para;
};

// A field's place: 0 outside, even above 0 in its code, odd in its result.
struct FieldState {
    static constexpr std::size_t kCodeSize = 70;

    BYTE level = 0;
    bool separated = false;
    BYTE codeLength = 0;
    char code[kCodeSize] = {};
};

// Everything needed to go on from the character after a break.
struct SaveData {
    DWORD position = 0;               // stream position of the next character
    WORD paraPage = 0, charPage = 0;  // the pages the two cursors want, taken at each break
    WORD piece = 0;
    WORD section = 0;
    WORD pictures = 0;                     // pictures met so far: the cache index of the next one
    bool firstRow = false;                 // the row being read is its table's first
    bool inTable = false, rowEnd = false;  // of the paragraph whose properties went out last
    FieldState field;
};

// A Word border code as a stream-output border, and a shading code as a grey level 0-255.
Border borderOf(WORD code);
WORD shadeOf(WORD code);

class Word6Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::WordForWindows60), FormatClass::WordProcessing, "Word for Windows 6.0"},
        {static_cast<WORD>(FormatId::WordPadChicago), FormatClass::WordProcessing, "Chicago WordPad"}};
    static constexpr const char* kBuildDate = "Jun 23 1994";
    static constexpr const char* kBuildTime = "15:28:45";

    Word6Filter() = default;
    ~Word6Filter() { deletePictureFiles(); }

    OpenResult open(FormatId id);
    void section();
    void read();
    void tell();
    void seek();
    void close();

    // Sprm interpretation (sprms.cpp); public for the style builder and the majority rule.
    enum class Source { Memory, Style };
    void applySprms(const ByteView& list, bool styleFirst);

private:
    // The style sheet (styles.cpp).
    void readStyleSheet();
    WORD resolveStyle(WORD index);
    void buildStyle(WORD index);
    const Style* styleAt(WORD index) const;
    void loadStyle(WORD index);
    const CharProps& paraStyleChars() const { return styleChars_; }

    // Sprms (sprms.cpp).
    void applySprm(BYTE code, ByteReader& operand);
    void applyCharSprm(BYTE code, ByteReader& operand);
    void applyRowSprm(BYTE code, ByteReader& operand);
    void applyMajority(const ByteView& list);
    void applyTableDefinition(ByteReader& operand);
    void applyPermutation(ByteReader& operand, bool paragraph);
    void applyPieceModifier(WORD modifier);
    bool toggle(BYTE operand, bool styleValue) const;

    // Reading (word6_filter.cpp).
    template <class Filter>
    friend void word::readTextStep(Filter&);
    bool startStep();
    word::TextBoundary nextBoundary() const;
    unsigned eventsAtNewPiece(unsigned events);
    int textByte(DWORD position);
    bool nextPiece();
    void handleEvents(unsigned events);
    frame::Flow handle(BYTE byte);
    void textChar(BYTE byte);
    void putSpecial(SpecialChar code);
    void putSpecialWithHidden(SpecialChar code);
    frame::Flow cellMark();
    frame::Flow paragraphMark();
    frame::Flow endDocument();
    void fieldMark(BYTE mark);
    void symbolField();
    const word::Piece& piece() const { return pieces_[saved.piece]; }
    DWORD pieceEnd() const;
    bool inFieldCode() const { return saved.field.level > 0 && saved.field.level % 2 == 0; }
    bool inFieldResult() const { return saved.field.level % 2 == 1; }
    // 6 while the text is hidden, by its properties or as a field's code; special characters add bit 0.
    BYTE hiddenFlags() const { return chars_.hidden || inFieldCode() ? 6 : 0; }
    bool lastMainPiece() const { return std::size_t{saved.piece} + 1 >= mainPieces_; }

    // The properties in force and their output (output.cpp).
    void setSection();
    void updateProps(bool paragraph);
    void paraProps();
    void charProps();
    void putCharProps();
    void putAllCharProps();
    void putParaProps();
    void putTabs();
    void putRow();

    // Pictures (pictures.cpp).
    void readPictureHeader();
    void putPicture();
    bool copyEmbeddedPicture(const GraphicObject& g, int file, DWORD& copied);
    bool copyOle2Picture(GraphicObject& g, int file, DWORD& copied);
    void deletePictureFiles();

    Fib fib_;
    compound::StorageDocument document_;
    StreamSource source_;
    word::PieceTable pieces_;
    std::size_t mainPieces_ = 1;
    word::RunCursors cursors_{source_, pieces_};
    word::TextWindow text_;

    std::vector<BYTE> styleSheet_;
    std::vector<Style> styles_;

    std::vector<BYTE> sectionTable_;
    std::size_t sectionCount_ = 0;
    DWORD sectionEndCp_ = 0;
    LONG leftMargin_ = 1440, rightMargin_ = 1440, pageWidth_ = 10800;

    CharProps chars_, writtenChars_;
    CharProps styleChars_;  // the paragraph style's, which toggles and the majority rule refer to
    ParaProps para_, writtenPara_;
    RowProps row_;
    bool force_ = false;  // every paragraph property goes out, changed or not
    PictureInfo picture_;
    std::vector<GraphicObject> pictureCache_;
};

}  // namespace vistrel::word6
