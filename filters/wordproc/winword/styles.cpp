// The style sheet of a Word for Windows 1 or 2 document. It holds S standard styles and T styles in all: a
// count S, a name table (skipped), a table of character exceptions and one of paragraph exceptions (each entry
// a count byte, 255 for none, and that many bytes), the count T, then two bytes a style of which the second is
// its base style's code. A style code plus S, modulo 256, is the style's slot. A style is built the first time
// something names it: on its base style, then with its exceptions, or with the built-in defaults of a standard
// style stored without any.
#include <algorithm>

#include "filters/wordproc/winword/winword.h"

namespace vistrel::winword {
namespace {

constexpr std::size_t kMaxSlots = 256;
constexpr std::size_t kMaxStyleChpx = 21;
constexpr std::size_t kPapxListStart = 7;  // after the style code and six unused bytes

// The entries of an exception table, one a style: a count byte (255: none) and that many bytes.
void readExceptions(const ByteView& table, std::vector<WinStyle>& styles, bool character) {
    std::size_t at = 0;
    for (WinStyle& style : styles) {
        if (at >= table.size()) return;
        const BYTE count = table.u8(at++);
        if (count == 255) continue;
        const ByteView bytes = table.sub(at, std::min<std::size_t>(count, table.size() - at));
        at += bytes.size();
        (character ? style.chpx : style.papx) = bytes;
        (character ? style.hasChpx : style.hasPapx) = true;
    }
}

// A table that counts its own length word.
ByteView tableAt(const ByteView& sheet, std::size_t& at) {
    const std::size_t length = sheet.u16(at);
    const ByteView table = sheet.sub(at, std::max<std::size_t>(length, 2)).from(2);
    at += std::max<std::size_t>(length, 2);
    return table;
}

}  // namespace

// A document without a style sheet reads with the default properties throughout.
void WinWordFilter::readStyleSheet() {
    styles_.clear();
    if (fib_.styleSheet.length == 0) return;
    styleSheet_ = source_.bytesAt(fib_.styleSheet.position, fib_.styleSheet.length);
    const ByteView sheet(styleSheet_, word::ByteOrder::Little);
    standardStyles_ = sheet.u16(0);
    std::size_t at = 2 + sheet.u16(2);
    const ByteView chpxTable = tableAt(sheet, at);
    const ByteView papxTable = tableAt(sheet, at);
    const std::size_t count = std::min<std::size_t>(sheet.u16(at), kMaxSlots);
    at += 2;
    styles_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Word ends some sheets before the entries of their last styles: those styles are undefined.
        styles_[i].baseCode = sheet.holds(at + 2 * i, 2) ? sheet.u8(at + 2 * i + 1) : WinStyle::kUndefined;
    }
    readExceptions(chpxTable, styles_, true);
    readExceptions(papxTable, styles_, false);
    if (standardStyles_ % kMaxSlots < styles_.size()) buildStyle(standardStyles_ % kMaxSlots);
}

// Marked as built before its base is built, so that a chain of bases that comes back to it ends there.
void WinWordFilter::buildStyle(std::size_t slot) {
    WinStyle& style = styles_[slot];
    if (style.built) return;
    style.built = true;
    const WinStyle* base = nullptr;
    if (style.baseCode != WinStyle::kNoBase) {
        const std::size_t baseSlot = (style.baseCode + standardStyles_) % kMaxSlots;
        if (baseSlot < styles_.size() && styles_[baseSlot].baseCode != WinStyle::kUndefined) {
            buildStyle(baseSlot);
            base = &styles_[baseSlot];
        }
    }
    WinChp chp = base ? base->chp : WinChp{};
    WinPap pap = base ? base->pap : WinPap{};
    const BYTE code = static_cast<BYTE>((slot + kMaxSlots - standardStyles_ % kMaxSlots) % kMaxSlots);
    if (slot >= standardStyles_ || style.hasChpx || style.hasPapx) {
        if (style.hasChpx) applyChpx(chp, style.chpx.sub(0, std::min(style.chpx.size(), kMaxStyleChpx)), false);
        if (style.hasPapx && style.papx.size() > kPapxListStart)
            applySprms(style.papx.from(kPapxListStart), {chp, pap, false, true, ListSource::Memory}, true);
    } else {
        standardStyle(code, chp, pap);
    }
    pap.style = code;
    style.chp = chp;
    style.pap = std::move(pap);
}

BYTE WinWordFilter::styleCode(BYTE code) {
    const std::size_t slot = (code + standardStyles_) % kMaxSlots;
    if (slot >= styles_.size() || styles_[slot].baseCode == WinStyle::kUndefined) return 0;
    buildStyle(slot);
    return code;
}

const WinStyle* WinWordFilter::styleOf(BYTE code) const {
    const std::size_t slot = (code + standardStyles_) % kMaxSlots;
    if (slot >= styles_.size() || !styles_[slot].built) return nullptr;
    return &styles_[slot];
}

// The built-in defaults of the standard styles, codes 222 to 255, added to what the base style gives.
void WinWordFilter::standardStyle(BYTE code, WinChp& chp, WinPap& pap) const {
    const auto indent = [&](int left) { pap.leftIndent = static_cast<SHORT>(left); };
    const auto text = [&](WORD height, WORD font) {
        chp.height = height;
        chp.font = font;
    };
    if (code == 222 || code == 240 || code == 241) {
        text(24, 2);
    } else if (code == 224) {
        chp.hidden = chp.bold = true;
        chp.height = 20;
    } else if (code >= 225 && code <= 232) {
        indent((233 - code) * 720);
        pap.rightIndent = 720;
        pap.tabs = {{8280, 0x80}, {8640, 2}};
    } else if (code >= 233 && code <= 239) {
        indent((240 - code) * 360);
    } else if (code == 242 || code == 243) {
        pap.tabs = {{4320, 1}, {8640, 2}};
    } else if (code == 244) {
        chp.height = 18;
        chp.position = Position::Superscript;
    } else if (code == 245) {
        chp.height = 20;
    } else if (code >= 246 && code <= 250) {
        chp.height = 20;
        if (code <= 248) chp.italic = true;
        if (code == 249) chp.underline = Underline::Single;
        if (code == 250) chp.bold = true;
        indent(720);
    } else if (code == 251 || code == 252) {
        chp.height = 24;
        if (code == 251) chp.underline = Underline::Single;
        if (code == 252) chp.bold = true;
        indent(360);
    } else if (code == 253 || code == 254) {
        chp.bold = true;
        if (code == 254) chp.underline = Underline::Single;
        text(24, 2);
        pap.spaceBefore = code == 253 ? 120 : 240;
    } else if (code == 255) {
        indent(720);
    }
}

}  // namespace vistrel::winword
