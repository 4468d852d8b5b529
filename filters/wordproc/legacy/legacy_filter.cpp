// RF67LEG reads Legacy and WordStar for Windows documents. Both write a container of named streams, each an
// index of items followed by a data area: the page and frame layout in "PAGES.!LG", the font names in
// "FONTS.!LG", the paragraph styles in "STYLES.!LG" and each story's text in a "WORK????.!LG" stream, as a chain
// of text blocks. The text holds characters and control codes 0-31, each opening a sequence of fixed length.
// Lengths are in tenths of a point and go out doubled (twips); font sizes go out divided by 5 (half points).
#include <array>
#include <string>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

// The count lives in the saved state, so it runs over the whole document. It starts at -1, so
// numbers 0 to 255 search; the next one answers NoMore, which ends the document in the normal way
// and not as damage.
constexpr int kMaxSearches = 256;
constexpr std::size_t kMaxTabs = 30;
// A longer name is cut to this many characters, but it is still read up to its NUL.
constexpr std::size_t kMaxFaceName = 38;
constexpr LONG kDefaultMargin = 720;
constexpr WORD kDefaultSize = 24;  // half points, for a style that gives none
// An index offset with this value marks an item that is not in use. styleOffsets_ uses the same
// value for a style number without a record.
constexpr DWORD kNoItem = 0xFFFFFFFF;
constexpr SHORT kNone = -1;

// The length of the sequence each code opens, the code included.
constexpr std::array<BYTE, 32> kCodeLength = {1, 3, 4, 3, 4, 3, 3, 4, 4, 1, 1, 1, 1, 3, 1, 3,
                                              1, 1, 1, 1, 1, 6, 6, 3, 5, 5, 6, 5, 4, 1, 4, 3};

// Codes not named here have no effect on the output, but their sequences must still be taken whole
// by kCodeLength, or their argument bytes would be read as text or codes.
enum Code : int {
    kFont = 1,
    kSize = 2,
    kItalicCode = 3,
    kBoldCode = 4,
    kScript = 5,
    kUnderlineCode = 6,
    kHardHyphen = 9,
    kSoftHyphen = 10,
    kSoftHyphen2 = 11,
    kStrikeCode = 13,
    kTab = 14,
    kSpace = 15,
    kParagraphEnd = 16,
    kParagraphEnd2 = 17,
    kPageBreak = 18,
    kComma = 19,
    kPoint = 20,
    kAlignCode = 23,
    kGroup = 25,
    kStyleCode = 28,
    kGroup2 = 30,
};

// The low seven bits are the ones that go out, and kAttributes covers just those. The eighth
// shares saved.toggled with them, so code that forms attribute bits has to mask it off.
enum Attribute : BYTE {
    kBold = 0x01,
    kItalic = 0x02,
    kStrike = 0x04,
    kUnderline = 0x08,
    kDouble = 0x10,
    kSuper = 0x20,
    kSub = 0x40,
    kAlignOverride = 0x80,  // in the toggled bits: an alignment override is active
};

constexpr auto kAttributes = wordproc::attrTable<BYTE>({{kBold, CharAttr::Bold},
                                                        {kItalic, CharAttr::Italic},
                                                        {kStrike, CharAttr::Strikeout},
                                                        {kUnderline, CharAttr::Underline},
                                                        {kDouble, CharAttr::DoubleUnderline},
                                                        {kSuper, CharAttr::Superscript},
                                                        {kSub, CharAttr::Subscript}});

// What a later step needs to go on where the last one stopped: the place in the pages, frames and
// block chain, and the style with the overrides laid over it. Anything that text after a paragraph
// break depends on must be kept here, or be rebuilt by seek() and read().
struct SaveData {
    long position = 0;
    DWORD textData = 0;   // start of the current text stream's data area
    DWORD textIndex = 0;  // offset of its index
    DWORD textSize = 0;   // size of its data area
    WORD blockCount = 0;
    DWORD pageRecord = 0;
    SHORT frameCount = 0;
    SHORT nextPage = 0;
    SHORT lastPage = 0;
    // The next frame to look at on the current page; kNone sends the search on to the next page.
    SHORT frame = kNone;
    SHORT searches = -1;
    WORD nextBlock = 0;
    WORD taken = 0;       // text bytes taken from the current block
    WORD blockBytes = 0;  // text bytes of the current block
    BYTE style = 0;
    // Superscript and subscript are counted, not flipped, so an inner pair of codes leaves the
    // outer one in force.
    BYTE superNesting = 0;
    BYTE subNesting = 0;
    // Bits flipped against effective. What goes out is effective XOR toggled, so a bold code in a
    // bold style turns bold off.
    BYTE toggled = 0;
    // Bits the text has set itself. loadStyle() keeps these from the former style instead of
    // taking them from the new one.
    BYTE overridden = 0;
    BYTE effective = 0;  // the loaded style's bits as overrides leave them
    WORD alignOverride = 1;
    WORD sizeOverride = 0;  // half points; 0: the style's size
    WORD font = 0;
    BYTE stylePending = 0;  // the current style's paragraph set goes out at the next paragraph's start
};

struct Tab {
    WORD position = 0;  // tenths of a point
    BYTE kind = 0;
};

// A style record in output units, except that the indents and tab positions stay in tenths of a
// point until they are put out. The defaults stand for a number without a record; number -1 equals
// no saved style, so the first comparison in seek() loads one.
struct Style {
    int number = -1;
    LONG left = 0, right = 0, firstLine = 0;
    LONG spacing = 0, before = 0, after = 0;
    WORD font = 0;
    WORD size = kDefaultSize;
    ParaAlign align = ParaAlign::Left;
    BYTE bits = 0;
    std::size_t tabCount = 0;
    std::array<Tab, kMaxTabs> tabs{};
};

// A directory entry's view of a stream: where its index starts, the size of its data area and the
// number of index items. The data area follows the index directly.
struct Stream {
    DWORD index = 0;
    DWORD size = 0;
    WORD count = 0;
};

// A page or frame record, as far as the story search reads it.
struct Layout {
    WORD frameKind = 0;
    WORD word18 = 0;
    SHORT nextPage = 0;
    SHORT next = 0;  // last-page mark of a page, next frame of a frame
    SHORT firstFrame = 0;
    SHORT frames = 0;
    WORD textKind = 0;
    WORD stream = 0;
    DWORD word70 = 0;
};

enum class Search { Found, Damaged, NoMore };

// The end of the document while reading text.
struct TextEnds {};

// open() checks the container, remembers where the styles and fonts lie and finds the first story.
// read() first puts out the whole state and then goes paragraph by paragraph; it needs the input
// at saved.position and style_ loaded, which open() and seek() both see to. Text bytes all come
// through text(), which follows the block chain; when it ends, paragraph() asks searchStory() for
// the next story. Structure reads move the same input that text() reads from, so whatever reads
// structures amid the text must put the position back.
class LegacyFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Legacy), FormatClass::WordProcessing, "Legacy"},
        {static_cast<WORD>(FormatId::WordstarForWindows), FormatClass::WordProcessing, "WordStar for Windows"}};
    static constexpr WORD kUserSaveDataSize = 64;
    static constexpr WORD kConstantTablesSize = 32;
    static constexpr const char* kBuildDate = "Nov 12 1993";
    static constexpr const char* kBuildTime = "16:21:08";

    OpenResult open(FormatId) {
        charSet = CharSet::Ansi;
        saved = {};
        styleOffsets_.fill(kNoItem);
        styleLengths_.fill(0);
        const int kind = byteAt(3);
        const int version = byteAt(7);
        // Bytes 3 and 7 choose the size of a frame record: 92 bytes for 'E' with '3' or '4', 108
        // for 'V' with '5'. searchStory() steps through the frames by this size.
        if (kind == 'E' && (version == '4' || version == '3')) {
            frameSize_ = 92;
        } else if (kind == 'V' && version == '5') {
            frameSize_ = 108;
        } else {
            return frame::kNotThisFormat;
        }
        directory_ = static_cast<DWORD>(wordAt(13)) + 15;
        entrySize_ = wordAt(15);
        indexEntry_ = wordAt(19);
        const WORD pageEntry = wordAt(48);
        const DWORD firstPage = dwordAt(50);
        const WORD fontEntry = wordAt(104);
        saved.font = static_cast<WORD>(byteAt(220));
        fontOffsets_ = wordAt(225);
        fontPool_ = wordAt(231);
        const int preferred = byteAt(271);
        const SHORT directorySize = static_cast<SHORT>(wordAt(510));
        // The entry size is a divisor below. An index entry must hold the 16 bytes that blockAt()
        // reads up to its next link, or the links would be read from the following entry.
        if (entrySize_ == 0 || indexEntry_ < 16) return frame::kNotThisFormat;
        // The directory's size in bytes over the size of an entry: 420 bytes of 42 give 10
        // entries. The size is signed, so a negative one gives no usable entry and is refused by
        // the next check.
        entries_ = directorySize / static_cast<int>(entrySize_);
        if (entries_ <= pageEntry || entryName(pageEntry) != "PAGES.!LG") return frame::kNotThisFormat;
        pages_ = stream(pageEntry);
        if (firstPage >= pages_.count) return frame::kNotThisFormat;
        const DWORD pageItem = itemOffset(pages_, firstPage);
        if (pageItem == kNoItem) return frame::kNotThisFormat;
        saved.pageRecord = content(pages_, pageItem);
        // The number of the item in the styles stream that holds this page's margins; the loop
        // over the styles below looks for it.
        const WORD pageSetup = wordAt(saved.pageRecord);
        pageWidth_ = static_cast<LONG>(wordAt(saved.pageRecord + 6)) + 1;
        saved.nextPage = static_cast<SHORT>(firstPage);
        // This leaves saved.position at the first text byte. It needs pages_, entries_ and
        // frameSize_, so it cannot come earlier.
        if (searchStory() != Search::Found) return frame::kNotThisFormat;
        left_ = right_ = kDefaultMargin;
        if (fontEntry >= entries_ || entryName(fontEntry) != "FONTS.!LG") return frame::kNotThisFormat;
        fonts_ = stream(fontEntry);
        int styles = -1;
        for (int e = 0; e < entries_ && styles < 0; ++e) {
            if (entryName(static_cast<WORD>(e)) == "STYLES.!LG") styles = e;
        }
        if (styles < 0) return frame::kNotThisFormat;
        styles_ = stream(static_cast<WORD>(styles));
        int defaultStyle = -1;
        // One pass collects both the paragraph styles, known by their length of 239 or 240, and
        // the margin record of length 95. If two records carry the same style number, the later
        // one stands.
        for (DWORD item = 2; item < styles_.count; ++item) {
            seekTo(styles_.index + static_cast<DWORD>(indexEntry_) * item + 2);
            const DWORD offset = in.u32le();
            const WORD length = in.u16le();
            if ((length == 239 || length == 240) && offset <= 0xFFFF) {
                // The record's first byte is its style number. As a byte it fits both tables of
                // 256 without a check.
                const BYTE number = static_cast<BYTE>(byteAt(content(styles_, offset)));
                styleOffsets_[number] = offset;
                styleLengths_[number] = static_cast<BYTE>(length);
                // The first style found is the default. From the second on, a nonzero preferred
                // number takes its place, so a document with a single style uses that one whatever
                // the header prefers.
                if (defaultStyle < 0) {
                    defaultStyle = number;
                } else if (preferred != 0) {
                    defaultStyle = preferred;
                }
            } else if (length == 95 && item == pageSetup && offset != kNoItem) {
                const DWORD at = content(styles_, offset);
                left_ = wordAt(at + 10);
                right_ = wordAt(at + 14);
            }
        }
        if (defaultStyle < 0) return frame::kNotThisFormat;
        saved.style = static_cast<BYTE>(defaultStyle);
        // The reads of styles and pages have moved the input; the peek below needs it back at the
        // text.
        in.seek(saved.position);
        // A style code at the very start of the text is taken at open.
        if (peekText() == kStyleCode) {
            const int number = takeStyleCode();
            if (number >= 0 && defined(number)) saved.style = static_cast<BYTE>(number);
        }
        loadStyle();
        // A style code taken above is now behind this position, and peeking may have led into a
        // later block. No pending flag is needed, since read() starts by putting out the whole
        // state.
        saved.position = in.tell();
        return OpenResult::Ok;
    }

    // A font stream that is cut short keeps the names already put out. The table is still closed
    // and the input goes back to the text position.
    void section() {
        out.putSectionType(SectionType::Text);
        out.startFontTable();
        const long back = in.tell();
        try {
            fontTable();
        } catch (const frame::InputExhausted&) {
        }
        out.endFontTable();
        in.seek(back);
    }

    void seek() {
        in.seek(saved.position);
        // style_ is not part of the saved state. It is loaded again when it belongs to another
        // style than the saved one; loading the same style twice leaves saved.effective as it was.
        if (style_.number != saved.style) loadStyle();
    }

    // Every step starts with the whole state: margins, the paragraph set, each attribute on or off, the height,
    // the spacing and the font.
    void read() {
        // Marks each attribute as sent the opposite way, so that putAttributes() finds all seven
        // changed. With bold and italic wanted (0x03) this gives 0x7C: those two go on and the
        // other five go off.
        sentBits_ = static_cast<BYTE>(~wanted() & 0x7F);
        // right_ is measured from the left edge of the page: a width of 6120 and a right edge at
        // 5400 leave 720 tenths of a point, put out as 1440 twips.
        out.putMargins(2 * left_, 2 * (pageWidth_ - right_));
        putIndents();
        putTabs();
        alignSent_ = currentAlign();
        out.putAlign(alignSent_);
        alignPending_ = false;
        putAttributes();
        out.putHeight(height());
        putSpacing();
        // This is the saved font, not the style's: loadStyle() leaves saved.font alone, and only a
        // font code or putStyleSet() changes it after open().
        out.putFontById(saved.font);
        try {
            // A Stop ends this step with the state kept in saved; TextEnds, thrown deep inside
            // paragraph(), ends the document.
            for (;;) {
                if (paragraph() == Flow::Stop) return;
            }
        } catch (const TextEnds&) {
            out.putBreak(BreakType::EndOfFile);
        }
    }

private:
    void seekTo(DWORD position) { in.seek(static_cast<long>(position)); }

    // Structure reads: each seeks, and a read past the end of the file refuses or bails out.
    int byteAt(DWORD at) {
        seekTo(at);
        return in.u8();
    }
    WORD wordAt(DWORD at) {
        seekTo(at);
        return in.u16le();
    }
    DWORD dwordAt(DWORD at) {
        seekTo(at);
        return in.u32le();
    }

    DWORD entryAt(WORD entry) const { return directory_ + static_cast<DWORD>(entrySize_) * entry; }

    std::string entryName(WORD entry) {
        seekTo(entryAt(entry));
        std::string name;
        // The name field is 26 bytes, as the stream's index address starts at byte 26 of the
        // entry. A name that fills it has no NUL and is cut there.
        for (int c = in.u8(); c != 0 && name.size() < 26; c = in.u8()) name += static_cast<char>(c);
        return name;
    }

    static bool isTextStream(const std::string& name) {
        // The name ends at its NUL, so twelve characters hold four non-NUL ones between the two parts.
        return name.size() == 12 && name.compare(0, 4, "WORK") == 0 && name.compare(8, 4, ".!LG") == 0;
    }

    Stream stream(WORD entry) {
        const DWORD at = entryAt(entry);
        return {dwordAt(at + 26), dwordAt(at + 34), wordAt(at + 40)};
    }

    // Index sizes and offsets are reckoned in 32 bits, so that long streams keep their data area in place.
    DWORD dataArea(const Stream& s) const { return s.index + static_cast<DWORD>(indexEntry_) * s.count; }
    DWORD indexAt(const Stream& s, DWORD item) const { return s.index + static_cast<DWORD>(indexEntry_) * item; }
    DWORD itemOffset(const Stream& s, DWORD item) { return dwordAt(indexAt(s, item) + 2); }
    // Each item begins with 8 bytes that are passed over. With an index at 1000 holding 10 entries
    // of 16 bytes, the data area starts at 1160 and the item at offset 50 has its content at 1218.
    DWORD content(const Stream& s, DWORD offset) const { return dataArea(s) + offset + 8; }

    // Pages and frames are read with the same layout, so a page record can itself be a story. The
    // fields at 28, 34 and 44 are used for pages alone.
    Layout layoutAt(DWORD at) {
        Layout l;
        l.frameKind = wordAt(at + 10);
        l.word18 = wordAt(at + 18);
        l.nextPage = static_cast<SHORT>(wordAt(at + 28));
        l.next = static_cast<SHORT>(wordAt(at + 30));
        l.firstFrame = static_cast<SHORT>(wordAt(at + 34));
        l.frames = static_cast<SHORT>(wordAt(at + 44));
        l.textKind = wordAt(at + 66);
        l.stream = wordAt(at + 68);
        l.word70 = dwordAt(at + 70);
        return l;
    }

    static bool isStory(const Layout& l) {
        return (l.frameKind == 1 || l.frameKind == 2) && l.word18 == 0xFFFF && l.stream != 0 &&
               (l.textKind == 0 || l.textKind == 3);
    }

    // Finds the next story through the pages and their frames. One search visits each page, each frame of a
    // page and each text block at most as often as the stream holds them, so rings of links end as damage.
    Search searchStory() {
        // All the places the search has reached are in saved, so each call goes on behind the
        // story the last one found.
        if (++saved.searches >= kMaxSearches) return Search::NoMore;
        int pagesSeen = 0;
        int framesSeen = 0;
        for (;;) {
            Layout candidate;
            if (saved.frame == kNone) {
                // The last-page mark is looked at once the page's frames are used up, so stories
                // in the frames of the last page are still found.
                if (saved.lastPage == -1) return Search::NoMore;
                if (++pagesSeen > pages_.count || saved.nextPage < 0) return Search::Damaged;
                const DWORD offset = itemOffset(pages_, static_cast<DWORD>(saved.nextPage));
                if (offset == kNoItem) return Search::Damaged;
                saved.pageRecord = content(pages_, offset);
                candidate = layoutAt(saved.pageRecord);
                saved.nextPage = candidate.nextPage;
                saved.lastPage = candidate.next;
                // A next-page link out of range is accepted on the last page, where it is not
                // followed.
                if ((saved.nextPage < 0 || saved.nextPage >= pages_.count) && saved.lastPage != -1) {
                    return Search::Damaged;
                }
                saved.frame = candidate.firstFrame;
                saved.frameCount = candidate.frames;
                // A page without frames passes with a first frame of -1 and a count of 0.
                // saved.frame then equals kNone and the loop goes on to the next page.
                if (saved.frameCount <= saved.frame) return Search::Damaged;
                framesSeen = 0;
            } else {
                if (++framesSeen > saved.frameCount || saved.frame < 0) return Search::Damaged;
                // Frame records lie at multiples of frameSize_ from the page record, which itself
                // takes the place of number 0.
                candidate = layoutAt(saved.pageRecord + frameSize_ * static_cast<DWORD>(saved.frame));
                saved.frame = candidate.next;
                if (saved.frame >= saved.frameCount) return Search::Damaged;
                // Any negative link ends the chain of frames, and is made kNone so that the next
                // round takes a new page.
                if (saved.frame < 0) saved.frame = kNone;
            }
            // Checked for every record, story or not, before the stream number is used to reach
            // into the directory.
            if (candidate.stream >= entries_) return Search::Damaged;
            if (isStory(candidate)) return takeStory(candidate);
        }
    }

    // One index entry of a text stream. Blocks are linked by number in both directions, and 0
    // means no link, so block 0 is never part of a chain.
    struct Block {
        DWORD offset = 0;
        WORD length = 0;
        WORD text = 0;
        WORD previous = 0;
        WORD next = 0;
    };

    Block blockAt(WORD number) {
        Block b;
        seekTo(saved.textIndex + static_cast<DWORD>(indexEntry_) * number + 2);
        b.offset = in.u32le();
        b.length = in.u16le();
        // Two bytes of the entry that are not used; they must be read to reach the fields behind
        // them.
        in.u16le();
        b.text = in.u16le();
        b.previous = in.u16le();
        b.next = in.u16le();
        return b;
    }

    // The offset is compared first so that the subtraction cannot wrap below zero. In a data area
    // of 1000 bytes, offset 900 passes with length 100 and fails with 101.
    bool sound(const Block& b, WORD number) const {
        return number < saved.blockCount && b.offset != kNoItem && b.offset <= saved.textSize &&
               b.length <= saved.textSize - b.offset;
    }

    // Sets up the chain of blocks of one story. Style, overrides and font are left alone, so they
    // carry over from one story to the next.
    Search takeStory(const Layout& story) {
        if (story.word70 != 0 || !isTextStream(entryName(story.stream))) return Search::Damaged;
        const Stream text = stream(story.stream);
        saved.textIndex = text.index;
        saved.textSize = text.size;
        saved.blockCount = text.count;
        saved.textData = dataArea(text);
        WORD first = 0;
        // The lowest block in use may lie anywhere in the chain, so it is walked forward to check
        // it and then back to find its head. In a chain 3, 1, 2 the search starts at 1, goes on to
        // 2, and comes back to 3.
        for (WORD n = 1; n < saved.blockCount && first == 0; ++n) {
            if (blockAt(n).offset != kNoItem) first = n;
        }
        if (first == 0) return Search::Damaged;
        // Each chain is walked once: as many steps as the stream has blocks, each link matched by its partner.
        Block b = blockAt(first);
        if (!sound(b, first)) return Search::Damaged;
        int steps = 0;
        for (WORD at = first; b.next != 0;) {
            const Block following = blockAt(b.next);
            // A step count above the number of blocks means a ring, even one whose links all
            // match.
            if (++steps > saved.blockCount || !sound(following, b.next) || following.previous != at) {
                return Search::Damaged;
            }
            at = b.next;
            b = following;
        }
        b = blockAt(first);
        steps = 0;
        for (WORD at = first; b.previous != 0;) {
            const Block before = blockAt(b.previous);
            if (++steps > saved.blockCount || !sound(before, b.previous) || before.next != at) {
                return Search::Damaged;
            }
            at = b.previous;
            b = before;
        }
        // b is now the head of the chain.
        saved.taken = 0;
        saved.blockBytes = b.text;
        saved.nextBlock = b.next;
        seekTo(saved.textData + b.offset + 8);
        saved.position = in.tell();
        return Search::Found;
    }

    // The next text byte of the chain, or -1 at its end; blocks without text are passed over.
    int text() {
        int steps = 0;
        // A loop and not a single test, because several blocks without text may follow each other.
        while (saved.taken >= saved.blockBytes) {
            if (saved.nextBlock == 0) return -1;
            if (++steps > saved.blockCount) damaged();  // a ring of blocks without text
            const WORD number = saved.nextBlock;
            const Block b = blockAt(number);
            if (!sound(b, number)) damaged();
            saved.taken = 0;
            saved.blockBytes = b.text;
            saved.nextBlock = b.next;
            seekTo(saved.textData + b.offset + 8);
        }
        const int c = in.get();
        if (c < 0) return -1;
        ++saved.taken;
        return c;
    }

    int peekText() {
        // Taking a byte can step into another block and change several saved fields, so the whole
        // state is put back along with the position.
        const SaveData before = saved;
        const long at = in.tell();
        const int c = text();
        saved = before;
        in.seek(at);
        return c;
    }

    // The rest of a code's sequence; the end of the text cuts it short.
    void skipSequence(int code) {
        // Starts at 1 because the code byte has been taken already; a code of length 1 takes
        // nothing more.
        for (int i = 1; i < kCodeLength[static_cast<std::size_t>(code)]; ++i) {
            if (text() < 0) return;
        }
    }

    // A style code's sequence (the code byte not yet taken): its style number, or -1 when the text ends.
    int takeStyleCode() {
        // Four bytes in all: the code itself, the style number and two more that are not used.
        // Past the end of the text each further call just gives -1 again.
        text();
        const int number = text();
        for (int i = 2; i < kCodeLength[kStyleCode]; ++i) text();
        return number;
    }

    // The caller must rule out -1 first; any byte of the text is a valid index.
    bool defined(int number) const { return styleOffsets_[static_cast<std::size_t>(number)] != kNoItem; }

    // Builds style_ from the record of saved.style, or from the defaults if there is none, and
    // returns the input to where it was, as it is also called amid the text.
    void loadStyle() {
        const long back = in.tell();
        Style s;
        s.number = saved.style;
        const std::size_t number = saved.style;
        if (styleOffsets_[number] != kNoItem) {
            const DWORD at = content(styles_, styleOffsets_[number]);
            const WORD size = wordAt(at + 24);
            // Tenths of a point to half points: 120 becomes 24, which is 12 points. Values 0 to 4
            // divide to 0 and take the default.
            s.size = size / 5 != 0 ? static_cast<WORD>(size / 5) : kDefaultSize;
            s.spacing = 2 * byteAt(at + 26);
            if (wordAt(at + 28) >= 700) s.bits |= kBold;
            const int lines = byteAt(at + 30);
            if ((lines & 3) == 2) s.bits |= kUnderline;
            if ((lines & 3) == 3) s.bits |= kDouble;
            if ((lines & 0x18) == 0x10) s.bits |= kItalic;
            if (byteAt(at + 31) & 0x10) s.bits |= kStrike;
            s.font = static_cast<WORD>(byteAt(at + 32));
            switch ((byteAt(at + 56) >> 4) & 3) {
                case 1:
                    s.align = ParaAlign::Right;
                    break;
                case 2:
                    s.align = ParaAlign::Justify;
                    break;
                case 3:
                    s.align = ParaAlign::Centre;
                    break;
                default:
                    s.align = ParaAlign::Left;
            }
            s.before = 2 * wordAt(at + 60);
            s.after = 2 * wordAt(at + 62);
            // Indents are signed, so a first line can hang to the left of the rest.
            s.left = static_cast<SHORT>(wordAt(at + 64));
            s.right = static_cast<SHORT>(wordAt(at + 66));
            s.firstLine = static_cast<SHORT>(wordAt(at + 68));
            // The shorter record has its tab list one byte earlier. Each tab takes four bytes, the
            // last of them unused, and a position of 0 ends the list before its 30 places are
            // full.
            seekTo(at + (styleLengths_[number] == 239 ? 111 : 112));
            for (; s.tabCount < kMaxTabs; ++s.tabCount) {
                const WORD position = in.u16le();
                const BYTE kind = in.u8();
                in.u8();
                if (position == 0) break;
                s.tabs[s.tabCount] = {position, kind};
            }
        }
        style_ = s;
        // Overridden bits keep the value they were flipped against. If a bold code turned bold off
        // in a bold style, effective stays 0x01 under a new style that is not bold, and the XOR
        // with toggled still gives off; with the new style's bit it would come on.
        saved.effective = static_cast<BYTE>((saved.effective & saved.overridden) | (s.bits & ~saved.overridden));
        in.seek(back);
    }

    ParaAlign currentAlign() const {
        return (saved.toggled & kAlignOverride) ? static_cast<ParaAlign>(saved.alignOverride) : style_.align;
    }

    WORD height() const { return saved.sizeOverride != 0 ? saved.sizeOverride : style_.size; }

    void putIndents() { out.putIndents(2 * style_.left, 2 * style_.right, 2 * style_.firstLine); }

    void putSpacing() { out.putSpacing(LineSpacing::AtLeast, style_.spacing, style_.before, style_.after); }

    void putTabs() {
        out.startTabs();
        for (std::size_t i = 0; i < style_.tabCount; ++i) {
            const Tab& t = style_.tabs[i];
            // A tab of kind 0 is left out, but those behind it are still put out.
            if (t.kind == 0) continue;
            // The low half of the byte is the alignment and the high half the leader. Kind 0x12 at
            // position 3600 goes out as a right tab with a dot leader at 7200 twips.
            const int type = t.kind & 0x0F;
            const int leader = t.kind >> 4;
            const TabStop stop{type == 2   ? TabType::Right
                               : type == 3 ? TabType::Centre
                               : type == 4 ? TabType::Character
                                           : TabType::Left,
                               '.',
                               static_cast<WORD>(leader == 1   ? '.'
                                                 : leader == 2 ? '_'
                                                               : 0),
                               2 * static_cast<LONG>(t.position)};
            out.putTab(stop);
        }
        out.endTabs();
    }

    // The mask keeps the alignment bit out. Superscript and subscript come from their nesting
    // counts and not from the style.
    BYTE wanted() const {
        BYTE bits =
            static_cast<BYTE>((saved.effective ^ saved.toggled) & (kBold | kItalic | kStrike | kUnderline | kDouble));
        if (saved.superNesting) bits |= kSuper;
        if (saved.subNesting) bits |= kSub;
        return bits;
    }

    // Turns off what is to go off, then on what is to come on, each in the fixed order.
    void putAttributes() {
        const BYTE want = wanted();
        kAttributes.putChangesOffFirst(out, sentBits_, want);
        // Must match what has gone out, since the next call sends differences from it.
        sentBits_ = want;
    }

    // Puts out what a new style changes, except where an override holds: an alignment or size set
    // by a code stays. The font has no such protection, so the style's font replaces one chosen by
    // a font code.
    void putStyleSet() {
        putIndents();
        putTabs();
        if (!(saved.toggled & kAlignOverride)) {
            alignSent_ = style_.align;
            out.putAlign(alignSent_);
        }
        putAttributes();
        if (saved.sizeOverride == 0) out.putHeight(style_.size);
        saved.font = style_.font;
        out.putFontById(saved.font);
        putSpacing();
    }

    // The end of an alignment override waits until here. If a code sets the same alignment again
    // in between, nothing has changed and nothing goes out.
    void putPendingAlign() {
        if (alignPending_ && currentAlign() != alignSent_) {
            alignSent_ = currentAlign();
            out.putAlign(alignSent_);
        }
        alignPending_ = false;
    }

    // Restoring drops the override and goes back to the style's own bit. Otherwise the bit is
    // flipped, so the same code given twice returns to the first state, though the bit stays
    // marked as overridden.
    void toggle(BYTE bit, bool restore) {
        if (restore) {
            saved.toggled = static_cast<BYTE>(saved.toggled & ~bit);
            saved.overridden = static_cast<BYTE>(saved.overridden & ~bit);
            saved.effective = static_cast<BYTE>((saved.effective & ~bit) | (style_.bits & bit));
        } else {
            saved.toggled ^= bit;
            saved.overridden |= bit;
        }
    }

    // A code 28 met inside a paragraph or at its end: the style it names becomes current.
    bool changeStyle(int number) {
        if (number < 0 || number == saved.style || !defined(number)) return false;
        saved.style = static_cast<BYTE>(number);
        loadStyle();
        return true;
    }

    Flow paragraph() {
        if (saved.stylePending) {
            // Cleared before the set goes out, so that it is sent once. The flag is saved because
            // the break before it may have ended the step.
            saved.stylePending = 0;
            putStyleSet();
        }
        putPendingAlign();
        bool hasText = false;
        for (;;) {
            const int c = text();
            if (c < 0) {
                // The chain has ended. If another story follows, its start is made the start of a
                // new paragraph; if none does, the text ends without a paragraph break of its own.
                const Search found = searchStory();
                if (found == Search::Damaged) damaged();
                if (found == Search::NoMore) throw TextEnds{};
                return endParagraph();
            }
            if (c >= 32) {
                out.putChar(static_cast<WORD>(c));
                hasText = true;
                putPendingAlign();
                continue;
            }
            if (c == kParagraphEnd || c == kParagraphEnd2) {
                skipSequence(c);
                return endParagraph();
            }
            // code() must stand first: with hasText on the left, the || would skip the call once
            // the paragraph has text, and the code's sequence would be read as text.
            hasText = code(c, hasText) || hasText;
        }
    }

    Flow endParagraph() {
        // A style code right behind the paragraph end belongs to the next paragraph. It is taken
        // and loaded before the break, so that a step ending there resumes behind it, but its
        // properties wait for the next paragraph() so that they do not fall on the one just
        // closed.
        if (peekText() == kStyleCode && changeStyle(takeStyleCode())) saved.stylePending = 1;
        return out.putBreak(BreakType::Paragraph);
    }

    // A control code; true when it put text into the paragraph.
    bool code(int c, bool hasText) {
        // Handled before the arguments are gathered, because skipGroup() takes the rest of the
        // opening sequence itself.
        if (c == kGroup || c == kGroup2) {
            skipGroup(c);
            return false;
        }
        // The longest sequence is 6 bytes, so at most 5 arguments are stored.
        std::array<int, 6> bytes{};
        for (int i = 1; i < kCodeLength[static_cast<std::size_t>(c)]; ++i) {
            const int byte = text();
            if (byte < 0) return false;  // cut short by the end of the text, at any of its bytes
            bytes[static_cast<std::size_t>(i - 1)] = byte;
        }
        const int argument = bytes[0];
        switch (c) {
            case kFont:
                saved.font = static_cast<WORD>(argument);
                out.putFontById(saved.font);
                return false;
            case kSize:
                // Low byte first: 120 and 0 give 120, divided to 24 half points. A size below 5
                // gives 0, which ends the override and returns to the style's size.
                saved.sizeOverride = static_cast<WORD>((argument | bytes[1] << 8) / 5);
                out.putHeight(height());
                return false;
            case kItalicCode:
                // 2 flips italic and 0 restores the style's; other values change nothing.
                if (argument == 2 || argument == 0) toggle(kItalic, argument == 0);
                putAttributes();
                return false;
            case kBoldCode:
                // Both bytes at 255 restore the style's weight; any other pair flips bold,
                // whatever weight it holds.
                toggle(kBold, argument == 255 && bytes[1] == 255);
                putAttributes();
                return false;
            case kScript:
                script(argument);
                putAttributes();
                return false;
            case kUnderlineCode:
                underline(argument);
                putAttributes();
                return false;
            case kStrikeCode:
                toggle(kStrike, argument == 0);
                putAttributes();
                return false;
            case kHardHyphen:
                out.putSpecial(SpecialChar::HardHyphen, 1);
                return true;
            case kSoftHyphen:
            case kSoftHyphen2:
                out.putSpecial(SpecialChar::OptionalHyphen, 1);
                return true;
            case kTab:
                out.putSpecial(SpecialChar::Tab, 1);
                return true;
            case kSpace:
                if (argument == 2) {
                    out.putSpecial(SpecialChar::HardSpace, 1);
                } else {
                    out.putChar(' ');
                }
                return true;
            case kPageBreak:
                out.putSpecial(SpecialChar::HardPageBreak, 1);
                return false;
            case kComma:
                out.putChar(',');
                return true;
            case kPoint:
                out.putChar('.');
                return true;
            case kAlignCode:
                align(argument);
                return false;
            case kStyleCode:
                if (changeStyle(argument)) {
                    // Once the paragraph has text, the new style's set waits for the next one.
                    // style_ is already changed, though, so attribute codes in the rest of this
                    // paragraph work against the new style.
                    if (hasText) {
                        saved.stylePending = 1;
                    } else {
                        putStyleSet();
                    }
                }
                return false;
            default:
                return false;
        }
    }

    void script(int argument) {
        // 0 opens and 129 closes superscript; 1 opens and 128 closes subscript. After 0, 0, 129
        // the count is 1 and superscript stays on. The limits keep the byte from wrapping round to
        // 0 at the top or to 255 at the bottom.
        BYTE& nesting = (argument == 0 || argument == 129) ? saved.superNesting : saved.subNesting;
        if (argument == 0 || argument == 1) {
            if (nesting < 255) ++nesting;
        } else if (argument == 129 || argument == 128) {
            if (nesting > 0) --nesting;
        }
    }

    void underline(int argument) {
        if (argument == 0) {
            toggle(kUnderline, true);
            toggle(kDouble, true);
            return;
        }
        const BYTE on = argument == 2 ? kUnderline : argument == 3 ? kDouble : 0;
        if (on == 0) return;
        const BYTE other = on == kUnderline ? kDouble : kUnderline;
        // Single and double take turns: in a style without underline, 2 turns single on, and a
        // following 3 turns double on and clears the flip of single. Marking the other one as
        // overridden keeps a later style from changing it.
        toggle(on, false);
        saved.toggled = static_cast<BYTE>(saved.toggled & ~other);
        saved.overridden |= other;
    }

    void align(int argument) {
        // In the order of the argument, which is also the order of the two alignment bits in a
        // style record.
        static constexpr ParaAlign kAligns[] = {ParaAlign::Left, ParaAlign::Right, ParaAlign::Justify,
                                                ParaAlign::Centre};
        if (argument == 4) {
            // Back to the style's alignment, but not sent at once: putPendingAlign() does so at
            // the next paragraph's start or behind the next plain character, if it still differs.
            saved.toggled = static_cast<BYTE>(saved.toggled & ~kAlignOverride);
            alignPending_ = true;
            return;
        }
        if (argument > 4) return;
        saved.toggled |= kAlignOverride;
        saved.alignOverride = static_cast<WORD>(kAligns[argument]);
        if (currentAlign() != alignSent_) {
            alignSent_ = currentAlign();
            out.putAlign(alignSent_);
        }
    }

    // Passes over a group and every group nested in it, holding the open codes on a stack of their own.
    void skipGroup(int opening) {
        skipSequence(opening);
        std::vector<BYTE> open{static_cast<BYTE>(opening)};
        while (!open.empty()) {
            const int c = text();
            if (c < 0) return;
            if (c >= 32) continue;
            // Sequences inside a group are passed over whole, or an argument byte of 25 or 30
            // would be taken for a group code.
            skipSequence(c);
            // Tested before the opening case, because the innermost open code seen again closes
            // its group and does not nest a new one.
            if (c == open.back()) {
                open.pop_back();
            } else if (c == kGroup || c == kGroup2) {
                open.push_back(static_cast<BYTE>(c));
            }
        }
    }

    // One item holds a list of 2-byte offsets, the other the names they point to, each ended by a
    // NUL. Missing items leave the table empty and are no error.
    void fontTable() {
        if (fontOffsets_ >= fonts_.count || fontPool_ >= fonts_.count) return;
        const DWORD table = itemOffset(fonts_, fontOffsets_);
        const DWORD pool = itemOffset(fonts_, fontPool_);
        if (table == kNoItem || pool == kNoItem) return;
        const WORD length = wordAt(indexAt(fonts_, fontOffsets_) + 6);
        // The item's length counts its 8 leading bytes, so a length of 28 means 10 offsets.
        const int count = length >= 8 ? (length - 8) / 2 : 0;
        DWORD id = 0;
        for (int i = 0; i < count; ++i) {
            const WORD offset = wordAt(content(fonts_, table) + 2 * static_cast<DWORD>(i));
            // Offset 0 is valid for the first name, at the start of the pool; after that it ends
            // the list.
            if (offset == 0 && i > 0) break;
            seekTo(content(fonts_, pool) + offset);
            std::string name;
            for (int c = in.u8(); c != 0; c = in.u8()) {
                if (name.size() < kMaxFaceName) name += static_cast<char>(c);
            }
            if (!name.empty()) out.putFontTableEntry(id++, 1, name.c_str());
        }
    }

    // Both tables are filled by open() and indexed by style number; the length is kept because it
    // decides where the tab list starts.
    std::array<DWORD, 256> styleOffsets_{};
    std::array<BYTE, 256> styleLengths_{};
    Style style_;
    Stream pages_, fonts_, styles_;
    DWORD directory_ = 0;
    WORD entrySize_ = 0;
    WORD indexEntry_ = 16;
    int entries_ = 0;
    DWORD frameSize_ = 92;
    WORD fontOffsets_ = 0;
    WORD fontPool_ = 0;
    LONG pageWidth_ = 0;
    LONG left_ = kDefaultMargin;
    LONG right_ = kDefaultMargin;
    // This and the two fields below record what the output was last told. They are not saved, so
    // read() sets them afresh at the start of each step.
    BYTE sentBits_ = 0;
    ParaAlign alignSent_ = ParaAlign::Left;
    bool alignPending_ = false;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::LegacyFilter)
