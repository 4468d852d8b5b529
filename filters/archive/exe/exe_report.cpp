// Building the report's parts. Offsets in the new header are relative to it, except the nonresident-name
// table's, which is a file offset; every table is read through the bounded reader and a table that ends
// before its terminator is damage.
#include "filters/archive/exe/exe_report.h"

#include <utility>

#include "filters/frame/filter.h"

namespace vistrel::exe {
namespace {

using Kind = Line::Kind;

// Four is the least width, not a limit: 0x10000 would come out as 10000.
std::string hex4(std::uint64_t v) {
    return number(v, 16, 4);
}
std::string hex8(std::uint64_t v) {
    return number(v, 16, 8);
}

Line labelled(std::string label, std::string value) {
    return {Kind::Labelled, std::move(label), {}, std::move(value)};
}
Line more(std::string value) {
    return {Kind::More, {}, {}, std::move(value)};
}
Line title(std::string text) {
    return {Kind::Title, std::move(text), {}, {}};
}

// An item of several lines: the first labelled, the others below it.
void item(std::vector<Line>& lines, const std::string& label, const std::vector<std::string>& values) {
    // With no values there is no line at all, not even the label. Flags of 0x0004 alone give an
    // empty list from flagLines, so the Flags item then disappears.
    for (std::size_t k = 0; k < values.size(); ++k)
        lines.push_back(k == 0 ? labelled(label, values[k]) : more(values[k]));
}

// A name of a name table: a length byte and the characters.
std::string nameAt(frame::Input& in, long offset) {
    // Moves the input to the end of the name; a caller that walks a table must seek again before
    // its next read.
    in.seek(offset);
    std::string name(in.u8(), '\0');
    in.read(std::span(reinterpret_cast<BYTE*>(name.data()), name.size()));
    return name;
}

struct NameEntry {
    std::string name;
    WORD ordinal;
};

// The entries of a resident or nonresident name table, up to its terminating length byte 0.
std::vector<NameEntry> nameTable(frame::Input& in, long offset) {
    std::vector<NameEntry> entries;
    in.seek(offset);
    for (;;) {
        const BYTE length = in.u8();
        // The terminator carries no ordinal, so the loop leaves before reading one. Without a
        // terminator, only running out of input ends the loop.
        if (length == 0) return entries;
        std::string name(length, '\0');
        in.read(std::span(reinterpret_cast<BYTE*>(name.data()), name.size()));
        // The ordinal follows the characters directly, so it is read only after them. An entry
        // with a 5-character name takes 1 + 5 + 2 = 8 bytes.
        entries.push_back({std::move(name), in.u16le()});
    }
}

// The first name of a table, or nothing when the table is empty or cannot be read.
std::string firstName(frame::Input& in, long offset) {
    // Exhaustion is caught here rather than in partLines, so an unreadable name leaves one value
    // blank and the rest of the general part is still shown.
    try {
        in.seek(offset);
        return in.u8() == 0 ? std::string() : nameAt(in, offset);
    } catch (const frame::InputExhausted&) {
        return {};
    }
}

// Indexes count words, so the byte offset in the header is twice the index. Everything comes from
// the header already loaded, without reading the file.
std::vector<Line> dosLines(const Headers& h) {
    const auto w = [&](unsigned index) { return h.dosWord(index); };
    std::vector<Line> lines = {title("DOS .EXE Header Information")};
    lines.push_back(labelled("Signature:", hex4(w(0))));
    // Zero means that the last page is full, so it is shown as 0200, the 512 bytes of a whole
    // page.
    lines.push_back(labelled("Last Page Size:", hex4(w(1) == 0 ? 512 : w(1))));
    lines.push_back(labelled("Total Pages in File:", hex4(w(2))));
    lines.push_back(labelled("Relocation Items:", hex4(w(3))));
    lines.push_back(labelled("Paragraphs in Header:", hex4(w(4))));
    lines.push_back(labelled("Minimum Extra Paragraphs:", hex4(w(5))));
    lines.push_back(labelled("Maximum Extra Paragraphs:", hex4(w(6)) + (w(6) == 0 ? " (Load High)" : "")));
    lines.push_back(labelled("Initial Stack Segment:", hex4(w(7))));
    lines.push_back(labelled("Initial Stack Pointer:", hex4(w(8))));
    lines.push_back(labelled("Complemented Checksum:", hex4(w(9))));
    lines.push_back(labelled("Initial Instruction Pointer:", hex4(w(10))));
    lines.push_back(labelled("Initial Code Segment:", hex4(w(11))));
    lines.push_back(labelled("Relocation Table Offset:", hex4(w(12))));
    lines.push_back(labelled("Overlay Number:", hex4(w(13))));
    if (h.segmented) {
        std::vector<std::string> reserved;
        for (unsigned row = 0; row < 4; ++row) {
            std::string words;
            // Four rows of four cover words 14 to 29, ending just before the two words that hold
            // the new header's offset.
            for (unsigned k = 0; k < 4; ++k) words += (k ? " " : "") + hex4(w(14 + row * 4 + k));
            reserved.push_back(words);
        }
        item(lines, "Reserved:", reserved);
        lines.push_back(labelled("Offset to New Header:", hex8(w(30) | std::uint64_t{w(31)} << 16)));
    }
    const long long lastPage = w(1);
    // A page is 32 paragraphs of 16 bytes. The header's paragraphs come off, the minimum extra
    // ones are added, and a partly used last page gives back its unused bytes. With 3 pages, 100
    // bytes in the last, 4 header and 16 extra paragraphs: (96 - 4 + 16) * 16 + 100 - 512 = 1316
    // bytes.
    const long long bytes =
        (static_cast<long long>(w(2)) * 32 - w(4) + w(5)) * 16 + (lastPage != 0 ? lastPage - 512 : 0);
    // Rounds up to whole kilobytes, so 1316 bytes show as 2K. The sum is signed because header
    // fields that disagree can take it below zero, which shows as 0K.
    const long long kb = bytes > 0 ? (bytes + 1023) / 1024 : 0;
    lines.push_back(labelled("Memory Needed:", std::to_string(kb) + "K"));
    return lines;
}

const char* operatingSystem(BYTE target) {
    switch (target) {
        case 1:
            return "Microsoft/IBM OS/2";
        case 2:
            return "Microsoft Windows";
        case 3:
            return "Microsoft DOS4.x";
        case 4:
            return "Microsoft Windows 386";
        default:
            return "Unknown";
    }
}

// Goes from the lowest bit up, but some bits are read together: 8 with 9, and 2 with 15. Flags of
// 0x8304 give just two lines, WINDOWAPI and Per-Process Initialization.
std::vector<std::string> flagLines(WORD flags) {
    std::vector<std::string> lines;
    for (unsigned bit = 0; bit < 16; ++bit) {
        if (!(flags & (1u << bit))) continue;
        switch (bit) {
            case 0:
                lines.push_back("SINGLEDATA");
                break;
            case 1:
                lines.push_back("MULTIPLEDATA");
                break;
            // Gives no line of its own; it only chooses the wording for bit 15.
            case 2:
                break;
            case 3:
                lines.push_back("PROTMODE");
                break;
            case 8:
                // When bit 9 is set too, the pair is one value, and the case for bit 9 writes its
                // single line.
                if (!(flags & 0x0200)) lines.push_back("NOTWINDOWCOMPAT");
                break;
            case 9:
                lines.push_back(flags & 0x0100 ? "WINDOWAPI" : "WINDOWCOMPAT");
                break;
            case 11:
                lines.push_back("First Segment contains Loader");
                break;
            case 13:
                lines.push_back("Linker detected Errors");
                break;
            case 14:
                lines.push_back("Resides above EMS Bank Line");
                break;
            case 15:
                lines.push_back(flags & 0x0004 ? "Per-Process Initialization" : "Global Initialization");
                break;
            default:
                lines.push_back("Bit " + std::to_string(bit) + " is set");
        }
    }
    return lines;
}

std::vector<std::string> additionalLines(BYTE info) {
    static constexpr const char* kBits[] = {"Support for EAs and Long File Names", "Runs in 3.x Protected Mode",
                                            "Supports Proportional Fonts", "Contains a Fast-Load Area"};
    std::vector<std::string> lines;
    for (unsigned bit = 0; bit < 8; ++bit) {
        // Only the low four bits have names in the table; the bound keeps the index inside it. A
        // value of 0x12 gives the protected-mode line and then Bit 4 is Set.
        if (info & (1u << bit)) lines.push_back(bit < 4 ? kBits[bit] : "Bit " + std::to_string(bit) + " is Set");
    }
    return lines;
}

std::vector<Line> generalLines(const Headers& h, frame::Input& in) {
    // These header fields are relative to the new header, so its own offset is added to show a
    // position in the file: a header at 0x80 and a field of 0x40 show 000000c0.
    const auto table = [&](unsigned at) { return "offset - " + hex8(h.neOffset + h.neWord(at)); };
    const WORD flags = h.neWord(0x0C);
    const BYTE info = h.neByte(0x37);
    std::vector<Line> lines = {title("General Information")};
    // The first entry of the nonresident-name table is the module's description, and the first
    // entry of the resident one is its name.
    lines.push_back(labelled("Description:", firstName(in, static_cast<long>(h.neDword(0x2C)))));
    lines.push_back(labelled(flags & 0x8000 ? "Library:" : "Module Name:", firstName(in, h.neOffset + h.neWord(0x26))));
    lines.push_back(labelled("Operating System:", operatingSystem(h.neByte(0x36))));
    if (h.windows())
        lines.push_back(labelled("Expected Windows Version:",
                                 std::to_string(h.neByte(0x3F)) + "." + number(h.neByte(0x3E), 10, 2)));
    lines.push_back(labelled("Signature:", hex4(h.neWord(0))));
    lines.push_back(labelled("Linker Version:", std::to_string(h.neByte(2)) + "." + number(h.neByte(3), 10, 2)));
    lines.push_back(labelled("Checksum:", hex8(h.neDword(8))));
    lines.push_back(labelled("Automatic Data Segment:", hex4(h.neWord(0x0E))));
    lines.push_back(labelled("Initial Heap Size:", hex4(h.neWord(0x10))));
    lines.push_back(labelled("Initial Stack Size:", hex4(h.neWord(0x12))));
    // The offset is stored before the segment, so the higher word is printed first; SS:SP below is
    // stored the same way.
    lines.push_back(labelled("Initial CS:IP:", hex4(h.neWord(0x16)) + ":" + hex4(h.neWord(0x14))));
    lines.push_back(labelled("Initial SS:SP:", hex4(h.neWord(0x1A)) + ":" + hex4(h.neWord(0x18))));
    item(lines, "Segment Table:", {table(0x22), "entries - " + hex4(h.neWord(0x1C))});
    item(lines, "Resource Table:", {table(0x24), "segments - " + hex4(h.neWord(0x34))});
    lines.push_back(labelled("Resident-Name Table:", table(0x26)));
    item(lines, "Module-Reference Table:", {table(0x28), "entries - " + hex4(h.neWord(0x1E))});
    lines.push_back(labelled("Imported-Names Table:", table(0x2A)));
    item(lines, "Entry Table:", {table(0x04), "length - " + hex4(h.neWord(0x06))});
    item(lines, "Nonresident-Name Table:", {"offset - " + hex8(h.neDword(0x2C)), "length - " + hex4(h.neWord(0x20))});
    lines.push_back(labelled("Moveable Entry Points:", std::to_string(h.neWord(0x30))));
    const WORD shift = h.neWord(0x32);
    // The field is a power of two: 4 shows as 16 bytes. Shifting a 64-bit value by 64 or more is
    // undefined, so such a field shows a question mark.
    lines.push_back(labelled("Alignment:", (shift < 64 ? std::to_string(std::uint64_t{1} << shift) : "?") + " bytes"));
    if (flags != 0) item(lines, "Flags:", flagLines(flags));
    if (info != 0) item(lines, "Additional Information:", additionalLines(info));
    // The two fast-load fields are shown only when bit 3, the one additionalLines names as a
    // fast-load area, is set.
    if (info & 0x08) {
        lines.push_back(labelled("Fast-Load Start:", hex4(h.neWord(0x38))));
        lines.push_back(labelled("Fast-Load Length:", hex4(h.neWord(0x3A))));
    }
    // Becomes an empty paragraph that sets this part off from the segment table.
    lines.push_back({Kind::Empty, {}, {}, {}});
    return lines;
}

// The same bits are worded by segment type. Only type 1 counts as data; every other type gets the
// code wording. For example, 0x0C51 with linker version 5 gives READWRITE, NONSHARED, PRELOAD,
// NOEXPANDDOWN, NOIOPL, (moveable), (nondiscardable).
std::string segmentFlags(WORD f, BYTE linkerVersion) {
    const bool data = (f & 7) == 1;
    const bool dataReadWrite = data && !(f & 0x80);
    std::string s = f & 0x80 ? (data ? "READONLY" : "EXECUTEONLY") : (data ? "READWRITE" : "EXECUTEREAD");
    // The sharing bit appears once in every row: here in capitals for writable data, or in
    // parentheses at the end for all other segments.
    if (dataReadWrite) s += f & 0x20 ? ", SHARED" : ", NONSHARED";
    s += f & 0x40 ? ", PRELOAD" : ", LOADONCALL";
    if (data) {
        s += f & 0x200 ? ", EXPANDDOWN" : ", NOEXPANDDOWN";
    } else {
        s += f & 0x200 ? ", CONFORMING" : ", NONCONFORMING";
    }
    if (linkerVersion > 4) {
        // Bits 10 and 11 form one field: 3 is NOIOPL, 2 is IOPL, and 0 or 1 gives the DPL wording.
        s += (f & 0xC00) == 0xC00 ? ", NOIOPL" : (f & 0xC00) == 0x800 ? ", IOPL" : ", 286 DPL = 1";
        if (f & 0x2000) s += ", 32-bit";
        if (f & 0x4000) s += ", HUGE";
    }
    if (f & 0x100) s += ", relocs";
    if (f & 0x08) s += ", iterated";
    s += f & 0x10 ? ", (moveable)" : ", (fixed)";
    s += f & 0x1000 ? ", (discardable)" : ", (nondiscardable)";
    if (!dataReadWrite) s += f & 0x20 ? ", (shared)" : ", (nonshared)";
    return s;
}

std::vector<Line> segmentLines(const Headers& h, frame::Input& in) {
    std::vector<Line> lines = {title("Segment Table"),
                               {Kind::Headings, {}, {"Num", "Type", "Offset", "Length", "Alloc", "Flags"}, {}}};
    const WORD shift = h.neWord(0x32);
    // One seek is enough: the entries are 8 bytes each and lie in sequence, and nothing in the
    // loop moves the input elsewhere.
    in.seek(h.neOffset + h.neWord(0x22));
    for (unsigned k = 0; k < h.neWord(0x1C); ++k) {
        // The declarations are evaluated from left to right, which matches the order of the fields
        // in the file; reordering them would mix up the values.
        const WORD sector = in.u16le(), length = in.u16le(), flags = in.u16le(), allocation = in.u16le();
        // Zero stands for 64K, which does not fit in a word, so sizes are five digits wide and
        // zero shows as 10000.
        const auto size = [](WORD v) { return number(v == 0 ? 0x10000 : v, 16, 5); };
        const WORD type = flags & 7;
        const std::string typeName = type == 0 ? "CODE" : type == 1 ? "DATA" : "type " + std::to_string(type);
        // The sector counts units of 1 << shift bytes: sector 0x12 with shift 4 gives 00000120. A
        // shift of 32 or more shows offset 0.
        const std::uint64_t offset = shift < 32 ? std::uint64_t{sector} << shift : 0;
        lines.push_back({Kind::Cells,
                         {},
                         {hex4(k + 1), typeName, hex8(offset), sector != 0 ? size(length) : "", size(allocation),
                          segmentFlags(flags, h.neByte(2))},
                         {}});
    }
    return lines;
}

// Serves both name tables, which share one layout; the caller works out the offset, as the two
// count from different places.
std::vector<Line> nameLines(const char* heading, long offset, frame::Input& in) {
    std::vector<Line> lines = {title(heading), {Kind::Headings, {}, {"Entry Table Index", "Name"}, {}}};
    for (NameEntry& e : nameTable(in, offset))
        lines.push_back({Kind::Cells, {}, {std::to_string(e.ordinal), std::move(e.name)}, {}});
    return lines;
}

std::vector<Line> importLines(const Headers& h, frame::Input& in) {
    std::vector<Line> lines = {title("Imported-Name Table (Link-Time Imports)")};
    const long references = h.neOffset + h.neWord(0x28), names = h.neOffset + h.neWord(0x2A);
    for (unsigned k = 0; k < h.neWord(0x1E); ++k) {
        // Each reference is a word holding an offset into the imported-names table. nameAt moves
        // the input there, so every turn must seek back: reference 3 is at byte 6 of its table.
        in.seek(references + 2 * static_cast<long>(k));
        const WORD offset = in.u16le();
        lines.push_back({Kind::Cells, {}, {nameAt(in, names + offset)}, {}});
    }
    return lines;
}

}  // namespace

Part nextPart(Part part) {
    switch (part) {
        case Part::General:
            return Part::Segments;
        case Part::Segments:
            return Part::ResidentNames;
        case Part::ResidentNames:
            return Part::NonresidentNames;
        case Part::NonresidentNames:
            return Part::ImportedNames;
        case Part::ImportedNames:
            return Part::DosHeader;
        // Takes in the DOS header, which is the last part for both kinds of file.
        default:
            return Part::Finished;
    }
}

std::vector<Line> partLines(Part part, const Headers& h, frame::Input& in) {
    // Whichever table runs out of input, its builder is abandoned together with the lines gathered
    // so far, and the file is reported as damaged.
    try {
        switch (part) {
            case Part::DosHeader:
                return dosLines(h);
            case Part::General:
                return generalLines(h, in);
            case Part::Segments:
                return segmentLines(h, in);
            case Part::ResidentNames:
                return nameLines("Resident-Name Table (Exported Functions)", h.neOffset + h.neWord(0x26), in);
            case Part::NonresidentNames:
                return nameLines("Nonresident-Name Table (Exported Functions)", static_cast<long>(h.neDword(0x2C)), in);
            case Part::ImportedNames:
                return importLines(h, in);
            case Part::Finished:
                break;
        }
    } catch (const frame::InputExhausted&) {
        frame::FilterBase::damaged();
    }
    return {};
}

std::string number(std::uint64_t value, unsigned base, unsigned digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    // Runs at least once, so zero gives one digit. Digits come out lowest first and each goes in
    // front of the others. The base must be from 2 to 16, the size of the digit table.
    do {
        s.insert(s.begin(), kDigits[value % base]);
        value /= base;
    } while (value != 0);
    // Only pads and never cuts: 0x1a2 at width 4 becomes 01a2. The test also keeps the unsigned
    // subtraction from wrapping.
    if (s.size() < digits) s.insert(0, digits - s.size(), '0');
    return s;
}

}  // namespace vistrel::exe
