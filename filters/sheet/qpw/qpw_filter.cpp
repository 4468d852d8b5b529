// Opening a notebook, its pages as sections, and the walk over a page's cells.
#include "filters/sheet/qpw/qpw_filter.h"

#include <algorithm>
#include <cstring>

#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel::qpw {
namespace {

using Body = frame::Record<frame::ByteOrder::Little>;

constexpr WORD kVersion = 0x1001;
constexpr std::size_t kMaxFonts = 128;
constexpr std::size_t kMaxUserFormats = 16;
constexpr long kGraphicHeadSkip = 75;

// Widths in twips, as characters of 144 twips.
WORD charactersOf(WORD twips) {
    return static_cast<WORD>(((twips & 0x3FFF) + 72) / 144);
}

}  // namespace

bool QpwFilter::endsPages(WORD type) {
    switch (type) {
        case 401:
        case 403:
        case 404:
        case 405:
        case 406:
        case 407:
        case 409:
        case 412:
        case 414:
        case kEnd:
            return true;
        default:
            return false;
    }
}

OpenResult QpwFilter::open(FormatId) {
    charSet = CharSet::Ansi;
    in.u16leOrFF();
    in.u16leOrFF();
    if (in.u16leOrFF() != kVersion) return OpenResult::BadFile;
    for (;;) {
        const RecordHead h = head();
        if (h.type == kPageBegin) {
            in.seek(h.start);
            saved.position = h.start;
            return OpenResult::Ok;
        }
        if (const OpenResult refused = headerRecord(h); refused != OpenResult::Ok) return refused;
    }
}

// One header record; the reader is left at the next.
OpenResult QpwFilter::headerRecord(const RecordHead& h) {
    if (h.type == kPassword) return OpenResult::Protected;
    if (endsPages(h.type)) return OpenResult::Empty;
    if (h.type == kEmbedded) return skipEmbedded(), OpenResult::Ok;
    if (h.type == kGraphicHead) return in.seek(h.start + 4 + kGraphicHeadSkip), OpenResult::Ok;
    std::vector<BYTE> bytes(h.length);
    bytes.resize(in.readSome(bytes));
    const Body body(bytes);
    if (h.type == kStyle && styles_.empty()) {
        // Styles are numbered from 1 in the order of their records, which follow one another. The first eight
        // bytes are the same in every writer's records: the number format, the alignment, two bytes of which the
        // second is always 0x30, and the font number.
        in.seek(h.start);
        for (RecordHead s = head(); s.type == kStyle && s.length >= kStyleBytes; s = head()) {
            BYTE style[kStyleBytes];
            in.read(style);
            in.skip(s.length - kStyleBytes);
            styles_.push_back({style[0], style[1], style[4]});
        }
        in.seek(h.start);
        in.skip(4 + h.length);
    } else if (h.type == kFont && fonts_.size() < kMaxFonts) {
        const BYTE flags = body.u8(2);
        fonts_.push_back(static_cast<WORD>((flags & 1 ? 1 : 0) | (flags & 2 ? 2 : 0) | (flags & 4 ? 4 : 0) |
                                           (flags & 0x20 ? 8 : 0)));
    } else if (h.type == kUserFormat && userFormats_.size() < kMaxUserFormats) {
        const auto text = reinterpret_cast<const char*>(bytes.data());
        const std::size_t length = bytes.size() > 2 ? strnlen(text + 2, bytes.size() - 2) : 0;
        userFormats_.push_back(
            {body.u16(0), parseUserFormat(std::string_view(text + std::min<std::size_t>(2, bytes.size()), length))});
    }
    return OpenResult::Ok;
}

// Embedded data runs to the pair '$', 3 (or '$', 0xFF, 0xFF), then a length of bytes to pass over; the record's
// own length does not count. The end of the file ends the scan.
void QpwFilter::skipEmbedded() {
    for (int previous = -1, c = in.get(); c >= 0; previous = c, c = in.get()) {
        if (previous != '$') continue;
        if (c == 3) break;
        if (c == 0xFF && in.peek() == 0xFF) {
            in.get();
            break;
        }
    }
    const WORD length = in.u16leOrFF();
    in.skip(length);
}

// After an object record comes, records later, the head of its embedded data; the records between go by their
// lengths.
void QpwFilter::skipToEmbeddedHead() {
    for (RecordHead h = head(); h.type != kEnd; h = head()) {
        if (h.type == kEmbeddedHead) {
            in.seek(h.start);
            return;
        }
        in.seek(h.bodyEnd());
    }
}

void QpwFilter::section() {
    out.putSectionType(SectionType::Cells);
    saved.headCut = !startPage();
    out.setDateBase(2415019, 0);
}

// The page's head up to its column extents, then its columns; false when the file ends first.
bool QpwFilter::startPage() {
    saved.row = saved.column = saved.lastColumn = saved.rowCount = 0;
    WORD defaultWidth = 9;
    long widths = -1;
    for (bool extents = false; !extents;) {
        const RecordHead h = head();
        if (h.type == kEnd) return false;
        std::vector<BYTE> bytes(h.length);
        bytes.resize(in.readSome(bytes));
        const Body body(bytes);
        switch (h.type) {
            case kPageBegin:
                saved.page = body.u8(0);
                pageName_ = "Sheet " + lotus::columnLetters(saved.page);
                break;
            case kPageName:
                pageName_.assign(
                    reinterpret_cast<const char*>(bytes.data()),
                    strnlen(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 19)));
                break;
            case kDefaultWidth:
                defaultWidth = charactersOf(body.u16(0));
                break;
            case kColumnWidth:
                if (widths < 0) widths = h.start;
                break;
            case kObject:
                in.seek(h.bodyEnd());
                skipToEmbeddedHead();
                continue;
            case kColumnExtents:
                for (std::size_t k = 0; k + 6 <= body.size(); k += 6) {
                    saved.lastColumn =
                        std::max<WORD>(saved.lastColumn, std::min<WORD>(body.u16(k), lotus::kLastColumn));
                    saved.rowCount = std::max<WORD>(saved.rowCount, static_cast<WORD>(body.u16(k + 4) + 1));
                }
                extents = true;
                break;
            default:
                break;
        }
        in.seek(h.bodyEnd());
    }
    saved.pageDataStart = in.tell();
    out.putSectionName(pageName_.c_str());
    out.startCellInfo();
    for (WORD c = 0; c <= saved.lastColumn; ++c) {
        WORD width = defaultWidth;
        if (widths >= 0) {
            in.seek(widths);
            const RecordHead h = head();
            const WORD column = in.u16leOrFF();
            if (h.type == kColumnWidth && column == c) {
                width = charactersOf(in.u16leOrFF());
                widths = h.bodyEnd();
            } else if (h.type != kColumnWidth) {
                widths = -1;
            }
        }
        lotus::putColumn(out, width, lotus::columnLetters(c));
    }
    out.endCellInfo();
    indexColumns();
    return true;
}

// Each column's first cell record on the page, and the page's end: its page-end record, a cell beyond its
// columns, or the end of the file.
void QpwFilter::indexColumns() {
    firstCell_.fill(-1);
    cursors_.fill(ColumnCursor{});
    in.seek(saved.pageDataStart);
    for (;;) {
        const RecordHead h = head();
        if (h.type == kPageEnd || h.type == kEnd) {
            saved.pageEnd = h.start;
            break;
        }
        if (h.type >= kBlank && h.type <= kFormula) {
            const int column = in.get();
            if (column > saved.lastColumn) {
                saved.pageEnd = h.start;
                break;
            }
            if (column >= 0 && firstCell_[static_cast<std::size_t>(column)] < 0)
                firstCell_[static_cast<std::size_t>(column)] = h.start;
        }
        in.seek(h.bodyEnd());
    }
    indexedPage_ = saved.page;
    in.seek(saved.pageDataStart);
}

void QpwFilter::seek() {
    if (saved.page != indexedPage_) indexColumns();
    in.seek(saved.position);
}

void QpwFilter::read() {
    if (saved.headCut) {
        out.putBreak(BreakType::EndOfFile);
        return;
    }
    if (saved.row >= saved.rowCount) {
        endPage();
        return;
    }
    const lotus::ColumnRange range = lotus::wantedColumns(out, saved.lastColumn);
    const WORD lastToRead = std::min(range.last, saved.lastColumn);
    if (lastToRead < range.first) {
        out.putBreak(BreakType::EndOfFile);
        return;
    }
    saved.column = std::max(saved.column, range.first);
    while (readCell(range, lastToRead) == Flow::Continue) {
    }
}

// After the page's cells: the next page, or the end of the pages.
Flow QpwFilter::endPage() {
    in.seek(saved.pageEnd);
    for (;;) {
        const RecordHead h = head();
        if (h.type == kPageBegin) {
            in.seek(h.start);
            return out.putBreak(BreakType::EndOfSection);
        }
        if (endsPages(h.type)) return out.putBreak(BreakType::EndOfFile);
        in.seek(h.bodyEnd());
    }
}

Flow QpwFilter::readCell(const lotus::ColumnRange& range, WORD lastToRead) {
    if (findCell()) {
        const long at = in.tell();
        in.seek(at - 8);
        const RecordHead h = head();
        putCell(h);
    } else {
        lotus::putEmptyCell(out);
    }
    bool pageDone = false;
    if (++saved.column > lastToRead) {
        saved.column = range.first;
        pageDone = ++saved.row >= saved.rowCount;
    }
    if (out.putBreak(BreakType::Cell) == Flow::Stop) return Flow::Stop;
    if (pageDone) {
        endPage();
        return Flow::Stop;
    }
    return Flow::Continue;
}

// Finds the record of the cell at the walk's place through its column's cursor; the reader is left behind the
// cell's row word.
bool QpwFilter::findCell() {
    const WORD c = saved.column;
    if (c >= firstCell_.size() || firstCell_[c] < 0) return false;
    ColumnCursor& cursor = cursors_[c];
    in.seek(cursor.next < 0 || cursor.row > saved.row ? firstCell_[c] : cursor.next);
    for (;;) {
        const RecordHead h = head();
        if (h.type == kString) {
            in.seek(h.bodyEnd());
            continue;
        }
        if (h.type < kBlank || h.type > kFormula || h.length < 5) return false;
        const int column = in.get();
        in.get();
        const WORD row = in.u16leOrFF();
        if (column != c || row >= saved.row) {
            if (column != c || row != saved.row) return false;
            cursor = {h.bodyEnd(), static_cast<WORD>(row + 1)};
            return true;
        }
        in.seek(h.bodyEnd());
    }
}

// The cell of the record; the reader is left behind it (or behind the text record of a formula).
void QpwFilter::putCell(const RecordHead& h) {
    std::vector<BYTE> bytes(h.length);
    bytes.resize(in.readSome(bytes));
    const Body body(bytes);
    const WORD style = static_cast<WORD>((body.u16(4) >> 3) & 0xFFF);
    DataCell cell = lotus::dataCell(StorageType::Integer);
    switch (h.type) {
        case kInteger:
            sheet::setInteger(cell, body.s16(6));
            break;
        case kNumber:
            cell = lotus::realCell(StorageType::Double, body.from(6).first(8).bytes());
            break;
        case kLabel:
            return putLabel(body.from(6).bytes(), style, true);
        case kFormula: {
            cell = lotus::realCell(StorageType::Double, body.from(6).first(8).bytes());
            if (body.u8(12) >= 0xF0 && (body.u8(13) & 0x7F) == 0x7F) {
                const RecordHead next = head();
                if (next.type == kString) {
                    std::vector<BYTE> text(next.length);
                    text.resize(in.readSome(text));
                    return putLabel(Body(text).from(6).bytes(), 0, false);
                }
                in.seek(next.start);
                cell = lotus::integerCell(body.s16(6));
            }
            break;
        }
        default:
            return lotus::putEmptyCell(out);
    }
    applyStyle(cell, style);
    out.putDataCell(&cell);
}

// A label: its prefix aligns it, unless its style says otherwise; the text runs to a zero byte or the record's
// end, and after the first piece also to a 0xFF byte.
void QpwFilter::putLabel(std::span<const BYTE> body, WORD style, bool styled) {
    const BYTE prefix = body.empty() ? 0 : body[0];
    WORD alignment = prefix == '"' ? 1 : prefix == '^' ? 2 : 0;
    WORD attributes = 0;
    if (styled && style > 0 && style <= styles_.size()) {
        const Style& s = styles_[style - 1u];
        static constexpr WORD kAlignments[4] = {0, 0, 2, 1};
        if (s.alignment & 3) alignment = kAlignments[s.alignment & 3];
        if (s.font >= 1 && s.font <= fonts_.size()) attributes = fonts_[s.font - 1u];
    }
    std::span<const BYTE> text = body.subspan(std::min<std::size_t>(1, body.size()));
    std::size_t n = 0;
    while (n < text.size() && text[n] != 0 && !(n >= sheet::kTextPiece && text[n] == 0xFF)) ++n;
    lotus::putText(out, alignment, attributes, text.first(n));
}

// The cell's style: its number format (a date or time code, or a user format) and its alignment and font.
void QpwFilter::applyStyle(DataCell& cell, WORD style) const {
    if (style == 0 || style > styles_.size()) return;
    const Style& s = styles_[style - 1u];
    const unsigned t = (s.format >> 4) & 7, k = s.format & 0xF;
    const auto set = [&cell](const Format& f) {
        cell.displayType = f.displayType;
        cell.displayFlags = f.displayFlags;
        cell.dateTimeFlags = f.dateTimeFlags;
        cell.details = f.details;
    };
    switch (t) {
        case 1:
            set({4, cell.displayFlags, cell.dateTimeFlags, static_cast<WORD>(k)});
            break;
        case 2:
            set({3, cell.displayFlags, cell.dateTimeFlags, static_cast<WORD>(k)});
            break;
        case 3:
            set({1, 8, 0, static_cast<WORD>(k)});
            break;
        case 4:
            set({2, cell.displayFlags, cell.dateTimeFlags, static_cast<WORD>(k)});
            break;
        case 5:
            set({4, 8, 0, static_cast<WORD>(k)});
            break;
        case 7: {
            const auto found =
                std::find_if(userFormats_.begin(), userFormats_.end(), [k](const UserFormat& u) { return u.id == k; });
            if (found != userFormats_.end()) set(found->format);
            break;
        }
        default: {
            static constexpr Format kCodes[14] = {{},
                                                  {},
                                                  {},
                                                  {},
                                                  {},
                                                  {6, 0x2200, 33, 0x650},
                                                  {6, 0x2200, 32, 0x50},
                                                  {6, 0x2200, 1, 0x408},
                                                  {6, 0x4100, 33, 0x688},
                                                  {6, 0x4100, 32, 0x88},
                                                  {7, 0, 12, 0x1000},
                                                  {7, 0, 10, 0x1000},
                                                  {7, 0, 4, 0x1000},
                                                  {7, 0, 2, 0x1000}};
            if (k >= 5 && k <= 13) set(kCodes[k]);
            break;
        }
    }
    static constexpr WORD kAlignments[4] = {0, 0, 2, 1};
    if (s.alignment & 3) cell.alignment = kAlignments[s.alignment & 3];
    if (s.font >= 1 && s.font <= fonts_.size()) cell.attributes = fonts_[s.font - 1u];
}

}  // namespace vistrel::qpw

VISTREL_FILTER(vistrel::qpw::QpwFilter)
