// Pictures and OLE objects embedded in a document, kept in the view's cache by their object id. An OLE object
// is drawn by the OLE client; a picture has a second filter and a graphics engine run over its bytes, and the
// bitmap they make is kept. On a printer a picture is rendered straight into the printer's context each time.
// Whatever cannot be drawn, including a picture or object whose reading throws, gets the crossed placeholder;
// the viewed file is left where and as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "contracts/chunk_access.h"
#include "core/filteraccess/filter_access.h"
#include "core/viewwindow/view_window.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/throw.h"
#include "services/utility/utility.h"
#include "vistrel/fileid.h"

namespace vistrel::view {
namespace {

constexpr WORD kFirstPictureId = 1500;
constexpr WORD kLastPictureId = 1539;
constexpr std::size_t kCopyPiece = 32 * 1024;

// A picture's source file: its own file beside the document, or a temporary copy of its bytes.
class PictureSource {
public:
    ~PictureSource() {
        if (file_) _lclose(file_);
        if (!temporary_.empty()) {
            OFSTRUCT reopen{};
            OpenFile(temporary_, &reopen, OF_DELETE);
        }
    }
    HFILE file() const { return file_; }
    const std::string& path() const { return path_; }
    // The copy stays when the source goes: it is handed to the host.
    std::string keep() {
        temporary_.clear();
        return path_;
    }

    // A linked name is looked up by its last component beside the document; only a regular file opens.
    bool openLinked(const ViewContext& v, const GraphicObject& g) {
        const std::string stored(g.fileName, strnlen(g.fileName, sizeof g.fileName));
        const auto cut = stored.find_last_of("/\\:");
        const std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
        if (name.empty() || name == "." || name == "..") return false;
        const auto slash = v.path.rfind('/');
        path_ = (slash == std::string::npos ? std::string() : v.path.substr(0, slash + 1)) + name;
        OFSTRUCT reopen{};
        file_ = OpenFile(path_, &reopen, OF_READ | OF_SHARE_DENY_NONE);
        return static_cast<bool>(file_);
    }

    // Copies the picture's bytes out of the viewed file, which the caller has awake.
    bool copyEmbedded(HFILE viewed, const GraphicObject& g) {
        const long size = FileSize(viewed);
        if (size < 0 || g.dataLength == 0 || g.dataOffset > static_cast<DWORD>(size) ||
            g.dataLength > static_cast<DWORD>(size) - g.dataOffset)
            return false;
        temporary_ = CreateTempFile("GRAF");
        if (temporary_.empty()) return false;
        OFSTRUCT reopen{};
        file_ = OpenFile(temporary_, &reopen, OF_READWRITE);
        if (!file_) return false;
        const bool copied = copyBytes(viewed, g.dataOffset, g.dataLength);
        path_ = temporary_;
        return copied && _llseek(file_, 0, SEEK_FROM_START) == 0;
    }

private:
    bool copyBytes(HFILE from, DWORD offset, DWORD length) {
        if (_llseek(from, static_cast<long>(offset), SEEK_FROM_START) < 0) return false;
        std::vector<BYTE> piece(kCopyPiece);
        for (DWORD left = length; left > 0;) {
            const std::size_t want = std::min<std::size_t>(left, piece.size());
            if (_lread(from, piece.data(), want) != static_cast<long>(want)) return false;
            if (_lwrite(file_, piece.data(), want) != static_cast<long>(want)) return false;
            left -= static_cast<DWORD>(want);
        }
        return true;
    }

    HFILE file_{};
    std::string path_;
    std::string temporary_;
};

// The picture's filter and chunker, closed however the rendering ends.
class PictureFilter {
public:
    PictureFilter() = default;
    PictureFilter(const PictureFilter&) = delete;
    PictureFilter& operator=(const PictureFilter&) = delete;
    ~PictureFilter() {
        if (chunker_) CHDEINIT(block());
        if (block_) QXFACLOSE(block());
    }
    HGLOBAL block() const { return HGLOBAL{block_}; }
    bool open(const PictureSource& source, WORD id, SHORT& result, WORD& errorClass) {
        block_ = QXFAOPEN(source.file(), source.path().c_str(), id, &result, &errorClass).value();
        if (!block_) return false;
        chunker_ = CHINIT(block()) != 0;
        return chunker_;
    }

private:
    WORD block_ = 0;  // kept as its value: the compiler cannot follow a handle through the unwinding
    bool chunker_ = false;
};

// The view's second engine slot, for pictures.
EngineProc pictureEngine(ViewContext& v, DWORD sectionType) {
    Module& m = module();
    for (std::size_t i = 0; i < m.engineCount; ++i) {
        const EngineEntry& e = m.engines[i];
        if (e.kind != static_cast<DWORD>(ViewKind::Filtered) || e.sectionType != sectionType) continue;
        if (v.pictureEngine == static_cast<int>(i)) return e.procedure;
        releasePictureEngine(v);
        if (!loadEngine(i)) return nullptr;
        v.pictureEngine = static_cast<int>(i);
        return m.engines[i].procedure;
    }
    return nullptr;
}

RECT toDevice(HDC dc, const RECT& r) {
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    LPtoDP(dc, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Runs the picture's filter and engine; draw.bitmap and its placement come back in cache mode.
bool renderPicture(ViewContext& v, HFILE viewed, const EmbeddedObjectRecord& r, bool print, GraphicDrawRecord& draw) {
    PictureSource source;
    const GraphicObject& g = r.object;
    if (g.inOtherFile == 1) {
        if (!source.openLinked(v, g)) return false;
    } else if (!viewed || !source.copyEmbedded(viewed, g)) {
        return false;
    }
    WORD id = g.formatId;
    if (id == 0) {
        // Only an identified id must be a picture's: a document names its own pictures, metafile pictures
        // (5000 on) among them.
        uint16_t found = 0;
        FIIDHANDLE(source.file().value(), source.path().c_str(), &found);
        id = found;
        if (id < kFirstPictureId || id > kLastPictureId) return false;
    }
    PictureFilter filter;
    draw = GraphicDrawRecord{};
    if (!filter.open(source, id, draw.filterResult, draw.errorClass)) return false;
    SectionInfo info{};
    CHGETSECINFO(filter.block(), 0, &info);
    if (info.type != SectionType::Bitmap && info.type != SectionType::Vector) return false;
    const EngineProc proc = pictureEngine(v, static_cast<DWORD>(info.type));
    if (!proc) return false;
    const auto size = static_cast<std::size_t>(
        engineClassCall(proc, kEngineQuery, static_cast<WPARAM>(EngineQuery::InstanceSize), 0));
    if (size < sizeof(EngineInstanceHeader)) return false;
    GlobalBlock instance(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
    const GlobalLockGuard<EngineInstanceHeader> header(instance.get());
    if (!header) return false;
    header->filterBlock = filter.block();
    header->file = source.file();
    header->formatId = id;
    draw.print = print ? 1 : 0;
    draw.dc = r.dc;
    draw.dest = toDevice(r.dc, r.dest);
    draw.object = g;
    const int saved = SaveDC(r.dc);
    const LRESULT drawn = proc(HWND{}, kEngineDrawGraphic, 0, reinterpret_cast<LPARAM>(&draw), header.get());
    RestoreDC(r.dc, saved);
    return drawn != 0;
}

// A throw from the picture's own filter, chunker or engine, or from reading an object, is that one's failure,
// not the document's; a throw from waking the viewed file goes on to close the document.
template <class Step>
bool caught(Step step) {
    try {
        return step();
    } catch (const CatchThrow&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool renderCaught(ViewContext& v, const EmbeddedObjectRecord& r, bool print, GraphicDrawRecord& draw) {
    const ViewedFileVisit visit(v);
    return caught([&] { return renderPicture(v, visit.file(), r, print, draw); });
}

bool makeObjectCaught(ViewContext& v, CachedPicture& c, const EmbeddedObjectRecord& r) {
    const ViewedFileVisit visit(v);
    return caught([&] { return makeObject(v, c, r, visit.file()); });
}

void placeholder(HDC dc, const RECT& r) {
    const HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    const HBRUSH oldBrush = SelectObject(dc, grey);
    const HPEN black = GetStockObject(BLACK_PEN);
    const HPEN oldPen = SelectObject(dc, black);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    MoveTo(dc, r.left, r.top);
    LineTo(dc, r.right, r.bottom);
    MoveTo(dc, r.left, r.bottom);
    LineTo(dc, r.right, r.top);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(grey);
}

bool blitCached(const CachedPicture& c, const EmbeddedObjectRecord& r) {
    if (!c.bitmap) return false;
    const RECT dest = toDevice(r.dc, r.dest);
    const int saved = SaveDC(r.dc);
    SetMapMode(r.dc, MM_TEXT);
    SetWindowOrg(r.dc, 0, 0);
    SetViewportOrg(r.dc, 0, 0);
    const HDC memory = CreateCompatibleDC(r.dc);
    const HBITMAP old = SelectObject(memory, c.bitmap);
    const BOOL done = BitBlt(r.dc, dest.left + c.x, dest.top + c.y, c.width, c.height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    RestoreDC(r.dc, saved);
    return done != 0;
}

CachedPicture& cacheEntry(ViewContext& v, DWORD id) {
    for (std::size_t i = 0; i < v.pictures.size(); ++i) {
        if (v.pictures[i].id != id) continue;
        if (i != 0)
            std::rotate(v.pictures.begin(), v.pictures.begin() + static_cast<std::ptrdiff_t>(i),
                        v.pictures.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return v.pictures.front();
    }
    v.pictures.insert(v.pictures.begin(), CachedPicture{id});
    return v.pictures.front();
}

bool isDisplay(HDC dc) {
    return dc && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
}

// Makes an entry that is neither made nor failed: as an OLE object first, and else, when it is also a picture,
// as a picture rendered for the screen. A picture first met on another device is rendered there each time
// instead, and its entry stays neither made nor failed.
void makeEntry(ViewContext& v, CachedPicture& c, const EmbeddedObjectRecord& r, bool display) {
    if (c.made || c.failed) return;
    if (r.object.kind & kGraphicOleObject) c.made = makeObjectCaught(v, c, r);
    if (!c.made && (r.object.kind & kGraphicPicture)) {
        if (!display) return;
        c.kind = CachedPicture::Kind::Picture;
        GraphicDrawRecord draw;
        c.made = renderCaught(v, r, false, draw) && draw.bitmap;
        if (c.made) {
            c.bitmap = draw.bitmap;
            c.palette = draw.palette;
            c.x = draw.xOffset;
            c.y = draw.yOffset;
            c.width = draw.width;
            c.height = draw.height;
        }
    }
    c.failed = !c.made;
}

}  // namespace

LRESULT drawEmbedded(ViewContext& v, const EmbeddedObjectRecord* r) {
    if (!r || !r->dc) return 0;
    CachedPicture& c = cacheEntry(v, r->objectId);
    const bool display = isDisplay(r->dc);
    makeEntry(v, c, *r, display);
    bool drawn = false;
    if (c.made && c.kind == CachedPicture::Kind::Object) {
        drawn = caught([&] { return drawObject(c, *r); });
    } else if (!display && (r->object.kind & kGraphicPicture)) {
        // On a printer the picture is rendered straight into its context; the cache is left as it was.
        GraphicDrawRecord draw;
        drawn = renderCaught(v, *r, true, draw);
    } else if (c.made) {
        drawn = blitCached(c, *r);
    }
    if (!drawn) placeholder(r->dc, r->dest);
    return 0;
}

LRESULT activateEmbedded(ViewContext& v, const EmbeddedObjectRecord* r) {
    if (!r) return 0;
    CachedPicture& c = cacheEntry(v, r->objectId);
    makeEntry(v, c, *r, isDisplay(r->dc));
    if (c.made && c.kind == CachedPicture::Kind::Object && activateObject(v, c, *r)) return 0;
    if (!(r->object.kind & kGraphicPicture)) return 0;
    TevGraphicFileRecord record{};
    PictureSource source;
    if (r->object.inOtherFile == 1) {
        if (!source.openLinked(v, r->object)) return 0;
        std::snprintf(record.path, sizeof record.path, "%s", source.path().c_str());
        std::snprintf(record.description, sizeof record.description, "Linked graphic");
    } else {
        const ViewedFileVisit visit(v);
        if (!visit.file() || !source.copyEmbedded(visit.file(), r->object)) return 0;
        std::snprintf(record.path, sizeof record.path, "%s", source.keep().c_str());
        std::snprintf(record.description, sizeof record.description, "Embedded graphic");
        record.length = r->object.dataLength;
        record.temporary = 1;
        record.formatId = r->object.formatId;
    }
    SendMessage(v.window, TEVVWM_GRAPHICFILE, 0, reinterpret_cast<LPARAM>(&record));
    return 0;
}

void releasePictures(ViewContext& v) {
    for (CachedPicture& c : v.pictures) {
        if (c.bitmap) DeleteObject(c.bitmap);
        if (c.palette) DeleteObject(c.palette);
        releaseObject(c);
    }
    v.pictures.clear();
    releaseObjectDocument(v);
}

ViewedFileVisit::ViewedFileVisit(ViewContext& v) : block_(v.filterBlock) {
    {
        const GlobalLockGuard<FilterBlock> fb(block_);
        if (!fb) return;
        wasAsleep_ = fb->fileOpen == 0;
    }
    if (wasAsleep_) filterWake(block_);
    const GlobalLockGuard<FilterBlock> fb(block_);
    if (fb && fb->fileOpen == 1) position_ = _llseek(fb->file, 0, SEEK_FROM_CURRENT);
}

ViewedFileVisit::~ViewedFileVisit() {
    const GlobalLockGuard<FilterBlock> fb(block_);
    if (!fb || fb->fileOpen != 1) return;
    if (position_ >= 0) _llseek(fb->file, position_, SEEK_FROM_START);
    if (wasAsleep_) filterSleep(block_);
}

HFILE ViewedFileVisit::file() const {
    const GlobalLockGuard<FilterBlock> fb(block_);
    return fb && fb->fileOpen == 1 ? fb->file : HFILE{};
}

void releasePictureEngine(ViewContext& v) {
    if (v.pictureEngine >= 0) unloadEngine(static_cast<std::size_t>(v.pictureEngine));
    v.pictureEngine = -1;
}

}  // namespace vistrel::view
