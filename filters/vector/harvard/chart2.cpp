// Version 2 charts: text lines placed from the page's text origin, and drawing records whose objects are
// lists of small drawing commands. Text is white on the page's black.
#include <algorithm>

#include "filters/vector/harvard/harvard.h"

namespace vistrel::harvard {
namespace {

using frame::Flow;

// read2 acts on these types. A body of another type is taken whole by its length and dropped, so
// an unfamiliar record cannot shift the reading of the next head.
enum Record2 : WORD {
    kEndOfChart = 1,
    kTextLine = 33,
    kTextAtPoint = 34,
    kBulletKind = 50,
    kDrawing = 300,
};

// A command carries no length, so its case must read exactly the words that belong to it; one word
// too few or too many and the next operand would be taken for a command. An unlisted code uses up
// its own word and nothing more.
enum Command : WORD {
    kLine = 2,
    kArea = 3,
    kText = 8,
    kFontHeight = 9,
    kAlign = 10,
    kCountOfNext = 12,
    kLine16 = 16,
    kEnd = 19,
    kFill = 22,
    kEllipse = 23,
    kLine24 = 24,
    kRoundBox = 25,
};

constexpr WORD kObject = 20;
constexpr DWORD kWhite = 0x02FFFFFF;
constexpr SHORT kDrawingPenWidth = 20;

// Sums are formed in long and held to the 16-bit range, so 40000 becomes 32767 where a bare cast
// would wrap to -25536.
SHORT s(long v) {
    return static_cast<SHORT>(std::clamp<long>(v, -32768, 32767));
}

VectorBrushStyle fillOf(BYTE flag) {
    return flag ? VectorBrushStyle::Solid : VectorBrushStyle::Hollow;
}

}  // namespace

// Reading can stop after a break and go on in a later call, so what must survive lives in saved. A
// drawingEnd of zero or more means the last call stopped inside a drawing record, and the rest of
// that record comes before the next head.
void HarvardFilter::read2(const vector::VectorWriter& w) {
    if (saved.drawingEnd >= 0 && drawingRecord(w) == Flow::Stop) return;
    for (;;) {
        bool end = false;
        const RecordHead h = readHead(reader_, end);
        if (end || h.type == kEndOfChart) {
            endChart();
            return;
        }
        if (h.type == kDrawing) {
            // The end is an absolute reader position, so it still holds when the record is
            // resumed: a body of 200 bytes starting at 1000 ends at 1200. The body is not taken as
            // a block here, because its objects are read straight from the reader with breaks
            // between them.
            saved.drawingEnd = reader_.tell() + h.length;
            // Drawing records name no pen: their lines are white, as the text is.
            saved.attrs.pen =
                VectorPen{static_cast<WORD>(VectorPenStyle::Solid), kDrawingPenWidth, kDrawingPenWidth, kWhite};
            w.pen(saved.attrs.pen);
            if (drawingRecord(w) == Flow::Stop) return;
            continue;
        }
        const std::vector<BYTE> body = reader_.take(h.length);
        Fields f(body);
        if (h.type == kTextLine || h.type == kTextAtPoint) {
            // An empty body makes no break. A body with bytes makes one even if its character
            // count is zero and nothing was written.
            const bool sent = f.size() > 0;
            textLine2(w, f, h.type == kTextAtPoint);
            if (sent && w.groupBreak() == Flow::Stop) return;
        } else if (h.type == kBulletKind) {
            const BYTE k = f.u8();
            // These are the kind numbers that bullet() draws: 2 gives the flat bar 253, 3 the two
            // strokes 251, 4 the square 254, and other values the ellipse 250. The choice holds
            // for later text lines until another such record.
            saved.text2.bulletKind = k == 2 ? 253 : k == 3 ? 251 : k == 4 ? 254 : 250;
        }
    }
}

// The objects of a drawing record, each followed by a break, up to the record's end.
Flow HarvardFilter::drawingRecord(const vector::VectorWriter& w) {
    while (reader_.tell() + 2 <= saved.drawingEnd && !reader_.atEnd()) {
        // Words that do not open an object are passed over one at a time, until the next 20 or the
        // record's end.
        if (reader_.word() != kObject) continue;
        const WORD kind = reader_.word();
        const std::vector<BYTE> attributes = reader_.take(reader_.word());
        const frame::Record<frame::ByteOrder::Little> a(attributes);
        // The fill flag sits at byte 7 for kinds 2 and 4 and at byte 1 for 5 and 6. The style is
        // just stored here; an area command sends it, and other kinds keep the style left by
        // earlier objects.
        if (kind == 2 || kind == 4) saved.attrs.brush.style = static_cast<WORD>(fillOf(a.u8(7)));
        if (kind == 5 || kind == 6) saved.attrs.brush.style = static_cast<WORD>(fillOf(a.u8(1)));
        // A count of four-byte entries precedes the commands: a count of 3 skips 12 bytes.
        reader_.skip(4L * reader_.word());
        commands2(w);
        reader_.word();
        // The record must be marked finished before the break, since Stop returns at once and the
        // next call would otherwise look for more objects here. With -1 the loop condition also
        // fails, and the seek below is passed over.
        if (reader_.tell() >= saved.drawingEnd) saved.drawingEnd = -1;
        if (w.groupBreak() == Flow::Stop) return Flow::Stop;
    }
    // Reached when the loop ran out without an object closing the record, for example with one odd
    // byte left; the next head is then read from the record's end.
    if (saved.drawingEnd >= 0) reader_.seek(saved.drawingEnd);
    saved.drawingEnd = -1;
    return Flow::Continue;
}

// A point takes four bytes and must end within the record, so a count of 5 with 12 bytes left
// gives 3 points. The first one is kept for a later text record of type 34; an empty list leaves
// the earlier point in place.
std::vector<VectorPoint> HarvardFilter::points2(std::size_t count) {
    std::vector<VectorPoint> points;
    for (std::size_t k = 0; k < count && reader_.tell() + 4 <= saved.drawingEnd; ++k) {
        const SHORT x = static_cast<SHORT>(reader_.word());
        points.push_back({x, static_cast<SHORT>(reader_.word())});
    }
    if (!points.empty()) saved.text2.firstPoint = points[0];
    return points;
}

// Drawing commands up to the end command, the record's end or the end of the data.
void HarvardFilter::commands2(const vector::VectorWriter& w) {
    Attributes& at = saved.attrs;
    // Starts at zero for each command list, so a kLine16 with no count before it gets no points.
    // It is not cleared after use and serves later kLine16 commands too.
    WORD countOfNext = 0;
    // The style is stored as well as sent, so it also becomes the fill of areas that follow.
    const auto brush = [&](BYTE flag) {
        at.brush.style = static_cast<WORD>(fillOf(flag));
        w.brush(at.brush);
    };
    while (reader_.tell() + 2 <= saved.drawingEnd && !reader_.atEnd()) {
        const WORD code = reader_.word();
        if (code == kEnd) return;
        switch (code) {
            case kLine:
            case kLine24: {
                const WORD n = reader_.word();
                reader_.word();
                w.poly(PolyType::Polyline, points2(n));
                break;
            }
            case kArea: {
                const WORD n = reader_.word();
                const bool filled = reader_.word() != 0;
                w.brush(at.brush);
                w.poly(filled ? PolyType::Polygon : PolyType::Polyline, points2(n));
                break;
            }
            // These have no effect, but their operand must be consumed: left in place, an operand
            // of 19 would end the list.
            case 5:
            case 6:
            case 7:
            case 21:
                reader_.word();
                break;
            case kText: {
                const SHORT x = static_cast<SHORT>(reader_.word()), y = static_cast<SHORT>(reader_.word());
                // A negative result counts as zero, which keeps the cast to size_t from turning it
                // into a huge length.
                const int c = std::max(reader_.get(), 0);
                const std::vector<BYTE> chars = reader_.take(static_cast<std::size_t>(c));
                const int flags = std::max(reader_.get(), 0);
                // The flag byte is followed by c - 1 more bytes and a closing one, so a text of 5
                // characters takes 1 + 5 + 1 + 4 + 1 = 12 bytes.
                reader_.skip(std::max(c - 1, 0));
                reader_.get();
                VectorFont font = saved.state.font;
                font.weight = static_cast<SHORT>(flags & 2 ? 700 : 400);
                font.italic = flags & 4 ? 1 : 0;
                font.underline = flags & 8 ? 1 : 0;
                w.font(font);
                w.textOut({x, y}, saved.text2.align, std::string(chars.begin(), chars.end()));
                break;
            }
            case kFontHeight: {
                VectorFont font = saved.state.font;
                font.height = static_cast<SHORT>(reader_.word());
                w.font(font);
                break;
            }
            case kAlign: {
                const WORD v = reader_.word();
                // 14 is 8 with the 6 that textLine2 uses for justification 2, and 10 is 8 with the
                // 2 it uses for justification 3. The value stays for texts in later objects.
                saved.text2.align = static_cast<WORD>(v == 2 ? 14 : v == 3 ? 10 : 8);
                break;
            }
            case kCountOfNext:
                countOfNext = reader_.word();
                break;
            case kLine16: {
                const WORD shown = reader_.word();
                reader_.word();
                // The full count is read even though fewer points are drawn, so the reader ends up
                // behind the list: count 10 and shown 4 consume 40 bytes and draw 4 points. The
                // resize can shorten the list but not lengthen it.
                std::vector<VectorPoint> points = points2(countOfNext);
                points.resize(std::min<std::size_t>(shown, points.size()));
                w.poly(PolyType::Polyline, points);
                break;
            }
            case kFill:
                reader_.word();
                reader_.word();
                brush(static_cast<BYTE>(reader_.word()));
                break;
            case kEllipse: {
                const SHORT cx = static_cast<SHORT>(reader_.word()), cy = static_cast<SHORT>(reader_.word());
                const SHORT rx = static_cast<SHORT>(reader_.word()), ry = static_cast<SHORT>(reader_.word());
                reader_.word();
                brush(static_cast<BYTE>(reader_.word()));
                // Centre and radii become left, top, right, bottom with y growing upwards: centre
                // 500, 400 and radii 100, 50 give 400, 450, 600, 350.
                w.ellipse({s(cx - rx), s(cy + ry), s(cx + rx), s(cy - ry)});
                break;
            }
            case kRoundBox: {
                const WORD c = reader_.word();
                const SHORT x1 = static_cast<SHORT>(reader_.word()), y1 = static_cast<SHORT>(reader_.word());
                const SHORT x2 = static_cast<SHORT>(reader_.word()), y2 = static_cast<SHORT>(reader_.word());
                reader_.word();
                brush(static_cast<BYTE>(reader_.word()));
                w.roundRect({x1, y1, x2, y2}, c, c);
                break;
            }
            default:
                break;
        }
    }
}

// A text line of the chart (33) placed from the page, or a text at the first point of the last point list (34).
void HarvardFilter::textLine2(const vector::VectorWriter& w, Fields& f, bool atPoint) {
    Text2& t = saved.text2;
    w.bkMode(VectorBkMode::Transparent);
    VectorFont font = saved.state.font;
    VectorPoint at = t.firstPoint;
    WORD align = 0;
    BYTE count = 0;
    if (atPoint) {
        f.skip(2);
        count = f.u8();
    } else {
        f.skip(2);
        const BYTE kind = f.u8();
        f.skip(4);
        const LONG size = floatValue(f.u32());
        f.skip(1);
        const BYTE j = f.u8();
        // Zero or a value above 3 keeps the justification of an earlier line.
        if (j >= 1 && j <= 3) t.justification = j;
        if (kind == 2) {
            at = {saved.box.right, saved.box.bottom};
            align = 8;
        } else {
            at = t.origin;
        }
        if (t.justification == 2) {
            align = static_cast<WORD>(align | 6);
            at.x = s((saved.box.right - saved.box.left) / 2);
        } else if (t.justification == 3) {
            align = static_cast<WORD>(align | 2);
            at.x = saved.box.right;
        }
        f.skip(8);
        count = f.u8();
        if (size != 0 && count > 0) font.height = s(size * 250L);
        // The origin steps down by one font height before the line is placed: 15000 with height
        // 1000 gives 14000. Kind 2 leaves it alone, and an empty line of kind 1 does not move it,
        // while empty lines of other kinds leave a blank row.
        if (kind != 2 && (count > 0 || kind != 1)) {
            t.origin.y = s(t.origin.y - font.height);
            at.y = t.origin.y;
        }
        if (count > 0 && kind > 2 && t.bulletSetting[0] == 1 && t.bulletSetting[1] == 2) {
            // The bullet is drawn at the line's start before at.x moves, and the text then follows
            // one font height to the right. bullet() puts the saved pen and brush back itself.
            bullet(w, t.bulletKind, 1000, at, kWhite);
            at.x = s(at.x + font.height);
        }
    }
    // Must stay below the origin step, or empty lines would take up no height.
    if (count == 0) return;
    std::string chars;
    for (BYTE k = 0; k < count && f.left() > 0; ++k) chars += static_cast<char>(f.u8());
    f.skip(1);
    const BYTE flags = f.u8();
    font.weight = static_cast<SHORT>(flags & 2 ? 700 : 400);
    font.italic = flags & 4 ? 1 : 0;
    font.underline = flags & 8 ? 1 : 0;
    w.font(font);
    w.textOut(at, align, chars);
}

}  // namespace vistrel::harvard
