// The persistent form of an OLE 1 object. An object starts with its header: a version word, the object's type
// (linked, embedded or static) and its class name; linked and embedded objects name a topic and an item, an
// embedded object carries its server's native data, a linked one the network name of its file. Then comes the
// presentation: for the standard classes METAFILEPICT, BITMAP and DIB its size in HIMETRIC units and its bytes.
// Strings are a DWORD length that counts their NUL, then the characters. Every length is checked against a
// limit and against what the stream delivers, so a damaged object is a refusal.
#pragma once

#include <string>
#include <vector>

#include "platform/ole/ole.h"

namespace vistrel::ole {

enum class ObjectType : DWORD { Linked = 1, Embedded = 2, Static = 3 };

enum class PresentationKind { None, Metafile, Bitmap, Dib, Other };

struct Presentation {
    PresentationKind kind = PresentationKind::None;
    LONG width = 0, height = 0;  // HIMETRIC; the height is stored negative
    std::vector<BYTE> data;      // kept for the kinds that are drawn
};

struct PersistentObject {
    ObjectType type = ObjectType::Embedded;
    std::string className, topic, item;
    Presentation presentation;
};

// Reads exactly the bytes asked for through the stream's Get, or fails.
class StreamReader {
public:
    explicit StreamReader(OLESTREAM& stream) : stream_(stream) {}
    bool u32(DWORD& out);
    bool i32(LONG& out);
    // A length-prefixed string of at most limit bytes, cut at its first NUL.
    bool string(std::string& out, DWORD limit);
    // count bytes, refused above limit; the buffer grows only as the bytes arrive.
    bool bytes(std::vector<BYTE>& out, DWORD count, DWORD limit);
    bool skip(DWORD count);

private:
    bool get(void* buffer, DWORD count);
    OLESTREAM& stream_;
};

// Reads one object of the protocol's types: OLE_OK, OLE_ERROR_PROTOCOL for an object of the other protocol,
// OLE_ERROR_STREAM for a stream that is cut short or damaged.
OLESTATUS readObject(StreamReader& in, bool staticProtocol, PersistentObject& out);

}  // namespace vistrel::ole
