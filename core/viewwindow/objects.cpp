// OLE 1 objects embedded in a document. The view registers one client document and reads each object from the
// viewed file through a stream of its own that never writes; the OLE client draws the object's presentation
// into the engine's context. No object can be opened in a server here, so activation falls back to the
// picture the object may also be.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "core/viewwindow/view_window.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/throw.h"
#include "services/utility/utility.h"

namespace vistrel::view {
namespace {

constexpr char kDocumentClass[] = "TEVVWDocument";
constexpr DWORD kReadPiece = 32 * 1024;

// Reads from the viewed file's handle; a read that comes short is the stream's end.
DWORD streamGet(OLESTREAM* stream, void* buffer, DWORD count) {
    const auto& s = *static_cast<ViewStream*>(stream);
    if (!s.file) return 0;
    auto* out = static_cast<BYTE*>(buffer);
    for (DWORD done = 0; done < count;) {
        const DWORD piece = std::min(count - done, kReadPiece);
        if (_lread(s.file, out + done, piece) != static_cast<long>(piece)) return 0;
        done += piece;
    }
    return count;
}

DWORD streamPut(OLESTREAM*, const void*, DWORD) {
    return 0;
}

constexpr OLESTREAMVTBL kStreamRoutines{streamGet, streamPut};

int clientCallback(OLECLIENT* client, OLE_NOTIFICATION notification, OLEOBJECT*) {
    auto& c = *static_cast<ObjectClient*>(client);
    switch (notification) {
        case OLE_CLOSED:
            c.open = false;
            return 0;
        case OLE_QUERY_PAINT:
            return 1;  // go on painting
        default:
            return 0;
    }
}

constexpr OLECLIENTVTBL kClientRoutines{clientCallback};

bool registerDocument(ViewContext& v) {
    ObjectDocument& d = v.objects;
    if (d.handle) return true;
    if (OleRegisterClientDoc(kDocumentClass, v.path.c_str(), 0, &d.handle) != OLE_OK) {
        d.handle = 0;
        return false;
    }
    d.stream.lpstbl = &kStreamRoutines;
    d.stream.file = HFILE{};
    return true;
}

// Loads the object at the offset, as an editable object or else as a static picture.
bool loadObject(ViewContext& v, HFILE viewed, ObjectClient& client, const EmbeddedObjectRecord& r) {
    if (!viewed) return false;
    ViewStream& stream = v.objects.stream;
    stream.file = viewed;
    char name[32];
    std::snprintf(name, sizeof name, "TEVVWObject%lu", static_cast<unsigned long>(r.objectId));
    bool loaded = false;
    for (const char* protocol : {kStdFileEditing, kStaticProtocol}) {
        if (_llseek(stream.file, static_cast<long>(r.object.objectOffset), SEEK_FROM_START) < 0) break;
        if (OleLoadFromStream(&stream, protocol, &client, v.objects.handle, name, &client.object) == OLE_OK) {
            loaded = true;
            break;
        }
    }
    stream.file = HFILE{};
    return loaded;
}

LONG scaled(LONG value, LONG by, LONG over) {
    if (over <= 0) return 0;
    const std::int64_t v = std::int64_t{value} * by / over;
    return static_cast<LONG>(std::clamp<std::int64_t>(v, -(1 << 24), 1 << 24));
}

// The whole picture's bounds, so that its crops fall outside the destination, then kept to the picture's
// aspect ratio or centred in the destination as the placement asks.
RECT objectBounds(const EmbeddedObjectRecord& r) {
    const GraphicObject& g = r.object;
    const RECT& d = r.dest;
    const LONG width = d.right - d.left, height = d.bottom - d.top;
    const LONG shownWidth = g.width - g.cropLeft - g.cropRight;
    const LONG shownHeight = g.height - g.cropTop - g.cropBottom;
    RECT b = d;
    if (shownWidth > 0) {
        b.left -= scaled(g.cropLeft, width, shownWidth);
        b.right += scaled(g.cropRight, width, shownWidth);
    }
    if (shownHeight > 0) {
        b.top -= scaled(g.cropTop, height, shownHeight);
        b.bottom += scaled(g.cropBottom, height, shownHeight);
    }
    if ((g.placement & kKeepAspect) && g.width > 0 && g.height > 0) {
        const LONG w = b.right - b.left, h = b.bottom - b.top;
        if (std::int64_t{w} * g.height > std::int64_t{h} * g.width)
            b.right = b.left + scaled(h, g.width, g.height);
        else
            b.bottom = b.top + scaled(w, g.height, g.width);
    }
    if (g.placement & kCentreInFrame) {
        const LONG dx = ((d.left + d.right) - (b.left + b.right)) / 2;
        const LONG dy = ((d.top + d.bottom) - (b.top + b.bottom)) / 2;
        b = RECT{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
    }
    return b;
}

}  // namespace

bool makeObject(ViewContext& v, CachedPicture& entry, const EmbeddedObjectRecord& r, HFILE viewed) {
    entry.kind = CachedPicture::Kind::Object;
    if (!registerDocument(v)) return false;
    auto client = std::make_unique<ObjectClient>();
    client->lpvtbl = &kClientRoutines;
    if (!loadObject(v, viewed, *client, r)) return false;
    entry.object = std::move(client);
    return true;
}

bool drawObject(const CachedPicture& entry, const EmbeddedObjectRecord& r) {
    if (!entry.object || !entry.object->object) return false;
    const int saved = SaveDC(r.dc);
    SetTextAlign(r.dc, 0);
    const RECT bounds = objectBounds(r);
    IntersectClipRect(r.dc, r.dest.left, r.dest.top, r.dest.right, r.dest.bottom);
    const bool drawn = OleDraw(entry.object->object, r.dc, &bounds, nullptr, r.dc) == OLE_OK;
    RestoreDC(r.dc, saved);
    return drawn;
}

bool activateObject(ViewContext& v, CachedPicture& entry, const EmbeddedObjectRecord& r) {
    if (!entry.object || !entry.object->object) return false;
    UTBUSYCURSOR(kBusyOn);
    const bool opened = OleActivate(entry.object->object, 0, true, true, v.display, &r.dest) == OLE_OK;
    UTBUSYCURSOR(kBusyOff);
    if (opened) entry.object->open = true;
    return opened;
}

void releaseObject(CachedPicture& entry) {
    if (!entry.object) return;
    if (OLEOBJECT* object = entry.object->object) {
        if (OleQueryOpen(object) == OLE_OK) OleClose(object);
        OleRelease(object);
    }
    entry.object.reset();
}

void releaseObjectDocument(ViewContext& v) {
    if (v.objects.handle) OleRevokeClientDoc(v.objects.handle);
    v.objects.handle = 0;
}

}  // namespace vistrel::view
