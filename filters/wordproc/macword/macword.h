// The Mac Word 4 and 5 filter's records and its class; macword_filter.cpp describes the format.
#pragma once

#include <vector>

#include "filters/frame/filter.h"
#include "filters/wordproc/word/common/piece_table.h"
#include "filters/wordproc/word/common/property_codes.h"
#include "filters/wordproc/word/common/run_cursors.h"
#include "filters/wordproc/word/common/tab_change.h"
#include "filters/wordproc/word/common/text_step.h"
#include "filters/wordproc/word/common/text_window.h"

namespace vistrel::macword {

using word::ByteReader;
using word::ByteView;
using word::TabEntry;

struct FilePart {
    DWORD position = 0;
    WORD length = 0;
};

// The fields of the file information block that the filter reads; positions count from the base.
struct Fib {
    static constexpr std::size_t kSize = 178;  // bytes that hold every field below
    static constexpr WORD kMagic = 0xFE37;

    DWORD textStart = 0;
    DWORD textEnd = 0;  // less the text stored behind the main text
    FilePart charBins, paraBins, complexPart;
    DWORD documentProperties = 0;

    static Fib decode(const ByteView& header);
};

using word::Position;
using word::Underline;

// Character properties.
struct MacChp {
    WORD font = 2;
    WORD height = 24;  // half points
    bool bold = false, italic = false, strikeout = false, outline = false, shadow = false, smallCaps = false,
         allCaps = false, hidden = false;
    bool special = false;  // a page number, date or time in place of the character
    Underline underline = Underline::None;
    Position position = Position::Normal;
    bool operator==(const MacChp&) const = default;
};

// A tab stop's type byte: bits 5-7 the alignment, bits 2-4 the leader.
using word::TabAlign;
inline TabAlign tabAlign(BYTE type) {
    return static_cast<TabAlign>(type >> 5);
}
inline BYTE tabLeader(BYTE type) {
    return (type >> 2) & 7;
}

// Paragraph properties.
struct MacPap {
    static constexpr std::size_t kMaxTabs = 50;

    SHORT lineSpacing = 240;  // twips; negative: exactly
    WORD spaceBefore = 0, spaceAfter = 0;
    SHORT leftIndent = 0, firstLineIndent = 0, rightIndent = 0;  // the first line counts from the left indent
    BYTE alignment = 0;                                          // 0 left, 1 centre, 2 right, 3 justified
    bool inTable = false, rowEnd = false;
    std::vector<TabEntry> tabs;
};

// Everything needed to go on from the character after a break.
struct SaveData {
    DWORD position = 0;               // of the next character, from the base
    WORD paraPage = 0, charPage = 0;  // the pages the two cursors want, taken at each break
    WORD piece = 0;
};

// What a property list or a piece's modifier changes: a property list read from the file names its context;
// a paragraph exception on a page is read in paragraph context.
enum class ListMode { Page, FileParagraph, FileCharacter };
enum class Context { Character, Paragraph };

class MacWordFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MacWord40), FormatClass::WordProcessing, "Mac Word 4.0"},
        {static_cast<WORD>(FormatId::MacWord50), FormatClass::WordProcessing, "Mac Word 5.0"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:50:04";

    OpenResult open(FormatId id);
    void read();
    void tell();
    void seek();

private:
    // Properties (properties.cpp).
    void runChars();
    void applySprms(const ByteView& list, ListMode mode);
    bool applyParaSprm(BYTE code, ByteReader& operand);
    bool applyCharSprm(BYTE code, ByteReader& operand, ListMode mode);
    void applyTabChange(BYTE code, ByteReader& list, ListMode mode);
    void applyPrm(Context context);
    void paraProps();
    void putCharChanges();
    void putTabs();

    // Reading (macword_filter.cpp).
    template <class Filter>
    friend void word::readTextStep(Filter&);
    bool startStep();
    word::TextBoundary nextBoundary() const;
    unsigned eventsAtNewPiece(unsigned events);
    void putCharX(BYTE byte);
    bool nextPiece();
    void handleEvents(unsigned events);
    frame::Flow handle(BYTE byte);
    frame::Flow endDocument();
    int textByte(DWORD position);
    const word::Piece& piece() const { return pieces_[saved.piece]; }
    DWORD pieceEnd() const { return piece().textEnd(); }

    long base_ = 0;  // 128 when the document follows a header of that size
    Fib fib_;
    word::FileSource source_{in};
    word::PieceTable pieces_;
    word::RunCursors runs_{source_, pieces_};
    word::TextWindow text_;
    LONG leftMargin_ = 0, textWidth_ = 0;

    MacChp writtenChp_, newChp_;
    MacPap pap_;
    bool sendAll_ = false;  // the start of a read step: every property is sent, changed or not
};

}  // namespace vistrel::macword
