// RF67PFS reads PFS: Write, Professional Write, IBM Writing Assistant and PFS: First Choice documents: text of
// one byte a character after a fixed header that holds the margins, the tab stops and two header and two
// footer lines. A character with its top bit set is followed by an attribute byte; commands stand between
// asterisks. Six variants, told apart by signatures in the header, end their lines in four ways.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

// Ten columns to the inch, at 1440 twips an inch: a left margin of 9 columns goes out as 1296
// twips.
constexpr LONG kTwipsPerColumn = 144;
// Bounds the saved tab arrays, so each loop that stores a stop tests its count against this or a
// smaller limit.
constexpr std::size_t kMaxTabs = 100;
// Fewer than can be stored: putTabs() sends the first 30 stops and leaves the rest in the save
// data.
constexpr std::size_t kSentTabs = 30;
constexpr BYTE kDecimal = '.';
constexpr WORD kCommandFlags = 7;
// One more than the longest keyword with its closing character ("JUSTIFY " and "PRINTER " have 8),
// so a word cut off at this length matches none of them.
constexpr std::size_t kMaxWord = 9;

// Numbering starts at 1, which makes Type3 and Type4 the variants 4 and 5 that the coded-line
// reader serves.
enum class Variant { Write1 = 1, Write2, Ibm, Type3, Type4, Gerbil };
// How the ends of lines are read. Wrapped and FormFeed work out from the line's width whether a
// paragraph goes on; Coded and Flagged are told by bytes at the start of the line.
enum class Reader { Wrapped, Coded, FormFeed, Flagged };

// The bits have the same values as in the attribute byte after a character of the text, so
// decode() can mask that byte straight into a set.
enum Attribute : BYTE { kUnderline = 0x01, kBold = 0x02, kItalic = 0x04, kSuperscript = 0x08, kSubscript = 0x10 };
// The order in which a step's start sends them, and the order in which a change of them is sent.
constexpr auto kStartOrder = wordproc::attrTable<BYTE>({{kBold, CharAttr::Bold},
                                                        {kUnderline, CharAttr::Underline},
                                                        {kItalic, CharAttr::Italic},
                                                        {kSuperscript, CharAttr::Superscript},
                                                        {kSubscript, CharAttr::Subscript}});
constexpr auto kChangeOrder = wordproc::attrTable<BYTE>({{kUnderline, CharAttr::Underline},
                                                         {kItalic, CharAttr::Italic},
                                                         {kBold, CharAttr::Bold},
                                                         {kSubscript, CharAttr::Subscript},
                                                         {kSuperscript, CharAttr::Superscript}});

// Control bytes inside the text. Bytes 0 to 3 matter too, but only to the coded-line reader, where
// they open a line.
enum Code : int { kFormatRecord = 7, kFormFeed = 12, kReturn = 13, kEndOfText = 14 };

// Areas of the header and footer lines, as bits of the save data's pending byte.
enum AreaBit : BYTE { kAreaOpen = 0x01, kHeader1 = 0x02, kHeader2 = 0x04, kFooter1 = 0x08, kFooter2 = 0x10 };

// The state a step starts from. The header readers fill it, the line readers keep it up to date,
// and read() sends margins, attributes, tabs and spacing from it before any text.
struct SaveData {
    long position = 0;
    WORD left = 0;  // columns
    WORD right = 0;
    WORD indentSent = 0;
    // Holds the areas still to be sent; read() turns to the body text once it is zero.
    BYTE areas = 0;
    WORD tabCount = 0;
    // The attributes in force in the output. It has to follow what was sent, as changes are worked
    // out against it.
    BYTE attributes = 0;
    BYTE areaAttributes = 0;
    // While this is 1, lineBytes() drops the next return it meets and clears it. The header reader
    // for the GERBILDOC variant sets it to 0, since there the first return ends a real line.
    BYTE skipFirstReturn = 1;
    // For the coded-line reader: 0 for an ordinary line, 1 in the part of a code 2 line that is
    // shown, 2 in the part that is dropped.
    BYTE lineState = 0;
    BYTE areaOpen = 0;
    BYTE height = 24;
    std::array<WORD, kMaxTabs> tabColumns{};
    std::array<BYTE, kMaxTabs> tabKinds{};
    WORD spacing = 240;      // the line spacing a line end set last, which a step starts with
    WORD firstLineSent = 0;  // with the left indent, what the coded-line reader's paragraphs keep
};

// Where the text of a header or footer line lies: position is the byte after the length byte.
struct Area {
    long position = 0;
    BYTE length = 0;
};

// The end of the file inside the text, which ends it.
struct TextEnds {};

// Each keyword includes the blank or asterisk that ends it, so "N*" matches but "N" followed by a
// blank does not. "NEW ", "JUSTIFY " and "JY " are not enough alone: command() checks a second
// word for them.
constexpr std::array<std::string_view, 18> kKeywords = {"N*",     "NEW ", "PAGE*",    "JUSTIFY ", "JY ",     "YES*",
                                                        "Y*",     "NO*",  "PRINTER ", "P ",       "CENTER*", "C*",
                                                        "GRAPH ", "G ",   "JOIN ",    "J ",       "RIGHT*",  "R*"};

// open() settles the variant and the line reader from the file's own bytes and lets a header
// reader fill the save data and areas_. read() then sends the set-up, the header and footer lines,
// and the text, one line() call at a time, until a break answers Stop or the text ends.
class PfsFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::PFSWriteA), FormatClass::WordProcessing, "PFS: WRITE A"},
        {static_cast<WORD>(FormatId::PFSWriteB), FormatClass::WordProcessing, "PFS: WRITE B"},
        {static_cast<WORD>(FormatId::ProfessionalWrite1), FormatClass::WordProcessing, "Professional Write 1"},
        {static_cast<WORD>(FormatId::ProfessionalWrite2), FormatClass::WordProcessing, "Professional Write 2"},
        {static_cast<WORD>(FormatId::IBMWritingAssistant), FormatClass::WordProcessing, "IBM Writing Assistant"},
        {static_cast<WORD>(FormatId::FirstChoiceWP), FormatClass::WordProcessing, "PFS: First Choice 2.0"},
        {static_cast<WORD>(FormatId::FirstChoice3WP), FormatClass::WordProcessing, "PFS: First Choice 3.0"}};
    static constexpr const char* kBuildDate = "Jan 11 1993";
    static constexpr const char* kBuildTime = "13:30:18";

    // The save data is cleared before anything is read, because the header readers add area bits
    // with |= and leave some fields at their defaults.
    OpenResult open(FormatId id) {
        charSet = CharSet::Oem;
        openName = nameOf(id);
        saved = {};
        if (!detectVariant()) return frame::kNotThisFormat;
        if (variant_ == Variant::Gerbil) {
            readGerbilHeader();
        } else {
            readWriteHeader();
        }
        return OpenResult::Ok;
    }

    // The set-up goes out before the text at every start. Header and footer lines come next, each
    // with indents and alignment put back first, because the line before may have been centred or
    // set right.
    void read() {
        out.putMargins(saved.left * kTwipsPerColumn, saved.right * kTwipsPerColumn);
        putAttributeStates();
        putTabs();
        while (saved.areas != 0) {
            out.putIndents(0, 0, 0);
            out.putAlign(ParaAlign::Left);
            if (putHeaderFooter() == Flow::Stop) return;
        }
        // Coded lines keep their indents from paragraph to paragraph; the other readers go back to none.
        if (reader_ == Reader::Coded) {
            out.putIndents(saved.indentSent * kTwipsPerColumn, 0, saved.firstLineSent * kTwipsPerColumn);
        } else {
            out.putIndents(0, 0, 0);
        }
        out.putAlign(ParaAlign::Left);
        out.putHeight(24);
        out.putSpacing(LineSpacing::Auto, saved.spacing, 0, 0);
        try {
            for (;;) {
                if (line() == Flow::Stop) return;
            }
        } catch (const TextEnds&) {
            // A file that stops without an end-of-text byte still gets its closing break here,
            // whichever reader was in the middle of a line.
            out.putBreak(BreakType::EndOfFile);
        }
    }

private:
    // The id only picks the name; an id that is not in the table goes by the last one's.
    static const char* nameOf(FormatId id) {
        for (const FilterFormatEntry& entry : kFormats) {
            if (entry.formatId == static_cast<WORD>(id)) return entry.name;
        }
        return std::end(kFormats)[-1].name;
    }

    // Looks for GERBILDOC at byte 9 first, then for a six-character signature at 641. "WRD PC" and
    // "TYPE 2" also need a '1' or '2' at byte 649 to tell Write1 from Write2; any other value
    // there refuses the file.
    bool detectVariant() {
        std::array<BYTE, 9> gerbil{};
        in.seek(9);
        in.readSome(gerbil);
        in.seek(18);
        version_ = in.get();
        if (std::string_view(reinterpret_cast<const char*>(gerbil.data()), gerbil.size()) == "GERBILDOC") {
            variant_ = Variant::Gerbil;
            // Only version '3' has flag bytes in front of its lines; any other value, the end of
            // the file included, gets the form-feed reader.
            reader_ = version_ == '3' ? Reader::Flagged : Reader::FormFeed;
            return true;
        }
        std::array<BYTE, 6> sig{};
        in.seek(641);
        in.readSome(sig);
        in.seek(649);
        const int which = in.get();
        const std::string_view s(reinterpret_cast<const char*>(sig.data()), sig.size());
        if (s == "WRD PC" || s == "TYPE 2") {
            if (which == '1')
                variant_ = Variant::Write1;
            else if (which == '2')
                variant_ = Variant::Write2;
            else
                return false;
            reader_ = Reader::Wrapped;
        } else if (s == "IBM   ") {
            variant_ = Variant::Ibm;
            reader_ = Reader::Wrapped;
        } else if (s == "TYPE 3" || s == "TYPE 4") {
            variant_ = s == "TYPE 3" ? Variant::Type3 : Variant::Type4;
            reader_ = Reader::Coded;
        } else {
            return false;
        }
        return true;
    }

    // Notes the area at index 0 to 3 (two headers, then two footers) and sets its pending bit:
    // index 2 gives 0x02 << 2 = 0x08, kFooter1. A length of zero, or one past the end of the file,
    // sets no bit, so that line is left out.
    void markArea(int index, long lengthAt) {
        in.seek(lengthAt);
        const int length = in.get();
        areas_[static_cast<std::size_t>(index)] = {lengthAt + 1, static_cast<BYTE>(std::max(length, 0))};
        if (length > 0) saved.areas |= static_cast<BYTE>(kHeader1 << index);
    }

    // Uses the codes that putHeaderFooter() tests: 0 centred, 2 right, and 1, which leaves the
    // left alignment read() has set.
    static int alignmentOf(int letter) { return letter == 'C' ? 0 : letter == 'R' ? 2 : 1; }

    void readGerbilHeader() {
        in.seek(0);
        // The file counts columns from 1 and the save data from 0, so a stored 10 becomes 9.
        saved.left = static_cast<WORD>(in.u16le() - 1);
        saved.right = static_cast<WORD>(in.u16le() - 1);
        const std::array<long, 4> lengths = {28, 110, 192, 274};
        for (int i = 0; i < 4; ++i) markArea(i, lengths[static_cast<std::size_t>(i)]);
        in.seek(356);
        headerAlign_ = alignmentOf(in.get());
        footerAlign_ = alignmentOf(in.get());
        // Two bytes, each of which may be U or B in either order; other values add nothing.
        const auto attributeSet = [&](long at) {
            in.seek(at);
            BYTE set = 0;
            for (int i = 0; i < 2; ++i) {
                const int c = in.get();
                if (c == 'U') set |= kUnderline;
                if (c == 'B') set |= kBold;
            }
            return set;
        };
        // The footer's pair stands before the header's in the file.
        footerAttributes_ = attributeSet(359);
        headerAttributes_ = attributeSet(363);
        in.seek(366);
        std::size_t count = 0;
        // Two layouts of the tab ruler. Here each of 99 columns has a byte of its own, whose
        // lowest bit marks a stop.
        if (version_ != '2' && version_ != '3') {
            for (WORD column = 0; column < 99; ++column) {
                if ((in.get() & 1) && count < kMaxTabs) saved.tabColumns[count++] = column;
            }
        } else {
            // Here each column is one bit, lowest bit first: byte 2 with the value 0x05 sets stops
            // at columns 16 and 18. The end of the file reads as a byte without stops.
            for (WORD n = 0; n < 31; ++n) {
                const int bits = std::max(in.get(), 0);
                for (WORD b = 0; b < 8; ++b) {
                    if ((bits >> b & 1) && count < kMaxTabs) saved.tabColumns[count++] = static_cast<WORD>(8 * n + b);
                }
            }
        }
        saved.tabCount = static_cast<WORD>(count);
        saved.skipFirstReturn = 0;
        saved.position = 512;
        in.seek(512);
    }

    // Handles the variants recognised by the signature at 641. The text starts after the first
    // form feed from byte 1024 on, so its position is found by reading and not fixed as in the
    // other header.
    void readWriteHeader() {
        // These margins stand in for the ones at byte 10, and no tab stops are read. A format
        // record ahead of the text can still change the margins below.
        if (variant_ == Variant::Type4) {
            saved.left = 9;
            saved.right = 69;
        } else {
            in.seek(10);
            saved.left = static_cast<WORD>(in.u16le() - 1);
            saved.right = static_cast<WORD>(in.u16le() - 1);
            in.u16le();
            std::array<int, 78> kinds{};
            // The kinds are 16-bit values of which the low byte is kept; the high byte has to be
            // read too, to keep in step.
            for (int& k : kinds) {
                k = in.u8();
                in.u8();
            }
            std::vector<WORD> normal, decimal;
            // The columns follow in a table parallel to the kinds: kind 15 is a normal stop, 16 a
            // decimal one, and entries of other kinds are passed over.
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                const WORD column = in.u16le();
                if (kinds[i] == 15) normal.push_back(column);
                if (kinds[i] == 16) decimal.push_back(column);
            }
            std::sort(normal.begin(), normal.end());
            std::sort(decimal.begin(), decimal.end());
            std::size_t n = 0, d = 0, count = 0;
            // Merges the two sorted lists into one ascending list, the decimal stop first on a
            // tie. Normal stops 10 and 30 with decimal stops 10 and 20 give decimal 10, normal 10,
            // decimal 20, normal 30.
            while ((n < normal.size() || d < decimal.size()) && count < 78) {
                const bool takeDecimal = d < decimal.size() && (n == normal.size() || decimal[d] <= normal[n]);
                saved.tabColumns[count] = takeDecimal ? decimal[d++] : normal[n++];
                saved.tabKinds[count] = takeDecimal ? kDecimal : 0;
                ++count;
            }
            saved.tabCount = static_cast<WORD>(count);
        }
        const std::array<long, 4> lengths = {328, 402, 484, 558};
        for (int i = 0; i < 4; ++i) markArea(i, lengths[static_cast<std::size_t>(i)]);
        if (variant_ == Variant::Write1) {
            headerAlign_ = footerAlign_ = 0;
        } else {
            // Maps the stored value to the same codes as alignmentOf(): 0 centred, 2 right,
            // anything else left.
            const auto align = [&](long at) {
                in.seek(at);
                const int low = in.get();
                return low == 0 ? 0 : low == 2 ? 2 : 1;
            };
            headerAlign_ = align(822);
            footerAlign_ = align(824);
        }
        if (variant_ == Variant::Type3 || variant_ == Variant::Type4) {
            in.seek(828);
            headerAttributes_ = static_cast<BYTE>(std::max(in.get(), 0));
            in.seek(830);
            footerAttributes_ = static_cast<BYTE>(std::max(in.get(), 0));
        }
        in.seek(1024);
        // Skips up to and including the first form feed, or to the end of the file if there is
        // none.
        for (int c = in.get(); c >= 0 && c != kFormFeed; c = in.get()) {
        }
        // Records directly ahead of the text are used up here, so that their margins are in the
        // save data before read() starts. Peeking leaves the first byte of the text unread.
        while (in.peek() == kFormatRecord) {
            in.get();
            formatRecord();
        }
        saved.position = in.tell();
    }

    // Byte 7: a record of its length, a kind, and for kind 1 the margins.
    void formatRecord() {
        // Byte 7 has been read by the caller, but the length counts it, along with itself and the
        // kind; hence used starts at 3. A kind 1 record of length 8 has 5 bytes used after its
        // margins, and 3 are skipped.
        const int length = in.get();
        const int kind = in.get();
        int used = 3;
        if (kind == 1) {
            const int left = in.get();
            const int right = in.get();
            used += 2;
            // A zero or missing margin keeps the one in force; others are counted from 1 and
            // lowered to count from 0.
            if (left > 0) saved.left = static_cast<WORD>(left - 1);
            if (right > 0) saved.right = static_cast<WORD>(right - 1);
            out.putMargins(saved.left * kTwipsPerColumn, saved.right * kTwipsPerColumn);
        }
        if (length > used) in.skip(length - used);
    }

    // A step starts with every attribute off; those in force are sent.
    void putAttributeStates() { kStartOrder.putOn(out, saved.attributes); }

    void putTabs() {
        out.startTabs();
        for (std::size_t i = 0; i < saved.tabCount && i < kSentTabs; ++i) {
            TabStop stop{TabType::Left, 0, 0, saved.tabColumns[i] * kTwipsPerColumn};
            if (saved.tabKinds[i] == kDecimal) {
                stop.type = TabType::Character;
                stop.alignChar = '.';
            }
            out.putTab(stop);
        }
        out.endTabs();
    }

    // Header and footer lines take bold, underline and italic; other bits in the header's
    // attribute byte are dropped.
    void areaAttributes(BYTE set, bool on) { kStartOrder.send(out, set & (kBold | kUnderline | kItalic), on); }

    // One header or footer line a call. Each area's bit is cleared once its text has gone out, so that a pair
    // of lines is sent once; the sub-document stays open for the second line of the pair.
    Flow putHeaderFooter() {
        // Reached when the paragraph break at the end of an area answered Stop: the text is out
        // but the sub-document is still open. This call does no more than switch the attributes
        // off and close it.
        if (saved.areas & kAreaOpen) {
            areaAttributes(saved.areaAttributes, false);
            saved.areas = static_cast<BYTE>(saved.areas & ~kAreaOpen);
            saved.areaOpen = 0;
            out.putBreak(BreakType::SubdocEnd);
            return Flow::Continue;
        }
        int index = 0;
        while (index < 4 && !(saved.areas & (kHeader1 << index))) ++index;
        if (index == 4) return Flow::Continue;
        const bool header = index < 2;
        const BYTE set = header ? headerAttributes_ : footerAttributes_;
        const int align = header ? headerAlign_ : footerAlign_;
        // For the second line of a pair the sub-document is already open. With both headers
        // pending (0x06), the first call clears 0x02, sees 0x04 and returns without closing; the
        // second call skips this block and closes.
        if (!saved.areaOpen) {
            out.putBreak(BreakType::SubdocBegin);
            out.subdocInfo(header ? 1 : 2, 3);
            saved.areaOpen = 1;
        }
        saved.areaAttributes = set;
        areaAttributes(set, true);
        if (align == 2) out.putAlign(ParaAlign::Right);
        if (align == 0) out.putAlign(ParaAlign::Centre);
        const Area& a = areas_[static_cast<std::size_t>(index)];
        std::vector<BYTE> text(a.length);
        // Sends no more than was read, so a file cut short gives a shorter line. The bytes go out
        // as they are, without decode(), as attributes here hold for the whole line.
        const std::size_t got = in.readAt(a.position, text);
        for (std::size_t i = 0; i < got; ++i) out.putChar(text[i]);
        saved.areas = static_cast<BYTE>(saved.areas & ~(kHeader1 << index));
        const bool secondPending = (index == 0 || index == 2) && (saved.areas & (kHeader1 << (index + 1)));
        if (secondPending) return out.putBreak(BreakType::Paragraph);
        saved.areas |= kAreaOpen;  // closed at the next call, or below
        if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        areaAttributes(set, false);
        saved.areas = static_cast<BYTE>(saved.areas & ~kAreaOpen);
        saved.areaOpen = 0;
        out.putBreak(BreakType::SubdocEnd);
        return Flow::Continue;
    }

    // Used where the text cannot go on without another byte. The exception unwinds through the
    // line reader to read(), so the readers need no test of their own for the end of the file.
    int next() {
        const int c = in.get();
        if (c < 0) throw TextEnds{};
        return c;
    }

    // A character and its attributes: a byte with its top bit set takes an attribute byte after it.
    struct Char {
        int code;
        BYTE attributes;
    };

    // 0xFF is a blank of its own, with no attribute byte.
    Char decode(int b) {
        // In the usual case the top bit is only a marker and is removed: 0xC1 followed by 0x02 is
        // a bold A, 0x41.
        if (b < 0x80 || b == 0xFF) return {b, 0};
        const int g = next();
        BYTE attributes = static_cast<BYTE>(g & (kUnderline | kBold | kItalic));
        int code = b & 0x7F;
        // In these two readers superscript and subscript are bits of the attribute byte itself. In
        // the other two, bit 0x08 of that byte means something else, so the readers must not share
        // this step.
        if (reader_ == Reader::Coded || reader_ == Reader::Wrapped) {
            attributes |= static_cast<BYTE>(g & (kSuperscript | kSubscript));
            // With bit 0x40 the top bit belongs to the character, which keeps its full value.
            if (reader_ == Reader::Coded && (g & 0x40)) code = b;
            if (variant_ == Variant::Ibm && b >= 0xC0) return translateIbm(b, g);
        } else {
            // With bit 0x08 the top bit belongs to the character: 0x84 stays 0x84 and does not
            // become 0x04. With bit 0x40 a third byte follows, which holds subscript and
            // superscript.
            if (g & 0x08) code = b;
            if (g & 0x40) {
                const int h = next();
                if (h & 0x02) attributes |= kSubscript;
                if (h & 0x04) attributes |= kSuperscript;
            }
        }
        return {code, attributes};
    }

    // Maps codes from 0xC0 up in two steps: bits 0x30 of the attribute byte choose how the code is
    // masked, then ranges of the result are shifted. For 0xF9 with 0x20, masking gives 0xB9 and
    // the shift of 32 gives 0xD9.
    static Char translateIbm(int b, int g) {
        const BYTE attributes = static_cast<BYTE>(g & 0x1F);
        int c = b;
        switch (g & 0x30) {
            case 0x10:
                c &= 0x7F;
                break;
            case 0x20:
                c &= ~0x40;
                break;
            default:
                if (c != 0xE0) c &= 0x3F;
                break;
        }
        // The ranges form one else-if chain, so that a shifted value is not shifted again; values
        // outside them stay as masked.
        if (c >= 0xB0 && c <= 0xB1)
            c += 3;
        else if (c >= 0xB2 && c <= 0xB8)
            c += 13;
        else if (c >= 0xB9 && c <= 0xBB)
            c += 32;
        else if (c >= 0xBC && c <= 0xBF)
            c += 36;
        else if (c == 31)
            c -= 33;
        else if (c >= 26 && c <= 30)
            c -= 36;
        else if (c >= 22 && c <= 25)
            c -= 38;
        else if (c >= 18 && c <= 21)
            c -= 39;
        else if (c >= 15 && c <= 17)
            c -= 43;
        // The low ranges go below zero and wrap round into the upper half of the byte: 31 - 33 =
        // -2 gives 254.
        return {c & 0xFF, attributes};
    }

    // Sends only the differences from the set in force, then records the new set. Sending
    // attributes for the text by another way would leave the two out of step.
    void setAttributes(BYTE wanted) {
        kChangeOrder.putChanges(out, saved.attributes, wanted);
        saved.attributes = wanted;
    }

    // A character of the text: 0xFF as a blank, "*" maybe a command. Returns the columns it took.
    int character(const Char& c) {
        // Comes before the tests below, so that blanks and commands also go out under their own
        // attributes.
        setAttributes(c.attributes);
        if (c.code == 0xFF) {
            out.putChar(' ');
            return 1;
        }
        if (c.code == '*') return command();
        out.putChar(static_cast<WORD>(c.code));
        return 1;
    }

    // "*" and a keyword: the command is shown as hidden text up to its closing "*".
    int command() {
        // The position just behind the asterisk. The words are read ahead only to be tested, and
        // the stream returns here either way, so the text is then read again in full.
        const long back = in.tell();
        const auto word = [&]() -> std::string {
            // Collects upper-case letters up to and including a blank or asterisk, so "*New Page*"
            // gives "NEW " and "PAGE*". The bytes are compared as they stand: a letter with its
            // top bit set matches no keyword.
            std::string w;
            for (std::size_t i = 0; i < kMaxWord; ++i) {
                const int c = in.get();
                if (c <= 3 || c == 7 || c == 14) return {};  // the end of the file too
                w += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
                if (c == ' ' || c == '*') return w;
            }
            return w;
        };
        const auto known = [](const std::string& w) {
            return std::find(kKeywords.begin(), kKeywords.end(), w) != kKeywords.end();
        };
        const std::string first = word();
        bool isCommand = known(first);
        bool pageBreak = first == "N*";
        // These keywords count only with the right second word. Others, such as "JOIN ", are
        // accepted on the first word and whatever follows is taken as it comes.
        if (first == "NEW ") {
            pageBreak = word() == "PAGE*";
            isCommand = pageBreak;
        } else if (first == "JUSTIFY " || first == "JY ") {
            const std::string second = word();
            isCommand = second == "N*" || second == "YES*" || second == "Y*" || second == "NO*";
        }
        in.seek(back);
        // Just the asterisk is sent; the characters after it come through the reader as ordinary
        // text.
        if (!isCommand) {
            out.putChar('*');
            return 1;
        }
        // The page break goes out ahead of the hidden command text.
        if (pageBreak) out.putSpecial(SpecialChar::HardPageBreak, 0);
        out.putCharX('*', kCommandFlags);
        int columns = 1;
        for (int c = next();; c = next()) {
            out.putCharX(static_cast<WORD>(c), kCommandFlags);
            ++columns;
            if (c == '*') break;
        }
        // The whole command counts towards the width of the line: "*N*" returns 3.
        return columns;
    }

    // What every reader keeps of a line.
    struct LineState {
        // Blanks before the first character. They are counted and not sent, and become an indent
        // at the end of the paragraph.
        int leading = 0;
        // Counted from the same origin as saved.right, as startLine() sets it to the left margin.
        int column = 0;
        bool blanksOnly = true;
        // No byte but skipped control codes has been seen. A line of blanks is not empty, though
        // its blanksOnly is still true.
        bool empty = true;
        bool endsWithBlank = false;
        bool hasCharacter = false;
    };

    Flow line() {
        switch (reader_) {
            case Reader::Wrapped:
                return wrappedLine();
            case Reader::Coded:
                return codedLine();
            case Reader::FormFeed:
                return formFeedLine();
            case Reader::Flagged:
                return flaggedLine();
        }
        return Flow::Stop;
    }

    // The bytes of a line up to its end byte; false at the end of the text.
    bool lineBytes(LineState& s, bool formFeedEnds, int& ended) {
        for (;;) {
            const int b = next();
            if (b == kEndOfText) {
                ended = b;
                return false;
            }
            if (b == kReturn) {
                // The flag is in the save data, so the return is dropped once for the document and
                // not once for each line.
                if (saved.skipFirstReturn) {
                    saved.skipFirstReturn = 0;
                    continue;
                }
                ended = b;
                return true;
            }
            if (b == kFormFeed) {
                if (formFeedEnds) {
                    ended = b;
                    return true;
                }
                continue;
            }
            s.empty = false;
            // Tests the raw byte: a blank with an attribute byte goes through decode() below and
            // ends the run of leading blanks.
            if (b == ' ' && s.blanksOnly) {
                ++s.leading;
                ++s.column;
                continue;
            }
            const Char c = decode(b);
            s.blanksOnly = false;
            // Adds what character() reports, since one asterisk may bring a whole command with it.
            s.column += character(c);
            s.endsWithBlank = c.code == ' ';
            s.hasCharacter = s.hasCharacter || c.code != ' ';
        }
    }

    // The first word of the next line, read ahead and given back.
    int nextWordLength(bool formFeedReader) {
        // Returns the word's length in columns, with blanks before it passed over: "  two words"
        // gives 3. It gives 0 when the line ends first, which the callers take as the end of the
        // paragraph.
        const long back = in.tell();
        int length = 0;
        bool started = false;
        for (;;) {
            const int c = in.get();
            if (c < 0 || c == kReturn || c == kEndOfText || (formFeedReader && c == kFormFeed)) break;
            // A character with an attribute byte is one column wide, so the bytes behind it are
            // passed over uncounted.
            if (c >= 0x80) {
                const int g = in.get();
                if (formFeedReader && (g & 0x40)) {
                    for (int h = in.get(); h >= 0 && (h & 0x40); h = in.get()) {
                    }
                }
            }
            if (c == ' ') {
                if (started) break;
                continue;
            }
            started = true;
            ++length;
        }
        in.seek(back);
        return length;
    }

    // The left indent comes from the paragraph's last line and the first-line indent from its
    // first. Five blanks on the first line and none on the last send putIndents(0, 0, 720). The
    // indents must go out before the break they belong to.
    Flow paragraphEnd(int leading, bool resetIndents) {
        const bool indents = leading > 0 || firstLine_ > 0;
        if (indents) out.putIndents(leading * kTwipsPerColumn, 0, firstLine_ * kTwipsPerColumn);
        firstLine_ = 0;
        paragraphStart_ = true;
        if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        // If the break answers Stop this is not reached, but read() sets the indents back to none
        // for these readers at its next start.
        if (indents && resetIndents) out.putIndents(0, 0, 0);
        return Flow::Continue;
    }

    void startLine(LineState& s) {
        s = {};
        s.column = saved.left;
    }

    // Has an effect only on the first line of a paragraph. It has to run before paragraphEnd(),
    // which sends firstLine_ and sets up for the next paragraph.
    void noteFirstLine(const LineState& s) {
        if (paragraphStart_) firstLine_ = s.leading;
        paragraphStart_ = false;
    }

    void spacing(WORD twips) {
        saved.spacing = twips;
        out.putSpacing(LineSpacing::Auto, twips, 0, 0);
    }

    Flow endOfText() {
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    // The file has a return after every line, wrapped or not, so the width decides: if the next
    // word would not have fitted, the line was wrapped and the paragraph goes on. With the right
    // margin at 69 and the column at 66, a word of 5 joins the lines, while a word of 3 fits and
    // makes this a paragraph's end.
    Flow wrappedLine() {
        LineState s;
        startLine(s);
        int ended = 0;
        if (!lineBytes(s, false, ended)) return endOfText();
        if (s.empty) return paragraphEnd(0, true);
        // The blanks of a blank line go out as hidden text, and leading is cleared so that they do
        // not become an indent as well.
        if (s.blanksOnly) {
            for (int i = 0; i < s.leading; ++i) out.putCharX(' ', kCommandFlags);
            s.column = s.leading;
            s.leading = 0;
        }
        noteFirstLine(s);
        const int word = nextWordLength(false);
        if (word > 0 && s.column + word > saved.right) {
            // Keeps the last word of this line apart from the first of the next, unless a blank is
            // already there.
            if (!s.endsWithBlank) out.putChar(' ');
            return Flow::Continue;
        }
        return paragraphEnd(s.leading, true);
    }

    Flow formFeedLine() {
        LineState s;
        startLine(s);
        int ended = 0;
        if (!lineBytes(s, true, ended)) return endOfText();
        // The byte that ended the line carries its spacing: a return gives 480, twice the 240 of a
        // form feed. It is sent before the paragraph break.
        spacing(ended == kReturn ? 480 : 240);
        noteFirstLine(s);
        if (s.column == s.leading) return paragraphEnd(s.leading, true);
        const int word = nextWordLength(true);
        // The same test of width as in wrappedLine(), but the word read ahead may also end at a
        // form feed.
        if (word > 0 && s.column + word > saved.right) {
            if (!s.endsWithBlank) out.putChar(' ');
            return Flow::Continue;
        }
        return paragraphEnd(s.leading, true);
    }

    Flow flaggedLine() {
        // Bit 0x40 says that another flag byte follows, up to 64 in all. The first one tells the
        // kind of line: 0x0C is a ruler, 0x08 a page break, and anything with 0x10 is text.
        std::vector<int> flags{next()};
        while ((flags.back() & 0x40) && flags.size() < 64) flags.push_back(next());
        const int f = flags[0];
        if (!(f & 0x10) && (f & 0x08) && (f & 0x04)) {
            readRuler();
            return Flow::Continue;
        }
        if (!(f & 0x10) && (f & 0x08)) {
            out.putSpecial(SpecialChar::HardPageBreak, 0);
            // The rest of a page-break line is read and dropped, so that the next call starts at
            // flag bytes again.
            while (next() != kReturn) {
            }
            return Flow::Continue;
        }
        // A paragraph ends at a line with exactly two flag bytes and the lowest bit set in the
        // second, as in 0x40, 0x01. A line with the single byte 0x00 runs on into the next.
        const bool ends = flags.size() == 2 && (flags[1] & 0x01);
        LineState s;
        startLine(s);
        int ended = 0;
        saved.skipFirstReturn = 0;
        if (!lineBytes(s, false, ended)) return endOfText();
        noteFirstLine(s);
        if (ends) return paragraphEnd(s.leading, true);
        if (!(s.hasCharacter && s.endsWithBlank)) out.putChar(' ');
        return Flow::Continue;
    }

    // The ruler replaces the tab stops and moves a margin where it has a bracket. Its columns
    // count from 0, so nothing is subtracted: '[' in the first place and 'T' five places on give a
    // left margin of 0 and a stop at 5.
    void readRuler() {
        in.skip(3);
        saved.tabCount = 0;
        int column = 0;
        for (int c = next(); c != kReturn && saved.tabCount < kMaxTabs; c = next(), ++column) {
            // These two take a second byte, which is read here so that the pair counts as one
            // column.
            if (c == 194 || c == 197) {
                next();
            } else if (c == 'T') {
                saved.tabColumns[saved.tabCount] = static_cast<WORD>(column);
                saved.tabKinds[saved.tabCount] = 0;
                ++saved.tabCount;
            } else if (c == '[') {
                saved.left = static_cast<WORD>(column);
            } else if (c == ']') {
                saved.right = static_cast<WORD>(column);
            }
        }
        putTabs();
        out.putMargins(saved.left * kTwipsPerColumn, saved.right * kTwipsPerColumn);
    }

    // Variants 4 and 5: a code byte opens every line and says whether it ends a paragraph.
    Flow codedLine() {
        // Code 0 opens a line that runs on, 1 and 3 open one that ends its paragraph with single
        // or double spacing, and 2 switches lineState between its two parts. Any other byte is
        // already text and is given back.
        const int code = next();
        bool ends = false;
        switch (code) {
            case 0:
                saved.lineState = 0;
                break;
            case 1:
            case 3:
                spacing(code == 1 ? 240 : 480);
                saved.lineState = 0;
                ends = true;
                break;
            case 2:
                saved.lineState = saved.lineState == 1 ? 2 : 1;
                break;
            default:
                in.unget();
                break;
        }
        LineState s;
        startLine(s);
        bool afterRecord = false;
        for (;;) {
            // Peeks, because a byte from 0 to 3 is the code of the next line and must be left for
            // the next call.
            const int b = in.peek();
            if (b < 0) throw TextEnds{};
            if (b == kEndOfText) {
                in.get();
                return endOfText();
            }
            // The code that follows sets the spacing before this line's own break goes out. The
            // byte is put back, so the test below still sees it.
            if (b == 1 || b == 3) {
                in.get();
                spacing(b == 1 ? 240 : 480);
                in.unget();
            }
            if (b <= 3) {
                // In state 1 a second code 2 or 3 does not end the line but starts its dropped
                // part. Code 2, some text, code 2, more text, code 0 sends the first text only.
                if ((b == 2 || b == 3) && saved.lineState == 1) {
                    in.get();
                    saved.lineState = 2;
                    continue;
                }
                break;
            }
            in.get();
            if (b == kFormatRecord) {
                formatRecord();
                // Blanks directly after a record at the start of a line are sent as text and not
                // counted as an indent.
                afterRecord = s.blanksOnly;
                continue;
            }
            if (b == kFormFeed) continue;
            if (saved.lineState == 2) {
                // The attribute byte goes with its character; left in the stream, a value such as
                // 0x01 would be taken for the code of a new line.
                if (b >= 0x80) next();
                continue;
            }
            s.empty = false;
            if (b == ' ' && s.blanksOnly && !afterRecord) {
                ++s.leading;
                continue;
            }
            const Char c = decode(b);
            s.blanksOnly = false;
            s.column += character(c);
        }
        // An empty line or one of blanks is a paragraph of its own, whatever its code said.
        if (s.blanksOnly) {
            for (int i = 0; i < s.leading; ++i) out.putCharX(' ', kCommandFlags);
            s.leading = 0;
            ends = true;
        }
        noteFirstLine(s);
        if (ends) {
            // Indents stay in force between these paragraphs, so a return to none has to be sent
            // too: after a paragraph indented by 5, a line without leading blanks differs from
            // indentSent and sends 0.
            const bool indents = s.leading > 0 || firstLine_ > 0 || s.leading != saved.indentSent;
            if (indents) {
                out.putIndents(s.leading * kTwipsPerColumn, 0, firstLine_ * kTwipsPerColumn);
                saved.indentSent = static_cast<WORD>(s.leading);
                saved.firstLineSent = static_cast<WORD>(firstLine_);
            }
            firstLine_ = 0;
            paragraphStart_ = true;
            return out.putBreak(BreakType::Paragraph);
        }
        out.putChar(' ');
        return Flow::Continue;
    }

    Variant variant_ = Variant::Write1;
    Reader reader_ = Reader::Wrapped;
    int version_ = 0;
    std::array<Area, 4> areas_{};
    // 0 centred, 1 left, 2 right, as for the footer.
    int headerAlign_ = 1;
    int footerAlign_ = 1;
    BYTE headerAttributes_ = 0;
    BYTE footerAttributes_ = 0;
    // Leading blanks of the current paragraph's first line, held until its end, since the indents
    // are sent only then.
    int firstLine_ = 0;
    bool paragraphStart_ = true;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::PfsFilter)
