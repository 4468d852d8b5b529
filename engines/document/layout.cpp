/*
 * Turns one chunk of document bytes into measured lines: their byte ranges, runs placed at tab
 * stops, widths, heights and places between the margins. The walk reads a paragraph's leading
 * tokens into the text state, measures items until a break or an overflow ends the line, then
 * applies spacing and alignment. A table row takes another path: its cells are laid out by a
 * narrower copy of the same walk, and the whole row becomes one line. The text state is handed on
 * by reference from line to line, so lines have to be built in order from the chunk's start.
 */
#include "engines/document/layout.h"

#include <algorithm>
#include <cstdint>

#include "engines/document/highlights.h"

namespace vistrel::doc {

// special() adds up the widths of these characters, so the line reserves the placeholder's room,
// not that of the real value. Other codes give an empty string rather than null, as the caller
// loops over the result unchecked.
const char* placeholderOf(SpecialChar c) {
    switch (c) {
        case SpecialChar::PageNumber:
            return "<PageNum>";
        case SpecialChar::Date:
            return "<Date>";
        case SpecialChar::Time:
            return "<Time>";
        default:
            return "";
    }
}

namespace {

// tab() casts stop types 2, 3 and 4 straight to Right, Centre and Character, so the order here
// must keep those values. None means that the line has had no tab yet.
enum class TabKind { None, Left, Right, Centre, Character };

// What hidden text leaves out: everything that takes room in a line.
bool hideable(const Item& it) {
    if (it.kind == Item::Kind::Char) return true;
    switch (static_cast<Token>(it.ch)) {
        case Token::Special:
        case Token::FlaggedChar:
        case Token::Graphic:
            return true;
        default:
            return false;
    }
}

constexpr BYTE kBreakNone = 0;

// The state of one line while its items are measured.
class LineBuilder {
public:
    // Holds the chunk, the parameters and the state by reference, so all three must outlive it. It
    // serves for one line: build() moves the line out at the end.
    LineBuilder(const ChunkBytes& chunk, const LayoutParams& params, TextState& state, std::size_t at)
        : chunk_(chunk), p_(params), state_(state), at_(at) {}

    // Lays out the line; the state becomes the next line's. lastBreak is the break type that ended it, if any.
    Line build(BYTE& lastBreak);

private:
    // A place the line can be cut back to, with everything measured up to it. Items read after it
    // are read again by the next line, so the font and tag of that moment are kept too.
    struct Mark {
        bool set = false;
        std::size_t after = 0;  // where the next line starts
        int width = 0;
        int ascent = 0;
        int descent = 0;
        RunFont font;
        DWORD tag = kNoTag;
        std::size_t runCount = 0;
    };

    // Go: the item is dealt with and the walk moves past it. End: endLine() has already closed the
    // line. Wrap: the item did not fit and build() must cut the line back to a mark.
    enum class Step { Go, End, Wrap };

    int T() const { return std::max(1, p_.twipsPerUnit); }
    const FontMetrics& metrics() { return p_.fonts->metrics(font_, p_.device); }
    void useFont(bool raise);
    void mark(Mark& m, std::size_t after) { m = {true, after, x_, ascent_, descent_, font_, tag_, line_.runs.size()}; }
    Step item(const Item& item);
    Step character(BYTE c, bool emergencyAllowed);
    Step blank(const Item& item);
    Step special(const Item& item);
    Step breakToken(const Item& item);
    Step graphic(const Item& item);
    Step overflow(bool emergencyAllowed);
    void tab(const Item& item);
    void closeRun(std::size_t end);
    void placeRun(Run& run, int target);
    void endLine(std::size_t next);
    void wrap(const Mark& at);

    const ChunkBytes& chunk_;
    const LayoutParams& p_;
    TextState& state_;
    std::size_t at_;
    Line line_;
    RunFont font_;
    DWORD tag_ = kNoTag;
    int x_ = 0;
    int available_ = 0;
    int startPos_ = 0;
    int ascent_ = 0;
    int descent_ = 0;
    TabKind tabKind_ = TabKind::None;
    int tabX_ = 0;
    int target_ = 0;
    std::size_t stopIndex_ = 0;
    BYTE alignChar_ = 0;
    int alignX_ = -1;
    bool blankRun_ = false;
    Mark break_;
    Mark emergency_;
    int emergencyCount_ = 0;
    BYTE lastBreak_ = kBreakNone;
    bool paragraphEnds_ = false;
    HighlightWalk marks_;
    bool hidden_ = false;
};

// Only height and font tokens pass true; a change of attributes leaves the line's height alone.
// The height grows at the token itself, whether or not text in the new font follows on this line.
void LineBuilder::useFont(bool raise) {
    const FontMetrics& m = metrics();
    if (raise) {
        ascent_ = std::max(ascent_, m.ascent);
        descent_ = std::max(descent_, m.descent());
    }
}

Line LineBuilder::build(BYTE& lastBreak) {
    line_.state = state_;
    line_.start = at_;
    line_.flags = state_.firstLine ? kFirstLine : 0;
    font_ = state_.font;
    tag_ = state_.tag;
    const ParaState& para = state_.para;
    const LONG indent = state_.firstLine ? para.firstIndent : para.leftIndent;
    startPos_ = static_cast<int>(indent / T());
    // Indents come from the file: their sum is worked wide and kept to a size any page could have.
    constexpr std::int64_t kMostUnits = std::int64_t{1} << 24;
    // Widths are measured from the line's own start, so both indents come off the room. With 15
    // twips to a unit, a right limit of 640, no left margin, a right indent of 720 and a first
    // indent of 1440, (720 + 1440) / 15 = 144 leaves 496 units.
    const std::int64_t indents = (std::int64_t{para.rightIndent} + indent) / T();
    available_ = p_.rightLimit - static_cast<int>(std::clamp(indents, -kMostUnits, kMostUnits)) - p_.leftMargin;
    const FontMetrics& m = metrics();
    ascent_ = m.ascent;
    descent_ = m.descent();
    // closeRun() and wrap() work on the last run, so the list must never be empty. Run places
    // count from the line's start, hence 0 here.
    line_.runs.push_back({at_, at_, 0, 0});
    if (p_.highlights) marks_.start(p_.highlights, highlightKey(p_.chunk, at_));

    for (;;) {
        const Item it = chunk_.at(at_);
        if (marks_.active()) {
            // Stepped before the item is measured, so that hidden text takes effect from its very
            // first item. An icon takes a square of room in front of the item, even when the item
            // itself is hidden.
            const unsigned crossed = marks_.step(highlightKey(p_.chunk, it.offset));
            if (crossed & kCrossedHidden) hidden_ = marks_.hidden;
            if (crossed & kIconHere) {
                const int width = p_.iconTwips / T();
                x_ += width;
                ascent_ = std::max(ascent_, width);
            }
        }
        const Step step = item(it);
        if (step == Step::End) break;
        if (step == Step::Wrap) {
            // Wrap is returned only when one of the two marks is set. A blank or tab is preferred
            // to an emergency point.
            wrap(break_.set ? break_ : emergency_);
            break;
        }
        at_ = it.offset + it.size;
        // Emergency points: after the third item a line without a break opportunity may break after any item.
        if (!break_.set && x_ != 0) {
            // With "abcde" and no blank, a and b only count, c and d each move the point behind
            // themselves, and if e overflows the line ends after d. The counting stops once a real
            // break opportunity is known.
            if (emergencyCount_ < 2) {
                ++emergencyCount_;
            } else {
                mark(emergency_, at_);
            }
        }
    }
    lastBreak = lastBreak_;
    return std::move(line_);
}

LineBuilder::Step LineBuilder::item(const Item& it) {
    if (it.kind == Item::Kind::End) {
        paragraphEnds_ = true;
        endLine(it.offset);
        return Step::End;
    }
    // Special covers tabs, hard line breaks and hard page breaks, so none of these acts inside
    // hidden text. Break tokens and font changes are not hideable and still do.
    if (hidden_ && hideable(it)) return Step::Go;
    if (it.kind == Item::Kind::Char) {
        if (it.ch == 0) return Step::Go;
        return it.ch == ' ' ? blank(it) : character(it.ch, true);
    }
    const BYTE flags = chunk_.byte(it.offset + 2);
    switch (static_cast<Token>(it.ch)) {
        case Token::CharAttr:
        case Token::CharHeight:
        case Token::Font: {
            const bool sizeChange = it.ch != static_cast<BYTE>(Token::CharAttr);
            applyCharToken(chunk_, it, font_, *p_.fontTable, p_.draft);
            useFont(sizeChange);
            return Step::Go;
        }
        case Token::Special:
            return (flags & kCharInvisible) ? Step::Go : special(it);
        case Token::FlaggedChar: {
            if (flags & kCharInvisible) return Step::Go;
            const BYTE c = chunk_.byte(it.offset + 3);
            return c == ' ' ? blank(it) : character(c, false);
        }
        case Token::Break:
            return breakToken(it);
        case Token::TagBegin:
            tag_ = chunk_.field<DWORD>(it.offset + 2);
            return Step::Go;
        case Token::TagEnd:
            tag_ = kNoTag;
            return Step::Go;
        case Token::TableBegin:
            paragraphEnds_ = true;
            // The token is left unread, so the next line starts at it. If this line started there
            // too it comes out empty, and nextLine() then applies the token and steps over it.
            endLine(it.offset);
            return Step::End;
        case Token::Graphic:
            return graphic(it);
        default:
            return Step::Go;
    }
}

LineBuilder::Step LineBuilder::character(BYTE c, bool emergencyAllowed) {
    // Only the first align character after the tab counts, and its place is taken before its width
    // is added, so its left edge is what lands on the stop.
    if (tabKind_ == TabKind::Character && c == alignChar_ && alignX_ < 0) alignX_ = x_;
    x_ += metrics().width(c);
    blankRun_ = false;
    return x_ <= available_ ? Step::Go : overflow(emergencyAllowed);
}

// A flagged character, hard space, hard hyphen or placeholder passes false: it may go to the next
// line only from a blank or tab, never from an emergency point.
LineBuilder::Step LineBuilder::overflow(bool emergencyAllowed) {
    if (break_.set) return Step::Wrap;
    if (emergencyAllowed && emergency_.set) return Step::Wrap;
    return Step::Go;  // nothing to break at: the line overflows
}

LineBuilder::Step LineBuilder::blank(const Item& it) {
    if (!blankRun_) {
        // The mark is made at the first blank of a run, so its width leaves the blanks out, while
        // its end moves on past each further blank. A wrapped line thus ends before its blanks in
        // width but after them in bytes, and the next line starts with text. Blanks never cause a
        // wrap themselves.
        mark(break_, it.offset);
        blankRun_ = true;
    }
    x_ += metrics().width(' ');
    break_.after = it.offset + it.size;
    return Step::Go;
}

LineBuilder::Step LineBuilder::special(const Item& it) {
    const auto code = static_cast<SpecialChar>(chunk_.byte(it.offset + 3));
    switch (code) {
        case SpecialChar::Tab:
            // Marked before tab() moves anything: a wrap here leaves the tab's bytes on this line
            // but not its width.
            mark(break_, it.offset + it.size);
            blankRun_ = false;
            tab(it);
            return Step::Go;
        case SpecialChar::HardPageBreak:
            line_.flags |= kBreakFollows;
            // Reported as a break type so that cell() and row() stop at a page break inside a
            // table.
            lastBreak_ = static_cast<BYTE>(BreakType::EndOfFile);
            paragraphEnds_ = true;
            endLine(it.offset + it.size);
            return Step::End;
        case SpecialChar::HardLineBreak:
            // The paragraph goes on: the next line takes the left indent, not the first-line one,
            // and this one gets no space after.
            endLine(it.offset + it.size);
            return Step::End;
        case SpecialChar::HardSpace:
        case SpecialChar::HardHyphen:
            x_ += metrics().width(code == SpecialChar::HardSpace ? ' ' : '-');
            blankRun_ = false;
            return x_ <= available_ ? Step::Go : overflow(false);
        case SpecialChar::PageNumber:
        case SpecialChar::Date:
        case SpecialChar::Time:
            for (const char* s = placeholderOf(code); *s; ++s) x_ += metrics().width(static_cast<BYTE>(*s));
            blankRun_ = false;
            return x_ <= available_ ? Step::Go : overflow(false);
        default:
            return Step::Go;
    }
}

LineBuilder::Step LineBuilder::breakToken(const Item& it) {
    lastBreak_ = chunk_.byte(it.offset + 2);
    // Inside a cell inTable is off, so this counting is skipped there and cell() and row() keep
    // the place themselves.
    TablePlace& place = state_.table;
    if (place.inTable && lastBreak_ == static_cast<BYTE>(BreakType::TableCell)) {
        place.cell = static_cast<WORD>(place.cell + 1);
    } else if (place.inTable && lastBreak_ == static_cast<BYTE>(BreakType::TableRow)) {
        place.cell = 0;
        place.row = static_cast<WORD>(place.row + 1);
    }
    paragraphEnds_ = true;
    endLine(it.offset + it.size);
    return Step::End;
}

LineBuilder::Step LineBuilder::graphic(const Item& it) {
    const auto box = p_.graphic ? p_.graphic(chunk_.field<DWORD>(it.offset + 2)) : std::nullopt;
    if (!box) return Step::Go;
    x_ += std::max(0, box->width) / T();
    blankRun_ = false;
    if (x_ > available_) {
        // A graphic too wide for an empty line stays on it and overflows. Setting the count to 2
        // lets build() put an emergency point right behind it, so the text that follows can wrap.
        emergencyCount_ = 2;
        if (break_.set || emergency_.set) return Step::Wrap;
    }
    ascent_ = std::max(ascent_, std::max(0, box->height) / T());
    return Step::Go;
}

// Text after a right, centre or character tab is measured as if it began at the tab, then moved
// once its width is known. With the tab at 100, the stop at 300 and text 60 wide, Right puts the
// run at 240 and Centre at 270; an align character 40 into the text gives 260. The run never moves
// left of the tab, and x_ becomes its new end.
void LineBuilder::placeRun(Run& run, int target) {
    switch (tabKind_) {
        case TabKind::Right:
            run.x = std::max(tabX_, target - (x_ - tabX_));
            break;
        case TabKind::Centre:
            run.x = std::max(tabX_, target - (x_ - tabX_) / 2);
            break;
        case TabKind::Character:
            run.x = alignX_ < 0 ? std::max(tabX_, target - (x_ - tabX_)) : std::max(tabX_, target - (alignX_ - tabX_));
            break;
        default:
            return;
    }
    x_ = run.x + (x_ - tabX_);
}

void LineBuilder::closeRun(std::size_t end) {
    Run& run = line_.runs.back();
    run.end = end;
    placeRun(run, target_);
}

void LineBuilder::tab(const Item& it) {
    // Settles the text of the previous tab first, while tabKind_ and target_ still describe it;
    // the search below needs the final x_.
    closeRun(it.offset + it.size);
    if (tabKind_ == TabKind::None) stopIndex_ = 0;
    // The next stop whose place lies beyond the text so far; past the list, stops follow every 720 twips.
    const ParaState& para = state_.para;
    const int step = std::max(1, static_cast<int>(kDefaultTabTwips / T()));
    const TabStop* stop = nullptr;
    for (; stopIndex_ < kMaxTabStops; ++stopIndex_) {
        const TabStop& s = para.tabs[stopIndex_];
        // Targets count from the line's start, as x_ does, while stops are stored without the
        // indent, so startPos_ comes off. A Default entry lies one step beyond the last target.
        // stopIndex_ is kept between tabs, so a stop already passed is not tried again.
        target_ = s.type == TabType::Default ? target_ + step : static_cast<int>(s.position / T()) - startPos_;
        if (target_ > x_) {
            stop = &s;
            ++stopIndex_;
            break;
        }
    }
    // With a step of 48, a target of 96 and text up to 200, (104 / 48 + 1) * 48 = 144 gives 240,
    // the first multiple beyond the text.
    if (!stop && target_ <= x_) target_ += ((x_ - target_) / step + 1) * step;
    const WORD type = stop ? static_cast<WORD>(stop->type) : 1;
    tabKind_ = type >= 2 && type <= 4 ? static_cast<TabKind>(type) : TabKind::Left;
    if (tabKind_ == TabKind::Character) {
        alignChar_ = static_cast<BYTE>(stop->alignChar);
        alignX_ = -1;
    }
    tabX_ = x_;
    // A left tab can jump at once. The other kinds leave x_ where it is, and placeRun() makes the
    // shift when the run is closed.
    if (tabKind_ == TabKind::Left) x_ = target_;
    const BYTE leader = stop ? static_cast<BYTE>(stop->leaderChar) : 0;
    line_.runs.push_back({it.offset + it.size, it.offset + it.size, tabKind_ == TabKind::Left ? target_ : x_, leader});
    if (tabKind_ == TabKind::Left) tabX_ = x_;
}

void LineBuilder::endLine(std::size_t next) {
    // Trailing blanks do not count in the width, so right-aligned and centred text sits at its
    // visible end. This must come before closeRun(), which places the last run by x_.
    if (blankRun_ && break_.set) x_ = break_.width;
    closeRun(next);
    line_.end = next;
    line_.width = x_;
    line_.height = ascent_ + descent_;
    line_.ascent = ascent_;
    if (paragraphEnds_) line_.flags |= kLastLine;
    state_.font = font_;
    state_.tag = tag_;
    state_.firstLine = paragraphEnds_;
}

// Drops the runs begun after the mark and puts back the measures and state of that point. The next
// line is never a paragraph's first one.
void LineBuilder::wrap(const Mark& m) {
    line_.runs.resize(std::max<std::size_t>(1, m.runCount));
    line_.runs.back().end = m.after;
    line_.end = m.after;
    line_.width = m.width;
    line_.height = m.ascent + m.descent;
    line_.ascent = m.ascent;
    state_.font = m.font;
    state_.tag = m.tag;
    state_.firstLine = false;
}

// The line's place between the margins.
int lineX(const ParaState& para, bool firstLine, int width, const LayoutParams& p) {
    const int T = std::max(1, p.twipsPerUnit);
    const int rightEdge = p.rightLimit - static_cast<int>(para.rightIndent / T);
    const LONG indent = firstLine ? para.firstIndent : para.leftIndent;
    const int start = static_cast<int>(indent / T) + p.leftMargin;
    switch (para.align) {
        case ParaAlign::Right:
            return rightEdge - width;
        case ParaAlign::Centre:
            // With a start of 40, a right edge of 640 and a width of 200, this gives 40 + 400 / 2
            // = 240. A line wider than the room starts left of its indent.
            return start + (rightEdge - width - start) / 2;
        default:
            return start;
    }
}

// Spacing comes from the file: each amount is kept to a height no page reaches, so that the lines of a chunk add
// up within range.
int spacingUnits(LONG twips, int twipsPerUnit) {
    constexpr LONG kMostUnits = LONG{1} << 16;
    return static_cast<int>(std::clamp<LONG>(twips / twipsPerUnit, -kMostUnits, kMostUnits));
}

// Line spacing, space before and after, and the line's place between the margins.
void finishLine(Line& line, const ParaState& para, const LayoutParams& p, bool row) {
    const int T = std::max(1, p.twipsPerUnit);
    const int h = spacingUnits(para.lineSpacing, T);
    // Only a table row is forced to the exact height, even a smaller one. For text, Exactly works
    // like AtLeast and can only make the line taller.
    if (para.spacingKind == static_cast<WORD>(LineSpacing::Exactly) && row) {
        line.height = h;
    } else if (para.spacingKind == static_cast<WORD>(LineSpacing::AtLeast) ||
               para.spacingKind == static_cast<WORD>(LineSpacing::Exactly)) {
        if (h > line.height) {
            // The added height goes above the text: a line of 20 with ascent 16 raised to 30 gets
            // ascent 26, so the 4 units below stay.
            if (!row) line.ascent = h - (line.height - line.ascent);
            line.height = h;
        }
    }
    if (line.flags & kFirstLine) {
        line.height += spacingUnits(para.spaceBefore, T);
        // The space before lies above the text, so the ascent grows with the height; the space
        // after is added to the height alone.
        line.ascent += spacingUnits(para.spaceBefore, T);
    }
    if (line.flags & kLastLine) line.height += spacingUnits(para.spaceAfter, T);
    line.x = lineX(para, line.flags & kFirstLine, line.width, p);
}

// A table row is placed as a paragraph of its own: its left offset the first-line indent, its height the line
// spacing.
ParaState rowParagraph(const RowFormat& row) {
    ParaState para;
    para.firstIndent = std::max<LONG>(0, row.left);
    para.align = row.align == ParaAlign::Right || row.align == ParaAlign::Centre ? row.align : ParaAlign::Left;
    para.spacingKind = row.heightKind;
    para.lineSpacing = row.height;
    return para;
}

// Where a position token places the line of its paragraph: a vertical position from the page's top (kind bit
// 0x02) or from the current place (0x04). A position without either, such as a horizontal one, leaves the
// line where an earlier token put it.
struct Placement {
    WORD flags = 0;
    int y = 0;
};

void takePosition(const ChunkBytes& chunk, const Item& it, int T, Placement& placed) {
    const Position p = chunk.field<Position>(it.offset + 2);
    const WORD kind = static_cast<WORD>(p.kind);
    // The page position wins when both bits are set.
    const WORD flags = (kind & 0x02) ? kPlacedOnPage : (kind & 0x04) ? kPlacedFromHere : 0;
    if (!flags) return;
    placed.flags = flags;
    // The low word of the twips, as the place is kept: a page is far shorter than 65535 twips.
    placed.y = static_cast<WORD>(p.vertical) / std::max(1, T);
}

class ChunkLayoutBuilder {
public:
    ChunkLayoutBuilder(const ChunkBytes& chunk, const LayoutParams& params) : chunk_(chunk), p_(params) {}

    // The paragraph's leading tokens; false at the end of the chunk.
    bool readParagraphStart(std::size_t& at, TextState& state, Placement& placed) const;
    // One line (or table row) from at; false when the chunk has ended.
    bool nextLine(std::size_t& at, TextState& state, std::vector<Line>& lines, BYTE& lastBreak) const;
    Line row(std::size_t& at, TextState& state) const;

private:
    Cell cell(std::size_t& at, TextState& state, const std::optional<RowFormat>& format, BYTE& lastBreak) const;

    const ChunkBytes& chunk_;
    const LayoutParams& p_;
};

// Moves at and the state forward even when it returns false, so attributes read at the chunk's end
// are kept for whatever follows. It stops in front of the first item that belongs to the line
// itself.
bool ChunkLayoutBuilder::readParagraphStart(std::size_t& at, TextState& state, Placement& placed) const {
    for (;;) {
        const Item it = chunk_.at(at);
        if (it.kind == Item::Kind::End) return false;
        if (it.kind == Item::Kind::Char) {
            if (it.ch != 0) return true;
            at += it.size;
            continue;
        }
        switch (static_cast<Token>(it.ch)) {
            case Token::Special:
            case Token::Break:
            case Token::FlaggedChar:
            case Token::Graphic:
            case Token::DrawLine:
                return true;
            default:
                break;
        }
        if (it.size == 1) return true;  // an unknown code: its code byte is text
        if (static_cast<Token>(it.ch) == Token::GotoPosition) takePosition(chunk_, it, p_.twipsPerUnit, placed);
        // The token is tried as a character token first and goes to the paragraph reader only if
        // that one did not take it.
        if (!applyCharToken(chunk_, it, state.font, *p_.fontTable, p_.draft))
            applyParaToken(chunk_, it, state, p_.draft);
        at += it.size;
    }
}

bool ChunkLayoutBuilder::nextLine(std::size_t& at, TextState& state, std::vector<Line>& lines, BYTE& lastBreak) const {
    lastBreak = kBreakNone;
    Placement placed;
    if (state.firstLine && !readParagraphStart(at, state, placed)) return false;
    if (chunk_.at(at).kind == Item::Kind::End) return false;
    // Without row formats a table is read as plain text. cell() relies on this to keep the calls
    // between nextLine(), row() and cell() one level deep.
    if (state.table.inTable && !p_.rowFormat) state.table.inTable = false;
    Line line;
    if (state.table.inTable) {
        line = row(at, state);
    } else {
        LineBuilder builder(chunk_, p_, state, at);
        line = builder.build(lastBreak);
        finishLine(line, line.state.para, p_, false);
    }
    if (line.end <= line.start) {
        // Nothing could be taken: step over the item so that the chunk is always read to its end.
        const Item it = chunk_.at(at);
        // The skipped token still has to change the state. True is returned although no line was
        // added; firstLine makes the next call read leading tokens again.
        if (!applyCharToken(chunk_, it, state.font, *p_.fontTable, p_.draft))
            applyParaToken(chunk_, it, state, p_.draft);
        at = it.offset + it.size;
        state.firstLine = true;
        return true;
    }
    line.flags |= placed.flags;
    line.y = placed.y;
    at = line.end;
    lines.push_back(std::move(line));
    return true;
}

Cell ChunkLayoutBuilder::cell(std::size_t& at, TextState& state, const std::optional<RowFormat>& format,
                              BYTE& lastBreak) const {
    const int T = std::max(1, p_.twipsPerUnit);
    // Without a format, cells are 1440 twips wide side by side: cell 2 runs from 2880 to 4320.
    const auto [left, right] =
        format ? format->edges(state.table.cell)
               : std::pair<LONG, LONG>{LONG{state.table.cell} * 1440, LONG{state.table.cell} * 1440 + 1440};
    const LONG gap = format ? format->gap : 108;
    Cell c;
    c.left = static_cast<int>(left / T);
    c.right = static_cast<int>(right / T);
    if (format && state.table.cell < format->cells.size()) {
        c.info = format->cells[state.table.cell];
        c.shading = c.info.shading;
    }
    LayoutParams inner = p_;
    inner.leftMargin = static_cast<int>((left + gap) / T);
    // Keeps at least one unit of room when the gaps eat up a narrow cell.
    inner.rightLimit = std::max(inner.leftMargin + 1, static_cast<int>((right - gap) / T));
    inner.rowFormat = nullptr;  // a table inside a cell is laid out as its text
    const DWORD table = state.table.table;
    const WORD row = state.table.row;
    state.table.inTable = false;
    const ChunkLayoutBuilder inside(chunk_, inner);
    for (;;) {
        const std::size_t before = at;
        const bool more = inside.nextLine(at, state, c.lines, lastBreak);
        if (!more || lastBreak == static_cast<BYTE>(BreakType::TableRow) ||
            lastBreak == static_cast<BYTE>(BreakType::EndOfFile)) {
            break;
        }
        if (lastBreak == static_cast<BYTE>(BreakType::TableCell)) {
            // A cell merged with the next goes on in the same place.
            const std::size_t index = state.table.cell;
            if (!format || index >= format->cells.size() || !(format->cells[index].merge & kMergedWithNext)) break;
            // With cell 0 merged with cell 1, the first break only moves the index to 1 and the
            // text goes on in the same Cell; the next break ends it, and row() moves on to 2.
            state.table.cell = static_cast<WORD>(index + 1);
        }
        if (at == before) break;
    }
    // The cell walk counts cells on breaks; keep the table place outside the cell's own reading.
    state.table.inTable = true;
    // Tokens read inside the cell may have changed the table place, so the row's own is put back.
    state.table.table = table;
    if (lastBreak == static_cast<BYTE>(BreakType::TableRow)) {
        state.table.row = static_cast<WORD>(row + 1);
        state.table.cell = 0;
    } else {
        state.table.row = row;
    }
    for (const Line& l : c.lines) c.height += l.height;
    return c;
}

Line ChunkLayoutBuilder::row(std::size_t& at, TextState& state) const {
    const int T = std::max(1, p_.twipsPerUnit);
    Line line;
    line.state = state;
    line.start = at;
    line.flags = kFirstLine | kLastLine | kTableRow;
    const DWORD table = state.table.table;
    const WORD rowIndex = state.table.row;
    // The previous row first: the row lookup goes on from where it last stopped.
    if (rowIndex > 0) line.previousRow = p_.rowFormat(table, rowIndex - 1u);
    line.row = p_.rowFormat(table, rowIndex);
    // A row has as many cells as its text; the count is bounded by the chunk, which each cell reads on through.
    for (;;) {
        BYTE lastBreak = kBreakNone;
        const std::size_t cellStart = at;
        Cell c = cell(at, state, line.row, lastBreak);
        // The stretch that ends in the row break gets a run but no cell, and its height is not
        // counted: two cell breaks and a row break give two cells and three runs.
        line.runs.push_back({cellStart, at, c.left, 0});
        if (lastBreak == static_cast<BYTE>(BreakType::TableRow)) break;
        line.height = std::max(line.height, c.height);
        line.cells.push_back(std::move(c));
        if (lastBreak != static_cast<BYTE>(BreakType::TableCell) || at == cellStart) {
            // The data ended, a page broke or the chunk ended inside the row: the row's line ends here.
            line.flags |= kBreakFollows;
            break;
        }
        // Reached only after a cell break. When a row is cut short, the row and cell numbers stay,
        // so the next call goes on in the same cell.
        state.table.cell = static_cast<WORD>(state.table.cell + 1);
    }
    line.end = at;
    // Neighbouring rows share one border, and the wider of the two takes the room: 30 and 15 twips
    // at 15 to a unit give 2 units. The lower border is added below only for the last row, as
    // otherwise the next row counts it.
    const WORD above = std::max(line.previousRow ? line.previousRow->widestBorder(false) : WORD{0},
                                line.row ? line.row->widestBorder(true) : WORD{0});
    line.ascent = above / T;
    line.height += line.ascent;
    if (line.row && line.row->lastRow) line.height += line.row->widestBorder(false) / T;
    line.width = line.cells.empty() ? 0 : line.cells.back().right;
    finishLine(line, line.row ? rowParagraph(*line.row) : ParaState{}, p_, true);
    if (line.previousRow) line.previousRowX = rowLineX(*line.previousRow, p_);
    // What follows the row has its leading tokens read as a new paragraph.
    state.firstLine = true;
    return line;
}

}  // namespace

// True is passed for the first line because rowParagraph() keeps the row's left offset in the
// first-line indent.
int rowLineX(const RowFormat& row, const LayoutParams& params) {
    const int T = std::max(1, params.twipsPerUnit);
    const LONG width = row.cells.empty() ? 0 : row.edges(row.cells.size() - 1).second;
    return lineX(rowParagraph(row), true, static_cast<int>(width / T), params);
}

// The font table and metrics in params are used without a null check. The end state carries an
// unfinished paragraph or table row over to the text that follows.
ChunkLayout layOutChunk(const ChunkBytes& chunk, const TextState& start, const LayoutParams& params) {
    ChunkLayout layout;
    TextState state = start;
    ChunkLayoutBuilder builder(chunk, params);
    std::size_t at = 0;
    BYTE lastBreak = kBreakNone;
    // Every call moves on by at least one item, so the walk ends within the chunk's bytes.
    while (at < chunk.size() && builder.nextLine(at, state, layout.lines, lastBreak)) {
    }
    layout.endState = state;
    const int T = std::max(1, params.twipsPerUnit);
    for (const Line& line : layout.lines) {
        layout.height += line.height;
        const LONG rightIndent = (line.flags & kTableRow) ? 0 : line.state.para.rightIndent;
        const int rightEdge = params.rightLimit - static_cast<int>(rightIndent / T);
        // At least a quarter more than the right edge, 800 for an edge of 640, or the end of the
        // longest line if that reaches further.
        layout.widest = std::max({layout.widest, rightEdge * 5 / 4, line.x + line.width});
    }
    return layout;
}

}  // namespace vistrel::doc
