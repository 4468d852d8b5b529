// Reading an OLE 1 object from its persistent form.
#include "platform/ole/object_stream.h"

#include <algorithm>
#include <cstring>

namespace vistrel::ole {
namespace {

// Turns the bytes that the caller's Get delivers into a PersistentObject. readObject takes the
// header, then the part that belongs to the object's type, then the presentation, and stops at the
// first read that fails. The stream only moves forward, so the order of the reads is the order of
// the format, and fields that are not kept are still read to get past them.
constexpr DWORD kMaxName = 4096;                       // class, topic, item and network names
constexpr DWORD kMaxPresentation = 32u * 1024 * 1024;  // bytes of a bitmap presentation kept for drawing
constexpr DWORD kPiece = 64 * 1024;                    // what one Get is asked for at most

// The presentation's own header: a version word and a format word, 0 for none.
constexpr DWORD kNoPresentation = 0;
constexpr DWORD kPresentationFollows = 5;

PresentationKind standardKind(const std::string& className) {
    if (className == "METAFILEPICT") return PresentationKind::Metafile;
    if (className == "BITMAP") return PresentationKind::Bitmap;
    if (className == "DIB") return PresentationKind::Dib;
    return PresentationKind::Other;
}

// The body of a standard presentation once its class is known: size, length and bytes. Other classes are
// not drawn, so nothing more of them is read.
bool readPresentationBody(StreamReader& in, const std::string& className, Presentation& out) {
    out.kind = standardKind(className);
    if (out.kind == PresentationKind::Other) return true;
    DWORD length = 0;
    if (!in.i32(out.width) || !in.i32(out.height) || !in.u32(length)) return false;
    // The bytes are passed over, so data stays empty and kMaxPresentation does not apply.
    if (out.kind == PresentationKind::Metafile) return in.skip(length);
    return in.bytes(out.data, length, kMaxPresentation);
}

bool readPresentation(StreamReader& in, Presentation& out) {
    DWORD version = 0, format = 0;
    if (!in.u32(version) || !in.u32(format)) return false;
    // Success without a presentation: kind stays None, which OleDraw answers with OLE_ERROR_BLANK.
    if (format == kNoPresentation) return true;
    if (format != kPresentationFollows) return false;
    std::string className;
    return in.string(className, kMaxName) && readPresentationBody(in, className, out);
}

bool readLinkedPart(StreamReader& in) {
    std::string networkName;
    DWORD reserved = 0, updateOption = 0;
    return in.string(networkName, kMaxName) && in.u32(reserved) && in.u32(updateOption);
}

bool readEmbeddedPart(StreamReader& in) {
    DWORD nativeSize = 0;
    return in.u32(nativeSize) && in.skip(nativeSize);
}

}  // namespace

bool StreamReader::get(void* buffer, DWORD count) {
    if (count == 0) return true;
    if (!stream_.lpstbl || !stream_.lpstbl->Get) return false;
    return stream_.lpstbl->Get(&stream_, buffer, count) == count;
}

bool StreamReader::u32(DWORD& out) {
    BYTE b[4];
    if (!get(b, sizeof b)) return false;
    // Put together from the lowest byte up, whatever the host's byte order: 34 12 00 00 gives
    // 0x1234. Widening to DWORD first keeps the shift by 24 out of a signed int.
    out = DWORD{b[0]} | (DWORD{b[1]} << 8) | (DWORD{b[2]} << 16) | (DWORD{b[3]} << 24);
    return true;
}

bool StreamReader::i32(LONG& out) {
    DWORD v = 0;
    if (!u32(v)) return false;
    // The bits are kept: 0xFFFFFF38 becomes -200.
    out = static_cast<LONG>(v);
    return true;
}

bool StreamReader::string(std::string& out, DWORD limit) {
    DWORD length = 0;
    // The limit is tested before the buffer is made, so a damaged length cannot ask for a huge
    // one.
    if (!u32(length) || length > limit) return false;
    out.assign(length, '\0');
    if (!get(out.data(), length)) return false;
    // Length 4 with DIB and its NUL leaves 3 characters; text without a NUL stays whole, as c_str
    // ends it with one.
    out.resize(std::strlen(out.c_str()));
    return true;
}

bool StreamReader::bytes(std::vector<BYTE>& out, DWORD count, DWORD limit) {
    if (count > limit) return false;
    out.clear();
    for (DWORD done = 0; done < count;) {
        // For 150000 bytes the pieces are 65536, 65536 and 18928, so out is at most one piece
        // ahead of the stream.
        const DWORD piece = std::min(count - done, kPiece);
        out.resize(done + piece);
        if (!get(out.data() + done, piece)) return false;
        done += piece;
    }
    return true;
}

bool StreamReader::skip(DWORD count) {
    // The stream offers no seek, so skipping is reading into one buffer that the pieces share.
    std::vector<BYTE> piece(std::min(count, kPiece));
    for (DWORD left = count; left > 0;) {
        const DWORD n = std::min(left, kPiece);
        if (!get(piece.data(), n)) return false;
        left -= n;
    }
    return true;
}

OLESTATUS readObject(StreamReader& in, bool staticProtocol, PersistentObject& out) {
    DWORD version = 0, type = 0;
    if (!in.u32(version) || !in.u32(type)) return OLE_ERROR_STREAM;
    // ObjectType has DWORD as its underlying type, so an unknown number survives the cast and is
    // refused by the next test.
    const auto objectType = static_cast<ObjectType>(type);
    if (objectType != ObjectType::Linked && objectType != ObjectType::Embedded && objectType != ObjectType::Static)
        return OLE_ERROR_STREAM;
    // Static type and static protocol must go together; one without the other is refused.
    if ((objectType == ObjectType::Static) != staticProtocol) return OLE_ERROR_PROTOCOL;
    out.type = objectType;
    if (!in.string(out.className, kMaxName)) return OLE_ERROR_STREAM;
    // A static object is its presentation alone.
    if (objectType == ObjectType::Static)
        return readPresentationBody(in, out.className, out.presentation) ? OLE_OK : OLE_ERROR_STREAM;
    if (!in.string(out.topic, kMaxName) || !in.string(out.item, kMaxName)) return OLE_ERROR_STREAM;
    const bool ownPart = objectType == ObjectType::Linked ? readLinkedPart(in) : readEmbeddedPart(in);
    return ownPart && readPresentation(in, out.presentation) ? OLE_OK : OLE_ERROR_STREAM;
}

}  // namespace vistrel::ole
