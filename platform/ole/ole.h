// OLECLI, the client side of OLE 1 as a viewer needs it. A client document holds objects that are loaded from
// their persistent form through the caller's stream; an object draws its presentation, a bitmap or a
// device-independent bitmap. A metafile presentation is not drawn here. No server stands behind an object, so
// none can be opened, and every call has finished when it returns: no call answers OLE_WAIT_FOR_RELEASE.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

namespace vistrel {

enum OLESTATUS : int {
    OLE_OK = 0,
    OLE_WAIT_FOR_RELEASE = 1,
    OLE_ERROR_MEMORY = 4,
    OLE_ERROR_STREAM = 5,      // the stream ended early or holds no object of a kind we know
    OLE_ERROR_STATIC = 6,      // a static object has no server
    OLE_ERROR_BLANK = 7,       // nothing to draw
    OLE_ERROR_DRAW = 8,        // a presentation that cannot be drawn here
    OLE_ERROR_METAFILE = 9,    // a metafile presentation, which is not drawn here
    OLE_ERROR_OBJECT = 13,     // not an object of ours
    OLE_ERROR_PROTOCOL = 15,   // the object is not of the protocol asked for
    OLE_ERROR_HANDLE = 18,     // not a document of ours
    OLE_ERROR_NOT_EMPTY = 25,  // a document that still has objects
    OLE_ERROR_NAME = 29,
    OLE_ERROR_NOT_OPEN = 34,
    OLE_ERROR_LAUNCH = 35,  // the object's server cannot be started
};

enum OLE_NOTIFICATION : int {
    OLE_CHANGED = 0,
    OLE_SAVED = 1,
    OLE_CLOSED = 2,
    OLE_RENAMED = 3,
    OLE_QUERY_PAINT = 4,
    OLE_RELEASE = 5,
    OLE_QUERY_RETRY = 6,
};

// The caller's stream. Get copies count bytes and answers count, or 0 when it cannot; Put is never called.
struct OLESTREAM;
struct OLESTREAMVTBL {
    DWORD (*Get)(OLESTREAM* stream, void* buffer, DWORD count);
    DWORD (*Put)(OLESTREAM* stream, const void* buffer, DWORD count);
};
struct OLESTREAM {
    const OLESTREAMVTBL* lpstbl;
};

struct OLEOBJECT;  // an object of ours; the caller holds it until OleRelease
struct OLECLIENT;
struct OLECLIENTVTBL {
    int (*CallBack)(OLECLIENT* client, OLE_NOTIFICATION notification, OLEOBJECT* object);
};
struct OLECLIENT {
    const OLECLIENTVTBL* lpvtbl;
};

using LHCLIENTDOC = DWORD;

// Protocols of OleLoadFromStream: linked and embedded objects, or static pictures.
inline constexpr char kStdFileEditing[] = "StdFileEditing";
inline constexpr char kStaticProtocol[] = "Static";

VISTREL_EXPORT OLESTATUS OleRegisterClientDoc(const char* className, const char* documentName, LONG reserved,
                                              LHCLIENTDOC* document);
VISTREL_EXPORT OLESTATUS OleRevokeClientDoc(LHCLIENTDOC document);
// Reads one object from the stream's position, which is left just past it.
VISTREL_EXPORT OLESTATUS OleLoadFromStream(OLESTREAM* stream, const char* protocol, OLECLIENT* client,
                                           LHCLIENTDOC document, const char* objectName, OLEOBJECT** object);
// Draws the presentation over bounds (logical units of dc); formatBounds and formatDC are not needed.
VISTREL_EXPORT OLESTATUS OleDraw(OLEOBJECT* object, HDC dc, const RECT* bounds, const RECT* formatBounds, HDC formatDC);
VISTREL_EXPORT OLESTATUS OleActivate(OLEOBJECT* object, UINT verb, BOOL show, BOOL takeFocus, HWND window,
                                     const RECT* bounds);
VISTREL_EXPORT OLESTATUS OleQueryOpen(OLEOBJECT* object);
VISTREL_EXPORT OLESTATUS OleClose(OLEOBJECT* object);
VISTREL_EXPORT OLESTATUS OleRelease(OLEOBJECT* object);
VISTREL_EXPORT OLESTATUS OleQueryReleaseError(OLEOBJECT* object);

}  // namespace vistrel
