// RF70MWP2 reads Mac WordPerfect 2.x and 3.x documents.
//
// The file, perhaps behind a MacBinary header, starts with a 16-byte prefix: the offset of the document area
// (32 bits, least significant byte first) at 4, the major version at 10 and a non-zero encryption word at 12
// when the document is locked. The bytes from 16 to the document area hold an image of the document's resource
// fork, where the pictures of graphics boxes are. The document area runs to the end of the file: text bytes
// and codes, whose numbers are big-endian and whose lengths are 16.16 fixed-point points.
//  - 0x20-0x7F are characters, '-' the hard hyphen; 0x00-0x1F mean nothing;
//  - 0x80-0xBF are single-byte codes: paragraph and page ends, tabs, indents, hyphens and spaces;
//  - 0xC0-0xCF are codes of a fixed size, closed by their own code byte: characters of the WordPerfect sets,
//    tabs and alignments, attributes, hidden text;
//  - 0xD0-0xFF are codes of a length N given after a subcode, N + 4 bytes in all: the code, the subcode, N,
//    the body, N again (absent when N is 2), the subcode again and the code byte again.
// A read step begins at a paragraph, cell or row start and sends the paragraph and character state first.
#include "filters/wordproc/macwordperfect/mwp_filter.h"

#include <algorithm>
#include <cstring>

#include "filters/frame/scaling.h"
#include "filters/wordproc/mac/common/macbinary.h"
#include "filters/wordproc/wordperfect/common/character_state.h"
#include "filters/wordproc/wordperfect/common/row_export.h"

namespace vistrel::mwp {
namespace {

// The prefix, from the base.
inline constexpr long kDocumentPointer = 4, kMajorVersion = 10, kEncryption = 12;
inline constexpr DWORD kNoResourceData = 16;  // a document area right behind the prefix

enum Code : BYTE {
    kParagraphEnd = 0x80,
    kPageEnd = 0x81,
    kTab = 0x82,
    kMarginRelease = 0x83,
    kIndent = 0x84,
    kDoubleIndent = 0x85,
    kHyphen = 0x96,
    kOptionalHyphen = 0x97,
    kHardSpace = 0xA0,
    kPageNumber = 0xA1,
    kCharacter = 0xC0,
    kTabAlign = 0xC1,
    kIndentBy = 0xC2,
    kAttribute = 0xC3,
    kHidden = 0xCD,
    kFirstFixed = 0xC0,
    kFirstVariable = 0xD0,
};

enum VariableCode : BYTE {
    kFormat = 0xD0,
    kFont = 0xD1,
    kDecimal = 0xD3,
    kDateTime = 0xD8,
    kBox = 0xDA,
    kBreaks = 0xDC,
    kTableCode = 0xE2,
};

WORD toAlign(BYTE justification) {
    switch (justification) {
        case 1:
            return static_cast<WORD>(ParaAlign::Centre);
        case 2:
            return static_cast<WORD>(ParaAlign::Right);
        case 3:
            return static_cast<WORD>(ParaAlign::Justify);
        default:
            return static_cast<WORD>(ParaAlign::Left);
    }
}

LONG fixedAt(const mac::Record& r, std::size_t offset) {
    return mac::fixedToTwips(r.u32(offset));
}

}  // namespace

OpenResult MacWordPerfectFilter::open(FormatId) {
    charSet = CharSet::Macintosh;
    saved = {};
    base_ = mac::dataForkByZeroBytes(in);
    in.seek(base_ + kDocumentPointer);
    const DWORD documentArea = in.u32le();
    in.seek(base_ + kMajorVersion);
    majorVersion_ = in.u8();
    in.seek(base_ + kEncryption);
    if (in.u16be() != 0) return OpenResult::Protected;
    hasResourceData_ = documentArea != kNoResourceData;
    in.seek(base_ + static_cast<long>(documentArea));
    return OpenResult::Ok;
}

void MacWordPerfectFilter::read() {
    if (saved.tableEndPending) {
        saved.tableEndPending = false;
        out.endTable();
    }
    saved.textOnLine = saved.temporaryIndent = saved.temporaryAlign = false;
    out.putAlign(static_cast<ParaAlign>(saved.align));
    out.putMargins(saved.pageLeft, wordperfect::kLetterWidth - saved.pageRight);
    putIndents();
    putSpacing();
    putTabStops();
    putCharState();
    for (;;) {
        const int byte = in.get();
        if (byte < 0) {
            endOfFile();
            return;
        }
        if (handle(byte) == Flow::Stop) return;
    }
}

// The end of the file ends the document wherever it falls, also inside a code or hidden text.
Flow MacWordPerfectFilter::endOfFile() {
    out.putBreak(BreakType::EndOfFile);
    return Flow::Stop;
}

Flow MacWordPerfectFilter::handle(int byte) {
    const auto b = static_cast<BYTE>(byte);
    if (b == '-') {
        saved.textOnLine = true;
        out.putSpecial(SpecialChar::HardHyphen);
    } else if (b >= 0x20 && b < 0x80) {
        saved.textOnLine = true;
        out.putChar(b);
    } else if (b >= 0x80 && b < kFirstFixed) {
        return singleByte(b);
    } else if (b >= kFirstFixed && b < kFirstVariable) {
        return fixedLength(b);
    } else if (b >= kFirstVariable) {
        return variableCode(b);
    }
    return Flow::Continue;
}

// A code of a length is read whole, its closing byte checked, before it acts: the position that a break it
// sends records lies behind it.
Flow MacWordPerfectFilter::variableCode(BYTE code) {
    const int subcode = in.get(), high = in.get(), low = in.get();
    if (low < 0) return endOfFile();
    const auto length = static_cast<WORD>((high << 8) | low);
    if (length == 0) out.bailOut(1);  // its closing byte would lie inside its own length
    std::vector<BYTE> body(length - 1u);
    if (in.readSome(body) != body.size() || in.peek() < 0) return endOfFile();
    if (in.get() != code) out.bailOut(1);
    return handleVariable({code, static_cast<BYTE>(subcode), mac::Record(body)});
}

Flow MacWordPerfectFilter::singleByte(BYTE code) {
    switch (code) {
        case kParagraphEnd:
            return paragraphEnd();
        case kPageEnd:
            saved.textOnLine = false;
            out.putSpecial(SpecialChar::HardPageBreak);
            break;
        case kTab:
            saved.textOnLine = true;
            out.putSpecial(SpecialChar::Tab);
            break;
        case kMarginRelease:
            if (!saved.textOnLine) {
                saved.temporaryIndent = true;
                saved.firstLine -= kIndentStep;
                putCurrentIndents();
            }
            break;
        case kIndent:
            indentCode(false);
            break;
        case kDoubleIndent:
            indentCode(true);
            break;
        case kHyphen:
            saved.textOnLine = true;
            out.putChar('-');
            break;
        case kOptionalHyphen:
            saved.textOnLine = true;
            out.putSpecial(SpecialChar::OptionalHyphen);
            break;
        case kHardSpace:
            saved.textOnLine = true;
            out.putSpecial(SpecialChar::HardSpace);
            break;
        case kPageNumber:
            saved.textOnLine = true;
            out.putSpecial(SpecialChar::PageNumber);
            break;
        default:
            break;
    }
    return Flow::Continue;
}

// An indent to the next half inch: at the start of a line it moves the paragraph's left edge; after text the
// text goes on there, as after a tab.
void MacWordPerfectFilter::indentCode(bool rightToo) {
    saved.temporaryIndent = true;
    if (rightToo) saved.curRight += kIndentStep;
    if (!saved.textOnLine) {
        saved.firstLine += kIndentStep;
        saved.curLeft = saved.firstLine;
        putCurrentIndents();
    } else {
        saved.curLeft += kIndentStep;
        putCurrentIndents();
        out.putSpecial(SpecialChar::Tab, 2);
    }
}

Flow MacWordPerfectFilter::fixedLength(BYTE code) {
    const std::size_t size = fixedLengthSize(code);
    BYTE bytes[10] = {};
    const std::span<BYTE> data(bytes, size - 1);  // after the code byte, the closing one included
    if (in.readSome(data) != data.size()) return endOfFile();
    if (data.back() != code) out.bailOut(1);
    const mac::Record r(data.first(size - 2));
    switch (code) {
        case kCharacter:
            saved.textOnLine = true;
            if (r.u8(0) != 0) {
                out.putChar(r.u8(0));
            } else {
                putExtendedChar(r.u8(1), r.u8(2));
            }
            break;
        case kTabAlign: {
            const BYTE kind = r.u8(0);
            if (kind == 0 || kind == 6) {
                saved.textOnLine = true;
                out.putSpecial(SpecialChar::Tab);
            } else if (kind == 1 || kind == 2) {
                saved.temporaryAlign = true;
                out.putAlign(kind == 1 ? ParaAlign::Centre : ParaAlign::Right);
            } else if (kind == 3) {
                saved.temporaryIndent = true;
                if (!saved.textOnLine) {
                    saved.firstLine += fixedAt(r, 2);
                    putCurrentIndents();
                }
            }
            break;
        }
        case kIndentBy: {
            saved.temporaryIndent = true;
            const LONG by = fixedAt(r, 1);
            if (by <= 0) break;
            if (r.u8(0) == 1) saved.curRight += by;
            saved.curLeft += by;
            if (!saved.textOnLine) {
                saved.firstLine = saved.curLeft;
                putCurrentIndents();
            } else {
                out.putSpecial(SpecialChar::Tab, 2);
                putCurrentIndents();
            }
            break;
        }
        case kAttribute:
            attributeCode(r.u8(0), r.u8(1));
            break;
        case kHidden:
            if (r.u8(0) == 0 && skipHidden() == Flow::Stop) return endOfFile();
            break;
        default:
            break;
    }
    return Flow::Continue;
}

// Hidden text: everything up to the code that ends it is passed over, codes by their sizes.
Flow MacWordPerfectFilter::skipHidden() {
    for (;;) {
        const int byte = in.get();
        if (byte < 0) return Flow::Stop;  // the end of the file ends the document
        const auto b = static_cast<BYTE>(byte);
        if (b >= kFirstFixed && b < kFirstVariable) {
            const int flag = in.get();
            in.skip(static_cast<long>(fixedLengthSize(b)) - 3);
            const int closing = in.get();
            if (closing < 0) return Flow::Stop;
            if (closing != b) out.bailOut(1);
            if (b == kHidden && flag != 0) return Flow::Continue;
        } else if (b >= kFirstVariable) {
            in.get();
            const int high = in.get(), low = in.get();
            if (low < 0) return Flow::Stop;
            const long length = (high << 8) | low;
            if (length == 0) out.bailOut(1);
            in.skip(length - 1);
            const int closing = in.get();
            if (closing < 0) return Flow::Stop;
            if (closing != b) out.bailOut(1);
        }
    }
}

Flow MacWordPerfectFilter::handleVariable(const Variable& v) {
    switch (v.code) {
        case kFormat:
            return formatCode(v);
        case kFont:
            return fontCode(v);
        case kDecimal:
            if (v.subcode == 0) {
                const DWORD character = v.body.u32(8);
                if (character < 0x1000000) saved.decimalChar = static_cast<BYTE>(character);
            } else if (v.subcode == 1) {
                const bool spacesToo = (v.body.u8(1) & 1) != 0;
                if (spacesToo != saved.underlineSpaces && isOn(Attribute::Underline)) {
                    out.putAttr(underlineAttr(), false);
                    out.putAttr(spacesToo ? CharAttr::Underline : CharAttr::WordUnderline, true);
                }
                saved.underlineSpaces = spacesToo;
            }
            break;
        case kDateTime:
            if (v.subcode == 0) {
                const std::size_t format = 1 + v.body.u8(0);
                const std::size_t count = v.body.u8(format);
                bool date = false, time = false;
                for (std::size_t i = format + 1; i <= format + count && v.body.has(i); ++i) {
                    const BYTE item = v.body.u8(i);
                    if (!date && ((item >= 1 && item <= 7) || item == 9)) {
                        date = true;
                        out.putSpecial(SpecialChar::Date);
                    } else if (!time && (item == 10 || item == 11)) {
                        time = true;
                        out.putSpecial(SpecialChar::Time);
                    }
                }
            }
            break;
        case kBox:
            if (v.subcode == 0 || v.subcode == 3) graphicsBox(v);
            break;
        case kBreaks:
            return breakCode(v.subcode);
        case kTableCode:
            return tableCode(v);
        default:
            break;
    }
    return Flow::Continue;
}

Flow MacWordPerfectFilter::formatCode(const Variable& v) {
    const mac::Record& r = v.body;
    switch (v.subcode) {
        case 0x00: {
            const LONG height = fixedAt(r, 4);
            saved.spacingKind = height == 0 ? 2 : 3;
            saved.lineHeight = static_cast<WORD>(height == 0 ? 240 : height);
            putSpacing();
            break;
        }
        case 0x01:
            setMargins(v);
            break;
        case 0x02:
            saved.spacingFactor = static_cast<WORD>(6 * fixedAt(r, 4));
            putSpacing();
            break;
        case 0x04:
            setTabs(v);
            break;
        case 0x06:
            saved.align = toAlign(r.u8(1));
            out.putAlign(static_cast<ParaAlign>(saved.align));
            break;
        case 0x09:
            if (r.u8(9) == 0) {
                saved.spaceBefore = saved.spaceAfter = 0;
            } else {
                saved.spaceBefore = fixedAt(r, 10);
                saved.spaceAfter = fixedAt(r, 14);
            }
            putSpacing();
            break;
        case 0x0C:
            saved.firstLineOffset = fixedAt(r, 4);
            putIndents();
            break;
        default:
            break;
    }
    return Flow::Continue;
}

Flow MacWordPerfectFilter::fontCode(const Variable& v) {
    const mac::Record& r = v.body;
    if (v.subcode == 1) {
        saved.fontId = r.u16(8);
        const std::size_t length = std::min<std::size_t>(r.u8(12), kMaxFontName);
        std::memset(saved.fontName, 0, sizeof saved.fontName);
        for (std::size_t i = 0; i < length && r.has(13 + i); ++i) saved.fontName[i] = static_cast<char>(r.u8(13 + i));
        if (saved.fontName[0] != 0) {
            out.putFontByName(0, saved.fontName);
        } else {
            out.putFontById(saved.fontId);
        }
    } else if (v.subcode == 2) {
        saved.baseHeight = static_cast<WORD>(2 * r.u16(2));
        out.putHeight(height());
    } else if (v.subcode == 4) {
        // From fine up to extra large; a flag bit makes the value a size in points.
        const BYTE flags = r.u8(11);
        for (unsigned i = 0; i < 5; ++i) {
            SizeRatio& entry = saved.sizes[4 - i];
            entry.multiplier = static_cast<BYTE>(r.u16(12 + 2 * i));
            entry.divisor = (flags >> i) & 1 ? 0 : 100;
        }
    }
    return Flow::Continue;
}

Flow MacWordPerfectFilter::breakCode(BYTE subcode) {
    switch (subcode) {
        case 0x00:
        case 0x01:
            saved.textOnLine = false;
            out.putChar(' ');
            break;
        case 0x02:
        case 0x03:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x14:
        case 0x15:
            return paragraphEnd();
        case 0x07:
            saved.textOnLine = false;
            out.putSpecial(SpecialChar::HardPageBreak);
            break;
        case 0x0C:
            saved.textOnLine = false;
            out.putChar('-');
            break;
        case 0x0D:
            saved.textOnLine = false;
            out.putChar('-');
            out.putSpecial(SpecialChar::HardPageBreak);
            break;
        case 0x0E:
            saved.textOnLine = false;
            out.putSpecial(SpecialChar::OptionalHyphen);
            break;
        case 0x0F:
            saved.textOnLine = false;
            out.putSpecial(SpecialChar::OptionalHyphen);
            out.putSpecial(SpecialChar::HardPageBreak);
            break;
        default:
            return tableCode({kBreaks, subcode, {}});
    }
    return Flow::Continue;
}

Flow MacWordPerfectFilter::paragraphEnd() {
    if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
    saved.textOnLine = false;
    endParagraph();
    return Flow::Continue;
}

void MacWordPerfectFilter::endParagraph() {
    if (saved.temporaryIndent) putIndents();
    if (saved.temporaryAlign) {
        saved.temporaryAlign = false;
        out.putAlign(static_cast<ParaAlign>(saved.align));
    }
}

void MacWordPerfectFilter::putIndents() {
    saved.temporaryIndent = false;
    saved.curLeft = saved.inTable ? 0 : saved.paraLeft;
    saved.curRight = 0;
    saved.firstLine = saved.firstLineOffset + saved.curLeft;
    out.putIndents(saved.curLeft, 0, saved.firstLine);
}

void MacWordPerfectFilter::putSpacing() const {
    const LONG line = frame::scaleLength(saved.lineHeight, saved.spacingFactor, kSingleSpacing);
    out.putSpacing(static_cast<LineSpacing>(saved.spacingKind), line, saved.spaceBefore, saved.spaceAfter);
}

// A margin code sets the page margins the first time and, past them, indents the paragraphs.
void MacWordPerfectFilter::setMargins(const Variable& v) {
    const LONG left = fixedAt(v.body, 8), right = fixedAt(v.body, 12);
    constexpr LONG kDefault = wordperfect::kInch;
    if (saved.pageLeft == kDefault) {
        if (left > kDefault || left < 0) {
            saved.paraLeft = left - kDefault;
        } else {
            saved.pageLeft = left;
            saved.paraLeft = 0;
        }
    } else {
        saved.paraLeft = left > saved.pageLeft ? left - saved.pageLeft : 0;
    }
    saved.pageRight = right;
    out.putMargins(saved.pageLeft, wordperfect::kLetterWidth - saved.pageRight);
    saved.curLeft = saved.paraLeft;
    saved.curRight = 0;
    saved.firstLine = saved.firstLineOffset + saved.paraLeft;
    out.putIndents(saved.curLeft, 0, saved.firstLine);
}

// A tab set holds the old list and then the new one: a flags byte and entries of a kind byte and a position,
// ended by a kind of 0xFF. A kind from 0x80 up repeats the previous tab 256 - kind times at the distance given.
void MacWordPerfectFilter::setTabs(const Variable& v) {
    constexpr BYTE kEnd = 0xFF;
    const mac::Record& r = v.body;
    std::size_t at = 0;
    if (r.u8(at++) != kEnd && r.u8(at++) != kEnd) {
        while (r.has(at + 4) && r.u8(at + 4) != kEnd) at += 5;
        at += 5;
    }
    saved.relativeTabs = false;
    saved.tabCount = 0;
    const BYTE flags = r.u8(at++);
    if (flags != kEnd && r.has(at)) {
        while (r.has(at, 5) && r.u8(at) != kEnd) {
            const BYTE kind = r.u8(at);
            const LONG position = fixedAt(r, at + 1);
            at += 5;
            if (kind < 0x80) {
                if (saved.tabCount >= kMaxTabs) continue;
                const BYTE alignChar = (kind & 3) == 3 ? saved.decimalChar : 0;
                saved.tabs[saved.tabCount++] = {kind, alignChar, static_cast<SHORT>(position + saved.pageLeft)};
                saved.relativeTabs = (flags & 1) != 0;
                continue;
            }
            for (unsigned n = 256 - kind; n > 0 && saved.tabCount > 0 && saved.tabCount < kMaxTabs; --n) {
                Tab next = saved.tabs[saved.tabCount - 1];
                next.position = static_cast<SHORT>(next.position + position);
                saved.tabs[saved.tabCount++] = next;
            }
        }
    }
    if (saved.tabCount > 0) putTabStops();
}

void MacWordPerfectFilter::putTabStops() const {
    constexpr TabType kTypes[] = {TabType::Left, TabType::Centre, TabType::Right, TabType::Character};
    LONG cellStart = 0, cellEnd = 0;
    const bool clip = saved.inTable && !saved.relativeTabs;
    if (clip) {
        for (WORD i = 0; i < saved.cellIndex && i < saved.table.cellCount; ++i) cellStart += saved.table.cells[i].width;
        cellEnd = cellStart + (saved.cellIndex < saved.table.cellCount ? saved.table.cells[saved.cellIndex].width : 0);
    }
    out.startTabs();
    for (WORD i = 0; i < saved.tabCount; ++i) {
        const Tab& tab = saved.tabs[i];
        WORD leader = ' ';
        switch ((tab.kind >> 4) & 7) {
            case 1:
            case 2:
                leader = '.';
                break;
            case 3:
                leader = '-';
                break;
            case 4:
                leader = '_';
                break;
            default:
                break;
        }
        const LONG position = tab.position + (saved.relativeTabs ? saved.paraLeft : 0) - saved.pageLeft;
        if (clip && (position <= cellStart || position > cellEnd)) continue;
        out.putTab({kTypes[tab.kind & 3], tab.alignChar, leader, position});
    }
    out.endTabs();
}

// Attributes and sizes.

void MacWordPerfectFilter::attributeCode(unsigned number, BYTE flags) {
    const bool on = (flags & 1) != 0;
    if (number >= kFirstSize && number <= kLastSize) {
        const SizeRatio own = saved.sizes[number - kFirstSize];
        if (on) {
            if (saved.ratio.multiplier == 0) saved.ratio = own;
        } else if ((flags & 0x80) && saved.ratio.multiplier == own.multiplier) {
            saved.ratio = {1, 0};
        }
        out.putHeight(height());
        return;
    }
    const auto table = attributes();
    const DWORD bit = number < 32 ? DWORD{1} << number : 0;
    if (table.holds(bit)) table.change(out, saved.attributes, bit, on);
}

WORD MacWordPerfectFilter::height() const {
    const SizeRatio& r = saved.ratio;
    if (r.multiplier == 0) return saved.baseHeight;
    if (r.divisor == 0) return static_cast<WORD>(2 * r.multiplier);
    return static_cast<WORD>(saved.baseHeight * r.multiplier / r.divisor);
}

// The attributes that the codes switch, in the order a step sends them; underlining as its spaces have it.
wordproc::AttrTable<DWORD, 10> MacWordPerfectFilter::attributes() const {
    const auto bit = [](Attribute a) { return DWORD{1} << static_cast<unsigned>(a); };
    return wordproc::attrTable<DWORD>({
        {bit(Attribute::Bold), CharAttr::Bold},
        {bit(Attribute::Italic), CharAttr::Italic},
        {bit(Attribute::Shadow), CharAttr::Shadow},
        {bit(Attribute::Outline), CharAttr::Outline},
        {bit(Attribute::Underline), underlineAttr()},
        {bit(Attribute::DoubleUnderline), CharAttr::DoubleUnderline},
        {bit(Attribute::SmallCaps), CharAttr::SmallCaps},
        {bit(Attribute::Subscript), CharAttr::Subscript},
        {bit(Attribute::Superscript), CharAttr::Superscript},
        {bit(Attribute::Strikeout), CharAttr::Strikeout},
    });
}

void MacWordPerfectFilter::putCharState() const {
    attributes().putOn(out, saved.attributes);
    out.putHeight(height());
    if (saved.fontName[0] != 0) {
        out.putFontByName(0, saved.fontName);
    } else {
        out.putFontById(saved.fontId);
    }
}

void MacWordPerfectFilter::putExtendedChar(BYTE character, BYTE set) const {
    if (const BYTE code = macCharacterOf(set, character); code != 0) out.putChar(code);
}

}  // namespace vistrel::mwp

VISTREL_FILTER(vistrel::mwp::MacWordPerfectFilter)
VISTREL_ROW_INFORMATION_EXPORT(vistrel::mwp::MacWordPerfectFilter)
