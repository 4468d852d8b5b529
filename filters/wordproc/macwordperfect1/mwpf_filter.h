// The reader of Mac WordPerfect 1.x documents: its save data and the parts that its two files share. The
// layout of the format is described in mwpf_filter.cpp.
#pragma once

#include <array>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel::mwpf {

using frame::Flow;

inline constexpr std::size_t kMaxTabs = 40;

enum class SubdocKind : WORD { None = 0, Header = 1, Footer = 2, Note = 3 };

// Attribute bits.
enum Attribute : BYTE {
    kBold = 0x01,
    kUnderline = 0x02,
    kItalic = 0x04,
    kStrikeout = 0x08,
    kShadow = 0x10,
    kOutline = 0x20,
    kSubscript = 0x40,
    kSuperscript = 0x80,
};

struct Tab {
    BYTE kind = 0;
    SHORT position = 0;  // twips
};

// The reading state. A header, footer or note keeps the state of the text around it aside and gives it back
// at its end.
struct State {
    LONG pageLeft = 1440, leftIndent = 0, pageRight = 1440, rightIndent = 0, firstLine = 0;
    WORD spacingKind = 3;
    WORD lineHeight = 240;  // twips
    BYTE halfLines = 2;     // line spacing in half lines
    WORD tabCount = 0;
    std::array<Tab, kMaxTabs> tabs{};
    WORD subdocKind = 0, subdocNumber = 0;
    LONG savedLeft = 0, savedRight = 0;       // the page margins when the margin cycle began
    long marginTable = 0, nextMargin = 0;     // file positions of the margin table and of its next entry
    BYTE marginCount = 0, currentMargin = 0;  // 0: the margin cycle is off
    BYTE regionCode = 0;                      // of the header, footer or note being read; 0 none
    long regionStart = 0;                     // where its code starts
    DWORD regionLength = 0;
    BYTE decimalChar = '.';
    WORD align = 1;  // ParaAlign
    bool temporaryAlign = false;
    BYTE underlineMode = 0;
    WORD fontId = 0;
    WORD height = 24;  // half points
    BYTE attributes = 0;
};

struct SaveData {
    long position = 0;
    State state;
    State outer;  // the state around the region being read
};

class MacWordPerfect1Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MacWordPerfect1X), FormatClass::WordProcessing, "Mac WordPerfect 1.0"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:49:14";

    OpenResult open(FormatId);
    void read();

private:
    Flow handle(BYTE byte);
    Flow singleByte(BYTE code);
    Flow multiByte(BYTE code);
    Flow paragraphEnd(BYTE code);
    Flow afterUnit();
    Flow endOfFile();

    // Codes of more than one byte, in mwpf_codes.cpp.
    void margins();
    void tabSet();
    void marginTable();
    void dateAndTime();
    void skipToClosing(BYTE code);
    Flow enterHeader();
    Flow enterNote();
    Flow beginRegion();

    void putSpacing() const;
    void putTabStops() const;
    void putCharState() const;
    void putIndents() const { out.putIndents(s().leftIndent, s().rightIndent, s().firstLine); }
    void switchAttribute(BYTE bit, bool on);
    CharAttr underlineAttr() const { return underlineAttrOf(s().underlineMode); }
    wordproc::AttrTable<BYTE, 8> attributes() const;
    static CharAttr underlineAttrOf(BYTE mode);
    void nextMargin();

    // Reads of the parts of a code; the end of the file inside a code is damage.
    BYTE byte() { return in.u8(); }
    LONG points() { return static_cast<SHORT>(in.u16be() * 20); }
    void closing(BYTE code) {
        if (in.u8() != code) out.bailOut(1);
    }
    void skip(long count) { in.skip(count); }

    State& s() { return saved.state; }
    const State& s() const { return saved.state; }
};

}  // namespace vistrel::mwpf
