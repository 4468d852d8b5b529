// The clipboard and file writers on real chunks: a document read through a filter and the chunker, written out
// as RTF, plain text and tag markup, and the RTF read back by our own filter and by another reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engines/document/document.h"
#include "engines/document/rtf_writer.h"
#include "engines/document/tag_writer.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"

namespace vistrel::doc {
namespace {

// A document read whole through a filter, for the writers to walk.
class Written {
public:
    Written(const std::string& module, const std::string& contents, const std::string& name)
        : file_(contents, name), run_(module, file_.path()), doc_(run_.block(), 0) {
        ready_ = run_.readAll() && doc_.refresh();
    }
    bool ready() const { return ready_; }
    Document& doc() { return doc_; }
    DocPos end() { return documentEnd(doc_); }
    // The place of a text in the first chunk.
    DocPos at(const std::string& text) {
        const auto bytes = doc_.bytes(0);
        const auto all = bytes->bytes();
        const auto found = std::search(all.begin(), all.end(), text.begin(), text.end());
        return {0, static_cast<std::size_t>(found - all.begin())};
    }
    DocPos after(const std::string& text) {
        DocPos p = at(text);
        p.offset += text.size();
        return p;
    }
    const test::TempFile& file() const { return file_; }

private:
    test::TempFile file_;
    test::ChunkerRun run_;
    Document doc_;
    bool ready_ = false;
};

Written rtf(const std::string& body) {
    return Written("RF70RTF", "{\\rtf1\\ansi " + body + "}", "in.rtf");
}

Written script(const std::string& lines) {
    return Written(VISTREL_TEST_MODULE_DIR "/TS70SCRP", "VSCRIPT\nsection 0\nread\n" + lines + "eof\n", "in.txt");
}

std::size_t count(const std::string& in, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
    return n;
}

// A few words from inside a paragraph are a fragment: the document start, fonts and style sheet, "\pard " and
// the character format, the words, and no paragraph end. A stretch that ends after a hard line break ends its
// last line with one.
TEST(RtfWriter, AFragmentOfAParagraphCarriesOnlyItsCharacterFormat) {
    Written w = rtf("\\pard\\qc\\li720 one two three four five\\line six seven\\par");
    ASSERT_TRUE(w.ready());
    const std::string words = writeRtf(w.doc(), w.at("two"), w.after("four"));
    EXPECT_EQ(words.rfind("{\\rtf1 \\ansi \\deff0 \r\n{\\fonttbl\\f0", 0), 0u) << words;
    const std::size_t style = words.find("{\\stylesheet{\\s0\\f1\\fs21\\qx0 Normal;}}");
    ASSERT_NE(style, std::string::npos) << words;
    EXPECT_EQ(words.substr(style + 38), "\\pard \\plain \\f0 \\fs24 two three four}") << words;

    const std::string lines = writeRtf(w.doc(), w.at("four"), w.after("six"));
    EXPECT_NE(lines.find("\\pard \\qc \\li720 \\ri0 \\fi0 "), std::string::npos) << "the header stays: " << lines;
    EXPECT_NE(lines.find("four five\\line six\\par \r\n}"), std::string::npos) << lines;

    // A fragment of a table cell keeps its row, and the row is closed around it.
    Written cells =
        rtf("\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl aa\\cell bbbb\\cell cc\\cell\\row\\pard x\\par");
    ASSERT_TRUE(cells.ready());
    const std::string cut = writeRtf(cells.doc(), cells.after("bb"), cells.after("bbb"));
    EXPECT_NE(cut.find("\\cellx3000 \\intbl \\cell \r\n"), std::string::npos) << cut;
    EXPECT_TRUE(cut.ends_with(" b\\cell \\cell \\row \r\n}")) << cut;
}

// Every character format change restates the whole format after \plain; paragraph pieces, tab stops and
// characters are written the way RTF readers take them.
TEST(RtfWriter, WritesFormatsAndCharacters) {
    struct Case {
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {"x{\\b\\i y}z\\par", "x\\plain \\f0 \\fs24 \\b \\plain \\f0 \\fs24 \\b \\i y\\plain \\f0 \\fs24 \\i "},
        {"{\\ul\\strike u}\\par", "\\plain \\f0 \\fs24 \\ul \\strike u"},
        {"{\\scaps\\caps c}\\par", "\\scaps \\caps c"},
        {"{\\fs40 big}\\par", "\\fs40 big"},
        {"a \\{ b \\} c \\\\ d\\par", "a \\{ b \\} c \\\\ d\\par "},
        {"caf\\'e9\\par", "caf\\'e9\\par "},
        {"\\qr right\\par", "\\qr "},
        {"\\qj just\\par", "\\qj "},
        {"\\li1440\\fi-720 hanging\\par", "\\li1440 \\ri0 \\fi-720 "},
        {"\\sb120\\sa240 spaced\\par", "\\sb120 \\sa240 "},
        {"plain\\par", "\\sl000 \\sb0 \\sa0 "},
        {"\\tqr\\tldot\\tx5000\\tqc\\tx6000 a\\tab b\\par", "\\tqr\\tldot\\tx5000 \\tqc\\tx6000 "},
        {"a\\~b\\_c\\-d\\par", "a\\~b\\_c\\-d"},
        {"a\\tab b\\par", "a\\tab b"},
        {"a\\page b\\par", "a\\page "},
    };
    for (const Case& c : cases) {
        Written w = rtf(c.body);
        ASSERT_TRUE(w.ready()) << c.body;
        RtfOptions all;
        all.include = 0x7F;
        const std::string out = writeRtf(w.doc(), {}, w.end(), all);
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.body << " gave " << out;
    }
}

// Attributes that the screen does not show are written too: subscript lowered and superscript raised.
TEST(RtfWriter, SubscriptAndSuperscriptAreLoweredAndRaised) {
    Written w = script("chars H\nattr 10 1\nchars 2\nattr 10 0\nchars O mc\nattr 11 1\nchars 2\nattr 11 0\npara\n");
    ASSERT_TRUE(w.ready());
    const std::string out = writeRtf(w.doc(), {}, w.end());
    EXPECT_NE(out.find("H\\plain \\f0 \\fs20 \\dn6 2\\plain \\f0 \\fs20 O mc\\plain \\f0 \\fs20 \\up6 2"),
              std::string::npos)
        << out;
}

// The font table holds the document's faces, or the clipboard's default face alone, and in either case one
// more entry, "TmsRmn", which the style sheet names.
TEST(RtfWriter, FontTableEndsWithTheStyleSheetsFace) {
    Written w = rtf("{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}plain {\\f1 arial}\\par");
    ASSERT_TRUE(w.ready());
    const std::string faces = writeRtf(w.doc(), {}, w.end());
    EXPECT_NE(faces.find("{\\fonttbl\\f0\\froman Times New Roman;\r\n\\f1\\fswiss Arial;\r\n\\f2\\fnil TmsRmn;\r\n}"),
              std::string::npos)
        << faces;
    EXPECT_NE(faces.find("{\\stylesheet{\\s0\\f2\\fs21"), std::string::npos) << faces;
    EXPECT_NE(faces.find("\\f1 arial"), std::string::npos) << faces;

    RtfOptions noFaces;
    noFaces.include = 0x3F & ~kIncludeFace;
    noFaces.defaultFace = "Arial";
    noFaces.defaultPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
    const std::string one = writeRtf(w.doc(), {}, w.end(), noFaces);
    EXPECT_NE(one.find("{\\fonttbl\\f0\\fswiss Arial;\r\n\\f1\\fnil TmsRmn;\r\n}"), std::string::npos) << one;
    EXPECT_NE(one.find("{\\stylesheet{\\s0\\f1\\fs21"), std::string::npos) << one;
    EXPECT_EQ(one.find("\\f1 "), std::string::npos) << "no text in another face: " << one;
}

// Shading is written in hundredths of a percent, from the 0-255 of a cell.
TEST(RtfWriter, CellShadingIsAShareOfTenThousand) {
    for (const auto& [shade, expected] : {std::pair{255, "\\clshdng10000 "}, std::pair{128, "\\clshdng5019 "}}) {
        Written w = script("table\ntrow 2 x " + std::to_string(shade) + "\nendtable\npara after\n");
        ASSERT_TRUE(w.ready());
        const std::string out = writeRtf(w.doc(), {}, w.end());
        EXPECT_EQ(count(out, expected), 2u) << out;
        EXPECT_NE(out.find("\\cellx1000 \\clshdng"), std::string::npos) << out;
    }
}

// Rows that share a record share its definition; a new record brings a new one, and after the last row the
// table's definitions end.
TEST(RtfWriter, ARowDefinitionIsWrittenForEachRunOfRows) {
    Written w = script("table\ntrow 2 a\ntrow 2 b\ntrow 3 c\ntabs 2\nendtable\npara after\n");
    ASSERT_TRUE(w.ready());
    const std::string out = writeRtf(w.doc(), {}, w.end());
    EXPECT_EQ(count(out, "\\row "), 3u) << out;
    EXPECT_EQ(count(out, "\\cell "), 7u) << out;
    const std::size_t defs = count(out, "\\trowd ");
    EXPECT_GE(defs, 2u) << "the row of three cells has its own: " << out;
    EXPECT_LE(defs, 3u) << out;
    const std::size_t lastRow = out.rfind("\\row ");
    EXPECT_EQ(out.find("\\trowd ", lastRow), std::string::npos) << out;
    EXPECT_EQ(out.find("\\intbl ", lastRow), std::string::npos) << out;
}

// Plain text: cells end in a tab, rows and paragraphs in CR LF; a page break still parts the text, a hard space
// stays a space and an optional hyphen goes.
TEST(PlainTextWriter, CellsAreTabbedAndRowsAndParagraphsEndInCrLf) {
    Written w =
        rtf("\\trowd\\cellx1000\\cellx2000\\intbl aa\\cell bb\\cell\\row\\pard "
            "New\\~York co\\-op\\page next\\par");
    ASSERT_TRUE(w.ready());
    EXPECT_EQ(writePlainText(w.doc(), {}, w.end()), "aa\tbb\t\r\nNew York coop\r\nnext\r\n");
}

// A picture is left out of every format, and the writer says that it met one.
TEST(Writers, APictureIsLeftOutAndReported) {
    Written w = script("chars before\ngraphic 1440 720\npara after\n");
    ASSERT_TRUE(w.ready());
    bool rtfMet = false, textMet = false, tagMet = false;
    const std::string out = writeRtf(w.doc(), {}, w.end(), {}, &rtfMet);
    EXPECT_NE(out.find("beforeafter\\par "), std::string::npos) << out;
    EXPECT_EQ(writePlainText(w.doc(), {}, w.end(), &textMet), "beforeafter\r\n");
    writeTagMarkup(w.doc(), {}, w.end(), {}, nullptr, &tagMet);
    EXPECT_TRUE(rtfMet);
    EXPECT_TRUE(textMet);
    EXPECT_TRUE(tagMet);
    bool none = true;
    writeRtf(w.doc(), {}, w.at("after"), {}, &none);
    EXPECT_TRUE(none) << "the picture lies before the end";
    writeRtf(w.doc(), w.at("after"), w.end(), {}, &none);
    EXPECT_FALSE(none) << "the picture lies before the start";
}

// A tab and a cell end are the tab byte itself in the tag markup, not an escaped control character.
TEST(TagWriter, TabsAreWrittenAsTheTabByte) {
    Written w = rtf("a\\tab b\\par");
    ASSERT_TRUE(w.ready());
    const std::string out = writeTagMarkup(w.doc(), {}, w.end(), {});
    EXPECT_NE(out.find("a\tb<:f>"), std::string::npos) << out;
    EXPECT_EQ(out.find("<*)>"), std::string::npos) << out;
}

// What we save, another reader reads: the text of every paragraph and cell.
TEST(RtfWriter, AnotherReaderReadsTheSavedText) {
    if (std::system("command -v catdoc >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "catdoc is needed under CI";
        GTEST_SKIP() << "catdoc is not installed";
    }
    Written w =
        rtf("{\\fonttbl{\\f0\\froman Times;}}\\pard\\qc Title {\\b bold}\\par\\pard "
            "\\trowd\\cellx2000\\cellx4000\\intbl left\\cell right\\cell\\row\\pard "
            "caf\\'e9 \\{x\\}\\tab end\\par");
    ASSERT_TRUE(w.ready());
    const std::string saved = w.file().directory() + "for-catdoc.rtf";
    {
        std::ofstream out(saved, std::ios::binary);
        out << writeRtf(w.doc(), {}, w.end());
    }
    const std::string text = w.file().directory() + "catdoc.txt";
    ASSERT_EQ(std::system(("catdoc '" + saved + "' > '" + text + "'").c_str()), 0);
    std::ifstream in(text);
    const std::string read((std::istreambuf_iterator<char>(in)), {});
    for (const char* part : {"Title bold", "left", "right", "caf", "x", "end"})
        EXPECT_NE(read.find(part), std::string::npos) << part << " in " << read;
}

}  // namespace
}  // namespace vistrel::doc
