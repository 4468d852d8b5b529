// The report of an executable, part by part and line by line, built from its DOS header and, for a
// segmented (NE) executable, its new header and the tables that it points at.
//
// A part's lines depend only on the file, so the filter builds a part when it first needs it and writes its
// lines from the one its save data names.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "filters/frame/input.h"
#include "filters/frame/record.h"

namespace vistrel::exe {

enum class Part : WORD {
    Finished = 0,
    DosHeader = 1,
    General = 2,
    Segments = 3,
    ResidentNames = 4,
    NonresidentNames = 5,
    ImportedNames = 6,
};

// The part after this one: a segmented executable reports 2 to 6 and then its DOS header.
Part nextPart(Part part);

struct Line {
    enum class Kind {
        Title,     // bold and underlined, then a hard line break
        Headings,  // column headings, each after a tab, double-underlined
        Labelled,  // tab, the label in italics, tab, the value
        More,      // a further line of an item: two tabs and the value
        Cells,     // each cell after a tab
        Empty,
    };
    Kind kind;
    std::string label;               // the title or the label
    std::vector<std::string> cells;  // headings or cells
    std::string value;
};

using Fields = frame::Record<frame::ByteOrder::Little>;

struct Headers {
    std::array<BYTE, 64> dos{};
    std::array<BYTE, 64> ne{};
    bool segmented = false;  // an "NE" header was found
    long neOffset = 0;

    WORD dosWord(unsigned index) const { return Fields(dos).u16(2 * index); }
    BYTE neByte(unsigned at) const { return ne[at]; }
    WORD neWord(unsigned at) const { return Fields(ne).u16(at); }
    DWORD neDword(unsigned at) const { return Fields(ne).u32(at); }
    // Windows is the target when bit 1 of the target-system byte is set.
    bool windows() const { return (ne[0x36] & 0x02) != 0; }
};

// The lines of a part; a table that cannot be read whole throws frame::FileDamaged.
std::vector<Line> partLines(Part part, const Headers& headers, frame::Input& in);

// A number in base 10 or 16 (lower-case), padded with zeros on the left to `digits`.
std::string number(std::uint64_t value, unsigned base, unsigned digits = 1);

}  // namespace vistrel::exe
