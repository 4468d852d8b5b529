#include "engines/document/rtf_writer.h"

#include <algorithm>

#include "engines/common/escapes.h"
#include "engines/document/tag_writer.h"
#include "platform/kernel/atom.h"

namespace vistrel::doc {

namespace {

constexpr const char* kLineEnd = "\r\n";
// The face of the font entry that the style sheet names, after the entries of the document's own faces.
constexpr const char* kStyleFace = "TmsRmn";

// A LOGFONT's family, in the high four bits of its pitch-and-family byte, as a font-table family.
FontFamily familyOfLogFont(BYTE pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return FontFamily::Roman;
        case FF_SWISS:
            return FontFamily::Swiss;
        case FF_MODERN:
            return FontFamily::Modern;
        case FF_SCRIPT:
            return FontFamily::Script;
        case FF_DECORATIVE:
            return FontFamily::Decorative;
        default:
            return FontFamily::None;
    }
}

constexpr WORD kLogFontFamily = 0x1000;  // the family's low byte is a LOGFONT pitch-and-family byte

const char* familyWord(WORD family) {
    const FontFamily f =
        (family & kLogFontFamily) ? familyOfLogFont(static_cast<BYTE>(family & 0xFF)) : static_cast<FontFamily>(family);
    switch (f) {
        case FontFamily::Roman:
            return "\\froman ";
        case FontFamily::Swiss:
            return "\\fswiss ";
        case FontFamily::Modern:
            return "\\fmodern ";
        case FontFamily::Script:
            return "\\fscript ";
        case FontFamily::Decorative:
            return "\\fdecor ";
        case FontFamily::Technical:
            return "\\ftech ";
        default:
            return "\\fnil ";
    }
}

struct AttrWord {
    WORD bit;  // writer attribute bit
    const char* word;
};

// In the order they are written.
constexpr AttrWord kAttrWords[] = {
    {0x0004, "\\b "},      {0x0002, "\\i "},    {0x0001, "\\ul "},   {0x0400, "\\uldb "}, {0x0010, "\\scaps "},
    {0x0020, "\\outl "},   {0x0040, "\\shad "}, {0x0080, "\\caps "}, {0x0100, "\\dn6 "},  {0x0200, "\\up6 "},
    {0x0008, "\\strike "}, {0x0800, "\\ulw "},  {0x1000, "\\uld "},
};

WORD clampedHalfPoints(WORD halfPoints) {
    return std::clamp<WORD>(halfPoints, 2, 3276);
}

class RtfWriter {
public:
    RtfWriter(Document& doc, const RtfOptions& options)
        : doc_(doc), o_(options), size_(clampedHalfPoints(options.defaultHalfPoints)) {}

    std::string write(DocPos from, DocPos to, bool* graphicMet);

private:
    bool included(WORD bit) const { return o_.include & bit; }
    void put(std::string_view s) { out_ += s; }
    // A control word with a number, and the space that ends it.
    void number(const char* word, long value, bool space = true) {
        out_ += word;
        out_ += std::to_string(value);
        if (space) out_ += ' ';
    }

    void documentStart();
    void characterFormat();
    void alignment();
    void indents();
    void spacing();
    void tabStops();
    void paragraphPieces();
    void rowDefinition();
    void border(const char* side, const Border& b);
    void paragraphHeader();
    void documentFinish();

    // Reads one chunk from its start; writes what lies between from and to. False when the data ends in it.
    bool chunk(WORD index, const ChunkBytes& bytes, std::size_t from, std::size_t to, bool first);
    void character(BYTE c);
    bool token(const ChunkBytes& bytes, const Item& it);
    void special(BYTE code);
    void breakToken(BYTE type);
    void tableBegin(DWORD table);

    Document& doc_;
    const RtfOptions& o_;
    std::string out_;
    WORD attrs_ = 0;
    WORD size_;
    std::size_t fontIndex_ = 0;
    bool started_ = false;
    std::size_t headerStart_ = 0;  // just after the header's "\pard "
    std::size_t headerEnd_ = 0;    // just after the header's line end
    bool headerHasRow_ = false;
    bool lineWritten_ = false;   // a hard line break
    bool breakWritten_ = false;  // a paragraph, cell or row end
    bool rowHasText_ = false;    // something was written in the current row
    bool graphicMet_ = false;
    TextState state_;
    // The row record written last: the rows it covers and whether it is the table's last.
    DWORD coveredTo_ = 0;
    bool lastRecord_ = false;
    bool tableDone_ = false;  // the table's last row has ended; only its end follows
};

void RtfWriter::documentStart() {
    put("{\\rtf1 \\ansi \\deff0 ");
    put(kLineEnd);
    put("{\\fonttbl");
    const auto& entries = doc_.fonts().entries;
    std::size_t n = 0;
    if (!entries.empty() && included(kIncludeFace)) {
        for (; n < entries.size(); ++n) {
            number("\\f", static_cast<long>(n), false);
            put(familyWord(entries[n].family));
            put(rtfFaceName(GlobalGetAtomName(entries[n].face).substr(0, 80)));
            put(";");
            put(kLineEnd);
        }
    } else {
        // Without the document's faces the whole text is in the clipboard's default face.
        put("\\f0");
        put(familyWord(static_cast<WORD>(kLogFontFamily | (o_.defaultPitchAndFamily & 0xF0))));
        put(rtfFaceName(o_.defaultFace));
        put(";");
        put(kLineEnd);
        n = 1;
    }
    number("\\f", static_cast<long>(n), false);
    put("\\fnil ");
    put(kStyleFace);
    put(";");
    put(kLineEnd);
    put("}");
    put(kLineEnd);
    put("{\\stylesheet{\\s0");
    number("\\f", static_cast<long>(n), false);
    put("\\fs21\\qx0 Normal;}}");
}

// The whole character format, since it starts from \plain.
void RtfWriter::characterFormat() {
    put("\\plain ");
    number("\\f", static_cast<long>(fontIndex_));
    number("\\fs", size_);
    if (!included(kIncludeAttributes)) return;
    for (const AttrWord& a : kAttrWords) {
        if (attrs_ & a.bit) put(a.word);
    }
}

void RtfWriter::alignment() {
    if (!included(kIncludeIndents)) return;
    switch (state_.para.align) {
        case ParaAlign::Left:
            put("\\ql ");
            break;
        case ParaAlign::Right:
            put("\\qr ");
            break;
        case ParaAlign::Centre:
            put("\\qc ");
            break;
        case ParaAlign::Justify:
            put("\\qj ");
            break;
        default:
            break;
    }
}

void RtfWriter::indents() {
    if (!included(kIncludeIndents)) return;
    const ParaState& p = state_.para;
    number("\\li", p.leftIndent);
    number("\\ri", p.rightIndent);
    // The first-line indent is kept from the left indent's origin; RTF gives it relative to the left indent.
    number("\\fi", static_cast<long>(p.firstIndent) - p.leftIndent);
}

void RtfWriter::spacing() {
    if (!included(kIncludeSpacing)) return;
    const ParaState& p = state_.para;
    switch (static_cast<LineSpacing>(p.spacingKind)) {
        case LineSpacing::Auto:
            put("\\sl000 ");
            break;
        case LineSpacing::AtLeast:
            number("\\sl", p.lineSpacing);
            break;
        case LineSpacing::Exactly:
            // A negative spacing is what RTF takes for an exact one.
            number("\\sl", -static_cast<long>(p.lineSpacing));
            break;
        default:
            break;
    }
    number("\\sb", p.spaceBefore);
    number("\\sa", p.spaceAfter);
}

void RtfWriter::tabStops() {
    if (!included(kIncludeTabs)) return;
    bool any = false;
    for (const TabStop& t : state_.para.tabs) {
        // The default stops that fill the list end what the paragraph sets.
        if (t.type == TabType::Default) break;
        if (t.type == TabType::Right) put("\\tqr");
        if (t.type == TabType::Centre) put("\\tqc");
        if (t.type == TabType::Character) put("\\tqdec");
        if (t.leaderChar == '_') {
            put("\\tlul");
        } else if (t.leaderChar == '-') {
            put("\\tlhyph");
        } else if (t.leaderChar != 0 && t.leaderChar != ' ') {
            put("\\tldot");
        }
        number("\\tx", t.position);
        any = true;
    }
    if (any) put(kLineEnd);
}

void RtfWriter::paragraphPieces() {
    alignment();
    indents();
    spacing();
    tabStops();
}

// A double border's width is that of each of its three strokes, and a wide one is written thick at half the
// width.
void RtfWriter::border(const char* side, const Border& b) {
    if ((b.kind & kBorderNone) || b.width == 0) return;
    put(side);
    long width = b.width;
    if (b.kind & kBorderDouble) {
        put("\\brdrdb ");
        width /= 3;
    } else {
        put("\\brdrs ");
    }
    if (width >= 60) {
        put("\\brdrth ");
        width /= 2;
    }
    if (b.kind & kBorderShadow) put("\\brdrsh ");
    if (b.kind & kBorderDotted) put("\\brdrdot ");
    number("\\brdrw", width);
}

// The definition of the current row; nothing when the section keeps no format for it.
void RtfWriter::rowDefinition() {
    const auto row = doc_.rowFormat(state_.table.table, state_.table.row);
    if (!row) return;
    coveredTo_ = row->coveredTo;
    lastRecord_ = row->lastOfTable;
    put("\\trowd ");
    number("\\trgaph", row->gap);
    if (included(kIncludeIndents)) {
        put(row->align == ParaAlign::Right ? "\\trqr " : row->align == ParaAlign::Centre ? "\\trqc " : "\\trql ");
        number("\\trleft", row->left);
    }
    if (included(kIncludeSpacing)) {
        if (row->heightKind == static_cast<WORD>(LineSpacing::AtLeast)) number("\\trrh", row->height, false);
        if (row->heightKind == static_cast<WORD>(LineSpacing::Exactly)) number("\\trrh", -long{row->height}, false);
    }
    long edge = row->left;
    for (const TableCellInfo& c : row->cells) {
        if (c.merge & kMergedWithPrevious) {
            put("\\clmrg");
        } else if (c.merge & kMergedWithNext) {
            put("\\clmgf");
        }
        if (c.shading) number("\\clshdng", long{c.shading} * 10000 / 255);
        const std::pair<const char*, const Border*> sides[] = {
            {"\\clbrdrb", &c.bottom}, {"\\clbrdrt", &c.top}, {"\\clbrdrl", &c.left}, {"\\clbrdrr", &c.right}};
        for (const auto& [name, b] : sides) border(name, *b);
        edge += c.width;
        number("\\cellx", edge);
    }
}

void RtfWriter::paragraphHeader() {
    put("\\pard ");
    headerStart_ = out_.size();
    paragraphPieces();
    if (state_.table.inTable) {
        rowDefinition();
        headerHasRow_ = true;
        put("\\intbl ");
        // A stretch that starts in a later cell of the row: the cells before it, empty.
        for (WORD c = 0; c < state_.table.cell; ++c) put("\\cell ");
    }
    put(kLineEnd);
    headerEnd_ = out_.size();
    characterFormat();
    started_ = true;
}

void RtfWriter::character(BYTE c) {
    if (!started_ || c == 0) return;
    appendRtfChar(out_, c);
    rowHasText_ = true;
}

void RtfWriter::special(BYTE code) {
    switch (static_cast<SpecialChar>(code)) {
        case SpecialChar::Tab:
        case SpecialChar::OtherTab:
            put("\\tab ");
            break;
        case SpecialChar::OptionalHyphen:
            put("\\-");
            break;
        case SpecialChar::HardPageBreak:
            if (included(kIncludePageBreaks)) {
                put("\\page ");
                break;
            }
            [[fallthrough]];  // without pages the break still parts the text on either side
        case SpecialChar::HardLineBreak:
            put("\\line ");
            lineWritten_ = true;
            break;
        case SpecialChar::HardSpace:
            put("\\~");
            break;
        case SpecialChar::HardHyphen:
            put("\\_");
            break;
        case SpecialChar::PageNumber:
            put("\\chpgn ");
            break;
        case SpecialChar::Date:
            put("\\chdate ");
            break;
        case SpecialChar::Time:
            put("\\chtime ");
            break;
        default:
            return;
    }
    rowHasText_ = true;
}

void RtfWriter::breakToken(BYTE type) {
    TablePlace& t = state_.table;
    switch (static_cast<BreakType>(type)) {
        case BreakType::Paragraph:
            if (started_) put("\\par ");
            break;
        case BreakType::TableCell:
            t.cell = static_cast<WORD>(t.cell + 1);
            if (started_) put("\\cell ");
            break;
        case BreakType::TableRow:
            t.row = static_cast<WORD>(t.row + 1);
            t.cell = 0;
            if (!started_) return;
            put("\\row ");
            put(kLineEnd);
            breakWritten_ = true;
            rowHasText_ = false;
            // After the table's last row nothing more belongs to it; a row beyond the run that shares the
            // last written definition needs its own.
            if (lastRecord_ && t.row >= coveredTo_) {
                tableDone_ = true;
                return;
            }
            if (t.row >= coveredTo_) rowDefinition();
            put("\\intbl ");
            return;
        default:
            return;
    }
    if (!started_) return;
    put(kLineEnd);
    breakWritten_ = true;
}

void RtfWriter::tableBegin(DWORD table) {
    // A chunk that starts inside the first row of a table repeats its begin: the place in it is kept.
    if (state_.table.inTable && state_.table.table == table) return;
    state_.table = {true, table, 0, 0};
    coveredTo_ = 0;
    lastRecord_ = false;
    tableDone_ = false;
    rowHasText_ = false;
    if (!started_) return;
    rowDefinition();
    put("\\intbl ");
}

bool RtfWriter::token(const ChunkBytes& bytes, const Item& it) {
    const BYTE a = bytes.byte(it.offset + 2);
    const BYTE b = bytes.byte(it.offset + 3);
    switch (static_cast<Token>(it.ch)) {
        case Token::CharAttr: {
            const WORD bit = writerAttrOf(a);
            attrs_ = b ? static_cast<WORD>(attrs_ | bit) : static_cast<WORD>(attrs_ & ~bit);
            if (started_) characterFormat();
            return true;
        }
        case Token::Special:
            if (!(a & kCharInvisible) && started_) special(b);
            return true;
        case Token::CharHeight:
            if (!included(kIncludeSize)) return true;
            size_ = clampedHalfPoints(bytes.field<WORD>(it.offset + 2));
            if (started_) number("\\fs", size_);
            return true;
        case Token::Break:
            if (static_cast<BreakType>(a) == BreakType::EndOfFile) return false;
            breakToken(a);
            return true;
        case Token::ParaAlign:
            applyParaToken(bytes, it, state_, false);
            if (started_) alignment();
            return true;
        case Token::ParaIndents:
            applyParaToken(bytes, it, state_, false);
            if (started_) indents();
            return true;
        case Token::ParaSpacing:
            applyParaToken(bytes, it, state_, false);
            if (started_) spacing();
            return true;
        case Token::TabStops:
            applyParaToken(bytes, it, state_, false);
            if (!started_) return true;
            put("\\pard ");
            paragraphPieces();
            if (state_.table.inTable && !tableDone_) put("\\intbl ");
            put(kLineEnd);
            return true;
        case Token::Font:
            if (!included(kIncludeFace)) return true;
            fontIndex_ = doc_.fonts().indexOf(bytes.field<DWORD>(it.offset + 2));
            if (started_) number("\\f", static_cast<long>(fontIndex_));
            return true;
        case Token::FlaggedChar:
            if (!(a & kCharInvisible)) character(b);
            return true;
        case Token::TableBegin:
            tableBegin(bytes.field<DWORD>(it.offset + 2));
            return true;
        case Token::TableEnd:
            state_.table.inTable = false;
            if (!started_) return true;
            put("\\pard ");
            put(kLineEnd);
            paragraphPieces();
            put(kLineEnd);
            return true;
        case Token::Graphic:
            if (started_) graphicMet_ = true;
            return true;
        default:
            return true;
    }
}

bool RtfWriter::chunk(WORD index, const ChunkBytes& bytes, std::size_t from, std::size_t to, bool first) {
    // Each chunk restates its attributes, and its entry tells where in a table it starts.
    attrs_ = 0;
    const TablePlace place = doc_.tableAtStart(index);
    if (place.inTable || !first) state_.table = place;
    if (started_) characterFormat();
    for (std::size_t at = 0; at < to;) {
        const Item it = bytes.at(at);
        if (it.kind == Item::Kind::End) break;
        at += it.size;
        if (!started_ && (!first || it.offset >= from)) paragraphHeader();
        if (it.kind == Item::Kind::Char) {
            character(it.ch);
        } else if (!token(bytes, it)) {
            return false;
        }
    }
    return true;
}

void RtfWriter::documentFinish() {
    // A fragment of one paragraph carries only "\pard " and its character format; a fragment of a table
    // cell keeps the row it belongs to, so that it can be closed in its column.
    if (started_ && !lineWritten_ && !breakWritten_ && !headerHasRow_) {
        out_.erase(headerStart_, headerEnd_ - headerStart_);
    }
    const TablePlace& t = state_.table;
    if (started_ && t.inTable && (t.cell > 0 || rowHasText_)) {
        if (const auto row = doc_.rowFormat(t.table, t.row)) {
            for (std::size_t c = t.cell; c < std::max<std::size_t>(row->cells.size(), t.cell + 1u); ++c) put("\\cell ");
            put("\\row ");
            put(kLineEnd);
        }
    }
    // A stretch that ends inside a paragraph after a line break keeps that last line a line of its own.
    if (lineWritten_ && !breakWritten_) {
        put("\\par ");
        put(kLineEnd);
    }
    put("}");
}

std::string RtfWriter::write(DocPos from, DocPos to, bool* graphicMet) {
    documentStart();
    for (WORD k = from.chunk; k <= to.chunk && k < doc_.chunkCount(); ++k) {
        const auto bytes = doc_.bytes(k);
        if (!bytes) break;
        const bool more = chunk(k, *bytes, from.offset, k == to.chunk ? to.offset : bytes->size(), k == from.chunk);
        if (!more || k == 0xFFFF) break;
    }
    documentFinish();
    if (graphicMet) *graphicMet = graphicMet_;
    return std::move(out_);
}

}  // namespace

DocPos documentEnd(Document& doc) {
    if (doc.chunkCount() == 0) return {};
    const WORD last = static_cast<WORD>(doc.chunkCount() - 1);
    const auto bytes = doc.bytes(last);
    return {last, bytes ? bytes->size() - 2 : 0};
}

std::string writeRtf(Document& doc, DocPos from, DocPos to, const RtfOptions& options, bool* graphicMet) {
    return RtfWriter(doc, options).write(from, to, graphicMet);
}

std::string writePlainText(Document& doc, DocPos from, DocPos to, bool* graphicMet) {
    std::string out;
    bool graphic = false;
    bool ended = false;
    walkItems(
        doc, from, to, [](WORD) {},
        [&](const ChunkBytes& bytes, const Item& it, bool write) {
            if (it.kind == Item::Kind::Char) {
                if (write && it.ch) out += static_cast<char>(it.ch);
                return true;
            }
            const BYTE a = bytes.byte(it.offset + 2);
            const BYTE b = bytes.byte(it.offset + 3);
            switch (static_cast<Token>(it.ch)) {
                case Token::Special:
                    if (!write || (a & kCharInvisible)) break;
                    switch (static_cast<SpecialChar>(b)) {
                        case SpecialChar::Tab:
                        case SpecialChar::OtherTab:
                            out += '\t';
                            break;
                        case SpecialChar::HardLineBreak:
                        case SpecialChar::HardPageBreak:  // parts the text on either side
                            out += kLineEnd;
                            break;
                        case SpecialChar::HardHyphen:
                            out += '-';
                            break;
                        case SpecialChar::HardSpace:  // words joined by it stay apart
                            out += ' ';
                            break;
                        default:
                            break;
                    }
                    break;
                case Token::Break:
                    if (static_cast<BreakType>(a) == BreakType::EndOfFile) {
                        ended = true;
                    } else if (write && static_cast<BreakType>(a) == BreakType::TableCell) {
                        out += '\t';
                    } else if (write && (static_cast<BreakType>(a) == BreakType::Paragraph ||
                                         static_cast<BreakType>(a) == BreakType::TableRow)) {
                        out += kLineEnd;
                    }
                    break;
                case Token::FlaggedChar:
                    if (write && !(a & kCharInvisible)) out += static_cast<char>(b);
                    break;
                case Token::Graphic:
                    if (write) graphic = true;
                    break;
                default:
                    break;
            }
            return !ended;
        });
    if (graphicMet) *graphicMet = graphic;
    return out;
}

}  // namespace vistrel::doc
