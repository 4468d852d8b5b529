// RF70VW3 reads Volkswriter documents: lines of text in code page 437 in which single control bytes toggle
// attributes and choose fonts. A line that begins with 0xFA is a layout ruler: '\' marks the left margin, '/'
// the right one and '#' the first line's indent, each at its column. Lines that begin "..LAYOUT" or "..TWFMT "
// choose a ruler by its number; other lines that begin ".." are dot commands (headers, footers, page breaks),
// kept as hidden characters. Lines join into paragraphs; an empty line or byte 0x14 ends one. The text ends at
// 1A 1A 'L', the start of the layout record that holds the rulers, padded with 1A to a 128-byte record.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kTwipsPerColumn = 144;
constexpr LONG kPageWidth = 12240;
constexpr std::size_t kMaxLayouts = 200;
constexpr WORD kHiddenFlags = 0x02 | kHiddenChar;
constexpr int kRulerMark = 0xFA;

enum Code : BYTE {
    kHardSpace = 0x00,
    kFirstFont = 0x03,  // 3 to 6 choose fonts 1 to 4
    kLastFont = 0x06,
    kCentre = 0x07,
    kLineFeed = 0x0A,
    kBold = 0x12,
    kParagraphEnd = 0x14,
    kOptionalHyphen = 0x16,
    kRaise = 0x18,
    kLower = 0x19,
    kEndMark = 0x1A,  // 1A 1A 'L' ends the text
    kStrikeout = 0x1C,
    kShadow = 0x1D,
    kUnderline = 0x1F,
};

// Character attributes as the save data keeps them, one bit each, with their stream-output codes.
enum Attribute : BYTE {
    kBoldOn = 0x01,
    kStrikeoutOn = 0x02,
    kUnderlineOn = 0x04,
    kSuperscriptOn = 0x08,
    kSubscriptOn = 0x10,
    kShadowOn = 0x20,
};
constexpr auto kAttributes = wordproc::attrTable<BYTE>({
    {kBoldOn, CharAttr::Bold},
    {kStrikeoutOn, CharAttr::Strikeout},
    {kUnderlineOn, CharAttr::Underline},
    {kSuperscriptOn, CharAttr::Superscript},
    {kSubscriptOn, CharAttr::Subscript},
    {kShadowOn, CharAttr::Shadow},
});

struct Layout {
    LONG left = 0;
    LONG right = 9360;
    LONG firstLine = 0;  // from the left margin
};

struct SaveData {
    long position = 0;
    WORD layout = 1;  // layouts are numbered from 1 in the order of their rulers
    WORD font = 0;
    BYTE attributes = 0;
    bool aligned = false;  // the paragraph in progress is centred or aligned right, for itself alone
};

class VolkswriterFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Volkswriter), FormatClass::WordProcessing, "Volkswriter"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "14:40:45";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        readLayouts();
        in.seek(0);
        return OpenResult::Ok;
    }

    void read() {
        kAttributes.putOn(out, saved.attributes);
        out.putMargins(0, kPageWidth);
        sendIndents();
        out.putFontById(saved.font);
        out.putAlign(ParaAlign::Left);
        column_ = 0;
        while (readLine() == Flow::Continue) {
        }
    }

private:
    // Rulers: every 0xFA in the file begins one. The first layout stays the default one when a ruler marks
    // nothing.
    void readLayouts() {
        layouts_.assign(1, Layout{});
        for (int byte = in.get(); byte >= 0 && layouts_.size() < kMaxLayouts; byte = in.get()) {
            if (byte == kRulerMark) readRuler();
        }
    }

    void readRuler() {
        Layout layout;
        bool marked = false;
        int column = 0, previous = -1;
        while (column < 260 && previous != kParagraphEnd && previous != '\r') {
            const int byte = in.get();
            if (byte < 0 || byte == 6 || byte == 1 || byte == 2) break;
            previous = byte;
            if (byte == 0) continue;
            if (byte == '\\' || byte == '/' || byte == '#') {
                const LONG at = column * kTwipsPerColumn;
                (byte == '\\' ? layout.left : byte == '/' ? layout.right : layout.firstLine) = at;
                marked = true;
            }
            ++column;
        }
        if (marked && column < 255) layouts_.push_back(layout);
    }

    void sendIndents() const {
        const Layout& layout = saved.layout < layouts_.size() ? layouts_[saved.layout] : layouts_.front();
        out.putIndents(layout.left, kPageWidth - layout.right, layout.left + layout.firstLine);
    }

    // One line: what its start holds, then its text up to the line feed.
    Flow readLine() {
        if (lineStart() == Flow::Stop) return Flow::Stop;
        for (;;) {
            const int byte = in.get();
            if (byte < 0) return endOfFile();
            if (byte >= 0x20) {
                ++column_;
                out.putChar(static_cast<WORD>(byte));
                continue;
            }
            switch (byte) {
                case kLineFeed:
                    return lineEnd();
                case kParagraphEnd:
                    return paragraphEnd();
                case kEndMark:
                    if (endMarkFollows()) return endOfFile();
                    break;
                default:
                    control(byte);
                    break;
            }
        }
    }

    void control(int byte) {
        switch (byte) {
            case kHardSpace:
                out.putSpecial(SpecialChar::HardSpace);
                break;
            case kCentre:
                align(ParaAlign::Centre);
                break;
            case kBold:
                toggle(kBoldOn);
                break;
            case kOptionalHyphen:
                out.putSpecial(SpecialChar::OptionalHyphen);
                break;
            case kRaise:
                shift(kSubscriptOn, kSuperscriptOn);
                break;
            case kLower:
                shift(kSuperscriptOn, kSubscriptOn);
                break;
            case kStrikeout:
                toggle(kStrikeoutOn);
                break;
            case kShadow:
                toggle(kShadowOn);
                break;
            case kUnderline:
                toggle(kUnderlineOn);
                break;
            default:
                if (byte >= kFirstFont && byte <= kLastFont) {
                    saved.font = static_cast<WORD>(byte - 2);
                    out.putFontById(saved.font);
                }
                break;  // other control bytes, the carriage return among them, write nothing
        }
    }

    // Raising ends a subscript, else a superscript, else begins one; lowering is its mirror.
    void shift(Attribute opposite, Attribute toward) {
        if (saved.attributes & opposite) {
            set(opposite, false);
        } else {
            set(toward, !(saved.attributes & toward));
        }
    }

    void toggle(Attribute bit) { set(bit, !(saved.attributes & bit)); }

    void set(Attribute bit, bool on) { kAttributes.put(out, saved.attributes, bit, on); }

    bool endMarkFollows() {
        const long at = in.tell();
        if (in.get() == kEndMark && in.get() == 'L') return true;
        in.seek(at);
        return false;
    }

    // A line feed joins a line with text to the next with a blank; after an empty line the paragraph ends.
    Flow lineEnd() {
        const bool hadText = column_ > 0;
        column_ = 0;
        if (hadText) {
            out.putChar(' ');
            return Flow::Continue;
        }
        return breakParagraph();
    }

    // An alignment lasts for its paragraph: the mark is cleared before the break, where a reader may take the
    // position, and left is sent after it.
    Flow breakParagraph() {
        const bool wasAligned = saved.aligned;
        saved.aligned = false;
        const Flow flow = out.putBreak(BreakType::Paragraph);
        if (wasAligned) out.putAlign(ParaAlign::Left);
        return flow;
    }

    void align(ParaAlign alignment) {
        out.putAlign(alignment);
        saved.aligned = true;
    }

    Flow paragraphEnd() {
        in.get();
        in.get();
        skipBlanks();
        kAttributes.clear(out, saved.attributes);
        saved.attributes = 0;
        column_ = 0;
        return breakParagraph();
    }

    Flow endOfFile() {
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    void skipBlanks() {
        while (in.peek() == ' ') in.get();
    }

    // The start of a line: a layout choice, a dot command, or the text's first bytes.
    Flow lineStart() {
        skipBlanks();
        const long at = in.tell();
        if (matches("..LAYOUT") || (in.seek(at), matches("..TWFMT "))) return chooseLayout(at);
        in.seek(at);
        if (matches("..")) {
            dotCommand(at);
        } else {
            in.seek(at);
        }
        return Flow::Continue;
    }

    bool matches(std::string_view keyword) {
        return std::all_of(keyword.begin(), keyword.end(), [&](char c) { return in.get() == static_cast<BYTE>(c); });
    }

    // Writes hidden what was read from the offset up to the stream position.
    void hideFrom(long from) {
        const long to = in.tell();
        in.seek(from);
        while (in.tell() < to) {
            const int byte = in.get();
            if (byte < 0) break;
            out.putCharX(static_cast<WORD>(byte), kHiddenFlags);
        }
    }

    Flow chooseLayout(long start) {
        int number = 0;
        for (int i = 0; i < 3; ++i) {
            const int byte = in.get();
            number = number * 10 + (byte >= '0' && byte <= '9' ? byte - '0' : 0);
        }
        hideFrom(start);
        skipBlanks();
        int lineEnds = 0;
        while (in.peek() == '\r' || in.peek() == '\n') {
            in.get();
            ++lineEnds;
        }
        saved.layout = static_cast<WORD>(number);  // one beyond the rulers stored is the default layout
        if (lineEnds > 2 && out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        sendIndents();
        return Flow::Continue;
    }

    // "..": a third dot is a remark; HEADnE or FOOTnO with an alignment letter set the paragraph's alignment;
    // PAGE breaks the page. The command is hidden; the rest of its line is text.
    void dotCommand(long start) {
        const int first = std::toupper(in.peek());
        if (first == '.') {
            in.get();
        } else if (first == 'H' || first == 'F') {
            headerOrFooter(first == 'H' ? "HEAD" : "FOOT");
        } else if (first == 'P') {
            if (matchesWord("PAGE")) {
                hideFrom(start);
                out.putSpecial(SpecialChar::HardPageBreak);
                return;
            }
        } else if (first >= 0) {
            in.get();
        }
        hideFrom(start);
    }

    bool matchesWord(std::string_view word) {
        return std::all_of(word.begin(), word.end(), [&](char c) { return std::toupper(in.get()) == c; });
    }

    void headerOrFooter(std::string_view word) {
        if (!matchesWord(word)) return;
        while (std::isdigit(in.peek())) in.get();
        const int side = std::toupper(in.get());
        if (side != 'E' && side != 'O') return;
        const int letter = std::toupper(in.peek());
        if (std::string_view("ACLMR").find(static_cast<char>(letter)) != std::string_view::npos && letter > 0) in.get();
        align(letter == 'C' ? ParaAlign::Centre : letter == 'R' ? ParaAlign::Right : ParaAlign::Left);
    }

    std::vector<Layout> layouts_;
    int column_ = 0;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::VolkswriterFilter)
