// Fuzzes the OLE 1 client: the input is an object's persistent form, loaded as an editable object or else as a
// static one, then drawn into a small bitmap and activated.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/ole/ole.h"

namespace {

using namespace vistrel;

// Feeds the input to the OLE loader through a read-only stream that keeps its own position, with
// the function table in its base part. The entry point registers a client document first, because
// loading takes its handle, and revokes it last, after the object has been released. Between the
// two, the loaded object is drawn and then activated.
struct InputStream : OLESTREAM {
    const std::uint8_t* data;
    std::size_t size, at = 0;

    static DWORD get(OLESTREAM* s, void* buffer, DWORD count) {
        auto& in = *static_cast<InputStream*>(s);
        // A request for more than is left gives 0 and moves nothing: with 10 bytes left, a read of
        // 12 fails and a later read of 10 still succeeds. As at never passes size, the subtraction
        // cannot wrap.
        if (count > in.size - in.at) return 0;
        std::memcpy(buffer, in.data + in.at, count);
        in.at += count;
        return count;
    }
    static DWORD put(OLESTREAM*, const void*, DWORD) { return 0; }
};

constexpr OLESTREAMVTBL kStreamTable{InputStream::get, InputStream::put};

int notified(OLECLIENT*, OLE_NOTIFICATION, OLEOBJECT*) {
    return 0;
}
constexpr OLECLIENTVTBL kClientTable{notified};

OLEOBJECT* load(const std::uint8_t* data, std::size_t size, LHCLIENTDOC document, OLECLIENT& client) {
    for (const char* protocol : {kStdFileEditing, kStaticProtocol}) {
        // Each protocol gets a new stream, so the second try starts at byte 0 again, not where the
        // first one stopped.
        InputStream stream{{&kStreamTable}, data, size};
        OLEOBJECT* object = nullptr;
        if (OleLoadFromStream(&stream, protocol, &client, document, "Fuzzed", &object) == OLE_OK) return object;
    }
    return nullptr;
}

void draw(OLEOBJECT* object) {
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
    const HBITMAP old = SelectObject(dc, bitmap);
    const RECT bounds{2, 2, 30, 30};
    OleDraw(object, dc, &bounds, nullptr, dc);
    // The old bitmap goes back first, because GDI does not delete one that is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(screen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LHCLIENTDOC document = 0;
    if (OleRegisterClientDoc("FuzzDocument", "fuzz.doc", 0, &document) != OLE_OK) return 0;
    OLECLIENT client{&kClientTable};
    if (OLEOBJECT* object = load(data, size, document, client)) {
        draw(object);
        const RECT r{0, 0, 10, 10};
        OleActivate(object, 0, true, true, HWND{}, &r);
        OleRelease(object);
    }
    OleRevokeClientDoc(document);
    return 0;
}
