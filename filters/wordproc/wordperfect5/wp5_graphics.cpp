// Graphics boxes of the 5.x reader. A figure or user box shows a picture stored in the document, or a picture
// file that it names. Pictures stored in the document are listed by two packets: the graphics index (a WORD
// count n, then n DWORD lengths, then the pictures one after the other) and the graphics names (a WORD not
// used, a WORD record size c and a WORD count m, then m records: a WORD name length L, L name bytes, a DWORD
// data length, c - 4 further bytes and the data). A box is sent as a graphic object; the view window draws the
// picture from the bytes named.
//
// The box function's data, after its head, holds: a WORD old and a WORD new box number; position and alignment
// bytes; the box's WORD width and height (WordPerfect units) at 6 and 8 and its offsets; the content byte at 14
// (2: the picture is the file named next); the file name of 13 bytes at 15; the WORD number of the picture in
// the graphics index at 28 (0xFFFF: none); and the line codes of the four sides at 30 (left, right, top,
// bottom).
#include <algorithm>
#include <cstring>

#include "filters/wordproc/wordperfect/common/table_rows.h"
#include "filters/wordproc/wordperfect5/wp5_filter.h"

namespace vistrel::wp5 {
namespace {

using wordperfect::toTwips;

enum BoxField : std::size_t {
    kBoxNumber = 2,
    kBoxWidth = 6,
    kBoxHeight = 8,
    kBoxContent = 14,
    kBoxFileName = 15,
    kBoxPicture = 28,
    kBoxSides = 30,
};
constexpr std::size_t kFileNameBytes = 13;
constexpr BYTE kContentFile = 2;
constexpr WORD kNoPicture = 0xFFFF;
constexpr LONG kDefaultSide = wordperfect::kInch;  // a box whose side is not given
constexpr std::size_t kNameDigitsWithin = 20;

// The first decimal number among the first characters of a name; 0 when there is none.
WORD nameNumber(const std::vector<BYTE>& name) {
    const std::size_t end = std::min(name.size(), kNameDigitsWithin);
    std::size_t i = 0;
    while (i < end && (name[i] < '0' || name[i] > '9')) ++i;
    unsigned n = 0;
    for (; i < end && name[i] >= '0' && name[i] <= '9'; ++i) n = std::min(n * 10 + (name[i] - '0'), 0xFFFFu);
    return static_cast<WORD>(n);
}

}  // namespace

// The pictures' places follow from the lengths; a list cut short by the end of the file keeps what it read.
void Wp5Filter::readGraphicsIndex(long position) {
    pictures_.clear();
    if (position == 0) return;
    const long fileSize = in.size();
    try {
        in.seek(position);
        const WORD count = in.u16le();
        std::vector<DWORD> lengths;
        for (WORD k = 0; k < count && in.tell() + 4 <= fileSize; ++k) lengths.push_back(in.u32le());
        auto at = static_cast<unsigned long long>(in.tell());
        for (const DWORD length : lengths) {
            if (at > static_cast<unsigned long long>(fileSize)) break;  // no picture starts beyond the file
            pictures_.push_back({static_cast<DWORD>(at), length, 0});
            at += length;
        }
    } catch (const frame::InputExhausted&) {
    }
}

void Wp5Filter::readGraphicsNames(long position) {
    namedPictures_.clear();
    if (position == 0) return;
    const long fileSize = in.size();
    try {
        in.seek(position);
        in.skip(2);
        const WORD recordSize = in.u16le();
        const WORD count = in.u16le();
        for (WORD k = 0; k < count; ++k) {
            std::vector<BYTE> name(in.u16le());
            if (in.readSome(name) != name.size()) break;
            const DWORD length = in.u32le();
            in.skip(std::max<long>(recordSize - 4, 0));
            const long data = in.tell();
            if (data > fileSize) break;
            namedPictures_.push_back({static_cast<DWORD>(data), length, nameNumber(name)});
            if (static_cast<unsigned long long>(data) + length > static_cast<unsigned long long>(fileSize)) break;
            in.seek(data + static_cast<long>(length));
        }
    } catch (const frame::InputExhausted&) {
    }
}

// A box whose picture cannot be found sends nothing.
void Wp5Filter::graphicsBox(const Function& f) {
    const Record& d = f.data;
    GraphicObject g{};
    g.kind = kGraphicPicture;
    if (d.u8(kBoxContent) == kContentFile) {
        for (std::size_t i = 0; i < kFileNameBytes && d.u8(kBoxFileName + i) != 0; ++i)
            g.fileName[i] = static_cast<char>(d.u8(kBoxFileName + i));
        if (g.fileName[0] == '\0') return;
        g.inOtherFile = 1;  // its format is found from its bytes
    } else {
        const WORD index = d.u16(kBoxPicture), number = d.u16(kBoxNumber);
        const StoredPicture* p = nullptr;
        if (index != kNoPicture && index < pictures_.size()) {
            p = &pictures_[index];
        } else {
            const auto named = std::find_if(namedPictures_.begin(), namedPictures_.end(),
                                            [&](const StoredPicture& s) { return s.number == number; });
            if (named != namedPictures_.end()) p = &*named;
        }
        if (!p) return;
        g.formatId = static_cast<WORD>(FormatId::WordPerfectGraphicB);
        g.dataOffset = p->position;
        g.dataLength = p->length;
    }
    const LONG width = toTwips(d.u16(kBoxWidth)), height = toTwips(d.u16(kBoxHeight));
    g.width = g.scaledWidth = width > 0 ? width : kDefaultSide;
    g.height = g.scaledHeight = height > 0 ? height : kDefaultSide;
    g.left = wordperfect::lineCodeBorder(d.u8(kBoxSides));
    g.right = wordperfect::lineCodeBorder(d.u8(kBoxSides + 1));
    g.top = wordperfect::lineCodeBorder(d.u8(kBoxSides + 2));
    g.bottom = wordperfect::lineCodeBorder(d.u8(kBoxSides + 3));
    g.placement = kKeepAspect | kCentreInFrame;
    paragraph_.textStarted = true;
    paragraph_.position += g.scaledWidth;
    out.putGraphic(g);
}

}  // namespace vistrel::wp5
