// The properties of Works text: the 128-byte pages of character and paragraph runs, what their properties say,
// the built-in font table, and pictures.
#include <algorithm>
#include <cstring>

#include "filters/frame/record.h"
#include "filters/wordproc/works/works.h"

namespace vistrel::works {
namespace {

// Reads a property's bytes within its page; past them every read gives 0 and marks the reader done.
class PropertyReader {
public:
    PropertyReader(const PropertyPage& page, std::size_t from, std::size_t end)
        : page_(page), at_(from), end_(std::min(end, PropertyPage::kSize)) {}
    bool done() const { return at_ >= end_; }
    std::size_t offset() const { return at_; }
    BYTE u8() { return at_ < end_ ? page_.bytes[at_++] : (at_ = end_, BYTE{0}); }
    WORD u16() {
        const BYTE low = u8();
        return static_cast<WORD>(low | (u8() << 8));
    }
    SHORT s16() { return static_cast<SHORT>(u16()); }

private:
    const PropertyPage& page_;
    std::size_t at_, end_;
};

// Paragraph property codes.
enum class ParaCode : BYTE {
    Defaults = 2,
    Alignment = 5,
    Tabs = 15,
    RightIndent = 17,
    LeftIndent = 18,
    BothIndents = 19,
    FirstLineIndent = 20,
    LineSpacing = 21,
    SpaceBefore = 22,
    SpaceAfter = 23,
};

constexpr BYTE kFirstByteCode = 7, kLastByteCode = 13;  // codes with a one-byte operand

// Bits of a character property's second byte that say which of the later bytes count.
enum CharFlags : BYTE { kSpecial = 0x02, kHasFont = 0x08, kHasSize = 0x10, kHasUnderline = 0x20, kHasPosition = 0x40 };

struct BuiltInFont {
    FontFamily family;
    const char* name;
};

// The fonts of a document without a font table, by id.
constexpr BuiltInFont kBuiltInFonts[64] = {
    {FontFamily::Modern, "courier"},
    {FontFamily::Modern, "courier"},
    {FontFamily::Modern, "elite"},
    {FontFamily::Modern, "prestige"},
    {FontFamily::Modern, "gothic"},
    {FontFamily::Modern, "gothic ps"},
    {FontFamily::Modern, "cubic"},
    {FontFamily::Modern, "lineprinter"},
    {FontFamily::Swiss, "helvetica"},
    {FontFamily::Modern, "avantegarde"},
    {FontFamily::Modern, "spartan"},
    {FontFamily::Modern, "metro"},
    {FontFamily::Modern, "presentation"},
    {FontFamily::Modern, "apl"},
    {FontFamily::Modern, "ocr a"},
    {FontFamily::Modern, "ocr b"},
    {FontFamily::Roman, "bold ps"},
    {FontFamily::Roman, "modern ps"},
    {FontFamily::Roman, "madaleine"},
    {FontFamily::Roman, "zapf humanist"},
    {FontFamily::Roman, "clasic"},
    {FontFamily::Roman, ""},
    {FontFamily::Roman, ""},
    {FontFamily::Roman, ""},
    {FontFamily::Roman, "roman"},
    {FontFamily::Roman, "century"},
    {FontFamily::Roman, "palatino"},
    {FontFamily::Roman, "souvenir"},
    {FontFamily::Roman, "garamond"},
    {FontFamily::Roman, "caledonia"},
    {FontFamily::Roman, "bodini"},
    {FontFamily::Roman, "university"},
    {FontFamily::Script, "script"},
    {FontFamily::Script, "script ps"},
    {FontFamily::Script, ""},
    {FontFamily::Script, ""},
    {FontFamily::Script, "commercial script"},
    {FontFamily::Script, "park avenue"},
    {FontFamily::Script, "coronet"},
    {FontFamily::Script, "script"},
    {FontFamily::None, "greek"},
    {FontFamily::None, "kana"},
    {FontFamily::None, "hebrew"},
    {FontFamily::None, ""},
    {FontFamily::None, "russian"},
    {FontFamily::None, ""},
    {FontFamily::None, ""},
    {FontFamily::None, ""},
    {FontFamily::Decorative, "narrator"},
    {FontFamily::Decorative, "emphasis"},
    {FontFamily::Decorative, "zapf chancery"},
    {FontFamily::Decorative, ""},
    {FontFamily::Decorative, "old english"},
    {FontFamily::Decorative, ""},
    {FontFamily::Decorative, ""},
    {FontFamily::Decorative, "cooper black"},
    {FontFamily::Technical, "symbol"},
    {FontFamily::Technical, "linedraw"},
    {FontFamily::Technical, "math7"},
    {FontFamily::Technical, "math8"},
    {FontFamily::Technical, "bar3of9"},
    {FontFamily::Technical, "ean"},
    {FontFamily::Technical, "pcline"},
    {FontFamily::Technical, ""},
};

TabStop tabStopOf(WORD position, BYTE kind, TabType previous) {
    static constexpr WORD kLeaders[4] = {' ', '.', '-', '_'};
    TabStop stop{previous, 0, kLeaders[(kind >> 4) & 3], position};
    switch (kind & 7) {
        case 0:
            stop.type = TabType::Left;
            break;
        case 1:
            stop.type = TabType::Centre;
            break;
        case 2:
            stop.type = TabType::Right;
            break;
        case 3:
            stop.type = TabType::Character;
            break;
        default:
            break;  // the type of the stop before
    }
    if (stop.type == TabType::Character) stop.alignChar = '.';
    return stop;
}

}  // namespace

DWORD PropertyPage::limit(std::size_t i) const {
    return frame::Record<frame::ByteOrder::Little>(bytes).u32(4 + 4 * i);
}

void WorksFilter::putBuiltInFonts() {
    for (std::size_t id = 0; id < std::size(kBuiltInFonts); ++id)
        out.putFontTableEntry(static_cast<DWORD>(id), static_cast<WORD>(kBuiltInFonts[id].family),
                              kBuiltInFonts[id].name);
}

// Loads a page; one that cannot be read, or whose run count does not fit it, has no runs.
void WorksFilter::loadPage(PropertyPage& page, WORD number) {
    if (page.number == number) return;
    page.number = number;
    page.runs = 0;
    page.run = 0;
    if (&page == &paraPage_) para_.lastApplied = ParaProps::kNoneApplied;  // offsets are the new page's
    if (number == PropertyPage::kNone) return;
    compound::IoReader& reader = document_.reader();
    if (!reader.seek(static_cast<LONG>(DWORD{number} * PropertyPage::kSize)) ||
        reader.readSome(page.bytes) != PropertyPage::kSize)
        return;
    const std::size_t runs = page.bytes[PropertyPage::kSize - 1];
    if (4 + 5 * runs < PropertyPage::kSize) page.runs = runs;
}

// Puts the page on the run that holds the position, moving on to the next page once when this one has ended
// before the text has.
void WorksFilter::findRun(PropertyPage& page, WORD& wanted, DWORD position) {
    loadPage(page, wanted);
    if (page.number != PropertyPage::kNone && position >= page.lastLimit() && position < header_.textEnd) {
        ++wanted;
        loadPage(page, wanted);
    }
    page.run = 0;
    while (page.run + 1 < page.runs && page.limit(page.run) <= position) ++page.run;
}

// A character run's properties: flags, then the font, size and position that the second byte names. A byte
// the count does not reach keeps its default.
void WorksFilter::updateChars(bool force) {
    CharProps now;
    const BYTE offset = charPage_.offset();
    if (offset != 0 && offset < PropertyPage::kSize) {
        const std::size_t count = charPage_.bytes[offset];
        PropertyReader p(charPage_, offset + 1u, offset + 1u + count);
        const BYTE style = count >= 1 ? p.u8() : 0;
        const BYTE flags = count >= 2 ? p.u8() : 0;
        now.bold = style & 1;
        now.italic = style & 2;
        now.strikeout = style & 4;
        now.special = flags & kSpecial;
        const BYTE font = count >= 3 ? p.u8() : 0, underline = count >= 4 ? p.u8() : 0;
        const BYTE size = count >= 5 ? p.u8() : 0, position = count >= 6 ? p.u8() : 0;
        if (count >= 3 && (flags & kHasFont)) now.font = font;
        if (count >= 4 && (flags & kHasUnderline)) now.underline = (underline & 0xE0) != 0;
        if (count >= 5 && (flags & kHasSize)) now.size = size;
        if (count >= 6 && (flags & kHasPosition) && position != 0) {
            now.superscript = position < 128;
            now.subscript = position >= 128;
        }
    }
    putChars(now, force);
}

// The attributes that changed; at the start of a read step all of them, since whoever reads the step may hold
// any state.
void WorksFilter::putChars(const CharProps& now, bool force) {
    const CharProps& was = chars_;
    const std::pair<CharAttr, bool CharProps::*> attrs[] = {
        {CharAttr::Bold, &CharProps::bold},           {CharAttr::Italic, &CharProps::italic},
        {CharAttr::Strikeout, &CharProps::strikeout}, {CharAttr::Underline, &CharProps::underline},
        {CharAttr::Subscript, &CharProps::subscript}, {CharAttr::Superscript, &CharProps::superscript}};
    for (const auto& [attr, field] : attrs) {
        if (force || was.*field != now.*field) out.putAttr(attr, now.*field);
    }
    if (was.size != now.size) out.putHeight(now.size);
    if (was.font != now.font) out.putFontById(now.font);
    chars_ = now;
}

// A paragraph run's properties, sent as what changed; a run with offset 0 has the defaults.
void WorksFilter::updatePara(bool force) {
    const BYTE offset = paraPage_.offset();
    if (!force && offset == para_.lastApplied) return;
    ParaProps now;
    now.lastApplied = offset;
    if (offset != 0 && offset < PropertyPage::kSize) readParaProps(now);
    const ParaProps& was = para_;
    static constexpr ParaAlign kAlign[4] = {ParaAlign::Left, ParaAlign::Centre, ParaAlign::Right, ParaAlign::Justify};
    if ((force || offset == 0 || was.alignment != now.alignment) && now.alignment < 4)
        out.putAlign(kAlign[now.alignment]);
    if (force || offset == 0 || was.leftIndent != now.leftIndent || was.rightIndent != now.rightIndent ||
        was.firstLineIndent != now.firstLineIndent)
        out.putIndents(now.leftIndent, now.rightIndent, LONG{now.leftIndent} + now.firstLineIndent);
    // A hanging paragraph without tabs gets a stop at its left indent, where its later lines start.
    const bool hanging = now.firstLineIndent < 0 && now.tabCount == 0;
    if (hanging) out.putTabs(std::vector<TabStop>{{TabType::Left, 0, ' ', now.leftIndent}});
    if (force || offset == 0 || was.lineSpacing != now.lineSpacing || was.spaceBefore != now.spaceBefore ||
        was.spaceAfter != now.spaceAfter) {
        const LineSpacing kind = now.lineSpacing == 0  ? LineSpacing::Auto
                                 : now.lineSpacing > 0 ? LineSpacing::AtLeast
                                                       : LineSpacing::Exactly;
        out.putSpacing(kind, std::abs(now.lineSpacing), now.spaceBefore, now.spaceAfter);
    }
    if (!hanging && now.tabCount == 0 && (force || offset == 0 || was.tabCount != 0)) out.putTabs({});
    para_ = now;
}

// The codes of a paragraph property from its fifth byte on; a tab list goes out as it is read.
void WorksFilter::readParaProps(ParaProps& p) {
    const std::size_t offset = paraPage_.offset();
    const std::size_t count = paraPage_.bytes[offset];
    PropertyReader r(paraPage_, offset + 4, offset + 1 + count);
    while (!r.done()) {
        const BYTE code = r.u8();
        switch (static_cast<ParaCode>(code)) {
            case ParaCode::Defaults:
                r.u8();
                p = ParaProps{};
                p.lastApplied = static_cast<WORD>(offset);
                break;
            case ParaCode::Alignment:
                p.alignment = r.u8();
                break;
            case ParaCode::Tabs: {
                r.u8();
                if (r.u8() != 0) r.u16();
                const BYTE tabs = r.u8();
                std::vector<WORD> positions(tabs);
                for (WORD& at : positions) at = r.u16();
                std::vector<TabStop> stops;
                TabType type = TabType::Left;
                for (WORD at : positions) {
                    const TabStop stop = tabStopOf(at, r.u8(), type);
                    type = stop.type;
                    if (at != 0) stops.push_back(stop);
                }
                p.tabCount = tabs;
                if (tabs != 0) out.putTabs(stops);
                break;
            }
            case ParaCode::RightIndent:
                p.rightIndent = static_cast<SHORT>(p.rightIndent + r.s16());
                break;
            case ParaCode::LeftIndent:
                p.leftIndent = static_cast<SHORT>(p.leftIndent + r.s16());
                break;
            case ParaCode::BothIndents: {
                const SHORT by = r.s16();
                p.leftIndent = static_cast<SHORT>(p.leftIndent + by);
                p.rightIndent = static_cast<SHORT>(p.rightIndent + by);
                break;
            }
            case ParaCode::FirstLineIndent:
                p.firstLineIndent = r.s16();
                break;
            case ParaCode::LineSpacing:
                p.lineSpacing = r.s16();
                break;
            case ParaCode::SpaceBefore:
                p.spaceBefore = r.s16();
                break;
            case ParaCode::SpaceAfter:
                p.spaceAfter = r.s16();
                break;
            default:
                if (code >= kFirstByteCode && code <= kLastByteCode) r.u8();  // shown nowhere
                break;                                                        // other codes have no operand
        }
    }
}

// A picture at its character: its description gives its sizes and where its data is.
void WorksFilter::putPicture() {
    constexpr WORD kEmbeddedObject = 0x0501, kNoPicture = 0x4F4D;
    constexpr BYTE kMetafileStart[4] = {0x01, 0x00, 0x09, 0x00};
    compound::IoReader& reader = document_.reader();
    GraphicObject g{};
    reader.seek(static_cast<LONG>(saved.nextPictureEntry));
    saved.nextAnchor = reader.u32le() + kPictureAnchorBase;
    saved.nextPictureEntry += kPictureEntrySize;
    BYTE d[kPictureDescriptionSize] = {};
    reader.seek(static_cast<LONG>(saved.nextDescription));
    reader.read(d);
    saved.nextDescription += kPictureDescriptionSize;
    const frame::Record<frame::ByteOrder::Little> description(d);
    g.width = description.u16(6);
    g.height = description.u16(8);
    g.scaledWidth = description.u16(10);
    g.scaledHeight = description.u16(12);
    const DWORD length = description.u32(14);
    const DWORD data = description.u32(18);
    g.left = g.top = g.bottom = g.right = Border{0, 0, kBorderNone};
    reader.seek(static_cast<LONG>(data));
    const WORD type = reader.u16le();
    if (type == kEmbeddedObject) {
        g.kind = kGraphicOleObject;
        g.objectOffset = data;
        g.objectLength = length;
    } else if (type != kNoPicture) {
        g.kind = kGraphicPicture;
        g.dataOffset = data + 8;
        g.dataLength = length >= 8 ? length - 8 : 0;
        BYTE start[4] = {};
        reader.seek(static_cast<LONG>(data + 8));
        if (reader.readSome(start) == 4 && std::memcmp(start, kMetafileStart, 4) == 0)
            g.formatId = static_cast<WORD>(FormatId::WindowsMetafileB);
    }
    if (kind_ != Kind::Windows3) out.putGraphic(g);
}

}  // namespace vistrel::works
