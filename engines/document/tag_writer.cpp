/*
 * Turns a stretch of a document into tagged text in two dialects, each built by its own class.
 * Both go through walkItems: tokens update the running paragraph, font, size and attribute state,
 * and characters are appended to the output. Tokens outside the stretch still update that state,
 * so the first tags written match the text they precede. One class puts a full header before each
 * paragraph, held back until there is something to write; the other opens once and then writes
 * changes as they come. Both results end in a zero byte that is part of the string.
 */
#include "engines/document/tag_writer.h"

#include <algorithm>
#include <cstdio>

#include "engines/common/escapes.h"
#include "platform/kernel/atom.h"

namespace vistrel::doc {

// The attribute number of a CharAttr token is an index here: 2 gives 0x0004 and 5 gives 0x0400.
// Numbers 0 and 1 and those past the table give 0, and as the writers then set or clear no bit,
// such a token changes nothing.
WORD writerAttrOf(WORD charAttr) {
    static constexpr WORD kBits[] = {0,      0,      0x0004, 0x0002, 0x0001, 0x0400, 0x0010, 0x0020,
                                     0x0040, 0x0080, 0x0100, 0x0200, 0x0008, 0x0800, 0x1000};
    return charAttr < std::size(kBits) ? kBits[charAttr] : 0;
}

namespace {

struct AttrTag {
    WORD bit;
    const char* on;
    const char* off;
};

// Bits that writerAttrOf can return but that have no row here, such as 0x0020 and 0x0008, are
// tracked yet put nothing in the output. The order of the rows is the order of the tags when
// several attributes change at once.
constexpr AttrTag kAttrTags[] = {
    {0x0004, "<+!>", "<-!>"}, {0x0002, "<+\">", "<-\">"}, {0x0001, "<+#>", "<-#>"},
    {0x0400, "<+)>", "<-)>"}, {0x0010, "<+(>", "<-(>"},   {0x0080, "<++>", "<-+>"},
    {0x0100, "<+'>", "<-'>"}, {0x0200, "<+&>", "<-&>"},   {0x0800, "<+$>", "<-$>"},
};

// pending_ is true while the current paragraph has no header in the output. attrs_ holds the
// attributes the document asks for, written_ those whose tags are in force in the output; they may
// differ until attributes() runs. The document and the options are held by reference and must
// outlive the writer. write() moves the output away, so an object serves one call.
class TagWriter {
public:
    TagWriter(Document& doc, const TagWriterOptions& o) : doc_(doc), o_(o), size_(o.defaultHalfPoints) {}

    std::string write(DocPos from, DocPos to, bool* tableMet, bool* graphicMet);

private:
    bool included(WORD bit) const { return o_.include & bit; }
    void escape(BYTE c);
    void attributes(WORD now);
    void fontTag(WORD halfPoints);
    void header();
    void paragraphEnd();
    void token(const ChunkBytes& bytes, const Item& it, bool write);
    // The header waits for the first character, so paragraph tokens that come ahead of the text
    // are already in the state it reads.
    void character(BYTE c) {
        if (pending_) header();
        pending_ = false;
        escape(c);
    }
    // A tab or a cell end: the tab byte itself.
    void tab() {
        if (pending_) header();
        pending_ = false;
        out_ += '\t';
    }

    Document& doc_;
    const TagWriterOptions& o_;
    std::string out_;
    TextState state_;
    bool pending_ = true;
    WORD attrs_ = 0;
    WORD written_ = 0;
    WORD size_;
    std::optional<DWORD> fontId_;
    bool ended_ = false;
    bool table_ = false;
    bool graphic_ = false;
};

// Brings high bytes down to 7 bits: 0xA0 is written with a backquote and 0xE9 with 'i'. Control
// bytes move up by 0x20, so 0x09 is written with ')'. The characters '<', '>' and '[' have escapes
// of their own, and the rest pass unchanged.
void TagWriter::escape(BYTE c) {
    char buf[8];
    if (c < 0x20) {
        std::snprintf(buf, sizeof buf, "<*%c>", c + 0x20);
    } else if (c == '<') {
        std::snprintf(buf, sizeof buf, "<<");
    } else if (c == '>') {
        std::snprintf(buf, sizeof buf, "<;>");
    } else if (c == '[') {
        std::snprintf(buf, sizeof buf, "<[>");
    } else if (c >= 0x80 && c <= 0xBF) {
        std::snprintf(buf, sizeof buf, "</%c>", c - 0x40);
    } else if (c >= 0xC0) {
        std::snprintf(buf, sizeof buf, "<\\%c>", c - 0x80);
    } else {
        buf[0] = static_cast<char>(c);
        buf[1] = 0;
    }
    out_ += buf;
}

void TagWriter::attributes(WORD now) {
    // Without attributes no tag is ever in force, so none is switched off either.
    if (!included(kIncludeAttributes)) return;
    for (const AttrTag& t : kAttrTags) {
        // Only bits that differ get a tag: with 0x0004 written and 0x0006 wanted, the XOR leaves
        // 0x0002, and a single on tag goes out.
        if ((now ^ written_) & t.bit) out_ += (now & t.bit) ? t.on : t.off;
    }
    written_ = now;
}

// The size is written in twentieths of a point: 24 half-points, or 12 points, give 240. When no
// font is set, or its id is not in the font table, a blank family and the default face are used.
void TagWriter::fontTag(WORD halfPoints) {
    out_ += "<:f" + std::to_string(int{halfPoints} * 10) + ",";
    const FontTableEntry* e = fontId_ ? doc_.fonts().find(*fontId_) : nullptr;
    if (e) {
        char family = ' ';
        // With 0x1000 set, the low byte itself gives the character, moved up by 0x20. Otherwise 2
        // to 6 are mapped and other values stay a blank.
        if (e->family & 0x1000) {
            family = static_cast<char>((e->family & 0xFF) + 0x20);
        } else {
            switch (e->family) {
                case 2:
                    family = '0';
                    break;
                case 3:
                    family = '@';
                    break;
                case 4:
                    family = 'P';
                    break;
                case 5:
                    family = '`';
                    break;
                case 6:
                    family = 'p';
                    break;
                default:
                    break;
            }
        }
        out_ += family;
        out_ += tagFaceName(GlobalGetAtomName(e->face).substr(0, 80), true);
    } else {
        out_ += ' ';
        out_ += tagFaceName(o_.defaultFace, true);
    }
    out_ += ",>";
}

// Puts out the paragraph state in a fixed order: indents, tabs, alignment, line spacing, font,
// attributes. Parts whose include bit is off are left out, except that the font tag is always
// written. pending_ is left to the caller.
void TagWriter::header() {
    const ParaState& p = state_.para;
    const auto nonNegative = [](LONG v) { return std::to_string(std::max<LONG>(0, v)); };
    if (included(kIncludeIndents)) {
        out_ += "<:I0," + nonNegative(p.firstIndent) + "," + nonNegative(p.leftIndent) + "," +
                nonNegative(p.rightIndent) + ">";
    }
    if (included(kIncludeTabs)) {
        out_ += "<:R";
        std::size_t m = 0;
        while (m < kMaxTabStops && p.tabs[m].type != TabType::Default) ++m;
        // The loop below skips stops at zero or less, so the count written ahead of the list has
        // to leave them out too.
        std::size_t positive = 0;
        for (std::size_t k = 0; k < m; ++k) positive += p.tabs[k].position > 0 ? 1 : 0;
        if (m > 0) out_ += "1," + std::to_string(positive) + ",";
        for (std::size_t k = 0; k < m; ++k) {
            const TabStop& t = p.tabs[k];
            if (t.position <= 0) continue;
            int kind = t.type == TabType::Right       ? 3
                       : t.type == TabType::Centre    ? 2
                       : t.type == TabType::Character ? 4
                                                      : 1;
            // The leader is folded into the kind, which goes out as a signed 16-bit number: a
            // right tab, 3, becomes -16381 with '_', 16387 with '-' and, by wrapping, -32765 with
            // another leader.
            if (t.leaderChar == '_')
                kind -= 0x4000;
            else if (t.leaderChar == '-')
                kind += 0x4000;
            else if (t.leaderChar != 0 && t.leaderChar != ' ')
                kind += 0x8000;
            out_ +=
                std::to_string(static_cast<SHORT>(kind)) + "," + std::to_string(static_cast<WORD>(t.position)) + ",";
        }
        out_ += ">";
    }
    if (included(kIncludeIndents)) {
        static const char* const kAlign[] = {"", "<+@>", "<+A>", "<+B>", "<+C>"};
        const auto a = static_cast<WORD>(p.align);
        if (a >= 1 && a <= 4) out_ += kAlign[a];
    }
    if (included(kIncludeSpacing)) {
        // Only these two kinds carry a measure, and both write it as the same plain number; any
        // other kind gives -1.
        const bool set = p.spacingKind == static_cast<WORD>(LineSpacing::AtLeast) ||
                         p.spacingKind == static_cast<WORD>(LineSpacing::Exactly);
        out_ += "<:S+" + (set ? std::to_string(p.lineSpacing) : std::string("-1")) + ">";
    }
    fontTag(included(kIncludeSize) ? size_ : o_.defaultHalfPoints);
    // No attribute tag is in force at the start of a paragraph, so comparing with zero switches on
    // each one still wanted.
    written_ = 0;
    attributes(attrs_);
}

// An empty paragraph still gets its header. Attributes are switched off in the output only: attrs_
// keeps them, so an attribute that spans two paragraphs is closed here and opened again by the
// next header.
void TagWriter::paragraphEnd() {
    if (pending_) header();
    attributes(0);
    out_ += "<:f>\r\n\r\n";
    pending_ = true;
}

// State changes are taken whether or not write is set; only output depends on it. Font, size and
// attribute changes are also not written while a header is pending, since the header will carry
// their latest values.
void TagWriter::token(const ChunkBytes& bytes, const Item& it, bool write) {
    const BYTE a = bytes.byte(it.offset + 2);
    const BYTE b = bytes.byte(it.offset + 3);
    switch (static_cast<Token>(it.ch)) {
        case Token::CharAttr: {
            const WORD bit = writerAttrOf(a);
            attrs_ = b ? (attrs_ | bit) : (attrs_ & static_cast<WORD>(~bit));
            if (write && !pending_) attributes(attrs_);
            return;
        }
        case Token::CharHeight:
            if (included(kIncludeSize)) {
                // The upper limit keeps the number in the font tag within a signed 16-bit value:
                // 3276 times 10 is 32760.
                size_ = std::clamp<WORD>(bytes.field<WORD>(it.offset + 2), 2, 3276);
                if (write && !pending_) fontTag(size_);
            }
            return;
        case Token::Font:
            if (included(kIncludeFace)) {
                fontId_ = bytes.field<DWORD>(it.offset + 2);
                if (write && !pending_) fontTag(size_);
            } else {
                fontId_.reset();
            }
            return;
        case Token::Special:
            if ((a & kCharInvisible) || !write) return;
            switch (static_cast<SpecialChar>(b)) {
                case SpecialChar::Tab:
                case SpecialChar::OtherTab:
                    tab();
                    return;
                case SpecialChar::HardPageBreak:
                    if (included(kIncludePageBreaks)) {
                        out_ += "<:p>";
                        return;
                    }
                    [[fallthrough]];  // without pages the break still parts the text on either side
                case SpecialChar::HardLineBreak:
                    paragraphEnd();
                    return;
                case SpecialChar::HardSpace:
                    out_ += "</`>";
                    return;
                case SpecialChar::HardHyphen:
                    out_ += "<*7>";
                    return;
                case SpecialChar::PageNumber:
                    out_ += "<:P10,0,>";
                    return;
                case SpecialChar::Date:
                    out_ += "<:Da>";
                    return;
                case SpecialChar::Time:
                    out_ += "<:b<* >>";
                    return;
                default:
                    return;
            }
        case Token::Break:
            if (a == static_cast<BYTE>(BreakType::EndOfFile)) {
                // Makes the callback in write() return false, which ends the walk, even when the
                // item itself is not to be written.
                ended_ = true;
            } else if (write && a == static_cast<BYTE>(BreakType::TableCell)) {
                tab();
            } else if (write) {
                paragraphEnd();
            }
            return;
        case Token::FlaggedChar:
            if (write && !(a & kCharInvisible)) character(b);
            return;
        case Token::TableBegin:
            if (write) table_ = true;
            return;
        case Token::Graphic:
            if (write) graphic_ = true;
            return;
        default:
            // A paragraph whose header is already out keeps it; a change made here shows in the
            // next header.
            applyParaToken(bytes, it, state_, false);
            return;
    }
}

std::string TagWriter::write(DocPos from, DocPos to, bool* tableMet, bool* graphicMet) {
    // The letters only hold the place of the length, four bytes for ProWrite and two otherwise,
    // until it is known. The literal is split because 'd' is a hexadecimal digit and would be read
    // as part of the escape before it.
    out_ = o_.variant == TagVariant::ProWrite ? std::string(
                                                    "\x01"
                                                    "dwsz")
                                              : std::string(
                                                    "\x01"
                                                    "sz");
    walkItems(
        doc_, from, to, [this](WORD) { attrs_ = 0; },
        [this](const ChunkBytes& bytes, const Item& it, bool write) {
            if (it.kind != Item::Kind::Char) {
                token(bytes, it, write);
            } else if (write && it.ch) {
                character(it.ch);
            }
            return !ended_;
        });
    attributes(0);
    out_ += "<:f>\r\n>\r\n>\r\n";
    // Taken before the closing zero byte, the length counts the leading byte and the length field
    // itself. Its low byte is stored first, so 0x1234 becomes 0x34, 0x12.
    const std::size_t length = out_.size();
    if (o_.variant == TagVariant::ProWrite) {
        const auto n = static_cast<DWORD>(std::min<std::size_t>(length, 0xFFFFFFFFu));
        for (int k = 0; k < 4; ++k) out_[1 + k] = static_cast<char>((n >> (8 * k)) & 0xFF);
    } else {
        // Two bytes hold no more than 65535, so longer output is marked 0xFFFF instead of with a
        // wrapped count.
        const WORD n = length >= 65536 ? WORD{0xFFFF} : static_cast<WORD>(length);
        out_[1] = static_cast<char>(n & 0xFF);
        out_[2] = static_cast<char>(n >> 8);
    }
    out_ += '\0';
    // For ProWrite the answer is false even when a table was met.
    if (tableMet) *tableMet = table_ && o_.variant == TagVariant::Ami;
    if (graphicMet) *graphicMet = graphic_;
    return std::move(out_);
}

// started_ turns true at the first item inside the stretch and is never cleared; from then on it
// alone decides whether an item is written. Until then tokens only gather state. A stretch that
// yields no item gives a single zero byte.
class TagTextWriter {
public:
    TagTextWriter(Document& doc, const TagWriterOptions& o, bool legacy)
        : doc_(doc), o_(o), legacy_(legacy), size_(o.defaultHalfPoints) {}

    std::string write(DocPos from, DocPos to, bool* graphicMet) {
        walkItems(
            doc_, from, to,
            [this](WORD) {
                attrs_ = 0;
                // No paragraph header comes later to settle the difference, so the off tags go out
                // at once.
                if (started_) attributes(0);
            },
            [this](const ChunkBytes& bytes, const Item& it, bool inStretch) {
                if (!started_ && inStretch) open();
                if (it.kind != Item::Kind::Char) {
                    token(bytes, it);
                } else if (started_ && it.ch) {
                    put(it.ch);
                }
                return !ended_;
            });
        attributes(0);
        out_ += '\0';
        if (graphicMet) *graphicMet = graphic_;
        return std::move(out_);
    }

private:
    bool included(WORD bit) const { return o_.include & bit; }
    // Only '<' is escaped, by doubling it; bytes from 0x80 up go out unchanged.
    void put(BYTE c) {
        out_ += static_cast<char>(c);
        if (c == '<') out_ += '<';
    }
    void alignTag() {
        // The last two entries cross over: alignment 3 takes the tag numbered 3, and alignment 4
        // the one numbered 2. Alignment 0 writes nothing.
        static const char* const kAlign[] = {"", "<AL0>", "<AL1>", "<AL3>", "<AL2>"};
        const auto a = static_cast<WORD>(state_.para.align);
        if (included(kIncludeIndents) && a >= 1 && a <= 4) out_ += kAlign[a];
    }
    void fontTag() {
        if (legacy_) return;
        const FontTableEntry* e = fontId_ ? doc_.fonts().find(*fontId_) : nullptr;
        out_ += "<FN" + tagFaceName(e ? GlobalGetAtomName(e->face).substr(0, 80) : o_.defaultFace, false) + ">";
    }
    // In tenths of a point: 24 half-points give 120.
    void sizeTag() { out_ += "<PT" + std::to_string(int{size_} * 5) + ">"; }
    void attributes(WORD now) {
        if (!included(kIncludeAttributes)) return;  // then no tag is in force, and none is switched off
        const WORD d = now ^ written_;
        if (d & 0x0004) out_ += (now & 0x0004) ? "<FW700>" : "<FW-1>";
        if (d & 0x0002) out_ += (now & 0x0002) ? "<IT2>" : "<IT0>";
        // 0x0001 and 0x0400 share one off tag, so the offs come before the ons. A change from the
        // first to the second writes the off tag and then the new on tag; in reverse order the off
        // tag would cancel what was just switched on.
        if ((d & 0x0001) && !(now & 0x0001)) out_ += "<UL0>";
        if ((d & 0x0400) && !(now & 0x0400)) out_ += "<UL0>";
        if ((d & 0x0001) && (now & 0x0001)) out_ += "<UL2>";
        if ((d & 0x0400) && (now & 0x0400)) out_ += "<UL3>";
        if (d & 0x0100) out_ += (now & 0x0100) ? "<SS1>" : "<SS128>";
        if (d & 0x0200) out_ += (now & 0x0200) ? "<SS0>" : "<SS129>";
        written_ = now;
    }
    // Has to run before the first item of the stretch is handled, because token() and the
    // character path write nothing until started_ is set.
    void open() {
        alignTag();
        fontTag();
        sizeTag();
        attributes(attrs_);
        started_ = true;
    }
    void token(const ChunkBytes& bytes, const Item& it) {
        const BYTE a = bytes.byte(it.offset + 2);
        const BYTE b = bytes.byte(it.offset + 3);
        switch (static_cast<Token>(it.ch)) {
            case Token::CharAttr: {
                const WORD bit = writerAttrOf(a);
                attrs_ = b ? (attrs_ | bit) : (attrs_ & static_cast<WORD>(~bit));
                if (started_) attributes(attrs_);
                return;
            }
            case Token::CharHeight:
                if (included(kIncludeSize)) {
                    size_ = std::clamp<WORD>(bytes.field<WORD>(it.offset + 2), 2, 3276);
                    if (started_) sizeTag();
                }
                return;
            case Token::Font:
                if (included(kIncludeFace)) {
                    fontId_ = bytes.field<DWORD>(it.offset + 2);
                    if (started_) fontTag();
                } else {
                    fontId_.reset();
                }
                return;
            case Token::ParaAlign:
                // The state changes first, since alignTag reads the alignment from it.
                applyParaToken(bytes, it, state_, false);
                if (started_) alignTag();
                return;
            case Token::Special:
                if ((a & kCharInvisible) || !started_) return;
                switch (static_cast<SpecialChar>(b)) {
                    case SpecialChar::Tab:
                    case SpecialChar::OtherTab:
                        out_ += '\t';
                        return;
                    case SpecialChar::HardPageBreak:
                        // The legacy form gets no page break tag, so there the break becomes a
                        // paragraph end even when page breaks are included.
                        if (!legacy_ && included(kIncludePageBreaks)) {
                            out_ += "<:p>";
                            return;
                        }
                        [[fallthrough]];  // without pages the break still parts the text on either side
                    case SpecialChar::HardLineBreak:
                        out_ += "\r\n\r\n";
                        return;
                    case SpecialChar::HardSpace:
                        out_ += "<FS2>";
                        return;
                    case SpecialChar::HardHyphen:
                        out_ += "<BH>";
                        return;
                    case SpecialChar::PageNumber:
                        out_ += "<ANPage;0>";
                        return;
                    default:
                        return;
                }
            case Token::Break:
                if (a == static_cast<BYTE>(BreakType::EndOfFile)) {
                    ended_ = true;
                } else if (started_) {
                    out_ += a == static_cast<BYTE>(BreakType::TableCell) ? "\t" : "\r\n\r\n";
                }
                return;
            case Token::FlaggedChar:
                if (started_ && !(a & kCharInvisible)) put(b);
                return;
            case Token::Graphic:
                if (started_) graphic_ = true;
                return;
            default:
                applyParaToken(bytes, it, state_, false);
                return;
        }
    }

    Document& doc_;
    const TagWriterOptions& o_;
    bool legacy_;
    std::string out_;
    TextState state_;
    bool started_ = false;
    bool ended_ = false;
    bool graphic_ = false;
    WORD attrs_ = 0;
    WORD written_ = 0;
    WORD size_;
    std::optional<DWORD> fontId_;
};

}  // namespace

// legacy leaves out face and page break tags; size, alignment and attribute tags are still written
// as the include bits allow.
std::string writeTagText(Document& doc, DocPos from, DocPos to, const TagWriterOptions& options, bool legacy,
                         bool* graphicMet) {
    return TagTextWriter(doc, options, legacy).write(from, to, graphicMet);
}

// The length field can hold zero bytes, so the result must be handled by its size and not as a
// zero-terminated string.
std::string writeTagMarkup(Document& doc, DocPos from, DocPos to, const TagWriterOptions& options, bool* tableMet,
                           bool* graphicMet) {
    return TagWriter(doc, options).write(from, to, tableMet, graphicMet);
}

}  // namespace vistrel::doc
