// Pictures in documents of the word processors that carry them, through the whole view: the document is
// identified, read by its filter into the chunker and painted by the document engine, which asks the view window
// for each picture; the view window runs the picture's own filter and the tests' picture engine, which paints
// every bitmap section red. A picture that cannot be had is the crossed placeholder, and the view goes on.
// Each document also passes the filter check and the chunker check.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"
#include "tests/core/viewwindow/small_pictures.h"
#include "tests/core/viewwindow/view_harness.h"
#include "tests/filters/wordproc/wordperfect/wordperfect_files.h"
#include "tests/fixtures/word/word_recipes.h"
#include "tests/fixtures/word6/word6_recipes.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "vistrel/fileid.h"
#include "vistrel/formats.h"
#include "vistrel/viewwindow.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using test::ByteBuilder;
using test::Bytes;
using test::smallPcx;
using test::smallTiff;

// The installed modules with the picture engine beside them, and the view window loaded from there.
class ModuleDir : public test::ViewModules {
public:
    ModuleDir() : ViewModules("docpics", {"QE70TPIC.DLL"}) {}
    bool ready() const { return viewerLoaded(); }
};

ModuleDir& modules() {
    static ModuleDir m;
    return m;
}

LRESULT hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TEVVWM_GRAPHICNOTIFY) GlobalFree(HGLOBAL{static_cast<WORD>(wParam)});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class View : public test::ViewHost {
public:
    View() : ViewHost("DocumentPicturesHost", hostProc, 480, 400) {}
    // Opened by identification alone, and shown.
    LRESULT open(const fs::path& path) const {
        const LRESULT result = send(TEVVWM_VIEWFILE, 0x8000, reinterpret_cast<LPARAM>(path.c_str()));
        ShowWindow(host(), SW_SHOW);
        for (int i = 0; i < 20; ++i) {
            testing::StepClock(100);
            testing::Pump();
        }
        return result;
    }
};

// Points of the display in a colour, looked at every other pixel.
int pointsIn(HWND display, COLORREF colour) {
    RECT client;
    GetClientRect(display, &client);
    int n = 0;
    for (int y = 0; y < client.bottom; y += 2)
        for (int x = 0; x < client.right; x += 2) n += testing::PixelAt(display, x, y) == colour;
    return n;
}

constexpr COLORREF kPainted = RGB(255, 0, 0);          // the picture engine's
constexpr COLORREF kPlaceholder = RGB(192, 192, 192);  // the view window's

// Pictures of our own.

// An 8 x 8 snapshot of 8 bits in one plane, stored row by row after its 18-byte header.
Bytes smallSnapshot() {
    ByteBuilder b;
    b.text("SS").u16le(8).u16le(8).u16le(8).u8(8).u8(1).fill(8);
    for (int k = 0; k < 64; ++k) b.u8(static_cast<unsigned>(k));
    return b.bytes();
}

// A WordPerfect graphic of 8 x 8 pixels in one bit, its rows stored: the file header, a drawing start, the bitmap.
Bytes smallWpg() {
    ByteBuilder b;
    b.u8(0xFF).text("WPC").u32le(16).u8(1).u8(0x16).u8(2).u8(0).u16le(0).u16le(0);
    const Bytes start = ByteBuilder().u16le(1200).u16le(1200).u8(0).u16le(0).u16le(0).u16le(96).u16le(96).bytes();
    b.u8(4).u8(1).u8(0).u8(static_cast<unsigned>(start.size())).raw(start);
    b.u8(4).u8(14).u8(0).u8(6 + 8).u16le(8).u16le(8).u8(1).u8(0).fill(8, 0x5A);
    return b.u8(0x10).u8(2).u8(0).u8(0).bytes();
}

// Documents.

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Word 6: a paragraph whose one character is a picture; its header, at the recipe's extra position, links the
// file named (mapping mode 98) or holds the bytes given (mapping mode 8) behind a header of 68 bytes.
Bytes word6Picture(const std::string& linked, const Bytes& embedded = {}, unsigned declaredLength = 0) {
    namespace w6 = test::word6;
    w6::Word6Recipe r;
    r.pieces = {{"\x01\r"}};
    const Bytes location{
        68, 4, static_cast<std::uint8_t>(w6::kExtraPosition & 0xFF), static_cast<std::uint8_t>(w6::kExtraPosition >> 8),
        0,  0};
    r.chars = {{1, location + Bytes{117, 1}}, {2, {}}};
    r.paras = {{2, {}}};
    ByteBuilder header;
    if (!linked.empty()) {
        header.u32le(static_cast<std::uint32_t>(9 + linked.size())).u16le(8).u16le(98);
        header.u8(static_cast<unsigned>(linked.size())).text(linked);
    } else {
        const unsigned length = declaredLength ? declaredLength : static_cast<unsigned>(68 + embedded.size());
        header.u32le(length).u16le(68).u16le(8).padTo(28).u16le(1440).u16le(1440).u16le(1000).u16le(1000);
        header.padTo(68).raw(embedded);
    }
    r.extra = header.bytes();
    r.compound = false;  // the stream alone, which its first words name
    Bytes file = w6::word6File(r);
    const Bytes magic{0xDC, 0xA5, 0x65, 0x00};
    std::copy(magic.begin(), magic.end(), file.begin());
    return file;
}

// Word for Windows 2: a picture character whose header follows the main text and links a file (mapping mode 98),
// or names bytes that run past the end of the file.
Bytes winWordPicture(const std::string& linked, unsigned pastTheEnd = 0) {
    namespace w = test::word;
    const std::string text = "\x01\r\n";
    ByteBuilder header;
    header.u32le(pastTheEnd ? pastTheEnd : 64).u16le(46).u16le(linked.empty() ? 8 : 98).padTo(28);
    header.u16le(1440).u16le(1440).u16le(1000).u16le(1000).padTo(46);
    if (!linked.empty()) header.u8(static_cast<unsigned>(linked.size())).text(linked);
    header.padTo(64);
    w::WordRecipe r;
    r.pieces = {{text + header.str()}};
    r.mainTextLength = static_cast<unsigned>(text.size());
    const unsigned position = 512 + r.mainTextLength;  // where the recipe stores the text
    ByteBuilder picture;
    picture.u8(0).u8(0x02).padTo(14).u16le(position).u8(0);
    r.chars = {{1, picture.bytes()}, {r.mainTextLength, {}}};
    return w::winWordFile(r);
}

// WordPerfect 6: a graphics box whose content packet names a picture file.
Bytes wp6Box(const std::string& linked) {
    test::Wp6File f;
    Bytes name;
    for (const char c : linked) name.insert(name.end(), {static_cast<std::uint8_t>(c), 0});
    const unsigned content = f.packet(0x40, name + Bytes{0, 0});
    const unsigned style = f.packet(0x41, Bytes(8, 0));
    f.text("See").byte(0x80).function(0xDF, 0, {}, {content, style}).byte(0x80).text("here").hardReturn();
    return f.build();
}

// WordPerfect 6: a graphics box whose content packet holds a picture packet with the bytes given.
Bytes wp6StoredBox(const Bytes& picture) {
    test::Wp6File f;
    const unsigned data = f.packet(0x6F, picture);
    ByteBuilder children;
    children.u16le(1).u16le(data).u16le(1);
    for (const char c : std::string("WPG2")) children.u16le(static_cast<unsigned>(c));
    const unsigned content = f.packet(0x40, children.bytes(), 0x01);
    const unsigned style = f.packet(0x41, Bytes(8, 0));
    f.text("See").byte(0x80).function(0xDF, 0, {}, {content, style}).byte(0x80).text("here").hardReturn();
    return f.build();
}

// WordPerfect 5.1: a figure box of one by one inch that names a picture file (content 2), or picture 0 of the
// graphics index, which stores the bytes given and declares the length given (0: theirs).
Bytes wp5Box(const std::string& linked, const Bytes& stored = {}, unsigned declaredLength = 0) {
    test::Wp5File f;
    if (linked.empty()) {
        ByteBuilder index;
        index.u16le(1).u32le(declaredLength ? declaredLength : static_cast<unsigned>(stored.size())).raw(stored);
        f.packet(8, index.bytes(), 2);
    }
    ByteBuilder box;
    box.u16le(0).u16le(1).u8(0).u8(0).u16le(1200).u16le(1200).u16le(0).u16le(0).u8(linked.empty() ? 1 : 2);
    box.text(linked).padTo(28).u16le(0).fill(4);
    f.text("See ").function(0xDA, 0, box.bytes()).text(" here").hardReturn();
    Bytes file = f.build();
    file[14] = file[15] = 0;  // as a 5.1 writer leaves the prefix's last word
    return file;
}

// Ami Pro: a picture frame anchored in the text, whose entry in the embedded-object index names where its bytes
// lie in the file: a picture file's bytes ("pcx") or an object with a snapshot ("ole", the second pair).
std::string amiLines(std::initializer_list<std::string> items) {
    std::string out;
    for (const std::string& item : items) out += "\t\t" + item + "\r\n";
    return out;
}

Bytes amiProPicture(const std::string& extension, const Bytes& picture, long lengthChange = 0) {
    const std::string style = "[tag]\r\n\tBody Text\r\n\t2\r\n\t[fnt]\r\n" + amiLines({"Arial", "240", "0", "49152"}) +
                              "\t[algn]\r\n" + amiLines({"1", "1", "0", "0", "0"}) + "\t[spc]\r\n" +
                              amiLines({"33", "288", "1", "0", "0"}) + "\t[nfmt]\r\n" +
                              amiLines({"280", "1", "2", ".", ",", "$"}) + "\tBody Text\r\n\t0\r\n";
    std::string layout = "[lay]\r\n\tStandard\r\n\t516\r\n\t[rght]\r\n";
    for (int i = 0; i < 14; ++i) layout += "\t\t1\r\n";
    layout += amiLines({"1", "1440", "10800", "0"}) + "[elay]\r\n";
    const std::string frame = "[frm]\r\n" + amiLines({"0", "1", "100", "200", "1540", "1640", "0", "0", "3 0 0", "0",
                                                      "0", "7", "2", "0", "1 1"});
    const std::string image =
        "[isd]\r\n" + amiLines({"x", "x", "x", "0", "0", "0", "0", "1440", "1440", "0", "0", "0", "x", "0", "0"});
    std::string file = "[ver]\r\n\t4\r\n" + style + layout + frame + image + "[edoc]\r\nsee <:A2> here\r\n\r\n>\r\n";
    const std::size_t at = file.size();
    file.append(picture.begin(), picture.end());
    const long length = static_cast<long>(picture.size()) + lengthChange;
    char entry[96];
    if (extension == "ole") {  // an object of four bytes, then its snapshot
        std::snprintf(entry, sizeof entry, "7,obj.ole %zu 4 %zu %ld", at, at + 4, length - 4);
    } else {
        std::snprintf(entry, sizeof entry, "7,pic.%s %zu %ld 0 0", extension.c_str(), at, length);
    }
    const std::size_t index = file.size();
    file += "[Embedded]\r\n" + std::string(entry) + "\r\n";
    char pointer[16];
    std::snprintf(pointer, sizeof pointer, "%08zu\r\n", index);
    file += pointer;
    return Bytes(file.begin(), file.end());
}

class DocumentPictures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(modules().ready()) << ::dlerror(); }
};

struct Case {
    const char* name;
    FormatId format;  // as identification gives it
    const char* module;
    Bytes document;
    COLORREF shown;  // painted, or the placeholder
};

// Each document is opened by identification, its picture drawn while the document is painted, and the view
// keeps its status; the pictures linked by name are files beside the document.
TEST_F(DocumentPictures, PicturesInDocumentsReachThePicturePathOfTheView) {
    modules().file("PICTURE.PCX", smallPcx());
    modules().file("PICTURE.TIF", smallTiff());
    const Bytes snapshot = Bytes{'O', 'L', 'E', '1'} + smallSnapshot();
    const Bytes wpg = smallWpg();
    const Bytes wpgCut(wpg.begin(), wpg.begin() + 20), wpgRecords(wpg.begin() + 16, wpg.end());
    const Case cases[] = {
        {"word6-linked-pcx.doc", FormatId::WordForWindows60, "RF70W6", word6Picture("C:\\ART\\PICTURE.PCX"), kPainted},
        {"word6-linked-tif.doc", FormatId::WordForWindows60, "RF70W6", word6Picture("PICTURE.TIF"), kPainted},
        // An embedded picture of Word 6 is a metafile: a PCX's bytes there are no picture.
        {"word6-embedded.doc", FormatId::WordForWindows60, "RF70W6", word6Picture("", smallPcx()), kPlaceholder},
        {"word6-past-end.doc", FormatId::WordForWindows60, "RF70W6", word6Picture("", smallPcx(), 0x7FFFFFFF),
         kPlaceholder},
        {"word6-missing.doc", FormatId::WordForWindows60, "RF70W6", word6Picture("NOWHERE.PCX"), kPlaceholder},
        {"winword-linked-tif.doc", FormatId::WordForWindows20, "RF70WIND", winWordPicture("PICTURE.TIF"), kPainted},
        {"winword-past-end.doc", FormatId::WordForWindows20, "RF70WIND", winWordPicture("", 0x00FFFFFF), kPlaceholder},
        {"wp6-linked-pcx.wpd", FormatId::WordPerfect60, "RF70WP6", wp6Box("PICTURE.PCX"), kPainted},
        {"wp6-linked-tif.wpd", FormatId::WordPerfect60, "RF70WP6", wp6Box("D:\\PICTURE.TIF"), kPainted},
        {"wp6-stored.wpd", FormatId::WordPerfect60, "RF70WP6", wp6StoredBox(wpg), kPainted},
        {"wp6-stored-damaged.wpd", FormatId::WordPerfect60, "RF70WP6", wp6StoredBox(wpgCut), kPlaceholder},
        {"wp5-linked-pcx.wp", FormatId::WordPerfect5152, "RF70WP5", wp5Box("PICTURE.PCX"), kPainted},
        // Stored pictures are the graphic's records without its file header.
        {"wp5-stored.wp", FormatId::WordPerfect5152, "RF70WP5", wp5Box("", wpgRecords), kPainted},
        {"wp5-past-end.wp", FormatId::WordPerfect5152, "RF70WP5", wp5Box("", wpg, 0x10000), kPlaceholder},
        {"amipro-pcx.sam", FormatId::AmiPro, "RF70AMI", amiProPicture("pcx", smallPcx()), kPainted},
        {"amipro-snapshot.sam", FormatId::AmiPro, "RF70AMI", amiProPicture("ole", snapshot), kPainted},
        {"amipro-past-end.sam", FormatId::AmiPro, "RF70AMI", amiProPicture("pcx", smallPcx(), 100000), kPlaceholder},
        {"amipro-empty.sam", FormatId::AmiPro, "RF70AMI",
         amiProPicture("pcx", smallPcx(), -static_cast<long>(smallPcx().size())), kPlaceholder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = modules().file(c.name, c.document);
        std::uint16_t identified = 0;
        FIIDFILE(path.c_str(), &identified);
        EXPECT_EQ(identified, static_cast<std::uint16_t>(c.format));
        const View view;
        ASSERT_EQ(view.open(path), TEVVW_OPEN_OK);
        EXPECT_EQ(view.status(), (std::pair<unsigned, unsigned>{4000, 0}));
        const HWND display = view.display();
        ASSERT_TRUE(IsWindow(display));
        InvalidateRect(display, nullptr, 1);
        UpdateWindow(display);
        testing::Pump();
        EXPECT_GT(pointsIn(display, c.shown), 20);
        if (c.shown == kPlaceholder) {
            EXPECT_EQ(pointsIn(display, kPainted), 0);
        }
        EXPECT_EQ(view.status().second, 0u) << "a picture's failure does not end the view";
        test::FilterCheckLimits limits;
        limits.formatId = static_cast<WORD>(c.format);
        for (const std::string& fault : test::checkFilter(c.module, path.string(), limits)) ADD_FAILURE() << fault;
        for (const std::string& fault : test::checkChunker(c.module, path.string(), limits.formatId))
            ADD_FAILURE() << fault;
    }
}

}  // namespace
}  // namespace vistrel
