// The OLE 1 client: objects loaded from their persistent form through a stream, bitmap presentations drawn over
// their bounds, what cannot be drawn refused, and damaged streams refused without reading past their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ole/ole.h"
#include "tests/support/ole_builder.h"
#include "tests/support/samples.h"

namespace vistrel {
namespace {

using test::Bytes;

// A stream over bytes in memory that remembers the largest piece it was asked for.
struct MemoryStream : OLESTREAM {
    Bytes bytes;
    // Read position. It moves past whole pieces that were handed out, so it stays at or below
    // bytes.size(), and get relies on that for its subtraction.
    std::size_t at = 0;
    // Raised before the length check in get, so a request that is refused counts too.
    DWORD largestAsk = 0;

    explicit MemoryStream(Bytes b) : OLESTREAM{&kTable}, bytes(std::move(b)) {}

    // Hands out a piece in full or not at all: with 3 bytes left, a request for 4 returns 0,
    // copies nothing and leaves the position alone.
    static DWORD get(OLESTREAM* s, void* buffer, DWORD count) {
        auto& m = *static_cast<MemoryStream*>(s);
        m.largestAsk = std::max(m.largestAsk, count);
        // Compares with what is left instead of adding count to the position, so a count near 4 GB
        // cannot wrap the sum.
        if (count > m.bytes.size() - m.at) return 0;
        std::memcpy(buffer, m.bytes.data() + m.at, count);
        m.at += count;
        return count;
    }
    // Loading does not write, so this slot is filled with a function that reports nothing written.
    static DWORD put(OLESTREAM*, const void*, DWORD) { return 0; }
    // Static because the base holds a pointer to it, which must stay valid for as long as a stream
    // exists.
    static constexpr OLESTREAMVTBL kTable{get, put};
};

int ignoreNotifications(OLECLIENT*, OLE_NOTIFICATION, OLEOBJECT*) {
    return 0;
}
constexpr OLECLIENTVTBL kClientTable{ignoreNotifications};

// Registers one client document per test and revokes it afterwards. Revoking is refused while
// objects are open, so a test that forgets an OleRelease fails in TearDown.
class OleClient : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OleRegisterClientDoc("TestDocument", "test.doc", 0, &document), OLE_OK); }
    void TearDown() override { EXPECT_EQ(OleRevokeClientDoc(document), OLE_OK) << "every object was released"; }

    // Loads go in under one object name, even when two objects are open at once, so nothing here
    // may rely on names being unique.
    OLESTATUS load(MemoryStream& stream, const char* protocol, OLEOBJECT*& object) {
        return OleLoadFromStream(&stream, protocol, &client, document, "Object1", &object);
    }
    // Returns null after a failed load, which callers must check. The stream dies on return, so
    // the object has to draw from what it took during the load.
    OLEOBJECT* loaded(const Bytes& bytes, const char* protocol) {
        MemoryStream stream(bytes);
        OLEOBJECT* object = nullptr;
        EXPECT_EQ(load(stream, protocol, object), OLE_OK);
        return object;
    }

    LHCLIENTDOC document = 0;
    // Its address goes into each load, so it lives in the fixture, which outlasts the objects that
    // a test opens.
    OLECLIENT client{&kClientTable};
};

// A memory context on a grey bitmap.
struct Canvas {
    // Differs from the colours that the presentations use, so a grey pixel is one that was not
    // drawn on.
    static constexpr COLORREF kGrey = RGB(128, 128, 128);
    HDC dc;
    HBITMAP bitmap, old;
    Canvas() {
        // The bitmap is made to match the screen and not dc: by GDI's rules a new memory context
        // holds a monochrome bitmap, and one made to match it would lose the colours.
        const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 40, 40);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        const HBRUSH grey = CreateSolidBrush(kGrey);
        const RECT all{0, 0, 40, 40};
        FillRect(dc, &all, grey);
        DeleteObject(grey);
    }
    ~Canvas() {
        // The bitmap must leave the context before it is deleted, since GDI does not delete a
        // bitmap that is still selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// Draws a picture of four differently coloured quarters, so a flipped or mirrored result shows up
// as a wrong corner.
TEST_F(OleClient, BitmapPresentationsAreDrawnOverTheirBounds) {
    struct Case {
        const char* name;
        Bytes stream;
        const char* protocol;
        COLORREF topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {"embedded DIB", test::embeddedObject("DIB", test::quadDib()), kStdFileEditing, kRed, kGreen, kBlue, kWhite},
        {"static DIB", test::staticObject("DIB", test::quadDib()), kStaticProtocol, kRed, kGreen, kBlue, kWhite},
        {"embedded BITMAP", test::embeddedObject("BITMAP", test::monoBitmap()), kStdFileEditing, kWhite, kBlack, kBlack,
         kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OLEOBJECT* object = loaded(c.stream, c.protocol);
        ASSERT_TRUE(object);
        const Canvas canvas;
        // Right and bottom edges are exclusive, so pixels 10 to 29 are covered. The probes at 11
        // and 28 lie just inside, those at 9 and 30 just outside.
        const RECT bounds{10, 10, 30, 30};
        ASSERT_EQ(OleDraw(object, canvas.dc, &bounds, nullptr, canvas.dc), OLE_OK);
        EXPECT_EQ(canvas.at(11, 11), c.topLeft);
        EXPECT_EQ(canvas.at(28, 11), c.topRight);
        EXPECT_EQ(canvas.at(11, 28), c.bottomLeft);
        EXPECT_EQ(canvas.at(28, 28), c.bottomRight);
        EXPECT_EQ(canvas.at(9, 9), Canvas::kGrey) << "nothing outside the bounds";
        EXPECT_EQ(canvas.at(30, 30), Canvas::kGrey);
        // Drawn again from the bitmap made the first time, at another place.
        const RECT again{0, 0, 10, 10};
        ASSERT_EQ(OleDraw(object, canvas.dc, &again, nullptr, canvas.dc), OLE_OK);
        // This pixel lay outside the first bounds and was still grey, so its colour can come only
        // from the second draw.
        EXPECT_EQ(canvas.at(1, 1), c.topLeft);
        EXPECT_EQ(OleRelease(object), OLE_OK);
    }
}

// Loading and drawing are judged apart: these objects must load with OLE_OK, and the reason they
// cannot be shown comes back from OleDraw.
TEST_F(OleClient, PresentationsThatCannotBeDrawnLoadButDrawNothing) {
    // Built with empty picture data, then shortened by 20 bytes so that a format word is the last
    // thing in the stream. The fill then sets that word to zero, which stands for no presentation.
    Bytes noPresentation = test::embeddedObject("DIB", {});
    noPresentation.resize(noPresentation.size() - 4 - 12 - 4);  // cut back to the presentation's format word
    std::fill(noPresentation.end() - 4, noPresentation.end(), 0);
    Bytes eightBitBitmap = test::monoBitmap();
    // Byte 9 of a 16-bit BITMAP header is its bits per pixel.
    eightBitBitmap[9] = 8;
    Bytes shortDib = test::quadDib();
    // The object must still load, so the missing byte has to be noticed when the bitmap is drawn.
    shortDib.resize(shortDib.size() - 1);
    struct Case {
        const char* name;
        Bytes stream;
        OLESTATUS drawn;
    };
    const Case cases[] = {
        {"metafile", test::embeddedObject("METAFILEPICT", Bytes(40, 1)), OLE_ERROR_METAFILE},
        {"no presentation", noPresentation, OLE_ERROR_BLANK},
        {"a class of its own", test::embeddedObject("Equation Native", Bytes(8, 0)), OLE_ERROR_DRAW},
        {"8-bit device bitmap", test::embeddedObject("BITMAP", eightBitBitmap), OLE_ERROR_DRAW},
        {"DIB without its last byte", test::embeddedObject("DIB", shortDib), OLE_ERROR_DRAW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OLEOBJECT* object = loaded(c.stream, kStdFileEditing);
        ASSERT_TRUE(object);
        const Canvas canvas;
        const RECT bounds{0, 0, 40, 40};
        EXPECT_EQ(OleDraw(object, canvas.dc, &bounds, nullptr, canvas.dc), c.drawn);
        EXPECT_EQ(canvas.at(20, 20), Canvas::kGrey);
        EXPECT_EQ(OleRelease(object), OLE_OK);
    }
}

// Tries each proper prefix of a good stream, then single damaged length fields, then an unknown
// type. All must end in OLE_ERROR_STREAM.
TEST_F(OleClient, StreamsCutShortOrWithOversizeLengthsAreRefused) {
    const Bytes whole = test::embeddedObject("DIB", test::quadDib());
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        MemoryStream stream(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        // Starts as a non-null value, so the check below proves that a failed load sets the
        // caller's pointer to null.
        OLEOBJECT* object = reinterpret_cast<OLEOBJECT*>(1);
        ASSERT_EQ(load(stream, kStdFileEditing, object), OLE_ERROR_STREAM) << "cut at " << cut;
        EXPECT_EQ(object, nullptr);
    }
    // Lengths of 4 GB less a little: of a name, of the native data and of the presentation.
    constexpr std::size_t kClassLength = 8, kNativeLength = 27, kPresentationLength = 61;
    // The offsets belong to this particular stream. Another class name or other native data in the
    // builder would move the later two.
    for (const std::size_t at : {kClassLength, kNativeLength, kPresentationLength}) {
        Bytes damaged = whole;
        // Four equal bytes give 0xF0F0F0F0, about 4.04 billion, whichever way round they are read.
        std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(at), 4, 0xF0);
        MemoryStream stream(damaged);
        OLEOBJECT* object = nullptr;
        EXPECT_EQ(load(stream, kStdFileEditing, object), OLE_ERROR_STREAM) << "length at " << at;
        // A reader that passed the damaged length straight on would ask for billions of bytes
        // here. It has to read in pieces of at most 64 KB.
        EXPECT_LE(stream.largestAsk, 64u * 1024) << "a length is never asked for at once";
    }
    // An object type of no kind we know.
    Bytes unknown = whole;
    // The low byte of the type word, which follows the four-byte version.
    unknown[4] = 9;
    MemoryStream stream(unknown);
    OLEOBJECT* object = nullptr;
    EXPECT_EQ(load(stream, kStdFileEditing, object), OLE_ERROR_STREAM);
}

TEST_F(OleClient, ProtocolsServersAndTheStreamPosition) {
    OLEOBJECT* object = nullptr;
    // A new stream for each attempt, because a refused load may already have moved the position.
    MemoryStream embeddedAsStatic(test::embeddedObject("DIB", test::quadDib()));
    EXPECT_EQ(load(embeddedAsStatic, kStaticProtocol, object), OLE_ERROR_PROTOCOL);
    MemoryStream staticAsEmbedded(test::staticObject("DIB", test::quadDib()));
    EXPECT_EQ(load(staticAsEmbedded, kStdFileEditing, object), OLE_ERROR_PROTOCOL);
    MemoryStream unknownProtocol(test::embeddedObject("DIB", test::quadDib()));
    EXPECT_EQ(load(unknownProtocol, "StdExecute", object), OLE_ERROR_PROTOCOL);

    // Two objects one after the other: each load ends just past its object.
    Bytes two = test::embeddedObject("METAFILEPICT", Bytes(100, 7));
    const Bytes second = test::staticObject("DIB", test::quadDib());
    two.insert(two.end(), second.begin(), second.end());
    MemoryStream stream(two);
    OLEOBJECT* embedded = nullptr;
    OLEOBJECT* picture = nullptr;
    ASSERT_EQ(load(stream, kStdFileEditing, embedded), OLE_OK);
    // Works only if the first load stopped exactly at its object's end. One byte too few or too
    // many would put this load out of step.
    ASSERT_EQ(load(stream, kStaticProtocol, picture), OLE_OK);
    EXPECT_EQ(stream.at, two.size());

    // No server can be started: activation fails, and nothing is ever open.
    const RECT r{0, 0, 10, 10};
    EXPECT_EQ(OleActivate(embedded, 0, true, true, HWND{}, &r), OLE_ERROR_LAUNCH);
    EXPECT_EQ(OleActivate(picture, 0, true, true, HWND{}, &r), OLE_ERROR_STATIC);
    EXPECT_EQ(OleQueryOpen(embedded), OLE_ERROR_NOT_OPEN);

    // Both objects are still open. The refusal must also leave the document registered, or
    // TearDown could not revoke it.
    EXPECT_EQ(OleRevokeClientDoc(document), OLE_ERROR_NOT_EMPTY);
    EXPECT_EQ(OleRelease(embedded), OLE_OK);
    EXPECT_EQ(OleRelease(picture), OLE_OK);
    EXPECT_EQ(OleRelease(picture), OLE_ERROR_OBJECT) << "a released object is no longer known";
    // The contexts are null as well, yet the unknown object is the error that must be reported.
    EXPECT_EQ(OleDraw(picture, HDC{}, &r, nullptr, HDC{}), OLE_ERROR_OBJECT);
}

// Objects that documents and sheets of other programs hold in one piece: each loads, and its metafile
// presentation is the one thing it has to show.
TEST_F(OleClient, ObjectsOfRealFilesLoadWithTheirPresentations) {
    VISTREL_REQUIRE_SAMPLES();
    // The bytes by which an object's start is looked for. They may also turn up by chance, so a
    // hit counts only if an object loads from it.
    const Bytes header = {0x01, 0x05, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    // Holds one result per class. A later object of the same class overwrites the earlier result.
    std::map<std::string, OLESTATUS> drawnByClass;
    for (const std::string& path : test::samplesUnder({"wordproc/wordperfect-6", "sheet/quattro-pro-wb1"})) {
        std::ifstream in(path, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The search goes on one byte after each hit, not after the loaded object, so objects
        // nested inside another are found too.
        for (auto at = std::search(file.begin(), file.end(), header.begin(), header.end()); at != file.end();
             at = std::search(at + 1, file.end(), header.begin(), header.end())) {
            MemoryStream stream(Bytes(at, file.end()));
            OLEOBJECT* object = nullptr;
            if (load(stream, kStdFileEditing, object) != OLE_OK) continue;
            // The class name follows the version, the type and its own length, three words of four
            // bytes, and runs up to its null.
            const std::string className(reinterpret_cast<const char*>(&*(at + 12)));
            const Canvas canvas;
            const RECT bounds{0, 0, 40, 40};
            drawnByClass[className] = OleDraw(object, canvas.dc, &bounds, nullptr, canvas.dc);
            EXPECT_EQ(OleRelease(object), OLE_OK);
        }
    }
    // Comparing whole maps demands that both classes were found in the samples and that no third
    // one loaded.
    EXPECT_EQ(drawnByClass, (std::map<std::string, OLESTATUS>{{"WPDraw30.Drawing", OLE_ERROR_METAFILE},
                                                              {"WangImage.Document", OLE_ERROR_METAFILE}}));
}

}  // namespace
}  // namespace vistrel
