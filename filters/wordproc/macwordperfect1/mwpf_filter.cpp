// RF70MWPF reads Mac WordPerfect 1.x documents.
//
// The file has no header of its own: perhaps behind a MacBinary header, it is text bytes and codes to its end.
// Numbers in codes are big-endian; lengths are words of points.
//  - 0x20-0x7F are characters ('-' the hard hyphen); 0x00-0x1F and 0x80-0xBF are codes of one byte:
//    paragraph ends, tabs, page breaks, hyphens and the attributes, which have a code each for on and off;
//  - 0xC0-0xFF begin codes of several bytes that end with their own code byte again. Most have a fixed size;
//    some give a 32-bit length L and are L + 10 bytes long; a few run to the next byte equal to their code.
// Headers, footers and notes are codes of a length L whose text lies inside them. Their text is bracketed as
// a sub-document and the state around them comes back at their end; reading goes on L + 10 bytes after the
// start of their code whatever their text held.
// A margin table lists left margins that soft page ends and some paragraph ends step through in turn.
#include "filters/wordproc/macwordperfect1/mwpf_filter.h"

#include "filters/wordproc/mac/common/macbinary.h"
#include "filters/wordproc/wordperfect/common/character_state.h"

namespace vistrel::mwpf {
namespace {

enum Code : BYTE {
    kTab = 0x09,
    kParagraphEnd = 0x0A,
    kSoftReturn = 0x0B,
    kPageBreak = 0x0C,
    kReturn = 0x0D,
    kHardHyphen = '-',
    kMarginCycleOn = 0x87,
    kMarginCycleOff = 0x88,
    kTabToo = 0x89,
    kParagraphEndStepping = 0x8C,
    kPageNumber = 0x8F,
    kStrikeoutOn = 0x92,
    kStrikeoutOff = 0x93,
    kUnderlineOn = 0x94,
    kUnderlineOff = 0x95,
    kBoldOff = 0x9C,
    kBoldOn = 0x9D,
    kHardSpace = 0xA0,
    kHyphen = 0xA9,
    kHyphenToo = 0xAA,
    kSoftHyphenStepping = 0xAB,
    kOptionalHyphen = 0xAC,
    kOptionalHyphenToo = 0xAD,
    kOptionalHyphenStepping = 0xAE,
    kMarginCycleOffToo = 0xAF,
    kParagraphEndCycleOff = 0xB0,
    kItalicOn = 0xB2,
    kItalicOff = 0xB3,
    kShadowOn = 0xB4,
    kShadowOff = 0xB5,
    kOutlineOn = 0xB6,
    kOutlineOff = 0xB7,
    kSubscriptOff = 0xB8,
    kSuperscriptOff = 0xB9,
    kSuperscriptOn = 0xBC,
    kSubscriptOn = 0xBD,
    kFirstMultiByte = 0xC0,
};

}  // namespace

OpenResult MacWordPerfect1Filter::open(FormatId) {
    charSet = CharSet::Macintosh;
    saved = {};
    mac::dataForkByZeroBytes(in);
    return OpenResult::Ok;
}

void MacWordPerfect1Filter::read() {
    if (s().subdocKind != 0) out.subdocInfo(s().subdocKind, s().subdocNumber);
    out.putAlign(static_cast<ParaAlign>(s().align));
    out.putMargins(s().pageLeft, wordperfect::kLetterWidth - s().pageRight);
    putIndents();
    putSpacing();
    putTabStops();
    putCharState();
    for (;;) {
        const int b = in.get();
        if (b < 0) {
            endOfFile();
            return;
        }
        if (handle(static_cast<BYTE>(b)) == Flow::Stop || afterUnit() == Flow::Stop) return;
    }
}

Flow MacWordPerfect1Filter::endOfFile() {
    if (s().regionCode != 0) out.putBreak(BreakType::SubdocEnd);
    out.putBreak(BreakType::EndOfFile);
    return Flow::Stop;
}

Flow MacWordPerfect1Filter::handle(BYTE b) {
    if (b == kHardHyphen) {
        out.putSpecial(SpecialChar::HardHyphen);
    } else if (b >= 0x20 && b < 0x80) {
        out.putChar(b);
    } else if (b < kFirstMultiByte) {
        return singleByte(b);
    } else {
        return multiByte(b);
    }
    return Flow::Continue;
}

// A header, footer or note ends where its length says, whatever its last code was.
Flow MacWordPerfect1Filter::afterUnit() {
    if (s().regionCode == 0) return Flow::Continue;
    const long end = s().regionStart + 5 + static_cast<long>(s().regionLength);
    if (in.tell() < end) return Flow::Continue;
    const long next = end + 5;  // behind the closing length and code byte
    s() = saved.outer;
    s().regionCode = 0;
    s().subdocKind = s().subdocNumber = 0;
    in.seek(next);
    return out.putBreak(BreakType::SubdocEnd);
}

Flow MacWordPerfect1Filter::singleByte(BYTE code) {
    switch (code) {
        case kTab:
        case kTabToo:
            out.putSpecial(SpecialChar::Tab);
            break;
        case kParagraphEnd:
        case kParagraphEndStepping:
        case kParagraphEndCycleOff:
            return paragraphEnd(code);
        case kSoftReturn:
            if (s().currentMargin != 0) nextMargin();
            out.putChar(' ');
            break;
        case kPageBreak:
            out.putSpecial(SpecialChar::HardPageBreak);
            if (s().currentMargin != 0) nextMargin();
            break;
        case kReturn:
            out.putChar(' ');
            break;
        case kMarginCycleOn:
            s().savedLeft = s().pageLeft;
            s().savedRight = s().pageRight;
            nextMargin();
            break;
        case kMarginCycleOff:
        case kMarginCycleOffToo:
            s().currentMargin = 0;
            s().leftIndent = s().rightIndent = 0;
            s().pageLeft = s().savedLeft;
            s().pageRight = s().savedRight;
            break;
        case kPageNumber:
            out.putSpecial(SpecialChar::PageNumber);
            break;
        case kStrikeoutOn:
        case kStrikeoutOff:
            switchAttribute(kStrikeout, code == kStrikeoutOn);
            break;
        case kUnderlineOn:
        case kUnderlineOff:
            switchAttribute(kUnderline, code == kUnderlineOn);
            break;
        case kBoldOn:
        case kBoldOff:
            switchAttribute(kBold, code == kBoldOn);
            break;
        case kHardSpace:
            out.putSpecial(SpecialChar::HardSpace);
            break;
        case kHyphen:
        case kHyphenToo:
            out.putChar('-');
            break;
        case kSoftHyphenStepping:
            out.putChar('-');
            if (s().currentMargin != 0) nextMargin();
            break;
        case kOptionalHyphen:
        case kOptionalHyphenToo:
            out.putSpecial(SpecialChar::OptionalHyphen);
            break;
        case kOptionalHyphenStepping:
            out.putSpecial(SpecialChar::OptionalHyphen);
            if (s().currentMargin != 0) nextMargin();
            break;
        case kItalicOn:
        case kItalicOff:
            switchAttribute(kItalic, code == kItalicOn);
            break;
        case kShadowOn:
        case kShadowOff:
            switchAttribute(kShadow, code == kShadowOn);
            break;
        case kOutlineOn:
        case kOutlineOff:
            switchAttribute(kOutline, code == kOutlineOn);
            break;
        case kSubscriptOn:
        case kSubscriptOff:
            switchAttribute(kSubscript, code == kSubscriptOn);
            break;
        case kSuperscriptOn:
        case kSuperscriptOff:
            switchAttribute(kSuperscript, code == kSuperscriptOn);
            break;
        default:
            break;
    }
    return Flow::Continue;
}

// The indents of a paragraph end with it, and so does an alignment of its own. Both are cleared before the
// break, which takes the position that a later step resumes from; the indents are sent after it.
Flow MacWordPerfect1Filter::paragraphEnd(BYTE code) {
    if (code == kParagraphEndCycleOff) s().currentMargin = 0;
    if (code == kParagraphEndStepping && s().currentMargin != 0) nextMargin();
    const bool hadIndents = s().leftIndent != 0 || s().rightIndent != 0 || s().firstLine != 0;
    const bool hadAlign = s().temporaryAlign;
    s().leftIndent = s().rightIndent = s().firstLine = 0;
    s().temporaryAlign = false;
    if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
    if (hadIndents) out.putIndents(0, 0, 0);
    if (hadAlign) out.putAlign(static_cast<ParaAlign>(s().align));
    return Flow::Continue;
}

void MacWordPerfect1Filter::switchAttribute(BYTE bit, bool on) {
    attributes().change(out, s().attributes, bit, on);
}

CharAttr MacWordPerfect1Filter::underlineAttrOf(BYTE mode) {
    constexpr CharAttr kByMode[] = {CharAttr::WordUnderline, CharAttr::DoubleUnderline, CharAttr::Underline,
                                    CharAttr::DoubleUnderline};
    return kByMode[mode & 3];
}

// The attributes in the order a step sends them, underlining as its mode has it.
wordproc::AttrTable<BYTE, 8> MacWordPerfect1Filter::attributes() const {
    return wordproc::attrTable<BYTE>({
        {kBold, CharAttr::Bold},
        {kItalic, CharAttr::Italic},
        {kShadow, CharAttr::Shadow},
        {kOutline, CharAttr::Outline},
        {kUnderline, underlineAttr()},
        {kSubscript, CharAttr::Subscript},
        {kSuperscript, CharAttr::Superscript},
        {kStrikeout, CharAttr::Strikeout},
    });
}

void MacWordPerfect1Filter::putCharState() const {
    attributes().putOn(out, s().attributes);
    out.putFontById(s().fontId);
    out.putHeight(s().height);
}

void MacWordPerfect1Filter::putSpacing() const {
    const auto line = static_cast<WORD>(s().halfLines * s().lineHeight / 2);
    out.putSpacing(static_cast<LineSpacing>(s().spacingKind), line, 0, 0);
}

void MacWordPerfect1Filter::putTabStops() const {
    out.startTabs();
    for (WORD i = 0; i < s().tabCount; ++i) {
        const Tab& tab = s().tabs[i];
        TabStop stop{TabType::Left, 0, ' ', static_cast<WORD>(tab.position)};
        switch (tab.kind) {
            case 1:
                stop.type = TabType::Centre;
                break;
            case 2:
                stop.type = TabType::Right;
                break;
            case 3:
                stop.type = TabType::Character;
                stop.alignChar = s().decimalChar;
                break;
            case 4:
                stop.leaderChar = '.';
                break;
            case 6:
                stop.type = TabType::Right;
                stop.leaderChar = '.';
                break;
            case 7:
                stop.type = TabType::Character;
                stop.alignChar = s().decimalChar;
                stop.leaderChar = '.';
                break;
            default:
                break;
        }
        out.putTab(stop);
    }
    out.endTabs();
}

// The margin cycle steps to the next left margin of the margin table, from the first again after the last. The
// new margin shows from the next read step on.
void MacWordPerfect1Filter::nextMargin() {
    if (s().currentMargin == 0 || s().currentMargin + 1 > s().marginCount) {
        s().currentMargin = 1;
        s().nextMargin = s().marginTable;
    } else {
        ++s().currentMargin;
    }
    BYTE entry[2] = {};
    if (s().marginTable != 0 && in.readAt(s().nextMargin, entry) == 2) {
        s().pageLeft = static_cast<SHORT>(((entry[0] << 8) | entry[1]) * 20);
    }
    s().leftIndent = 0;
    s().nextMargin += 4;
}

}  // namespace vistrel::mwpf

VISTREL_FILTER(vistrel::mwpf::MacWordPerfect1Filter)
