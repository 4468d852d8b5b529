// The MultiMate note filter, through its module, on note files made from their directory and notes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/fileid/recognisers.h"
#include "tests/core/fileid/ask.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Each character with its attribute byte: 3 is plain, 1 underlined.
std::string pairs(std::string_view text, char attribute = 3) {
    std::string stored;
    for (const char c : text) stored += {c, attribute};
    return stored;
}

// The common format line: spacing "1" at cell 1, tabs at cells 9 and 19, the line ending at cell 59.
const std::string kCommonLine = pairs(
    "\xb3"
    "1" +
    std::string(7, '-') + "\xaf" + std::string(9, '-') + "\xaf" + std::string(39, '-') + "\xae");

struct NoteEntry {
    unsigned number;
    std::string text;     // as stored, in pairs
    std::size_t gap = 0;  // bytes of nothing before its data
};

// A note file of capacity 130: the directory, then the common format line and the notes in the data area.
Bytes noteFile(const std::vector<NoteEntry>& notes, unsigned capacity = 130, bool common = true) {
    const std::size_t base = 4 + 14 * capacity;
    ByteBuilder data;
    data.text(kCommonLine);
    ByteBuilder directory;
    directory.u16le(capacity).u16le(static_cast<unsigned>(notes.size()) + 1);
    const auto entry = [&](unsigned type, unsigned number, std::size_t offset, std::size_t length) {
        directory.u16le(type).u16le(number).fill(4).u16le(offset & 0xFFFF).u16le((offset >> 16) & 0xFF);
        directory.u16le(static_cast<unsigned>(length));
    };
    if (common) entry(99, 456, 0, kCommonLine.size());
    for (const NoteEntry& note : notes) {
        data.fill(note.gap, ' ');
        entry(1, note.number, data.size(), note.text.size());
        data.text(note.text);
    }
    directory.padTo(base);
    return directory.raw(data.bytes()).bytes();
}

std::string notes(const Bytes& file, TraceOptions options = {}) {
    return trace("RF67MMFN", file, options);
}

// Every recorded note number is shown, in number order, whatever the directory's entry count.
TEST(MultiMateNoteFilter, NotesInNumberOrder) {
    EXPECT_EQ(notes(noteFile({{9, pairs("nine")}, {2, pairs("two")}, {5, pairs("five")}})), "two\nfive\nnine");
    EXPECT_EQ(notes(noteFile({})), "");
}

// Attributes come from codes and from the attribute bytes; a note's attributes end with it.
TEST(MultiMateNoteFilter, AttributesEndWithTheirNote) {
    const std::string first = pairs(
                                  "a\xb2"
                                  "b") +
                              pairs("u", 1) +
                              pairs(
                                  "\x9e"
                                  "3big");
    EXPECT_EQ(notes(noteFile({{1, first}, {2, pairs("plain")}}), {.fonts = true}),
              "<size=24><font=#0>a<b>b<u>u</u><font=#3><size=28>big</b><size=24>\nplain");
}

// A note's data may lie anywhere in the data area, also beyond 32 KB.
TEST(MultiMateNoteFilter, NoteBeyond32KilobytesIsReadFromItsPlace) {
    EXPECT_EQ(notes(noteFile({{1, pairs("near")}, {2, pairs("far"), 40000}})), "near\nfar");
}

// A format line in a note gives its tabs and right margin; the next note goes back to the common ones, and
// keeps the spacing.
TEST(MultiMateNoteFilter, FormatLinesInNotes) {
    const std::string own = pairs(
        "\xb3"
        "2" +
        std::string(3, '-') + "\xaf" + std::string(5, '-') + "\xae");
    const std::string text = notes(noteFile({{1, own + pairs("x\xafy")}, {2, pairs("z\xafw")}}), {.paragraphs = true});
    EXPECT_NE(text.find("<margins=0,1584><indents=0,0,0><spacing=2,480,0,0><tabs=1@720>x\ty"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<margins=0,8496><indents=0,0,0><spacing=2,480,0,0><tabs=1@1296 1@2736>z\tw"),
              std::string::npos)
        << text;
}

TEST(MultiMateNoteFilter, RefusesWhatIsNoNoteFile) {
    EXPECT_EQ(notes(noteFile({{1, pairs("x")}}, 100)).rfind("<refused", 0), 0u);
    EXPECT_EQ(notes(noteFile({{1, pairs("x")}}, 130, false)).rfind("<refused", 0), 0u);
}

Bytes sampler() {
    const std::string memo = pairs(
                                 "Call \xb2"
                                 "Ann\xb2 at\xfe"
                                 "10.30\xae"
                                 "Bring ") +
                             pairs("notes", 1);
    const std::string list = pairs(
                                 "\x1a"
                                 "Item one\xae"
                                 "\x13"
                                 "marked\x13\xae") +
                             pairs("\x05\x0a", 0x23);
    return noteFile({{3, list},
                     {1, memo},
                     {7, pairs("Last \x18"
                               "1\x19 note.")}});
}

TEST(MultiMateNoteFilter, FixtureIsItsRecipeAndIdentified) {
    const std::string path = std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/RF67MMFN/notes.mmn";
    const Bytes recipe = sampler();
    if (std::getenv("VISTREL_WRITE_FIXTURES")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(recipe.data()), static_cast<std::streamsize>(recipe.size()));
    }
    EXPECT_EQ(readFile(path), recipe) << path << " differs from its recipe";
    EXPECT_EQ(ask(fileid::multiMateNote, recipe), FormatId::MultiMateNote);
    const std::string text = traceFile("RF67MMFN", path);
    EXPECT_NE(text.find("Call <b>Ann</b> at\t10.30\nBring <u>notes</u>"), std::string::npos) << text;
}

}  // namespace
}  // namespace vistrel::test
