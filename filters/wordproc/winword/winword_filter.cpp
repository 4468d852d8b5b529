// RF70WIND shows Word for Windows 1.0 and 2.0 documents as one text section.
//
// The file starts with a file information block (FIB) that gives the position of the text and of every table,
// all little-endian. The text is one byte a character in Windows ANSI; a paragraph ends with CR LF, a table cell
// with 7. A document saved in full holds its main text in one stretch from the FIB's first text position; a
// fast-saved one keeps it as pieces listed in the piece table of its complex part, each with a modifier that
// changes the formatting stored for its text. Formatting lives in 512-byte property pages reached through two
// bin tables, one for character runs (an exception: bits that invert or set the paragraph style's character
// properties) and one for paragraph runs (a style code and a property list). Styles come from the style sheet,
// built lazily on their base styles; the standard styles that a document stores without exceptions take
// built-in defaults. Word 2 adds a section table whose property lists give the margins. Headers, footers and
// notes follow the main text and are not read.
#include "filters/wordproc/winword/winword.h"

#include <algorithm>

#include "filters/frame/exports.h"
#include "filters/wordproc/word/common/font_table.h"

namespace vistrel::winword {
namespace {

using frame::Flow;

// Bytes of the text with a meaning of their own.
enum Code : BYTE {
    kPicture = 1,
    kCellEnd = 7,
    kTab = 9,
    kLineFeed = 10,
    kLineBreak = 11,
    kPageBreak = 12,
    kReturn = 13,
    kFieldBegin = 19,
    kFieldSeparator = 20,
    kFieldEnd = 21,
    kHardHyphen = 30,
    kOptionalHyphen = 31,
    kHardSpace = 160,
    kLastByte = 255,
};

// Why a stretch of text ends where it does.
using word::kCharRun;
using word::kParaRun;
using word::kSectionEnd;
constexpr unsigned kRefreshChars = word::kFilterEvent;

constexpr WORD kFormatWord2 = static_cast<WORD>(FormatId::WordForWindows20);
constexpr WORD kWindowsFamily = 0x1000;  // the family's low byte is a Windows pitch-and-family byte
constexpr std::size_t kFaceBytes = 20;   // of a font name kept

}  // namespace

Fib Fib::decode(const ByteView& h, int version) {
    const auto part = [&](std::size_t at) { return FilePart{h.u32(at), h.u16(at + 4)}; };
    Fib fib;
    fib.encrypted = (h.u8(11) & 1) != 0;
    fib.textStart = h.u32(24);
    fib.mainTextLength = h.u32(52);
    fib.styleSheet = part(94);
    fib.sectionTable = part(124);
    fib.charBins = part(160);
    fib.paraBins = part(166);
    fib.fontTable = part(178);
    fib.complexPart = part(version == 2 ? 286 : 274);
    return fib;
}

OpenResult WinWordFilter::open(FormatId id) {
    version_ = static_cast<WORD>(id) == kFormatWord2 ? 2 : 1;
    charSet = CharSet::Ansi;
    saved = {};
    const std::vector<BYTE> header = source_.bytesAt(0, Fib::kSize);
    fib_ = Fib::decode(ByteView(header, word::ByteOrder::Little), version_);
    if (fib_.encrypted) return OpenResult::Protected;
    readStyleSheet();
    if (version_ == 2 && fib_.sectionTable.length >= 4) {
        sectionTable_ = source_.bytesAt(fib_.sectionTable.position, fib_.sectionTable.length);
        sectionCount_ = (sectionTable_.size() - 4) / 10;
    }
    mainPieces_ = pieces_.readMain(source_, {word::ByteOrder::Little, 2, 0}, fib_.complexPart.position,
                                   fib_.complexPart.length, fib_.textStart, fib_.mainTextLength);
    runs_.read(word::RunCursors::Tables{}.bins(fib_.charBins, fib_.paraBins));
    saved.position = pieces_[0].textPosition;
    tell();
    return OpenResult::Ok;
}

// The one text section and the font table. Word 1 numbers its fonts after three that every document has.
void WinWordFilter::section() {
    out.putSectionType(SectionType::Text);
    out.startFontTable();
    DWORD id = 0;
    if (version_ == 1) {
        out.putFontTableEntry(id++, static_cast<WORD>(FontFamily::Roman), "Tms Rmn");
        out.putFontTableEntry(id++, static_cast<WORD>(FontFamily::Technical), "Symbol");
        out.putFontTableEntry(id++, static_cast<WORD>(FontFamily::Swiss), "Helv");
    }
    // After the count: the family, one byte in Word 1 and two in Word 2, then the name, which may be empty.
    const std::size_t familySize = version_ == 1 ? 1 : 2;
    const word::FontTableLayout layout{1 + familySize, kFaceBytes, familySize};
    word::putFontTable(out, source_, fib_.fontTable.position, fib_.fontTable.length, layout, id);
    out.endFontTable();
}

void WinWordFilter::tell() {
    runs_.keepPages(saved);
}

void WinWordFilter::seek() {
    runs_.restorePages(saved);
    text_.forget();
}

void WinWordFilter::read() {
    word::readTextStep(*this);
}

// A paragraph whose text lies outside what the bin table covers leaves its cursor behind.
unsigned WinWordFilter::eventsAtNewPiece(unsigned events) {
    return runs_.eventsAtNewPiece(events | kRefreshChars, saved.piece, saved.position);
}

Flow WinWordFilter::handle(BYTE byte) {
    const Flow flow = handleByte(byte);
    previousByte_ = byte;
    return flow;
}

bool WinWordFilter::startStep() {
    row_ = {};
    rowMerge_ = false;
    picture_ = previousPicture_ = {};
    permutation_.clear();
    previousByte_ = 0;
    runs_.paraPage.lastApplied = word::PropertyPageCursor::kNoneApplied;
    if (saved.piece >= pieces_.size()) return false;
    // At the end of the text the state of its last character is sent, as a straight read leaves it there.
    const bool ended = saved.position >= pieceEnd() && !nextPiece();
    const DWORD at = ended && piece().length > 0 ? pieceEnd() - 1 : saved.position;
    runs_.positionChar(at);
    runs_.positionPara(saved.piece, at);
    writtenChp_ = {};
    writtenPap_ = {};
    sendAll_ = true;
    sectionProps();
    paraProps();
    runChars();
    sendAll_ = false;
    out.putHeight(writtenChp_.height);
    out.putFontById(writtenChp_.font);
    return !ended;
}

int WinWordFilter::textByte(DWORD position) {
    const int byte = text_.at(source_, static_cast<long>(position));
    if (byte < 0) damaged();  // the text runs past the end of the file
    return byte;
}

word::TextBoundary WinWordFilter::nextBoundary() const {
    const long long sectionEnd = static_cast<long long>(piece().textPosition) - saved.pieceCp + sectionEndCp_;
    return runs_.nextBoundary(saved.position, pieceEnd(), sectionEnd);
}

// Moves to the start of the next piece of the main text; false when there is none.
bool WinWordFilter::nextPiece() {
    if (lastMainPiece() || std::size_t{saved.piece} + 1 >= pieces_.size()) return false;
    saved.pieceCp += piece().length;
    ++saved.piece;
    saved.position = piece().textPosition;
    runs_.positionChar(saved.position);
    return true;
}

void WinWordFilter::handleEvents(unsigned events) {
    if (events & kSectionEnd) {
        ++saved.section;
        sectionProps();
    }
    if (events & kParaRun) {
        runs_.nextPara(saved.piece, saved.position);
        paraProps();
        events |= kRefreshChars;
    }
    if (events & kCharRun) {
        runs_.nextChar(saved.position);
        events |= kRefreshChars;
    }
    if (events & kRefreshChars) runChars();
}

Flow WinWordFilter::handleByte(BYTE byte) {
    const BYTE flags = saved.specialFlags;
    switch (byte) {
        case kPicture:
            if (writtenChp_.special) putPicture();
            return Flow::Continue;
        case kCellEnd:
            if (writtenPap_.rowEnd) {
                putRow();
                return out.putBreak(BreakType::TableRow);
            }
            if (writtenPap_.inTable) return out.putBreak(BreakType::TableCell);
            return Flow::Continue;
        case kTab:
            out.putSpecial(SpecialChar::Tab, flags | 1);
            return Flow::Continue;
        case kLineFeed:
            return previousByte_ == kReturn ? paragraphEnd() : Flow::Continue;
        case kLineBreak:
            out.putSpecial(SpecialChar::HardLineBreak, flags | 1);
            return Flow::Continue;
        case kPageBreak:
            out.putSpecial(SpecialChar::HardPageBreak, 1);
            paraProps();
            runChars();
            return Flow::Continue;
        case kFieldBegin:
        case kFieldSeparator:
        case kFieldEnd:
            if (writtenChp_.special) field(byte);
            return Flow::Continue;
        case kHardHyphen:
            out.putSpecial(SpecialChar::HardHyphen, flags | 1);
            return Flow::Continue;
        case kOptionalHyphen:
            out.putSpecial(SpecialChar::OptionalHyphen, flags | 1);
            return Flow::Continue;
        case kHardSpace:
            out.putSpecial(SpecialChar::HardSpace, flags | 1);
            return Flow::Continue;
        default:
            break;
    }
    if (byte >= 32) {
        textChar(byte);
    } else if (flags == kNormalText && (byte == 0 || byte == 8 || byte >= 15)) {
        out.putChar(byte);  // control bytes without a meaning of their own
    }
    return Flow::Continue;
}

// Text: shown, kept as the field instruction, or dropped as hidden. A field's result shows every character.
void WinWordFilter::textChar(BYTE byte) {
    if (saved.specialFlags == kNormalText || saved.field == FieldState::Result) {
        if (byte == kLastByte) {
            out.putCharX(byte, 1);
        } else {
            out.putChar(byte);
        }
    } else if (saved.field == FieldState::Instruction && saved.instructionLength < SaveData::kInstructionSize) {
        saved.instruction[saved.instructionLength++] = static_cast<char>(byte);
    }
}

// CR LF ends a paragraph; the last one of the main text ends the document.
Flow WinWordFilter::paragraphEnd() {
    if (saved.position >= pieceEnd() && lastMainPiece()) return endDocument();
    return out.putBreak(BreakType::Paragraph);
}

Flow WinWordFilter::endDocument() {
    out.putBreak(BreakType::EndOfFile);
    return Flow::Stop;
}

// Field marks: the instruction is hidden and kept, the result shown. Fields begun inside the instruction only
// count, so that their marks leave the open field alone.
void WinWordFilter::field(BYTE mark) {
    if (saved.field == FieldState::Instruction && saved.fieldNesting > 0) {
        if (mark == kFieldBegin && saved.fieldNesting < 255) ++saved.fieldNesting;
        if (mark == kFieldEnd) --saved.fieldNesting;
        return;
    }
    switch (mark) {
        case kFieldBegin:
            if (saved.field == FieldState::Instruction) {
                saved.fieldNesting = 1;
                return;
            }
            saved.instructionLength = 0;
            saved.field = FieldState::Instruction;
            saved.specialFlags = kHiddenText;
            return;
        case kFieldSeparator:
            saved.field = FieldState::Result;
            if (!writtenChp_.hidden) saved.specialFlags = kInResult;
            return;
        default:
            saved.field = FieldState::None;
            saved.specialFlags = kNormalText;
            symbolField();
            if (writtenChp_.hidden) saved.specialFlags |= kHiddenText;
            return;
    }
}

// SYMBOL n "font": the character n in that font (or in Symbol), the instruction's only visible effect.
void WinWordFilter::symbolField() {
    const std::string code(saved.instruction, saved.instructionLength);
    saved.instructionLength = 0;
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
        out.putFontByName(kWindowsFamily | static_cast<WORD>(FontFamily::None), face.c_str());
    } else {
        out.putFontByName(kWindowsFamily | static_cast<WORD>(FontFamily::Technical), "SYMBOL");
    }
    out.putCharX(n, 2);
    out.putFontById(writtenChp_.font);
}

}  // namespace vistrel::winword

VISTREL_FILTER(vistrel::winword::WinWordFilter)
