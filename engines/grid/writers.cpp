/*
 * Turns the rows and columns of an extent into text in one of four formats: RTF, Ami, tag markup
 * or tab-separated plain text. Cells stands between the writers and the view: it maps output
 * positions to section rows and columns and reduces a cell to an Item, whose slot the formats
 * treat differently. RTF can also go to a sink in pieces, and RtfStream spreads that over several
 * calls: header at construction, rows in rising order, then finish. Ami text is built whole,
 * because its header holds a length known only at the end.
 */
#include "engines/grid/writers.h"

#include <array>
#include <cstring>
#include <functional>
#include <utility>

#include "engines/common/escapes.h"

namespace vistrel::grid {

namespace {

using namespace std::string_view_literals;

constexpr char kLineEnd[] = "\r\n";

// What a writer sees of one position: a cell with its text, a missing cell, or a record of another kind.
enum class Slot { Missing, Other, Text };

// The defaults describe a missing cell, so an empty Item can be returned for one. Only a Text slot
// carries meaningful text, alignment and attributes, and its text may still be empty.
struct Item {
    Slot slot = Slot::Missing;
    std::string text;
    WORD alignment = 0;
    WORD attributes = 0;
};

// The position's cell as the writers take it; a heading (row -1) is the field's name, centred.
class Cells {
public:
    // Keeps a reference to the input and to the view's model, so both must outlive this object;
    // the options are a copy taken here and do not follow later changes.
    explicit Cells(const WriterInput& in)
        : in_(in), m_(in.view.model()), fields_(in.view.policy().model == ModelKind::Fields), o_(in.view.options()) {}

    bool fields() const { return fields_; }
    bool headings() const { return fields_ && o_.includeHeadings(); }
    const GridOptions& options() const { return o_; }
    Layout rtfLayout() const { return static_cast<Layout>(o_.rtfLayout); }
    DWORD rows() const { return in_.extent.rows.size(); }
    DWORD columns() const { return in_.extent.columns.size(); }
    // Callers count columns from 0 within the extent; this turns such a position into the
    // section's own column number, which the model and the view expect.
    WORD column(DWORD n) const { return static_cast<WORD>(in_.extent.columns.at(n)); }
    LONG width(DWORD n) const { return in_.view.writerWidth(column(n)); }
    WORD fieldAlignment(DWORD n) const { return m_.fieldAlignment(column(n)); }
    std::string face(bool dropComma = false) const {
        // The face may fill its array with no closing zero, so strnlen bounds the read by the
        // array's size.
        return tagFaceName(std::string(o_.face, strnlen(o_.face, sizeof o_.face)), dropComma);
    }

    Item heading(DWORD n) const { return Item{Slot::Text, m_.columnName(column(n)), kAlignCentre, 0}; }
    // Takes positions within the extent, not section numbers, and asks the model again on each
    // call; nothing is cached here.
    Item at(DWORD row, DWORD column) const {
        GridCell c = m_.cell(in_.extent.rows.at(row), this->column(column));
        if (c.kind == CellKind::Missing) return {};
        if (c.kind == CellKind::Text || c.kind == CellKind::Value)
            return {Slot::Text, std::move(c.text), c.alignment, c.attributes};
        // Any remaining kind keeps its slot but loses its content; the writers decide whether it
        // becomes a blank, a bare tab or the bad-type text.
        return {Slot::Other, {}, 0, 0};
    }

private:
    const WriterInput& in_;
    GridModel& m_;
    bool fields_;
    GridOptions o_;
};

// --- Rich Text Format ----------------------------------------------------------------------------------------

// Which characters stand in RTF as they are: below 0x80, but for the backslash and the braces.
constexpr std::array<bool, 256> kRtfPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '\\' && c != '{' && c != '}';
    return plain;
}();

// Copies plain runs whole and escapes the single byte that ends each run. For example, a, { and
// byte 0xE9 come out as a, then \{, then \'E9.
void rtfText(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        // Characters that stand as they are go in runs.
        const char* run = at;
        while (run < end && kRtfPlain[static_cast<BYTE>(*run)]) ++run;
        out.append(at, static_cast<std::size_t>(run - at));
        // Without this stop, text ending in a plain run would go on to read the string's closing
        // zero and write an escape for it.
        if (run == end) break;
        const auto c = static_cast<BYTE>(*run);
        if (c >= 0x80) {
            // The high four bits give the first hex digit and the low four the second, so 0xE9
            // gives E and 9.
            const char escape[4] = {'\\', '\'', kHex[c >> 4], kHex[c & 0x0F]};
            out.append(escape, sizeof escape);
        } else {
            out += '\\';
            out += static_cast<char>(c);
        }
        at = run + 1;
    }
}

// The family sits in the high four bits; the pitch in the low four is masked off. The word
// completes the \f that begin() has just written, and its trailing space ends that control word
// before the face name.
const char* familyWord(BYTE pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case 0x10:
            return "roman ";
        case 0x20:
            return "swiss ";
        case 0x30:
            return "modern ";
        case 0x40:
            return "script ";
        case 0x50:
            return "decor ";
        default:
            return "nil ";
    }
}

// Nothing here switches an attribute off again: a cell with text starts with plain_, whose \plain
// clears what the cell before it set.
void rtfAttributes(std::string& out, WORD attributes) {
    if (attributes & kCellBold) out += "\\b "sv;
    if (attributes & kCellItalic) out += "\\i "sv;
    if (attributes & kCellUnderline) out += "\\ul "sv;
}

class RtfWriter {
public:
    using Sink = std::function<bool(std::string_view)>;
    // RTF gives font sizes in half points, so 10 points become \fs20. The layout and the plain
    // prefix are worked out from c_, which therefore has to stay declared before them.
    explicit RtfWriter(const WriterInput& in, Sink sink = {})
        : c_(in),
          layout_(c_.rtfLayout()),
          plain_("\\plain\\f0\\fs" + std::to_string(c_.options().points * 2) + " "),
          sink_(std::move(sink)) {}

    // With a sink, the text goes to it in pieces and what is answered is empty.
    std::string write() {
        begin();
        rowsBefore(c_.rows());
        return finish();
    }

    // The header, the table's cell edges or the first paragraph, and a table's field names.
    void begin() {
        out_ = "{\\rtf1\\ansi \\deff0 \r\n{\\fonttbl\\f0\\f";
        out_ += familyWord(c_.options().font.metrics.pitchAndFamily);
        out_ += rtfFaceName(c_.face());
        out_ += ";}\r\n"sv;
        if (table()) {
            out_ += "\\trowd \\trgaph108 \\trleft-108 \r\n"sv;
            LONG total = 0;
            for (DWORD k = 0; k < c_.columns(); ++k) {
                // \cellx takes a cell's right edge, not its width, so the widths are summed: 1000
                // and 1500 give \cellx1000 and \cellx2500.
                total += c_.width(k);
                out_ += "\\cellx" + std::to_string(total);
            }
            out_ += kLineEnd;
            out_ += "\\pard \\intbl \r\n"sv;
        } else if (!c_.fields()) {
            out_ += "\\par \r\n"sv;
        }
        if (c_.fields()) fieldsHead();
    }
    // The rows (or records) from the first not yet written up to `end`, not including it.
    bool rowsBefore(DWORD end) {
        // Clamping lets a caller pass an end beyond the extent. As next_ only moves forward, an
        // end at or below it writes nothing, so overlapping calls do not repeat rows.
        end = std::min(end, c_.rows());
        for (; next_ < end; ++next_) {
            c_.fields() ? record(next_) : row(next_);
            if (sink_ && !pass(kPiece)) return false;
        }
        return sinkOk_;
    }
    // Closes the RTF group and gives up the text, so it comes once and last. The pass with a least
    // size of 0 sends the remainder however short it is.
    std::string finish() {
        out_ += "\\pard\\plain}"sv;
        if (sink_) {
            pass(0);
            return {};
        }
        return std::move(out_);
    }
    bool sunk() const { return sinkOk_; }

private:
    bool table() const { return layout_ == Layout::Table; }

    // A sheet's row; in the tab layouts each row has a paragraph header of its tab stops, dropped when it is the
    // same as the one before.
    void row(DWORD r) {
        // The tab stops depend on the alignment and slot of this row's own cells, so the header is
        // built from the cells first and they are then read a second time for their text.
        if (!table()) {
            std::string header = "\\pard ";
            LONG total = 0;
            for (DWORD k = 0; k < c_.columns(); ++k) tabStop(header, c_.at(r, k), c_.width(k), total);
            header += "{}";
            // The reference starts empty and a header never is, so the first row always writes
            // one. Later rows inherit the stops of the paragraph before while the header stays the
            // same.
            if (header != reference_) out_ += header;
            reference_ = std::move(header);
        }
        for (DWORD k = 0; k < c_.columns(); ++k) cell(c_.at(r, k));
        out_ += table() ? "\\row \\pard \\intbl \r\n"sv : "\\par \r\n"sv;
    }

    // A field has one alignment for all its records, so the stops are set once here and record()
    // writes none. The heading line needs centred stops of its own, which is why a second \pard
    // with the records' stops follows it.
    void fieldsHead() {
        if (c_.headings()) {
            if (!table()) {
                out_ += "\\pard "sv;
                LONG total = 0;
                for (DWORD k = 0; k < c_.columns(); ++k) fieldStop(out_, kAlignCentre, c_.width(k), total);
                out_ += "{}"sv;
            }
            for (DWORD k = 0; k < c_.columns(); ++k) cell(c_.heading(k));
            out_ += table() ? "\\row \\pard \\intbl \r\n"sv : "\\par \r\n"sv;
        }
        if (!table()) {
            out_ += "\\pard "sv;
            LONG total = 0;
            for (DWORD k = 0; k < c_.columns(); ++k) fieldStop(out_, c_.fieldAlignment(k), c_.width(k), total);
            out_ += "{}"sv;
        }
    }

    void record(DWORD r) {
        for (DWORD k = 0; k < c_.columns(); ++k) cell(c_.at(r, k));
        out_ += table() ? "\\row \\pard \\intbl \r\n"sv : "\\par \r\n"sv;
    }

    // Hands the text made so far to the sink once it holds at least `least` bytes.
    static constexpr std::size_t kPiece = 64 * 1024;
    // A refusal sticks: after the sink has answered false it is not called again. The buffer is
    // cleared straight after the call, so the sink must use or copy the text before it returns.
    bool pass(std::size_t least) {
        if (!sinkOk_) return false;
        if (out_.size() < least) return true;
        sinkOk_ = sink_(out_);
        out_.clear();
        return sinkOk_;
    }

    // The total is the column's left edge. With total 180 and width 1000, a right stop stands at
    // 1180, a centred one at 680 and any other at 180.
    static void stopAt(std::string& out, WORD alignment, LONG width, LONG total) {
        if (alignment == kAlignRight) {
            out += "\\tqr\\tx" + std::to_string(total + width) + " ";
        } else if (alignment == kAlignCentre) {
            out += "\\tqc\\tx" + std::to_string(total + static_cast<LONG>(static_cast<DWORD>(width) / 2)) + " ";
        } else {
            out += "\\tx" + std::to_string(total) + " ";
        }
    }

    // Adds a gap of 180 before the column and then its width, even when no stop is set, so later
    // columns keep their places: two left-aligned columns of 1000 have stops at 180 and 1360. The
    // slots given a stop here must agree with those for which tabCell writes \tab, or text lands
    // at the wrong stop.
    void tabStop(std::string& out, const Item& item, LONG width, LONG& total) const {
        total += 180;
        const bool stop = item.slot == Slot::Text || (item.slot == Slot::Missing && layout_ == Layout::Tabs);
        const WORD a = item.slot == Slot::Text ? item.alignment : kAlignGeneral;
        if (stop && a <= kAlignFill) stopAt(out, a == kAlignFill ? kAlignGeneral : a, width, total);
        total += width;
    }

    // Sets a stop whatever the cells hold, matching tabCell, which writes \tab for missing and
    // other records too in a field section. Alignments above centre count as general.
    static void fieldStop(std::string& out, WORD alignment, LONG width, LONG& total) {
        total += 180;
        stopAt(out, alignment <= kAlignCentre ? alignment : kAlignGeneral, width, total);
        total += width;
    }

    void cell(const Item& item) {
        table() ? tableCell(item) : tabCell(item);
        // Written even when tableCell adds nothing, so that a row has as many \cell marks as the
        // table has \cellx edges.
        if (table()) out_ += "\\cell \\pard \\intbl \r\n"sv;
    }

    // Missing cells and empty text stay blank. A record of another kind is blank in a field
    // section but shows the bad-type text in a sheet.
    void tableCell(const Item& given) {
        if (given.slot == Slot::Missing) return;
        static const Item kBad{Slot::Text, kBadType, 0, 0};
        if (given.slot == Slot::Other && c_.fields()) return;
        const Item& item = given.slot == Slot::Other ? kBad : given;
        if (item.text.empty()) return;
        out_ += plain_;
        rtfAttributes(out_, item.attributes);
        static constexpr std::string_view kAlign[] = {"\\ql ", "\\qr ", "\\qc ", "\\ql "};
        if (item.alignment < 4 && !(c_.fields() && item.alignment == kAlignFill)) out_ += kAlign[item.alignment];
        rtfText(out_, item.text);
    }

    // In a sheet, a missing cell gets a tab only in the Tabs layout and a cell of another kind
    // gets none, as tabStop sets no stop for them. Empty text still needs its tab, because its
    // stop exists.
    void tabCell(const Item& item) {
        if (item.slot == Slot::Missing) {
            if (c_.fields() || layout_ == Layout::Tabs) out_ += "\\tab "sv;
            return;
        }
        if (item.slot == Slot::Other) {
            if (c_.fields()) out_ += "\\tab "sv;
            return;
        }
        if (item.text.empty()) {
            out_ += "\\tab "sv;
            return;
        }
        out_ += plain_;
        rtfAttributes(out_, item.attributes);
        out_ += "\\tab "sv;
        rtfText(out_, item.text);
    }

    Cells c_;
    Layout layout_;
    std::string plain_;  // what every cell with text begins with: plain characters of the clipboard size
    std::string out_;
    Sink sink_;
    // Turns false at the first refused piece and is never set back; without a sink it stays true.
    bool sinkOk_ = true;
    DWORD next_ = 0;         // the first row not yet written
    std::string reference_;  // the last paragraph header written
};

// --- Ami text and frame --------------------------------------------------------------------------------------

void amiChar(std::string& out, BYTE c, bool first) {
    // Bytes outside plain ASCII are shifted into the range 32 to 127 and wrapped in a mark that
    // tells which shift was used: a tab (9) becomes <*)> and 0xE9 becomes <\i>. An @ is doubled
    // only as the first character.
    if (c < 32) {
        out += "<*";
        out += static_cast<char>(c + 32);
        out += '>';
    } else if (c == '<') {
        out += "<<";
    } else if (c == '>') {
        out += "<;>";
    } else if (c == '[') {
        out += "<[>";
    } else if (c == '@' && first) {
        out += "@@";
    } else if (c >= 128 && c <= 191) {
        out += "</";
        out += static_cast<char>(c - 64);
        out += '>';
    } else if (c >= 192) {
        out += "<\\";
        out += static_cast<char>(c - 128);
        out += '>';
    } else {
        out += static_cast<char>(c);
    }
}

// Writes marks only for bits that differ. Callers pass 0 as the state before a cell's text and 0
// as the new state after it, so a cell closes what it opened.
void amiAttributes(std::string& out, WORD now, WORD before) {
    static const char* const kOn[] = {"<+!>", "<+\">", "<+#>"};
    static const char* const kOff[] = {"<-!>", "<-\">", "<-#>"};
    for (int k = 0; k < 3; ++k) {
        const WORD bit = static_cast<WORD>(1 << k);
        if ((now & bit) == (before & bit)) continue;
        out += (now & bit) ? kOn[k] : kOff[k];
    }
}

class AmiWriter {
public:
    AmiWriter(const WriterInput& in, AmiKind kind) : c_(in), kind_(kind), frame_(amiFrame(c_.options(), kind)) {}

    std::string write() {
        layoutTabs_ = static_cast<Layout>(c_.options().amiLayout) == Layout::Tabs;
        if (frame_) {
            frameStart();
        } else {
            // The letters sz or dwsz only hold the place of a two-byte or four-byte length, which
            // fillLength overwrites. Their count and position must match what it expects.
            out_ += '\x01';
            out_ += kind_ == AmiKind::ProWrite ? "dwsz" : "sz";
        }
        const DWORD headingRows = c_.headings() ? 1 : 0;
        for (DWORD r = 0; r < c_.rows() + headingRows; ++r) row(r, headingRows);
        if (frame_) out_ += "\t\t[e]\r\n\t[tble]\r\n";
        out_ += "\r\n>\r\n>\r\n";
        // Has to come last, since the stored length covers everything appended before it.
        fillLength();
        return std::move(out_);
    }

private:
    std::string font() const {
        // The size is in twentieths of a point, so 10 points give f200. Commas separate the
        // entries here, so the face is requested with dropComma set.
        return "<:f" + std::to_string(c_.options().points * 20) + ", " + c_.face(true) + ",0,0,0>";
    }
    static std::string line(const std::string& tabs, const std::string& text) { return tabs + text + kLineEnd; }

    void frameStart() {
        const DWORD rows = c_.rows() + (c_.headings() ? 1 : 0);
        const DWORD columns = c_.columns();
        long long tableWidth = 0;
        for (DWORD k = 0; k < columns; ++k) tableWidth += c_.width(k);
        // Computed in 64 bits, so many rows cannot overflow it before the cap. Twenty rows at 10
        // points give h 4000, a frame height of 5440 and an outer value of 5440 + 1720 + 1483 =
        // 8643.
        const long long h = static_cast<long long>(rows) * c_.options().points * 20;
        const long long frameHeight = h > 12960 ? 12960 : h + 1440;
        const long long outer = frameHeight + static_cast<long long>(rows) * 86 + 1483;
        // The table's default column width, kept at 0 or above when the columns are mostly of width 0.
        const long long defaultWidth =
            columns ? std::max<long long>(0, (tableWidth - static_cast<long long>(columns) * 86 - 43) / columns) : 0;
        out_ += "\x07\x04sz[frm]\r\n";
        for (const long long v : {1LL, 1048772LL, 1440LL, 1440LL, tableWidth + 1440, outer, 1LL, 1LL, 1LL})
            out_ += line("\t", std::to_string(v));
        out_ += line("\t", "1 0 0 0 0 0 0");
        for (const char* v : {"0", "16777215", "0", "[frmlay]"}) out_ += line("\t", v);
        out_ += line("\t\t", std::to_string(frameHeight));
        out_ += line("\t\t", std::to_string(tableWidth));
        for (const char* v : {"1", "0", "0", "1", "1440", "0", "0", "2", "0", "0", "0", "0", "1", "1584", "10656", "0"})
            out_ += line("\t\t", v);
        out_ += line("\t", "[tbl]");
        out_ += line("\t\t", " " + std::to_string(rows) + " " + std::to_string(columns) + " " +
                                 std::to_string(c_.options().points * 20) + " 86 " + std::to_string(defaultWidth) +
                                 " 86 1 43 43");
        out_ += line("\t\t", "[w]");
        for (DWORD k = 0; k < columns; ++k)
            out_ += line("\t\t\t", std::to_string(k) + " " + std::to_string(c_.width(k)) + " 86 6 0");
        out_ += line("\t\t", "[e]");
        out_ += line("\t\t", "[data]");
    }

    // Row r of the output; with headings the first is the field names.
    void row(DWORD r, DWORD headingRows) {
        const bool heading = r < headingRows;
        // Output rows include the heading row, so data rows are shifted back by headingRows before
        // they are looked up.
        const auto item = [&](DWORD k) { return heading ? c_.heading(k) : c_.at(r - headingRows, k); };
        if (!frame_) {
            out_ += "<+@><:I0,0,0,0><:R";
            std::string entries;
            long long total = 0;
            int n = 0;
            // The stops are collected apart because their count has to precede them. Two
            // left-aligned columns of 1000 make the ruler 1,2,1,180,1,1360, and with no stops the
            // count is left out.
            for (DWORD k = 0; k < c_.columns(); ++k) n += rulerTab(entries, item(k), heading, k, total);
            if (n > 0) out_ += "1," + std::to_string(n) + ",";
            out_ += entries + ">" + font();
        }
        for (DWORD k = 0; k < c_.columns(); ++k) frame_ ? frameCell(item(k), r, k) : textCell(item(k));
        if (!frame_) out_ += "<:f>\r\n\r\n";
    }

    // Returns 1 if it added a stop and 0 if not, for the caller's count. The total moves on either
    // way, so a column without a stop still takes up its width.
    int rulerTab(std::string& out, const Item& item, bool heading, DWORD column, long long& total) const {
        const LONG width = c_.width(column);
        total += 180;
        const WORD p = static_cast<WORD>(total);
        std::optional<WORD> a;
        if (heading) {
            a = kAlignCentre;
        } else if (item.slot == Slot::Text) {
            a = item.alignment;
        } else if (c_.fields()) {
            a = c_.fieldAlignment(column);
        } else if (item.slot == Slot::Missing && layoutTabs_) {
            a = kAlignGeneral;
        }
        total += width;
        // No alignment was chosen: in a sheet this is a cell of another kind, or a missing one
        // outside the Tabs layout. Those are the cells for which textCell writes no tab.
        if (!a) return 0;
        int kind = 1;
        long long at = p;
        // Stop kinds are 1 for left, 2 for centre and 3 for right. With p at 180 and width 1000
        // the positions are 180, 680 and 1180.
        if (*a == kAlignRight) {
            kind = 3;
            at = p + width;
        } else if (*a == kAlignCentre) {
            kind = 2;
            at = p + static_cast<DWORD>(width) / 2;
        }
        out += std::to_string(kind) + "," + std::to_string(at) + ",";
        return 1;
    }

    void textCell(const Item& item) {
        if (item.slot == Slot::Missing) {
            if (c_.fields() || layoutTabs_) out_ += '\t';
            return;
        }
        if (item.slot == Slot::Other) {
            if (c_.fields()) out_ += '\t';
            return;
        }
        if (item.text.empty()) {
            out_ += '\t';
            return;
        }
        amiAttributes(out_, item.attributes, 0);
        out_ += '\t';
        // A tab always precedes the text here, so no character counts as first and @ is not
        // doubled, unlike in a frame cell.
        for (const char ch : item.text) amiChar(out_, static_cast<BYTE>(ch), false);
        amiAttributes(out_, 0, item.attributes);
    }

    // A written cell names its own row and column, so blank ones can be left out without moving
    // the others. The row index counts the heading row. The item is taken by value because a
    // sheet's cell of another kind is replaced by the bad-type text.
    void frameCell(Item item, DWORD rowIndex, DWORD columnIndex) {
        if (item.slot == Slot::Missing) return;
        if (item.slot == Slot::Other) {
            if (c_.fields()) return;
            item = Item{Slot::Text, kBadType, 0, 0};
        }
        if (item.text.empty()) return;
        const char* align = item.alignment == kAlignRight ? " 16" : item.alignment == kAlignCentre ? " 24" : " 0";
        out_ +=
            "\t\t\t " + std::to_string(rowIndex) + " " + std::to_string(columnIndex) + align + " 0 0 0 0 1 0 0 0 0\r\n";
        if (item.alignment == kAlignRight) out_ += "<+A>";
        if (item.alignment == kAlignCentre) out_ += "<+B>";
        out_ += font();
        amiAttributes(out_, item.attributes, 0);
        for (std::size_t k = 0; k < item.text.size(); ++k) amiChar(out_, static_cast<BYTE>(item.text[k]), k == 0);
        amiAttributes(out_, 0, item.attributes);
        out_ += "<:f>\r\n\r\n>\r\n";
    }

    // The length counts every byte before the end, the header included; a 16-bit length that the text
    // outgrows is 0xFFFF.
    void fillLength() {
        const std::size_t length = out_.size();
        // The length's place follows the one-byte lead of plain text or the two-byte lead of a
        // frame. Bytes go in lowest first: 1000, or 0x03E8, is stored as E8 03.
        const std::size_t at = frame_ ? 2 : 1;
        if (kind_ == AmiKind::ProWrite && !frame_) {
            const auto l = static_cast<DWORD>(length);
            for (int k = 0; k < 4; ++k) out_[at + k] = static_cast<char>((l >> (8 * k)) & 0xFF);
            return;
        }
        const WORD l = length > kLargestShortLength ? WORD{0xFFFF} : static_cast<WORD>(length);
        out_[at] = static_cast<char>(l & 0xFF);
        out_[at + 1] = static_cast<char>(l >> 8);
    }
    // Past this the block the text is built in has grown to 64 KB, and the stored length says so.
    static constexpr std::size_t kLargestShortLength = 64256;

    Cells c_;
    AmiKind kind_;
    bool frame_;
    bool layoutTabs_ = false;
    std::string out_;
};

// --- Tag markup ----------------------------------------------------------------------------------------------

void tagAttributes(std::string& out, WORD now, WORD before) {
    static const char* const kOn[] = {"<FW700>", "<IT2>", "<UL2>"};
    static const char* const kOff[] = {"<FW-1>", "<IT0>", "<UL0>"};
    for (int k = 0; k < 3; ++k) {
        const WORD bit = static_cast<WORD>(1 << k);
        if ((now & bit) == (before & bit)) continue;
        out += (now & bit) ? kOn[k] : kOff[k];
    }
}

// A < would open a tag, so it is doubled: a<b becomes a<<b.
void tagText(std::string& out, const std::string& text) {
    for (const char ch : text) {
        out += ch;
        if (ch == '<') out += '<';
    }
}

}  // namespace

// Only the Ami kind has the framed table; ProWrite gets the ruler and tab form even when the Table
// layout is chosen.
bool amiFrame(const GridOptions& options, AmiKind kind) {
    return kind == AmiKind::Ami && static_cast<Layout>(options.amiLayout) == Layout::Table;
}

std::string writeRtf(const WriterInput& in) {
    return RtfWriter(in).write();
}

// The answer is false when the sink refused a piece; what it accepted before that has already been
// delivered.
bool writeRtf(const WriterInput& in, const std::function<bool(std::string_view)>& sink) {
    RtfWriter writer(in, sink);
    writer.write();
    return writer.sunk();
}

// The writer's Cells keeps a reference to in, so in must be declared first and the object must not
// move; RtfStream holds it by pointer, which keeps its address fixed. The number of rows is not
// known until finish, so the extent spans nearly the whole DWORD range, and the caller's ends
// decide how far writing goes.
struct RtfStream::Writing {
    Writing(GridView& view, const Axis& columns, RtfSink sink)
        : in{view, Extent{Axis::span(0, 0xFFFFFFFE), columns}}, writer(in, std::move(sink)) {}
    WriterInput in;
    RtfWriter writer;
};

RtfStream::RtfStream(GridView& view, const Axis& columns, RtfSink sink)
    : writing_(std::make_unique<Writing>(view, columns, std::move(sink))) {
    // Only fills the writer's buffer; the sink first sees text when a piece is full or at finish.
    writing_->writer.begin();
}

// Defined here, where Writing is a complete type, as destroying a unique_ptr to it requires.
RtfStream::~RtfStream() = default;

bool RtfStream::rowsBefore(DWORD end) {
    return writing_->writer.rowsBefore(end);
}

// Takes the final row count, writes the rows not yet written, then sends the rest. Returns false
// if any piece was refused, earlier ones included.
bool RtfStream::finish(DWORD rows) {
    writing_->writer.rowsBefore(rows);
    writing_->writer.finish();
    return writing_->writer.sunk();
}

// A tab goes before each cell, not between cells, so lines start with one. Missing and other cells
// leave just their tab, keeping later columns in place: a, missing, b gives tab a tab tab b.
std::string writeText(const WriterInput& in) {
    const Cells c(in);
    std::string out;
    if (c.headings()) {
        for (DWORD k = 0; k < c.columns(); ++k) out += "\t" + c.heading(k).text;
        out += kLineEnd;
    }
    for (DWORD r = 0; r < c.rows(); ++r) {
        for (DWORD k = 0; k < c.columns(); ++k) {
            const Item i = c.at(r, k);
            out += '\t';
            if (i.slot == Slot::Text) out += i.text;
        }
        out += kLineEnd;
    }
    return out;
}

std::string writeAmi(const WriterInput& in, AmiKind kind) {
    return AmiWriter(in, kind).write();
}

std::string writeTag(const WriterInput& in, bool) {
    const Cells c(in);
    // The size is in tenths of a point, so 10 points become <PT100>.
    std::string out = "<AL0><FN" + c.face() + "><PT" + std::to_string(c.options().points * 10) + ">";
    if (c.headings()) {
        for (DWORD k = 0; k < c.columns(); ++k) out += "\t" + c.heading(k).text;
        out += "\r\n\r\n";
    }
    // Attributes last across cells and rows until a tag changes them, so the state lives outside
    // both loops. Bold text followed by more bold text gets one tag, and blank cells leave the
    // state alone. Field sections write no attribute tags.
    WORD state = 0;
    for (DWORD r = 0; r < c.rows(); ++r) {
        for (DWORD k = 0; k < c.columns(); ++k) {
            const Item i = c.at(r, k);
            if (i.slot == Slot::Text && !i.text.empty()) {
                if (!c.fields()) {
                    tagAttributes(out, i.attributes, state);
                    state = i.attributes;
                }
                out += '\t';
                tagText(out, i.text);
            } else {
                out += '\t';
            }
        }
        out += "\r\n\r\n";
    }
    return out;
}

}  // namespace vistrel::grid
