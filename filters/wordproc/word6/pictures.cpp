// Pictures. A picture is the special character 1 whose character properties give a location in the document
// stream where a picture header stands: the picture's bytes follow it, or, for a linked picture, the name of
// its file. An OLE 2 object keeps its picture in a storage of its own inside "ObjectPool", named for the
// location. The bytes of an embedded picture or an object's metafile are copied into a temporary picture file
// of their own ("GRAF..."), which the graphic object names. Records are kept in a cache by the order in which
// pictures are met, so that text read again sends the same records and files; the files go at close.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "filters/frame/scaling.h"
#include "filters/wordproc/word6/word6.h"

namespace vistrel::word6 {
namespace {

constexpr WORD kLinkedMode = 98, kLinkedModeToo = 94;
constexpr WORD kFullHeader = 9, kHeaderWithBorders = 47;
constexpr std::size_t kHeaderBytes = 58, kNameSize = 70;
constexpr std::size_t kCopyBlock = 32768;
constexpr std::size_t kOleDescriptionSize = 76;
constexpr DWORD kOleMetafileHead = 8;
constexpr DWORD kWholeStream = 0x0FFFFFFF;
constexpr WORD kCopyFailed = static_cast<WORD>(FormatId::UnknownFormat);
constexpr WORD kMetafile = static_cast<WORD>(FormatId::WindowsMetafileB);

bool linked(const PictureInfo& p) {
    return p.mappingMode == kLinkedMode || p.mappingMode == kLinkedModeToo;
}

// The sizes, crops and borders of a picture's record.
void fillSizes(GraphicObject& g, const PictureInfo& p) {
    g.height = p.goalHeight;
    g.width = p.goalWidth;
    g.cropTop = p.cropTop;
    g.cropLeft = p.cropLeft;
    g.cropBottom = p.cropBottom;
    g.cropRight = p.cropRight;
    g.scaledHeight = frame::scaledPictureLength(p.goalHeight, p.cropTop, p.cropBottom, p.scaleY);
    g.scaledWidth = frame::scaledPictureLength(p.goalWidth, p.cropLeft, p.cropRight, p.scaleX);
    g.left = borderOf(p.borderLeft);
    g.top = borderOf(p.borderTop);
    g.bottom = borderOf(p.borderBottom);
    g.right = borderOf(p.borderRight);
}

// The OLE 2 object's storage in "ObjectPool": an underscore and the location in nine decimal digits.
std::string objectStorageName(DWORD location) {
    std::string name = "_";
    for (DWORD divisor = 100000000; divisor != 0; divisor /= 10) {
        name += static_cast<char>('0' + (location / divisor) % 10);
    }
    return name;
}

// A new picture file, made for this process alone; -1 when none can be made.
int makePictureFile(std::string& path) {
    const char* directory = std::getenv("TMPDIR");
    std::string name = (directory && *directory ? std::string(directory) : std::string("/tmp")) + "/GRAFXXXXXX";
    if (name.size() >= sizeof(GraphicObject::fileName)) return -1;
    const int made = ::mkstemp(name.data());  // created exclusively, readable by its owner only
    if (made >= 0) path = name;
    return made;
}

bool writeAll(int picture, const BYTE* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(picture, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void Word6Filter::readPictureHeader() {
    if (chars_.ole2) return;
    const DWORD location = picture_.location;
    picture_ = {};
    picture_.location = location;
    if (chars_.object || location == 0 || chars_.data) return;
    BYTE bytes[kHeaderBytes + 1 + kNameSize] = {};
    const std::size_t got = source_.readAt(static_cast<long>(location), bytes);
    const ByteView h(std::span<const BYTE>(bytes, got), word::ByteOrder::Little);
    if (!h.holds(0, 8)) return;
    PictureInfo& p = picture_;
    p.size = h.u32(0);
    p.headerSize = h.u16(4);
    p.mappingMode = h.u16(6);
    std::size_t nameAt = 8;
    if (p.headerSize >= kFullHeader && h.holds(0, 46)) {
        p.goalWidth = h.u16(28);
        p.goalHeight = h.u16(30);
        p.scaleX = h.u16(32);
        p.scaleY = h.u16(34);
        p.cropLeft = h.s16(36);
        p.cropTop = h.s16(38);
        p.cropRight = h.s16(40);
        p.cropBottom = h.s16(42);
        p.borderFlags = h.u16(44);
        nameAt = 46;
    }
    if (p.headerSize >= kHeaderWithBorders && h.holds(0, kHeaderBytes)) {
        p.borderTop = h.u16(46);
        p.borderLeft = h.u16(48);
        p.borderBottom = h.u16(50);
        p.borderRight = h.u16(52);
        nameAt = kHeaderBytes;
    }
    if (linked(p) && h.holds(nameAt, 1)) {
        const std::size_t n = std::min<std::size_t>(h.u8(nameAt), kNameSize);
        const ByteView name = h.sub(nameAt + 1, std::min(n, h.size() - nameAt - 1));
        p.linkedName.assign(name.bytes().begin(), name.bytes().end());
    }
}

void Word6Filter::putPicture() {
    const PictureInfo& p = picture_;
    if (p.location == 0 || chars_.object || chars_.data) return;
    GraphicObject g{};
    g.kind = kGraphicPicture;
    const bool isLinked = !chars_.ole2 && linked(p);
    if (isLinked) {
        g.inOtherFile = 1;
        std::strncpy(g.fileName, p.linkedName.c_str(), sizeof g.fileName - 1);
    } else if (!chars_.ole2) {
        g.formatId = kMetafile;
        g.dataOffset = p.location + p.headerSize;
        g.dataLength = p.size > p.headerSize ? p.size - p.headerSize : 0;
    }
    fillSizes(g, p);
    if (!isLinked && saved.pictures < pictureCache_.size()) {
        g = pictureCache_[saved.pictures];  // read before: the same record and file
        ++saved.pictures;
    } else if (!isLinked) {
        std::string path;
        const int picture = makePictureFile(path);
        DWORD copied = 0;
        bool good = picture >= 0;
        try {
            if (chars_.ole2) {
                good = copyOle2Picture(g, picture, copied) && good;
            } else if (good) {
                good = copyEmbeddedPicture(g, picture, copied);
            }
        } catch (const std::bad_alloc&) {
            good = false;  // no copy block: a failed picture, not an empty good one
        }
        if (picture >= 0 && ::close(picture) != 0) good = false;
        if (good) {
            g.dataOffset = 0;
            g.dataLength = copied;
            g.inOtherFile = 1;
            std::strncpy(g.fileName, path.c_str(), sizeof g.fileName - 1);
        } else {
            g.dataLength = 0;
            g.formatId = kCopyFailed;
            if (!path.empty()) ::unlink(path.c_str());  // a failed picture keeps no file
        }
        pictureCache_.push_back(g);
        ++saved.pictures;
    }
    out.putGraphic(g);
    picture_.location = 0;
}

// The picture's bytes from the document stream, up to its length or the stream's end.
bool Word6Filter::copyEmbeddedPicture(const GraphicObject& g, int picture, DWORD& copied) {
    std::vector<BYTE> block(kCopyBlock);
    DWORD left = g.dataLength;
    long at = static_cast<long>(g.dataOffset);
    while (left > 0) {
        const std::size_t want = std::min<std::size_t>(left, kCopyBlock);
        const std::size_t got = source_.readAt(at, std::span<BYTE>(block.data(), want));
        if (got == 0) break;
        if (!writeAll(picture, block.data(), got)) return false;
        left -= static_cast<DWORD>(got);
        copied += static_cast<DWORD>(got);
        at += static_cast<long>(got);
    }
    return true;
}

// An OLE 2 object: its sizes from its picture description and its metafile from its metafile stream, after an
// 8-byte head. They close in the order opened the other way round: metafile, object, pool.
bool Word6Filter::copyOle2Picture(GraphicObject& g, int picture, DWORD& copied) {
    g.formatId = kMetafile;
    g.dataOffset = kOleMetafileHead;
    g.dataLength = kWholeStream;
    const compound::IoObject pool = document_.file().openStorage("ObjectPool");
    if (!pool) return false;
    const compound::IoObject object = pool.openStorage(objectStorageName(picture_.location));
    if (!object) return false;
    picture_ = PictureInfo{picture_.location};
    picture_.goalWidth = picture_.goalHeight = picture_.scaleX = picture_.scaleY = 0;
    if (const compound::IoObject description = object.openStream("\3PIC")) {
        BYTE bytes[kOleDescriptionSize] = {};
        DWORD got = 0;
        if (description.read(bytes, got) == 0 && got == kOleDescriptionSize) {
            const ByteView d(bytes, word::ByteOrder::Little);
            PictureInfo& p = picture_;
            p.goalWidth = static_cast<WORD>(d.u32(20));
            p.goalHeight = static_cast<WORD>(d.u32(24));
            p.scaleX = static_cast<WORD>(d.u32(44));
            p.scaleY = static_cast<WORD>(d.u32(48));
            p.cropLeft = static_cast<SHORT>(d.u32(52));
            p.cropTop = static_cast<SHORT>(d.u32(56));
            p.cropRight = static_cast<SHORT>(d.u32(60));
            p.cropBottom = static_cast<SHORT>(d.u32(64));
            p.borderTop = d.u16(68);
            p.borderLeft = d.u16(70);
            p.borderBottom = d.u16(72);
            p.borderRight = d.u16(74);
            fillSizes(g, p);
        }
    }
    const compound::IoObject metafile = object.openStream("\3META");
    if (!metafile || picture < 0 || metafile.seek(static_cast<LONG>(kOleMetafileHead)) != 0) return false;
    std::vector<BYTE> block(kCopyBlock);
    for (DWORD left = g.dataLength; left > 0;) {
        DWORD got = 0;
        if (metafile.read(std::span<BYTE>(block.data(), std::min<std::size_t>(left, kCopyBlock)), got) != 0)
            return false;
        if (got == 0) break;
        if (!writeAll(picture, block.data(), got)) return false;
        left -= std::min(left, got);
        copied += got;
    }
    return true;
}

void Word6Filter::deletePictureFiles() {
    for (const GraphicObject& g : pictureCache_) {
        if (g.inOtherFile && g.fileName[0] != '\0') ::unlink(g.fileName);
    }
    pictureCache_.clear();
}

}  // namespace vistrel::word6
