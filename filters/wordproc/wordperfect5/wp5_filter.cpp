// RF70WP5 reads WordPerfect 5.0 and 5.1 documents.
//
// The file begins with a prefix: the signature, the DWORD offset of the document area at 4 and the encryption
// word at 12 (nonzero: password-protected). From 16 runs a chain of index blocks, each a 10-byte header (type
// 0xFFFB, count, size, DWORD offset of the next block) and four 10-byte entries: WORD packet type, DWORD length,
// DWORD offset. Packets hold the font list and its name pool and the initial codes, which are read as text
// before the document area.
//
// The document area is a stream of bytes: 0x20-0x7F characters (0x2D a hard hyphen), 0x00-0x1F and 0x80-0xBF
// single-byte functions, 0xC0-0xC7 fixed-length functions that end with their own code, and 0xD0-0xFF
// variable-length functions: code, subfunction, WORD n and n bytes of which the last is the code again. Many
// functions hold the old setting before the new one. The whole document is one text section; every read step
// starts from the saved position and formatting, sends that state again and reads to the next break that stops
// it.
#include "filters/wordproc/wordperfect5/wp5_filter.h"

#include <algorithm>
#include <set>
#include <string>

#include "filters/frame/exports.h"
#include "filters/wordproc/wordperfect/common/prefix.h"
#include "filters/wordproc/wordperfect/common/row_export.h"

namespace vistrel::wp5 {
namespace {

using wordperfect::Attribute;
using wordperfect::toTwips;

constexpr WORD kIndexBlock = 0xFFFB;
constexpr int kEntriesPerBlock = 4;
constexpr std::size_t kFontRecordSize = 86;
constexpr WORD kEndOfFonts = 0xFFFF;
constexpr std::size_t kMaxFontName = 49;
constexpr BYTE kFirstFixed = 0xC0, kFirstUnknownFixed = 0xC8, kFirstVariable = 0xD0;
constexpr LONG kCharacterWidth = 144;  // the running position's estimate of a character's width

// Total lengths of the fixed-length functions C0 to C7, both code bytes included.
constexpr BYTE kFixedLength[] = {4, 9, 11, 3, 3, 5, 6, 7};

enum class Fixed : BYTE {
    ExtendedChar = 0xC0,
    TabAlign = 0xC1,
    Indent = 0xC2,
    AttributeOn = 0xC3,
    AttributeOff = 0xC4
};

enum PacketType : WORD {
    kFontList = 2,
    kFontNames = 7,
    kInitialCodes = 3,
    kGraphicsIndex = 8,
    kFontList51 = 15,
    kGraphicsNames = 21
};

// The variable-length functions the filter acts on: code × 256 + subfunction.
enum class Code : WORD {
    LineHeight = 0xD000,
    Margins = 0xD001,
    Spacing = 0xD002,
    TabSet = 0xD004,
    TopMargin = 0xD005,
    Justification = 0xD006,
    PageSize = 0xD00B,
    FontChange = 0xD101,
    TableDefinition = 0xD20B,
    UnderlineMode = 0xD301,
    Date = 0xD800,
    PageNumber = 0xD803,
    HeaderFooter = 0xD902,
    FigureBox = 0xDA00,
    UserBox = 0xDA03,
    TableCell = 0xDC00,
    TableRow = 0xDC01,
    TableOff = 0xDC02,
    PageRow = 0xDD01,
    PageTableOff = 0xDD02,
    PageRowBreak = 0xDD03,
};

// Offsets in the data of functions that hold the old value first.
enum DataOffset : std::size_t {
    kNewLineHeight = 2,
    kNewLeftMargin = 4,
    kNewRightMargin = 6,
    kNewSpacing = 2,
    kNewTabs = 100,
    kNewTabTypes = 180,
    kTabsRelative = 200,
    kNewTopMargin = 4,
    kNewJustification = 1,
    kPageWidth = 144,
    kFontSize = 1,
    kFontNumber = 19,
    kNewUnderlineMode = 1,
};

// The attributes a read step sends again, in this order.
constexpr Attribute kAnnounced[] = {
    Attribute::Bold,   Attribute::Underline, Attribute::DoubleUnderline, Attribute::Italic,    Attribute::Strikeout,
    Attribute::Shadow, Attribute::Outline,   Attribute::Subscript,       Attribute::SmallCaps, Attribute::Superscript};

// A name from the font pool: no text in parentheses, nothing from the first digit on, no outer spaces.
std::string fontName(const std::string& raw) {
    std::string name;
    bool inParentheses = false, afterClose = false;
    for (const char c : raw) {
        if (c == '(') {
            inParentheses = true;
            continue;
        }
        if (inParentheses) {
            if (c == ')') {
                inParentheses = false;
                afterClose = true;
                name += ' ';
            }
            continue;
        }
        if (afterClose && c == ' ') continue;
        afterClose = false;
        if (c >= '0' && c <= '9') break;
        if (c == ' ' && name.empty()) continue;
        name += c;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace

OpenResult Wp5Filter::open(FormatId) {
    saved = {};
    return wordperfect::readPrefix(in, saved.position);
}

void Wp5Filter::section() {
    out.putSectionType(SectionType::Text);
    readIndex();
    in.seek(saved.position);
}

// Follows the chain of index blocks, each visited once.
void Wp5Filter::readIndex() {
    long fonts = 0, names = 0, initial = 0, initialEnd = 0, graphics = 0, graphicsNames = 0;
    DWORD fontsLength = 0;
    std::set<long> visited;
    const long fileSize = in.size();
    try {
        for (long block = wordperfect::kPrefixSize; block != 0 && block < fileSize && visited.insert(block).second;) {
            in.seek(block);
            if (in.u16le() != kIndexBlock) break;
            in.skip(4);
            const long nextBlock = static_cast<long>(in.u32le());
            for (int i = 0; i < kEntriesPerBlock; ++i) {
                const WORD type = in.u16le();
                const DWORD length = in.u32le();
                const long position = static_cast<long>(in.u32le());
                if (type == kFontList || type == kFontList51) {
                    fonts = position;
                    fontsLength = length;
                } else if (type == kFontNames) {
                    names = position;
                } else if (type == kInitialCodes && length > 0) {
                    initial = position;
                    initialEnd = position + static_cast<long>(length);
                } else if (type == kGraphicsIndex && length == 2) {
                    graphics = position;  // only the count: the lengths and the pictures follow it
                } else if (type == kGraphicsNames) {
                    graphicsNames = position;
                }
            }
            block = nextBlock;
        }
    } catch (const frame::InputExhausted&) {
        // An index cut short: the packets found so far serve.
    }
    if (fonts != 0 && names != 0) readFonts(fonts, fontsLength, names);
    readGraphicsIndex(graphics);
    readGraphicsNames(graphicsNames);
    if (initial != 0) {  // read before the document area
        saved.stretch = Stretch::InitialCodes;
        saved.documentArea = saved.position;
        saved.position = initial;
        saved.stretchEnd = initialEnd;
    }
}

void Wp5Filter::readFonts(long list, DWORD listLength, long pool) {
    out.startFontTable();
    try {
        for (DWORD k = 0; (k + 1) * kFontRecordSize <= listLength; ++k) {
            const long record = list + static_cast<long>(k * kFontRecordSize);
            in.seek(record);
            if (in.u16le() == kEndOfFonts) break;
            if (k == 0) {
                in.seek(record + 8);
                saved.chars.fontSize = static_cast<WORD>(in.u16le() / 5);
            }
            in.seek(record + 18);
            in.seek(pool + in.u16le());
            std::string raw;
            for (int c = in.get(); c > 0 && raw.size() < kMaxFontName; c = in.get()) raw += static_cast<char>(c);
            out.putFontTableEntry(k, static_cast<WORD>(FontFamily::None), fontName(raw).c_str());
        }
    } catch (const frame::InputExhausted&) {
    }
    out.endFontTable();
}

void Wp5Filter::read() {
    in.seek(saved.position);
    const BYTE pending = saved.pending;
    saved.pending = 0;  // before anything that may stop the step, so that nothing is done twice
    paragraph_ = {};
    announceState();
    if (pending & kPendingTableEnd) {
        closeTable();
        if (pending & kPendingPageBreak) out.putSpecial(SpecialChar::HardPageBreak, 1);
        if (paragraphEnd() == Flow::Stop) return;
    } else if (pending & kPendingPageBreak) {
        out.putSpecial(SpecialChar::HardPageBreak, 2);
    }
    if (inTable() && saved.table.cellOpen) cellBegin();
    while (next() == Flow::Continue) {
    }
}

void Wp5Filter::announceState() {
    wordperfect::announce(out, saved.chars, kAnnounced);
    out.putAlign(static_cast<ParaAlign>(saved.align));
    sendIndents(0, 0);
    if (saved.tabSetPosition != 0) {
        readTabSet(saved.tabSetPosition);
        in.seek(saved.position);
    } else {
        tabs_.clear();
    }
    sendTabs();
    sendSpacing();
    sendMargins();
}

Flow Wp5Filter::next() {
    if (saved.stretch == Stretch::Document && !inSubdocument_) {
        // The common case first: plain text of the document area.
        for (int byte = in.get();; byte = in.get()) {
            if (byte < 0x20 || byte >= 0x80 || byte == '-') {
                if (byte >= 0) in.unget();
                break;
            }
            paragraph_.textStarted = true;
            paragraph_.position += kCharacterWidth;
            out.putChar(static_cast<WORD>(byte));
        }
    }
    if (saved.stretch == Stretch::InitialCodes && in.tell() >= saved.stretchEnd) toDocumentArea();
    if (inSubdocument_ && in.tell() >= subdocumentEnd_) return endSubdocument();
    int byte = in.get();
    if (byte < 0 && saved.stretch == Stretch::InitialCodes) {  // initial codes said to lie beyond the file
        toDocumentArea();
        byte = in.get();
    }
    if (byte < 0) return endOfFile();
    if (byte >= 0x20 && byte < 0x80 && byte != '-') {
        character(static_cast<WORD>(byte));
        return Flow::Continue;
    }
    if (byte < kFirstFixed) return single(static_cast<BYTE>(byte));
    if (byte < kFirstVariable) return fixed(static_cast<BYTE>(byte));
    return variable(static_cast<BYTE>(byte));
}

void Wp5Filter::toDocumentArea() {
    saved.stretch = Stretch::Document;
    in.seek(saved.documentArea);
}

Flow Wp5Filter::single(BYTE code) {
    switch (code) {
        case 0x0A:
        case 0x91:
        case 0x99:
        case 0x87:
        case 0x88:
        case 0x8C:
        case 0xAF:
        case 0xB0:
            return paragraphEnd();
        case 0x0B:
        case 0x0D:
        case 0x94:
        case 0x95:
            character(' ');
            break;
        case 0x0C:
            out.putSpecial(SpecialChar::HardPageBreak, 2);
            paragraphStart();
            break;
        case '-':
            paragraph_.textStarted = true;
            out.putSpecial(SpecialChar::HardHyphen);
            break;
        case 0xA0:
            paragraph_.textStarted = true;
            out.putSpecial(SpecialChar::HardSpace);
            break;
        case 0xA9:
        case 0xAA:
        case 0xAB:
            character('-');
            break;
        case 0xAC:
        case 0xAD:
        case 0xAE:
            out.putSpecial(SpecialChar::OptionalHyphen);
            break;
        default:
            break;
    }
    return Flow::Continue;
}

Flow Wp5Filter::fixed(BYTE code) {
    if (code >= kFirstUnknownFixed) return Flow::Continue;  // not a function: what follows is read on
    const BYTE length = kFixedLength[code - kFirstFixed];
    BYTE f[11] = {code};
    if (in.readSome(std::span<BYTE>(f + 1, length - 1)) != std::size_t{length} - 1u) return endOfFile();
    if (f[length - 1] != code) out.bailOut(1);
    switch (static_cast<Fixed>(code)) {
        case Fixed::ExtendedChar:
            extendedCharacter(f[1], f[2]);
            break;
        case Fixed::TabAlign:
            tabOrAlign(f[1]);
            break;
        case Fixed::Indent:
            indent((f[1] & 1) != 0);
            break;
        case Fixed::AttributeOn:
        case Fixed::AttributeOff:
            attribute(f[1], code == static_cast<BYTE>(Fixed::AttributeOn));
            break;
        default:
            break;
    }
    return Flow::Continue;
}

Flow Wp5Filter::variable(BYTE code) {
    Function f;
    f.code = code;
    f.start = in.tell() - 1;
    BYTE header[3];
    if (in.readSome(header) != sizeof header) return endOfFile();
    f.sub = header[0];
    const std::size_t length = header[1] | (header[2] << 8);
    if (length == 0) out.bailOut(1);
    function_.resize(length);
    if (in.readSome(function_) != length) return endOfFile();
    if (function_.back() != code) out.bailOut(1);
    f.data = Record(std::span<const BYTE>(function_).first(length - 1));
    f.end = in.tell();
    return function(f);
}

Flow Wp5Filter::function(const Function& f) {
    const Record& d = f.data;
    switch (static_cast<Code>(f.code << 8 | f.sub)) {
        case Code::FontChange:
            fontChange(f);
            break;
        case Code::TableDefinition:
            tableDefinition(f);
            break;
        case Code::UnderlineMode:
            wordperfect::setUnderlineSpaces(out, saved.chars, (d.u8(kNewUnderlineMode) & 1) != 0);
            break;
        case Code::Date:
            date(f);
            break;
        case Code::PageNumber:
            out.putSpecial(SpecialChar::PageNumber, 2);
            break;
        case Code::HeaderFooter:
            return subdocument(f);
        case Code::FigureBox:
        case Code::UserBox:
            graphicsBox(f);
            break;
        case Code::TableCell:
            tableCell(f);
            break;
        case Code::TableRow:
            return tableRow(false);
        case Code::PageRow:
        case Code::PageRowBreak:
            return tableRow(true);
        case Code::TableOff:
            return tableOff(false);
        case Code::PageTableOff:
            return tableOff(true);
        default:
            return pageFormat(f);
    }
    return Flow::Continue;
}

// The page format group: spacing, margins, tabs and justification.
Flow Wp5Filter::pageFormat(const Function& f) {
    const Record& d = f.data;
    switch (static_cast<Code>(f.code << 8 | f.sub)) {
        case Code::LineHeight:
            saved.lineHeight = static_cast<WORD>(toTwips(d.u16(kNewLineHeight)));
            saved.spacingKind = saved.lineHeight == 0 ? 2 : 3;
            if (saved.lineHeight == 0) saved.lineHeight = 240;
            sendSpacing();
            break;
        case Code::Margins:
            if (!inTable()) margins(toTwips(d.u16(kNewLeftMargin)), toTwips(d.u16(kNewRightMargin)));
            break;
        case Code::Spacing:
            saved.spacingFactor = d.u16(kNewSpacing);
            saved.spacingKind = saved.lineHeight == 240 ? 2 : 3;
            sendSpacing();
            break;
        case Code::TabSet:
            saved.tabSetPosition = f.start;
            parseTabSet(d);
            sendTabs();
            break;
        case Code::TopMargin:
            saved.topMargin = toTwips(d.u16(kNewTopMargin));
            break;
        case Code::Justification: {
            constexpr BYTE kAligns[] = {1, 4, 3, 2, 1};
            const BYTE j = d.u8(kNewJustification);
            saved.align = j < std::size(kAligns) ? kAligns[j] : 1;
            out.putAlign(static_cast<ParaAlign>(saved.align));
            break;
        }
        case Code::PageSize:
            if (const WORD width = d.u16(kPageWidth); width != 0) saved.rightEdge = toTwips(width);
            sendMargins();
            break;
        default:
            break;
    }
    return Flow::Continue;
}

void Wp5Filter::character(WORD ch) {
    paragraph_.textStarted = true;
    paragraph_.position += kCharacterWidth;
    out.putChar(ch);
}

void Wp5Filter::extendedCharacter(unsigned number, unsigned set) {
    constexpr unsigned kFirstAsian = 36, kLastAsian = 82, kLastAsianNumber = 187, kKatakana = 11;
    if (BYTE ansi; ansiOf(set, number, ansi)) {
        character(ansi);
    } else if ((set >= 1 && set <= 10) || (set >= kFirstAsian && set <= kLastAsian && number <= kLastAsianNumber)) {
        // Characters without a glyph here, and double-byte characters that no 256-character map can show.
        paragraph_.textStarted = true;
        paragraph_.position += kCharacterWidth;
        out.putSpecial(SpecialChar::NoGlyph);
    } else if (set == kKatakana && number + 161 <= 0xFF) {
        character(static_cast<WORD>(number + 161));
    }
}

// A tab, or centring or flush right for the rest of the line when it comes before any text.
void Wp5Filter::tabOrAlign(BYTE flags) {
    constexpr BYTE kTableTab = 4, kAlignBit = 0x20, kKind = 0xC0, kCentre = 0xC0, kFlushRight = 0x40;
    if (inTable() && flags == kTableTab) {
        out.putSpecial(SpecialChar::OtherTab);
        return;
    }
    if ((flags & kAlignBit) || flags >= kCentre) {
        if (!paragraph_.textStarted) {
            if ((flags & kKind) == kCentre || (flags & kKind) == kFlushRight) {
                out.putAlign((flags & kKind) == kCentre ? ParaAlign::Centre : ParaAlign::Right);
                paragraph_.alignOverridden = true;
            }
            return;
        }
    }
    // After text the code still parts the words on either side.
    out.putSpecial(SpecialChar::Tab);
    paragraph_.position = nextStop(paragraph_.position);
}

void Wp5Filter::indent(bool bothSides) {
    paragraph_.position = nextStop(paragraph_.position);
    paragraph_.indent = paragraph_.position;
    sendIndents(paragraph_.indent, bothSides ? paragraph_.indent : 0);
}

void Wp5Filter::attribute(BYTE number, bool on) {
    wordperfect::switchAttribute(out, saved.chars, number, on, wordperfect::SizeRule::LargestWins);
}

void Wp5Filter::fontChange(const Function& f) {
    const Record& d = f.data;
    if (const WORD size = static_cast<WORD>(d.u16(kFontSize) / 25); size != 0 && size != saved.chars.fontSize) {
        saved.chars.fontSize = size;
        out.putHeight(saved.chars.height());
    }
    saved.chars.fontId = d.u8(kFontNumber);
    out.putFontById(saved.chars.fontId);
}

// A date code: its format's digits 1-6 stand for parts of the date, 7-9 for parts of the time.
void Wp5Filter::date(const Function& f) {
    bool dateShown = false, timeShown = false;
    for (const BYTE b : f.data.bytes()) {
        if (b == 0) break;
        dateShown |= b >= '1' && b <= '6';
        timeShown |= b >= '7' && b <= '9';
    }
    paragraph_.textStarted = true;
    if (dateShown) out.putSpecial(SpecialChar::Date, 2);
    if (timeShown) out.putSpecial(SpecialChar::Time, 2);
}

// A header or footer: its text is read as a sub-document, with the document's formatting kept aside.
Flow Wp5Filter::subdocument(const Function& f) {
    constexpr long kTextOffset = 7, kTrailer = 4;  // the text lies between the function's fields and its end
    if (inSubdocument_ || f.end - kTrailer <= f.start + 4 + kTextOffset) return Flow::Continue;
    outside_ = saved;
    outside_.position = f.end;
    saved.chars = {};
    saved.align = 1;
    inSubdocument_ = true;
    subdocumentEnd_ = f.end - kTrailer;
    out.putBreak(BreakType::SubdocBegin);
    out.subdocInfo((f.data.u8(0) & 2) ? 2 : 1, 1);
    in.seek(f.start + 4 + kTextOffset);
    return Flow::Continue;
}

Flow Wp5Filter::endSubdocument() {
    inSubdocument_ = false;
    saved = outside_;
    const Flow flow = out.putBreak(BreakType::SubdocEnd);
    in.seek(saved.position);
    announceState();
    return flow;
}

Flow Wp5Filter::endOfFile() {
    if (inSubdocument_) {
        inSubdocument_ = false;
        saved = outside_;
        out.putBreak(BreakType::SubdocEnd);
    }
    out.putBreak(BreakType::EndOfFile);
    return Flow::Stop;
}

Flow Wp5Filter::paragraphEnd() {
    saved.position = in.tell();
    if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
    paragraphStart();
    return Flow::Continue;
}

void Wp5Filter::paragraphStart() {
    const bool indented = paragraph_.indent != 0;
    const bool overridden = paragraph_.alignOverridden;
    paragraph_ = {};
    if (indented) sendIndents(0, 0);
    if (overridden) out.putAlign(static_cast<ParaAlign>(saved.align));
}

}  // namespace vistrel::wp5

VISTREL_FILTER(vistrel::wp5::Wp5Filter)
VISTREL_ROW_INFORMATION_EXPORT(vistrel::wp5::Wp5Filter)
