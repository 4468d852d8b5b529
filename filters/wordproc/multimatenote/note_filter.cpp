// RF67MMFN reads MultiMate note files: a directory of 14-byte entries, then a data area with a format line that
// all notes share and up to 250 numbered notes. Every character of a note is stored with an attribute byte that
// underlines it or makes it a line-drawing code. The notes are shown one after the other in the order of their
// numbers, with one text column, a cell of 144 twips and "." as the decimal character.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/multimate_reader.h"

namespace vistrel {
namespace {

using frame::Flow;
using namespace multimate;

// Column positions in a format line become twips through this factor: a right edge in column 65
// gives 65 * 144 = 9360 twips.
constexpr LONG kTwipsPerCell = 144;
constexpr long kEntrySize = 14;
constexpr long kDirectoryStart = 4;
constexpr WORD kCommonLineType = 99;
constexpr WORD kCommonLineNumber = 456;
constexpr WORD kNoteType = 1;
constexpr int kMaxNotes = 250;
constexpr WORD kDefaultHeight = 24;
// Bit 0x02 is set and 0x20 clear in 3, so a note starts without underline and outside line
// drawing.
constexpr BYTE kDefaultAttributeByte = 3;

// The note's attribute word: the reader's attributes and underlining, which the attribute bytes switch. A step
// sends them in this order.
constexpr WORD kUnderlineBit = 0x40;
constexpr auto kNoteAttributes = wordproc::attrTable<WORD>({{kUnderlineBit, CharAttr::Underline},
                                                            {kBoldBit, CharAttr::Bold},
                                                            {kDoubleUnderlineBit, CharAttr::DoubleUnderline},
                                                            {kShadowBit, CharAttr::Shadow},
                                                            {kSuperscriptBit, CharAttr::Superscript},
                                                            {kSubscriptBit, CharAttr::Subscript},
                                                            {kStrikeoutBit, CharAttr::Strikeout}});

// A character's attribute byte.
enum AttributeByte : BYTE { kNoUnderline = 0x02, kLineDrawing = 0x20 };

// The reading state that open() starts afresh. The tab stops are not in it: formatLine holds where
// to decode them again, which seek() does.
struct SaveData {
    long position = 0;
    bool markedText = false;
    BYTE right = 0;
    WORD attributes = 0;
    WORD height = kDefaultHeight;
    BYTE attributeByte = kDefaultAttributeByte;
    WORD note = 0;  // in the note list
    // Counts bytes, not characters: two for each pair and one for a format-line code, up to
    // length.
    WORD consumed = 0;
    WORD length = 0;
    WORD font = 0;
    WORD lineSpacing = 240;
    long formatLine = -1;  // -1: the common one
};

// The position is an absolute file offset, and the length covers characters, attribute bytes and
// format lines alike.
struct Note {
    long position = 0;
    WORD length = 0;
};

struct TabList {
    TabStops stops;
    BYTE right = 0;
};

// read() runs one paragraph per turn: startParagraph() sends the pending layout, handle() takes
// codes until line_.ends is set, and endParagraph() puts the break. Codes shared with other
// readers go through LineCodes, which calls back into the overrides here. frame::Filter has to
// stay the first base, since LineCodes is constructed with its out.
class MultiMateNoteFilter final : public frame::Filter<SaveData>, private LineCodes {
public:
    MultiMateNoteFilter() : LineCodes(out) {
        measures_.twipsPerCell = kTwipsPerCell;
        measures_.decimal = '.';
    }

    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MultiMateNote), FormatClass::WordProcessing, "MultiMate Note"}};

    // The directory has to be read first, as it gives commonLine_. Without notes the position
    // stays 0 and read() puts only the end of the file.
    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        readDirectory();
        if (!notes_.empty()) {
            saved.position = notes_[0].position;
            saved.length = notes_[0].length;
        }
        in.seek(commonLine_);
        if (in.get() != kFormatLine) damaged();
        // The common line has no length taken from the directory, so its limit is just a large
        // number; its kEndOfLine normally ends it.
        decodeFormatLine(0xFFFF);
        common_ = tabs_;
        saved.right = common_.right;
        in.seek(saved.position);
        return OpenResult::Ok;
    }

    // Rebuilds tabs_ for the saved place: the common stops, or those of the last format line met
    // in the note. Decoding moves the stream, so the seek to the saved position must come last.
    void seek() {
        tabs_ = common_;
        if (saved.formatLine >= 0) {
            in.seek(saved.formatLine);
            decodeFormatLine(bytesLeftFrom(saved.formatLine));
        }
        in.seek(saved.position);
    }

    // Attributes, height and font are sent again on each call, and the full layout goes out with
    // the first paragraph, so a call relies on nothing sent by an earlier one.
    void read() {
        kNoteAttributes.putOn(out, saved.attributes);
        out.putHeight(saved.height);
        out.putFontById(saved.font);
        if (saved.note >= notes_.size()) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        lineIndent_ = 0;
        pending_.layout = pending_.align = true;
        for (;;) {
            startParagraph();
            line_ = {};
            while (!line_.ends) handle();
            if (endParagraph() == Flow::Stop || breakType_ == BreakType::EndOfFile) return;
        }
    }

private:
    // The directory: the common format line and each note number's first entry, in number order.
    void readDirectory() {
        in.seek(0);
        const WORD capacity = in.u16le();
        const WORD count = in.u16le();
        // The data area starts behind all slots, used or not: at 4 + 14 * 256 = 3588 or 4 + 14 *
        // 130 = 1824. Another capacity is refused.
        if (capacity != 256 && capacity != 130) damaged();
        const long base = kDirectoryStart + kEntrySize * capacity;
        std::array<Note, kMaxNotes + 1> byNumber{};
        std::array<bool, kMaxNotes + 1> recorded{};
        bool common = false;
        // A count above the capacity is cut to it, so no entry is read from the data area.
        for (long i = 0; i < std::min(count, capacity); ++i) {
            in.seek(kDirectoryStart + i * kEntrySize);
            const WORD type = in.u16le();
            const WORD number = in.u16le();
            in.skip(4);
            const long offset = in.u16le();
            const long extension = in.u16le() & 0xFF;
            const WORD length = in.u16le();
            const long position = base + offset + 256 * extension;
            if (type == kCommonLineType && number == kCommonLineNumber && !common) {
                commonLine_ = position;
                common = true;
            } else if (type == kNoteType && number >= 1 && number <= kMaxNotes && !recorded[number]) {
                byNumber[number] = {position, length};
                recorded[number] = true;
            }
        }
        if (!common) damaged();
        notes_.clear();
        for (int number = 1; number <= kMaxNotes; ++number) {
            // Gaps close here: notes 3 and 7 alone become notes_[0] and notes_[1]. saved.note is
            // such an index, not a note number.
            if (recorded[number]) notes_.push_back(byNumber[number]);
        }
    }

    // For a note at 2000 with 100 bytes, position 2030 leaves 70. A position behind the note gives
    // 0, as does a saved.note past the list.
    long bytesLeftFrom(long position) const {
        if (saved.note >= notes_.size()) return 0;
        const Note& note = notes_[saved.note];
        return std::max(0L, note.position + note.length - position);
    }

    // Decodes the format line behind a 0xB3 character, within the bytes given; returns the bytes it took.
    long decodeFormatLine(long limit) {
        long taken = 0;
        // The limit is checked before reading, so the stream stays within the note. The attribute
        // byte is dropped here and does not touch the underline state.
        const auto pair = [&](int& character) {
            if (taken + 2 > limit) return false;
            character = in.get();
            const int attribute = in.get();
            if (character < 0 || attribute < 0) return false;
            taken += 2;
            return true;
        };
        if (taken + 1 > limit || in.get() < 0) return taken;
        ++taken;
        int spacing = 0;
        if (!pair(spacing)) return taken;
        applySpacing(spacing);
        int position = 1, tabCount = 0;
        for (;;) {
            int character = 0;
            if (!pair(character)) {
                --position;
                break;
            }
            ++position;
            if (character == kEndOfLine) break;
            if (character == kTab && tabCount < kMaxTabs)
                tabs_.stops.positions[tabCount++] = static_cast<BYTE>(position);
        }
        // The 0 goes behind the last stop because stops of an earlier, longer list may remain
        // further on in the array.
        tabs_.stops.positions[tabCount] = 0;
        tabs_.stops.decimal.fill(false);
        tabs_.right = static_cast<BYTE>(std::clamp(position, 0, 255));
        return taken;
    }

    void applySpacing(int code) { saved.lineSpacing = lineSpacingOf(code, saved.lineSpacing); }

    // A full layout already includes indents and tabs, so the smaller updates are sent only
    // without it. All flags are cleared, so one found set later was raised after this point.
    void startParagraph() {
        breakType_ = BreakType::Paragraph;
        if (pending_.layout) {
            emitLayout();
        } else {
            if (pending_.indent) out.putIndents(lineIndent_ * kTwipsPerCell, 0, lineIndent_ * kTwipsPerCell);
            if (pending_.decimalTabs) emitTabs();
        }
        if (pending_.align) out.putAlign(ParaAlign::Left);
        pending_.layout = pending_.indent = pending_.decimalTabs = pending_.align = false;
    }

    // Superscript and subscript do not outlast a paragraph; they are switched off before the break
    // while other attributes carry on.
    Flow endParagraph() {
        kNoteAttributes.send(out, saved.attributes & (kSuperscriptBit | kSubscriptBit), false);
        saved.attributes &= ~(kSuperscriptBit | kSubscriptBit);
        if (pending_.decimalTabs) emitTabs();
        // kEndOfLine has put lineIndent_ back to 0, so the next paragraph sends zero indents and
        // undoes this line's indent.
        if (line_.indentSet) pending_.indent = true;
        return out.putBreak(breakType_);
    }

    void emitLayout() {
        out.putMargins(0, saved.right * kTwipsPerCell);
        out.putIndents(0, 0, 0);
        out.putSpacing(LineSpacing::AtLeast, saved.lineSpacing, 0, 0);
        tabs_.stops.decimal.fill(false);
        emitTabs();
    }

    void emitTabs() { tabs_.stops.put(out, '.', kTwipsPerCell); }

    int findTabStop(int from, bool decimal) override { return tabs_.stops.find(from, saved.right, decimal); }

    // Characters and their attribute bytes -------------------------------------------------------------------

    bool noteConsumed() const { return saved.consumed >= saved.length; }

    // The character of the next pair, without taking it; -1 at the note's end.
    int peekCharacter() {
        if (saved.consumed + 2 > saved.length) return -1;
        return in.peek();
    }

    // The next character and its attribute byte; the attribute byte switches underline as it changes.
    int takePair() {
        const int character = in.get();
        const int attribute = in.get();
        if (character < 0 || attribute < 0) return -1;
        saved.consumed = static_cast<WORD>(saved.consumed + 2);
        takeAttributeByte(static_cast<BYTE>(attribute));
        return character;
    }

    void takeAttributeByte(BYTE attribute) {
        if (attribute == saved.attributeByte) return;
        saved.attributeByte = attribute;
        // Underline is on when bit 0x02 is clear: going from 3 to 1 starts it, and going back to 3
        // ends it.
        kNoteAttributes.change(out, saved.attributes, kUnderlineBit, !(attribute & kNoUnderline));
    }

    void handle() {
        if (noteConsumed()) return endNote();
        const int character = in.get();
        if (character < 0) return endNote();
        // This code counts as one byte, not a pair; decodeFormatLine() takes and counts the byte
        // behind it.
        if (character == kFormatLine) {
            saved.consumed = static_cast<WORD>(saved.consumed + 1);
            return formatLine();
        }
        const int attribute = in.get();
        if (attribute < 0) return endNote();
        saved.consumed = static_cast<WORD>(saved.consumed + 2);
        takeAttributeByte(static_cast<BYTE>(attribute));
        // Tested before the codes, so that a line-drawing character with the value of a control
        // code is still drawn.
        if (saved.attributeByte & kLineDrawing) return sendChar(lineDrawingChar(static_cast<BYTE>(character)));
        if (!handleLineCode(character)) ownCode(character);
    }

    // The codes a note reads its own way; pages, columns, headers and modes have no place in a note.
    void ownCode(int character) {
        switch (character) {
            case kMarkedTextToggle:
                saved.markedText = !saved.markedText;
                // An end of line directly behind the toggle is swallowed, so a toggle on a line of
                // its own makes no empty paragraph.
                if (peekCharacter() == kEndOfLine) takePair();
                line_.position = 0;
                break;
            case kEndOfLine:
                line_.ends = true;
                lineIndent_ = 0;
                break;
            case kEndOfPage:
            case kFirstColumn:
            case kNextColumn:
            case kNextColumnToo:
            case kFooter:
            case kPageBreak:
            case kHeader:
            case kMode:
                break;
            default:
                sendChar(static_cast<BYTE>(character));
                break;
        }
    }

    bool markedText() const override { return saved.markedText; }
    BYTE& lineIndent() override { return lineIndent_; }

    void toggle(WORD bit) override { kNoteAttributes.put(out, saved.attributes, bit, !(saved.attributes & bit)); }

    // The opposite shift is ended first: from subscript, one raise returns to normal and a second
    // starts superscript. The two bits are thus not set together here.
    void raiseOrLower(bool raise) override {
        const WORD ends = raise ? kSubscriptBit : kSuperscriptBit;
        const WORD starts = raise ? kSuperscriptBit : kSubscriptBit;
        if (saved.attributes & ends) {
            kNoteAttributes.put(out, saved.attributes, ends, false);
        } else {
            kNoteAttributes.put(out, saved.attributes, starts, true);
        }
    }

    void fontChange() override {
        const int code = peekCharacter();
        const bool digit = code >= '1' && code <= '9';
        // The character is only peeked at, so one that is neither 1 to 9 nor a letter stays to be
        // handled next.
        if (!digit && !((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))) return;
        takePair();
        saved.font = fontNumberOf(code);
        if (digit) {
            saved.height = heightOfSizeDigit(code);
            out.putFontById(saved.font);
            out.putHeight(saved.height);
        }
    }

    // Returns the character code, not its value: '7' gives 55. Anything else stays unread.
    int takeDigit() override {
        const int code = peekCharacter();
        if (code < '0' || code > '9') return -1;
        takePair();
        return code;
    }

    void formatLine() {
        saved.formatLine = in.tell();
        const long taken = decodeFormatLine(bytesLeftFrom(saved.formatLine));
        // Held at 0xFFFF, since a wrapped count would look small and make a finished note seem
        // unread.
        saved.consumed = static_cast<WORD>(std::min<long>(saved.consumed + taken, 0xFFFF));
        saved.right = tabs_.right;
        line_.ends = true;
        pending_.layout = true;
        lineIndent_ = 0;
    }

    // A note ends its paragraph; the next note starts from the defaults, and the last ends the document.
    void endNote() {
        line_.ends = true;
        ++saved.note;
        if (saved.note >= notes_.size()) {
            breakType_ = BreakType::EndOfFile;
            return;
        }
        saved.markedText = false;
        kNoteAttributes.send(out, saved.attributes, false);
        if (saved.height != kDefaultHeight) out.putHeight(kDefaultHeight);
        saved.height = kDefaultHeight;
        saved.attributes = 0;
        saved.attributeByte = kDefaultAttributeByte;
        tabs_ = common_;
        saved.right = common_.right;
        saved.formatLine = -1;
        const Note& note = notes_[saved.note];
        saved.length = note.length;
        saved.consumed = 0;
        in.seek(note.position);
        lineIndent_ = 0;
        pending_.layout = true;
    }

    std::vector<Note> notes_;
    long commonLine_ = 0;
    TabList common_;
    // The stops in force, replaced by each format line and set back to common_ at a new note.
    TabList tabs_;
    BreakType breakType_ = BreakType::Paragraph;
    BYTE lineIndent_ = 0;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::MultiMateNoteFilter)
