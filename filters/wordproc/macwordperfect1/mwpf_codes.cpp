// The codes of several bytes: their sizes, and what those that show anything do.
#include <vector>

#include "filters/wordproc/macwordperfect1/mwpf_filter.h"
#include "filters/wordproc/wordperfect/common/character_state.h"

namespace vistrel::mwpf {
namespace {

// Sizes of the codes 0xC0-0xFF that are only passed over, both code bytes counted; 0 for the codes that are
// read, 1 for the bytes that are no code.
constexpr BYTE kSizes[64] = {
    0, 0,   0, 0,   0, 10, 4,  6, 8, 0, 4, 0, 0, 1,  6, 3,  // C0-CF
    6, 0,   2, 4,   1, 0,  6,  2, 0, 4, 0, 4, 2, 24, 6, 0,  // D0-DF
    0, 0,   0, 150, 7, 23, 11, 3, 3, 8, 0, 0, 5, 2,  0, 0,  // E0-EF
    6, 106, 2, 0,   0, 0,  2,  4, 4, 8, 0, 0, 2, 2,  0, 1,  // F0-FF
};

// Each code whose entry in kSizes is 0 has a name here and a case in multiByte. The table is
// looked up first, so a new case is reached only once its table entry is 0.
enum Code : BYTE {
    kMargins = 0xC0,
    kSpacing = 0xC1,
    kMarginRelease = 0xC2,
    kCentre = 0xC3,
    kFlushRight = 0xC4,
    kTabSet = 0xC9,
    kFont = 0xCB,
    kIndent = 0xCC,
    kHeaderFooter = 0xD1,
    kLineHeight = 0xD5,
    kDecimal = 0xD8,
    kUnderlineMode = 0xDA,
    kLongFirst = 0xDF,
    kIndentBoth = 0xE0,
    kCharacter = 0xE1,
    kNote = 0xE2,
    kToClosingA = 0xEA,
    kDateFormat = 0xEB,
    kToClosingB = 0xEE,
    kToClosingC = 0xEF,
    kMarginTable = 0xF3,
    kSize = 0xF4,
    kLongSecond = 0xF5,
    kLongThird = 0xFA,
    kJustification = 0xFB,
    kLongFourth = 0xFE,
};

inline constexpr DWORD kShortestHeader = 19;  // a header or footer of no more holds no text
// Bounds the length before it sizes a skip or a buffer. A long code or tab set that claims
// 16,777,216 bytes or more ends the reading.
inline constexpr DWORD kLongestCode = 1u << 24;

WORD alignOf(BYTE justification) {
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

}  // namespace

// The code byte has already been read, so a passed-over code skips one byte less than its size:
// 0xC5 with size 10 skips 9, and a size of 1 skips nothing. The table index needs a code of 0xC0
// or above.
Flow MacWordPerfect1Filter::multiByte(BYTE code) {
    if (const BYTE size = kSizes[code - 0xC0]; size != 0) {
        skip(size - 1);
        return Flow::Continue;
    }
    switch (code) {
        case kMargins:
            margins();
            break;
        case kSpacing:
            skip(1);
            s().halfLines = byte();
            skip(1);
            putSpacing();
            break;
        case kMarginRelease:
            // Moves the first line alone to the left; leftIndent stays, so the later lines keep
            // their place.
            s().firstLine -= points();
            closing(code);
            putIndents();
            break;
        case kCentre:
            // Six bytes are taken whether or not the text is centred, which keeps the stream in
            // step. The lasting s().align is left alone; temporaryAlign records that the alignment
            // sent differs from it.
            if (byte() == 0) {
                out.putAlign(ParaAlign::Centre);
                s().temporaryAlign = true;
            }
            skip(5);
            break;
        case kFlushRight:
            if (byte() == 10) {
                out.putAlign(ParaAlign::Right);
                s().temporaryAlign = true;
            } else {
                out.putSpecial(SpecialChar::Tab);
            }
            skip(5);
            break;
        case kTabSet:
            tabSet();
            break;
        case kFont:
            skip(3);
            s().fontId = byte();
            skip(1);
            out.putFontById(s().fontId);
            break;
        case kIndent:
            skip(2);
            // firstLine is on the same scale as leftIndent, not an offset from it, so equal values
            // start the whole paragraph at one edge.
            s().leftIndent = s().firstLine = points();
            closing(code);
            putIndents();
            break;
        case kHeaderFooter:
            return enterHeader();
        case kLineHeight: {
            skip(1);
            const BYTE height = byte();
            skip(1);
            // A height of 0 goes back to kind 2 with 240 twips. Another value is in points: 14
            // gives kind 3 and 14 * 20 = 280 twips.
            s().spacingKind = height == 0 ? 2 : 3;
            s().lineHeight = height == 0 ? 240 : static_cast<WORD>(height * 20);
            putSpacing();
            break;
        }
        case kDecimal:
            skip(1);
            s().decimalChar = byte();
            closing(code);
            break;
        case kUnderlineMode: {
            skip(1);
            const BYTE mode = byte() & 3;
            skip(1);
            // Underlining already on must change its style in mid-run: the old attribute is ended
            // and the new one begun. This comes before the new mode is stored, while the state
            // still describes the old underline.
            if ((s().attributes & kUnderline) && mode != s().underlineMode) {
                out.putAttr(underlineAttr(), false);
                out.putAttr(underlineAttrOf(mode), true);
            }
            s().underlineMode = mode;
            break;
        }
        case kLongFirst:
        case kLongSecond:
        case kLongThird:
        case kLongFourth: {
            const DWORD length = in.u32be();
            if (length >= kLongestCode) out.bailOut(1);
            // The four bytes added are a long that follows the body: a length of 10 skips 14 bytes
            // and leaves the closing byte for closing().
            skip(static_cast<long>(length) + 4);
            closing(code);
            break;
        }
        case kIndentBoth: {
            const LONG by = points();
            closing(code);
            // Adds to the indent in force, where kIndent replaces it. With firstLine at 360 and a
            // step of 720, firstLine and leftIndent both become 1080, and rightIndent grows by
            // 720.
            s().firstLine += by;
            s().leftIndent = s().firstLine;
            s().rightIndent += by;
            putIndents();
            break;
        }
        case kCharacter: {
            const BYTE c = byte();
            skip(1);
            if (c == 0xFF) {
                out.putCharX(0xFF, kCountsAsChar);
            } else if (c != 0) {
                out.putChar(c);
            }
            break;
        }
        case kNote:
            return enterNote();
        case kToClosingA:
        case kToClosingB:
        case kToClosingC:
            skipToClosing(code);
            break;
        case kDateFormat:
            dateAndTime();
            break;
        case kMarginTable:
            marginTable();
            break;
        case kSize:
            skip(1);
            // Kept doubled, so a size of 12 is stored as 24; the largest byte gives 510, which
            // needs the WORD.
            s().height = static_cast<WORD>(2 * byte());
            skip(1);
            out.putHeight(s().height);
            break;
        case kJustification:
            skip(1);
            s().align = alignOf(byte());
            closing(code);
            out.putAlign(static_cast<ParaAlign>(s().align));
            break;
        default:
            break;
    }
    return Flow::Continue;
}

void MacWordPerfect1Filter::margins() {
    skip(4);
    s().pageLeft = points();
    s().pageRight = points();
    closing(kMargins);
    // pageRight is a distance from the right edge, while the output takes the right margin as a
    // position from the left edge, hence the subtraction.
    out.putMargins(s().pageLeft, wordperfect::kLetterWidth - s().pageRight);
    if (s().leftIndent != 0 || s().rightIndent != 0 || s().firstLine != 0) {
        s().leftIndent = s().rightIndent = s().firstLine = 0;
        out.putIndents(0, 0, 0);
    }
}

// A tab set: the old list and the new one, each of entries of a kind byte and a points word ended by a kind of
// 0xFF. A kind from 0x80 up repeats the previous tab 256 - kind times at the distance given.
void MacWordPerfect1Filter::tabSet() {
    constexpr BYTE kEnd = 0xFF;
    const DWORD length = in.u32be();
    if (length >= kLongestCode) out.bailOut(1);
    std::vector<BYTE> body(length + 5);  // the lists, a long and the closing byte
    in.read(body);
    // The last byte must repeat the code; if it does not, the length was wrong and the lists can't
    // be relied on.
    if (body.back() != kTabSet) out.bailOut(1);
    // Reading past the lists yields the end mark, so a list without one still ends and the long
    // after them is not taken for a tab.
    const auto at = [&](std::size_t i) { return i < length ? body[i] : kEnd; };
    std::size_t i = 0;
    while (at(i) != kEnd) i += 3;
    // Steps over the end mark of the old list to the first entry of the new one.
    ++i;
    s().tabCount = 0;
    for (; at(i) != kEnd; i += 3) {
        const BYTE kind = at(i);
        const auto by = static_cast<SHORT>(((at(i + 1) << 8) | at(i + 2)) * 20);
        if (kind < 0x80) {
            if (s().tabCount < kMaxTabs) s().tabs[s().tabCount++] = {kind, by};
            continue;
        }
        // Kind 0xFD repeats three times: after a tab at 1440 with a distance of 720 come 2160,
        // 2880 and 3600, each with the previous tab's kind. Without a previous tab nothing is
        // added, and a full table takes no more.
        for (unsigned n = 256 - kind; n > 0 && s().tabCount > 0 && s().tabCount < kMaxTabs; --n) {
            const Tab previous = s().tabs[s().tabCount - 1];
            s().tabs[s().tabCount++] = {previous.kind, static_cast<SHORT>(previous.position + by)};
        }
    }
    putTabStops();
}

void MacWordPerfect1Filter::marginTable() {
    // The 196 bytes count both code bytes, the 97 before the count, the count byte and the 24
    // entries, which leaves kAfter at 1.
    constexpr long kBefore = 97, kEntries = 24 * 4, kAfter = 196 - 1 - 97 - 1 - 24 * 4;
    skip(kBefore);
    s().marginCount = byte() & 0x7F;
    // The entries are not read here. Their file position is noted before they are skipped, and
    // nextMargin starts at the first.
    s().marginTable = s().nextMargin = in.tell();
    skip(kEntries + kAfter);
}

void MacWordPerfect1Filter::skipToClosing(BYTE code) {
    for (;;) {
        const int b = in.get();
        // The loop relies on bailOut not returning: at the end of the file b stays negative and
        // never equals the code.
        if (b < 0) out.bailOut(1);
        if (b == code) return;
    }
}

// A date or time format: the first item of a date writes a date, the first of a time a time.
void MacWordPerfect1Filter::dateAndTime() {
    bool date = false, time = false;
    for (;;) {
        const int b = in.get();
        if (b < 0) out.bailOut(1);
        if (b == kDateFormat) return;
        // Later items of a kind already written are dropped, so E1 E3 E7 E8 gives one date and
        // then one time. Other bytes of the format write nothing.
        if (!time && (b == 0xE0 || (b >= 0xE7 && b <= 0xE9))) {
            time = true;
            out.putSpecial(SpecialChar::Time);
        } else if (!date && b >= 0xE1 && b <= 0xE6) {
            date = true;
            out.putSpecial(SpecialChar::Date);
        }
    }
}

// Headers and footers. One of 19 bytes or fewer holds no text and is passed over whole.
Flow MacWordPerfect1Filter::enterHeader() {
    // The position of the code byte itself, which has just been read.
    const long start = in.tell() - 1;
    const DWORD length = in.u32be();
    if (length <= kShortestHeader || s().regionCode != 0) {  // no text, or inside another region's
        skip(static_cast<long>(length) + 5);
        return Flow::Continue;
    }
    // There is room for one outer state, which is why a region inside another is skipped above.
    // The copy must be taken before any field below changes.
    saved.outer = s();
    s().regionCode = kHeaderFooter;
    s().regionStart = start;
    s().regionLength = length;
    const BYTE flags = byte();
    s().subdocKind = static_cast<WORD>(flags & 0x02 ? SubdocKind::Header : SubdocKind::Footer);
    // Either of the low two bits gives 3, whatever bit 2 holds; bit 2 alone gives 2, and none of
    // them 1.
    s().subdocNumber = (flags & 3) != 0 ? 3 : (flags & 4) != 0 ? 2 : 1;
    skip(14);
    s().pageLeft = points();
    s().pageRight = points();
    s().leftIndent = s().rightIndent = 0;
    return beginRegion();
}

// Works as enterHeader does, but has no shortest length, so a note without text is still entered.
Flow MacWordPerfect1Filter::enterNote() {
    const long start = in.tell() - 1;
    const DWORD length = in.u32be();
    if (s().regionCode != 0) {  // a note inside another region's text
        skip(static_cast<long>(length) + 5);
        return Flow::Continue;
    }
    saved.outer = s();
    s().regionCode = kNote;
    s().regionStart = start;
    s().regionLength = length;
    skip(1);
    const WORD number = in.u16be();
    skip(8);
    s().leftIndent = 0;
    s().pageLeft = points();
    s().rightIndent = 0;
    s().pageRight = points();
    skip(4);
    // Two lists precede the text, each led by its count: words, then longs. Counts of 3 and 2 pass
    // over 2 + 6 + 2 + 8 = 18 bytes. The second count can be found only after the first list is
    // skipped.
    skip(2L * in.u16be());
    skip(4L * in.u16be());
    s().subdocKind = static_cast<WORD>(SubdocKind::Note);
    s().subdocNumber = number;
    return beginRegion();
}

// The callers fill in the region's state first, so it is already in place if the output stops at
// the break. In that case the subdocument's kind and number are not sent.
Flow MacWordPerfect1Filter::beginRegion() {
    if (out.putBreak(BreakType::SubdocBegin) == Flow::Stop) return Flow::Stop;
    out.subdocInfo(s().subdocKind, s().subdocNumber);
    return Flow::Continue;
}

}  // namespace vistrel::mwpf
