// Client documents and their objects. An object keeps what it read of its presentation; the first draw turns a
// bitmap presentation into a bitmap that later draws stretch over their bounds.
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "platform/ole/object_stream.h"
#include "platform/ole/ole.h"
#include "platform/ole/presentation.h"

namespace vistrel {

// Keeps client documents and their loaded objects in one shared registry and answers the Ole calls
// from it. A document has to be registered before an object can be loaded into it, and its objects
// have to be released before it can be revoked. Loading keeps the persistent form; drawing decodes
// the presentation at first need and reuses the bitmap until release. Object pointers are looked
// up in the registry before they are followed, so an unknown one is answered with
// OLE_ERROR_OBJECT.
struct OLEOBJECT {
    LHCLIENTDOC document = 0;
    OLECLIENT* client = nullptr;
    std::string name;
    ole::PersistentObject stored;
    HBITMAP bitmap;  // made at the first draw
    int width = 0, height = 0;
};

namespace {

// The set only refers to the objects; OleRelease deletes them. OleRevokeClientDoc looks at it to
// refuse a document still in use.
struct Document {
    std::string className, name;
    std::set<OLEOBJECT*> objects;
};

// Objects stand here a second time, across documents, so that a pointer can be checked without
// knowing its document. lastDocument is raised before use: the first handle is 1, and 0 stays free
// for none.
struct Registry {
    std::map<LHCLIENTDOC, Document> documents;
    std::set<OLEOBJECT*> objects;
    LHCLIENTDOC lastDocument = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Compares the address alone and never reads through it, so a pointer already released can be
// passed in.
bool known(OLEOBJECT* object) {
    return object && registry().objects.contains(object);
}

bool empty(const char* s) {
    return !s || !*s;
}

// The presentation as a bitmap: made once, pixel by pixel, in a context that matches dc's device.
bool makeBitmap(OLEOBJECT& object, HDC dc) {
    std::optional<ole::Image> image = ole::decodePresentation(object.stored.presentation);
    if (!image) return false;
    const HDC memory = CreateCompatibleDC(dc);
    if (!memory) return false;
    const HBITMAP bitmap = CreateBitmap(image->width, image->height, 1, 24, nullptr);
    const HBITMAP old = bitmap ? SelectObject(memory, bitmap) : HBITMAP{};
    const bool selected = bitmap && old;
    if (selected) {
        const COLORREF* pixel = image->pixels.data();
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) SetPixel(memory, x, y, *pixel++);
        // The new bitmap has to leave this context before drawBitmap can select it into another.
        SelectObject(memory, old);
    }
    DeleteDC(memory);
    if (!selected) {
        if (bitmap) DeleteObject(bitmap);
        return false;
    }
    // Stored only after success: a failed attempt leaves the handle empty, and the next draw tries
    // again. The size is in pixels, unlike the HIMETRIC size in the presentation.
    object.bitmap = bitmap;
    object.width = image->width;
    object.height = image->height;
    return true;
}

OLESTATUS drawBitmap(const OLEOBJECT& object, HDC dc, const RECT& bounds) {
    const HDC memory = CreateCompatibleDC(dc);
    if (!memory) return OLE_ERROR_MEMORY;
    const HBITMAP old = SelectObject(memory, object.bitmap);
    // Right and bottom are exclusive: bounds of 10, 20, 110, 70 give a target 100 wide and 50
    // high.
    const BOOL drawn = StretchBlt(dc, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                                  memory, 0, 0, object.width, object.height, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return drawn ? OLE_OK : OLE_ERROR_DRAW;
}

OLESTATUS loadObject(OLESTREAM* stream, const char* protocol, OLECLIENT* client, LHCLIENTDOC document,
                     const char* objectName, OLEOBJECT** out) {
    // A null protocol becomes an empty string and is refused like an unknown name.
    const std::string p = protocol ? protocol : "";
    if (p != kStdFileEditing && p != kStaticProtocol) return OLE_ERROR_PROTOCOL;
    auto object = std::make_unique<OLEOBJECT>();
    ole::StreamReader in(*stream);
    const OLESTATUS read = ole::readObject(in, p == kStaticProtocol, object->stored);
    // Nothing is registered yet, so unique_ptr frees the half-read object and the registry is
    // unchanged.
    if (read != OLE_OK) return read;
    object->document = document;
    object->client = client;
    object->name = objectName;
    Registry& r = registry();
    OLEOBJECT* made = object.get();
    r.objects.insert(made);
    try {
        r.documents.at(document).objects.insert(made);
    } catch (const std::bad_alloc&) {
        // unique_ptr is about to delete the object, so the first set must not keep its address.
        r.objects.erase(made);
        throw;
    }
    *out = object.release();
    return OLE_OK;
}

}  // namespace

OLESTATUS OleRegisterClientDoc(const char* className, const char* documentName, LONG /*reserved*/,
                               LHCLIENTDOC* document) {
    if (!document) return OLE_ERROR_HANDLE;
    *document = 0;
    if (empty(className) || empty(documentName)) return OLE_ERROR_NAME;
    try {
        Registry& r = registry();
        // The number is taken before emplace; should that run out of memory, it stays unused and
        // the caller's handle remains 0.
        const LHCLIENTDOC handle = ++r.lastDocument;
        r.documents.emplace(handle, Document{className, documentName, {}});
        *document = handle;
        return OLE_OK;
    } catch (const std::bad_alloc&) {
        return OLE_ERROR_MEMORY;
    }
}

OLESTATUS OleRevokeClientDoc(LHCLIENTDOC document) {
    Registry& r = registry();
    const auto found = r.documents.find(document);
    if (found == r.documents.end()) return OLE_ERROR_HANDLE;
    if (!found->second.objects.empty()) return OLE_ERROR_NOT_EMPTY;
    r.documents.erase(found);
    return OLE_OK;
}

OLESTATUS OleLoadFromStream(OLESTREAM* stream, const char* protocol, OLECLIENT* client, LHCLIENTDOC document,
                            const char* objectName, OLEOBJECT** object) {
    if (!object) return OLE_ERROR_OBJECT;
    *object = nullptr;
    if (!stream || !client) return OLE_ERROR_STREAM;
    if (!registry().documents.contains(document)) return OLE_ERROR_HANDLE;
    if (empty(objectName)) return OLE_ERROR_NAME;
    try {
        return loadObject(stream, protocol, client, document, objectName, object);
    } catch (const std::bad_alloc&) {
        return OLE_ERROR_MEMORY;
    }
}

OLESTATUS OleDraw(OLEOBJECT* object, HDC dc, const RECT* bounds, const RECT* /*formatBounds*/, HDC /*formatDC*/) {
    if (!known(object)) return OLE_ERROR_OBJECT;
    if (!dc || !bounds) return OLE_ERROR_DRAW;
    switch (object->stored.presentation.kind) {
        case ole::PresentationKind::None:
            return OLE_ERROR_BLANK;
        case ole::PresentationKind::Metafile:
            return OLE_ERROR_METAFILE;
        case ole::PresentationKind::Other:
            return OLE_ERROR_DRAW;
        case ole::PresentationKind::Bitmap:
        case ole::PresentationKind::Dib:
            break;
    }
    try {
        if (!object->bitmap && !makeBitmap(*object, dc)) return OLE_ERROR_DRAW;
    } catch (const std::bad_alloc&) {
        return OLE_ERROR_MEMORY;
    }
    return drawBitmap(*object, dc, *bounds);
}

OLESTATUS OleActivate(OLEOBJECT* object, UINT /*verb*/, BOOL /*show*/, BOOL /*takeFocus*/, HWND /*window*/,
                      const RECT* /*bounds*/) {
    if (!known(object)) return OLE_ERROR_OBJECT;
    return object->stored.type == ole::ObjectType::Static ? OLE_ERROR_STATIC : OLE_ERROR_LAUNCH;
}

OLESTATUS OleQueryOpen(OLEOBJECT* object) {
    return known(object) ? OLE_ERROR_NOT_OPEN : OLE_ERROR_OBJECT;
}

OLESTATUS OleClose(OLEOBJECT* object) {
    return known(object) ? OLE_ERROR_NOT_OPEN : OLE_ERROR_OBJECT;
}

OLESTATUS OleRelease(OLEOBJECT* object) {
    if (!known(object)) return OLE_ERROR_OBJECT;
    Registry& r = registry();
    // Both sets forget the address before the delete, so known refuses it from here on.
    r.objects.erase(object);
    if (const auto found = r.documents.find(object->document); found != r.documents.end())
        found->second.objects.erase(object);
    // OLEOBJECT has no destructor of its own and HBITMAP is a plain number, so the bitmap must be
    // deleted by hand.
    if (object->bitmap) DeleteObject(object->bitmap);
    delete object;
    return OLE_OK;
}

OLESTATUS OleQueryReleaseError(OLEOBJECT* object) {
    // A release has finished when OleRelease returns, so a live object has no release error to
    // report.
    return known(object) ? OLE_OK : OLE_ERROR_OBJECT;
}

}  // namespace vistrel
