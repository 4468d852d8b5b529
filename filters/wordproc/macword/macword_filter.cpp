// RF70MWRD shows Mac Word 4.0 and 5.0 documents as one text section.
//
// The document starts with a file information block (FIB) holding the magic 0xFE37; some files carry a
// 128-byte header before it, and every position of the document then counts from there (the base). Numbers are
// big-endian. The text is one byte a character in the Macintosh character set, a paragraph ending with 13 (or
// 7 in a table cell). A document saved in full holds its text from the FIB's first text position to its end,
// less the text stored behind it; a fast-saved one keeps it as pieces listed in the piece table of its complex
// part, each with a modifier. Runs of character and paragraph properties live in 512-byte pages reached through
// two bin tables: a character exception sets attributes and values on the defaults, a paragraph exception is a
// property list. The document properties give the page width and margins. There is no style sheet, font table
// or section table for this filter to read: the font numbers are sent as they stand.
#include "filters/wordproc/macword/macword.h"

#include "filters/frame/exports.h"

namespace vistrel::macword {
namespace {

using frame::Flow;

// Bytes of the text with a meaning of their own.
enum Code : BYTE {
    kPageNumber = 2,
    kDate = 3,
    kTime = 4,
    kCellEnd = 7,
    kTab = 9,
    kLineBreak = 11,
    kPageBreak = 12,
    kReturn = 13,
    kHardHyphen = 30,
    kOptionalHyphen = 31,
    kHardSpace = 202,
    kLastByte = 255,
};

// Why a stretch of text ends where it does.
using word::kCharRun;
using word::kParaRun;
constexpr unsigned kPieceModifier = word::kFilterEvent;

constexpr BYTE kHiddenFlags = 7;
constexpr long kHeaderSize = 128;

}  // namespace

Fib Fib::decode(const ByteView& h) {
    const auto part = [&](std::size_t at) { return FilePart{h.u32(at), h.u16(at + 4)}; };
    Fib fib;
    fib.textStart = h.u32(20);
    fib.textEnd = h.u32(24);
    for (const std::size_t behind : {48u, 52u}) {
        if (const DWORD length = h.u32(behind); length != 0) fib.textEnd -= length + 1;
    }
    fib.charBins = part(118);
    fib.paraBins = part(124);
    fib.documentProperties = h.u32(154);
    fib.complexPart = part(172);
    return fib;
}

OpenResult MacWordFilter::open(FormatId) {
    charSet = CharSet::Macintosh;
    saved = {};
    base_ = 0;
    if (ByteView(source_.bytesAt(0, 2), word::ByteOrder::Big).u16(0) != Fib::kMagic) {
        base_ = kHeaderSize;
        if (ByteView(source_.bytesAt(base_, 2), word::ByteOrder::Big).u16(0) != Fib::kMagic) return OpenResult::BadFile;
    }
    const std::vector<BYTE> header = source_.bytesAt(base_, Fib::kSize);
    fib_ = Fib::decode(ByteView(header, word::ByteOrder::Big));
    const std::vector<BYTE> dop = source_.bytesAt(base_ + static_cast<long>(fib_.documentProperties), 12);
    const ByteView properties(dop, word::ByteOrder::Big);
    leftMargin_ = properties.s16(6);
    textWidth_ = properties.s16(2) - leftMargin_ - properties.s16(10);
    if (fib_.complexPart.length != 0) {
        pieces_.read(source_, {word::ByteOrder::Big, 2, base_}, fib_.complexPart.position, fib_.complexPart.length);
    } else {
        pieces_.single(fib_.textStart, fib_.textEnd > fib_.textStart ? fib_.textEnd - fib_.textStart : 0);
    }
    runs_.read(word::RunCursors::Tables{word::ByteOrder::Big, base_}.bins(fib_.charBins, fib_.paraBins));
    saved.position = pieces_[0].textPosition;
    tell();
    return OpenResult::Ok;
}

void MacWordFilter::tell() {
    runs_.keepPages(saved);
}

void MacWordFilter::seek() {
    runs_.restorePages(saved);
    text_.forget();
}

void MacWordFilter::read() {
    word::readTextStep(*this);
}

// A paragraph whose text lies outside what the bin table covers leaves its cursor behind.
unsigned MacWordFilter::eventsAtNewPiece(unsigned events) {
    return runs_.eventsAtNewPiece(events | kPieceModifier, saved.piece, saved.position);
}

bool MacWordFilter::startStep() {
    runs_.paraPage.lastApplied = word::PropertyPageCursor::kNoneApplied;
    if (saved.piece >= pieces_.size()) return false;
    // At the end of the text the state of its last character is sent, as a straight read leaves it there.
    const bool ended = saved.position >= pieceEnd() && !nextPiece();
    const DWORD at = ended && piece().length > 0 ? pieceEnd() - 1 : saved.position;
    runs_.positionChar(at);
    runs_.positionPara(saved.piece, at);
    out.putMargins(leftMargin_, leftMargin_ + textWidth_);
    writtenChp_ = {};
    pap_ = {};
    sendAll_ = true;
    runChars();
    paraProps();
    applyPrm(Context::Character);
    putCharChanges();
    sendAll_ = false;
    return !ended;
}

int MacWordFilter::textByte(DWORD position) {
    const int byte = text_.at(source_, base_ + static_cast<long>(position));
    if (byte < 0) damaged();  // the text runs past the end of the file
    return byte;
}

word::TextBoundary MacWordFilter::nextBoundary() const {
    return runs_.nextBoundary(saved.position, pieceEnd());
}

// Moves to the start of the next piece; false after the last.
bool MacWordFilter::nextPiece() {
    if (std::size_t{saved.piece} + 1 >= pieces_.size()) return false;
    ++saved.piece;
    saved.position = piece().textPosition;
    runs_.positionChar(saved.position);
    runChars();
    return true;
}

void MacWordFilter::handleEvents(unsigned events) {
    bool charsChanged = (events & kPieceModifier) != 0;
    if (events & kCharRun) {
        runs_.nextChar(saved.position);
        runChars();
        charsChanged = true;
        if (pieces_.complex()) events |= kPieceModifier;
    }
    if (events & kParaRun) {
        runs_.nextPara(saved.piece, saved.position);
        if (pieces_.complex()) events |= kPieceModifier;
        paraProps();
    }
    if (events & kPieceModifier) {
        applyPrm(Context::Character);
        charsChanged = true;
    }
    if (charsChanged) putCharChanges();
}

Flow MacWordFilter::handle(BYTE byte) {
    const WORD flags = writtenChp_.hidden ? kHiddenFlags : 1;
    switch (byte) {
        case kPageNumber:
        case kDate:
        case kTime:
            if (writtenChp_.special) {
                static constexpr SpecialChar kSpecials[] = {SpecialChar::PageNumber, SpecialChar::Date,
                                                            SpecialChar::Time};
                out.putSpecial(kSpecials[byte - kPageNumber], flags);
            } else {
                out.putCharX(' ', kHiddenFlags);
            }
            return Flow::Continue;
        case kCellEnd:
        case kReturn:
            return out.putBreak(BreakType::Paragraph);
        case kTab:
            if (!writtenChp_.special) out.putSpecial(SpecialChar::Tab, flags);
            return Flow::Continue;
        case kLineBreak:
            if (!writtenChp_.special) out.putSpecial(SpecialChar::HardLineBreak, flags);
            return Flow::Continue;
        case kPageBreak:
            out.putSpecial(SpecialChar::HardPageBreak, 1);
            paraProps();
            return Flow::Continue;
        case kHardHyphen:
            out.putSpecial(SpecialChar::HardHyphen, flags);
            return Flow::Continue;
        case kOptionalHyphen:
            out.putSpecial(SpecialChar::OptionalHyphen, flags);
            return Flow::Continue;
        case kHardSpace:
            out.putSpecial(SpecialChar::HardSpace, flags);
            return Flow::Continue;
        default:
            break;
    }
    if (byte == 0 || byte >= 14) putCharX(byte);  // text, and control bytes shown as they stand
    return Flow::Continue;
}

// Text, and the control bytes shown as they are. Hidden text goes out marked as hidden.
void MacWordFilter::putCharX(BYTE byte) {
    if (writtenChp_.hidden && byte >= 32) {
        out.putCharX(byte, kHiddenFlags);
    } else if (byte == kLastByte) {
        out.putCharX(byte, 1);
    } else {
        out.putChar(byte);
    }
}

Flow MacWordFilter::endDocument() {
    out.putBreak(BreakType::EndOfFile);
    return Flow::Stop;
}

}  // namespace vistrel::macword

VISTREL_FILTER(vistrel::macword::MacWordFilter)
