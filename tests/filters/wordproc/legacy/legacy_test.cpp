// The Legacy and WordStar for Windows filter, through its module, on documents built from their streams: the
// page and frame records, the styles, the font names and a chain of text blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

constexpr const char* kModule = "RF67LEG";
constexpr unsigned kNone = 0xFFFF;

struct StyleRecord {
    int number = 1;
    int size = 120;  // tenths of a point
    int weight = 400;
    int lines = 0;   // underline and italic bits
    int layout = 0;  // alignment in bits 4-5
    int left = 0;
    std::vector<std::pair<int, int>> tabs;  // position, kind
};

// A page record or frame record of 92 bytes.
struct Layout {
    unsigned frameKind = 1, word18 = kNone, nextPage = 0, next = kNone, firstFrame = kNone, frames = 0;
    unsigned textKind = 0, stream = 3;
};

// One block of text with its links; prev and next default to the neighbours in the list.
struct Block {
    std::string text;
    int previous = -1, next = -1;
};

struct Document {
    char kind = 'E', version = '4';
    unsigned entrySize = 48;
    std::vector<StyleRecord> styles{StyleRecord{}};
    std::vector<Block> blocks;
    std::vector<std::string> fonts{"Courier", "Times"};
    std::vector<Layout> pages{Layout{}};  // items 1 on
    std::vector<Layout> frames;           // behind the first page record
    int preferred = 0;
};

struct Item {
    std::string content;
    unsigned text = 0, previous = 0, next = 0;
    bool present = true;
};

// A stream's index followed by its data area; every item starts with 8 bytes of its own.
ByteBuilder streamBytes(const std::vector<Item>& items) {
    ByteBuilder index, data;
    for (const Item& item : items) {
        index.u16le(0).u32le(item.present ? static_cast<std::uint32_t>(data.size()) : 0xFFFFFFFF);
        index.u16le(item.present ? static_cast<unsigned>(item.content.size()) + 8 : 0).u16le(0);
        index.u16le(item.text).u16le(item.previous).u16le(item.next);
        if (item.present) data.fill(8).text(item.content);
    }
    return index.raw(data.bytes());
}

std::string layout(const Layout& l) {
    ByteBuilder b;
    b.fill(10).u16le(l.frameKind).fill(6).u16le(l.word18).fill(8).u16le(l.nextPage).u16le(l.next);
    b.fill(2).u16le(l.firstFrame).fill(8).u16le(l.frames).fill(20).u16le(l.textKind).u16le(l.stream).u32le(0);
    b.padTo(92);
    return b.str();
}

std::string style(const StyleRecord& s) {
    ByteBuilder b;
    b.u8(static_cast<unsigned>(s.number)).padTo(24).u16le(static_cast<unsigned>(s.size)).u8(10).u8(0);
    b.u16le(static_cast<unsigned>(s.weight)).u8(static_cast<unsigned>(s.lines)).u8(0).u8(1).padTo(56);
    b.u8(static_cast<unsigned>(s.layout)).padTo(64).u16le(static_cast<unsigned>(s.left)).padTo(111);
    for (const auto& [position, kind] : s.tabs)
        b.u16le(static_cast<unsigned>(position)).u8(static_cast<unsigned>(kind)).u8(0);
    return b.padTo(231).str();
}

std::string file(const Document& d) {
    std::vector<Item> pages{{.present = false}};
    for (std::size_t i = 0; i < d.pages.size(); ++i) {
        std::string record = layout(d.pages[i]);
        record.replace(0, 2, "\x02\x00"s);  // page-setup item 2
        record.replace(6, 2, "\xff\x17"s);  // width 6144 - 1
        if (i == 0) {
            for (const Layout& f : d.frames) record += layout(f);
        }
        pages.push_back({record});
    }
    std::vector<Item> styles{{.present = false}, {.present = false}};
    styles.push_back({ByteBuilder().fill(10).u16le(1440).fill(2).u16le(1080).padTo(87).str()});
    for (const StyleRecord& s : d.styles) styles.push_back({style(s)});
    ByteBuilder table, pool;
    for (const std::string& name : d.fonts) {
        table.u16le(static_cast<unsigned>(pool.size()));
        pool.cstr(name);
    }
    const std::vector<Item> fonts{{.present = false}, {table.str()}, {pool.str()}};
    std::vector<Item> text{{.present = false}};
    const int n = static_cast<int>(d.blocks.size());
    for (int i = 0; i < n; ++i) {
        const Block& b = d.blocks[static_cast<std::size_t>(i)];
        const unsigned previous = b.previous >= 0 ? static_cast<unsigned>(b.previous) : static_cast<unsigned>(i);
        const unsigned next = b.next >= 0 ? static_cast<unsigned>(b.next)
                              : i + 1 < n ? static_cast<unsigned>(i + 2)
                                          : 0;
        text.push_back({b.text, static_cast<unsigned>(b.text.size()), previous, next});
    }
    const std::vector<std::vector<Item>> streams{pages, fonts, styles, text};
    const char* names[] = {"PAGES.!LG", "FONTS.!LG", "STYLES.!LG", "WORK0001.!LG"};
    const unsigned entrySize = d.entrySize ? d.entrySize : 48;
    ByteBuilder out;
    out.text("# "s + "V" + d.kind + " # " + d.version + ".00").padTo(13).u16le(512 - 15).u16le(d.entrySize);
    out.padTo(19).u16le(16).padTo(48).u16le(0).u32le(1).padTo(104).u16le(1).padTo(220).u8(0);
    out.padTo(225).u16le(1).padTo(231).u16le(2).padTo(271).u8(static_cast<unsigned>(d.preferred));
    out.padTo(510).u16le(4 * entrySize);
    std::size_t at = 512 + 4 * entrySize;
    std::vector<ByteBuilder> bodies;
    for (std::size_t i = 0; i < 4; ++i) {
        ByteBuilder body = streamBytes(streams[i]);
        out.cstr(names[i]).padTo(512 + i * entrySize + 26).u32le(static_cast<std::uint32_t>(at));
        out.fill(4).u32le(static_cast<std::uint32_t>(body.size() - streams[i].size() * 16));
        out.padTo(512 + i * entrySize + 40)
            .u16le(static_cast<unsigned>(streams[i].size()))
            .padTo(512 + (i + 1) * entrySize);
        at += body.size();
        bodies.push_back(body);
    }
    for (const ByteBuilder& b : bodies) out.raw(b.bytes());
    return out.str();
}

Document text(const std::string& t) {
    Document d;
    d.blocks = {{t}};
    return d;
}

// The trace without the attributes that the read step's start turns off, as it sends every one's state.
std::string leg(const Document& d, TraceOptions options = {}) {
    std::string out = trace(kModule, file(d), options);
    const std::string start = "</b></i></s></u></uu></sup></sub>";
    if (const std::size_t at = out.find(start); at != std::string::npos) out.erase(at, start.size());
    return out;
}

TEST(LegacyFilter, TextAndCodes) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"one\x10two"s, "one\ntwo"},
        {"a\x0e"
         "b\x09"
         "c\x0a"
         "d\x13\x14"s,
         "a\tb<nbhy>c<shy>d,."},
        {"\x0f\x02\x00x\x0f\x01\x00y"s, "<nbsp>x y"},
        {"\x04\x01\x00\x00"
         "bold\x04\xff\xff\x00"
         "plain"s,
         "<b>bold</b>plain"},
        {"\x03\x02\x00it\x03\x00\x00."s, "<i>it</i>."},
        {"\x06\x02\x00u\x06\x03\x00w\x06\x00\x00."s, "<u>u</u><uu>w</uu>."},
        {"\x0d\x01\x00s\x0d\x00\x00."s, "<s>s</s>."},
        // Superscript opened twice stays on after one close; a close with none open does nothing.
        {"\x05\x00\x00\x05\x00\x00x\x05\x81\x00y\x05\x81\x00z\x05\x80\x00."s, "<sup>xy</sup>z."},
        {"page\x12"
         "after"s,
         "page<page>after"},
        // Codes with arguments pass over them; groups pass over their contents, nesting the other kind.
        {"a\x15\x01\x02\x03\x04\x05"
         "b"s,
         "ab"},
        {"x\x1e\x00\x00\x00hidden\x19\x00\x00\x00\x00inner\x19\x00\x00\x00\x00more\x1e\x00\x00\x00y"s, "xy"},
        {"cut\x19\x00\x00"s, "cut"},
        // A code whose first argument byte is past the end of the text does nothing.
        {"cut\x17"s, "cut"},
        {"cut\x04"s, "cut"},
    };
    for (const auto& [t, expected] : cases) {
        EXPECT_EQ(leg(text(t)), expected) << t;
    }
}

TEST(LegacyFilter, BlocksChainInOrder) {
    Document d;
    d.blocks = {{"first "}, {""}, {"second"}, {"\x10third"}};
    EXPECT_EQ(leg(d), "first second\nthird");
}

TEST(LegacyFilter, StylesGiveHeightsAttributesAndParagraphs) {
    Document d;
    d.styles = {
        {.number = 4, .size = 140, .weight = 700, .layout = 0x30, .left = 360, .tabs = {{720, 0x12}, {1440, 0}}},
        {.number = 5, .size = 200}};
    d.preferred = 5;
    d.blocks = {{"big\x02\x03\x00\x00restored\x02\x64\x00\x00small\x10\x1c\x04\x00\x00next"s}};
    const std::string out = leg(d, {.paragraphs = true, .fonts = true});
    // The default style is the preferred one; its size holds until a size code, and a size below 5 restores it.
    EXPECT_NE(out.find("<size=40>"), std::string::npos) << out;
    EXPECT_NE(out.find("big<size=40>restored<size=20>small"), std::string::npos) << out;
    // The style code at the paragraph end sends the style's set: indented, its one tab with a kind, centred,
    // bold, its font.
    EXPECT_NE(out.find("<indents=720,0,0><tabs=2@1440/46><align=centre><b><font=#1>"), std::string::npos) << out;
    // A style of 140 tenths, taken at the very start of the text, gives height 28.
    d.blocks = {{"\x1c\x04\x00\x00styled"s}};
    const std::string first = leg(d, {.fonts = true});
    EXPECT_NE(first.find("<size=28>"), std::string::npos) << first;
    EXPECT_EQ(first.find("<size=40>"), std::string::npos) << first;
}

TEST(LegacyFilter, FontTable) {
    Document d = text("x");
    d.fonts = {"Courier", "", std::string(45, 'F'), "Times"};
    const std::string out = leg(d, {.fonts = true});
    EXPECT_NE(out.find("Courier"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(38, 'F')), std::string::npos) << out;
    EXPECT_EQ(out.find(std::string(39, 'F')), std::string::npos) << out;
}

TEST(LegacyFilter, RefusesBrokenStructure) {
    const std::string refused = leg(Document{.kind = 'E', .version = '5', .blocks = {{"x"}}});
    EXPECT_EQ(refused.find("x"), std::string::npos) << refused;
    Document zero = text("x");
    zero.entrySize = 0;
    EXPECT_EQ(leg(zero).find("x"), std::string::npos);
    Document noStyles = text("x");
    noStyles.styles.clear();
    EXPECT_EQ(leg(noStyles).find("x"), std::string::npos);
    EXPECT_EQ(leg(Document{.kind = 'V', .version = '5', .blocks = {{"wide"}}}), "wide");
}

TEST(LegacyFilter, RingsOfLinksEnd) {
    // Pages without a story whose next links lead back.
    Document pages = text("x");
    pages.pages = {{.frameKind = 0, .nextPage = 2, .next = 0}, {.frameKind = 0, .nextPage = 1, .next = 0}};
    EXPECT_EQ(leg(pages).find("x"), std::string::npos);
    // Frames whose next links loop.
    Document frames = text("x");
    frames.pages = {{.frameKind = 0, .firstFrame = 1, .frames = 3}};
    frames.frames = {{.frameKind = 0, .next = 2}, {.frameKind = 0, .next = 1}};
    EXPECT_EQ(leg(frames).find("x"), std::string::npos);
    // A story found through a frame is read.
    frames.frames = {{.frameKind = 0, .next = 2}, {.frameKind = 2, .textKind = 3}};
    EXPECT_EQ(leg(frames), "x");
    // Text blocks whose links form a ring, previous links matching.
    Document ring;
    ring.blocks = {{"a", 2, 2}, {"b", 1, 1}};
    EXPECT_EQ(leg(ring).find("ab"), std::string::npos);
}

TEST(LegacyFilter, AtMost256StoriesAreRead) {
    // 300 pages, each a story of the same text stream: the 257th search ends the document.
    Document d = text("x");
    d.pages.clear();
    for (unsigned i = 0; i < 300; ++i) d.pages.push_back({.nextPage = i + 2, .next = i + 1 < 300 ? 0 : kNone});
    const std::string out = leg(d);
    EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 256) << out.substr(0, 40);
}

TEST(LegacyFilter, LongStreamKeepsItsDataArea) {
    // 4100 index entries take more than 64 KB, which a 16-bit reckoning would wrap.
    Document d;
    for (int i = 0; i < 4100; ++i) d.blocks.push_back({std::string(1, static_cast<char>('a' + i % 26))});
    const std::string out = leg(d);
    ASSERT_EQ(out.size(), 4100u) << out.substr(0, 80);
    EXPECT_EQ(out.substr(0, 3), "abc");
    EXPECT_EQ(out.substr(4097), "pqr");
}

TEST(LegacyFilter, DeepGroupsDoNotRecurse) {
    std::string t = "x";
    for (int i = 0; i < 10000; ++i) t += i % 2 ? "\x19\x00\x00\x00\x00"s : "\x1e\x00\x00\x00"s;
    t += "y";
    Document d;
    for (std::size_t at = 0; at < t.size(); at += 4000) d.blocks.push_back({t.substr(at, 4000)});
    EXPECT_EQ(leg(d), "x");
}

}  // namespace
}  // namespace vistrel::test
