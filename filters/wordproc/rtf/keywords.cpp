// The keyword table and the actions of the keywords that change formatting, write characters or skip
// destinations. The table rows' keywords are in table_rows.cpp, the font table in font_table.cpp.
#include <array>
#include <string_view>

#include "filters/wordproc/rtf/rtf_filter.h"

namespace vistrel::rtf {
namespace {

// A keyword as the lexer gives it: its first seven letters, packed into one value for a quick comparison.
constexpr std::uint64_t keyOf(std::string_view word) {
    // The first letter goes in the lowest byte and unused bytes stay 0, so b is 0x62 and b0 is
    // 0x3062. Letters past kMaxWordLength are ignored, which lets a long name in the table, such
    // as stylesheet, match the shortened word from the lexer. The cast to unsigned char keeps a
    // letter of 0x80 or more from spreading its sign into the bytes above.
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < word.size() && i < kMaxWordLength; ++i)
        key |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
    return key;
}

// One row of the table. The argument is fixed by the row and lets several keywords share an
// action; the number written in the file reaches the action separately, as its second parameter.
struct Keyword {
    std::uint64_t key;
    RtfFilter::Action action;
    int argument;
};

// Evaluated at compile time, so rows can be written with readable names while the search compares
// only integers. The argument stays 0 for actions that ignore it.
constexpr Keyword entry(std::string_view word, RtfFilter::Action action, int argument = 0) {
    return {keyOf(word), action, argument};
}

// These values travel as the int argument of a row and are compared again inside the action, so a
// row must pair an action with constants from the enum that action expects.
enum Side { kLeft, kRight, kFirst };
enum Spacing { kBefore, kAfter, kLine };
enum PictureMeasure { kWidth, kHeight, kGoalWidth, kGoalHeight, kDefaultSizes };
// The order is that of the rows of kQuoteCodes, which quote() indexes with these values; a new
// character needs its place in both.
enum Quote { kLeftQuote, kRightQuote, kLeftDouble, kRightDouble, kEnDash, kEmDash, kBullet };

// Bit 0x100 lies above the byte that holds the attribute's number, so attribute() can take the two
// apart: number 3 switched on travels as 0x103, switched off as 3.
constexpr int on(Attribute a) {
    return static_cast<int>(a) | 0x100;
}
constexpr int off(Attribute a) {
    return static_cast<int>(a);
}
constexpr int special(SpecialChar c) {
    return static_cast<int>(c);
}

using F = RtfFilter;
using A = Attribute;

// A row is found by its key alone, so two keywords that agree in their first seven letters cannot
// both be served: find() stops at the earlier one. An off form such as b0 needs a row of its own.
// Where there is none, as for li, a number of 0 leads to the plain row and its action deals with
// the 0.
constexpr Keyword kKeywords[] = {
    entry("margl", &F::margin, kLeft),
    entry("margr", &F::margin, kRight),
    entry("par", &F::paragraphEnd),
    entry("pard", &F::paragraphDefaults),
    entry("plain", &F::plain),
    entry("page", &F::special, special(SpecialChar::HardPageBreak)),
    entry("s", &F::nothing),
    entry("fi", &F::indent, kFirst),
    entry("footer", &F::skipDestination),
    entry("footerl", &F::skipDestination),
    entry("footerr", &F::skipDestination),
    entry("footerf", &F::skipDestination),
    entry("footnote", &F::skipDestination),
    entry("fonttbl", &F::fontTable),
    entry("header", &F::skipDestination),
    entry("headerl", &F::skipDestination),
    entry("headerr", &F::skipDestination),
    entry("headerf", &F::skipDestination),
    entry("deftab", &F::nothing),
    entry("cols", &F::nothing),
    entry("column", &F::special, special(SpecialChar::HardPageBreak)),
    entry("colortbl", &F::skipDestination),
    entry("cell", &F::cellEnd),
    entry("cellx", &F::cellEdge),
    entry("sectd", &F::nothing),
    entry("sect", &F::special, special(SpecialChar::HardPageBreak)),
    entry("stylesheet", &F::skipDestination),
    entry("ri", &F::indent, kRight),
    entry("row", &F::rowEnd),
    entry("i", &F::attribute, on(A::Italic)),
    entry("i0", &F::attribute, off(A::Italic)),
    entry("intbl", &F::inTable),
    entry("info", &F::skipDestination),
    entry("b", &F::attribute, on(A::Bold)),
    entry("b0", &F::attribute, off(A::Bold)),
    entry("ul", &F::underline, static_cast<int>(A::Underline)),
    entry("uldb", &F::underline, static_cast<int>(A::DoubleUnderline)),
    entry("ulw", &F::underline, static_cast<int>(A::WordUnderline)),
    entry("uld", &F::underline, static_cast<int>(A::DottedUnderline)),
    entry("ulnone", &F::noUnderline),
    entry("ul0", &F::noUnderline),
    entry("li", &F::indent, kLeft),
    entry("line", &F::special, special(SpecialChar::HardLineBreak)),
    entry("tab", &F::special, special(SpecialChar::Tab)),
    entry("tx", &F::tabStop),
    entry("tqr", &F::tabType, static_cast<int>(TabType::Right)),
    entry("tqc", &F::tabType, static_cast<int>(TabType::Centre)),
    entry("tqdec", &F::tabType, static_cast<int>(TabType::Character)),
    entry("trowd", &F::rowDefaults),
    entry("ql", &F::alignment, static_cast<int>(ParaAlign::Left)),
    entry("qr", &F::alignment, static_cast<int>(ParaAlign::Right)),
    entry("qc", &F::alignment, static_cast<int>(ParaAlign::Centre)),
    entry("qj", &F::alignment, static_cast<int>(ParaAlign::Justify)),
    entry("outl", &F::attribute, on(A::Outline)),
    entry("outl0", &F::attribute, off(A::Outline)),
    entry("shad", &F::attribute, on(A::Shadow)),
    entry("shad0", &F::attribute, off(A::Shadow)),
    entry("scaps", &F::attribute, on(A::SmallCaps)),
    entry("scaps0", &F::attribute, off(A::SmallCaps)),
    entry("caps", &F::attribute, on(A::AllCaps)),
    entry("caps0", &F::attribute, off(A::AllCaps)),
    entry("v", &F::nothing),
    entry("v0", &F::nothing),
    entry("fs", &F::fontSize),
    entry("up", &F::position, static_cast<int>(A::Superscript)),
    entry("dn", &F::position, static_cast<int>(A::Subscript)),
    entry("tldot", &F::tabLeader, static_cast<int>(Leader::Dots)),
    entry("tlhyph", &F::tabLeader, static_cast<int>(Leader::Hyphens)),
    entry("tlul", &F::tabLeader, static_cast<int>(Leader::Underline)),
    entry("tlth", &F::nothing),
    entry("strike", &F::attribute, on(A::Strikeout)),
    entry("strike0", &F::attribute, off(A::Strikeout)),
    entry("f", &F::font),
    entry("-", &F::special, special(SpecialChar::OptionalHyphen)),
    entry("sb", &F::spacing, kBefore),
    entry("sa", &F::spacing, kAfter),
    entry("sl", &F::spacing, kLine),
    entry("chpgn", &F::special, special(SpecialChar::PageNumber)),
    entry("chdate", &F::special, special(SpecialChar::Date)),
    entry("chtime", &F::special, special(SpecialChar::Time)),
    entry("cf", &F::nothing),
    entry("trql", &F::rowAlignment, 1),
    entry("trqr", &F::rowAlignment, 2),
    entry("trqc", &F::rowAlignment, 3),
    entry("trgaph", &F::rowMeasure, 0),
    entry("trrh", &F::rowMeasure, 1),
    entry("trleft", &F::rowMeasure, 2),
    entry("clbrdrb", &F::borderSide, static_cast<int>(BorderSide::Bottom)),
    entry("clbrdrt", &F::borderSide, static_cast<int>(BorderSide::Top)),
    entry("clbrdrl", &F::borderSide, static_cast<int>(BorderSide::Left)),
    entry("clbrdrr", &F::borderSide, static_cast<int>(BorderSide::Right)),
    entry("clmgf", &F::cellMerge, 0),
    entry("clmrg", &F::cellMerge, 1),
    entry("clshdng", &F::cellShading),
    entry("brdrs", &F::borderKind, kBorderSingle),
    entry("brdrdb", &F::borderKind, kBorderDouble),
    entry("brdrth", &F::borderKind, kBorderThick),
    entry("brdrsh", &F::borderKind, kBorderShadow),
    entry("brdrdot", &F::borderKind, kBorderDotted),
    entry("brdrhair", &F::borderKind, kBorderHairline),
    entry("brdrw", &F::borderWidth),
    entry("brdrcf", &F::nothing),
    entry("object", &F::pictureStart, 0),
    entry("objw", &F::pictureSize, kWidth),
    entry("objh", &F::pictureSize, kHeight),
    entry("objdata", &F::pictureData),
    entry("pict", &F::pictureStart, 1),
    entry("picw", &F::pictureSize, kWidth),
    entry("pich", &F::pictureSize, kHeight),
    entry("picwgoal", &F::pictureSize, kGoalWidth),
    entry("pichgoal", &F::pictureSize, kGoalHeight),
    entry("picbmp", &F::nothing),
    entry("picbpp", &F::nothing),
    entry("wmetafile", &F::pictureSize, kDefaultSizes),
    entry("result", &F::nothing),
    // Typographic characters, written in the file's character set.
    entry("lquote", &F::quote, kLeftQuote),
    entry("rquote", &F::quote, kRightQuote),
    entry("ldblquote", &F::quote, kLeftDouble),
    entry("rdblquote", &F::quote, kRightDouble),
    entry("endash", &F::quote, kEnDash),
    entry("emdash", &F::quote, kEmDash),
    entry("bullet", &F::quote, kBullet),
};

// The characters of the typographic keywords in each character set; where a set lacks one, its nearest ASCII.
struct QuoteCodes {
    BYTE ansi, macintosh, oem;
};
// Indexed by Quote, so kBullet, which is 6, picks the seventh row. In the OEM column the bullet
// alone has a code above ASCII.
constexpr QuoteCodes kQuoteCodes[] = {
    {0x91, 0xD4, '\''}, {0x92, 0xD5, '\''}, {0x93, 0xD2, '"'},  {0x94, 0xD3, '"'},
    {0x96, 0xD0, '-'},  {0x97, 0xD1, '-'},  {0x95, 0xA5, 0xF9},
};

// Unused bytes of a key are 0, so equality means the whole packed word agrees: b does not match
// bullet. Null means the table has no such keyword.
const Keyword* find(std::uint64_t key) {
    for (const Keyword& k : kKeywords) {
        if (k.key == key) return &k;
    }
    return nullptr;
}

// The word, or its "0" form (\b0) when its number is 0 and the table has one.
const Keyword* lookUp(const Control& c) {
    const std::string_view word = c.word;
    // With \b0 the word is b and the number 0, so the digit goes into the second byte and the b0
    // row is found. \fs0 has no such row and falls back to fs, while \b1 and a bare \b go straight
    // to b. A word that already fills kMaxWordLength has no room for the digit and skips this
    // step.
    if (c.hasNumber && c.number == 0 && word.size() < kMaxWordLength) {
        if (const Keyword* zero = find(keyOf(word) | (std::uint64_t{'0'} << (8 * word.size())))) return zero;
    }
    return find(keyOf(word));
}

}  // namespace

Flow RtfFilter::keyword(const Control& c) {
    if (c.word[0] == 0) return Flow::Continue;
    const Keyword* k = lookUp(c);
    // Unknown keywords are passed over without effect, so the text after them is still read.
    if (!k) return Flow::Continue;
    // The number comes from saved.number, not from c, so it has to hold this control's number
    // before the call. The action's Flow goes back unchanged, so a Stop from the output reaches
    // the caller.
    return (this->*(k->action))(k->argument, saved.number);
}

Flow RtfFilter::margin(int side, LONG n) {
    if (side == kLeft) {
        saved.leftMargin = n;
    } else {
        // The right margin is kept as an edge measured from the left side of the page, in twips:
        // \margr1800 gives 12240 - 1800 = 10440.
        saved.rightEdge = 12240 - n;  // from the page width of 8.5 inches
    }
    out.putMargins(saved.leftMargin, saved.rightEdge);
    putIndents();
    return Flow::Continue;
}

// Tab stops are only gathered while the paragraph is read, so they must go out here, ahead of the
// break that ends the paragraph they belong to. The break comes last and its Flow is returned.
Flow RtfFilter::paragraphEnd(int, LONG) {
    closePendingTable();
    putPendingTabs();
    return out.putBreak(BreakType::Paragraph);
}

// Each group of settings is sent only if something in it differs from the default, so repeated
// \pard keywords add nothing to the output. The state is changed before each send because
// putIndents and putSpacing take no values and work from what is stored.
Flow RtfFilter::paragraphDefaults(int, LONG) {
    ParaFormat& p = state().para;
    if (p.left != 0 || p.right != 0 || p.firstLine != 0) {
        p.left = p.right = p.firstLine = 0;
        putIndents();
    }
    if (p.before != 0 || p.after != 0 || p.lineSpacing != kDefaultLineSpacing) {
        p.before = p.after = 0;
        p.lineSpacing = kDefaultLineSpacing;
        putSpacing();
    }
    if (p.tabs.count > 0) {
        // The empty list is sent at once, so stops gathered but not yet sent must not stay marked
        // as pending.
        saved.tabsPending = false;
        p.tabs.count = 0;
        putTabs(p.tabs);
    }
    if (p.align != ParaAlign::Left) {
        p.align = ParaAlign::Left;
        out.putAlign(p.align);
    }
    // Cleared whether or not any format changed, since a paragraph with default formatting may
    // still have been marked as part of a table.
    saved.inTableParagraph = false;
    return Flow::Continue;
}

Flow RtfFilter::plain(int, LONG) {
    CharFormat& f = state().chars;
    // The loop asks the state which attributes are on, so the bits may be cleared only after it;
    // clearing them first would leave attributes on in the output.
    for (int a = 0; a < kAttributeCount; ++a) {
        if (f.has(static_cast<Attribute>(a))) out.putAttr(kAttributeCodes[a], false);
    }
    f.attributes = 0;
    f.colour = 0;
    if (f.font != 0) {
        f.font = 0;
        out.putFontById(0);
    }
    // A height of 0 is left alone and sends nothing. Any other height becomes the default and is
    // sent.
    if (f.height != 0) {
        f.height = kDefaultHeight;
        out.putHeight(kDefaultHeight);
    }
    return Flow::Continue;
}

Flow RtfFilter::special(int code, LONG) {
    return specialCharacter(static_cast<SpecialChar>(code));
}

Flow RtfFilter::quote(int which, LONG) {
    // There is no range check: the index is good because the table's rows pass only Quote
    // constants. For kRightQuote the result is 0x92, 0xD5 or a plain apostrophe, depending on the
    // character set.
    const QuoteCodes& codes = kQuoteCodes[which];
    switch (charSet) {
        case CharSet::Macintosh:
            return character(codes.macintosh);
        case CharSet::Oem:
            return character(codes.oem);
        default:
            return character(codes.ansi);
    }
}

// The conditional picks the field itself, not a copy, which works because the three fields share
// one type. The number keeps its sign, so \fi-360 stores a hanging first line.
Flow RtfFilter::indent(int which, LONG n) {
    ParaFormat& p = state().para;
    (which == kLeft ? p.left : which == kRight ? p.right : p.firstLine) = n;
    putIndents();
    return Flow::Continue;
}

Flow RtfFilter::alignment(int align, LONG) {
    state().para.align = static_cast<ParaAlign>(align);
    out.putAlign(state().para.align);
    return Flow::Continue;
}

Flow RtfFilter::spacing(int which, LONG n) {
    ParaFormat& p = state().para;
    // Line spacing keeps the number as read, sign included, while the space before and after is
    // narrowed to 16 bits.
    if (which == kLine) {
        p.lineSpacing = n;
    } else {
        (which == kBefore ? p.before : p.after) = static_cast<SHORT>(n);
    }
    putSpacing();
    return Flow::Continue;
}

// The type and leader keywords come before the stop they describe: \tqr\tldot\tx5040 adds a right
// tab with dots at 5040. Stops are added in file order and marked as pending, so the list can go
// out once instead of after each \tx.
Flow RtfFilter::tabStop(int, LONG n) {
    TabList& tabs = state().para.tabs;
    if (tabs.count < kMaxTabs) {
        saved.tabsPending = true;
        tabs.stops[tabs.count++] = {n, saved.nextTabType, saved.nextLeader};
    }
    // Reset even when the list is full and the stop was dropped; otherwise its type and leader
    // would pass to a later stop.
    saved.nextTabType = TabType::Left;
    saved.nextLeader = Leader::None;
    return Flow::Continue;
}

Flow RtfFilter::tabType(int type, LONG) {
    saved.nextTabType = static_cast<TabType>(type);
    return Flow::Continue;
}

Flow RtfFilter::tabLeader(int leader, LONG) {
    saved.nextLeader = static_cast<Leader>(leader);
    return Flow::Continue;
}

// State and output change together here, and a request that changes nothing sends nothing. Callers
// can therefore switch attributes off without first asking whether they are on.
void RtfFilter::setAttribute(Attribute a, bool on) {
    CharFormat& f = state().chars;
    if (f.has(a) == on) return;
    f.set(a, on);
    out.putAttr(kAttributeCodes[static_cast<int>(a)], on);
}

Flow RtfFilter::attribute(int argument, LONG) {
    // Undoes on() and off(): the low byte is the attribute, bit 0x100 the direction. The number in
    // the file plays no part, as \b0 has already been led to its own row.
    setAttribute(static_cast<Attribute>(argument & 0xFF), (argument & 0x100) != 0);
    return Flow::Continue;
}

Flow RtfFilter::underline(int kind, LONG) {
    const auto chosen = static_cast<Attribute>(kind);
    if (state().chars.has(chosen)) return Flow::Continue;
    for (const Attribute other : kUnderlines) setAttribute(other, false);
    setAttribute(chosen, true);
    return Flow::Continue;
}

Flow RtfFilter::noUnderline(int, LONG) {
    for (const Attribute kind : kUnderlines) setAttribute(kind, false);
    return Flow::Continue;
}

Flow RtfFilter::position(int argument, LONG n) {
    setAttribute(static_cast<Attribute>(argument), n != 0);
    return Flow::Continue;
}

Flow RtfFilter::fontSize(int, LONG n) {
    // RTF gives sizes in half points and the number is passed on as it stands, so 12 point text,
    // \fs24, is sent as 24.
    const auto height = static_cast<WORD>(n);
    if (state().chars.height != height) {
        state().chars.height = height;
        out.putHeight(height);
    }
    return Flow::Continue;
}

Flow RtfFilter::font(int, LONG n) {
    // Narrowed before the comparison, so the stored number and the new one are compared at the
    // same width.
    const auto number = static_cast<WORD>(n);
    if (state().chars.font != number) {
        state().chars.font = number;
        out.putFontById(number);
    }
    return Flow::Continue;
}

Flow RtfFilter::skipDestination(int, LONG) {
    // skipGroup also consumes the closing brace, so the reading loop will not meet it; leaveGroup
    // has to be called here to keep the group depth right.
    skipGroup(in);
    return leaveGroup();
}

// \pict and \object: the end of the group writes the picture's place. An object's result may hold a picture,
// whose own group then writes the one picture.
Flow RtfFilter::pictureStart(int isPicture, LONG) {
    saved.inPicture = true;
    // A \pict inside an object's group overwrites this depth and the sizes below, which is how the
    // inner group takes over the writing of the picture.
    saved.pictureDepth = saved.depth();
    saved.picture = PictureSize{};
    // A \pict group holds its data directly, so its text is hidden at once. An object waits for
    // \objdata, which leaves its other content to be read.
    if (isPicture) pictureData(0, 0);
    return Flow::Continue;
}

// The rest of the group is data, not text.
Flow RtfFilter::pictureData(int, LONG) {
    // Only the outermost hidden group is recorded. Replacing it with a deeper one would tie the
    // hiding to the inner group, though the outer one still holds data.
    if (saved.hiddenDepth == kNoDepth) saved.hiddenDepth = saved.depth();
    return Flow::Continue;
}

Flow RtfFilter::pictureSize(int which, LONG n) {
    PictureSize& p = saved.picture;
    const auto twips = static_cast<WORD>(n);
    switch (which) {
        case kWidth:
            // The goal follows the plain size so that a picture without goal keywords still has
            // one. A later goal keyword overrides it: \picw3000\picwgoal1500 leaves width 3000 and
            // goal 1500. In the opposite order the goal would end as 3000.
            p.width = p.goalWidth = twips;
            break;
        case kHeight:
            p.height = p.goalHeight = twips;
            break;
        case kGoalWidth:
            p.goalWidth = twips;
            break;
        case kGoalHeight:
            p.goalHeight = twips;
            break;
        default:
            // Reached through kDefaultSizes, from \wmetafile: sizes read earlier in the group are
            // dropped, and those that follow the keyword count.
            p = PictureSize{};
            break;
    }
    return Flow::Continue;
}

}  // namespace vistrel::rtf
