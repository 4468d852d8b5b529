// Tables, graphics boxes and lines of the 6.0 reader. A table's state lives in the save data, so that a chunk
// made again at a row continues it; each row ends with GIVEROWINFORMATION and a row break at which a reader may
// stop.
#include <algorithm>

#include "filters/wordproc/wordperfect6/wp6_filter.h"

namespace vistrel::wp6 {
namespace {

using wordperfect::toTwips;

constexpr WORD kDefaultRowHeight = 240;
constexpr BYTE kLineColourFromSet = 0x01;  // table flag: the border set's fill colour is not the line colour

// Sub-records of a cell's data: a code byte, its payload and the code again.
enum class CellRecord : BYTE {
    RowHeight = 0x80,
    Skipped1 = 0x81,
    Skipped2 = 0x82,
    Skipped3 = 0x83,
    Format = 0x84,
    Span = 0x85,
    Skipped6 = 0x86,
    LineColour = 0x87,
    Skipped8 = 0x88,
    Skipped9 = 0x89,
    SkippedA = 0x8A,
    OwnEdges = 0x8B,
    SkippedC = 0x8C,
    SkippedD = 0x8D,
};

// The payload length of a sub-record at `at`, or -1 when it does not fit.
long payloadLength(const Record& d, std::size_t at) {
    switch (static_cast<CellRecord>(d.u8(at))) {
        case CellRecord::RowHeight:
            return 3;
        case CellRecord::Format:
            return 7;
        case CellRecord::Span:
        case CellRecord::Skipped2:
        case CellRecord::Skipped3:
        case CellRecord::Skipped8:
            return 2;
        case CellRecord::LineColour:
            return 4;
        case CellRecord::OwnEdges:
        case CellRecord::SkippedC:
        case CellRecord::SkippedD:
            return 1;
        case CellRecord::Skipped6:
        case CellRecord::Skipped9:
            return 8;
        case CellRecord::Skipped1:
        case CellRecord::SkippedA:
            // These two records carry their own length in the first word. That word is part of the
            // payload, hence the minimum of 2.
            return d.has(at + 1, 2) ? std::max<long>(d.u16(at + 1), 2) : -1;
        default:
            return 0;
    }
}

// WordPerfect's cell alignments as paragraph alignments; 0 for left and decimal cells.
WORD cellAlign(BYTE align) {
    switch (align) {
        case 1:
        case 4:
            return static_cast<WORD>(ParaAlign::Justify);
        case 2:
            return static_cast<WORD>(ParaAlign::Centre);
        case 3:
            return static_cast<WORD>(ParaAlign::Right);
        default:
            return 0;
    }
}
// cellAlign gives 0 for this value as for a left cell, so cellBegin and cellEnd test for it
// separately.
constexpr BYTE kDecimalCell = 5;

}  // namespace

void Wp6Filter::tableDefinition(const Function& f) {
    Table& t = saved.table;
    const Record& d = f.data;
    // When several prefix packets have the same type, the last one is kept. The packet number is
    // stored, not the packet, and is looked up again when a border or shading is needed.
    for (unsigned i = 0; i < f.prefixCount(); ++i) {
        const Packet* p = packet(f.prefix(i));
        if (!p) continue;
        if (p->type == kFillStyle) t.fillStyle = f.prefix(i);
        if (p->type == kLineStyle) t.lineStyle = f.prefix(i);
        if (p->type == kBorderSet) t.borderSet = f.prefix(i);
    }
    // columnDefinition appends at t.columns and tableRow treats zero rows as the start of the
    // table, so both counts have to be cleared here.
    t.rows = t.column = t.columns = 0;
    t.leftOffset = 0;
    t.flags = d.u8(0);
    t.line = {};
    if (const BorderSet* set = borderSet(t.borderSet); set && set->fill && !(t.flags & kLineColourFromSet)) {
        t.line = {true, set->red, set->green, set->blue};
    }
    switch (d.u8(1) & 7) {
        case 1:
            t.align = static_cast<WORD>(ParaAlign::Right);
            break;
        case 2:
            t.align = static_cast<WORD>(ParaAlign::Centre);
            break;
        case 4:
            t.align = static_cast<WORD>(ParaAlign::Left);
            // This alignment gives a position of its own, stored as a distance from the left
            // margin; a table left of the margin gets a negative offset.
            t.leftOffset = static_cast<SHORT>(toTwips(d.u16(2)) - saved.leftMargin);
            break;
        default:
            t.align = static_cast<WORD>(ParaAlign::Left);
            break;
    }
    t.cellLine[0] = d.u8(4);
    t.cellLine[1] = d.u8(5);
    t.cellLine[2] = d.u8(6);
    t.flags2 = d.u8(7);
    // An optional block of fields, present by flag bits, may end with a line colour and a shading.
    if ((d.u16(10) & 0x8000) && d.u16(8) > 7) {
        const WORD present = d.u16(26);
        std::size_t at = 12;
        constexpr struct {
            WORD bit;
            BYTE size;
        } kFields[] = {{0x8000, 2}, {0x4000, 2}, {0x2000, 2}, {0x1000, 8}, {0x800, 8}, {0x400, 7}};
        for (const auto& field : kFields) {
            if (present & field.bit) at += field.size;
        }
        if (present & 0x200) {
            t.line = {true, d.u8(at), d.u8(at + 1), d.u8(at + 2)};
            t.shading = static_cast<BYTE>(wordperfect::shadingOf(d.u8(at + 3)));
        }
    }
}

void Wp6Filter::tableBegin() {
    // The flag makes repeated calls harmless. Without it a second call would overwrite
    // alignBeforeTable, which closeTable restores.
    if (saved.table.begun) return;
    saved.table.begun = true;
    out.beginTable();
    out.putIndents(saved.leftIndent, saved.rightIndent, saved.leftIndent + saved.firstLineIndent);
    saved.alignBeforeTable = saved.align;
}

void Wp6Filter::columnDefinition(const Function& f) {
    Table& t = saved.table;
    // Definitions beyond kMaxColumns are dropped, which keeps t.columns usable as a bound for
    // t.cells.
    if (t.columns >= kMaxColumns) return;
    const Record& d = f.data;
    Column& c = t.cells[t.columns];
    c = {};
    c.width = static_cast<WORD>(toTwips(d.u16(1)));
    // One margin serves the whole table: the mean of the first column's two side margins. Values
    // of 96 and 144 add up to 240, which is 288 twips, and half of that is 144.
    if (t.columns == 0) t.cellMargin = static_cast<WORD>(toTwips(d.u16(3) + d.u16(5)) / 2);
    c.defaultAttributes = d.u16(7);
    c.defaultAlign = d.u8(11);
    ++t.columns;
}

// Closes the row before, if there is one, and opens the next. The old row must be given out before
// anything else changes, because edge() reads t.rows and takeCell overwrites the column data that
// giveRowInformation needs.
Flow Wp6Filter::tableRow(const Function* f, bool endsPage) {
    Table& t = saved.table;
    if (!inTable() || !t.begun) return Flow::Continue;
    const bool first = t.rows == 0;
    if (!first) {
        cellEnd();
        giveRowInformation(false);
    }
    // Rows count from 1 while their cells are being read, which is why edge() takes a row count of
    // 1 as the top of the table.
    t.rows = static_cast<WORD>(t.rows + 1);
    t.column = 0;
    // The defaults go in before takeCell, since a RowHeight sub-record of the row's first cell may
    // replace them.
    t.rowHeight = kDefaultRowHeight;
    t.rowHeightMode = 1;
    // The new cell is stored before the possible stop, so the saved state already describes it
    // when a later step continues at this row.
    takeCell(f);
    if (!first) {
        if (endsPage) saved.pending |= kPendingPageBreak;  // for a step that starts after the break
        // On a stop the pending bit stays set and cellBegin is not reached. Otherwise the bit is
        // cleared and the page break is sent right here, before the cell's own formatting.
        if (stoppingBreak(BreakType::TableRow) == Flow::Stop) return Flow::Stop;
        saved.pending &= static_cast<BYTE>(~kPendingPageBreak);
        if (endsPage) out.putSpecial(SpecialChar::HardPageBreak, 1);
    }
    cellBegin();
    return Flow::Continue;
}

Flow Wp6Filter::tableCell(const Function* f) {
    Table& t = saved.table;
    if (!inTable() || !t.begun || t.rows == 0) return Flow::Continue;
    // A cell across several columns moves on by its whole width: from column 1 with span 3 the
    // next cell is column 4. A span of 0 counts as 1.
    const BYTE span = std::max<BYTE>(currentColumn().span, 1);
    cellEnd();
    // The column moves between cellEnd and takeCell because both work on the current column. The
    // limit keeps it a valid index when a row has too many cells.
    t.column = static_cast<WORD>(std::min<unsigned>(t.column + span, kMaxColumns - 1));
    takeCell(f);
    cellBegin();
    return Flow::Continue;
}

Flow Wp6Filter::tableEnd() {
    Table& t = saved.table;
    if (!t.begun) return Flow::Continue;
    if (inTable() && t.rows > 0) {
        cellEnd();
        // The last row is known only here, so this call alone passes true and gets the table's
        // border along its bottom edge.
        giveRowInformation(true);
    }
    saved.pending |= kPendingTableEnd;  // for a step that starts after the break
    if (stoppingBreak(BreakType::TableRow) == Flow::Stop) return Flow::Stop;
    saved.pending &= static_cast<BYTE>(~kPendingTableEnd);
    closeTable();
    paragraphStart();
    // The stops in force were placed for a cell, so they are sent again once the table is closed.
    sendTabs();
    return Flow::Continue;
}

void Wp6Filter::closeTable() {
    Table& t = saved.table;
    out.endTable();
    t.begun = false;
    t.rows = t.columns = t.column = 0;
    // Cells reset saved.align to 1 as they end, so the alignment from before the table has to be
    // put back and sent.
    saved.align = saved.alignBeforeTable;
    saved.alignSent = 1;
    out.putAlign(static_cast<ParaAlign>(saved.align));
    sendIndents();
}

// The attributes that a cell adds to those in force.
void Wp6Filter::switchCellAttributes(const Column& c, bool on) {
    for (unsigned n = 0; n < wordperfect::kAttributeCount; ++n) {
        // An attribute already in force in the running text is left alone; switching it off at the
        // end of the cell would take it from the text as well.
        if (!(c.attributes & (1u << n)) || saved.chars.attributes & (1u << n)) continue;
        CharAttr attr;
        if (!wordperfect::charAttrOf(n, saved.chars, attr)) continue;
        // A style that the font itself supplies needs no separate attribute.
        const bool byFont = (n == 12 && (saved.chars.fontStyle & wordperfect::kStyleBold)) ||
                            (n == 8 && (saved.chars.fontStyle & wordperfect::kStyleItalic)) ||
                            (n == 7 && (saved.chars.fontStyle & wordperfect::kStyleOutline)) ||
                            (n == 9 && (saved.chars.fontStyle & wordperfect::kStyleShadow)) ||
                            (n == 15 && (saved.chars.fontStyle & wordperfect::kStyleSmallCaps));
        if (!byFont) out.putAttr(attr, on);
    }
}

// The character height that a cell's size attributes give, or 0 when they change nothing.
WORD Wp6Filter::cellSize(const Column& c) const {
    // Size attributes are numbered from 0 without a gap, so the loop ends at the first other one.
    // The first that is set decides: a font size of 24 with ratio 3/2 gives 36. The ratio already
    // in force gives 0, so no height is sent.
    for (unsigned n = 0; wordperfect::isSizeAttribute(n); ++n) {
        if (!(c.attributes & (1u << n))) continue;
        const wordperfect::SizeRatio r = wordperfect::sizeRatioOf(static_cast<wordperfect::Attribute>(n));
        if (r.numerator == saved.chars.ratio.numerator) return 0;
        return static_cast<WORD>(saved.chars.fontSize * r.numerator / r.denominator);
    }
    return 0;
}

void Wp6Filter::cellBegin() {
    const Column& c = currentColumn();
    if (const WORD align = cellAlign(c.align); align != 0) {
        out.putAlign(static_cast<ParaAlign>(align));
        sendTabs();
    } else if (c.align == kDecimalCell) {
        // A decimal cell gets a single character stop: the middle of a narrow cell, or 576 twips
        // from the right edge of a wider one. A width of 2000 puts it at 1424, and at 1152 both
        // rules give 576.
        const LONG at = c.width <= 1152 ? c.width / 2 : c.width - 576;
        const TabStop stop = {TabType::Character, '.', ' ', at};
        out.putTabs({&stop, 1});
        // This tab moves the cell's text to the stop just set, so its digits line up without a tab
        // in the document.
        out.putSpecial(SpecialChar::Tab);
    } else {
        if (saved.align != 1) out.putAlign(ParaAlign::Left);
        sendTabs();
    }
    switchCellAttributes(c, true);
    if (const WORD height = cellSize(c); height != 0) out.putHeight(height);
}

// Undoes what cellBegin set up and then ends the cell. Attributes and height are reset before the
// break, so they do not run on into the next cell.
void Wp6Filter::cellEnd() {
    Table& t = saved.table;
    beginText();
    const Column& c = currentColumn();
    switchCellAttributes(c, false);
    if (cellSize(c) != 0) out.putHeight(saved.chars.height());
    const unsigned span = std::max<BYTE>(c.span, 1);
    // giveRowInformation describes every column of the row, so a cell that spans several sends one
    // cell break for each of them.
    for (unsigned i = 0; i < span; ++i) {
        out.putBreak(BreakType::TableCell);
        const unsigned at = t.column + i;
        // Passes the remaining span to the right: 3 in one column leaves 2 and then 1 in the next
        // two. spansIntoNext is read from these values. The test on at + 1 keeps the write inside
        // t.cells.
        if (at + 1 < kMaxColumns && t.cells[at].span >= 2)
            t.cells[at + 1].span = static_cast<BYTE>(t.cells[at].span - 1);
    }
    if (cellAlign(c.align) != 0) out.putAlign(ParaAlign::Left);
    // cellBegin replaced the tab stops with the single decimal one, so the normal set has to
    // return.
    if (c.align == kDecimalCell) sendTabs();
    if (saved.align != 1) {
        saved.align = 1;
        out.putAlign(ParaAlign::Left);
    }
    paragraphStart();
}

// A cell code with data describes the cell; one without leaves it the column's defaults.
void Wp6Filter::takeCell(const Function* f) {
    if (f) {
        cellData(*f);
        return;
    }
    Column& c = currentColumn();
    c.align = c.defaultAlign;
    c.attributes = c.defaultAttributes;
}

void Wp6Filter::cellData(const Function& f) {
    Table& t = saved.table;
    Column& c = currentColumn();
    // A column still covered by a merge from above keeps its line colour, shading and own-edge
    // bits; any other starts from the table's values, so nothing is left from the row before.
    if (c.mergeCount == 0) {
        std::fill(std::begin(c.edgeStyles), std::end(c.edgeStyles), WORD{0});
        c.ownEdges = 0;
        c.line = {true, t.cellLine[0], t.cellLine[1], t.cellLine[2]};
        c.shading = shadingPercent(t.fillStyle);
    }
    constexpr Edge kIdOrder[] = {kEdgeTop, kEdgeLeft, kEdgeBottom, kEdgeRight};
    // The first four prefix numbers are line styles in the order top, left, bottom, right, and the
    // fifth is the fill style. A cell with fewer leaves the remaining values as they were.
    for (unsigned i = 0; i < f.prefixCount() && i < 5; ++i) {
        if (i < 4) {
            c.edgeStyles[kIdOrder[i]] = f.prefix(i);
        } else {
            c.shading = shadingPercent(f.prefix(i));
        }
    }
    // The column defaults go in first, because a Format sub-record may replace either value.
    c.align = c.defaultAlign;
    c.attributes = c.defaultAttributes;
    cellSubRecords(f.data.first(f.declaredLength));
}

void Wp6Filter::cellSubRecords(Record d) {
    Table& t = saved.table;
    Column& c = currentColumn();
    // The leading word is the length of a block to skip: a value of 4 puts the first sub-record at
    // byte 6.
    for (std::size_t at = 2 + std::size_t{d.u16(0)}; at < d.size();) {
        const BYTE code = d.u8(at);
        const long length = payloadLength(d, at);
        // The extra byte is the closing code. A sub-record that does not fit, or whose codes
        // differ, ends the reading, and what the earlier ones set remains.
        if (length < 0 || !d.has(at + 1, static_cast<std::size_t>(length) + 1)) return;
        if (d.u8(at + 1 + static_cast<std::size_t>(length)) != code) return;
        const Record p = d.from(at + 1).first(static_cast<std::size_t>(length));
        switch (static_cast<CellRecord>(code)) {
            case CellRecord::RowHeight:
                t.rowHeight = static_cast<WORD>(toTwips(p.u16(1)));
                t.rowHeightMode = (p.u8(0) & 0x02) ? 2 : 1;
                break;
            case CellRecord::Format:
                // Any bit in the first byte brings in the attributes, but the alignment is taken
                // only with bit 0x02.
                if (p.u8(0) != 0) c.attributes = p.u16(3);
                if (p.u8(0) & 0x02) c.align = p.u8(1);
                break;
            case CellRecord::Span: {
                // A cell that lies under a merge from above must not restart it, as that would
                // lose the count of rows still to cover.
                if (c.mergeCount != 0) break;
                const unsigned across = std::min<unsigned>(p.u8(0) & 0x7F, kMaxColumns);
                const int below = (p.u8(1) & 0x7F) - 1;
                for (unsigned i = 0; i < across && t.column + i < kMaxColumns; ++i) {
                    Column& covered = t.cells[t.column + i];
                    // Three columns across get spans 3, 2 and 1, so each holds the number of
                    // columns from itself to the end of the cell.
                    covered.span = static_cast<BYTE>(across - i);
                    // The count includes this row, and the flag marks it as the first. A cell
                    // three rows high has below = 2 and stores kFirstOfMerge + 3.
                    if (below > 0) covered.mergeCount = static_cast<WORD>(kFirstOfMerge + below + 1);
                }
                break;
            }
            case CellRecord::LineColour:
                c.line = {true, p.u8(0), p.u8(1), p.u8(2)};
                break;
            case CellRecord::OwnEdges:
                c.ownEdges = p.u8(0);
                break;
            default:
                break;
        }
        // Both code bytes are added to the payload length, so even an empty sub-record moves the
        // position on and the loop ends.
        at += static_cast<std::size_t>(length) + 2;
    }
}

// Must run exactly once per row, because it counts the vertical merges down as it describes the
// cells.
WORD Wp6Filter::giveRowInformation(bool last) {
    Table& t = saved.table;
    const wordperfect::RowFormat row = {t.leftOffset, t.rowHeight, t.rowHeightMode, t.cellMargin, t.align};
    std::vector<wordperfect::RowCell> cells(std::min<std::size_t>(t.columns, kMaxColumns));
    for (WORD i = 0; i < static_cast<WORD>(cells.size()); ++i) {  // at most kMaxColumns
        Column& c = t.cells[i];
        wordperfect::RowCell& cell = cells[i];
        cell.width = c.width;
        cell.spansIntoNext = c.span > 1;
        if (c.mergeCount & kFirstOfMerge) {
            // A stored count of 3 becomes 2 in the first row, then 1, then 0. mergesBelow is
            // therefore true in the first two rows and false in the third, where the merge ends.
            c.mergeCount = static_cast<WORD>((c.mergeCount & ~kFirstOfMerge) - 1);
            cell.mergesBelow = c.mergeCount > 0;
        } else if (c.mergeCount > 0) {
            --c.mergeCount;
            cell.continuesFromAbove = true;
            cell.mergesBelow = c.mergeCount > 0;
        }
        cell.shading = wordperfect::shadingOf(c.shading);
        cell.left = edge(i, kEdgeLeft, last);
        cell.right = edge(i, kEdgeRight, last);
        cell.top = edge(i, kEdgeTop, last);
        cell.bottom = edge(i, kEdgeBottom, last);
    }
    wordperfect::sendRow(out, row, cells);
    return static_cast<WORD>(cells.size());
}

// An edge of a cell: the table's border on the outside, else the cell's own line or the table's.
Border Wp6Filter::edge(WORD column, Edge e, bool last) const {
    const Table& t = saved.table;
    const Column& c = t.cells[column];
    const bool outer = (e == kEdgeLeft && column == 0) || (e == kEdgeRight && column + 1 == t.columns) ||
                       (e == kEdgeTop && t.rows == 1) || (e == kEdgeBottom && last);
    if (outer) {
        constexpr unsigned kSlot[kEdgeCount] = {0, 2, 1, 3};  // the set's slots: left, right, top, bottom
        const BorderSet* set = borderSet(t.borderSet);
        // On the outside only the border set counts: without one there is no border, whatever line
        // styles the cell has.
        return set ? lineBorder(set->lineStyles[kSlot[e]], t.line, false) : wordperfect::kNoBorder;
    }
    constexpr WORD kOwn[kEdgeCount] = {kOwnLeft, kOwnTop, kOwnRight, kOwnBottom};
    // A named line style comes first. An own-edge bit without one means that the cell has no line
    // there, so the table's line style must not be used.
    if (c.edgeStyles[e] != 0) return lineBorder(c.edgeStyles[e], c.line, (c.ownEdges & kOwn[e]) != 0);
    if (c.ownEdges & kOwn[e]) return wordperfect::kNoBorder;
    return lineBorder(t.lineStyle, c.line, false);
}

Border Wp6Filter::lineBorder(WORD lineStylePacket, const Colour& colour, bool own) const {
    const LineStyle* style = lineStyle(lineStylePacket);
    if (!style) return wordperfect::kNoBorder;
    // A colour given by the caller replaces the line style's own.
    const DWORD rgb = colour.present ? wordperfect::rgb(colour.red, colour.green, colour.blue)
                                     : wordperfect::rgb(style->red, style->green, style->blue);
    Border b = wordperfect::lineStyleBorder(style->id, style->width, rgb);
    if (own) b.kind |= kBorderWins;
    return b;
}

// The border set of a box: the one its function names, else the first that its box style names.
WORD Wp6Filter::boxBorderSet(const Function& f) {
    // Packet number 0 stands for none here, both in this lookup and in the result.
    if (const WORD named = packetOfType(f, kBorderSet); named != 0) return named;
    const Packet* style = packet(packetOfType(f, kBoxStyle));
    if (!style || !(style->flags & 0x01)) return 0;
    try {
        in.seek(static_cast<long>(style->position));
        // The style packet begins with a count of children, followed by their packet numbers. If
        // the input ends inside the list, the box is treated as having no border set.
        const WORD children = in.u16le();
        for (WORD i = 0; i < children; ++i) {
            const WORD child = in.u16le();
            const Packet* p = packet(child);
            if (p && p->type == kBorderSet) return child;
        }
    } catch (const frame::InputExhausted&) {
    }
    return 0;
}

// What the box shows: picture data in this file, an OLE object, or a picture file named by the packet.
bool Wp6Filter::boxContent(const Packet& content, GraphicObject& g) {
    if (!(content.flags & 0x01)) {
        constexpr std::size_t kNameBytes = 128, kMaxName = 60;
        BYTE raw[kNameBytes] = {};
        const std::size_t got = in.readAt(static_cast<long>(content.position),
                                          std::span<BYTE>(raw, std::min<std::size_t>(kNameBytes, content.size)));
        std::size_t n = 0;
        // The name is stored in 16-bit units, of which only the low byte is used. It ends at a
        // zero low byte, after 60 characters or at the end of the bytes read; an empty name means
        // there is nothing to show.
        for (std::size_t i = 0; i < got && n < kMaxName && raw[i] != 0; i += 2)
            g.fileName[n++] = static_cast<char>(raw[i]);
        g.inOtherFile = 1;
        return n > 0;
    }
    bool shown = false;
    if (const Packet* picture = packet(content.number); picture && picture->type == kPictureData) {
        g.formatId = static_cast<WORD>(FormatId::WordPerfectGraphic2);
        g.dataOffset = picture->position;
        g.dataLength = picture->size;
        shown = true;
    }
    constexpr DWORD kOleHeader = 64;
    // An OLE object may come with picture data, and then both ranges are filled in. The data must
    // be longer than its 64-byte header, or the unsigned subtraction would leave nothing or wrap;
    // 1000 bytes give an object of 936.
    if (const Packet* ole = packet(content.extra); ole && ole->type == kOleData && ole->size > kOleHeader) {
        g.kind = kGraphicPicture | kGraphicOleObject;
        g.objectOffset = ole->position + kOleHeader;
        g.objectLength = ole->size - kOleHeader;
        shown = true;
    }
    return shown;
}

void Wp6Filter::graphicsBox(const Function& f) {
    const Packet* content = packet(packetOfType(f, kBoxContent));
    if (!content || f.prefixCount() < 2) return;
    GraphicObject g{};
    g.kind = kGraphicPicture;
    if (!boxContent(*content, g)) return;
    constexpr LONG kDefaultBox = 2880;  // 2.4 inches
    g.width = g.height = g.scaledWidth = g.scaledHeight = toTwips(kDefaultBox);
    if (const BorderSet* set = borderSet(boxBorderSet(f)); set) {
        // The set's colour applies only when it has a fill; otherwise lineBorder falls back to the
        // colour of each line style.
        const Colour colour = {set->fill, set->red, set->green, set->blue};
        g.left = lineBorder(set->lineStyles[0], colour, false);
        g.top = lineBorder(set->lineStyles[2], colour, false);
        g.bottom = lineBorder(set->lineStyles[3], colour, false);
        g.right = lineBorder(set->lineStyles[1], colour, false);
    } else {
        g.left = g.top = g.bottom = g.right = wordperfect::kNoBorder;
    }
    g.placement = kKeepAspect | kCentreInFrame;
    out.putGraphic(g);
}

void Wp6Filter::line(const Function& f) {
    const Record& d = f.data;
    const WORD extent = d.u16(14);
    if (extent < 16) return;
    const BYTE flags = d.u8(16), horizontalFlags = d.u8(17), verticalFlags = d.u8(21);
    LONG x = toTwips(d.u16(18));
    // Without bit 1 the position counts from the page edge, so the margin is taken off. The
    // vertical position below is treated alike, but only when it lies beneath the top margin.
    if (!(horizontalFlags & 1)) x -= saved.leftMargin;
    LONG y = toTwips(d.u16(22));
    if (!(verticalFlags & 1) && y > saved.topMargin) y -= saved.topMargin;
    Position p{};
    p.kind = (verticalFlags & 2) ? 4 : 3;
    p.horizontal = x;
    p.vertical = (verticalFlags & 2) ? 0 : y;
    LONG width = toTwips(d.u16(24)), height = toTwips(d.u16(26));
    DWORD colour = 0;
    WORD shade = 100;
    // A line style decides the colour, and with bit 0x02 it also sets the thickness in place of
    // the function's own value.
    if (const LineStyle* style = lineStyle(f.prefixCount() > 0 ? f.prefix(0) : 0); style) {
        colour = wordperfect::rgb(style->red, style->green, style->blue);
        if (flags & 0x02) width = style->width;
    } else if (d.u16(16) > 4 && (d.u8(18 + std::size_t{extent}) & 1)) {
        const std::size_t at = 19 + std::size_t{extent};
        colour = wordperfect::rgb(d.u8(at), d.u8(at + 1), d.u8(at + 2));
        shade = d.u8(at + 3);
    }
    // The stored width is the thickness, so this bit decides whether it is passed before or after
    // the length.
    if (flags & 0x01) {
        out.drawLine(p, colour, wordperfect::shadingOf(shade), width, height);
    } else {
        out.drawLine(p, colour, wordperfect::shadingOf(shade), height, width);
    }
}

}  // namespace vistrel::wp6
