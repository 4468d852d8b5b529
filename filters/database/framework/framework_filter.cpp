// The Framework III filter: each frame the walk shows is a section of its own kind; a text frame a document
// section, a spreadsheet frame a cell section with lettered columns, a database frame a field section whose
// first row names the fields.
//
// Text frames: bytes 32-253 are characters, 9 a tab, 13 a blank, 254 a blank counted as a character, 0 an
// escape whose next byte (low 6 bits) is its kind: 1 a new paragraph with its format, 3 a page break, 5
// character attributes, 7 an optional hyphen, 10 inserted text. Paragraph format: the left indent, the right
// indent's column, alignment and first line, the tab byte (255 none; bit 6 an explicit tab table, else an
// interval), indents in tenths of an inch.
//
// Tables: a width block (byte 5 is 20; u16 at 6 the column count; a width byte per column from 12), row blocks
// (u16 at 6 the cell count; cell ids from 12, an odd one an empty cell) and cell blocks (byte 5 the type, 7 and
// 8 text; u16 at 6 and 8 the text's length and offset; byte 17 the format: 0x80 centred, 0xC0 right).
//
// Quirks kept: only text cells have content; "Framework III " with a blank; a tab shows only in left-aligned
// paragraphs that have tab stops.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "filters/database/common/fields.h"
#include "filters/database/framework/frames.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::database::framework {
namespace {

using frame::Flow;
using Bytes = frame::Record<frame::ByteOrder::Little>;

constexpr LONG kTenth = 144;  // twips in a tenth of an inch
constexpr BYTE kNoTabs = 255;
constexpr int kIntervalStops = 29;
constexpr std::size_t kTabColumns = 32;
// Fields of a frame's head, from the frame's start.
enum FrameHead : long {
    kHeadSize = 6,       // a text frame's text length, a table's row count
    kHeadTextStart = 8,  // where the text begins, from the frame's start
    kHeadWidth = 16,     // a table's default column width, in bits 1 to 5
    kHeadFlags = 83,     // 0x80 no left margin, 0x40 no right margin, 0x08 a database table
    kHeadLeft = 84,      // the first paragraph's margins, alignment and tab table
    kHeadRight = 85,
    kHeadAlign = 86,
    kHeadTabs = 87,
    kHeadTabTables = 89,    // the tab tables, up to the text
    kHeadWidthsBlock = 96,  // a table's block of column widths
    kHeadRowTable = 98,     // a table's rows, a word each
};
constexpr std::size_t kWidthsMost = 500;
constexpr std::size_t kLettersMost = 6;

enum Attribute : BYTE { kBold = 1, kItalic = 2, kUnderline = 4 };

struct SaveData {
    long position = 0;
    WORD frame = 0;  // among the frames shown
    long text = 0;   // the next byte of a text frame
    BYTE left = 0, right = 0, alignFirst = 1, tabs = kNoTabs, attributes = 0;
    WORD row = 0;  // of a table frame
};

struct Table {
    bool database = false;
    WORD columns = 0;
    BYTE defaultWidth = 10;
    std::vector<BYTE> widths;
    std::vector<WORD> rows;  // row ids
};

struct Cell {
    std::vector<BYTE> text;
    WORD alignment = 0;
    WORD attributes = 0;
    bool shown = false;  // a text cell
};

ParaAlign alignOf(BYTE b) {
    constexpr ParaAlign kAligns[] = {ParaAlign::Right, ParaAlign::Left, ParaAlign::Justify, ParaAlign::Centre};
    return kAligns[b & 3];
}

// Bits 2-7 as a signed 6-bit number of tenths; beyond 30 either way it counts as 0.
LONG firstLineOf(BYTE b) {
    const int v = (b >> 2) >= 32 ? (b >> 2) - 64 : (b >> 2);
    return v > 30 || v < -30 ? 0 : v;
}

std::string letters(std::size_t column) {
    std::string name;
    for (std::size_t k = column + 1; k > 0 && name.size() < kLettersMost; k = (k - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (k - 1) % 26));
    return name;
}

class FrameworkFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::FrameworkIII), FormatClass::Database, "Framework III "}};

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        frames_ = walkFrames(in);
        if (frames_.empty()) return OpenResult::Empty;
        saved = {};
        enterFrame();
        return OpenResult::Ok;
    }

    void section() {
        if (saved.frame >= frames_.size()) {  // past the last frame: nothing is left to declare
            out.putSectionType(SectionType::Text);
            return;
        }
        const Frame& f = frames_[saved.frame];
        if (f.type != FrameType::Table) {
            out.putSectionType(SectionType::Text);
        } else if (table().database) {
            out.putSectionType(SectionType::Fields);
            out.startFieldInfo();
            putFieldInfos();
            out.endFieldInfo();
        } else {
            out.putSectionType(SectionType::Cells);
            out.startCellInfo();
            putColumnInfos();
            out.endCellInfo();
        }
        if (!f.name.empty()) out.putSectionName(f.name.c_str());
    }

    void tell() {}
    void seek() {}

    void read() {
        if (saved.frame >= frames_.size()) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        const Frame& f = frames_[saved.frame];
        const Flow flow = f.type != FrameType::Table ? readText() : table().database ? readRecords() : readCells();
        if (flow == Flow::Stop) return;
        ++saved.frame;
        if (saved.frame >= frames_.size()) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        enterFrame();
        out.putBreak(BreakType::EndOfSection);
    }

private:
    const Frame& current() const { return frames_[saved.frame]; }

    WORD wordAt(long at) {
        BYTE w[2] = {};
        in.readAt(at, w);
        return Bytes(w).u16(0);
    }
    BYTE byteAt(long at) {
        BYTE b = 0;
        in.readAt(at, {&b, 1});
        return b;
    }

    // The state at the start of the current frame.
    void enterFrame() {
        const Frame& f = current();
        saved.row = 0;
        if (f.type == FrameType::Table) {
            if (table().database) saved.row = 1;  // the first row names the fields
            return;
        }
        saved.text = f.start + wordAt(f.start + kHeadTextStart);
        if (f.type == FrameType::Text) {
            const BYTE flags = byteAt(f.start + kHeadFlags);
            saved.left = (flags & 0x80) ? 0 : byteAt(f.start + kHeadLeft);
            saved.right = (flags & 0x40) ? 65 : byteAt(f.start + kHeadRight);
            saved.alignFirst = byteAt(f.start + kHeadAlign);
            saved.tabs = byteAt(f.start + kHeadTabs);
        }
        saved.attributes = 0;
    }

    long textEnd() {
        const Frame& f = current();
        return std::min(in.size(), f.start + wordAt(f.start + kHeadTextStart) + wordAt(f.start + kHeadSize));
    }

    LONG rightIndent() const { return 65 - LONG{saved.right}; }

    // The tab stops of the paragraph: the columns of an explicit tab table, or stops at an interval up to the
    // text's right edge, 29 at the most.
    void putTabStops() {
        std::vector<TabStop> stops;
        if (saved.tabs != kNoTabs && (saved.tabs & 0x40)) {
            for (const BYTE column : tabTable(saved.tabs)) stops.push_back({TabType::Left, 0, 0, column * kTenth});
        } else if (saved.tabs != kNoTabs && (saved.tabs & 0x7F) != 0) {
            const LONG edge = (65 - rightIndent()) * kTenth;
            for (int k = 1; k <= kIntervalStops; ++k) {
                const LONG at = k * (saved.tabs & 0x7F) * kTenth;
                if (at >= edge) break;
                stops.push_back({TabType::Left, 0, 0, at});
            }
        }
        out.putTabs(stops);
        hasTabs_ = !stops.empty();
    }

    // The tab tables between the frame's format and its text: two bytes, the table's id, columns up to a 0. They
    // are read once for the frame, in one read: a paragraph asks for its table each time its tabs change.
    std::vector<BYTE> tabTable(BYTE id) {
        if (tabTablesFrame_ != saved.frame) {
            tabTables_.clear();
            tabTablesFrame_ = saved.frame;
            const Frame& f = current();
            const long from = f.start + kHeadTabTables, end = f.start + wordAt(f.start + kHeadTextStart);
            std::vector<BYTE> area(static_cast<std::size_t>(std::max(0L, end - from)));
            area.resize(in.readAt(from, area));
            for (std::size_t at = 0; at + 3 <= area.size();) {
                TabTable t{area[at + 2], {}};
                for (at += 3; at < area.size() && area[at] != 0; ++at) {
                    if (t.columns.size() < kTabColumns) t.columns.push_back(area[at]);
                }
                ++at;
                tabTables_.push_back(std::move(t));
            }
        }
        const auto found =
            std::find_if(tabTables_.begin(), tabTables_.end(), [id](const TabTable& t) { return t.id == id; });
        return found != tabTables_.end() ? found->columns : std::vector<BYTE>{};
    }

    void putParagraphFormat() {
        out.putIndents(saved.left * kTenth, rightIndent() * kTenth, firstLineOf(saved.alignFirst) * kTenth);
        out.putAlign(alignOf(saved.alignFirst));
        putTabStops();
    }

    void putAttributes(BYTE from, BYTE to, bool all) {
        const std::pair<Attribute, CharAttr> kinds[] = {
            {kBold, CharAttr::Bold}, {kItalic, CharAttr::Italic}, {kUnderline, CharAttr::Underline}};
        for (const auto& [bit, attr] : kinds) {
            if (all || ((from ^ to) & bit)) out.putAttr(attr, to & bit);
        }
    }

    std::optional<BYTE> nextByte(long end) {
        if (saved.text >= end) return std::nullopt;  // the end of the text is tested before every byte
        const int b = byteAt(saved.text);
        ++saved.text;
        return static_cast<BYTE>(b);
    }

    Flow readText() {
        out.putMargins(0, 9360);
        putParagraphFormat();
        putAttributes(0, saved.attributes, true);  // a step may start inside bold or italic text
        const long end = textEnd();
        while (const auto b = nextByte(end)) {
            if (*b >= 32 && *b <= 253) {
                out.putChar(*b);
            } else if (*b == 9) {
                if (hasTabs_ && alignOf(saved.alignFirst) == ParaAlign::Left) out.putSpecial(SpecialChar::Tab, 1);
            } else if (*b == 13) {
                out.putChar(' ');
            } else if (*b == 254) {
                out.putCharX(' ', 1);
            } else if (*b == 0) {
                if (escape(end) == Flow::Stop) return Flow::Stop;
            }
        }
        return Flow::Continue;
    }

    Flow escape(long end) {
        const auto e = nextByte(end);
        if (!e) return Flow::Continue;
        switch (*e & 0x3F) {
            case 1:
                return paragraph(*e, end);
            case 3: {
                const BYTE digit = nextByte(end).value_or(0);
                nextByte(end);  // both bytes are read before the break, where a position is taken
                out.putSpecial(SpecialChar::HardPageBreak, 1);
                const std::string marker =
                    std::string(10, '-') + " " + static_cast<char>('0' + digit) + " " + std::string(10, '-');
                for (const char c : marker) out.putCharX(static_cast<BYTE>(c), 2);
                return out.putBreak(BreakType::Paragraph);
            }
            case 5: {
                const BYTE attr = nextByte(end).value_or(0);
                nextByte(end);
                const BYTE to = (*e & 0x80) ? 0 : static_cast<BYTE>(attr & 7);
                putAttributes(saved.attributes, to, false);
                saved.attributes = to;
                return Flow::Continue;
            }
            case 7:
                nextByte(end);
                out.putSpecial(SpecialChar::OptionalHyphen, 2);
                return Flow::Continue;
            case 10:
                for (int k = 0; k < 3; ++k) nextByte(end);
                for (auto c = nextByte(end); c && *c != 0; c = nextByte(end)) out.putChar(*c);
                return Flow::Continue;
            default:
                for (auto c = nextByte(end); c && *c != 0; c = nextByte(end)) {
                }
                return Flow::Continue;
        }
    }

    Flow paragraph(BYTE e, long end) {
        const BYTE left = nextByte(end).value_or(0), right = nextByte(end).value_or(0);
        const BYTE alignFirst = nextByte(end).value_or(1), tabs = nextByte(end).value_or(kNoTabs);
        nextByte(end);
        const SaveData before = saved;
        saved.left = (e & 0x80) || (left & 0x80) ? 0 : left;
        saved.right = (e & 0x40) ? 65 : right;
        saved.alignFirst = alignFirst;
        saved.tabs = tabs;
        if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        if (saved.text >= end) return Flow::Continue;
        if (before.left != saved.left || before.right != saved.right || before.alignFirst != saved.alignFirst)
            out.putIndents(saved.left * kTenth, rightIndent() * kTenth, firstLineOf(saved.alignFirst) * kTenth);
        if (alignOf(before.alignFirst) != alignOf(saved.alignFirst)) out.putAlign(alignOf(saved.alignFirst));
        if (before.tabs != saved.tabs || before.right != saved.right) putTabStops();
        return Flow::Continue;
    }

    // The table of the current frame, read once.
    const Table& table() {
        const auto found = tables_.find(saved.frame);
        if (found != tables_.end()) return found->second;
        const Frame& f = current();
        Table t;
        const WORD rows = wordAt(f.start + kHeadSize);
        t.defaultWidth = static_cast<BYTE>((byteAt(f.start + kHeadWidth) >> 1) & 0x1F);
        t.database = byteAt(f.start + kHeadFlags) & 0x08;
        for (WORD k = 0; k < rows && f.start + kHeadRowTable + 2 * long{k} + 2 <= in.size(); ++k)
            t.rows.push_back(wordAt(f.start + kHeadRowTable + 2 * long{k}));
        if (const auto widths = findBlock(in, f.start, wordAt(f.start + kHeadWidthsBlock))) {
            const WORD count = wordAt(widths->start + 6);
            for (WORD c = 0; c < count && c < kWidthsMost; ++c) t.widths.push_back(byteAt(widths->start + 12 + c));
            t.columns = count;
        }
        // A row with more cells than the width block names widens the table: its extra columns have no name.
        for (const WORD id : t.rows) {
            if (const auto row = findBlock(in, f.start, id)) t.columns = std::max(t.columns, wordAt(row->start + 6));
        }
        return tables_.emplace(saved.frame, std::move(t)).first->second;
    }

    BYTE widthOf(const Table& t, std::size_t column) const {
        if (column < t.widths.size()) return t.widths[column];
        return t.widths.empty() ? t.defaultWidth : t.widths.back();
    }

    std::optional<BlockAt> rowBlock(std::size_t index) {
        const Table& t = table();
        if (index >= t.rows.size() || t.rows[index] == 0) return std::nullopt;
        return findBlock(in, current().start, t.rows[index]);
    }

    // The cell of the column in the row: its text, alignment and attributes when it is a text cell.
    Cell cellAt(const std::optional<BlockAt>& row, std::size_t column) {
        Cell cell;
        if (!row || column >= wordAt(row->start + 6)) return cell;
        const WORD id = wordAt(row->start + 12 + 2 * static_cast<long>(column));
        if (id & 1) return cell;
        const auto block = findBlock(in, row->start, id);
        if (!block) return cell;
        const BYTE type = byteAt(block->start + 5);
        if (type != 7 && type != 8) return cell;
        cell.shown = true;
        const BYTE format = byteAt(block->start + 17);
        cell.alignment = (format & 0xC0) == 0xC0 ? 1 : (format & 0xC0) == 0x80 ? 2 : 0;
        bool rightUntilAttributes = type == 8 && format < 64;
        if (rightUntilAttributes) cell.alignment = 1;
        std::vector<BYTE> bytes(std::min<std::size_t>(wordAt(block->start + 6), 0xFFFF));
        bytes.resize(in.readAt(block->start + wordAt(block->start + 8), bytes));
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            if (bytes[k] != 0) {
                cell.text.push_back(bytes[k]);
                continue;
            }
            const BYTE e = k + 1 < bytes.size() ? bytes[++k] : 0;
            if ((e & 0x7F) == 5) {
                const BYTE attr = k + 1 < bytes.size() ? bytes[++k] : 0;
                cell.attributes = (e & 0x80) ? 0 : static_cast<WORD>(attr & 7);
                if (rightUntilAttributes) cell.alignment = 0;
                rightUntilAttributes = false;
            }
            ++k;  // the byte that follows every escape
        }
        return cell;
    }

    void putFieldInfos() {
        const Table& t = table();
        const auto names = rowBlock(0);
        for (std::size_t c = 0; c < t.columns; ++c) {
            const Cell name = cellAt(names, c);
            const std::string text(name.text.begin(), name.text.end());
            out.putFieldInfo(fieldInfo({.name = text,
                                        .width = widthOf(t, c),
                                        .storage = StorageType::CountedText,
                                        .alignment = static_cast<Alignment>(name.alignment)}));
        }
    }

    void putColumnInfos() {
        const Table& t = table();
        for (std::size_t c = 0; c < t.columns; ++c) {
            ColumnInfo info{};
            info.width = widthOf(t, c);
            const std::string name = letters(c);
            std::copy(name.begin(), name.end(), info.name);
            out.putColumnInfo(info);
        }
    }

    Flow readRecords() {
        const Table& t = table();
        while (saved.row < t.rows.size()) {
            const auto row = rowBlock(saved.row);
            for (std::size_t c = 0; c < t.columns; ++c) putText(out, cellAt(row, c).text);
            ++saved.row;
            if (out.putBreak(BreakType::Record, row ? static_cast<DWORD>(row->start) : 0xFFFFFFFF) == Flow::Stop)
                return Flow::Stop;
        }
        return Flow::Continue;
    }

    // Rows of cells in the columns the reader asks for, one break after each cell.
    Flow readCells() {
        const Table& t = table();
        WORD first = 0, last = 0;
        if (!out.columnRange(first, last)) {
            first = 0;
            last = 0xFFFF;
        }
        if (t.columns == 0) return Flow::Continue;
        last = static_cast<WORD>(std::min<long>(last, t.columns - 1));
        while (saved.row < t.rows.size()) {
            const auto row = rowBlock(saved.row);
            ++saved.row;  // in place before the row's last break, where the reader takes a position
            Flow flow = Flow::Continue;
            for (WORD c = first; c <= last && c >= first; ++c) {
                const Cell cell = cellAt(row, c);
                if (cell.shown) {
                    const std::span<const BYTE> text(cell.text);
                    const std::size_t n = std::min(text.size(), kTextPiece);
                    out.putTextCell(TextCellHeader{6, cell.alignment, cell.attributes}, text.first(n), n < text.size());
                    for (std::size_t at = n; at < text.size(); at += kTextPiece) {
                        const std::size_t m = std::min(kTextPiece, text.size() - at);
                        out.putMoreText(text.subspan(at, m), at + m < text.size());
                    }
                } else {
                    DataCell empty{};
                    empty.storage = StorageType::Empty;
                    out.putDataCell(&empty);
                }
                flow = out.putBreak(BreakType::Cell);
                if (c == 0xFFFF) break;
            }
            if (flow == Flow::Stop) return Flow::Stop;
        }
        return Flow::Continue;
    }

    std::vector<Frame> frames_;
    std::map<WORD, Table> tables_;
    struct TabTable {
        BYTE id;
        std::vector<BYTE> columns;
    };
    std::vector<TabTable> tabTables_;  // of the frame tabTablesFrame_
    std::size_t tabTablesFrame_ = static_cast<std::size_t>(-1);
    bool hasTabs_ = false;
};

}  // namespace
}  // namespace vistrel::database::framework

VISTREL_FILTER(vistrel::database::framework::FrameworkFilter)
