// The RTF filter's class: the reader of rtf_filter.cpp, with the keyword actions of keywords.cpp, the font
// table of font_table.cpp and the table rows of table_rows.cpp.
#pragma once

#include "filters/frame/filter.h"
#include "filters/wordproc/rtf/lexer.h"
#include "filters/wordproc/rtf/rtf_state.h"

namespace vistrel::rtf {

using frame::Flow;

class RtfFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::RichTextFormat), FormatClass::WordProcessing, "Microsoft Rich Text Format"}};
    static constexpr const char* kBuildDate = "May 19 1994";
    static constexpr const char* kBuildTime = "12:09:58";

    OpenResult open(FormatId);
    void read();

    // A keyword's action: the argument is the keyword's own (an attribute, a kind), the number is the control
    // word's parameter or the last one read.
    using Action = Flow (RtfFilter::*)(int argument, LONG number);

    // Keyword actions (keywords.cpp).
    Flow margin(int side, LONG n);
    Flow paragraphEnd(int, LONG);
    Flow paragraphDefaults(int, LONG);
    Flow plain(int, LONG);
    Flow special(int code, LONG);
    Flow quote(int which, LONG);
    Flow indent(int which, LONG n);
    Flow alignment(int align, LONG);
    Flow spacing(int which, LONG n);
    Flow tabStop(int, LONG n);
    Flow tabType(int type, LONG);
    Flow tabLeader(int leader, LONG);
    Flow attribute(int attribute, LONG on);
    Flow underline(int kind, LONG);
    Flow noUnderline(int, LONG);
    Flow position(int attribute, LONG n);
    Flow fontSize(int, LONG n);
    Flow font(int, LONG n);
    Flow fontTable(int, LONG);
    Flow skipDestination(int, LONG);
    Flow pictureStart(int, LONG);
    Flow pictureData(int, LONG);
    Flow pictureSize(int which, LONG n);
    Flow nothing(int, LONG) { return Flow::Continue; }

    // Table keywords (table_rows.cpp).
    Flow rowDefaults(int, LONG);
    Flow rowAlignment(int align, LONG);
    Flow rowMeasure(int which, LONG n);
    Flow cellEdge(int, LONG n);
    Flow borderSide(int side, LONG);
    Flow cellMerge(int which, LONG);
    Flow cellShading(int, LONG n);
    Flow borderKind(int kind, LONG);
    Flow borderWidth(int, LONG n);
    Flow inTable(int, LONG);
    Flow cellEnd(int, LONG);
    Flow rowEnd(int, LONG);

    // The byte of the file from which the next font table is new; tables before it were sent already and are
    // skipped when a chunk is made again. Kept apart from the save data on purpose.
    long fontTablesSentTo = 0;

private:
    Flow handle(int byte);
    Flow control();
    Flow keyword(const Control& c);
    Flow hexCharacter(BYTE value);
    Flow character(BYTE value);
    Flow specialCharacter(SpecialChar code);
    Flow lineEnd();

    void openGroup();
    Flow closeGroup();
    Flow closeLevel();
    Flow leaveGroup();
    Flow endDocument();
    void closePendingTable();
    bool textIsData() const { return saved.hiddenDepth != kNoDepth; }

    void putState();
    void putIndents();
    void putSpacing();
    void putCharFormat();
    void putGroupChanges(const GroupState& restored, const GroupState& closed);
    void putTabs(const TabList& tabs);
    void putPendingTabs();
    void setAttribute(Attribute a, bool on);
    void putPicture();

    void readFontTable();  // font_table.cpp
    void putRow();         // table_rows.cpp
    CellDef* currentCell();

    GroupState& state() { return saved.current(); }
};

}  // namespace vistrel::rtf
