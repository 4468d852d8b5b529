// Character exceptions, piece modifiers, picture headers and borders of Word for Windows 1 and 2.
//
// A character exception is K bytes that change the paragraph style's character properties. Its first byte
// inverts attributes; the rest, as far as K reaches, are presence flags and the values they announce. Word 1
// and Word 2 place them differently. A run that is a picture ends with the position of its picture header.
#include "filters/wordproc/winword/winword.h"

namespace vistrel::winword {
namespace {

// Byte 0, in both versions: each set bit inverts the attribute it names.
enum ToggleBits : BYTE {
    kToggleBold = 0x01,
    kToggleItalic = 0x02,
    kToggleStrikeout = 0x04,  // Word 1 only
    kToggleOutline = 0x08,
    kToggleShadow = 0x10,
    kToggleSmallCaps = 0x20,
    kToggleAllCaps = 0x40,
    kToggleHidden = 0x80,
};
constexpr BYTE kToggleSpecial = 0x02;  // byte 1

Underline underlineKind(unsigned value) {
    switch (value) {
        case 1:
            return Underline::Single;
        case 2:
            return Underline::Word;
        case 3:
            return Underline::Double;
        case 4:
            return Underline::Dotted;
        default:
            return Underline::None;
    }
}

void toggleAttributes(WinChp& chp, BYTE bits, int version) {
    chp.bold ^= (bits & kToggleBold) != 0;
    chp.italic ^= (bits & kToggleItalic) != 0;
    if (version == 1) chp.strikeout ^= (bits & kToggleStrikeout) != 0;
    chp.outline ^= (bits & kToggleOutline) != 0;
    chp.shadow ^= (bits & kToggleShadow) != 0;
    chp.smallCaps ^= (bits & kToggleSmallCaps) != 0;
    chp.allCaps ^= (bits & kToggleAllCaps) != 0;
    chp.hidden ^= (bits & kToggleHidden) != 0;
}

// The picture position of a special run: 16 bits, then up to two more bytes as the exception reaches.
DWORD picturePosition(const ByteView& x, std::size_t at) {
    DWORD position = x.u16(at);
    if (x.size() > at + 2) position |= DWORD{x.u8(at + 2)} << 16;
    if (x.size() > at + 3) position |= DWORD{x.u8(at + 3)} << 24;
    return position & 0xFFFFFF;  // positions are 24-bit
}

// Word 2: byte 1 holds strikeout, byte 2 the presence flags, then font, height, colour with underline, and
// position; a picture's header position follows at byte 14.
enum Word2Flags : BYTE {
    kHasColour = 0x01,
    kHasFont = 0x02,
    kHasHeight = 0x04,
    kHasUnderline = 0x08,
    kHasPosition = 0x10
};

std::optional<DWORD> decodeWord2(WinChp& chp, const ByteView& x) {
    const std::size_t k = x.size();
    chp.strikeout ^= (x.u8(1) & 0x04) != 0;
    chp.version2Mark ^= (x.u8(1) & 0x08) != 0;
    if (k <= 2) return std::nullopt;
    const BYTE has = x.u8(2);
    if ((has & kHasUnderline) && k <= 9) chp.underline = Underline::None;
    if (k <= 4) {
        if (has & kHasFont) chp.font = 0;
        return std::nullopt;
    }
    if (has & kHasFont) chp.font = static_cast<WORD>(x.u8(4) | (k > 5 ? x.u8(5) << 8 : 0));
    if (k <= 6) return std::nullopt;
    if (has & kHasHeight) chp.height = static_cast<WORD>(x.u8(6) | (k > 7 ? x.u8(7) << 8 : 0));
    if (k <= 9) return std::nullopt;
    if (has & kHasColour) chp.colour = x.u8(9) & 0x1F;
    if (has & kHasUnderline) chp.underline = underlineKind(x.u8(9) >> 5);
    if (k <= 10) return std::nullopt;
    if (has & kHasPosition) chp.position = word::positionOf(x.u8(10));
    if (k <= 14 || !chp.special) return std::nullopt;
    return picturePosition(x, 14);
}

// Word 1: the presence flags share byte 1; font, height, position, then colour with underline.
enum Word1Flags : BYTE {
    kW1HasColour = 0x04,
    kW1HasFont = 0x08,
    kW1HasHeight = 0x10,
    kW1HasUnderline = 0x20,
    kW1HasPosition = 0x40
};

std::optional<DWORD> decodeWord1(WinChp& chp, const ByteView& x) {
    const std::size_t k = x.size();
    const BYTE has = x.u8(1);
    if ((has & kW1HasUnderline) && k <= 7) chp.underline = Underline::None;
    if (k <= 2) return std::nullopt;
    if (has & kW1HasFont) chp.font = static_cast<WORD>(x.u8(2) | (k > 3 ? x.u8(3) << 8 : 0));
    if (k <= 4) return std::nullopt;
    if (has & kW1HasHeight) chp.height = x.u8(4);
    if (k <= 5) return std::nullopt;
    if (has & kW1HasPosition) chp.position = word::positionOf(x.u8(5));
    if (k <= 7) return std::nullopt;
    if (has & kW1HasColour) chp.colour = static_cast<BYTE>((x.u8(7) & 0x0F) + 1);
    chp.underline = (has & kW1HasUnderline) ? underlineKind((x.u8(7) >> 4) & 7) : Underline::None;
    if (k <= 8 || !chp.special) return std::nullopt;
    return picturePosition(x, 8);
}

}  // namespace

void WinWordFilter::applyChpx(WinChp& chp, const ByteView& x, bool readsPicture) {
    if (x.size() == 0) return;
    toggleAttributes(chp, x.u8(0), version_);
    if (x.size() == 1) return;
    chp.special ^= (x.u8(1) & kToggleSpecial) != 0;
    const std::optional<DWORD> position = version_ == 2 ? decodeWord2(chp, x) : decodeWord1(chp, x);
    if (!position || !readsPicture) return;
    previousPicture_ = picture_;
    picture_.position = *position;
    if (picture_.position != 0) readPicture(picture_.position);
}

// A picture header: total length, header length, mapping mode, extents, then the goal size, scaling, cropping
// and border kind. Mapping mode 98 links a file whose name follows; a longer header then adds border codes.
void WinWordFilter::readPicture(DWORD position) {
    constexpr WORD kShortHeader = 8, kBorderedHeader = 46, kModeLinkedFile = 98;
    std::vector<BYTE> bytes(kBorderedHeader + 12 + 256);
    bytes.resize(source_.readAt(static_cast<long>(position), bytes));
    ByteReader h(ByteView(bytes, word::ByteOrder::Little));
    Picture& p = picture_;
    p = {};
    p.position = position;
    p.totalLength = h.u32();
    p.headerLength = h.u16();
    p.mappingMode = h.u16();
    if (h.ranOut()) {
        p.position = 0;  // not in the file: no picture to show
        return;
    }
    if (p.headerLength > kShortHeader) {
        h.skip(20);  // extents, a handle, a rectangle and three words
        p.goalWidth = h.u16();
        p.goalHeight = h.u16();
        p.scaleX = h.u16();
        p.scaleY = h.u16();
        p.cropLeft = h.s16();
        p.cropTop = h.s16();
        p.cropRight = h.s16();
        p.cropBottom = h.s16();
        p.borderKind = h.u16();
    }
    if (p.mappingMode == kModeLinkedFile) {
        p.position = 0;
        const ByteView name = h.take(h.u8());
        p.linkedFile.assign(name.bytes().begin(), name.bytes().end());
        p.linkedFile.resize(std::min(p.linkedFile.find('\0'), p.linkedFile.size()));
    }
    if (p.headerLength > kBorderedHeader) {
        p.borderTop = h.u16();
        p.borderLeft = h.u16();
        p.borderBottom = h.u16();
        p.borderRight = h.u16();
    }
}

// A piece's modifier: bit 0 set names a property list of the complex part; clear, it holds one property,
// its code in bits 1-7 and its operand in bits 8-15.
void WinWordFilter::applyPrm(WORD modifier, Context context) {
    const bool paragraph = context == Context::Paragraph;
    if (modifier & 1) {
        const std::size_t list = modifier >> 1;
        if (list >= pieces_.propertyListCount()) return;
        runs_.paraPage.lastApplied = word::PropertyPageCursor::kNoneApplied;
        applySprms(pieces_.propertyList(list), {newChp_, workingPap_, true, paragraph, ListSource::File}, true);
        return;
    }
    const BYTE code = (modifier >> 1) & 0x7F;
    const BYTE operand[1] = {static_cast<BYTE>(modifier >> 8)};
    ByteReader reader(ByteView(operand, word::ByteOrder::Little));
    SprmTarget target{newChp_, workingPap_, true, false, ListSource::File};
    constexpr BYTE kAlignment = 5, kColour = 73, kHeight = 74;
    if (code == kAlignment) {
        workingPap_.alignment = operand[0];
        runs_.paraPage.lastApplied = word::PropertyPageCursor::kNoneApplied;
    } else if (code == kColour) {
        newChp_.colour = operand[0];  // inline, the colour is taken as it stands
    } else if (code == kHeight) {
        if (operand[0] != 0) newChp_.height = operand[0];
    } else if (code >= 57 && code <= 76) {
        applyCharSprm(code, reader, target);
    }
}

// A border code to a border record: width, colour and kind, packed differently by the two versions.
Border WinWordFilter::border(WORD code) const {
    static constexpr DWORD kColours[17] = {0x000000, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                           0x0000FF, 0x00FFFF, 0xFFFFFF, 0x7F0000, 0x7F7F00, 0x007F00,
                                           0x7F007F, 0x00007F, 0x007F7F, 0x404040, 0x000000};
    Border b{0, 0, kBorderNone};
    if (version_ == 1) {
        switch ((code >> 6) & 7) {
            case 1:
                b = {15, 0, kBorderSingle};
                break;
            case 2:
                b = {30, 0, kBorderSingle};
                break;
            case 4:
                b = {60, 0, kBorderSingle};
                break;
            case 6:
                b = {15, 0, kBorderDotted};
                break;
            case 7:
                b = {15, 0, kBorderHairline};
                break;
            default:
                break;
        }
        if (code & 7) b = {static_cast<WORD>(b.width * 3), 0, kBorderDouble};
        if (code & 0x4000) b.kind |= kBorderShadow;
        b.colour = kColours[0];
        return b;
    }
    b.width = static_cast<WORD>((code & 7) * 15);
    switch ((code >> 3) & 3) {
        case 3:
            b.kind = kBorderDouble;
            b.width = static_cast<WORD>(b.width * 3);
            break;
        case 1:
            b.kind = kBorderSingle;
            break;
        case 2:
            b.kind = kBorderThick;
            b.width = static_cast<WORD>(b.width * 2);
            break;
        default:
            b.kind = kBorderNone;
            break;
    }
    if (code & 0x20) b.kind |= kBorderShadow;
    const std::size_t colour = (code >> 6) & 0x1F;
    b.colour = kColours[colour <= 16 ? colour : 0];
    return b;
}

}  // namespace vistrel::winword
