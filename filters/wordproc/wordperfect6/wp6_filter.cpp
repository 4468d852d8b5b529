// RF70WP6 reads WordPerfect 6.0 documents.
//
// The file begins with a 16-byte prefix: the signature, the DWORD offset of the document area at 4, the
// encryption word at 12 (nonzero: password-protected) and the offset of the packet index at 14. The index is a
// 14-byte header whose WORD at 2 counts the entries with the header as entry 0, then 14-byte entries: flags,
// packet type, two WORDs, the DWORD size and the DWORD offset of the packet's data. Function codes name packets
// by entry number: fonts, box contents and styles, line styles, fill styles and border sets.
//
// The document area is a stream of bytes: 0x01-0x20 characters of a default extended set, 0x21-0x7F ASCII,
// 0x80-0xCF single-byte functions, 0xD0-0xEF variable-length functions (group, subgroup, WORD total length,
// flags, optional prefix ids, data, group again) and 0xF0-0xFE fixed-length functions that also end with their
// own code. A function whose closing byte is wrong is damage. The whole document is one text section; every read
// step starts from the saved position and formatting, sends that state again and reads to the next break that
// stops it.
#include "filters/wordproc/wordperfect6/wp6_filter.h"

#include "filters/frame/exports.h"
#include "filters/wordproc/wordperfect/common/prefix.h"
#include "filters/wordproc/wordperfect/common/row_export.h"

namespace vistrel::wp6 {
namespace {

using wordperfect::Attribute;

using frame::kNotThisFormat;
constexpr WORD kHiddenFlags = kHiddenChar | 0x02;
// An attribute code with bit 7 set is dropped whole; otherwise the low six bits are the attribute
// number, so 0x4C means 0x0C.
constexpr BYTE kAttributeIgnored = 0x80, kAttributeMask = 0x3F;
constexpr std::size_t kMinVariable = 5;  // header and flags
constexpr int kSoftSpace = 0x80;

// The attributes a read step sends again, in this order.
constexpr Attribute kAnnounced[] = {
    Attribute::Bold,        Attribute::Italic,    Attribute::Shadow,          Attribute::Outline,
    Attribute::SmallCaps,   Attribute::Underline, Attribute::DoubleUnderline, Attribute::Strikeout,
    Attribute::Superscript, Attribute::Subscript};

}  // namespace

// The saved state is cleared first because readPrefix() is handed saved.position, the place where
// section() and read() begin. An Empty format is accepted along with WordPerfect60.
OpenResult Wp6Filter::open(FormatId id) {
    if (id != FormatId::WordPerfect60 && id != FormatId::Empty) return kNotThisFormat;
    saved = {};
    return wordperfect::readPrefix(in, saved.position);
}

void Wp6Filter::section() {
    out.putSectionType(SectionType::Text);
    readIndex();
    // The seek makes the stream's place independent of where reading the index left it.
    in.seek(saved.position);
}

void Wp6Filter::read() {
    // The flags are copied and cleared at once, so a later break in this step saves its own flags
    // and not these again. They stand for output that the last step still owed when its break
    // stopped it.
    const BYTE pending = saved.pending;
    saved.pending = 0;
    if (pending & kPendingTableEnd) closeTable();
    announceState();
    if (pending & kPendingPageBreak) out.putSpecial(SpecialChar::HardPageBreak, 2);
    paragraph_ = {};
    sendIndents();
    // paragraph_ has just been zeroed, so sendIndents() must run first to give firstLine its
    // value.
    paragraph_.tabPosition = paragraph_.firstLine;
    if (inTable()) cellBegin();
    // The seek comes after the state is sent, because announcing it can read a tab set from
    // elsewhere in the file.
    in.seek(saved.position);
    for (;;) {
        const int byte = in.get();
        // The common case first: plain text and soft spaces inside a paragraph's text.
        if (paragraph_.textStarted && !saved.hidden) {
            if (byte >= 0x21 && byte < 0x80) {
                out.putChar(static_cast<WORD>(byte));
                continue;
            }
            if (byte == kSoftSpace) {
                out.putChar(' ');
                continue;
            }
        }
        // End of input also comes back as Stop, so the loop ends there at the latest.
        if (dispatch(byte) == Flow::Stop) return;
    }
}

void Wp6Filter::announceState() {
    wordperfect::announce(out, saved.chars, kAnnounced);
    // Position 0 means that no tab set has been met. Otherwise the set is read again from the
    // file, since only its place and size are saved.
    if (saved.tabSetPosition != 0) {
        readTabSet(saved.tabSetPosition, saved.tabSetSize);
    } else {
        defaultTabs();
    }
    sendTabs();
    // 1 means that saved.align is in force. A centre or flush right code of an earlier paragraph
    // therefore does not reach into this step.
    saved.alignSent = 1;
    out.putAlign(static_cast<ParaAlign>(saved.align));
    sendSpacing();
    sendMargins();
}

// The tests run in rising order of the byte, and each relies on those before it. A negative value
// is the end of input.
Flow Wp6Filter::dispatch(int byte) {
    if (byte < 0) return endOfFile();
    if (byte >= 0x21 && byte < 0x80) {
        character(static_cast<WORD>(byte));
        return Flow::Continue;
    }
    // Zero bytes are skipped here, which also keeps the index into kDefaultSet below from going
    // under 0.
    if (byte == 0) return Flow::Continue;
    if (byte <= 0x20) {
        character(kDefaultSet[byte - 1]);
        return Flow::Continue;
    }
    if (byte < kFirstVariable) return single(static_cast<BYTE>(byte));
    if (byte < kFirstFixed) return variable(static_cast<BYTE>(byte));
    return fixed(static_cast<BYTE>(byte));
}

Flow Wp6Filter::single(BYTE code) {
    return act(singleAction(code), nullptr);
}

// Reads the rest of a function of the given total length into function_, whose first bytes are already there.
bool Wp6Filter::readFunction(std::size_t length) {
    // The length must be at least what is already held. With 4 bytes held and a length of 12, it
    // reads 8 more; false means that the input ended first.
    const std::size_t have = function_.size();
    function_.resize(length);
    return in.readSome(std::span<BYTE>(function_).subspan(have)) == length - have;
}

// The function is read in two parts, because its total length is known only from the header. Input
// that ends inside either part is taken as the end of the document, not as damage.
Flow Wp6Filter::variable(BYTE group) {
    function_.assign({group});
    if (!readFunction(kVariableHeader)) return endOfFile();
    const std::size_t length = Record(function_).u16(2);
    // This test must come before the second read, which needs a length no smaller than the four
    // header bytes already held.
    if (length < kMinVariable) out.bailOut(1);
    // The file offset of the group byte: the header has just been read, so it lies four bytes
    // back.
    const long start = in.tell() - static_cast<long>(kVariableHeader);
    if (!readFunction(length)) return endOfFile();
    if (function_.back() != group) out.bailOut(1);

    // The closing byte is left out, so that no field can take it for data.
    const Record bytes(std::span<const BYTE>(function_).first(length - 1));
    Function f;
    f.key = static_cast<WORD>(group << 8 | function_[1]);
    f.flags = bytes.u8(4);
    // Tested after the whole function is read, so the stream already stands at the next one.
    if (f.flags & kSkipWhole) return Flow::Continue;
    // Without prefix ids a length WORD lies at 5 and the data at 7. With two ids, the count is at
    // 5, the ids at 6 to 9, the length at 10 and the data at 12.
    std::size_t dataStart = 7;
    if (f.flags & kPrefixIdsPresent) {
        const std::size_t ids = std::size_t{bytes.u8(5)} * 2;
        f.prefixIds = bytes.from(6).first(ids);
        dataStart = 6 + ids + 2;
    }
    f.declaredLength = bytes.u16(dataStart - 2);
    f.data = bytes.from(dataStart);
    // Kept as a file offset so that a later step can read a tab set again.
    f.dataPosition = start + static_cast<long>(dataStart);
    f.end = start + static_cast<long>(length);
    return act(variableAction(f.key), &f);
}

Flow Wp6Filter::fixed(BYTE code) {
    // A length of 0 marks a code whose size is not known. There is no way to find the next
    // function after it, so reading gives up.
    const BYTE length = kFixedLength[code - kFirstFixed];
    if (length == 0) out.bailOut(1);
    function_.assign({code});
    if (!readFunction(length)) return endOfFile();
    if (function_.back() != code) out.bailOut(1);
    switch (static_cast<Fixed>(code)) {
        case Fixed::ExtendedChar:
            // The number is stored before the set.
            extendedCharacter(function_[1], function_[2]);
            break;
        case Fixed::Undo:
            // Only the opening code starts a skip; an end code met here has no group to close and
            // is passed over.
            if (function_[1] == kUndoBegin) return skipUndoGroup();
            break;
        case Fixed::AttributeOn:
        case Fixed::AttributeOff:
            attribute(function_[1], code == static_cast<BYTE>(Fixed::AttributeOn));
            break;
        default:
            break;
    }
    return Flow::Continue;
}

// Text removed by an edit that can still be undone: skipped up to the matching end, groups nesting.
Flow Wp6Filter::skipUndoGroup() {
    // Inner groups raise the depth: begin, begin, end, end takes it through 1, 2, 1 and 0, and
    // text resumes after the outer end.
    for (unsigned depth = 1; depth > 0;) {
        const int byte = in.get();
        if (byte < 0) return endOfFile();
        if (byte >= kFirstVariable && byte < kFirstFixed) {
            in.get();
            const int low = in.get(), high = in.get();
            // Testing the high byte is enough, since input that ended at an earlier byte gives a
            // negative value here too.
            if (high < 0) return endOfFile();
            const long length = low | (high << 8);
            // The length counts the whole function and four bytes are gone: 20 leaves 16 to skip.
            // Skipping by length keeps data bytes from being taken for undo codes.
            if (length > 4) in.skip(length - 4);
        } else if (byte >= kFirstFixed) {
            const BYTE length = kFixedLength[byte - kFirstFixed];
            // Unlike fixed(), this does not give up on an unknown code: it passes that one byte
            // and goes on looking for the end of the group.
            if (length == 0) continue;
            const int kind = in.get();
            if (byte == static_cast<int>(Fixed::Undo) && kind == kUndoBegin) ++depth;
            if (byte == static_cast<int>(Fixed::Undo) && kind == kUndoEnd) --depth;
            // The code and its first data byte have been read already.
            in.skip(length - 2);
        }
    }
    return Flow::Continue;
}

// Takes both kinds of function; f is null for single-byte ones. What can end the step is handled
// here, and changes of format go on to actOnFormat().
Flow Wp6Filter::act(Action action, const Function* f) {
    switch (action) {
        case Action::Ignore:
            return Flow::Continue;
        case Action::Space:
            character(' ');
            return Flow::Continue;
        case Action::HardSpace:
            beginText();
            out.putSpecial(SpecialChar::HardSpace);
            return Flow::Continue;
        case Action::OptionalHyphen:
            beginText();
            out.putSpecial(SpecialChar::OptionalHyphen);
            return Flow::Continue;
        case Action::HardHyphen:
            beginText();
            out.putSpecial(SpecialChar::HardHyphen);
            return Flow::Continue;
        case Action::ParagraphEnd:
            return saved.lineEndsIgnored ? Flow::Continue : paragraphEnd();
        case Action::PageEnd:
            // While line ends are ignored, a page end that comes as a variable-length function is
            // dropped. The single-byte form still goes to pageEnd(), which then sends the page
            // break without ending a paragraph.
            if (f && saved.lineEndsIgnored) return Flow::Continue;
            return pageEnd();
        case Action::TableCell:
            return tableCell(f);
        case Action::TableRow:
            return tableRow(f, false);
        case Action::TableRowPageEnd:
            return tableRow(f, true);
        case Action::TableEnd:
            return tableEnd();
        case Action::IgnoreLineEnds:
            // The flag is set before the paragraph ends, so that it is part of the saved state if
            // the reader stops at that break. paragraphEnd() does not test it, so this one break
            // still goes out.
            saved.lineEndsIgnored = true;
            return paragraphEnd();
        case Action::HonourLineEnds:
            saved.lineEndsIgnored = false;
            return Flow::Continue;
        default:
            // Format actions read their operands from f, so without a function there is nothing to
            // do.
            return f ? actOnFormat(action, *f) : Flow::Continue;
    }
}

// Functions that change the format and never stop the step.
Flow Wp6Filter::actOnFormat(Action action, const Function& f) {
    const Record& d = f.data;
    switch (action) {
        case Action::TopMargin:
            saved.topMargin = wordperfect::toTwips(d.u16(0));
            break;
        case Action::PageWidth:
            saved.pageWidth = wordperfect::toTwips(d.u16(5));
            sendMargins();
            break;
        case Action::LeftMargin:
            leftMargin(wordperfect::toTwips(d.u16(0)));
            break;
        case Action::RightMargin:
            saved.rightMargin = wordperfect::toTwips(d.u16(0));
            // The right margin is carried by the indents, which are left as they are inside a
            // table.
            if (!inTable()) sendIndents();
            break;
        case Action::LineHeight:
            saved.lineHeight = static_cast<WORD>(wordperfect::toTwips(d.u16(0)));
            // A height of 0 stands for automatic spacing: kind 2 with the usual 240. Any other
            // height gives kind 3.
            saved.spacingKind = saved.lineHeight == 0 ? 2 : 3;
            if (saved.lineHeight == 0) saved.lineHeight = 240;
            sendSpacing();
            break;
        case Action::SpacingFactor:
            // Byte 0 is passed over; 0x80 in byte 1 and 0x01 in byte 2 give 0x0180.
            saved.spacingFactor = static_cast<WORD>(d.u8(1) | (d.u8(2) << 8));
            saved.spacingKind = saved.lineHeight == 240 ? 2 : 3;
            sendSpacing();
            break;
        case Action::TabSet:
            // The place and size are saved, not the stops, so that announceState() can rebuild
            // them in a later step.
            saved.tabSetPosition = f.dataPosition;
            saved.tabSetSize = static_cast<WORD>(d.size());
            parseTabSet(d);
            sendTabs();
            break;
        case Action::Justification: {
            constexpr BYTE kAligns[] = {1, 4, 3, 2, 4};
            const BYTE j = d.u8(0);
            // The file's order differs from that of ParaAlign: 2 becomes 3 (centre) and 3 becomes
            // 2 (right). Values above 4 give 1.
            saved.align = j < std::size(kAligns) ? kAligns[j] : 1;
            out.putAlign(static_cast<ParaAlign>(saved.align));
            break;
        }
        case Action::SpaceAfter: {
            const DWORD lines = d.u32(0);  // 16.16 fixed point
            // At 240 twips a line, lines * 240 / 65536 reduces to lines * 15 / 4096. Two lines,
            // 0x20000, give 480. The line itself takes 240 of that, leaving 240 of space after;
            // one line leaves none.
            const LONG t = static_cast<LONG>((static_cast<DWORD>(lines * 15u) / 4096u) & 0xFFFFF);
            saved.spaceAfter = t > 240 ? t - 240 : 0;
            sendSpacing();
            break;
        }
        case Action::FirstLineIndent:
            // Read as signed, so a negative first line, a hanging indent, keeps its sign.
            saved.firstLineIndent = wordperfect::toTwips(d.s16(0));
            sendIndents();
            break;
        case Action::LeftIndent:
            saved.leftIndent = wordperfect::toTwips(d.s16(0));
            sendIndents();
            if (tabsRelative_ && saved.tabOrigin != 0) sendTabs();
            break;
        case Action::RightIndent:
            saved.rightIndent = wordperfect::toTwips(d.s16(0));
            sendIndents();
            break;
        case Action::DecimalChar:
            saved.decimalChar = d.u16(0);
            for (TabStop& t : tabs_) {
                // Other kinds of stop have no alignment character and stay as they are; the
                // changed list then goes out whole.
                if (t.type == TabType::Character) t.alignChar = saved.decimalChar;
            }
            sendTabs();
            break;
        case Action::Leader:
            saved.leaderChar = d.u16(0);
            for (TabStop& t : tabs_) {
                // A space means no leader, so stops without one do not gain one.
                if (t.leaderChar != ' ') t.leaderChar = saved.leaderChar;
            }
            sendTabs();
            break;
        case Action::UnderlineMode:
            wordperfect::setUnderlineSpaces(out, saved.chars, d.u8(0) != 0);
            break;
        case Action::HorizontalPosition:
            goTo(f, false);
            break;
        case Action::VerticalPosition:
            goTo(f, true);
            break;
        case Action::Font:
            font(f, false);
            break;
        case Action::FontSize:
            font(f, true);
            break;
        case Action::TableDefinition:
            tableDefinition(f);
            break;
        case Action::TableBegin:
            tableBegin();
            break;
        case Action::ColumnDefinition:
            columnDefinition(f);
            break;
        case Action::HiddenOn:
        case Action::HiddenOff:
            saved.hidden = action == Action::HiddenOn;
            break;
        case Action::Box:
            // Waiting tabs must go out ahead of the box, or it would stand too far left.
            beginText();
            graphicsBox(f);
            // Reading the box's contents may move the stream, so reading resumes at the end of the
            // function.
            in.seek(f.end);
            break;
        case Action::Line:
            line(f);
            break;
        case Action::MarginRelease:
            marginRelease();
            break;
        case Action::OtherTab:
            beginText();
            out.putSpecial(SpecialChar::OtherTab);
            break;
        case Action::Tab:
            tab();
            break;
        case Action::Indent:
        case Action::LeftRightIndent:
            indent(action == Action::LeftRightIndent);
            break;
        case Action::Centre:
            out.putAlign(ParaAlign::Centre);
            // saved.align is not touched. The 3 tells paragraphStart() that the alignment sent
            // holds for this paragraph only; flush right does the same with 2.
            saved.alignSent = 3;
            break;
        case Action::FlushRight:
            out.putAlign(ParaAlign::Right);
            saved.alignSent = 2;
            break;
        default:
            break;
    }
    return Flow::Continue;
}

// Tabs met before the first text of a paragraph go out with it.
void Wp6Filter::beginText() {
    // Called before each piece of visible output, so it must cost nothing once text has started.
    if (paragraph_.textStarted) return;
    paragraph_.textStarted = true;
    for (; paragraph_.pendingTabs > 0; --paragraph_.pendingTabs) out.putSpecial(SpecialChar::Tab);
}

void Wp6Filter::character(WORD ch) {
    beginText();
    if (saved.hidden) {
        // Hidden text is still sent, marked as such, and not dropped.
        out.putCharX(ch, kHiddenFlags);
    } else {
        out.putChar(ch);
    }
}

// A character that has no ANSI form is drawn from the font of its character set.
void Wp6Filter::extendedCharacter(unsigned number, unsigned set) {
    if (const BYTE ansi = ansiOf(set, number); ansi != 0) {
        character(ansi);
        return;
    }
    // The character is drawn at number + 33. For most sets, numbers from 94 up move one further:
    // 93 is drawn at 126 and 94 at 128, so 127 is not used. In set 1 the shift applies from the
    // start, and 221 lands on 255, the last place in a font.
    constexpr unsigned kLastShared = 221, kLastCyrillic = 207, kFirstShifted = 94;
    if (set == 1) {
        if (number > kLastShared) set = 15;
        number += number > kLastShared ? 34 : 1;
    } else if (set >= 5 && set <= 7) {
        if (number > kLastShared) {
            set += 11;
            number += 34;
        } else if (number >= kFirstShifted) {
            ++number;
        }
    } else if (set == 10) {
        if (number > kLastCyrillic) {
            set = 19;
            number += 48;
        } else if (number >= kFirstShifted) {
            ++number;
        }
    } else if (set == 2 || set == 8 || set == 9 || set == 13 || set == 14) {
        if (number >= kFirstShifted) ++number;
    }
    const char* face = setFontName(set);
    // Sets 0 and 12 have a font name but send nothing, as do sets beyond the table.
    if (set == 0 || set == 12 || !face) return;
    const unsigned glyph = number + 33;
    if (glyph > 0xFF) {  // beyond any font's 256 characters
        beginText();
        out.putSpecial(SpecialChar::NoGlyph);
        return;
    }
    out.putFontByName(0x1000, face);
    character(static_cast<WORD>(glyph));
    // saved.chars.fontId was not changed for the symbol, so it brings back the font of the text
    // around it.
    out.putFontById(saved.chars.fontId);
}

void Wp6Filter::attribute(BYTE code, bool on) {
    if (code & kAttributeIgnored) return;
    wordperfect::switchAttribute(out, saved.chars, code & kAttributeMask, on, wordperfect::SizeRule::FirstWins);
}

// Serves two functions: the font code sets typeface and style but leaves the size alone, and the
// size code does the reverse.
void Wp6Filter::font(const Function& f, bool sizeOnly) {
    const Record& d = f.data;
    WORD id = d.u16(4), style = 0;
    // The packet named by the first prefix id takes precedence over the id in the data. The
    // pointer is null when there is no prefix id or no such packet.
    const Packet* descriptor = f.prefixCount() > 0 ? packet(f.prefix(0)) : nullptr;
    if (descriptor) {
        id = descriptor->number;
        style = descriptor->extra;
    } else {
        // An id from the data is not checked against the font list before this, hence the bounds
        // test; an unknown font gets style 0.
        style = id < fontStyles_.size() ? fontStyles_[id] : 0;
    }
    if (!sizeOnly) {
        if (id != saved.chars.fontId) {
            saved.chars.fontId = id;
            out.putFontById(id);
        }
        wordperfect::applyFontStyle(out, saved.chars, style);
    }
    // Rounds up to whole half points: 600 units give 24 and 601 give 25.
    const auto halfPoints = [](WORD units) { return static_cast<WORD>((units + 24) / 25); };
    WORD size = halfPoints(d.u16(6));
    // The size at 6 is preferred and the one at 0 stands in when it comes to less than 2; if the
    // result is still 2 or less, the default applies.
    if (size < 2) size = halfPoints(d.u16(0));
    if (size <= 2) size = wordperfect::kDefaultSize;
    if (sizeOnly && size != saved.chars.fontSize) {
        saved.chars.fontSize = size;
        out.putHeight(saved.chars.height());
    }
}

Flow Wp6Filter::endOfFile() {
    // Stop is returned whatever putBreak() says, since there is nothing left to read. Functions
    // cut short by the end of the file also end up here.
    out.putBreak(BreakType::EndOfFile);
    return Flow::Stop;
}

// A break at which a reader may stop: the saved position is the byte after the function.
Flow Wp6Filter::stoppingBreak(BreakType type) {
    // Stored before the break is sent, so the position is right if the reader stops there.
    saved.position = in.tell();
    return out.putBreak(type);
}

Flow Wp6Filter::paragraphEnd() {
    // A paragraph that holds nothing but tabs still has to send them before it ends.
    beginText();
    // On Stop, paragraphStart() is left out, because the next read() sets up its paragraph from
    // the saved state.
    if (stoppingBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
    paragraphStart();
    return Flow::Continue;
}

Flow Wp6Filter::pageEnd() {
    // With line ends ignored, the page break goes out inside the running paragraph and the reader
    // gets no chance to stop here.
    if (!saved.lineEndsIgnored) {
        saved.pending |= kPendingPageBreak;  // for a step that starts after the break
        if (paragraphEnd() == Flow::Stop) return Flow::Stop;
        // Reading went on, so the page break is sent just below; a flag left set would make a
        // later step send it again.
        saved.pending &= static_cast<BYTE>(~kPendingPageBreak);
    }
    out.putSpecial(SpecialChar::HardPageBreak, 2);
    paragraphStart();
    return Flow::Continue;
}

// Returns the output to the saved format after codes that held for one paragraph. read() does the
// same work itself when a step begins.
void Wp6Filter::paragraphStart() {
    paragraph_.textStarted = false;
    paragraph_.pendingTabs = 0;
    // The indents go first, because the tab position below is taken from firstLine.
    if (paragraph_.indentsChanged) sendIndents();
    // After a centred paragraph alignSent is 3, so the saved alignment is sent once and the value
    // returns to 1; ordinary paragraphs send nothing.
    if (saved.alignSent != 1) {
        saved.alignSent = 1;
        out.putAlign(static_cast<ParaAlign>(saved.align));
    }
    paragraph_.tabPosition = paragraph_.firstLine;
}

}  // namespace vistrel::wp6

// The export macros stand outside the namespace and so take the full name of the class.
VISTREL_FILTER(vistrel::wp6::Wp6Filter)
VISTREL_ROW_INFORMATION_EXPORT(vistrel::wp6::Wp6Filter)
