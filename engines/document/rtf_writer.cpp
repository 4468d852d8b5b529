#include "engines/document/rtf_writer.h"

#include <algorithm>

#include "engines/common/escapes.h"
#include "platform/kernel/atom.h"

namespace vistrel::doc {

namespace {

const char* familyWord(WORD family) {
    switch (static_cast<FontFamily>(family & 0x0FFF)) {
        case FontFamily::Roman:
            return "\\froman";
        case FontFamily::Swiss:
            return "\\fswiss";
        case FontFamily::Modern:
            return "\\fmodern";
        case FontFamily::Script:
            return "\\fscript";
        case FontFamily::Decorative:
            return "\\fdecor";
        case FontFamily::Technical:
            return "\\ftech";
        default:
            return "\\fnil";
    }
}

// A LOGFONT's family, in its high four bits, as a font-table family.
WORD familyOfLogFont(BYTE pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return static_cast<WORD>(FontFamily::Roman);
        case FF_SWISS:
            return static_cast<WORD>(FontFamily::Swiss);
        case FF_MODERN:
            return static_cast<WORD>(FontFamily::Modern);
        case FF_SCRIPT:
            return static_cast<WORD>(FontFamily::Script);
        case FF_DECORATIVE:
            return static_cast<WORD>(FontFamily::Decorative);
        default:
            return static_cast<WORD>(FontFamily::None);
    }
}

const char* attrWord(WORD attr) {
    switch (static_cast<CharAttr>(attr)) {
        case CharAttr::Bold:
            return "\\b";
        case CharAttr::Italic:
            return "\\i";
        case CharAttr::Underline:
            return "\\ul";
        case CharAttr::DoubleUnderline:
            return "\\uldb";
        case CharAttr::SmallCaps:
            return "\\scaps";
        case CharAttr::Outline:
            return "\\outl";
        case CharAttr::Shadow:
            return "\\shad";
        case CharAttr::AllCaps:
            return "\\caps";
        case CharAttr::Subscript:
            return "\\sub";
        case CharAttr::Superscript:
            return "\\super";
        case CharAttr::Strikeout:
            return "\\strike";
        case CharAttr::WordUnderline:
            return "\\ulw";
        case CharAttr::DottedUnderline:
            return "\\uld";
    }
    return nullptr;
}

class RtfWriter {
public:
    RtfWriter(Document& doc, const RtfOptions& options) : doc_(doc), o_(options) {}

    std::string write(DocPos from, DocPos to);

private:
    void header();
    void chunk(const ChunkBytes& bytes, std::size_t from, std::size_t to);
    void token(const ChunkBytes& bytes, const Item& it);
    void special(BYTE code);
    void breakToken(BYTE type);
    void skippedBreak(BYTE type);
    void startParagraph();
    void indents(const ParaState& p);
    void spacing(const ParaState& p);
    void startRow();
    void closeRow();
    void border(const char* side, const Border& b);
    void word(const std::string& w) {
        out_ += w;
        pendingSpace_ = true;
    }
    void text(BYTE c) {
        if (pendingSpace_) out_ += ' ';
        pendingSpace_ = false;
        appendRtfChar(out_, c);
        atParagraphStart_ = false;
    }
    void flushSpace() {
        if (pendingSpace_) out_ += ' ';
        pendingSpace_ = false;
    }

    bool included(WORD bit) const { return o_.include & bit; }

    Document& doc_;
    const RtfOptions& o_;
    std::string out_;
    TextState state_;
    bool pendingSpace_ = false;
    bool atParagraphStart_ = true;
    bool paraDirty_ = true;
    bool rowOpen_ = false;
    bool lineWritten_ = false;   // a hard line break
    bool breakWritten_ = false;  // a paragraph, cell or row end
};

void RtfWriter::header() {
    out_ = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    // Without faces the whole text is in the clipboard's default face.
    const auto& entries = doc_.fonts().entries;
    for (std::size_t k = 0; included(kIncludeFace) && k < entries.size(); ++k) {
        out_ += "{\\f" + std::to_string(k) + familyWord(entries[k].family) + ' ' +
                rtfFaceName(GlobalGetAtomName(entries[k].face)) + ";}";
    }
    if (entries.empty() || !included(kIncludeFace)) {
        out_ += "{\\f0" + std::string(familyWord(familyOfLogFont(o_.defaultPitchAndFamily))) + ' ' +
                rtfFaceName(o_.defaultFace) + ";}";
    }
    out_ += "}\n\\pard\\plain\\fs" + std::to_string(std::clamp<WORD>(o_.defaultHalfPoints, 2, 3276)) + ' ';
}

std::string RtfWriter::write(DocPos from, DocPos to) {
    header();
    for (WORD k = from.chunk; k <= to.chunk && k < doc_.chunkCount(); ++k) {
        const auto bytes = doc_.bytes(k);
        if (!bytes) break;
        chunk(*bytes, k == from.chunk ? from.offset : 0, k == to.chunk ? to.offset : bytes->size());
        if (k == 0xFFFF) break;
    }
    if (rowOpen_) closeRow();
    // A stretch that ends inside a paragraph after a line break keeps that last line a line of its own.
    if (lineWritten_ && !breakWritten_) out_ += "\\par\n";
    out_ += "}\n";
    return std::move(out_);
}

void RtfWriter::indents(const ParaState& p) {
    switch (p.align) {
        case ParaAlign::Right:
            out_ += "\\qr";
            break;
        case ParaAlign::Centre:
            out_ += "\\qc";
            break;
        case ParaAlign::Justify:
            out_ += "\\qj";
            break;
        default:
            break;
    }
    if (p.leftIndent) out_ += "\\li" + std::to_string(p.leftIndent);
    if (p.rightIndent) out_ += "\\ri" + std::to_string(p.rightIndent);
    // The first-line indent is kept from the left indent's origin; RTF gives it relative to the left indent.
    if (p.firstIndent != p.leftIndent) out_ += "\\fi" + std::to_string(p.firstIndent - p.leftIndent);
}

void RtfWriter::spacing(const ParaState& p) {
    if (p.spaceBefore) out_ += "\\sb" + std::to_string(p.spaceBefore);
    if (p.spaceAfter) out_ += "\\sa" + std::to_string(p.spaceAfter);
    if (p.spacingKind == static_cast<WORD>(LineSpacing::AtLeast) && p.lineSpacing)
        out_ += "\\sl" + std::to_string(p.lineSpacing);
    if (p.spacingKind == static_cast<WORD>(LineSpacing::Exactly) && p.lineSpacing)
        out_ += "\\sl-" + std::to_string(p.lineSpacing);
}

void RtfWriter::startParagraph() {
    if (!paraDirty_ && !state_.table.inTable) return;
    const ParaState& p = state_.para;
    out_ += "\\pard";
    if (state_.table.inTable) out_ += "\\intbl";
    if (included(kIncludeIndents)) indents(p);
    if (included(kIncludeSpacing)) spacing(p);
    for (std::size_t k = 0; included(kIncludeTabs) && k < kMaxTabStops; ++k) {
        const TabStop& t = p.tabs[k];
        // The default stops that fill the list end what the paragraph sets.
        if (t.type == TabType::Default) break;
        // Stops every 720 twips are what a reader assumes without being told.
        const bool assumed =
            t.type == TabType::Left && t.leaderChar == 0 && t.position == static_cast<LONG>((k + 1) * kDefaultTabTwips);
        if (assumed || t.position <= 0) continue;
        if (t.type == TabType::Right) out_ += "\\tqr";
        if (t.type == TabType::Centre) out_ += "\\tqc";
        if (t.type == TabType::Character) out_ += "\\tqdec";
        if (t.leaderChar == '-') {
            out_ += "\\tlhyph";
        } else if (t.leaderChar == '_') {
            out_ += "\\tlul";
        } else if (t.leaderChar != 0 && t.leaderChar != ' ') {
            out_ += "\\tldot";
        }
        out_ += "\\tx" + std::to_string(t.position);
    }
    pendingSpace_ = true;
    paraDirty_ = false;
}

// A cell border: a double border's width is that of each of its three strokes, and a wide one is written
// thick at half the width.
void RtfWriter::border(const char* side, const Border& b) {
    if ((b.kind & kBorderNone) || b.width == 0) return;
    out_ += side;
    int width = b.width;
    if (b.kind & kBorderDouble) {
        out_ += "\\brdrdb";
        width /= 3;
    } else {
        out_ += "\\brdrs";
    }
    if (width >= 60) {
        out_ += "\\brdrth";
        width /= 2;
    }
    if (b.kind & kBorderShadow) out_ += "\\brdrsh";
    if (b.kind & kBorderDotted) out_ += "\\brdrdot";
    out_ += "\\brdrw" + std::to_string(width);
}

// The row cut by the end of the stretch: its remaining cells, empty, then its end.
void RtfWriter::closeRow() {
    const auto row = doc_.rowFormat(state_.table.table, state_.table.row);
    const std::size_t cells = row ? row->cells.size() : std::size_t{state_.table.cell} + 1;
    for (std::size_t c = state_.table.cell; c < cells; ++c) out_ += "\\cell";
    out_ += "\\row";
}

void RtfWriter::startRow() {
    const auto row = doc_.rowFormat(state_.table.table, state_.table.row);
    out_ += "\\trowd";
    if (row) {
        out_ += "\\trgaph" + std::to_string(row->gap);
        if (included(kIncludeIndents)) {
            out_ += "\\trleft" + std::to_string(row->left);
            if (row->align == ParaAlign::Centre) out_ += "\\trqc";
            if (row->align == ParaAlign::Right) out_ += "\\trqr";
        }
        if (included(kIncludeSpacing) && row->height) {
            if (row->heightKind == static_cast<WORD>(LineSpacing::AtLeast))
                out_ += "\\trrh" + std::to_string(row->height);
            if (row->heightKind == static_cast<WORD>(LineSpacing::Exactly))
                out_ += "\\trrh-" + std::to_string(row->height);
        }
        LONG edge = row->left;
        for (const TableCellInfo& c : row->cells) {
            if (c.merge & kMergedWithPrevious) out_ += "\\clmrg";
            if (c.merge & kMergedWithNext) out_ += "\\clmgf";
            const std::pair<const char*, const Border*> sides[] = {
                {"\\clbrdrb", &c.bottom}, {"\\clbrdrt", &c.top}, {"\\clbrdrl", &c.left}, {"\\clbrdrr", &c.right}};
            for (const auto& [name, b] : sides) border(name, *b);
            if (c.shading) out_ += "\\clshdng" + std::to_string(c.shading * 10000 / 255);
            edge += c.width;
            out_ += "\\cellx" + std::to_string(edge);
        }
    } else {
        out_ += "\\cellx1440";
    }
    // A stretch that starts in a later cell of the row: the cells before it, empty.
    for (WORD c = 0; c < state_.table.cell; ++c) out_ += "\\pard\\intbl\\cell";
    pendingSpace_ = true;
    rowOpen_ = true;
    paraDirty_ = true;
}

void RtfWriter::chunk(const ChunkBytes& bytes, std::size_t from, std::size_t to) {
    // The state in force at the first written byte: the tokens before it are read but not written.
    std::size_t at = 0;
    for (; at < from;) {
        const Item it = bytes.at(at);
        if (it.kind == Item::Kind::End) return;
        if (!applyCharToken(bytes, it, state_.font, doc_.fonts(), false)) applyParaToken(bytes, it, state_, false);
        if (it.kind == Item::Kind::Token && static_cast<Token>(it.ch) == Token::Break)
            skippedBreak(bytes.byte(it.offset + 2));
        at += it.size;
    }
    while (at < to) {
        const Item it = bytes.at(at);
        if (it.kind == Item::Kind::End) break;
        at += it.size;
        if (it.kind == Item::Kind::Char) {
            if (it.ch == 0) continue;
            if (state_.table.inTable && !rowOpen_) startRow();
            if (atParagraphStart_) startParagraph();
            text(it.ch);
            continue;
        }
        token(bytes, it);
    }
}

void RtfWriter::token(const ChunkBytes& bytes, const Item& it) {
    const BYTE a = bytes.byte(it.offset + 2);
    const BYTE b = bytes.byte(it.offset + 3);
    switch (static_cast<Token>(it.ch)) {
        case Token::CharAttr:
            if (!included(kIncludeAttributes)) return;
            if (const char* w = attrWord(a)) word(std::string(w) + (b ? "" : "0"));
            if (a == static_cast<BYTE>(CharAttr::Underline) && !b) word("\\ulnone");
            return;
        case Token::CharHeight:
            if (included(kIncludeSize))
                word("\\fs" + std::to_string(std::clamp<WORD>(bytes.field<WORD>(it.offset + 2), 2, 3276)));
            return;
        case Token::Font:
            if (included(kIncludeFace))
                word("\\f" + std::to_string(doc_.fonts().indexOf(bytes.field<DWORD>(it.offset + 2))));
            return;
        case Token::Special:
            if (!(a & kCharInvisible)) special(b);
            return;
        case Token::FlaggedChar:
            if (!(a & kCharInvisible)) {
                if (atParagraphStart_) startParagraph();
                text(b);
            }
            return;
        case Token::Break:
            breakToken(a);
            return;
        case Token::TableBegin:
            applyParaToken(bytes, it, state_, false);
            return;
        case Token::TableEnd:
            if (rowOpen_) {
                out_ += "\\cell\\row";
                rowOpen_ = false;
            }
            applyParaToken(bytes, it, state_, false);
            out_ += "\\pard";
            pendingSpace_ = true;
            paraDirty_ = true;
            return;
        default:
            if (applyParaToken(bytes, it, state_, false)) paraDirty_ = true;
            return;
    }
}

void RtfWriter::special(BYTE code) {
    if (state_.table.inTable && !rowOpen_) startRow();
    if (atParagraphStart_) startParagraph();
    switch (static_cast<SpecialChar>(code)) {
        case SpecialChar::Tab:
        case SpecialChar::OtherTab:
            word("\\tab");
            break;
        case SpecialChar::HardPageBreak:
            if (included(kIncludePageBreaks)) {
                word("\\page");
                break;
            }
            [[fallthrough]];  // without pages the break still parts the text on either side
        case SpecialChar::HardLineBreak:
            word("\\line");
            lineWritten_ = true;
            break;
        case SpecialChar::HardSpace:
            flushSpace();
            out_ += "\\~";
            break;
        case SpecialChar::HardHyphen:
            flushSpace();
            out_ += "\\_";
            break;
        case SpecialChar::OptionalHyphen:
            flushSpace();
            out_ += "\\-";
            break;
        case SpecialChar::PageNumber:
            word("\\chpgn");
            break;
        case SpecialChar::Date:
            word("\\chdate");
            break;
        case SpecialChar::Time:
            word("\\chtime");
            break;
        default:
            return;
    }
    atParagraphStart_ = false;
}

// A cell or row end before the start still moves the place in the table.
void RtfWriter::skippedBreak(BYTE type) {
    if (!state_.table.inTable) return;
    if (static_cast<BreakType>(type) == BreakType::TableCell)
        state_.table.cell = static_cast<WORD>(state_.table.cell + 1);
    if (static_cast<BreakType>(type) == BreakType::TableRow) {
        state_.table.row = static_cast<WORD>(state_.table.row + 1);
        state_.table.cell = 0;
    }
}

void RtfWriter::breakToken(BYTE type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::TableCell:
            if (!rowOpen_) startRow();
            if (atParagraphStart_) startParagraph();
            word("\\cell");
            state_.table.cell = static_cast<WORD>(state_.table.cell + 1);
            break;
        case BreakType::TableRow:
            if (!rowOpen_) startRow();
            word("\\row");
            rowOpen_ = false;
            state_.table.row = static_cast<WORD>(state_.table.row + 1);
            state_.table.cell = 0;
            break;
        case BreakType::EndOfFile:
            // The end of the data is no paragraph of its own.
            return;
        default:
            if (state_.table.inTable && !rowOpen_) startRow();
            if (atParagraphStart_) startParagraph();
            word("\\par");
            break;
    }
    out_ += '\n';
    pendingSpace_ = false;
    atParagraphStart_ = true;
    breakWritten_ = true;
}

}  // namespace

DocPos documentEnd(Document& doc) {
    if (doc.chunkCount() == 0) return {};
    const WORD last = static_cast<WORD>(doc.chunkCount() - 1);
    const auto bytes = doc.bytes(last);
    return {last, bytes ? bytes->size() - 2 : 0};
}

std::string writeRtf(Document& doc, DocPos from, DocPos to, const RtfOptions& options) {
    return RtfWriter(doc, options).write(from, to);
}

std::string writePlainText(Document& doc, DocPos from, DocPos to) {
    std::string out;
    for (WORD k = from.chunk; k <= to.chunk && k < doc.chunkCount(); ++k) {
        const auto bytes = doc.bytes(k);
        if (!bytes) break;
        const ChunkText t = chunkText(*bytes, '\r');
        for (std::size_t i = 0; i < t.text.size(); ++i) {
            if (k == from.chunk && t.offsets[i] < from.offset) continue;
            if (k == to.chunk && t.offsets[i] >= to.offset) break;
            out += t.text[i];
            if (t.text[i] == '\r') out += '\n';
        }
        if (k == 0xFFFF) break;
    }
    return out;
}

}  // namespace vistrel::doc
