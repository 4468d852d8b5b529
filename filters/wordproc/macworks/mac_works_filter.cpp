// RF70MWRK reads the word-processor documents of Works 2.0 for the Macintosh.
//
// The file, perhaps behind a 128-byte header, holds 32 bytes of its own and then a run of records. Each record
// has a 6-byte header (a flags byte, a byte whose bit 1 asks for a page break before the record, and the
// big-endian length L of the data that follows) and L bytes of data:
//  - text records hold Macintosh text with inline codes (2: a character format, 5: 67 bytes of an object,
//    9: a tab); flags bit 5 ends a paragraph after the text;
//  - paragraph-format records (flags bit 7) give the alignment, spacing, indents in points and the tab stops;
//  - the document-header record (flags bits 0-1 = 2) gives the page margins in 1/120 inch and the header and
//    footer lines, whose '&' codes align them and make them bold or italic.
// Every record is read whole and the next one is always found 6 + L bytes after the start of its header.
// Paragraph formats come only when they change, so the save data carries the format in force.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"
#include "filters/wordproc/mac/common/macbinary.h"
#include "filters/wordproc/mac/common/record.h"

namespace vistrel {
namespace {

using frame::Flow;

inline constexpr long kPrologueSize = 32;
inline constexpr LONG kDefaultLeftMargin = 1440;
inline constexpr LONG kDefaultRightEdge = 10800;
inline constexpr std::size_t kMaxTabs = 40;

// Attribute bits as a character-format code gives them.
enum Style : BYTE {
    kBold = 0x01,
    kItalic = 0x02,
    kUnderline = 0x04,
    kOutline = 0x08,
    kShadow = 0x10,
    kSuperscript = 0x20,
    kSubscript = 0x40,
};

// The order in which a change of format reports its attributes.
constexpr auto kChangeOrder = wordproc::attrTable<BYTE>({
    {kBold, CharAttr::Bold},
    {kItalic, CharAttr::Italic},
    {kUnderline, CharAttr::Underline},
    {kOutline, CharAttr::Outline},
    {kShadow, CharAttr::Shadow},
    {kSubscript, CharAttr::Subscript},
    {kSuperscript, CharAttr::Superscript},
});
// The order in which a read step announces them.
constexpr auto kAnnounceOrder = wordproc::attrTable<BYTE>({
    {kBold, CharAttr::Bold},
    {kItalic, CharAttr::Italic},
    {kShadow, CharAttr::Shadow},
    {kOutline, CharAttr::Outline},
    {kUnderline, CharAttr::Underline},
    {kSubscript, CharAttr::Subscript},
    {kSuperscript, CharAttr::Superscript},
});

struct CharProps {
    WORD font = 0;
    WORD height = 24;  // half points
    BYTE style = 0;    // Style bits
};

struct TabEntry {
    TabType type = TabType::Left;
    WORD alignChar = 0;
    LONG position = 0;  // twips
};

struct ParaProps {
    BYTE align = 'L';
    LONG lineSpacing = 240;  // twips
    LONG leftIndent = 0;
    LONG firstLineIndent = 0;
    LONG rightEdge = kDefaultRightEdge;  // twips from the page's left edge
    WORD tabCount = 0;
    TabEntry tabs[kMaxTabs];
};

struct SaveData {
    long position = 0;
    CharProps chars;
    ParaProps para;
    LONG leftMargin = kDefaultLeftMargin;
    LONG rightEdge = kDefaultRightEdge;  // of the text area, twips from the page's left edge
    long footerRecord = 0;               // a document-header record whose footer line is still to come; 0 none
};

enum Flag : BYTE {
    kParagraphFormat = 0x80,
    kEndsParagraph = 0x20,
    kKindMask = 0x03,
    kDocumentHeaderKind = 0x02,
    kSkippedKind = 0x01,
};
inline constexpr BYTE kPageBreakBefore = 0x02;  // in the record header's third byte
inline constexpr WORD kNoLength = 0xFFFF;

// Lengths in points and in 1/120 inch, which the format multiplies in 16 bits.
LONG pointsToTwips(SHORT points) {
    return static_cast<SHORT>(points * 20);
}
LONG unitsToTwips(SHORT units) {
    return static_cast<SHORT>(units * 12);
}

// The document-header record's fields.
namespace document_header {
inline constexpr std::size_t kMinimumLength = 240;
inline constexpr std::size_t kPageWidth = 28, kLeftMargin = 120, kRightMargin = 124;
inline constexpr std::size_t kHeaderLength = 130, kFooterLength = 230;
inline constexpr std::size_t kMaxLineLength = 99;
}  // namespace document_header

// The paragraph-format record's fields.
namespace paragraph_format {
inline constexpr std::size_t kAlign = 0, kSpacing = 1, kRightEdge = 10, kLeftIndent = 12, kFirstLine = 14;
inline constexpr std::size_t kTabs = 16, kTabSize = 2;
}  // namespace paragraph_format

class MacWorksFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MacWorks20WP), FormatClass::WordProcessing, "Microsoft Works (MAC) 2.0"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:51:13";

    OpenResult open(FormatId) {
        charSet = CharSet::Macintosh;
        base_ = 0;
        in.seek(0);
        for (int i = 0; i < 3; ++i) {
            if (in.get() != 0) {
                base_ = mac::kMacBinaryHeaderSize;
                break;
            }
        }
        saved = {};
        in.seek(base_ + kPrologueSize);
        return OpenResult::Ok;
    }

    void read() {
        announce();
        if (saved.footerRecord != 0 && finishFooter() == Flow::Stop) return;
        while (readRecord() == Flow::Continue) {
        }
    }

private:
    struct Header {
        BYTE flags = 0;
        BYTE breaks = 0;
        WORD length = 0;
    };

    // The whole state, as every read step begins.
    void announce() const {
        out.putMargins(saved.leftMargin, saved.rightEdge);
        putIndents();
        out.putSpacing(LineSpacing::AtLeast, saved.para.lineSpacing, 0, 0);
        putAlign(saved.para.align);
        putTabs();
        kAnnounceOrder.putOn(out, saved.chars.style);
        out.putFontById(saved.chars.font);
        out.putHeight(saved.chars.height);
    }

    void putIndents() const {
        out.putIndents(saved.para.leftIndent, saved.rightEdge - saved.para.rightEdge, saved.para.firstLineIndent);
    }

    void putAlign(BYTE align) const {
        switch (align) {
            case 'L':
                out.putAlign(ParaAlign::Left);
                break;
            case 'C':
                out.putAlign(ParaAlign::Centre);
                break;
            case 'R':
                out.putAlign(ParaAlign::Right);
                break;
            case 'F':
                out.putAlign(ParaAlign::Justify);
                break;
            default:
                break;  // kept, but shows nothing
        }
    }

    void putTabs() const {
        out.startTabs();
        for (WORD i = 0; i < saved.para.tabCount; ++i) {
            const TabEntry& tab = saved.para.tabs[i];
            out.putTab(TabStop{tab.type, tab.alignChar, ' ', tab.position});
        }
        out.endTabs();
    }

    Flow readRecord() {
        const long start = in.tell();
        const int first = in.get();
        if (first < 0) {
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        }
        Header header;
        header.flags = static_cast<BYTE>(first);
        const int unused = in.get(), breaks = in.get(), spare = in.get(), high = in.get(), low = in.get();
        if (unused < 0 || breaks < 0 || spare < 0 || high < 0 || low < 0) out.bailOut(1);
        header.breaks = static_cast<BYTE>(breaks);
        header.length = static_cast<WORD>((high << 8) | low);
        if (header.length == kNoLength) out.bailOut(1);

        std::vector<BYTE> bytes(header.length);
        bytes.resize(in.readSome(bytes));
        const mac::Record data(bytes);
        in.seek(start + 6 + header.length);

        if (header.breaks & kPageBreakBefore) out.putSpecial(SpecialChar::HardPageBreak);
        if (header.flags & kParagraphFormat) {
            paragraphFormat(data);
            return Flow::Continue;
        }
        switch (header.flags & kKindMask) {
            case 0:
                return textRecord(data, header.flags);
            case kDocumentHeaderKind:
                if (data.size() >= document_header::kMinimumLength) return documentHeader(data, start);
                return Flow::Continue;
            default:
                return Flow::Continue;
        }
    }

    void paragraphFormat(const mac::Record& data) {
        using namespace paragraph_format;
        ParaProps next;
        if (data.has(kAlign)) next.align = data.u8(kAlign);
        if (data.has(kSpacing)) next.lineSpacing = lineSpacingOf(data.u8(kSpacing));
        if (data.has(kRightEdge, 2)) next.rightEdge = pointsToTwips(data.s16(kRightEdge));
        if (data.has(kLeftIndent, 2)) next.leftIndent = pointsToTwips(data.s16(kLeftIndent));
        if (data.has(kFirstLine, 2)) next.firstLineIndent = pointsToTwips(data.s16(kFirstLine));

        // A record with room for no tab keeps the tab list; a shorter one clears it.
        const bool hasTabList = data.size() < kTabs || data.size() >= kTabs + kTabSize;
        if (hasTabList) {
            for (std::size_t at = kTabs; data.has(at, kTabSize) && next.tabCount < kMaxTabs; at += kTabSize) {
                next.tabs[next.tabCount++] = tabOf(data.u8(at), data.u8(at + 1));
            }
        } else {
            next.tabCount = saved.para.tabCount;
            std::copy(std::begin(saved.para.tabs), std::end(saved.para.tabs), next.tabs);
        }

        ParaProps& current = saved.para;
        if (hasTabList) {
            current.tabCount = next.tabCount;
            std::copy(std::begin(next.tabs), std::end(next.tabs), current.tabs);
            putTabs();
        }
        if (next.lineSpacing != current.lineSpacing) {
            current.lineSpacing = next.lineSpacing;
            out.putSpacing(LineSpacing::AtLeast, current.lineSpacing, 0, 0);
        }
        if (next.align != current.align) {
            current.align = next.align;
            putAlign(current.align);
        }
        if (next.leftIndent != current.leftIndent || next.firstLineIndent != current.firstLineIndent ||
            next.rightEdge != current.rightEdge) {
            current.leftIndent = next.leftIndent;
            current.firstLineIndent = next.firstLineIndent;
            current.rightEdge = next.rightEdge;
            putIndents();
        }
    }

    static LONG lineSpacingOf(BYTE code) {
        if (code & 0x80) return 240;
        if (code == 2) return 360;
        if (code == 3) return 480;
        return 240;
    }

    static TabEntry tabOf(BYTE high, BYTE low) {
        TabEntry tab;
        switch (high >> 6) {
            case 1:
                tab.type = TabType::Character;
                tab.alignChar = '.';
                break;
            case 2:
                tab.type = TabType::Right;
                break;
            case 3:
                tab.type = TabType::Centre;
                break;
            default:
                break;
        }
        const SHORT points = static_cast<SHORT>(((high & 0x0F) << 8) | low);
        tab.position = pointsToTwips(points);
        return tab;
    }

    Flow textRecord(const mac::Record& data, BYTE flags) {
        constexpr BYTE kFormatCode = 2, kObjectCode = 5, kTabCode = 9, kSpecialCode = 255;
        constexpr std::size_t kFormatSize = 5, kObjectSize = 67;
        const std::span<const BYTE> text = data.bytes();
        for (std::size_t i = 0; i < text.size(); ++i) {
            const BYTE byte = text[i];
            if (byte == kFormatCode) {
                if (!data.has(i + 1, kFormatSize)) break;  // a format cut off by the record's end
                characterFormat(data, i + 1);
                i += kFormatSize;
            } else if (byte == kObjectCode) {
                i += kObjectSize;
            } else if (byte == kTabCode) {
                out.putSpecial(SpecialChar::Tab);
            } else if (byte == kSpecialCode) {
                out.putSpecial(static_cast<SpecialChar>(kSpecialCode));
            } else if (byte >= 32) {
                out.putChar(byte);
            }
        }
        if (flags & kEndsParagraph) return out.putBreak(BreakType::Paragraph);
        return Flow::Continue;
    }

    void characterFormat(const mac::Record& data, std::size_t at) {
        CharProps next;
        next.font = static_cast<WORD>(data.s16(at));
        next.height = static_cast<WORD>(2 * data.u8(at + 2));
        next.style = data.u8(at + 3) & 0x7F;
        CharProps& written = saved.chars;
        kChangeOrder.putChanges(out, written.style, next.style);
        if (next.height != written.height) out.putHeight(next.height);
        if (next.font != written.font) out.putFontById(next.font);
        written = next;
    }

    Flow documentHeader(const mac::Record& data, long start) {
        using namespace document_header;
        saved.rightEdge = unitsToTwips(data.s16(kPageWidth));
        saved.leftMargin = unitsToTwips(data.s16(kLeftMargin));
        saved.rightEdge -= unitsToTwips(data.s16(kRightMargin));
        out.putMargins(saved.leftMargin, saved.rightEdge);
        out.putIndents(0, 0, 0);
        if (line(data, kHeaderLength) != 0) {
            saved.footerRecord = start;  // the break may stop the step before the footer
            if (putLine(data, kHeaderLength) == Flow::Stop) return Flow::Stop;
        }
        saved.footerRecord = 0;
        return putLine(data, kFooterLength);
    }

    // After a step that stopped behind the header line: the same record's footer line.
    Flow finishFooter() {
        const long resume = in.tell();
        in.seek(saved.footerRecord + 4);
        const WORD length = in.u16be();
        std::vector<BYTE> bytes(length);
        bytes.resize(in.readSome(bytes));
        const mac::Record data(bytes);
        in.seek(resume);
        saved.footerRecord = 0;
        return putLine(data, document_header::kFooterLength);
    }

    static std::size_t line(const mac::Record& data, std::size_t lengthAt) {
        return std::min<std::size_t>(data.u8(lengthAt), document_header::kMaxLineLength);
    }

    // A header or footer line, as a paragraph of its own. Its alignment and its bold and italic end with it.
    Flow putLine(const mac::Record& data, std::size_t lengthAt) {
        const std::size_t length = line(data, lengthAt);
        if (length == 0) return Flow::Continue;
        BYTE style = saved.chars.style;
        for (std::size_t i = lengthAt + 1; i <= lengthAt + length && data.has(i); ++i) {
            const BYTE byte = data.u8(i);
            if (byte != '&') {
                out.putChar(byte);
                continue;
            }
            if (++i > lengthAt + length) break;
            lineCode(data.u8(i), style);
        }
        const Flow flow = out.putBreak(BreakType::Paragraph);
        putAlign(saved.para.align);
        kChangeOrder.putChanges(out, style, saved.chars.style);  // the line's codes set bold and italic alone
        return flow;
    }

    void lineCode(BYTE code, BYTE& style) const {
        switch (code) {
            case 'L':
                out.putAlign(ParaAlign::Left);
                break;
            case 'C':
                out.putAlign(ParaAlign::Centre);
                break;
            case 'R':
                out.putAlign(ParaAlign::Right);
                break;
            case 'B':
                kChangeOrder.put(out, style, kBold, true);
                break;
            case 'I':
                kChangeOrder.put(out, style, kItalic, true);
                break;
            case '&':
                out.putChar('&');
                break;
            default:
                break;  // page numbers, dates and the like are dropped
        }
    }

    long base_ = 0;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::MacWorksFilter)
