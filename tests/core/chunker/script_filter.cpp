// A filter for tests whose file is a script of stream-output calls, one command a line, so that a test can
// drive every kind of section through the real chunker from a readable recipe:
//
//     VSCRIPT [charset]            first line
//     section 0 | name Report | columns 30 | fields 0 11:8 12 | bitmap 100 100 1 4 | vheader | read
//     para Some text               characters, then a paragraph end
//     300*para Many paragraphs     a command repeated; a position taken inside resumes at the next repetition
//     bigstop 9000 y               characters, the step ending as soon as the reader keeps no more of it
//
// Declarations run in the section step up to `read`; the rest runs in read steps. The save data is the line
// and the repetition, final before every break, so that any chunk can be made again from a position.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "filters/frame/exports.h"
#include "tests/support/script_lines.h"

// Built again as a picture filter, the same script serves a picture format id.
#ifndef SCRIPT_FORMAT_ID
#define SCRIPT_FORMAT_ID 1
#endif

#ifndef SCRIPT_SAVE_PADDING
#define SCRIPT_SAVE_PADDING 1
#endif

namespace vistrel {
namespace {

using frame::Flow;
namespace script = test::script;
using test::script::number;
using test::script::split;

struct SaveData {
    long position = 0;  // the line being run
    long done = 0;      // repetitions of it already run
    char padding[SCRIPT_SAVE_PADDING] = {};
};

struct SectionNumber {
    long number = 0;
};

class ScriptFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {SCRIPT_FORMAT_ID, FormatClass::WordProcessing, "Stream-output script"}};
    static constexpr WORD kUserSaveDataSize = 100;
    using SectionData = SectionNumber;
    SectionNumber sectionData;

    OpenResult open(FormatId) {
        const std::vector<std::string> words = split(script::line(in));
        if (words.empty() || words[0] != "VSCRIPT") return OpenResult::BadFile;
        if (words.size() > 1) charSet = static_cast<CharSet>(std::atoi(words[1].c_str()));
        saved = {};
        saved.position = in.tell();
        return OpenResult::Ok;
    }

    void section() {
        sectionData.number = sections_++;
        script::runDeclarations(in, saved, [this](const std::vector<std::string>& w) { declare(w); });
    }

    void tell() {}
    void seek() { in.seek(saved.position); }

    // What follows each repetition is in place before any break it sends.
    void read() {
        const bool ended =
            script::runLines(in, saved, [this](const std::vector<std::string>& w, const std::string& command, long) {
                return run(w, command) != Flow::Stop;
            });
        if (ended) out.putBreak(BreakType::EndOfFile);
    }

private:
    // The text after the command word.
    static std::string rest(const std::string& command) {
        const auto space = command.find(' ');
        return space == std::string::npos ? std::string() : command.substr(space + 1);
    }

    void chars(const std::string& text) {
        for (const char c : text) out.putChar(static_cast<BYTE>(c));
    }

    void declare(const std::vector<std::string>& w);
    Flow run(const std::vector<std::string>& w, const std::string& command);
    Flow text(const std::vector<std::string>& w, const std::string& command, bool& known);
    Flow grid(const std::vector<std::string>& w, const std::string& command, bool& known);
    Flow picture(const std::vector<std::string>& w, const std::string& command, bool& known);

    long sections_ = 0;
    long columns_ = 0;
};

void ScriptFilter::declare(const std::vector<std::string>& w) {
    const std::string& c = w[0];
    if (c == "section") out.putSectionType(static_cast<SectionType>(number(w, 1)));
    if (c == "name" && w.size() > 1) out.putSectionName(w[1].c_str());
    if (c == "hdr" && w.size() > 2) out.putHeaderEntry(w[1].c_str(), w[2].c_str(), 1);
    if (c == "columns") {
        columns_ = number(w, 1);
        out.startCellInfo();
        for (long k = 0; k < number(w, 1); ++k) {
            ColumnInfo info{};
            std::snprintf(info.name, sizeof info.name, "C%ld", k);
            out.putColumnInfo(info);
        }
    }
    if (c == "fields") {
        out.startFieldInfo();
        for (std::size_t k = 1; k < w.size(); ++k) {
            FieldInfo info{};
            info.storage = static_cast<StorageType>(std::atoi(w[k].c_str()));
            if (const auto colon = w[k].find(':'); colon != std::string::npos)
                info.details = static_cast<WORD>(std::atoi(w[k].c_str() + colon + 1));
            out.putFieldInfo(info);
        }
    }
    if (c == "bitmap") {
        BitmapHeader h{};
        h.width = static_cast<WORD>(number(w, 1));
        h.height = static_cast<WORD>(number(w, 2));
        h.bitsPerPixel = static_cast<WORD>(number(w, 3));
        h.flags = static_cast<WORD>(number(w, 4));
        h.tileWidth = static_cast<WORD>(number(w, 5, h.width));
        h.tileLength = static_cast<WORD>(number(w, 6, 1));
        h.planes = 1;
        out.putBitmapHeader(h);
    }
    if (c == "palette") {
        out.startPalette();
        for (long k = 0; k < number(w, 1); ++k)
            out.putPaletteEntry(static_cast<BYTE>(k), static_cast<BYTE>(k * 2), static_cast<BYTE>(255 - k));
        out.endPalette();
    }
    if (c == "vheader") {
        const WORD header[10] = {20, 0, 0, 1000, 1000, 1440, 1440, 0, 0, 0};
        out.putVectorHeader(header);
    }
    if (c == "vpalette") {
        out.startPalette();
        for (long k = 0; k < number(w, 1); ++k) out.putPaletteEntry(static_cast<BYTE>(k), 0, 0);
    }
}

Flow ScriptFilter::run(const std::vector<std::string>& w, const std::string& command) {
    bool known = false;
    Flow flow = text(w, command, known);
    if (!known) flow = grid(w, command, known);
    if (!known) flow = picture(w, command, known);
    return flow;
}

Flow ScriptFilter::text(const std::vector<std::string>& w, const std::string& command, bool& known) {
    const std::string& c = w[0];
    known = true;
    if (c == "para") {
        chars(rest(command));
        return out.putBreak(BreakType::Paragraph);
    }
    if (c == "chars") chars(rest(command));
    if (c == "str") out.putString(rest(command));
    if (c == "big" || c == "bigstop") {
        const BYTE ch = w.size() > 2 ? static_cast<BYTE>(w[2][0]) : 'x';
        for (long k = 0; k < number(w, 1); ++k) {
            out.putChar(ch);
            if (c == "bigstop" && out.stepStopped()) return Flow::Stop;  // the rest would be dropped
        }
    }
    if (c == "ch") out.putChar(static_cast<WORD>(number(w, 1)));
    if (c == "x") out.putCharX(static_cast<WORD>(number(w, 1)), static_cast<WORD>(number(w, 2, 1)));
    if (c == "special") out.putSpecial(static_cast<SpecialChar>(number(w, 1)), static_cast<WORD>(number(w, 2, 1)));
    if (c == "bold") out.putAttr(CharAttr::Bold, number(w, 1) != 0);
    if (c == "italic") out.putAttr(CharAttr::Italic, number(w, 1) != 0);
    if (c == "attr") out.putAttr(static_cast<CharAttr>(number(w, 1)), number(w, 2) != 0);
    if (c == "height") out.putHeight(static_cast<WORD>(number(w, 1)));
    if (c == "font" && w.size() > 1) out.putFontByName(2, w[1].c_str());
    if (c == "align") out.putAlign(static_cast<ParaAlign>(number(w, 1)));
    if (c == "indents") out.putIndents(number(w, 1), number(w, 2), number(w, 3));
    if (c == "tabs") {
        out.startTabs();
        for (long k = 0; k < number(w, 1); ++k)
            out.putTab(TabStop{TabType::Left, 0, 0, static_cast<LONG>(720 * (k + 1))});
        out.endTabs();
    }
    if (c == "tag") out.tagBegin(static_cast<DWORD>(number(w, 1)));
    if (c == "endtag") out.tagEnd();
    if (c == "goto") out.gotoPosition(Position{1, static_cast<LONG>(number(w, 1)), 0});
    if (c == "vgoto") out.gotoPosition(Position{2, 0, static_cast<LONG>(number(w, 1))});
    if (c == "table") out.beginTable();
    if (c == "endtable") out.endTable();
    if (c == "trow") {
        const long cells = number(w, 1);
        out.putRowFormat(0, 0, 0, 0, 0, static_cast<WORD>(cells));
        const auto shading = static_cast<WORD>(number(w, 3));
        for (long k = 0; k < cells; ++k) out.putCellInfo(TableCellInfo{1000, 0, shading, {}, {}, {}, {}});
        const std::string cellText = w.size() > 2 ? w[2] : "";
        for (long k = 0; k < cells; ++k) {
            chars(cellText);
            out.putBreak(BreakType::TableCell);
        }
        return out.putBreak(BreakType::TableRow);
    }
    if (c == "graphic") {
        GraphicObject g{};
        g.width = number(w, 1);
        g.height = number(w, 2);
        out.putGraphic(g);
    }
    if (c == "sub") out.putBreak(BreakType::SubdocBegin);
    if (c == "endsub") out.putBreak(BreakType::SubdocEnd);
    if (c == "eof") {
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }
    if (c == "eos") {
        out.putBreak(BreakType::EndOfSection);
        return Flow::Stop;
    }
    if (c == "halt") return Flow::Stop;  // the step returns without a stopping break
    if (c == "bail") out.bailOut(2);
    if (c == "secno") out.putChar(static_cast<WORD>('0' + sectionData.number % 10));
    if (c == "secset") sectionData.number = number(w, 1);  // as a filter that loads the next table at a table's end
    if (c == "user") {
        char block[kUserSaveDataSize] = {};
        std::strncpy(block, rest(command).c_str(), sizeof block - 1);
        out.saveUserData(block);
    }
    if (c == "getuser") {
        char block[kUserSaveDataSize] = {};
        if (out.retrieveUserData(static_cast<WORD>(number(w, 1)), block))
            chars(std::string(block, strnlen(block, sizeof block)));
    }
    known = c == "para" || c == "chars" || c == "str" || c == "big" || c == "bigstop" || c == "ch" || c == "x" ||
            c == "special" || c == "bold" || c == "italic" || c == "height" || c == "font" || c == "align" ||
            c == "indents" || c == "tabs" || c == "tag" || c == "endtag" || c == "goto" || c == "table" ||
            c == "endtable" || c == "graphic" || c == "sub" || c == "endsub" || c == "bail" || c == "secno" ||
            c == "secset" || c == "user" || c == "getuser";
    return Flow::Continue;
}

Flow ScriptFilter::grid(const std::vector<std::string>& w, const std::string& command, bool& known) {
    const std::string& c = w[0];
    known = true;
    const std::string r = rest(command);
    const auto bytes = [&] { return std::span<const BYTE>(reinterpret_cast<const BYTE*>(r.data()), r.size()); };
    if (c == "tcell") {
        out.putTextCell(TextCellHeader{6, 0, 0}, bytes(), false);
        return out.putBreak(BreakType::Cell);
    }
    if (c == "crow") {
        // A row of text cells in the columns the reader asks for.
        WORD first = 0, last = 0;
        if (!out.columnRange(first, last)) return Flow::Continue;
        last = static_cast<WORD>(std::min<long>(last, columns_ - 1));  // a reader may answer "all there are"
        Flow flow = Flow::Continue;
        for (DWORD column = first; column <= last && flow == Flow::Continue; ++column) {
            out.putTextCell(TextCellHeader{6, 0, 0}, bytes(), false);
            flow = out.putBreak(BreakType::Cell);
        }
        return flow;
    }
    if (c == "otext") {
        // A text cell announced to go on, then ended.
        out.putTextCell(TextCellHeader{6, 0, 0}, bytes(), true);
        return out.putBreak(BreakType::Cell);
    }
    if (c == "mtext") {
        out.putTextCell(TextCellHeader{6, 0, 0}, bytes(), true);
        out.putMoreText(bytes(), true);
        out.putMoreText(bytes(), false);
        return out.putBreak(BreakType::Cell);
    }
    if (c == "dcell" || c == "ecell") {
        DataCell cell{};
        cell.storage = StorageType::Integer;
        const LONG value = static_cast<LONG>(number(w, 1));
        std::memcpy(cell.value, &value, sizeof value);
        out.putDataCell(c == "dcell" ? &cell : nullptr);
        return out.putBreak(BreakType::Cell);
    }
    if (c == "fint") {
        const LONG value = static_cast<LONG>(number(w, 1));
        out.putField(&value);
    } else if (c == "ftext") {
        out.putField(r.c_str());
    } else if (c == "fnull") {
        out.putField(nullptr);
    } else if (c == "fvar") {
        out.putVarField(bytes(), false);
    } else if (c == "rec") {
        return out.putBreak(BreakType::Record);
    } else {
        known = c == "tcell" || c == "crow" || c == "otext" || c == "mtext" || c == "dcell" || c == "ecell";
    }
    return Flow::Continue;
}

Flow ScriptFilter::picture(const std::vector<std::string>& w, const std::string& command, bool& known) {
    const std::string& c = w[0];
    known = true;
    if (c == "scan" || c == "lastscan") {
        std::vector<BYTE> line(static_cast<std::size_t>(number(w, 2, 4096)), static_cast<BYTE>(number(w, 1)));
        out.putScanLine(line.data());
        if (c == "scan") return out.putBreak(BreakType::ScanLine);
    } else if (c == "vrec") {
        std::vector<BYTE> data(static_cast<std::size_t>(number(w, 2)), static_cast<BYTE>(number(w, 1)));
        out.vectorObject(static_cast<WORD>(number(w, 1)), static_cast<WORD>(data.size()), data.data());
    } else if (c == "vgroup") {
        return out.putBreak(BreakType::VectorGroup);
    } else if (c == "afield") {
        const std::string r = rest(rest(command));
        out.putArchiveField(static_cast<ArchiveFieldId>(number(w, 1)),
                            std::span<const BYTE>(reinterpret_cast<const BYTE*>(r.data()), r.size()));
    } else if (c == "aentry") {
        return out.putBreak(BreakType::ArchiveEntry);
    } else {
        known = false;
    }
    return Flow::Continue;
}

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::ScriptFilter)
