// RF70WPG2 shows a WordPerfect Graphics 2 picture, standalone or as a document hands it over, as one section:
// a bitmap when the file's first picture content is bitmap data, else a drawing.
//
// A file is a 16-byte header (with the offset of the records, the version and the encryption word) and then
// records; a picture handed over without the header starts with its records. The open scans the records up to
// the first content, taking the drawing's units and box, the colour table and the bitmap object's resolution on
// the way; an object capsule may point into an object image record, whose inner records are then the content.
#include <algorithm>
#include <cstring>
#include <string>

#include "filters/bitmap/common/bitmap.h"
#include "filters/common/vector/vector_writer.h"
#include "filters/frame/exports.h"
#include "filters/vector/wpg2/wpg2_bitmap.h"
#include "filters/vector/wpg2/wpg2_records.h"

namespace vistrel {
namespace {

using frame::Flow;
using wpg2::Body;
using wpg2::ObjectHeader;
using wpg2::RecordHead;
using wpg2::RecordType;

// The version byte at offset 10 of the file header must equal this, or open() returns BadFile.
constexpr BYTE kVersion = 2;
// Used for an axis whose units word, read as a signed number, is zero or negative.
constexpr SHORT kDefaultUnits = 1200;

// Where the text of the next text data record goes: a line at a point, or a block in a box.
struct TextPlace {
    enum Kind : BYTE { Block, Line };
    // Text data that comes before any text line or text block record is placed as a block in the
    // default box.
    BYTE kind = Block;
    VectorPoint at;
    WORD align = 0;
    VectorRect box;
};

// A compound path whose member records are still being read.
struct PathProgress {
    // Goes down by one for each record after the compound path, whether it draws or not; 0 means
    // that no path is open.
    DWORD recordsLeft = 0;
    WORD drawMode = 0;
    VectorPen pen;  // the pen and brush in force where the path began, which draw it
    VectorBrush brush;
};

// Everything of a drawing that changes from record to record.
struct DrawingProgress {
    vector::VectorState state;  // what the records sent
    VectorPen pen;              // the object pen and brush, which brush records may change silently
    VectorBrush brush;
    // Counts records of any type, not only brush ones. While it is above 0, brush colour and
    // pattern records change `brush` without sending it. With 2 from the drawing start, the next
    // two records are covered and a brush change in the third is sent.
    DWORD silentBrushRecords = 0;
    PathProgress path;
    bool groupOpen = false;  // of a rotated text block
    TextPlace text;
};

// All that changes between read steps. A new field that one step leaves for the next belongs here,
// not in the filter's own members: those hold what open() found, and section() clears only this
// struct.
struct SaveData {
    long position = 0;
    DrawingProgress drawing;
    wpg2::BitmapProgress bitmap;
};

// Red goes into the low byte: 0x12, 0x34, 0x56 give 0x563412.
DWORD rgb(BYTE red, BYTE green, BYTE blue) {
    return static_cast<DWORD>(red | green << 8 | blue << 16);
}

DWORD readColour(Body& b) {
    // Three declarators in one statement are read from left to right. Passing the u8() calls
    // straight to rgb() would leave their order to the compiler and could swap the channels.
    const BYTE red = b.u8(), green = b.u8(), blue = b.u8();
    b.skip(1);
    return rgb(red, green, blue);
}

// The hatch of a brush pattern number of 4 to 31.
WORD hatchOf(WORD pattern) {
    // Several pattern numbers share one hatch, and a number without a case, such as 6 or 16,
    // becomes a diagonal cross. The caller checks the range of 4 to 31, so a solid pattern does
    // not get here.
    switch (pattern) {
        case 4:
        case 5:
        case 18:
        case 25:
        case 27:
            return static_cast<WORD>(VectorHatch::Cross);
        case 8:
        case 9:
            return static_cast<WORD>(VectorHatch::Horizontal);
        case 10:
        case 11:
            return static_cast<WORD>(VectorHatch::Vertical);
        case 12:
        case 13:
            return static_cast<WORD>(VectorHatch::ForwardDiagonal);
        case 14:
        case 15:
            return static_cast<WORD>(VectorHatch::BackwardDiagonal);
        default:
            return static_cast<WORD>(VectorHatch::DiagonalCross);
    }
}

// Bytes of a text data record: printable characters, a few mapped ones, and groups that set the font's size or
// the text colour.
struct DecodedText {
    std::string chars;
    SHORT fontSize = -1;  // the size word of a font group, -1 for none
    bool coloured = false;
    DWORD colour = 0;
};

// Walks the bytes once, stepping over each group by its length. The result carries one size and
// one colour for the whole string, so a later group in the same record replaces an earlier one's
// value even for the characters before it.
DecodedText decodeText(std::span<const BYTE> bytes) {
    const frame::Record<frame::ByteOrder::Little> r(bytes);
    DecodedText t;
    for (std::size_t i = 0; i < bytes.size();) {
        const BYTE b = bytes[i];
        if (b >= 0x20 && b <= 0x7E) {
            t.chars += static_cast<char>(b);
        } else if (b == 128 || b == 129) {
            t.chars += ' ';
        } else if (b == 131 || b == 132) {
            t.chars += '-';
        } else if (b == 211 || b == 212 || b == 224 || b == 225) {
            const BYTE sub = r.u8(i + 1);
            // The length counts from the group's first byte. The minimum of 4, which covers the
            // code, the sub-code and the length word, keeps the loop moving when the file says 0;
            // a length past the end simply ends the loop.
            const std::size_t length = std::max<std::size_t>(r.u16(i + 2), 4);
            // The size word lies 10 bytes into the group. The has() test keeps a group that is cut
            // short from setting a size.
            if (b == 212 && sub == 27 && r.has(i + 10, 2)) t.fontSize = static_cast<SHORT>(r.u16(i + 10));
            // Bit 0x40 of the word at offset 5 tells that the three colour bytes at offsets 7 to 9
            // count; without it the text colour stays as it was.
            if (b == 225 && sub == 12 && (r.u16(i + 5) & 0x40) && r.has(i + 7, 3)) {
                t.coloured = true;
                t.colour = rgb(r.u8(i + 7), r.u8(i + 8), r.u8(i + 9));
            }
            i += length;
            continue;
        } else if (b == 240) {
            // This code has no length word: the group is four bytes long, the code included.
            i += 4;
            continue;
        }
        // Bytes that no branch knows are dropped one at a time and add nothing to the text.
        ++i;
    }
    return t;
}

// open() scans to the first picture content and so settles whether the picture is a bitmap or a
// drawing. section() then clears the saved state and declares the section, and read() sends one
// step at a time. tell() and seek() carry the input position across steps, and bitmapAt_ picks the
// branch in each of these methods.
class Wpg2Filter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::WordPerfectGraphic2), FormatClass::Image, "WordPerfect 2 Graphic (WPG)"},
        {static_cast<WORD>(FormatId::WordPerfectGraphicB), FormatClass::Image, "WordPerfect 2 Graphic (WPG)"},
    };

    OpenResult open(FormatId id) {
        // The scan sets these only when it meets the matching records, so a file without a
        // palette, drawing start or bitmap object record keeps the values given here. A palette
        // record overwrites single entries of the default table.
        palette_ = wpg2::defaultPalette();
        header_ = VectorHeader{};
        font_ = VectorFont{};
        bitmapAt_ = dotsPerInch_ = 0;
        bottomUp_ = false;
        precision_ = wpg2::Precision::Word;
        // A picture in the second format has no file header, so the input already stands at its
        // first record, and there is no version or encryption word to check.
        if (id != FormatId::WordPerfectGraphicB) {
            in.u32le();
            const DWORD dataOffset = in.u32le();
            in.skip(2);
            if (in.u8() != kVersion) return OpenResult::BadFile;
            in.skip(1);
            if (in.u16le() != 0) return OpenResult::Protected;
            in.seek(static_cast<long>(dataOffset));
        }
        return scan() ? OpenResult::Ok : OpenResult::Empty;
    }

    void section() {
        // The cleared state must come first: the lines below fill in the position, the writer's
        // state and the font.
        saved = {};
        if (bitmapAt_ == 0) {
            // The scan stopped inside the records, past the drawing start. The drawing is read
            // again from its first record, so that record() also sees the drawing start and the
            // pen and brush changes before the first shape.
            in.seek(restart_);
            saved.position = restart_;
            out.putSectionType(SectionType::Vector);
            vector::VectorWriter(out, saved.drawing.state).header(header_);
            // Kept as state and sent at the start of the first step: no chunk is open yet.
            saved.drawing.state.font = font_;
            // Marks the font as set, so that the resend() which opens each drawing step includes
            // it.
            saved.drawing.state.present |= vector::VectorState::kFont;
            return;
        }
        if (!layout_.hasRows()) {
            // A depth whose rows have no known layout, or a size no section takes: a section without rows.
            bitmap::declareSection(out, bitmap::makeHeader(kBitmapGrey, 1, 1, 8));
            saved.position = in.tell();
            return;
        }
        // Bit 0 of the flags word marks rows that run from the bottom up; the other bits come from
        // the layout.
        bitmap::declareSection(
            out, bitmap::makeHeader(static_cast<WORD>(layout_.flags | (bottomUp_ ? 1 : 0)), layout_.width,
                                    layout_.height, static_cast<WORD>(layout_.sectionBits), 1, dotsPerInch_));
        // A bitmap of two colours or fewer sends no palette. Above that, the entries are the
        // default table with the file's own palette records laid over it, as far as the scan had
        // read them when it met the bitmap.
        if (layout_.paletteEntries > 2) {
            bitmap::Palette colours;
            for (std::size_t i = 0; i < layout_.paletteEntries; ++i)
                colours.push_back({palette_[i][0], palette_[i][1], palette_[i][2]});
            bitmap::putPalette(out, colours);
        }
        // The scan left the input at the end of the bitmap record, while the layout holds where
        // the rows begin. The position is therefore saved after the decoder has started, not
        // before.
        decoder_.start(layout_);
        saved.position = in.tell();
    }

    void tell() { saved.position = in.tell(); }
    void seek() {
        in.seek(saved.position);
        // The decoder's row buffers are not part of SaveData, so the last finished row must be
        // made again from its codes before a row repeat can copy it.
        if (bitmapAt_ != 0) decoder_.restore(saved.bitmap);
    }

    void read() {
        if (bitmapAt_ != 0) {
            if (!layout_.hasRows()) {
                // Must come before the decoder is used: section() returned without starting it for
                // such a bitmap.
                out.putBreak(BreakType::EndOfFile);  // a depth whose rows have no known layout
                return;
            }
            decoder_.step(saved.bitmap);
            return;
        }
        readDrawing();
    }

private:
    // Reads records up to the first picture content; false when there is none.
    bool scan() {
        // Where section() starts a drawing again; it moves when the content turns out to lie
        // inside an object image record.
        restart_ = in.tell();
        bool capsuleOpen = false;
        DWORD imagesSeen = 0, imageWanted = 0;
        for (;;) {
            const RecordHead h = wpg2::readHead(in);
            if (h.type == static_cast<BYTE>(RecordType::End)) return false;
            if (h.type == static_cast<BYTE>(RecordType::BitmapData)) {
                // Only the six bytes of geometry are parsed here; the rows begin right after them,
                // at h.body + 6, and are left to the decoder.
                const std::vector<BYTE> bytes = wpg2::readBody(in, h);
                Body b(bytes, precision_);
                const WORD width = b.u16(), height = b.u16();
                const BYTE depth = b.u8(), compression = b.u8();
                layout_ = wpg2::bitmapLayout(width, height, depth, compression, h.body + 6, h.end());
                // Cannot be 0 for a bitmap, as at least the four bytes of the record head come
                // before the body. That leaves 0 free to mean a drawing.
                bitmapAt_ = h.body;
                return true;
            }
            if (wpg2::isDrawingContent(h.type)) {
                // Added at the first content record because drawingStart() assigns the flags anew
                // and would wipe it if it were set earlier.
                header_.flags |= kVectorFreeColours;
                return true;
            }
            // Images are counted only once a capsule is open, since the test stops before the
            // increment otherwise. When the capsule lists no entry of kind 2, imageWanted stays 0,
            // no count matches it and the image records are passed over whole.
            if (h.type == static_cast<BYTE>(RecordType::ObjectImage) && capsuleOpen && ++imagesSeen == imageWanted) {
                // Goes into the image instead of past it: its inner records start two bytes into
                // the body. The header, palette and precision found outside stay in force for
                // them.
                in.seek(h.body + 2);
                restart_ = in.tell();
                continue;
            }
            const std::vector<BYTE> bytes = wpg2::readBody(in, h);
            Body b(bytes, precision_);
            switch (static_cast<RecordType>(h.type)) {
                case RecordType::DrawingStart:
                    drawingStart(b);
                    break;
                case RecordType::Palette:
                case RecordType::PaletteWords:
                    wpg2::readPalette(b, h.type == static_cast<BYTE>(RecordType::PaletteWords), palette_);
                    break;
                case RecordType::BitmapObject: {
                    const ObjectHeader object = wpg2::readObjectHeader(b);
                    // Passes four coordinates, whose size depends on the precision: 8 bytes when a
                    // coordinate takes two, 16 when it takes four.
                    b.skip(4 * b.coordBytes());
                    dotsPerInch_ = b.u16();
                    // The flag is set when the object's y scale differs from its neutral value, as
                    // it does for a picture flipped by a scale of -1.
                    bottomUp_ = object.transform.flags & kTransformYY;
                    break;
                }
                case RecordType::ObjectCapsule: {
                    wpg2::readObjectHeader(b);
                    b.skip(4 * b.coordBytes());
                    const WORD count = b.u16();
                    // A new capsule starts the count again, so only the images after it are
                    // matched with its entries.
                    imageWanted = imagesSeen = 0;
                    for (WORD k = 1; k <= count && b.left() >= 8; ++k) {
                        // Each entry is eight bytes, the kind first. The last entry of kind 2
                        // wins: kinds 1, 2, 2 make the third image the wanted one.
                        if (b.u8() == 2) imageWanted = k;
                        b.skip(7);
                    }
                    capsuleOpen = true;
                    break;
                }
                default:
                    break;
            }
        }
    }

    // Runs during the scan only; the second reading of the same record, in record(), sets the pen
    // and brush instead. The precision found here governs how each later body is read, in the scan
    // and in the drawing.
    void drawingStart(Body& b) {
        const SHORT unitsX = static_cast<SHORT>(b.u16()), unitsY = static_cast<SHORT>(b.u16());
        precision_ = b.u8() == 1 ? wpg2::Precision::Double : wpg2::Precision::Word;
        // The units and the precision byte have a fixed size, but the points after them do not, so
        // the rest is wrapped again with the precision just learnt.
        b = Body(b.rest(), precision_);
        const VectorPoint low = b.point(), high = b.point();
        header_.size = sizeof header_;
        header_.left = low.x;
        header_.bottom = low.y;
        header_.right = high.x;
        header_.top = high.y;
        // A drawing without units would scale by nothing.
        header_.unitsX = unitsX > 0 ? unitsX : kDefaultUnits;
        header_.unitsY = unitsY > 0 ? unitsY : kDefaultUnits;
        header_.flags = kVectorYUp;
        header_.background = 0x00FFFFFF;
        // The y axis points up, so the high point gives the top: low (0, 0) and high (1200, 900)
        // make {0, 900, 1200, 0}. Compound paths use this as their box.
        box_ = {low.x, high.y, high.x, low.y};
        const SHORT height = font_.height, width = font_.width;
        font_ = VectorFont{};
        font_.height = height;
        font_.width = width;
        font_.weight = 400;
        font_.pitchAndFamily = 81;
    }

    // The drawing, record by record, until a break ends the step or the drawing ends.
    void readDrawing() {
        DrawingProgress& d = saved.drawing;
        const vector::VectorWriter w(out, d.state);
        // Each step begins by sending the writer's saved state again, before any record can draw
        // with it.
        w.resend();
        for (;;) {
            const RecordHead h = wpg2::readHead(in);
            if (h.type == static_cast<BYTE>(RecordType::End) || h.type == static_cast<BYTE>(RecordType::DrawingEnd)) {
                endDrawing(w);
                return;
            }
            const std::vector<BYTE> bytes = wpg2::readBody(in, h);
            Body b(bytes, precision_);
            const bool drew = record(w, h, b);
            // Counted after the record was handled, so the last covered record is still silent.
            // The drawing start is left out because it has just set the count.
            if (d.silentBrushRecords > 0 && h.type != static_cast<BYTE>(RecordType::DrawingStart))
                --d.silentBrushRecords;
            // Also after the record, so that a path closes behind its last member's shape. The
            // compound path record itself is not a member of the path it begins.
            if (d.path.recordsLeft > 0 && h.type != static_cast<BYTE>(RecordType::CompoundPath)) pathMember(w, drew);
            // The step may end only here, when both counts are up to date and the input stands at
            // the next record head.
            if (drew && w.groupBreak() == Flow::Stop) return;
        }
    }

    // One record; true when it drew a shape or a text.
    bool record(const vector::VectorWriter& w, const RecordHead& h, Body& b) {
        DrawingProgress& d = saved.drawing;
        switch (static_cast<RecordType>(h.type)) {
            case RecordType::DrawingStart:
                w.bkMode(VectorBkMode::Transparent);
                d.brush = VectorBrush{};
                d.pen = VectorPen{static_cast<WORD>(VectorPenStyle::Solid), 5, 5, 0};
                w.brush(d.brush);
                w.pen(d.pen);
                d.silentBrushRecords = h.extension;
                return false;
            case RecordType::Polyline:
            case RecordType::Polyspline:
            case RecordType::Polycurve:
            case RecordType::Rectangle:
            case RecordType::Arc:
                return shape(w, static_cast<RecordType>(h.type), b);
            case RecordType::CompoundPath:
                beginPath(w, h, b);
                return false;
            case RecordType::TextLine:
                textLine(w, b);
                return false;
            case RecordType::TextBlock:
                textBlock(w, b);
                return false;
            case RecordType::TextData:
                textData(w, b);
                return true;
            case RecordType::PenColour:
                d.pen.colour = readColour(b);
                w.pen(d.pen);
                return false;
            case RecordType::PenSize:
            case RecordType::PenSizeDouble: {
                const bool wide = h.type == static_cast<BYTE>(RecordType::PenSizeDouble);
                // A wide size is 32 bits with the whole units in its upper half: 0x00050000 gives
                // 5, and the fraction is dropped.
                d.pen.widthX = static_cast<SHORT>(wide ? b.u32() >> 16 : b.u16());
                d.pen.widthY = static_cast<SHORT>(wide ? b.u32() >> 16 : b.u16());
                w.pen(d.pen);
                return false;
            }
            case RecordType::BrushColour:
                // A first byte other than 0 is followed by two more bytes before the colour.
                if (b.u8() != 0) b.skip(2);
                d.brush.colour = readColour(b);
                if (d.silentBrushRecords == 0) w.brush(d.brush);
                return false;
            case RecordType::BrushBackground: {
                const DWORD colour = readColour(b);
                // Sent only while the brush is hatched and not kept in the progress, so the result
                // depends on the pattern in force when this record arrives.
                if (d.brush.style == static_cast<WORD>(VectorBrushStyle::Hatched)) w.bkColour(colour);
                return false;
            }
            case RecordType::BrushPattern: {
                const WORD pattern = b.u16();
                // Numbers 0 to 3 and those above 31 give a solid brush. The old hatch value then
                // stays in the brush, but the style decides.
                const bool hatched = pattern >= 4 && pattern <= 31;
                d.brush.style = static_cast<WORD>(hatched ? VectorBrushStyle::Hatched : VectorBrushStyle::Solid);
                if (hatched) d.brush.hatch = hatchOf(pattern);
                if (d.silentBrushRecords == 0) w.brush(d.brush);
                return false;
            }
            default:
                return false;
        }
    }

    // Changes pen, brush and transform for one object and then puts them back. d.pen and d.brush
    // are not touched, so they can be sent again at the end as the values in force.
    bool shape(const vector::VectorWriter& w, RecordType type, Body& b) {
        const DrawingProgress& d = saved.drawing;
        const ObjectHeader object = wpg2::readObjectHeader(b);
        // An open polyline has no inside to fill, and its stroke and fill flags are not consulted:
        // it is drawn with the current pen.
        const bool openLine = type == RecordType::Polyline && !object.closed();
        if (!openLine) {
            if (!object.stroked()) w.pen(VectorPenStyle::None, d.pen.widthX, d.pen.colour);
            if (!object.filled()) w.brush(VectorBrushStyle::Hollow, d.brush.colour);
        }
        if (object.hasTransform()) w.transforms({&object.transform, 1});
        switch (type) {
            case RecordType::Polyline:
            case RecordType::Polyspline: {
                const bool spline = type == RecordType::Polyspline;
                const PolyType kind = object.closed() ? (spline ? PolyType::ClosedSpline : PolyType::Polygon)
                                                      : (spline ? PolyType::Spline : PolyType::Polyline);
                std::vector<VectorPoint> points(b.fitPoints(b.u16()));
                // The points are read in place, so the count must be settled by fitPoints() before
                // the vector is made.
                for (VectorPoint& p : points) p = b.point();
                w.poly(kind, points);
                break;
            }
            case RecordType::Polycurve:
                polycurve(w, object, b);
                break;
            case RecordType::Rectangle: {
                const VectorPoint a = b.point(), c = b.point();
                const SHORT roundX = b.coord(), roundY = b.coord();
                w.roundRect({a.x, a.y, c.x, c.y}, static_cast<WORD>(roundX), static_cast<WORD>(roundY));
                break;
            }
            default: {
                // An arc record is drawn as the full ellipse around its centre: centre (100, 50)
                // with radii 30 and 20 gives the box 70, 30, 130, 70.
                const VectorPoint c = b.point();
                const SHORT rx = b.coord(), ry = b.coord();
                w.ellipse({static_cast<SHORT>(c.x - rx), static_cast<SHORT>(c.y - ry), static_cast<SHORT>(c.x + rx),
                           static_cast<SHORT>(c.y + ry)});
                break;
            }
        }
        if (object.hasTransform()) {
            // The transform stays in force until another is sent, so a copy flagged as doing
            // nothing ends it before the next object.
            TransformEntry none = object.transform;
            none.flags = kTransformNoOp;
            w.transforms({&none, 1});
        }
        if (!openLine) {
            if (!object.stroked()) w.pen(d.pen);
            if (!object.filled()) w.brush(d.brush);
        }
        return true;
    }

    // Nodes of three points each: the control point before, the anchor, the control point after. The curve
    // runs from the first anchor through each node's controls; a closed one comes back to the first anchor.
    void polycurve(const vector::VectorWriter& w, const ObjectHeader& object, Body& b) {
        // The division drops a node that is not complete: room for 7 points gives 2 nodes, and 6
        // points are read.
        const std::size_t nodes = b.fitPoints(std::size_t{3} * b.u16()) / 3;
        if (nodes == 0) {
            w.poly(object.closed() ? PolyType::ClosedBezier : PolyType::Bezier, {});
            return;
        }
        std::vector<VectorPoint> stored(3 * nodes);
        for (VectorPoint& p : stored) p = b.point();
        std::vector<VectorPoint> points{stored[1]};
        if (object.closed()) {
            // With two nodes, stored as 0 to 5, a closed curve sends 1, 2, 3, 4, 5, 0, 1: seven
            // points, a start and three for each of two segments.
            points.insert(points.end(), stored.begin() + 2, stored.end());
            points.push_back(stored[0]);
            points.push_back(stored[1]);
        } else {
            // An open curve leaves out the first node's leading control and the last node's
            // trailing one. Two nodes send 1, 2, 3, 4; a single node sends just its anchor.
            points.insert(points.end(), stored.begin() + 2, stored.end() - 1);
        }
        w.poly(object.closed() ? PolyType::ClosedBezier : PolyType::Bezier, points);
    }

    // The pen and brush are copied at this point because the member records may change the
    // object's own before endPath() draws with the copies. The outline is part of the draw mode
    // whatever the object's flags say; the fill depends on them.
    void beginPath(const vector::VectorWriter& w, const RecordHead& h, Body& b) {
        PathProgress& path = saved.drawing.path;
        const ObjectHeader object = wpg2::readObjectHeader(b);
        path.recordsLeft = h.extension;
        path.drawMode = static_cast<WORD>(kPathOutline | (object.filled() ? kPathFill : 0));
        path.pen = saved.drawing.pen;
        path.brush = saved.drawing.brush;
        if (object.hasTransform())
            w.beginPath(box_, {&object.transform, 1});
        else
            w.beginPath(box_);
        // No member will arrive to bring the count to 0, so a path without members is closed at
        // once.
        if (path.recordsLeft == 0) endPath(w);
    }

    // After a record that belongs to the path in progress.
    void pathMember(const vector::VectorWriter& w, bool drew) {
        PathProgress& path = saved.drawing.path;
        // With three members that all draw, the first two each close a subpath and the third ends
        // the path. A member that draws nothing, such as a pen colour, uses up a count but closes
        // nothing.
        --path.recordsLeft;
        if (path.recordsLeft == 0)
            endPath(w);
        else if (drew)
            w.closeSubpath();
    }

    void endPath(const vector::VectorWriter& w) {
        const DrawingProgress& d = saved.drawing;
        // The path is drawn with the pen and brush kept from its start; afterwards the object's
        // current ones go out again, with any change the members made.
        w.pen(d.path.pen);
        w.brush(d.path.brush);
        w.endPath();
        w.drawPath(d.path.drawMode);
        w.pen(d.pen);
        w.brush(d.brush);
        // Comes last because `d` refers to the same progress. Clearing it also sets the count to
        // 0, so endDrawing() will not end the path a second time.
        saved.drawing.path = {};
    }

    void textLine(const vector::VectorWriter& w, Body& b) {
        TextPlace& t = saved.drawing.text;
        wpg2::readObjectHeader(b);
        b.skip(2);
        t.kind = TextPlace::Line;
        t.at = b.point();
        const BYTE horizontal = b.u8(), vertical = b.u8();
        // Horizontal 1 with vertical 3 gives 6 + 24 = 30.
        t.align = static_cast<WORD>(horizontal == 0 ? 0 : horizontal == 2 ? 2 : 6);
        if (vertical == 2 || vertical == 3) t.align = static_cast<WORD>(t.align + 24);
        const auto angle = static_cast<SHORT>(static_cast<DWORD>(b.u32() * 10) & 0xFFFF);
        VectorFont font = saved.drawing.state.font;
        // The writer's current font is compared first, so a run of lines at the same angle does
        // not send the font again for each line.
        if (font.escapement != angle || font.orientation != angle) {
            font.escapement = font.orientation = angle;
            w.font(font);
        }
    }

    void textBlock(const vector::VectorWriter& w, Body& b) {
        DrawingProgress& d = saved.drawing;
        const ObjectHeader object = wpg2::readObjectHeader(b);
        const VectorPoint low = b.point(), high = b.point();
        d.text.kind = TextPlace::Block;
        d.text.box = {low.x, high.y, high.x, low.y};
        if (object.hasTransform()) {
            TransformEntry t = object.transform;
            // Keeps the low four flags and adds rotation when there is an angle; the object's
            // other transform flags are dropped. The transform goes on a group around the text
            // frame, which textData() closes once the text is written.
            t.flags = static_cast<BYTE>((t.flags & 0x0F) | (t.angle != 0 ? kTransformRotation : 0));
            w.beginGroup(d.text.box, {&t, 1});
            d.groupOpen = true;
        }
        w.font(d.state.font);
    }

    void textData(const vector::VectorWriter& w, Body& b) {
        DrawingProgress& d = saved.drawing;
        const DecodedText text = decodeText(b.rest());
        if (text.fontSize >= 0) {
            VectorFont font = d.state.font;
            // A size word of 96 gives height 24 and width 12. Size and colour are sent before the
            // text, and both stay in force for later text records.
            font.height = static_cast<SHORT>(text.fontSize / 4);
            font.width = static_cast<SHORT>(text.fontSize / 8);
            w.font(font);
        }
        if (text.coloured) w.textColour(text.colour);
        if (d.text.kind == TextPlace::Line) {
            w.textOut(d.text.at, d.text.align, text.chars);
            return;
        }
        const VectorRect& box = d.text.box;
        w.beginTextFrame(VectorTextFrame{box, 0, 0, 0, {}});
        w.frameIndents({});
        w.frameAlign(VectorFrameAlign::Left);
        w.textRun(text.chars);
        w.endParagraph();
        w.endTextFrame();
        // The group encloses the frame, so it can end only after the frame has. Clearing the flag
        // keeps endDrawing() from ending it again.
        if (d.groupOpen) {
            w.endGroup();
            d.groupOpen = false;
        }
    }

    // The end of the drawing closes what it left open.
    void endDrawing(const vector::VectorWriter& w) {
        // The records can stop before a path has all its members or a rotated block has its text,
        // and both must be closed before the section's final break.
        if (saved.drawing.path.recordsLeft > 0) endPath(w);
        if (saved.drawing.groupOpen) {
            w.endGroup();
            saved.drawing.groupOpen = false;
        }
        out.putBreak(BreakType::EndOfFile);
    }

    // What the scan found; constant for the open file.
    wpg2::Palette palette_{};
    VectorHeader header_;
    VectorFont font_;
    VectorRect box_;
    wpg2::Precision precision_ = wpg2::Precision::Word;
    long restart_ = 0;
    long bitmapAt_ = 0;  // the bitmap record's body, 0 for a drawing
    wpg2::BitmapLayout layout_;
    WORD dotsPerInch_ = 0;
    bool bottomUp_ = false;
    // Holds references to the input and output of the base class, which are built before this
    // member.
    wpg2::BitmapDecoder decoder_{in, out};
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::Wpg2Filter)
