// A filter for the grid engines' tests whose file is a script of cell and field output, one command a line, so
// that a test builds a sheet or a table from a readable recipe and reads it through the real chunker:
//
//     VSCRIPT GRID                 first line
//     cells | fields               the section's type; `cells 30 12` declares 30 columns 12 characters wide
//     column 12 Name               one column (or, in a field section, `field STORAGE WIDTH NAME [LENGTH ALIGN]`)
//     datebase 2415020 1           the section's day 0 and date flags
//     read                         the declarations end here
//     200*rows 0 30                rows 0-199, each with texts "R<row>C<col>" in its first 30 columns
//     text 1 4 Hello\x00world      one text cell: alignment, attributes, characters (\xHH for any byte)
//     num 4 0 0 2 1 0 12.5         one data cell: storage, display, flags, details, alignment, attributes, value
//     empty                        one empty cell
//     2000*records 0               records 0-1999, each field holding a value made from its record and field
//     fint 5 | ftext Abc | fvar Abc | fnull | rec      one field value; the end of a record
//     eof
//
// The save data is the line and the repetition, final before every break, so that any chunk can be made again.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "filters/frame/exports.h"
#include "tests/support/script_lines.h"

// Built again for the view window's test, the script serves a database format id that no filter reads.
#ifndef GRID_SCRIPT_FORMAT_ID
#define GRID_SCRIPT_FORMAT_ID 1
#endif

namespace vistrel {
namespace {

using frame::Flow;
namespace script = test::script;
using test::script::number;
using test::script::split;

struct SaveData {
    long position = 0;
    long done = 0;
};

class GridScript : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {{GRID_SCRIPT_FORMAT_ID, FormatClass::Spreadsheet, "Grid script"}};

    OpenResult open(FormatId) {
        const std::vector<std::string> words = split(script::line(in));
        if (words.size() < 2 || words[0] != "VSCRIPT" || words[1] != "GRID") return OpenResult::BadFile;
        charSet = CharSet::Ansi;
        saved = {};
        saved.position = in.tell();
        return OpenResult::Ok;
    }

    void section() {
        script::runDeclarations(in, saved, [this](const std::vector<std::string>& w) { declare(w); });
    }

    void tell() {}
    void seek() { in.seek(saved.position); }

    void read() {
        const bool ended =
            script::runLines(in, saved, [this](const std::vector<std::string>& w, const std::string& command, long k) {
                return run(w, command, k) != Flow::Stop;
            });
        if (ended) out.putBreak(BreakType::EndOfFile);
    }

private:
    // The words from the k-th on, as written, with \xHH turned into its byte.
    static std::string tail(const std::string& command, std::size_t k) {
        std::size_t at = 0;
        for (std::size_t n = 0; n < k && at != std::string::npos; ++n) {
            at = command.find_first_not_of(' ', at);
            at = command.find(' ', at);
            if (at != std::string::npos) ++at;
        }
        return script::unescaped(at == std::string::npos ? std::string() : command.substr(at));
    }

    static std::span<const BYTE> bytesOf(const std::string& s) {
        return std::span<const BYTE>(reinterpret_cast<const BYTE*>(s.data()), s.size());
    }

    void declare(const std::vector<std::string>& w);
    Flow run(const std::vector<std::string>& w, const std::string& command, long repetition);
    Flow rows(long row, long full);
    Flow record(long record);

    std::vector<FieldInfo> fields_;
};

void GridScript::declare(const std::vector<std::string>& w) {
    const std::string& c = w[0];
    if (c == "cells") {
        out.putSectionType(SectionType::Cells);
        out.startCellInfo();
        for (long k = 0; k < number(w, 1); ++k) {
            ColumnInfo info{};
            info.width = static_cast<DWORD>(number(w, 2, 10));
            std::snprintf(info.name, sizeof info.name, "%c%ld", 'A' + static_cast<int>(k % 26), k / 26);
            out.putColumnInfo(info);
        }
    } else if (c == "fields") {
        out.putSectionType(SectionType::Fields);
        out.startFieldInfo();
    } else if (c == "column") {
        ColumnInfo info{};
        info.width = static_cast<DWORD>(number(w, 1));
        if (w.size() > 2) std::snprintf(info.name, sizeof info.name, "%s", w[2].c_str());
        out.putColumnInfo(info);
    } else if (c == "field") {
        FieldInfo info{};
        info.storage = static_cast<StorageType>(number(w, 1));
        info.width = static_cast<DWORD>(number(w, 2));
        if (w.size() > 3) std::snprintf(info.name, sizeof info.name, "%s", w[3].c_str());
        info.details = static_cast<WORD>(number(w, 4, static_cast<long>(info.width)));
        info.alignment = static_cast<WORD>(number(w, 5));
        info.displayType = static_cast<WORD>(number(w, 6));
        info.displayFlags = static_cast<WORD>(number(w, 7));
        fields_.push_back(info);
        out.putFieldInfo(info);
    } else if (c == "datebase") {
        out.setDateBase(static_cast<DWORD>(number(w, 1)), static_cast<WORD>(number(w, 2)));
    }
}

// A row of text cells in the columns the reader asks for: texts in the first `full` columns, the rest empty.
Flow GridScript::rows(long row, long full) {
    WORD first = 0, last = 0;
    if (!out.columnRange(first, last)) return Flow::Continue;
    Flow flow = Flow::Continue;
    for (DWORD column = first; column <= last && flow == Flow::Continue; ++column) {
        if (static_cast<long>(column) < full) {
            const std::string text = "R" + std::to_string(row) + "C" + std::to_string(column);
            out.putTextCell(TextCellHeader{6, 0, 0}, bytesOf(text), false);
        } else {
            out.putDataCell(nullptr);
        }
        flow = out.putBreak(BreakType::Cell);
    }
    return flow;
}

// A record whose values are made from its number and each field's index.
Flow GridScript::record(long record) {
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        const std::string text = "N" + std::to_string(record) + "F" + std::to_string(f);
        switch (fields_[f].storage) {
            case StorageType::FixedText: {
                std::string fixed = text;
                fixed.resize(fields_[f].details, '\0');
                out.putField(fixed.data());
                break;
            }
            case StorageType::CountedText:
                out.putVarField(bytesOf(text), false);
                break;
            case StorageType::Double: {
                const double v = static_cast<double>(record) + static_cast<double>(f) / 10;
                out.putField(&v);
                break;
            }
            default: {
                const LONG v = static_cast<LONG>(record * 10 + static_cast<long>(f));
                out.putField(&v);
                break;
            }
        }
    }
    return out.putBreak(BreakType::Record);
}

Flow GridScript::run(const std::vector<std::string>& w, const std::string& command, long k) {
    const std::string& c = w[0];
    if (c == "rows") return rows(number(w, 1) + k, number(w, 2));
    if (c == "records") return record(number(w, 1) + k);
    if (c == "text") {
        const TextCellHeader header{6, static_cast<WORD>(number(w, 1)), static_cast<WORD>(number(w, 2))};
        out.putTextCell(header, bytesOf(tail(command, 3)), false);
        return out.putBreak(BreakType::Cell);
    }
    if (c == "num") {
        DataCell cell{};
        cell.storage = static_cast<StorageType>(number(w, 1));
        cell.displayType = static_cast<WORD>(number(w, 2));
        cell.displayFlags = static_cast<WORD>(number(w, 3));
        cell.details = static_cast<WORD>(number(w, 4));
        cell.alignment = static_cast<WORD>(number(w, 5));
        cell.attributes = static_cast<WORD>(number(w, 6));
        const std::string value = w.size() > 7 ? w[7] : "0";
        if (cell.storage == StorageType::Double) {
            const double v = std::strtod(value.c_str(), nullptr);
            std::memcpy(cell.value, &v, sizeof v);
        } else {
            const LONG v = static_cast<LONG>(std::strtol(value.c_str(), nullptr, 0));
            std::memcpy(cell.value, &v, sizeof v);
        }
        out.putDataCell(&cell);
        return out.putBreak(BreakType::Cell);
    }
    if (c == "empty") {
        out.putDataCell(nullptr);
        return out.putBreak(BreakType::Cell);
    }
    if (c == "fint") {
        const LONG v = static_cast<LONG>(number(w, 1));
        out.putField(&v);
    } else if (c == "ftext") {
        std::string text = tail(command, 1);
        text.resize(1024, '\0');
        out.putField(text.data());
    } else if (c == "fvar") {
        out.putVarField(bytesOf(tail(command, 1)), false);
    } else if (c == "fnull") {
        out.putField(nullptr);
    } else if (c == "rec") {
        return out.putBreak(BreakType::Record);
    } else if (c == "eof") {
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }
    return Flow::Continue;
}

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::GridScript)
