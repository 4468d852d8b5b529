// RF70RTF reads a Rich Text Format file as one word-processing section.
//
// An RTF file is 7-bit text: "{\rtf1" opens the document group, which the matching '}' closes. Inside it,
// braces open and close groups, a backslash begins a control word (\b, \fs24, \par) or a control symbol (\{,
// \'e9, \~), and every other byte is text, except CR and LF, which mean nothing. A control word changes the
// formatting of the group it is in; closing the group undoes it. Some groups are destinations: the font
// table, which is read and sent; headers, footers, notes, the style sheet and the document information, which
// are skipped; pictures, whose hexadecimal data is skipped and whose place is kept; and anything marked
// with \*, which a reader that does not know it skips.
//
// The reader is a single pass that looks one byte ahead. It keeps the formatting of five group levels; groups
// nested deeper share the fifth. Everything that changes while reading is in the save data, so a step that
// starts at a break first sends the whole state again and then reads on.
#include "filters/wordproc/rtf/rtf_filter.h"

#include <array>

#include "filters/frame/exports.h"

namespace vistrel::rtf {

namespace {

constexpr int kTab = '\t', kLineFeed = '\n', kReturn = '\r';

// The character set that the control word after \rtf names; ANSI when it names none.
CharSet charSetNamed(const Control& c) {
    if (c.kind != ControlKind::Word) return CharSet::Ansi;
    const std::string_view word = c.word;
    if (word == "mac") return CharSet::Macintosh;
    if (word == "pc") return CharSet::Oem;
    return CharSet::Ansi;
}

bool isSpace(int b) {
    return b == ' ' || b == kReturn || b == kLineFeed;
}

}  // namespace

OpenResult RtfFilter::open(FormatId) {
    int b = in.get();
    while (b >= 0 && b != '{') b = in.get();
    if (b < 0 || in.get() != '\\') return OpenResult::BadFile;
    const Control rtf = readControl(in);
    if (rtf.kind != ControlKind::Word || std::string_view(rtf.word) != "rtf") return OpenResult::BadFile;

    // The document starts right behind \rtf; the word after it is only looked at for the character set.
    const long start = in.tell();
    for (b = in.get(); isSpace(b); b = in.get()) {
    }
    charSet = b == '\\' ? charSetNamed(readControl(in)) : CharSet::Ansi;
    in.seek(start);

    saved = SaveData{};
    saved.position = start;
    fontTablesSentTo = 0;
    return OpenResult::Ok;
}

// Bytes that are text as they stand: all but NUL, braces, backslash, CR, LF, tab and 0xFF, which need more.
constexpr std::array<bool, 256> kPlainText = [] {
    std::array<bool, 256> plain{};
    for (int b = 1; b < 0xFF; ++b) plain[b] = true;
    for (const int b : {int{'{'}, int{'}'}, int{'\\'}, kReturn, kLineFeed, kTab}) plain[b] = false;
    return plain;
}();

void RtfFilter::read() {
    putState();
    for (;;) {
        const int byte = in.get();
        // The common case first: a character of the text outside picture data, with no table to close.
        if (byte >= 0 && kPlainText[byte] && !textIsData() && !saved.rowEnded) {
            out.putChar(static_cast<WORD>(byte));
        } else if (handle(byte) == Flow::Stop) {
            return;
        }
    }
}

Flow RtfFilter::handle(int byte) {
    switch (byte) {
        case -1:
            return endDocument();
        case 0:
            return Flow::Continue;
        case '{':
            openGroup();
            return Flow::Continue;
        case '}':
            return closeGroup();
        case '\\':
            return control();
        case kReturn:
        case kLineFeed:
            return lineEnd();
        case kTab:
            return specialCharacter(SpecialChar::Tab);
        default:
            return character(static_cast<BYTE>(byte));
    }
}

Flow RtfFilter::control() {
    const Control c = readControl(in);
    if (c.hasNumber) saved.number = c.number;
    switch (c.kind) {
        case ControlKind::Word:
            return keyword(c);
        case ControlKind::Literal:
            return character(c.value);
        case ControlKind::Hex:
            return hexCharacter(c.value);
        case ControlKind::HardSpace:
            return specialCharacter(SpecialChar::HardSpace);
        case ControlKind::HardHyphen:
            return specialCharacter(SpecialChar::HardHyphen);
        case ControlKind::Destination:
            skipGroup(in);
            return closeGroup();
        case ControlKind::None:
            break;
    }
    return Flow::Continue;
}

// A character by its code is a character of the text, braces and backslash included; a tab is a tab, and line
// ends and NUL mean nothing, as they do as bytes.
Flow RtfFilter::hexCharacter(BYTE value) {
    switch (value) {
        case 0:
        case kReturn:
        case kLineFeed:
            return Flow::Continue;
        case kTab:
            return specialCharacter(SpecialChar::Tab);
        default:
            return character(value);
    }
}

Flow RtfFilter::character(BYTE value) {
    if (textIsData()) return Flow::Continue;
    closePendingTable();
    if (value == 0xFF) {
        out.putCharX(value, kCountsAsChar);  // 0xFF leads the tokens of a chunk
    } else {
        out.putChar(value);
    }
    return Flow::Continue;
}

Flow RtfFilter::specialCharacter(SpecialChar code) {
    if (textIsData()) return Flow::Continue;
    closePendingTable();
    out.putSpecial(code);
    return Flow::Continue;
}

// Picture data runs in lines; from the first line end the rest of its group is passed over unread.
Flow RtfFilter::lineEnd() {
    if (!textIsData()) return Flow::Continue;
    skipGroup(in);
    return closeGroup();
}

void RtfFilter::openGroup() {
    if (saved.level + 1 < kLevels) {
        saved.levels[saved.level + 1] = saved.levels[saved.level];
        ++saved.level;
    } else {
        ++saved.overflow;
    }
}

Flow RtfFilter::closeGroup() {
    const DWORD depth = saved.depth();
    if (saved.hiddenDepth != kNoDepth && saved.hiddenDepth >= depth) saved.hiddenDepth = kNoDepth;
    if (saved.inPicture && saved.pictureDepth >= depth) {
        saved.inPicture = false;
        if (closeLevel() == Flow::Stop) return Flow::Stop;
        putPicture();
        return Flow::Continue;
    }
    return closeLevel();
}

// Formatting changed in groups nested beyond the last level stays until the group of the last level closes.
Flow RtfFilter::closeLevel() {
    if (saved.overflow > 0) {
        --saved.overflow;
        return Flow::Continue;
    }
    if (saved.level == 0) return endDocument();
    --saved.level;
    putGroupChanges(saved.levels[saved.level], saved.levels[saved.level + 1]);
    return Flow::Continue;
}

// Leaves a group whose rest has been read by other means, without writing its formatting changes.
Flow RtfFilter::leaveGroup() {
    const DWORD depth = saved.depth();
    if (saved.hiddenDepth != kNoDepth && saved.hiddenDepth >= depth) saved.hiddenDepth = kNoDepth;
    if (saved.inPicture && saved.pictureDepth >= depth) saved.inPicture = false;
    if (saved.overflow > 0) {
        --saved.overflow;
    } else if (saved.level == 0) {
        return endDocument();
    } else {
        --saved.level;
    }
    return Flow::Continue;
}

Flow RtfFilter::endDocument() {
    closePendingTable();
    out.putBreak(BreakType::EndOfFile);
    return Flow::Stop;
}

// After a row the table goes on only when the next content is in the table.
void RtfFilter::closePendingTable() {
    if (!saved.rowEnded) return;
    saved.rowEnded = false;
    if (saved.inTableParagraph || !saved.tableOpen) return;  // rows without \intbl began no table
    saved.tableOpen = false;
    out.endTable();
}

void RtfFilter::putState() {
    out.putMargins(saved.leftMargin, saved.rightEdge);
    putIndents();
    out.putAlign(state().para.align);
    putSpacing();
    putTabs(saved.tabsSent);
    putCharFormat();
}

void RtfFilter::putIndents() {
    const ParaFormat& p = state().para;
    out.putIndents(p.left, p.right, p.left + p.firstLine);
}

void RtfFilter::putSpacing() {
    const ParaFormat& p = state().para;
    if (p.lineSpacing < 0) {
        out.putSpacing(LineSpacing::Exactly, -p.lineSpacing, p.before, p.after);
    } else {
        out.putSpacing(LineSpacing::Auto, p.lineSpacing, p.before, p.after);
    }
}

void RtfFilter::putCharFormat() {
    const CharFormat& f = state().chars;
    for (int a = 0; a < kAttributeCount; ++a) {
        if (f.has(static_cast<Attribute>(a))) out.putAttr(kAttributeCodes[a], true);
    }
    out.putHeight(f.height);
    out.putFontById(f.font);
}

void RtfFilter::putGroupChanges(const GroupState& restored, const GroupState& closed) {
    if (restored.chars.height != closed.chars.height) out.putHeight(restored.chars.height);
    if (restored.chars.font != closed.chars.font) out.putFontById(restored.chars.font);
    for (int a = 0; a < kAttributeCount; ++a) {
        const auto attribute = static_cast<Attribute>(a);
        if (restored.chars.has(attribute) != closed.chars.has(attribute))
            out.putAttr(kAttributeCodes[a], restored.chars.has(attribute));
    }
    out.putAlign(restored.para.align);
    putIndents();
    putSpacing();
}

void RtfFilter::putTabs(const TabList& tabs) {
    static constexpr WORD kLeaderChars[] = {' ', '.', '-', '_'};
    out.startTabs();
    for (int i = 0; i < tabs.count && i < kMaxTabs; ++i) {
        const TabDef& t = tabs.stops[i];
        const TabStop stop{t.type, WORD{t.type == TabType::Character ? WORD{'.'} : WORD{0}},
                           kLeaderChars[static_cast<int>(t.leader) & 3], t.position};
        out.putTab(stop);
    }
    out.endTabs();
    saved.tabsSent = tabs;
}

void RtfFilter::putPendingTabs() {
    if (!saved.tabsPending) return;
    saved.tabsPending = false;
    putTabs(state().para.tabs);
}

// A picture's place and size; its data stays in the file unread.
void RtfFilter::putPicture() {
    GraphicObject g{};
    g.kind = kGraphicPicture;
    g.formatId = 0;
    g.height = saved.picture.height;
    g.width = saved.picture.width;
    g.scaledHeight = saved.picture.goalHeight;
    g.scaledWidth = saved.picture.goalWidth;
    for (Border* b : {&g.left, &g.top, &g.bottom, &g.right}) *b = Border{15, 0, kBorderSingle};
    g.placement = kKeepAspect | kCentreInFrame;
    out.putGraphic(g);
}

}  // namespace vistrel::rtf

VISTREL_FILTER(vistrel::rtf::RtfFilter)

// Reads decimal digits from the instance's read block as an unsigned 16-bit value; the first byte that is not a
// digit stays unread.
extern "C" VISTREL_EXPORT vistrel::WORD GETNUM(vistrel::HFILE, vistrel::VwInstance* instance) {
    if (!instance) return 0;
    auto& filter = static_cast<vistrel::rtf::RtfFilter&>(*static_cast<vistrel::frame::FilterBase*>(instance));
    return vistrel::rtf::readUnsigned(filter.in);
}
