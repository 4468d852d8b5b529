// RF67QA reads Q&A Write documents: a header with the page measures, a directory of text blocks (each with its
// margins, its length, where its text lies and the attributes on at its start) and the blocks' text, in which
// byte FF brings in a code: a paragraph end, indents, alignment, line spacing, attributes, fonts or a page break.
// Margins and indents are columns of a tenth of an inch.
#include <array>
#include <utility>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kTwipsPerColumn = 144;
constexpr long kDirectory = 38;  // text offsets count from here too
constexpr long kRecordSize = 11;
constexpr int kWindow = 50;  // directory records held at a time
constexpr long kMeasuresAt = 4;
constexpr long kScaleGap = 16;  // between the right margin and the scale
constexpr long kBlocksAt = 339;
constexpr int kCode = 0xFF;
using frame::kNotThisFormat;

enum class Code : BYTE {
    ParagraphEnd = 0x01,
    OptionalHyphen = 0x04,
    Indents = 0x21,
    RightIndent = 0x22,
    LineSpacing = 0x24,
    PageBreak = 0x40,
    Centre = 0x41,
    Right = 0x42,
    FirstAttributeOn = 0x80,
    FirstFont = 0x88,
    LastFont = 0x8F,
    FirstAttributeOff = 0x90,
};

// Attribute bits as the reader keeps them.
enum Attribute : BYTE {
    kBold = 0x01,
    kUnderline = 0x02,
    kItalic = 0x04,
    kSuperscript = 0x08,
    kSubscript = 0x10,
    kStrikeout = 0x20,
};

// The attributes in the order they are sent.
constexpr auto kAttributes = wordproc::attrTable<BYTE>({
    {kBold, CharAttr::Bold},
    {kUnderline, CharAttr::Underline},
    {kSuperscript, CharAttr::Superscript},
    {kSubscript, CharAttr::Subscript},
    {kItalic, CharAttr::Italic},
    {kStrikeout, CharAttr::Strikeout},
});

// Each attribute's bit in a block's flags and its code's offset from the first on and off codes.
struct AttributeCode {
    Attribute bit;
    BYTE blockFlag;
    BYTE code;
};
constexpr std::array<AttributeCode, 6> kAttributeCodes = {{
    {kBold, 0x01, 0},
    {kUnderline, 0x02, 1},
    {kSuperscript, 0x08, 3},
    {kSubscript, 0x10, 4},
    {kItalic, 0x20, 5},
    {kStrikeout, 0x40, 6},
}};

struct SaveData {
    long position = 0;
    LONG blockLeft = 0;   // the block's left column: its own and the page's left margin
    LONG blockRight = 0;  // the right edge less the block's own
    long block = 0;
    long bytesLeft = 0;  // in the block's text
    LONG firstSent = 0;  // the indents last sent, in columns
    LONG leftSent = 0;
    LONG rightSent = 0;
    WORD font = 1;
    LONG lineSpacing = 240;
    BYTE attributes = 0;
};

// A directory record.
struct Block {
    LONG left = 0;   // columns from the page's left margin
    LONG right = 0;  // columns from the right edge
    WORD length = 0;
    long text = 0;
    BYTE flags = 0;
};

// The page's measures in columns.
struct Page {
    LONG left = 0;
    LONG rightEdge = 0;
};

class QAndAWriteFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::QAndAWrite), FormatClass::WordProcessing, "Q&A Write"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "14:00:17";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(2);
        if (in.u8() != 'W' || in.u8() != 'P') return kNotThisFormat;
        readHeader();
        windowBase_ = 0;
        loadWindow(0);
        saved.block = firstBlock_;
        if (!select(saved.block, false)) return kNotThisFormat;
        if (saved.block < blockCount_) in.seek(window_[saved.block % kWindow].text);
        return OpenResult::Ok;
    }

    void read() {
        sendState();
        while (saved.block < blockCount_) {
            if (saved.bytesLeft <= 0) {
                nextBlock();
                continue;
            }
            const int byte = take();
            if (byte < 0) break;  // the file ends inside a block: so does the document
            if (byte != kCode) {
                out.putChar(static_cast<WORD>(byte));
                continue;
            }
            if (code() == Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    void readHeader() {
        in.seek(27);
        const long a = in.u32le();
        const long b = in.u32le();
        in.seek(a + b + kMeasuresAt);
        const WORD width = in.u16le();
        const WORD left = in.u16le();
        const WORD right = in.u16le();
        in.skip(kScaleGap);
        const WORD scale = in.u16le();
        const auto columns = [scale](WORD raw) { return static_cast<LONG>(long{raw} * scale / 1000); };
        page_.left = columns(left);
        page_.rightEdge = columns(width) - columns(right);
        in.seek(a + b + kBlocksAt);
        in.u16le();
        firstBlock_ = in.u16le();
        blockCount_ = static_cast<SHORT>(in.u32le() & 0xFFFF);
    }

    // Reads the directory records of the window that starts at base.
    void loadWindow(long base) {
        windowBase_ = base;
        windowCount_ = 0;
        in.seek(kDirectory + kRecordSize * base);
        while (windowCount_ < kWindow && base + windowCount_ < blockCount_) {
            in.skip(2);
            Block& block = window_[windowCount_++];
            block.left = signedByte(in.u8());
            block.right = signedByte(in.u8());
            block.length = in.u16le();
            block.text = long{in.u32le()} + kDirectory;
            block.flags = in.u8();
        }
    }

    // Makes block n the current one: its columns, its length and, when reading, its attributes. False for a
    // block beyond the document.
    bool select(long n, bool reading) {
        if (n < 0) n = 0;
        if (n > blockCount_) return false;
        if (n == blockCount_) return true;  // the end of the document
        if (n < windowBase_ || n >= windowBase_ + windowCount_) {
            const long at = in.tell();
            loadWindow(kWindow * (n / kWindow));
            // The text of a window's first block starts where its record says; any other block, reached again
            // after a step is restored, reads on from where the reader stands.
            in.seek(n == windowBase_ ? window_[0].text : at);
        }
        const Block& block = window_[n - windowBase_];
        saved.blockLeft = block.left + page_.left;
        saved.blockRight = page_.rightEdge - block.right;
        saved.bytesLeft = block.length;
        if (reading) {
            startAttributes(block.flags);
        } else {
            saved.attributes = bitsOf(block.flags);
        }
        return true;
    }

    static LONG signedByte(BYTE byte) { return byte >= 0x80 ? byte - 0x100 : byte; }

    static BYTE bitsOf(BYTE flags) {
        BYTE bits = 0;
        for (const AttributeCode& a : kAttributeCodes) {
            if (flags & a.blockFlag) bits |= a.bit;
        }
        return bits;
    }

    // A block starts with its own attributes: those it drops go off, then every one it names goes on.
    void startAttributes(BYTE flags) {
        const BYTE bits = bitsOf(flags);
        kAttributes.putChanges(out, saved.attributes, saved.attributes & bits);
        kAttributes.putOn(out, bits);
        saved.attributes = bits;
    }

    void nextBlock() {
        const long next = saved.block + 1;
        if (next < blockCount_) select(next, true);
        saved.block = next;
    }

    // Everything in force, at every step start.
    void sendState() {
        kAttributes.putAll(out, saved.attributes);
        out.putMargins(page_.left * kTwipsPerColumn, page_.rightEdge * kTwipsPerColumn);
        out.putIndents(saved.leftSent * kTwipsPerColumn, saved.rightSent * kTwipsPerColumn,
                       saved.firstSent * kTwipsPerColumn);
        out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
        out.putFontById(saved.font);
        alignmentChanged_ = false;
        out.putAlign(ParaAlign::Left);
        first_ = left_ = saved.blockLeft;
        right_ = saved.blockRight;
    }

    // A byte of the block's text, or -1 at the end of the file.
    int take() {
        --saved.bytesLeft;
        return in.get();
    }

    Flow code() {
        const int value = take();
        if (value < 0) return Flow::Continue;  // the loop meets the end of the file again
        const auto code = static_cast<Code>(value);
        switch (code) {
            case Code::ParagraphEnd:
                return endParagraph();
            case Code::OptionalHyphen:
                out.putSpecial(SpecialChar::OptionalHyphen);
                break;
            case Code::Indents:
                left_ = take() + page_.left;
                first_ = take() + page_.left;
                skipBlanks(static_cast<DWORD>(first_));
                break;
            case Code::RightIndent:
                right_ = page_.rightEdge - take();
                take();
                skipBlanks(static_cast<DWORD>(first_));
                break;
            case Code::LineSpacing: {
                const int digit = take();
                take();
                saved.lineSpacing = digit >= '1' && digit <= '9' ? (digit - '0') * 240 : 240;
                out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
                break;
            }
            case Code::PageBreak:
                out.putSpecial(SpecialChar::HardPageBreak);
                break;
            case Code::Centre:
            case Code::Right:
                alignmentChanged_ = true;
                out.putAlign(code == Code::Centre ? ParaAlign::Centre : ParaAlign::Right);
                skipBlanks(250);
                break;
            default:
                other(value);
                break;
        }
        return Flow::Continue;
    }

    void other(int value) {
        if (value >= static_cast<int>(Code::FirstFont) && value <= static_cast<int>(Code::LastFont)) {
            saved.font = static_cast<WORD>(value - static_cast<int>(Code::FirstFont) + 1);
            out.putFontById(saved.font);
            return;
        }
        for (const AttributeCode& a : kAttributeCodes) {
            for (const bool on : {true, false}) {
                const Code first = on ? Code::FirstAttributeOn : Code::FirstAttributeOff;
                if (value == static_cast<int>(first) + a.code) {
                    kAttributes.put(out, saved.attributes, a.bit, on);
                    return;
                }
            }
        }
        if (value >= 0x20 && value <= 0x3F) {
            take();
            take();
        }
    }

    // Drops the blanks that follow, at most limit - 1 of them.
    void skipBlanks(DWORD limit) {
        for (DWORD dropped = 0; dropped + 1 < limit && saved.bytesLeft > 0 && in.peek() == ' '; ++dropped) take();
    }

    // The paragraph's indents go out when they changed; the next paragraph starts from the block's, in the next
    // block when this one is used up, all before the break where a reader may take the position.
    Flow endParagraph() {
        const LONG right = page_.rightEdge - right_;
        if (left_ != saved.leftSent || right != saved.rightSent || first_ != saved.firstSent) {
            out.putIndents(left_ * kTwipsPerColumn, right * kTwipsPerColumn, first_ * kTwipsPerColumn);
            saved.leftSent = left_;
            saved.rightSent = right;
            saved.firstSent = first_;
        }
        if (saved.bytesLeft <= 0 && saved.block < blockCount_) nextBlock();
        first_ = left_ = saved.blockLeft;
        right_ = saved.blockRight;
        if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        if (alignmentChanged_) {
            alignmentChanged_ = false;
            out.putAlign(ParaAlign::Left);
        }
        return Flow::Continue;
    }

    std::array<Block, kWindow> window_{};
    long windowBase_ = 0;
    long windowCount_ = 0;
    Page page_;
    long firstBlock_ = 0;
    long blockCount_ = 0;
    bool alignmentChanged_ = false;
    LONG first_ = 0;  // the paragraph's columns
    LONG left_ = 0;
    LONG right_ = 0;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::QAndAWriteFilter)
