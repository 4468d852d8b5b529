// RF70W6 shows Word for Windows 6 documents, and WordPad's documents in the same format, as one text section.
//
// The document is the stream "WordDocument" of a compound file (a plain file is read as that stream). The
// stream starts with a file information block (FIB) that gives the position and length of every table, all
// little-endian. The text is one byte a character in Windows ANSI, or in the Macintosh character set when the
// FIB's character-set word says the file was written there; a paragraph ends with 13, a table cell with 7, and
// 1, 19, 20 and 21 mark pictures and fields where the character properties say "special". The main
// text comes first, headers, footers and notes after it (they are not read). A fast-saved document keeps its
// text as pieces listed in the piece table, each with a modifier (a sprm, or the number of a list of them)
// that changes the formatting stored for its text; a document saved in full is one piece from the FIB's first
// text position. Formatting lives in 512-byte property pages reached through two bin tables: a character run's
// properties are a list of sprms, a paragraph run's a style index and a list of sprms. Styles come from the
// style sheet, built lazily on their base styles; sections from the section table, whose sprm lists give the
// margins. Pictures (pictures.cpp) stand in the stream at a location that a character sprm gives.
#include "filters/wordproc/word6/word6.h"

#include <algorithm>

#include "filters/frame/exports.h"
#include "filters/wordproc/word/common/font_table.h"

namespace vistrel::word6 {
namespace {

using frame::Flow;

// Bytes of the text with a meaning of their own.
enum Code : BYTE {
    kPageNumber = 0,
    kPicture = 1,
    kDate = 3,
    kTime = 4,
    kCellEnd = 7,
    kTab = 9,
    kLineBreak = 11,
    kPageBreak = 12,
    kParagraphEnd = 13,
    kFieldBegin = 19,
    kFieldSeparator = 20,
    kFieldEnd = 21,
    kHardHyphen = 30,
    kOptionalHyphen = 31,
    kSymbol = 40,
    kHardSpace = 160,
};

// Why a stretch of text ends where it does.
using word::kCharRun;
using word::kParaRun;
using word::kSectionEnd;
constexpr unsigned kRefreshChars = word::kFilterEvent;

constexpr std::size_t kFontNameSize = 70;
constexpr std::size_t kCharEntrySize = 1, kParaEntrySize = 7;  // bytes of a run's entry on each kind of page
constexpr std::size_t kSectionDescriptorSize = 12;
constexpr WORD kMacintoshCharacterSet = 256;  // the FIB's character-set word; 0 is Windows ANSI

}  // namespace

Fib Fib::decode(const ByteView& h) {
    const auto part = [&](std::size_t at) { return StreamPart{h.u32(at), h.u32(at + 4)}; };
    Fib fib;
    fib.encrypted = (h.u8(11) & 1) != 0;
    fib.macintosh = h.u16(0x14) == kMacintoshCharacterSet;
    fib.textStart = h.u32(24);
    fib.mainTextLength = h.u32(52);
    fib.styleSheet = part(96);
    fib.sectionTable = part(136);
    fib.charBins = part(184);
    fib.paraBins = part(192);
    fib.fontTable = part(208);
    fib.pieceTable = part(352);
    if ((fib.pieceTable.length & 0xFFFF) == 0) fib.pieceTable.length = 0;  // the low word says whether there is one
    return fib;
}

OpenResult Word6Filter::open(FormatId) {
    charSet = CharSet::Ansi;
    saved = {};
    if (const OpenResult refused = document_.open(*this, "WordDocument"); refused != OpenResult::Ok) return refused;
    source_.attach(document_.main());
    const std::vector<BYTE> header = source_.bytesAt(0, Fib::kSize);
    fib_ = Fib::decode(ByteView(header, word::ByteOrder::Little));
    if (fib_.encrypted) return OpenResult::Protected;
    if (fib_.macintosh) charSet = CharSet::Macintosh;
    readStyleSheet();
    if (fib_.sectionTable.length >= 4 + 4 + kSectionDescriptorSize) {
        sectionTable_ = source_.bytesAt(static_cast<long>(fib_.sectionTable.position), fib_.sectionTable.length);
        sectionCount_ = (sectionTable_.size() - 4) / (4 + kSectionDescriptorSize);
    }
    mainPieces_ = pieces_.readMain(source_, {word::ByteOrder::Little, 4, 0}, fib_.pieceTable.position,
                                   fib_.pieceTable.length, fib_.textStart, fib_.mainTextLength);
    cursors_.read({word::ByteOrder::Little, 0, fib_.charBins.position, fib_.charBins.length, fib_.paraBins.position,
                   fib_.paraBins.length, kCharEntrySize, kParaEntrySize});
    tell();
    saved.position = pieces_[0].textPosition;
    chars_ = {};
    para_ = {};
    resolveStyle(0);
    return OpenResult::Ok;
}

// The one text section and the font table: each entry its length less one, its family and pitch, four bytes
// not read, and its name.
void Word6Filter::section() {
    out.putSectionType(SectionType::Text);
    out.startFontTable();
    word::putFontTable(out, source_, fib_.fontTable.position, fib_.fontTable.length, {6, kFontNameSize, 6}, 0);
    out.endFontTable();
}

void Word6Filter::tell() {
    cursors_.keepPages(saved);
}

void Word6Filter::seek() {
    cursors_.restorePages(saved);
}

void Word6Filter::close() {
    deletePictureFiles();
    document_.close();
}

void Word6Filter::read() {
    word::readTextStep(*this);
}

// The paragraph is looked for again from the new piece: it finds the same run unless the run that was found
// does not reach this far.
unsigned Word6Filter::eventsAtNewPiece(unsigned events) {
    return (events & ~kCharRun) | kRefreshChars | kParaRun;
}

// The text ends where the stream does.
int Word6Filter::textByte(DWORD position) {
    return text_.at(source_, static_cast<long>(position));
}

bool Word6Filter::startStep() {
    row_ = {};
    row_.firstRow = saved.firstRow;
    if (saved.piece >= mainPieces_) return false;
    while (saved.position >= pieceEnd()) {
        if (!nextPiece()) return false;
    }
    cursors_.positionChar(saved.position);
    cursors_.positionPara(saved.piece, saved.position);
    chars_ = writtenChars_ = {};
    para_ = writtenPara_ = {};
    force_ = true;
    setSection();
    updateProps(true);
    force_ = false;
    out.putHeight(chars_.size);
    out.putFontById(chars_.font);
    return true;
}

// The end of the current piece's text; the last piece of the main text may run on into the notes.
DWORD Word6Filter::pieceEnd() const {
    const word::Piece& p = piece();
    const DWORD left = fib_.mainTextLength > p.cpStart ? fib_.mainTextLength - p.cpStart : 0;
    return p.textPosition + std::min(p.length, left);
}

word::TextBoundary Word6Filter::nextBoundary() const {
    const long long sectionEnd = static_cast<long long>(piece().textPosition) - piece().cpStart + sectionEndCp_;
    return cursors_.nextBoundary(saved.position, pieceEnd(), sectionEnd);
}

// Moves to the start of the next piece of the main text; false when there is none.
bool Word6Filter::nextPiece() {
    if (lastMainPiece()) return false;
    ++saved.piece;
    saved.position = piece().textPosition;
    cursors_.positionChar(saved.position);
    return true;
}

void Word6Filter::handleEvents(unsigned events) {
    if (events & kSectionEnd) {
        ++saved.section;
        setSection();
    }
    if (events & kParaRun) {
        cursors_.nextPara(saved.piece, saved.position);
        events |= kRefreshChars;
    }
    if (events & kCharRun) {
        cursors_.nextChar(saved.position);
        events |= kRefreshChars;
    }
    if (events & (kParaRun | kRefreshChars)) updateProps((events & kParaRun) != 0);
}

Flow Word6Filter::handle(BYTE byte) {
    if (byte >= 32) {
        if (byte == kHardSpace) {
            putSpecialWithHidden(SpecialChar::HardSpace);
        } else if (byte == kSymbol && chars_.special) {
            out.putFontById(chars_.symbolFont);
            out.putChar(chars_.symbolChar);
            out.putFontById(chars_.font);
        } else {
            textChar(byte);
        }
        return Flow::Continue;
    }
    switch (byte) {
        case kPageNumber:
            putSpecial(SpecialChar::PageNumber);
            break;
        case kDate:
            putSpecial(SpecialChar::Date);
            break;
        case kTime:
            putSpecial(SpecialChar::Time);
            break;
        case kPicture:
            if (chars_.special && picture_.location != 0) putPicture();
            break;
        case kCellEnd:
            return chars_.special ? Flow::Continue : cellMark();
        case kTab:
            if (!inFieldCode()) putSpecialWithHidden(SpecialChar::Tab);
            break;
        case kLineBreak:
            if (!chars_.special) putSpecialWithHidden(SpecialChar::HardLineBreak);
            break;
        case kPageBreak:
            if (!chars_.special) out.putSpecial(SpecialChar::HardPageBreak, kCountsAsChar);
            break;
        case kParagraphEnd:
            return chars_.special ? Flow::Continue : paragraphMark();
        case kFieldBegin:
        case kFieldSeparator:
        case kFieldEnd:
            if (chars_.special) fieldMark(byte);
            break;
        case kHardHyphen:
            putSpecialWithHidden(SpecialChar::HardHyphen);
            break;
        case kOptionalHyphen:
            putSpecialWithHidden(SpecialChar::OptionalHyphen);
            break;
        default:
            break;  // note references and marks that show nothing
    }
    return Flow::Continue;
}

// Text: shown, kept as the field's code, or dropped as hidden. A field's result shows every character.
void Word6Filter::textChar(BYTE byte) {
    FieldState& f = saved.field;
    if (hiddenFlags() == 0 || inFieldResult()) {
        out.putChar(byte);
    } else if (f.level == 2 && f.codeLength < FieldState::kCodeSize) {
        f.code[f.codeLength++] = static_cast<char>(byte);
    }
}

// Page numbers, dates and times: only where special, and inside a field only in its result.
void Word6Filter::putSpecial(SpecialChar code) {
    if (!chars_.special) return;
    if (saved.field.level == 0) {
        out.putSpecial(code, static_cast<WORD>(hiddenFlags() | kCountsAsChar));
    } else if (inFieldResult()) {
        out.putSpecial(code, kCountsAsChar);
    }
}

// A character that a field's result shows and hidden text hides.
void Word6Filter::putSpecialWithHidden(SpecialChar code) {
    out.putSpecial(code, inFieldResult() ? WORD{kCountsAsChar} : static_cast<WORD>(hiddenFlags() | kCountsAsChar));
}

Flow Word6Filter::cellMark() {
    if (para_.rowEnd) {
        putRow();
        saved.firstRow = false;
        return out.putBreak(BreakType::TableRow);
    }
    if (para_.inTable) return out.putBreak(BreakType::TableCell);
    return Flow::Continue;
}

// The last paragraph mark of the main text ends the document.
Flow Word6Filter::paragraphMark() {
    if (saved.position >= pieceEnd() && lastMainPiece()) return endDocument();
    return out.putBreak(BreakType::Paragraph);
}

Flow Word6Filter::endDocument() {
    out.putBreak(BreakType::EndOfFile);
    return Flow::Stop;
}

// Field marks. A field's level is even in its code and odd in its result; a field begun in a code adds 2, one
// begun in a result 3, so that its end finds the level it began at.
void Word6Filter::fieldMark(BYTE mark) {
    FieldState& f = saved.field;
    switch (mark) {
        case kFieldBegin:
            if (f.level == 0) {
                f.separated = false;
                f.codeLength = 0;
            }
            if (f.level < 250) f.level = static_cast<BYTE>(f.level + (f.level % 2 ? 3 : 2));
            return;
        case kFieldSeparator:
            if (f.separated || f.level == 2) {
                f.separated = true;
                if (f.level % 2 == 0) --f.level;
            }
            return;
        default:
            if (f.level <= 2) {
                f.level = 0;
                symbolField();
            } else if (f.separated) {
                f.level = static_cast<BYTE>(f.level - (f.level % 2 ? 3 : 2));
            } else {
                f.level = static_cast<BYTE>(f.level - 2);
            }
            return;
    }
}

// SYMBOL n "font": the character n in that font (or in Symbol), the code's only visible effect.
void Word6Filter::symbolField() {
    FieldState& f = saved.field;
    std::string code(f.code, f.codeLength);
    f.codeLength = 0;
    code.erase(0, std::min(code.find_first_not_of(' '), code.size()));  // Word writes a space before the name
    if (code.size() <= 6 || code.compare(0, 6, "SYMBOL") != 0) return;
    const auto digit = code.find_first_of("0123456789", 6);
    WORD n = 0;
    for (std::size_t i = digit; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i)
        n = static_cast<WORD>(n * 10 + (code[i] - '0'));
    if (n == 0) return;
    const auto close = code.rfind('"');
    const auto open = close != std::string::npos && close > 6 ? code.rfind('"', close - 1) : std::string::npos;
    if (open != std::string::npos && open >= 6) {
        const std::string face = code.substr(open + 1, close - open - 1);
        out.putFontByName(0x1001, face.c_str());
    } else {
        out.putFontByName(0x1007, "SYMBOL");
    }
    out.putCharX(n, 2);
    out.putFontById(chars_.font);
}

}  // namespace vistrel::word6

VISTREL_FILTER(vistrel::word6::Word6Filter)
