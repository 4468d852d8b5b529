// Tables and pictures: both live in frames of the header. A table's cell texts stand in the header too, after
// their cell lines; the text reads them in place and returns to the document when the table ends.
#include <algorithm>
#include <cstring>

#include "filters/wordproc/amipro/amipro.h"

namespace vistrel::amipro {
namespace {

// Turns a frame of the header into a table or a graphic of the output. loadTable fills table_ from
// the frame's data, and readCellLines notes where a cell's text begins instead of copying it.
// enterTable keeps the document position in saved.tableReturn; nextCell then seeks from text to
// text, cellEnd and rowEnd advance saved.row and saved.column, and endTable seeks back. A break
// can return Flow::Stop, so the save data is brought up to date before it and the next step
// resumes from there. putPicture works apart from this: it sends one graphic and restores the
// position.
constexpr std::size_t kMaxNumberText = 99;
// A longer name is cut to this length, but its remaining bytes are still read up to the line end.
constexpr std::size_t kMaxPictureName = 99;

// Tested against the third number of a cell line. kCellKeepsBorders counts only without
// kCellMerged: a cell with both bits, 0x0180, still takes its border codes from the line.
enum CellFlag : WORD {
    kCellNumberCode = 0x0040,  // the cell's text is nested one code deeper
    kCellKeepsBorders = 0x0080,
    kCellMerged = 0x0100,
};

// Set by mergeRange and handed on by rowEnd. In a merged block of 2 by 2 the first cell gets
// kToRight | kBelow, 0x0A, and the last gets kFromLeft | kFromAbove, 0x05.
enum MergeFlag : BYTE {
    kFromLeft = 0x01,
    kToRight = 0x02,
    kFromAbove = 0x04,
    kBelow = 0x08,
};

// Bits of a style's numberFlags; putCellNumber looks at them after the whole text has proved to be
// a number.
enum NumberFormatFlag : WORD {
    kTrailingMinus = 0x0020,
    kParentheses = 0x0040,
    kSymbolFirst = 0x0100,
};

// The text of a kText style is not offered to putCellNumber: byte() writes it as it stands.
enum NumberKind : BYTE { kFixed = 1, kText = 2, kCurrency = 3, kPercent = 4 };

// Border sides of a frame, as masks of its side value.
enum Side : WORD { kLeftSide = 0x02, kRightSide = 0x04, kTopSide = 0x08, kBottomSide = 0x10 };

// Codes 1 to 7 index the width table from zero, so code 3 gives 40. Codes 8 to 12 share two
// widths, 60 and 120, with 2 as the third value. Code 0 and the codes above 12 give width 0 with 1
// as the third value.
Border borderOf(int code) {
    static constexpr std::array<WORD, 7> kWidths = {10, 20, 40, 80, 120, 160, 240};
    if (code >= 1 && code <= 7) return {kWidths[static_cast<std::size_t>(code - 1)], 0, 0};
    if (code == 8 || code == 10) return {60, 0, 2};
    if (code == 9 || code == 11 || code == 12) return {120, 0, 2};
    return {0, 0, 1};
}

// The four sides share one word, four bits a side: nibble(0x4321, kTopNibble) shifts by 8 and
// gives 3.
int nibble(WORD codes, int which) {
    return (codes >> (4 * which)) & 0x0F;
}

// Replaces one side's code and leaves the other three. The value must lie in 0 to 15, as more
// would spill into the next side. Setting the right side of 0x4321 to 5 gives 0x4351.
void setNibble(WORD& codes, int which, int value) {
    codes = static_cast<WORD>((codes & ~(0x0F << (4 * which))) | (value << (4 * which)));
}

// Positions counted from the low end of the border word; the values are shift counts in units of
// four bits, so their order must not change.
enum Nibble { kLeftNibble = 0, kRightNibble = 1, kTopNibble = 2, kBottomNibble = 3 };

// The extension of a picture's file, from the letters after the "." of its index line.
enum class Extension { None, Ole, Bmp, Wmf, Tex, Sdw, Tgf, Pcx };

// Expects lower-case letters, which putPicture provides; an unknown extension is None and is not
// an error.
Extension extensionOf(std::string_view letters) {
    static constexpr std::array<std::pair<std::string_view, Extension>, 7> kNames = {{{"ole", Extension::Ole},
                                                                                      {"bmp", Extension::Bmp},
                                                                                      {"wmf", Extension::Wmf},
                                                                                      {"tex", Extension::Tex},
                                                                                      {"sdw", Extension::Sdw},
                                                                                      {"tgf", Extension::Tgf},
                                                                                      {"pcx", Extension::Pcx}}};
    for (const auto& [name, extension] : kNames) {
        if (name == letters) return extension;
    }
    return Extension::None;
}

// The product is formed in long long, so that it does not overflow a LONG before the division. The
// quotient is cut toward zero, and a zero divisor gives 0: 2000 times 150 over 3000 is 100.
LONG scaled(LONG value, long long times, LONG over) {
    if (over == 0) return 0;
    return static_cast<LONG>(value * times / over);
}

}  // namespace

// The table of a frame, with its row heights, column widths and cells; false when the frame has none that
// could be read.
bool AmiProFilter::loadTable(int frame) {
    // The old table goes first, so a false return leaves an empty table_ and not the previous one.
    // The stream position is not restored; a caller that goes on reading the document must seek
    // back itself.
    table_ = {};
    if (frame < 0 || static_cast<std::size_t>(frame) >= frames_.size()) return false;
    in.seek(frames_[static_cast<std::size_t>(frame)].data);
    const SHORT rows = readNumber();
    const SHORT columns = readNumber();
    const WORD height = static_cast<WORD>(readNumber());
    readNumber();
    const WORD width = static_cast<WORD>(readNumber());
    const WORD gap = static_cast<WORD>(readNumber());
    const WORD flags = static_cast<WORD>(readNumberInLine());
    skipLine();
    // Both counts are known to be positive before they are cast and multiplied. The limit bounds
    // the allocation of cells below; tableCode applies the same one when it picks a frame.
    if (rows <= 0 || columns <= 0 ||
        static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) > static_cast<std::size_t>(kMaxTableCells)) {
        return false;
    }
    table_.frame = frame;
    table_.rows = rows;
    table_.columns = columns;
    // Rows and columns start with the common height, gap and width; the height and width lists
    // that may follow replace single entries. A stored column width includes its gap: width 1000
    // with gap 100 is kept as 1100.
    table_.rowEntries.assign(static_cast<std::size_t>(rows), {height, gap, flags});
    table_.widths.assign(static_cast<std::size_t>(columns), static_cast<WORD>(width + gap));
    table_.cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), {});

    std::string line;
    while (readLine(line)) {
        const Keyword k = keywordOf(line);
        if (k == Keyword::Heights) {
            for (;;) {
                const SHORT row = readNumber();
                const WORD h = static_cast<WORD>(readNumberInLine());
                skipLine();
                // A negative row number ends the list. The rest of its line has been read by then,
                // so the outer loop goes on with a fresh line.
                if (row < 0) break;
                // A row beyond the table is read and dropped, so the list stays in step.
                if (row < rows) table_.rowEntries[static_cast<std::size_t>(row)].height = h;
            }
        } else if (k == Keyword::Widths) {
            for (;;) {
                const SHORT column = readNumber();
                const WORD w = static_cast<WORD>(readNumber());
                const WORD g = static_cast<WORD>(readNumberInLine());
                skipLine();
                if (column < 0) break;
                if (column >= columns) continue;
                table_.widths[static_cast<std::size_t>(column)] = static_cast<WORD>(w + g);
                // Gaps belong to rows in table_, while the file gives them by column; the gap of
                // column 0 is taken for all rows.
                if (column == 0) {
                    for (RowEntry& r : table_.rowEntries) r.gap = g;
                }
            }
        } else if (k == Keyword::Data) {
            // The cell lines are the last part that is needed, so reading stops after them.
            readCellLines();
            break;
        } else if (k == Keyword::TableEnd) {
            break;
        }
    }
    return true;
}

// Cell lines: row, column, flags, spans, a value, border codes and whether a text follows on the next lines.
void AmiProFilter::readCellLines() {
    for (;;) {
        // Moves to the next digit or "[". That byte is put back, so a digit becomes part of the
        // row number and a "[" is left for whoever reads on.
        int c = in.get();
        while (c >= 0 && c != '[' && !(c >= '0' && c <= '9')) c = in.get();
        if (c < 0) return;
        in.unget();
        if (c == '[') return;
        const SHORT row = readNumber();
        const SHORT column = readNumber();
        const WORD flags = static_cast<WORD>(readNumber());
        const SHORT rowSpan = readNumber();
        const SHORT columnSpan = readNumber();
        readNumber();
        const WORD borders = static_cast<WORD>(readNumber());
        const SHORT hasText = readNumberInLine();
        skipLine();
        // A row past the end finishes the list, whereas a column past the end yields no cell and
        // the line is merely passed over.
        if (row >= table_.rows) return;
        CellEntry* cell = table_.cell(row, column);
        if (cell) {
            cell->flags = flags;
            // With kCellKeepsBorders alone the cell keeps the codes it has, which may be those
            // mergeRange gave it for an earlier line.
            if (!((flags & kCellKeepsBorders) && !(flags & kCellMerged))) cell->borders = borders;
            // skipLine has run, so this is the first byte of the text. Zero stands for a cell
            // without text, which nextCell passes over.
            if (hasText == 1) cell->text = in.tell();
            if (flags & kCellMerged) mergeRange(*cell, row, column, rowSpan, columnSpan);
            // A cell covered by a merged one shows no text of its own, so its position is dropped.
            // This must follow the assignment above.
            if (cell->merge & (kFromLeft | kFromAbove)) cell->text = 0;
        }
        // The text is skipped even when the cell was not found, since its digits would otherwise
        // be taken for the next cell line. A number code nests the text one level deeper, hence 2.
        if (hasText == 1) bracketBoy((flags & kCellNumberCode) ? 2 : 1);
    }
}

// The cells a merged cell covers: each continues its neighbours and takes the first cell's outer borders.
void AmiProFilter::mergeRange(CellEntry& first, int row, int column, int rows, int columns) {
    // A copy, because the loop also writes to the first cell's borders.
    const WORD outer = first.borders;
    // A span below 1 counts as 1, and the range is clipped to the table, so each lookup in the
    // loop finds a cell. In a table of 4 rows, a span of 3 from row 2 ends at row 3.
    const int lastRow = std::min(row + std::max(rows, 1), table_.rows) - 1;
    const int lastColumn = std::min(column + std::max(columns, 1), table_.columns) - 1;
    for (int r = row; r <= lastRow; ++r) {
        for (int c = column; c <= lastColumn; ++c) {
            CellEntry& cell = *table_.cell(r, c);
            if (columns > 1) {
                // Inner borders vanish when several columns merge; the lines below put back the
                // outer ones. A merge of rows alone does not clear the covered cells' borders.
                if (&cell != &first) cell.borders = 0;
                if (c < lastColumn) cell.merge |= kToRight;
                if (c == lastColumn) setNibble(cell.borders, kRightNibble, nibble(outer, kRightNibble));
                if (c > column) {
                    cell.merge |= kFromLeft;
                    // Top and bottom are copied along the first row; for a block of several rows,
                    // the last row gets its bottom side further down.
                    if (r == row) {
                        setNibble(cell.borders, kTopNibble, nibble(outer, kTopNibble));
                        setNibble(cell.borders, kBottomNibble, nibble(outer, kBottomNibble));
                    }
                }
                if (c == column) setNibble(cell.borders, kLeftNibble, nibble(outer, kLeftNibble));
            }
            if (rows > 1) {
                if (r < lastRow) cell.merge |= kBelow;
                if (r == lastRow) setNibble(cell.borders, kBottomNibble, nibble(outer, kBottomNibble));
                if (r > row) cell.merge |= kFromAbove;
            }
        }
    }
}

// "<:t": the table starts in a paragraph of its own.
Flow AmiProFilter::enterTable(int frame) {
    // The position just after the table code, where the document text continues once the table
    // ends.
    saved.tableReturn = in.tell();
    saved.row = saved.column = 0;
    saved.inCellText = 0;
    // Text already stands in the paragraph, so it is closed first. The pending Begin is stored
    // before the break: if the break stops this step, startStep opens the table in the next one.
    if (p_ == 4) {
        saved.tableAction = TableAction::Begin;
        if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        saved.tableAction = TableAction::None;
    }
    const long back = in.tell();
    if (!loadTable(frame)) {
        // Without a usable table the code has no effect: the return position is cleared and
        // reading goes on after the code.
        saved.tableReturn = 0;
        in.seek(back);
        return Flow::Continue;
    }
    out.beginTable();
    currentStyle_ = defaultStyleIndex();
    // The stream stands somewhere in the header now; nextCell moves it to the first text, or back
    // to the document when no cell has one.
    return nextCell();
}

// Moves to the next cell with text, ending the empty cells and the rows passed on the way.
Flow AmiProFilter::nextCell() {
    attributesOff();
    saved.inCellText = 0;
    // Makes the first paragraph of the cell compare its style's formats again.
    saved.lastStyle = kNoStyle;
    p_ = 0;
    // The current cell is tested before moving on, so this also serves a resumed step that stopped
    // between cells. If cell 1 of three is empty, column becomes 2, one cell break is written and
    // cell 2 is tested. After the last row rowEnd ends the table, and the loop with it.
    while (inTable()) {
        const CellEntry* cell = table_.cell(saved.row, saved.column);
        if (cell && cell->text != 0) {
            in.seek(cell->text);
            return Flow::Continue;
        }
        // Advanced before the break, so a step that stops there resumes at the next cell and does
        // not end this one twice.
        ++saved.column;
        if (saved.column >= table_.columns) {
            if (rowEnd() == Flow::Stop) return Flow::Stop;
        } else {
            if (breakThenReset(BreakType::TableCell) == Flow::Stop) return Flow::Stop;
        }
    }
    return Flow::Continue;
}

// Called at the ">" that closes a cell's text. The column moves before the break is written, and
// nextCell then finds the following text.
Flow AmiProFilter::cellEnd() {
    attributesOff();
    const CellEntry* cell = table_.cell(saved.row, saved.column);
    // The text sat one code deeper, so the outer code is still open and is skipped to its end.
    if (cell && (cell->flags & kCellNumberCode)) bracketBoy(1);
    saved.inCellText = 0;
    ++saved.column;
    if (saved.column < table_.columns) {
        if (breakThenReset(BreakType::TableCell) == Flow::Stop) return Flow::Stop;
        return nextCell();
    }
    if (rowEnd() == Flow::Stop) return Flow::Stop;
    // After the last row the position is already back in the document, and looking for another
    // cell would lose it.
    return inTable() ? nextCell() : Flow::Continue;
}

// Sends the row's format and the data of all its cells, then the breaks that end the last cell and
// the row. The cells' texts have gone out before, so the format follows the content.
Flow AmiProFilter::rowEnd() {
    // Keeps the index within the row entries even if the saved row is past the end.
    const std::size_t row = std::min<std::size_t>(saved.row, table_.rowEntries.size() - 1);
    const RowEntry& r = table_.rowEntries[row];
    const WORD columns = static_cast<WORD>(table_.columns);
    out.putRowFormat(0, r.height, (r.flags & 1) ? 2 : 3, static_cast<WORD>(r.gap / 2), 1, columns);
    for (int c = 0; c < table_.columns; ++c) {
        const CellEntry& cell = *table_.cell(static_cast<int>(row), c);
        TableCellInfo info{};
        info.width = table_.widths[static_cast<std::size_t>(c)];
        info.merge = cell.merge;
        info.left = borderOf(nibble(cell.borders, kLeftNibble));
        info.right = borderOf(nibble(cell.borders, kRightNibble));
        info.top = borderOf(nibble(cell.borders, kTopNibble));
        info.bottom = borderOf(nibble(cell.borders, kBottomNibble));
        out.putCellInfo(info);
    }
    ++saved.row;
    saved.column = 0;
    const bool last = saved.row >= table_.rows;
    // Stored before the breaks: if one of them stops the step, startStep calls endTable in the
    // next one.
    if (last) saved.tableAction = TableAction::End;
    // A row that is not the last drops an alignment set by a code, as breakThenReset does for a
    // cell. The save data changes before the breaks and the alignment is sent after them.
    const bool reset = !last && saved.alignChanged != 0;
    if (reset) {
        saved.alignChanged = 0;
        saved.align = ParaAlign::Left;
    }
    if (out.putBreak(BreakType::TableCell) == Flow::Stop) return Flow::Stop;
    if (out.putBreak(BreakType::TableRow) == Flow::Stop) return Flow::Stop;
    saved.tableAction = TableAction::None;
    if (last) {
        endTable();
    } else if (reset) {
        out.putAlign(ParaAlign::Left);
    }
    return Flow::Continue;
}

// Reached from rowEnd, or from startStep when the step stopped at the last row's breaks. The seek
// must come before tableReturn is cleared, as that holds the way back.
void AmiProFilter::endTable() {
    in.seek(saved.tableReturn);
    saved.tableReturn = 0;
    saved.inCellText = 0;
    out.endTable();
    currentStyle_ = defaultStyleIndex();
    saved.lastStyle = kNoStyle;
    p_ = 0;
}

// A cell's text that is a number is written in its style's number format; false, with the position after the
// first byte, when it is not a number.
bool AmiProFilter::putCellNumber(const Style& style) {
    // The first byte is still unread, since byte() puts it back. Nothing is written until the
    // whole text has been checked, so a refusal leaves no partial output and byte() writes the
    // first byte itself.
    const long start = in.tell();
    const BYTE currency = style.numberChars[2];
    std::string kept;
    bool symbol = false, negative = false, comma = false, dot = false, number = true;
    for (;;) {
        int c = in.get();
        if (c < 0) {
            number = false;
            break;
        }
        if (c == '\n') {
            const int next = in.get();
            // The ">" that closes the cell is put back, so that byte() meets it next and calls
            // cellEnd. An empty line before it, as in LF CR LF ">", is accepted too.
            if (next == '>') {
                in.unget();
                break;
            }
            if (next == '\r') {
                const int lf = in.get();
                const int close = in.get();
                if (lf == '\n' && close == '>') {
                    in.unget();
                    break;
                }
                number = false;
                break;
            }
            if (next < 0) {
                number = false;
                break;
            }
            continue;
        }
        // Codes inside the number are skipped whole and have no effect on it.
        if (c == '<') {
            bracketBoy(1);
            continue;
        }
        if (c < ' ') continue;
        if (c == '%') {
            symbol = true;
        } else if (c == ',' || c == '.' || c == '-') {
            // A comma, a dot and a minus may occur once each: "1,234.5" is a number, "1,234,567"
            // is not and stays plain text.
            bool& seen = c == ',' ? comma : c == '.' ? dot : negative;
            if (seen) {
                number = false;
                break;
            }
            seen = true;
        } else if (c == currency && currency != 0) {
            if (symbol) {
                number = false;
                break;
            }
            symbol = true;
        } else if (c < '0' || c > '9') {
            number = false;
            break;
        }
        if (kept.size() == kMaxNumberText) {
            number = false;
            break;
        }
        kept += static_cast<char>(c);
    }
    if (!number) {
        in.seek(start + 1);
        return false;
    }
    // Trailing zeros go only after a dot, or "100" would become "1". "12.50" becomes "12.5", and
    // "3.00" loses its dot as well.
    if (style.numberKind == kFixed && !comma && !symbol && dot) {
        while (!kept.empty() && kept.back() == '0') kept.pop_back();
        if (!kept.empty() && kept.back() == '.') kept.pop_back();
    }
    const WORD flags = style.numberFlags;
    // The minus is left out here, since the style decides where it goes: "-5" and "5-" give the
    // same result.
    const auto putKept = [&] {
        for (char c : kept) {
            if (c != '-') out.putChar(static_cast<BYTE>(c));
        }
    };
    if (negative && !(flags & kTrailingMinus)) out.putChar('-');
    if (negative && (flags & kParentheses)) out.putChar('(');
    if (style.numberKind == kCurrency) {
        // A symbol already typed in the text is not added again.
        if (!symbol && (flags & kSymbolFirst)) out.putChar(currency);
        putKept();
        if (!symbol && !(flags & kSymbolFirst)) out.putChar(currency);
    } else if (style.numberKind == kPercent) {
        putKept();
        // For a percentage the trailing minus stands before the sign, as in "5-%"; the general
        // case below therefore leaves percentages out.
        if (negative && (flags & kTrailingMinus)) out.putChar('-');
        if (!symbol) out.putChar('%');
    } else {
        putKept();
    }
    if (negative && (flags & kTrailingMinus) && style.numberKind != kPercent) out.putChar('-');
    if (negative && (flags & kParentheses)) out.putChar(')');
    return true;
}

// "<:A": the picture of a frame, by its number. Its data lies in the file, or in a file it names.
void AmiProFilter::putPicture(int number) {
    const auto it = std::find_if(frames_.begin(), frames_.end(),
                                 [&](const FrameEntry& f) { return f.number == static_cast<WORD>(number); });
    if (it == frames_.end() || it->indexLine == 0) return;
    // Remembered before the first seek; the exits after this point have restored it.
    const long back = in.tell();
    in.seek(it->data);
    const FrameValues frame = readFrame();
    const ImageSize& size = it->image;
    in.seek(it->indexLine);
    readNumber();
    int c = in.get();
    while (c >= 0 && c != '.' && c != '\n') c = in.get();
    if (c != '.') {
        in.seek(back);
        return;
    }
    std::string letters;
    // Letters past the third are read but not kept, so the numbers after them are found. Setting
    // bit 0x20 turns "B" into "b". Fewer than three letters give Extension::None.
    for (c = in.get(); c > '@' && c <= 'z'; c = in.get()) {
        if (letters.size() < 3) letters += static_cast<char>(c | 0x20);
    }
    if (c >= 0) in.unget();
    const Extension extension = letters.size() == 3 ? extensionOf(letters) : Extension::None;
    // The longs and the name stand on the entry's own line.
    const auto inLine = [this] { return static_cast<LONG>(static_cast<DWORD>(readField(true))); };
    // The declarators are evaluated in order, so the four values are taken in the order of the
    // line.
    const LONG l1 = inLine(), l2 = inLine(), l3 = inLine(), l4 = inLine();
    std::string name;
    for (c = in.get(); c >= 0 && c != '\r' && c != '\n'; c = in.get()) {
        if (name.size() < kMaxPictureName) name += static_cast<char>(c);
    }
    in.seek(back);
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    while (!name.empty() && blank(name.front())) name.erase(name.begin());
    while (!name.empty() && blank(name.back())) name.pop_back();

    const LONG a = frame.rect[3] - frame.rect[1];
    const LONG b = frame.rect[2] - frame.rect[0];
    LONG n1 = size.natural[0], n2 = size.natural[1];
    // A natural size at most 30 below the frame's counts as equal to it, so that rounding causes
    // no crop. With a frame width of 3000, 2980 becomes 3000 and 2960 stays.
    if ((n1 >> 16) == 0 && n1 <= b && b - n1 <= 30) n1 = b;
    if ((n2 >> 16) == 0 && n2 <= a && a - n2 <= 30) n2 = a;

    bool send = true;
    WORD objectFormat = 0;
    switch (extension) {
        case Extension::Bmp:
            objectFormat = 1500;
            break;
        case Extension::Wmf:
            objectFormat = 5000;
            break;
        case Extension::Sdw:
            objectFormat = 1511;
            break;
        case Extension::Pcx:
            objectFormat = 1502;
            break;
        case Extension::Tgf:
            break;
        // Covers Ole, Tex and None: a third value gives format 5002, and with neither the third
        // nor the first there is nothing to send yet.
        default:
            if (l3 != 0) {
                objectFormat = 5002;
            } else if (l1 == 0) {
                send = false;
            }
            break;
    }
    GraphicObject g{};
    g.kind = 1;
    g.dataOffset = static_cast<DWORD>(l1);
    g.dataLength = static_cast<DWORD>(l2);
    // Here the picture data comes from the third and fourth values; for Ole the first and second
    // describe the object instead.
    if (objectFormat == 5002 || extension == Extension::Ole) {
        if (extension == Extension::Ole) {
            g.kind = l3 != 0 ? 3 : 2;
            g.objectOffset = static_cast<DWORD>(l1);
            g.objectLength = static_cast<DWORD>(l2);
        }
        g.dataOffset = l3 != 0 ? static_cast<DWORD>(l3) : 0;
        g.dataLength = l3 != 0 ? static_cast<DWORD>(l4) : 0;
    }
    // No offset in this file: a name makes it a picture in another file, even if the switch had
    // decided against sending. Without a name the third value must be present.
    if (l1 == 0) {
        if (!name.empty()) {
            g.dataOffset = g.dataLength = 0;
            g.inOtherFile = 1;
            objectFormat = 0;
            std::memcpy(g.fileName, name.data(), name.size());
            send = true;
        } else if (l3 == 0) {
            send = false;
        }
    }
    if (!send) return;
    g.formatId = objectFormat;
    g.height = a;
    g.width = b;
    const LONG c1 = size.crop[0], c2 = size.crop[1];
    // The parts cut off are scaled from the natural size to the frame. With a = 1000, n2 = 2000
    // and c2 = 200 the top loses 1000 * 200 / 2000 = 100 and the bottom 1000 * 800 / 2000 = 400.
    // The horizontal offset has the opposite sign, so it is negated for the left side.
    g.cropTop = scaled(a, c2, n2);
    g.cropLeft = -scaled(b, c1, n1);
    g.cropBottom = scaled(a, static_cast<long long>(n2) - a - c2, n2);
    g.cropRight = scaled(b, static_cast<long long>(c1) + n1 - b, n1);
    g.scaledHeight = a;
    g.scaledWidth = b;
    // All sides share the frame's one line code; a side whose bit is missing gets an empty Border.
    const auto side = [&](WORD mask) { return (frame.sides & mask) ? borderOf(frame.lineCode) : Border{}; };
    g.left = side(kLeftSide);
    g.top = side(kTopSide);
    g.bottom = side(kBottomSide);
    g.right = side(kRightSide);
    out.putGraphic(g);
}

}  // namespace vistrel::amipro
