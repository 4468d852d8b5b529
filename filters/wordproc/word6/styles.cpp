// The style sheet: a header, then one description per style with its identifier, kind, base style, name and
// property lists (UPXs). A style is built when first used, on its base style; a paragraph style has a
// paragraph list (its own index, then sprms) and a character list, a character style the character list only.
#include <algorithm>

#include "filters/wordproc/word6/word6.h"

namespace vistrel::word6 {
namespace {

constexpr std::size_t kDescriptionBase = 8;  // identifier, kind and base, and two words not read
constexpr WORD kNoIdentifierBase = 65;       // a character style on this base starts from the text's state

}  // namespace

void Word6Filter::readStyleSheet() {
    styles_.clear();
    styleSheet_.clear();
    if (fib_.styleSheet.length < 4) return;
    try {
        styleSheet_ = source_.bytesAt(static_cast<long>(fib_.styleSheet.position), fib_.styleSheet.length);
    } catch (const frame::FileDamaged&) {
        return;  // read as if the document had no style sheet
    }
    const ByteView sheet(styleSheet_, word::ByteOrder::Little);
    const std::size_t headerLength = sheet.u16(0);
    const std::size_t count = sheet.u16(2);
    std::size_t at = 2 + headerLength;
    while (styles_.size() < count && sheet.holds(at, 2)) {
        Style style;
        const std::size_t length = sheet.u16(at);
        if (length != 0 && sheet.holds(at + 2, std::max(length, std::size_t{4}))) {
            style.position = static_cast<DWORD>(at);
            style.identifier = sheet.u16(at + 2) & 0x0FFF;
            const WORD kindAndBase = sheet.u16(at + 4);
            style.kind = (kindAndBase & 0xF) == 2 ? Style::Kind::Character : Style::Kind::Paragraph;
            style.base = kindAndBase >> 4;
        }
        styles_.push_back(style);
        at += 2 + length;
    }
}

const Style* Word6Filter::styleAt(WORD index) const {
    if (index >= styles_.size() || !styles_[index].built) return nullptr;
    return &styles_[index];
}

// Makes sure the style is built and answers its index; an index beyond the sheet answers the paragraph's.
WORD Word6Filter::resolveStyle(WORD index) {
    if (index >= styles_.size()) return para_.style;
    Style& style = styles_[index];
    if (style.built || style.building || style.position == 0) return index;
    const CharProps chars = chars_, styleChars = styleChars_;
    const ParaProps para = para_;
    buildStyle(index);
    chars_ = chars;
    styleChars_ = styleChars;
    if (style.kind == Style::Kind::Paragraph) para_ = para;
    return index;
}

// The style's states from its base's and its own lists. A style is marked while its bases are built, so that
// bases that form a cycle end it: a base being built counts as no base.
void Word6Filter::buildStyle(WORD index) {
    Style& style = styles_[index];
    style.building = true;
    const WORD base = style.base;
    if (base < styles_.size() && !styles_[base].built && !styles_[base].building) resolveStyle(base);
    const Style* from = styleAt(base);
    if (style.kind == Style::Kind::Paragraph) {
        chars_ = from ? from->chars : CharProps{};
        para_ = from ? from->para : ParaProps{};
        styleChars_ = chars_;
    } else if (from && from->identifier != kNoIdentifierBase) {
        chars_ = from->chars;
    }
    // Its own index leads the paragraph list: the slot holds the starting state, so applying it changes nothing.
    style.chars = chars_;
    style.para = para_;
    const ByteView sheet(styleSheet_, word::ByteOrder::Little);
    const std::size_t length = sheet.u16(style.position);
    ByteReader description(sheet.sub(style.position + 2, length));
    description.skip(kDescriptionBase);
    description.skip(std::size_t{description.u8()} + 1u);  // the name and its NUL
    if (description.offset() % 2) description.skip(1);
    const auto upx = [&description]() {
        const std::size_t size = description.u16();
        const ByteView bytes = description.take(size);
        if (size % 2) description.skip(1);
        return bytes;
    };
    if (style.kind == Style::Kind::Paragraph) {
        const ByteView paragraph = upx();
        if (paragraph.size() >= 2) applySprms(paragraph, true);
        style.para = para_;
        style.para.style = index;
        styleChars_ = chars_;
    }
    const ByteView characters = upx();
    applySprms(characters, false);
    style.chars = chars_;
    style.chars.style = index;
    style.building = false;
    style.built = true;
}

// The style code: the style's states replace the character and paragraph states.
void Word6Filter::loadStyle(WORD index) {
    const Style* style = index < styles_.size() ? &styles_[index] : nullptr;
    const bool known = style && (style->built || style->building);  // one being built: its starting state
    chars_ = known ? style->chars : CharProps{};
    para_ = known && style->kind == Style::Kind::Paragraph ? style->para : ParaProps{};
    para_.style = chars_.style = index;
    styleChars_ = chars_;
}

}  // namespace vistrel::word6
