// RF70WORK shows Microsoft Works word-processor documents as one text section: Works for DOS 1 and 2 and the
// first Works for Windows, whose documents are plain files, and Works for Windows 3, whose document is the
// stream "MN0" of a compound file.
//
// The document starts with a header that gives, little-endian, where the text starts and ends, where the two
// bin tables, the font table and the picture table are, and the page's margins. The text is one byte a
// character (the DOS character set, Works for Windows' own set, or ANSI); a paragraph ends with 10. Formatting
// lives in 128-byte property pages that follow each other from the page the bin table names first: a page
// holds run limits, an offset byte per run to the run's property in the page, and the run count in its last
// byte. A character property is a few bytes of flags, font, size and position; a paragraph property a list of
// codes with operands. Pictures are listed with their character position in the picture table; the character
// 7 at such a position stands for the picture.
#include "filters/wordproc/works/works.h"

#include <algorithm>

#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::works {
namespace {

using frame::Flow;

// Bytes of the text with a meaning of their own.
enum Code : BYTE {
    kPageNumber = 2,
    kDate = 3,
    kTime = 4,
    kPicture = 7,
    kTab = 9,
    kParagraphEnd = 10,
    kLineBreak = 11,
    kPageBreak = 12,
    kReturn = 13,
    kHyphen = 17,
    kHardSpaceMark = 18,
    kOptionalHyphen = 31,
    kDosHardHyphen = 196,
    kDosHardSpace = 202,
    kLastByte = 255,
};

// Works for Windows' own character set to ANSI; 0 is no character.
constexpr BYTE kWindowsHigh[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5, 0xC9, 0xE6, 0xC6,
    0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0xD7, 0x83, 0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1,
    0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB, 0x00, 0x00, 0x82, 0xA6, 0x84, 0xC1, 0xC2, 0xC0, 0xA9,
    0x85, 0x86, 0x87, 0x88, 0xD8, 0xF8, 0x89, 0x8A, 0x8B, 0x8C, 0x00, 0x11, 0x00, 0xE3, 0xC3, 0x00, 0x00, 0x12, 0x91,
    0x92, 0x93, 0x94, 0x00, 0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x95, 0xCD, 0xCE, 0xCF, 0x97, 0x98, 0x99, 0x9A, 0x00, 0xCC,
    0x9B, 0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4, 0xAD, 0xB1,
    0x9C, 0xBE, 0x00, 0x00, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x00, 0x9F,
};

BYTE fromWindowsSet(BYTE byte) {
    if (byte >= 0x80) return kWindowsHigh[byte - 0x80];
    switch (byte) {
        case 15:
            return 0xA4;
        case 20:
            return 0xB6;
        case 21:
            return 0xA7;
        default:
            return byte;
    }
}

Header decode(std::span<const BYTE, Header::kSize> bytes) {
    const frame::Record<frame::ByteOrder::Little> h(bytes);
    const auto u16 = [&h](std::size_t at) { return h.u16(at); };
    const auto u32 = [&h](std::size_t at) { return h.u32(at); };
    Header header;
    header.textStart = u32(34);
    header.textEnd = u32(38) >= 2 ? u32(38) - 2 : 0;
    header.charBins = u32(46);
    header.charBinsSize = u16(50);
    header.paraBins = u32(52);
    header.paraBinsSize = u16(56);
    header.fontTable = u32(94);
    header.fontTableSize = u16(98);
    header.leftMargin = u16(104);
    header.rightMargin = u16(106);
    header.pageWidth = u16(110);
    header.pictureTable = u32(128);
    header.pictureTableSize = u16(132);
    return header;
}

}  // namespace

OpenResult WorksFilter::open(FormatId id) {
    switch (id) {
        case FormatId::WindowsWorksWP:
            kind_ = Kind::Windows;
            break;
        case FormatId::WindowsWorks3WP:
            kind_ = Kind::Windows3;
            break;
        default:
            kind_ = Kind::Dos;
            break;
    }
    charSet = kind_ == Kind::Dos ? CharSet::Oem : CharSet::Ansi;
    saved = {};
    if (const OpenResult refused = document_.open(*this, "MN0"); refused != OpenResult::Ok) return refused;
    compound::IoReader& reader = document_.reader();
    BYTE bytes[Header::kSize];
    reader.seek(0);
    reader.read(bytes);
    header_ = decode(bytes);
    // A text end beyond the stream would be read as zeros for ever.
    if (reader.seek(0, IOSEEK_END)) header_.textEnd = std::min(header_.textEnd, reader.tell());
    saved.position = header_.textStart;
    const auto firstPage = [&reader](DWORD table, WORD size) {
        if (size < 10) return PropertyPage::kNone;
        const DWORD bins = (size - 4u) / 6u;
        reader.seek(static_cast<LONG>(table + 4 * (bins + 1)));
        return reader.u16le();
    };
    saved.charPage = firstPage(header_.charBins, header_.charBinsSize);
    saved.paraPage = firstPage(header_.paraBins, header_.paraBinsSize);
    saved.nextAnchor = header_.textEnd + kPictureAnchorBase + 2;  // no character reaches it
    const DWORD pictures = header_.pictureTableSize >= 4 ? (header_.pictureTableSize - 4u) / 40u : 0;
    if (header_.pictureTable != 0 && pictures != 0) {
        reader.seek(static_cast<LONG>(header_.pictureTable));
        saved.nextAnchor = reader.u32le() + kPictureAnchorBase;
        saved.nextPictureEntry = header_.pictureTable + kPictureEntrySize;
        saved.nextDescription = header_.pictureTable + kPictureEntrySize * (pictures + 1);
    }
    return OpenResult::Ok;
}

void WorksFilter::section() {
    out.putSectionType(SectionType::Text);
    out.startFontTable();
    if (header_.fontTableSize == 0) {
        putBuiltInFonts();
    } else {
        static constexpr FontFamily kFamilies[8] = {FontFamily::None,   FontFamily::Roman,     FontFamily::Swiss,
                                                    FontFamily::Modern, FontFamily::Script,    FontFamily::Technical,
                                                    FontFamily::None,   FontFamily::Decorative};
        compound::IoReader& reader = document_.reader();
        reader.seek(static_cast<LONG>(header_.fontTable));
        FontFamily family = FontFamily::None;
        for (std::size_t left = header_.fontTableSize; left >= 3;) {
            const int number = reader.get(), pitchFamily = reader.get(), length = reader.get();
            if (length < 0) break;
            const unsigned high = static_cast<unsigned>(pitchFamily) >> 4;
            if (high >= 1 && high <= 7) family = kFamilies[high];
            char name[256] = {};
            const std::size_t got = reader.readSome(std::span<BYTE>(reinterpret_cast<BYTE*>(name), length));
            name[std::min<std::size_t>(got, 30)] = '\0';
            out.putFontTableEntry(static_cast<DWORD>(number), static_cast<WORD>(family), name);
            left -= std::min<std::size_t>(left, 3 + static_cast<std::size_t>(length));
        }
    }
    out.endFontTable();
}

// A read step: the margins, the character and paragraph state in force, then the text up to a paragraph break
// that stops it.
void WorksFilter::read() {
    const LONG left = header_.leftMargin;
    out.putMargins(left, LONG{header_.pageWidth} - header_.rightMargin);
    // At the end of the text the state in force is the last character's, as it is when reading straight on.
    const DWORD at =
        saved.position >= header_.textEnd && saved.position > header_.textStart ? header_.textEnd - 1 : saved.position;
    findRun(charPage_, saved.charPage, at);
    chars_ = {};
    updateChars(true);
    out.putHeight(chars_.size);
    out.putFontById(chars_.font);
    findRun(paraPage_, saved.paraPage, at);
    para_ = {};
    updatePara(true);
    for (;;) {
        const Boundary next = nextBoundary();
        while (saved.position < next.position) {
            const BYTE byte = textByte(saved.position++);
            if (handle(byte, next.position) == Flow::Stop) return;
        }
        if (next.textEnd) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        if (next.charRun) {
            findRun(charPage_, saved.charPage, saved.position);
            updateChars(false);
        }
        if (next.paraRun) {
            findRun(paraPage_, saved.paraPage, saved.position);
            updatePara(false);
        }
    }
}

// The next place where the text, a character run or a paragraph run ends.
WorksFilter::Boundary WorksFilter::nextBoundary() const {
    const DWORD at = saved.position;
    Boundary next{header_.textEnd, false, false, true};
    if (at >= next.position) return {at, false, false, true};
    const DWORD para = paraPage_.runLimit();
    if (para > at && para <= next.position) {
        next.paraRun = true;
        if (para < next.position) next.textEnd = false;
        next.position = para;
    }
    const DWORD chars = charPage_.runLimit();
    if (chars > at && chars == next.position) {
        next.charRun = true;
    } else if (chars > at && chars < next.position) {
        next = {chars, true, false, false};
    }
    return next;
}

// The text byte at the position, read in blocks; 0 past the end of the stream.
BYTE WorksFilter::textByte(DWORD position) {
    if (position < textAt_ || position >= textAt_ + textCount_) {
        compound::IoReader& reader = document_.reader();
        textAt_ = position;
        textCount_ = reader.seek(static_cast<LONG>(position)) ? reader.readSome(text_) : 0;
        if (textCount_ == 0) return 0;
    }
    const BYTE byte = text_[position - textAt_];
    return kind_ == Kind::Windows ? fromWindowsSet(byte) : byte;
}

Flow WorksFilter::handle(BYTE byte, DWORD limit) {
    const bool special = chars_.special;
    const bool ansi = kind_ != Kind::Dos;
    if ((byte >= 32 && byte <= 195) || (ansi && (byte == kDosHardHyphen || byte == kDosHardSpace))) {
        out.putChar(byte);
        return Flow::Continue;
    }
    switch (byte) {
        case 1:
        case 5:
        case 6:
            special ? out.putChar(' ') : out.putCharX(byte, 7);
            break;
        case kPageNumber:
        case kDate:
        case kTime: {
            static constexpr SpecialChar kFields[3] = {SpecialChar::PageNumber, SpecialChar::Date, SpecialChar::Time};
            special ? out.putSpecial(kFields[byte - kPageNumber]) : out.putCharX(byte, 7);
            break;
        }
        case kPicture:
            saved.position >= saved.nextAnchor ? putPicture() : out.putCharX(kPicture, 7);
            break;
        case kTab:
            special ? out.putChar(kTab) : out.putSpecial(SpecialChar::Tab);
            break;
        case kParagraphEnd:
            return out.putBreak(BreakType::Paragraph);
        case kLineBreak:
            out.putSpecial(SpecialChar::HardLineBreak);
            break;
        case kPageBreak:
            out.putSpecial(SpecialChar::HardPageBreak);
            break;
        case kReturn:
            break;
        case kHyphen:
            out.putChar('-');
            break;
        case kHardSpaceMark:
            if (ansi) out.putSpecial(SpecialChar::HardSpace);  // 0xCA in the first Works for Windows' set
            break;
        case kOptionalHyphen:
            if (kind_ == Kind::Windows3 && saved.position < limit && textByte(saved.position) == kHyphen) {
                ++saved.position;
                out.putSpecial(SpecialChar::HardHyphen);
            } else {
                out.putSpecial(SpecialChar::OptionalHyphen);
            }
            break;
        case kDosHardHyphen:
            out.putSpecial(SpecialChar::HardHyphen);
            break;
        case kDosHardSpace:
            out.putSpecial(SpecialChar::HardSpace);
            break;
        case kLastByte:
            out.putCharX(kLastByte, kCountsAsChar);
            break;
        default:
            out.putChar(byte);
            break;
    }
    return Flow::Continue;
}

}  // namespace vistrel::works

VISTREL_FILTER(vistrel::works::WorksFilter)
