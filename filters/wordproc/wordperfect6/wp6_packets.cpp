// The packet index of a 6.0 file and the packets that the section call reads once: the font list with its name
// pool, font descriptors, the initial font, box contents, line styles, fill styles and border sets.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "filters/wordproc/wordperfect6/wp6_filter.h"

namespace vistrel::wp6 {
namespace {

constexpr long kIndexOffset = 14;
constexpr long kFirstIndex = 16;
constexpr std::size_t kEntrySize = 14;
constexpr std::size_t kFontRecordSize = 123;
constexpr long kFontRecordPoolOffset = 22;
constexpr long kDescriptorStyle = 15;
constexpr std::size_t kMaxNameLength = 31;
constexpr BYTE kBoldWeight = 128;
constexpr BYTE kHasChildren = 0x01;
constexpr WORD kPictureChild = 1, kOleChild = 0xA000;

constexpr std::string_view kStyleWords[] = {
    "Roman",      "Regular",   "Light",       "Bold",     "Italic", "Black",      "Narrow",    "Plain",
    "Heavy",      "Thin",      "Ultra",       "Extra",    "Demi",   "Semi",       "8",         "7",
    "100",        "200",       "300",         "Math",     "PI",     "Emphasized", "PS",        "Oblique",
    "Legal",      "Medium",    "Book",        "Compact",  "Wide",   "Expanded",   "Condensed", "Extended",
    "Compressed", "Demi-Bold", "Half-Height", "Dbl-High", "Double", "Triple",     "Normal",
};

bool isStyleWord(std::string_view word, std::string_view before) {
    const auto beginsWith = [&](std::string_view prefix) { return before.substr(0, prefix.size()) == prefix; };
    if (word == "Roman" && beginsWith("Ne")) return false;                        // Times New Roman
    if ((word == "Light" || word == "Narrow") && beginsWith("He")) return false;  // Helvetica Narrow
    if (word == "Bold" && beginsWith("Br")) return false;                         // Britannic Bold
    for (const std::string_view w : kStyleWords) {
        if (w == word) return true;
    }
    return false;
}

// Cuts style words off the end of a font name; the first word always stays.
void stripStyleWords(std::string& name) {
    for (;;) {
        const std::size_t space = name.rfind(' ');
        if (space == std::string::npos || space == 0) return;
        const std::size_t previous = name.rfind(' ', space - 1);
        const std::size_t from = previous == std::string::npos ? 0 : previous + 1;
        const std::string_view word = std::string_view(name).substr(space + 1);
        if (!isStyleWord(word, std::string_view(name).substr(from, space - from))) return;
        name.resize(space);
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

const Packet* Wp6Filter::packet(WORD number) const {
    return number > 0 && number < index_.size() ? &index_[number] : nullptr;
}

// The first prefix id of the function that names a packet of the type.
WORD Wp6Filter::packetOfType(const Function& f, BYTE type) const {
    for (unsigned i = 0; i < f.prefixCount(); ++i) {
        const Packet* p = packet(f.prefix(i));
        if (p && p->type == type) return f.prefix(i);
    }
    return 0;
}

const LineStyle* Wp6Filter::lineStyle(WORD packetNumber) const {
    const Packet* p = packet(packetNumber);
    if (!p || p->type != kLineStyle || p->number >= lineStyles_.size()) return nullptr;
    return &lineStyles_[p->number];
}

const BorderSet* Wp6Filter::borderSet(WORD packetNumber) const {
    const Packet* p = packet(packetNumber);
    if (!p || p->type != kBorderSet || p->number >= borderSets_.size()) return nullptr;
    return &borderSets_[p->number];
}

WORD Wp6Filter::shadingPercent(WORD packetNumber) const {
    const Packet* p = packet(packetNumber);
    return p && p->type == kFillStyle ? p->number : 0;
}

void Wp6Filter::readIndex() {
    in.seek(kIndexOffset);
    long start = in.u16le();
    if (start <= kFirstIndex) start = kFirstIndex;
    in.seek(start + 2);
    out.startFontTable();
    const WORD count = in.u16le();
    in.skip(10);
    const long fileSize = in.size();
    index_.assign(1, Packet{});
    lineStyles_.clear();
    borderSets_.clear();
    for (WORD k = 1; k < count && in.tell() + static_cast<long>(kEntrySize) <= fileSize; ++k) {
        Packet p;
        p.flags = in.u8();
        p.type = in.u8();
        in.skip(4);
        p.size = in.u32le();
        p.position = in.u32le();
        index_.push_back(p);
    }
    readPacketsByType();
    out.endFontTable();
}

void Wp6Filter::readPacketsByType() {
    const Packet *pool = nullptr, *list = nullptr, *initial = nullptr;
    WORD descriptors = 0;
    for (Packet& p : index_) {
        if (p.type == kFontNamePool) pool = &p;
        if (p.type == kFontList) list = &p;
        if (p.type == kInitialFont) initial = &p;
        if (p.type == kFontDescriptor) p.number = descriptors++;
    }
    fontStyles_.clear();
    if (pool && list) readFontList(*pool, *list);
    const auto fonts = static_cast<WORD>(fontStyles_.size());
    if (!fontStyles_.empty()) saved.chars.fontStyle = fontStyles_[0];
    for (std::size_t k = 1; k < index_.size(); ++k) {
        Packet& p = index_[k];
        try {
            switch (p.type) {
                case kBoxContent:
                    readBoxContent(p, static_cast<WORD>(k));
                    break;
                case kLineStyle:
                    readLineStyle(p);
                    break;
                case kFillStyle:
                    readFillStyle(p);
                    break;
                case kBorderSet:
                    readBorderSet(p);
                    break;
                case kFontDescriptor: {
                    std::string name;
                    p.extra = readDescriptor(p.position, name);
                    p.number = static_cast<WORD>(p.number + fonts);
                    out.putFontTableEntry(p.number, static_cast<WORD>(FontFamily::None), name.c_str());
                    break;
                }
                default:
                    break;
            }
        } catch (const frame::InputExhausted&) {
            // A packet that runs past the end of the file gives nothing.
        }
    }
    // After the descriptors have their numbers, which the initial font names.
    if (initial) {
        try {
            readInitialFont(*initial);
        } catch (const frame::InputExhausted&) {
        }
    }
}

void Wp6Filter::readFontList(const Packet& pool, const Packet& list) {
    const std::size_t records = list.size / kFontRecordSize;
    for (std::size_t k = 0; k < records; ++k) {
        try {
            in.seek(static_cast<long>(list.position + k * kFontRecordSize) + kFontRecordPoolOffset);
            const WORD offset = in.u16le();
            if (offset >= pool.size) return;
            std::string name;
            const WORD style = readDescriptor(static_cast<long>(pool.position) + offset, name);
            out.putFontTableEntry(k, static_cast<WORD>(FontFamily::None), name.c_str());
            fontStyles_.push_back(style);
        } catch (const frame::InputExhausted&) {
            return;
        }
    }
}

// A font descriptor: its style as FontStyle bits, and its name without the style words.
WORD Wp6Filter::readDescriptor(long position, std::string& name) {
    in.seek(position + kDescriptorStyle);
    const BYTE weight = in.u8();
    WORD style = in.u8();
    if (weight >= kBoldWeight) style |= wordperfect::kStyleBold;
    in.skip(5);
    const std::size_t length = std::min<std::size_t>(in.u16le(), kMaxNameLength);
    name.clear();
    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(in.u16le() & 0xFF);
        if (isDigit(c) && name.size() > 1 && name.back() == ' ') {
            name.pop_back();
            break;
        }
        name += c;
    }
    if (const std::size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    stripStyleWords(name);
    if (name.empty()) name = "Courier";
    return style;
}

void Wp6Filter::readInitialFont(const Packet& packet) {
    in.seek(static_cast<long>(packet.position) + 2);
    const WORD descriptor = in.u16le();
    if (descriptor >= index_.size()) return;
    saved.chars.fontId = index_[descriptor].number;
    saved.chars.fontStyle = index_[descriptor].extra;
    saved.chars.fontSize = static_cast<WORD>(in.u16le() / 25);
}

// Box content: a list of children (the picture, an OLE object), or itself the name of a picture file.
void Wp6Filter::readBoxContent(Packet& packet, WORD self) {
    if (!(packet.flags & kHasChildren)) {
        packet.number = self;
        return;
    }
    in.seek(static_cast<long>(packet.position));
    const WORD children = in.u16le();
    if (static_cast<DWORD>(children) * 4 + 2 > packet.size) return;
    std::vector<WORD> numbers(children), kinds(children);
    for (WORD& n : numbers) n = in.u16le();
    for (WORD& k : kinds) k = in.u16le();
    char tag[4];
    for (char& c : tag) c = static_cast<char>(in.u16le() & 0xFF);
    for (WORD i = 0; i < children; ++i) {
        if (kinds[i] == kPictureChild) packet.number = numbers[i];
        if (kinds[i] == kOleChild && std::memcmp(tag, "OLE ", 4) == 0) packet.extra = numbers[i];
    }
}

void Wp6Filter::readLineStyle(const Packet& packet) {
    in.seek(static_cast<long>(packet.position));
    in.skip(2 * static_cast<long>(in.u16le()) + 2);
    const WORD t = in.u16le();
    in.skip(2);
    LineStyle style;
    style.id = in.s16le();
    in.skip(std::max<long>(static_cast<long>(t) - 4, 0) + 2 + 1);
    style.width = in.u16le();
    in.skip(8);
    style.red = in.u8();
    style.green = in.u8();
    style.blue = in.u8();
    index_[&packet - index_.data()].number = static_cast<WORD>(lineStyles_.size());
    lineStyles_.push_back(style);
}

void Wp6Filter::readFillStyle(Packet& packet) {
    in.seek(static_cast<long>(packet.position));
    in.skip(2 * (static_cast<long>(in.u16le()) + 3));
    const SHORT v = in.s16le();
    packet.number = v >= -9 && v <= 0 ? static_cast<WORD>((1 - v) * 10) : 0;
}

void Wp6Filter::readBorderSet(const Packet& packet) {
    in.seek(static_cast<long>(packet.position));
    const WORD n = in.u16le();
    WORD remembered[5] = {};
    for (WORD i = 0; i < n; ++i) {
        const WORD w = in.u16le();
        if (i < std::size(remembered)) remembered[i] = w;
    }
    in.skip(2);
    in.skip(in.u16le());
    in.skip(2);
    BorderSet set;
    const BYTE present = in.u8();
    unsigned next = 0;
    for (unsigned slot = 0; slot < 4; ++slot) {
        if (present & (1u << slot)) set.lineStyles[slot] = remembered[next++];
    }
    set.fill = (in.u8() & 1) != 0;
    if (set.fill) {
        in.skip(18);
        set.red = in.u8();
        set.green = in.u8();
        set.blue = in.u8();
    }
    index_[&packet - index_.data()].number = static_cast<WORD>(borderSets_.size());
    borderSets_.push_back(set);
}

}  // namespace vistrel::wp6
