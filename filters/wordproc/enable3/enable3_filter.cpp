// RF67ENW reads Enable Word Processor 3 documents: a short header, then from the text start a stream of line
// records. A record opens with a plain length byte, or with a flag byte and 0xFF and lengths; the flags of the
// last full head govern the shorter heads after it. A record's text holds code page 437 characters with codes
// for tabs, repeats, indents and attribute escapes; its trailer marks headers, footers, notes and page breaks,
// and whether a ruler record is in force. Rulers give the margins, justification and tab stops in columns.
#include <algorithm>
#include <array>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

// At ten columns to the inch (1440 twips), the default right margin of column 80 comes to 11520
// twips.
constexpr LONG kTwipsPerColumn = 144;
constexpr std::size_t kMaxTabs = 160;
constexpr int kMaxVersion = 64;
constexpr int kTrailerMark = 10;  // the trailer byte that marks a record lies this far past its text

// step() treats kText and kWideText alike; what sets a wide record apart in the output is wide_.
// Reading stops only with kHead in force, so read() can take up again at a record head.
enum State : BYTE { kHead = 1, kText = 2, kBlock = 3, kWideText = 4 };
// Tells how to read a head whose second byte is not 0xFF. With kNoChain its one byte is both flags
// and length, with kLines it is a line's length, and with kBlocks a block's length, with a high
// byte after it if the flags have 0x08.
enum Chain : BYTE { kNoChain = 0, kLines = 1, kBlocks = 3 };
enum Subdoc : BYTE { kNoSubdoc = 0, kHeaderFooter = 1, kNote = 2 };
enum Attribute : BYTE { kBold = 0x01, kUnderline = 0x02, kItalic = 0x04, kSuperscript = 0x08, kSubscript = 0x10 };
constexpr auto kAttributes = wordproc::attrTable<BYTE>({{kBold, CharAttr::Bold},
                                                        {kItalic, CharAttr::Italic},
                                                        {kUnderline, CharAttr::Underline},
                                                        {kSuperscript, CharAttr::Superscript},
                                                        {kSubscript, CharAttr::Subscript}});
enum TabKind : WORD { kLeftTab = 0, kRightTab = 1, kCentreTab = 2, kDecimalTab = 3 };

struct Tab {
    WORD column = 0;
    WORD kind = kLeftTab;
};

// What a later read() needs to go on from a paragraph end. The chain and flags belong here because
// a shorter head cannot be understood without them; the record lengths do not, since a stop never
// falls inside a record.
struct SaveData {
    long position = 0;
    long ruler = -1;  // of the ruler in force
    WORD ended = 0;
    BYTE attributes = 0;
    State state = kHead;
    Chain chain = kNoChain;
    Subdoc subdoc = kNoSubdoc;
    BYTE justified = 0;
    BYTE flags = 1;  // of the last full head
    BYTE left = 0;
    BYTE right = 80;
    WORD height = 24;
    WORD tabCount = 0;
    std::array<Tab, kMaxTabs> tabs{};
    BYTE continues = 1;  // the paragraph goes on after the record being read
    SHORT indent = -1;   // columns an indent code set past the left margin, which holds until the margins change
};

// The end of the file where a record still goes on, which ends the document.
struct DocumentEnds {};

class Enable3Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::EnableWP30), FormatClass::WordProcessing, "Enable Word Processor 3.x"}};
    static constexpr const char* kBuildDate = "Feb 17 1993";
    static constexpr const char* kBuildTime = "11:47:02";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(3);
        // The text start is at offsets 3 and 4, low byte first, and the version at offset 5, so
        // the two reads must stay in this order.
        const long start = static_cast<SHORT>(in.u16le());
        if (in.u8() >= kMaxVersion) return OpenResult::UnsupportedVersion;
        in.seek(start);
        saved.position = start;
        return OpenResult::Ok;
    }

    // Every step starts with the margins, indents, alignment, attributes, stops and height in force.
    void read() {
        out.putMargins(saved.left * kTwipsPerColumn, saved.right * kTwipsPerColumn);
        // An indent of -1 means none was set, and max() turns it into the plain left margin. With
        // left 10 and indent 5 the result is 15 columns, or 2160 twips.
        const LONG indent = (saved.left + std::max<SHORT>(saved.indent, 0)) * kTwipsPerColumn;
        out.putIndents(indent, 0, indent);
        out.putAlign(saved.justified ? ParaAlign::Justify : ParaAlign::Left);
        emitAttributes();
        emitTabStops();
        out.putHeight(saved.height);
        // These two are not in the save data, so they are reset here; both are also clear after
        // every paragraph break.
        wide_ = false;
        characters_ = 0;
        try {
            for (;;) {
                if (step() == Flow::Stop) return;
            }
        } catch (const DocumentEnds&) {
            out.putBreak(BreakType::EndOfFile);
        }
    }

    // The save data holds the margins and the whole tab list, so a seek only moves.
    void seek() { in.seek(saved.position); }

private:
    // For bytes that must be there: running out of file unwinds to read(), which closes the
    // document. Places that can cope with the end call in.get() and test for a negative value.
    int next() {
        const int c = in.get();
        if (c < 0) throw DocumentEnds{};
        return c;
    }

    Flow step() {
        switch (saved.state) {
            case kHead:
                if (!readHead()) {
                    out.putBreak(BreakType::EndOfFile);
                    return Flow::Stop;
                }
                // A one-byte head with a length has already set kText and skips classify(), so
                // continues and wide_ keep the values they had. All other heads are classified
                // while the read position is still just after the head.
                if (saved.state != kText) classify();
                return Flow::Continue;
            case kBlock:
                in.skip(recordLength_);
                // The block's bytes are passed over: nothing of it is left for the trailer.
                recordLength_ = 0;
                textLength_ = 0;
                // With both lengths zero, the next step reads no text and goes straight to
                // paragraphEnd(), so a skipped block leaves a paragraph break in its place.
                saved.continues = 0;
                saved.state = kText;
                return Flow::Continue;
            default:
                // Set before the text is read, so that whichever way this step ends, the next one
                // begins with a new head.
                saved.state = kHead;
                if (specialRecord()) return Flow::Continue;
                textLoop();
                skipTrailer();
                return paragraphEnd();
        }
    }

    // A record's head; false at the end of the document.
    bool readHead() {
        recordLength_ = textLength_ = 0;
        const int x = next();
        const int y = next();
        if (saved.chain != kNoChain && y != 0xFF) {
            in.unget();
            recordLength_ = x;
            if (saved.chain == kBlocks) {
                if (saved.flags & 0x08) recordLength_ = x + 256 * next();
            } else {
                // recordLength_ must be set before this call, which copies it when the line has no
                // trailer.
                lineTextLength(x);
            }
            return true;
        }
        if (y != 0xFF) {
            in.unget();
            saved.flags = static_cast<BYTE>(x);
            recordLength_ = textLength_ = x;
            // A zero byte leaves the state at kHead, so classify() sees flags of 0 and a length of
            // 0 and makes the record a paragraph end.
            if (x != 0) saved.state = kText;
            return true;
        }
        saved.flags = static_cast<BYTE>(x);
        if (x & 0x01) {
            saved.state = kBlock;
            saved.chain = kBlocks;
            recordLength_ = next();
            if (x & 0x08) recordLength_ += 256 * next();
            return true;
        }
        saved.state = kHead;
        saved.chain = kLines;
        const int v = next();
        if (v != 0xFF) {
            recordLength_ = v;
            lineTextLength(v);
            return true;
        }
        // A head of flags and three 0xFF bytes, or the end of the file here, ends the document.
        // Any other byte is put back, to be read as the text length or as text.
        const int w = in.get();
        if (w < 0 || w == 0xFF) return false;
        in.unget();
        if (x & 0x02) {
            recordLength_ = textLength_ = 0xFF;
        } else {
            textLength_ = next();
            // The length is 255, and the text length byte just read counts as one of them, which
            // leaves 254. lineTextLength() subtracts it in the same way.
            recordLength_ = 0xFE;
        }
        return true;
    }

    // A separate text length follows only if the flags are not zero, have none of 0x02, 0x04 and
    // 0x20, and x is not zero. For x = 40 and a next byte of 20, the record has 39 bytes left: 20
    // of text and 19 of trailer. Otherwise the whole record is text.
    void lineTextLength(int x) {
        const BYTE f = saved.flags;
        if (!(f & (0x02 | 0x04 | 0x20)) && f != 0 && x != 0) {
            textLength_ = next();
            recordLength_ = x - 1;
        } else {
            textLength_ = recordLength_;
        }
    }

    // Picks the treatment from the flags, and the order of the tests matters: 0x50 must come
    // before the test for 0x10 or 0x40, which it would also meet, and 0x02 with 0x40 before 0x02
    // alone. Rulers and 0x50 records are used up here and leave the state at kHead, so the next
    // step reads a new head.
    void classify() {
        wide_ = false;
        saved.continues = 1;
        const BYTE f = saved.flags;
        if ((f & 0x08) && !(f & 0x01)) {
            parseRuler();
        } else if (f == 0x50) {
            in.skip(recordLength_);
        } else if (f == 0) {
            // An empty record with no flags is a blank line and ends the paragraph; one with text
            // lets it run on into the next record.
            if (recordLength_ == 0) saved.continues = 0;
            saved.state = kText;
        } else if ((f & 0x04) || ((f & 0x02) && (f & 0x40))) {
            // The text of this record is still read; the paragraph ends after it.
            saved.continues = 0;
            saved.state = kText;
        } else if (f & 0x20) {
            saved.state = kText;
            wide_ = true;
        } else if (f & 0x02) {
            saved.state = kWideText;
        } else if (f & (0x10 | 0x40)) {
            saved.state = kWideText;
            wide_ = true;
        }
    }

    // Reads textLength_ bytes. Operands go through arg, so they count against the text length just
    // as the codes do, and the loop ends where the trailer begins.
    void textLoop() {
        int left = textLength_;
        const auto arg = [&] {
            --left;
            return next();
        };
        while (left > 0) {
            const int c = arg();
            if (c == 0x09) {
                out.putSpecial(SpecialChar::Tab, 1);
            } else if (c == 0xF4) {
                // A repeat is a count and then a character: F4 05 2D puts out five hyphens. A
                // count of zero puts out nothing.
                const int n = arg();
                const int ch = arg();
                for (int i = 0; i < n; ++i) {
                    if (ch == 0x09) {
                        out.putSpecial(SpecialChar::Tab, 1);
                    } else {
                        out.putChar(static_cast<WORD>(ch));
                    }
                }
            } else if (c == 0xF5) {
                saved.indent = static_cast<SHORT>(arg());
                const LONG indent = (saved.left + saved.indent) * kTwipsPerColumn;
                out.putIndents(indent, 0, indent);
            } else if (c == 0xF8) {
                escape(arg(), arg);
            } else if (c == 0x10 || c == 0x11 || (c >= 0x1E && c <= 0xF3) || c == 0xF6 || c == 0xF7 || c >= 0xF9) {
                out.putChar(static_cast<WORD>(c));
                ++characters_;
            }
        }
    }

    template <class Arg>
    void escape(int s, Arg& arg) {
        if (s == 0xF1 || s == 0xF4 || s == 0xF5 || s == 0xF8 || s == 0xF9 || s == 0xFC || s == 0xFD) {
            arg();
            arg();
            return;
        }
        // A code from 0xD0 to 0xDF switches subscript on, or off if it is already on. Every other
        // code that gets this far switches it off.
        if (s >= 0xD0 && s <= 0xDF && !(saved.attributes & kSubscript)) {
            setAttribute(kSubscript, true);
        } else {
            setAttribute(kSubscript, false);
        }
        if (s >= 0xCF) return;
        // These are the document's bits, not those of Attribute: italic is 0x08 here but 0x04
        // there. Set bits only add, so 0x44 puts on bold and underline and leaves italic as it
        // was; a code with none of the four clears everything.
        if (s & (0x04 | 0x08 | 0x40 | 0x80)) {
            if (s & 0x04) setAttribute(kBold, true);
            if (s & 0x08) setAttribute(kItalic, true);
            if (s & 0x40) setAttribute(kUnderline, true);
            if (s & 0x80) setAttribute(kSuperscript, true);
        } else {
            for (const BYTE bit : {kBold, kItalic, kUnderline, kSuperscript}) setAttribute(bit, false);
            saved.attributes = 0;
        }
    }

    void setAttribute(BYTE bit, bool on) { kAttributes.change(out, saved.attributes, bit, on); }

    // A step starts with every attribute off; those on are sent.
    void emitAttributes() { kAttributes.putOn(out, saved.attributes); }

    void emitTabStops() {
        // An empty list is sent too, which is how a ruler without stops clears the earlier ones.
        out.startTabs();
        for (std::size_t i = 0; i < saved.tabCount; ++i) {
            const Tab& t = saved.tabs[i];
            TabStop stop{TabType::Left, 0, 0, t.column * kTwipsPerColumn};
            if (t.kind == kRightTab) stop.type = TabType::Right;
            if (t.kind == kCentreTab) stop.type = TabType::Centre;
            if (t.kind == kDecimalTab) {
                stop.type = TabType::Character;
                stop.alignChar = '.';
            }
            out.putTab(stop);
        }
        out.endTabs();
    }

    // Expects the read position at the end of the text, and moves it to the next record's head.
    void skipTrailer() {
        if (recordLength_ > textLength_) in.skip(recordLength_ - textLength_);
    }

    // A record whose trailer marks a header, footer, note or page break; its text is not read.
    bool specialRecord() {
        const int t = recordLength_ - textLength_;
        // A trailer of ten bytes or fewer has no mark byte, so the record is ordinary text.
        if (t <= kTrailerMark) return false;
        const long back = in.tell();
        in.seek(back + textLength_ + kTrailerMark);
        const int k = next();
        switch (k) {
            case 1:
            case 2:
                // The same mark opens and closes: the first starts the header or footer, the
                // records after it are read as its text, and the next one ends it.
                if (saved.subdoc == kHeaderFooter) {
                    saved.subdoc = kNoSubdoc;
                    out.putBreak(BreakType::SubdocEnd);
                } else {
                    saved.subdoc = kHeaderFooter;
                    out.putBreak(BreakType::SubdocBegin);
                    out.subdocInfo(static_cast<WORD>(k), 3);
                }
                break;
            case 3:
            case 16:
                if (saved.subdoc == kNote) {
                    saved.subdoc = kNoSubdoc;
                    out.putBreak(BreakType::SubdocEnd);
                } else {
                    saved.subdoc = kNote;
                    out.putBreak(BreakType::SubdocBegin);
                    out.subdocInfo(3, 1);
                }
                break;
            case 10:
                out.putSpecial(SpecialChar::HardPageBreak, 2);
                break;
            case 14:
            case 15:
            case 19:
            case 20:
            case 21:
            case 22:
            case 23:
                in.seek(back);
                return false;
            default:
                if (k > 24) {
                    in.seek(back);
                    return false;
                }
                break;
        }
        // The mark and the ten bytes before it are behind the read position. With 20 bytes of text
        // and a trailer of 19, the mark is at offset 30, and skipping 8 from 31 reaches the
        // record's end at 39.
        in.skip(t - kTrailerMark - 1);
        return true;
    }

    Flow paragraphEnd() {
        // A left margin other than zero counts as a character, so the next test cannot end the
        // paragraph for such a line.
        if (!wide_ && saved.left != 0) ++characters_;
        if (saved.flags == 0 && characters_ == 0) saved.continues = 0;
        // characters_ is kept here, so it adds up over all the records of one paragraph.
        if (saved.continues) return Flow::Continue;
        if (wide_) {
            // A wide paragraph gets margins from zero to 160 columns, or 80 if the right margin is
            // 80 or less. They must go out before the break that ends the paragraph; the ruler's
            // margins come back after it.
            out.putMargins(0, saved.right >= 81 ? 23040 : 11520);
            out.putIndents(0, 0, 0);
        }
        const bool wide = wide_;
        wide_ = false;
        characters_ = 0;
        const Flow flow = out.putBreak(BreakType::Paragraph);
        if (wide) {
            saved.indent = -1;
            out.putMargins(saved.left * kTwipsPerColumn, saved.right * kTwipsPerColumn);
            out.putIndents(saved.left * kTwipsPerColumn, 0, saved.left * kTwipsPerColumn);
        }
        return flow;
    }

    // A ruler record at the read position just after its head.
    void parseRuler() {
        saved.tabCount = 0;
        const long start = in.tell();
        in.seek(start + textLength_ + kTrailerMark);
        const bool inForce = in.get() == 0;
        in.seek(start);
        if (inForce) saved.ruler = start - 1;
        // The first byte of the ruler's text is not a column; the one after it stands at column 0.
        next();
        if (textLength_ > 0) rulerCharacters(textLength_ - 1, inForce);
        in.seek(start + textLength_);
        skipTrailer();
    }

    // Stops beyond kMaxTabs are dropped.
    void addTab(LONG column, WORD kind) {
        if (saved.tabCount < kMaxTabs) saved.tabs[saved.tabCount++] = {static_cast<WORD>(column), kind};
    }

    // The ruler's characters by column; the letters act only for a ruler in force.
    void rulerCharacters(int count, bool inForce) {
        saved.tabCount = 0;
        BYTE left = saved.left, right = saved.right;
        // Stays at -1 if the ruler has neither R nor J, and the alignment is then left alone.
        int justified = -1;
        LONG column = 0;
        for (int i = 0; i < count; ++i) {
            const int c = in.get();
            if (c < 0) break;
            // A run takes three bytes of the count but k columns of the ruler, so i and column
            // advance by different amounts.
            if (c == 0xF4) {
                const int k = in.get();
                const int r = in.get();
                i += 2;
                if (k < 0 || r < 0) break;
                if (inForce) rulerRun(r, k, column);
                column += k;
                continue;
            }
            if (inForce) {
                switch (c) {
                    case 'L':
                        left = static_cast<BYTE>(column);
                        break;
                    case 'R':
                        right = static_cast<BYTE>(column);
                        justified = 0;
                        break;
                    case 'J':
                        right = static_cast<BYTE>(column);
                        justified = 1;
                        break;
                    case 'A':
                    case 'I':
                    case 'X':
                    case '^':
                    case 'a':
                    case 'i':
                    case 'T':
                        addTab(column, kLeftTab);
                        break;
                    case 'N':
                        addTab(column, kDecimalTab);
                        break;
                    default:
                        break;
                }
            }
            ++column;
        }
        if (!inForce) {
            // The list is empty from here on, in what is shown as in what a step starts from.
            emitTabStops();
            return;
        }
        saved.left = left;
        saved.right = right;
        // An indent is measured from the old left margin, so a new ruler cancels it.
        saved.indent = -1;
        out.putMargins(saved.left * kTwipsPerColumn, saved.right * kTwipsPerColumn);
        out.putIndents(saved.left * kTwipsPerColumn, 0, saved.left * kTwipsPerColumn);
        emitTabStops();
        if (justified >= 0 && justified != saved.justified) {
            saved.justified = static_cast<BYTE>(justified);
            out.putAlign(saved.justified ? ParaAlign::Justify : ParaAlign::Left);
        }
    }

    // Places the stops for k equal characters starting at column. A run of eight A's from column 0
    // gives one stop at its last column, 7; five ^ from column 10 give a centre stop in the
    // middle, at 12; three T's from column 10 give stops at 10, 11 and 12.
    void rulerRun(int r, int k, LONG column) {
        switch (r) {
            case 'A':
            case 'I':
            case 'a':
            case 'i':
                addTab(column + k - 1, kLeftTab);
                break;
            case 'N':
                addTab(column + k - 1, kDecimalTab);
                break;
            case 'X':
                addTab(column, kLeftTab);
                break;
            case '^':
                addTab(column + (k - 1) / 2, kCentreTab);
                break;
            case 'T':
                for (int i = 0; i < k; ++i) addTab(column + i, kLeftTab);
                break;
            default:
                break;
        }
    }

    // Both lengths are set by readHead() and hold for one record; what lies between them is the
    // trailer.
    int recordLength_ = 0;
    int textLength_ = 0;
    bool wide_ = false;
    // Characters written singly since the last paragraph break; tabs and repeats are not counted.
    long characters_ = 0;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::Enable3Filter)
