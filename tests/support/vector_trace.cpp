// The names and values of vector records, read field by field from the bytes as the engine would.
#include "tests/support/vector_trace.h"

#include <cstdio>
#include <cstring>

#include "contracts/vector_records.h"

namespace vistrel::test {
namespace {

// Reads the little-endian fields of one record in order; past the record's end every field reads 0 and the
// record is marked short.
class Fields {
public:
    // Null data counts as size 0, so the first read already marks the record short and the null
    // pointer is not read through.
    Fields(const void* data, WORD size) : bytes_(static_cast<const BYTE*>(data)), size_(data ? size : 0) {}

    // The cast restores the sign that u16 drops: the bytes FF FF give 65535 there and -1 here.
    long s16() { return static_cast<SHORT>(u16()); }
    unsigned long u16() {
        // A field must fit whole. With a single byte left the field reads 0, and that byte is
        // given up rather than used as half a value.
        if (at_ + 2 > size_) return shortOf();
        const unsigned long v = bytes_[at_] | (bytes_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    unsigned long u32() {
        // The low word is read in a statement of its own, since C++ does not fix which side of the
        // | runs first. If only two bytes are left, the low half is kept, the high half reads 0
        // and the record is marked short.
        const unsigned long low = u16();
        return low | (u16() << 16);
    }
    unsigned long u8() {
        if (at_ + 1 > size_) return shortOf();
        return bytes_[at_++];
    }
    std::size_t left() const { return at_ < size_ ? size_ - at_ : 0; }
    // Only the next left() bytes may be read from here, so callers bound their length by left()
    // first.
    const BYTE* here() const { return bytes_ + at_; }
    // Stops at the record's end without marking it short, unlike a read. Bytes that are merely
    // stepped over may therefore be missing without a note in the trace.
    void skip(std::size_t n) { at_ = std::min<std::size_t>(size_, at_ + n); }
    bool isShort() const { return short_; }

private:
    unsigned long shortOf() {
        short_ = true;
        // Moving to the end makes the shortage final. Otherwise a one-byte field after a failed
        // two-byte one would pick up the leftover byte and show a value from the wrong place.
        at_ = size_;
        return 0;
    }
    const BYTE* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool short_ = false;
};

std::string num(long v) {
    return std::to_string(v);
}

// Eight digits, high byte first, so the stored bytes 00 00 FF 00 print as #00ff0000. The top byte
// is shown as well, so a difference there is visible.
std::string colour(unsigned long c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%08lx", c);
    return text;
}

// x goes into a local first because the operands of + may be evaluated in either order, and each
// read moves the cursor. The same reason stands behind the locals in the functions below: a field
// that others follow is read in an earlier statement.
std::string point(Fields& f) {
    const long x = f.s16();
    return num(x) + "," + num(f.s16());
}

std::string rect(Fields& f) {
    const std::string a = point(f);
    return a + "," + point(f);
}

// Counted text: the count is the record's own, the characters are what is left of it.
std::string chars(Fields& f, unsigned long count) {
    // The count is not trusted beyond the bytes present. A count of 10 with 7 bytes left prints 7
    // characters and "(3 missing)"; the record is not marked short for it, because skip only moves
    // to the end.
    const std::size_t n = std::min<std::size_t>(count, f.left());
    std::string text = " \"" + std::string(reinterpret_cast<const char*>(f.here()), n) + "\"";
    if (n < count) text += " (" + num(static_cast<long>(count - n)) + " missing)";
    f.skip(n);
    return text;
}

// One entry takes 28 bytes: two single bytes, two points, eight words of ratios and a last word.
std::string transformEntry(Fields& f) {
    const unsigned long flags = f.u8();
    // The second byte is not printed, but it has to be consumed for the points to start at the
    // right offset.
    f.u8();
    std::string s = " [" + num(static_cast<long>(flags)) + " o=" + point(f) + " d=" + point(f);
    // The record holds each divisor before its multiplier, while the text shows
    // multiplier/divisor. The variables of one declaration are initialised from left to right, so
    // their order here is the order of the fields.
    const long xxDiv = f.s16(), xxMul = f.s16(), yyDiv = f.s16(), yyMul = f.s16();
    const long xyDiv = f.s16(), xyMul = f.s16(), yxDiv = f.s16(), yxMul = f.s16();
    s += " xx=" + num(xxMul) + "/" + num(xxDiv) + " yy=" + num(yyMul) + "/" + num(yyDiv) + " xy=" + num(xyMul) + "/" +
         num(xyDiv) + " yx=" + num(yxMul) + "/" + num(yxDiv) + " a=" + num(f.s16()) + "]";
    return s;
}

// Each case consumes the fields in record order and starts its text with a space, since the caller
// puts it straight after the name. What a case leaves unread is later reported as extra bytes, so
// a wrong layout here shows up as a "(+n bytes)" or "(short)" note.
std::string values(WORD id, Fields& f) {
    switch (id) {
        case SOVA_FONT: {
            const long height = f.s16(), width = f.s16(), escapement = f.s16(), orientation = f.s16();
            const long weight = f.s16();
            const long italic = static_cast<long>(f.u8()), underline = static_cast<long>(f.u8());
            const long strike = static_cast<long>(f.u8()), charSet = static_cast<long>(f.u8());
            // These four bytes are left out of the text, so two fonts that differ only in them
            // look alike in the trace.
            f.skip(4);
            // The name ends at its zero byte, at 32 characters or at the record's end, whichever
            // comes first. A record cut after "Arial" and its zero still gives the full name and
            // is not marked short.
            const std::size_t n = strnlen(reinterpret_cast<const char*>(f.here()), std::min<std::size_t>(32, f.left()));
            const std::string face(reinterpret_cast<const char*>(f.here()), n);
            // Steps over the whole 32-byte field, not just the name, so that the bytes behind the
            // terminator are not reported as extra. The face is copied before this because here()
            // moves.
            f.skip(32);
            return " " + face + " h=" + num(height) + " w=" + num(width) + " esc=" + num(escapement) + "/" +
                   num(orientation) + " weight=" + num(weight) + " i=" + num(italic) + " u=" + num(underline) +
                   " s=" + num(strike) + " cs=" + num(charSet);
        }
        case SOVA_PEN: {
            const long style = static_cast<long>(f.u16()), width = f.s16();
            // This word is not shown; reading it brings the cursor to the colour.
            f.s16();
            return " " + num(style) + " w=" + num(width) + " " + colour(f.u32());
        }
        case SOVA_BRUSH: {
            const long style = static_cast<long>(f.u16());
            const std::string c = colour(f.u32());
            return " " + num(style) + " " + c + " hatch=" + num(static_cast<long>(f.u16()));
        }
        case SOVA_TEXTCOLOR:
        case SOVA_BKCOLOR:
            return " " + colour(f.u32());
        case SOVA_TEXTCHAREXTRA:
            return " " + num(f.s16());
        case SOVA_POLYFILLMODE:
        case SOVA_ROP2:
        case SOVA_BKMODE:
        case SOVA_CLIPMODE:
        case SOVA_POINTMODE:
        case SOVA_FRAMEALIGN:
        case SOVO_DRAWPATH:
            return " " + num(static_cast<long>(f.u16()));
        case SOVA_TRANSFORMS: {
            const unsigned long n = f.u16();
            std::string s = " " + num(static_cast<long>(n));
            // The stop at a short record keeps a wrong count from adding up to 65535 entries of
            // zeros. With a count of 3 and 30 bytes, the first entry is whole, the second is
            // printed mostly as zeros and the third is not reached.
            for (unsigned long k = 0; k < n && !f.isShort(); ++k) s += transformEntry(f);
            return s;
        }
        case SOVA_FRAMEINDENTS: {
            const long first = f.s16(), following = f.s16();
            return " " + num(first) + "," + num(following) + "," + num(f.s16());
        }
        case SOVA_SPACING: {
            const long line = f.s16();
            return " " + num(line) + "," + num(f.s16());
        }
        case SOVO_ARC:
        case SOVO_CHORD:
        case SOVO_PIE:
        case SOVO_ARCREVERSE: {
            const std::string bounds = rect(f);
            const std::string start = point(f);
            return " " + bounds + " " + start + " " + point(f);
        }
        case SOVO_ARCANGLE:
        case SOVO_CHORDANGLE:
        case SOVO_PIEANGLE:
        case SOVO_ARCANGLEREVERSE: {
            const std::string bounds = rect(f);
            const long start = f.s16();
            return " " + bounds + " " + num(start) + " " + num(f.s16());
        }
        case SOVO_ELLIPSE:
        case SOVO_RECTANGLE:
        case SOVO_FRAMEBOX:
            return " " + rect(f);
        case SOVO_ROUNDRECT: {
            const std::string bounds = rect(f);
            const long w = static_cast<long>(f.u16());
            return " " + bounds + " " + num(w) + "," + num(static_cast<long>(f.u16()));
        }
        case SOVO_DRAWTEXT: {
            const std::string box = rect(f);
            const long format = static_cast<long>(f.u16());
            // The count is read as an argument, so it is consumed before chars looks at how many
            // bytes are left.
            return " " + box + " " + num(format) + chars(f, f.u16());
        }
        case SOVO_TEXTOUT: {
            const std::string at = point(f);
            const long align = static_cast<long>(f.u16());
            return " " + at + " " + num(align) + chars(f, f.u16());
        }
        case SOVO_TEXTCP: {
            const long align = static_cast<long>(f.u16());
            return " " + num(align) + chars(f, f.u16());
        }
        case SOVO_TEXTATANGLE: {
            const std::string bounds = rect(f);
            const long angle = f.s16();
            // The word between the angle and the alignment is consumed but not shown.
            f.s16();
            const long align = static_cast<long>(f.u16());
            return " " + bounds + " " + num(angle) + " " + num(align) + chars(f, f.u16());
        }
        case SOVO_TEXTRUN:
            return chars(f, f.u16());
        case SOVO_FLOODFILL:
        case SOVO_SETPIXEL: {
            const std::string at = point(f);
            return " " + at + " " + colour(f.u32());
        }
        case SOVO_LINE:
        case SOVO_ARCCP: {
            const std::string a = point(f);
            return " " + a + " " + point(f);
        }
        case SOVO_BEGINPOLY: {
            const long type = static_cast<long>(f.u16());
            // The number of points is shown as the record states it; it is not compared with the
            // points that follow.
            return " " + num(type) + " n=" + num(static_cast<long>(f.u16()));
        }
        case SOVO_BEGINPATH:
        case SOVO_BEGINGROUP: {
            const unsigned long fixed = f.u16();
            const std::string bounds = rect(f);
            const unsigned long n = f.u16();
            // The record states the length of its own fixed part. What it has beyond the known
            // head is skipped so that the entries are read from where they begin. A smaller length
            // skips nothing, as the unsigned subtraction would wrap round.
            f.skip(fixed > sizeof(VectorBracketHead) ? fixed - sizeof(VectorBracketHead) : 0);
            std::string s = " " + bounds + " " + num(static_cast<long>(n));
            for (unsigned long k = 0; k < n && !f.isShort(); ++k) s += transformEntry(f);
            return s;
        }
        // There is no count: points are taken while four bytes remain. Ten bytes give two points,
        // and the caller reports the other two as "(+2 bytes)".
        case SOVO_POINTS: {
            std::string s;
            while (f.left() >= 4) s += " " + point(f);
            return s;
        }
        case SOVO_MOVETO:
        case SOVO_LINETO:
        case SOVO_RECTCP:
        case SOVO_ELLIPSECP:
            return " " + point(f);
        case SOVO_ARCCENTERCP: {
            const std::string centre = point(f);
            return " " + centre + " " + num(f.s16());
        }
        case SOVO_PIECP: {
            const std::string radii = point(f);
            const long start = f.s16();
            return " " + radii + " " + num(start) + " " + num(f.s16());
        }
        case SOVO_BEGINTEXTFRAME: {
            const std::string frame = rect(f);
            const long flags = static_cast<long>(f.u16()), width = f.s16(), angle = f.s16();
            return " " + frame + " " + num(flags) + " w=" + num(width) + " a=" + num(angle) + " " + point(f);
        }
        case SOVO_ARC3PT:
        case SOVO_PIE3PT:
        case SOVO_CHORD3PT:
        case SOVO_ELLIPSE3PT: {
            const std::string a = point(f), b = point(f);
            return " " + a + " " + b + " " + point(f);
        }
        case SOVO_ELLIPTICARC:
        case SOVO_ELLIPTICPIE:
        case SOVO_ELLIPTICCHORD: {
            const std::string a = point(f), b = point(f), c = point(f), d = point(f);
            return " " + a + " " + b + " " + c + " " + d + " " + point(f);
        }
        // Records without values of their own and unknown ids both end here; if they carry bytes,
        // the caller's count of extra bytes shows it.
        default:
            return "";
    }
}

}  // namespace

std::string vectorRecordName(WORD id) {
    // Names are found by position, so both tables must follow the order of the ids.
    static const char* const kAttrs[] = {"font",     "pen",       "brush",        "fillmode",   "charextra",
                                         "rop2",     "textcolor", "bkmode",       "bkcolor",    "transforms",
                                         "clipmode", "pointmode", "frameindents", "framealign", "spacing"};
    static const char* const kObjects[] = {"arc",
                                           "chord",
                                           "drawtext",
                                           "ellipse",
                                           "floodfill",
                                           "line",
                                           "pie",
                                           "beginpoly",
                                           "endpoly",
                                           "rectangle",
                                           "beginpath",
                                           "endpath",
                                           "closesubpath",
                                           "drawpath",
                                           "begingroup",
                                           "endgroup",
                                           "roundrect",
                                           "setpixel",
                                           "textout",
                                           "points",
                                           "arcangle",
                                           "chordangle",
                                           "pieangle",
                                           "moveto",
                                           "lineto",
                                           "rectcp",
                                           "textcp",
                                           "ellipsecp",
                                           "arccp",
                                           "arccentercp",
                                           "piecp",
                                           "arcreverse",
                                           "arcanglereverse",
                                           "textatangle",
                                           "framebox",
                                           "framenextline",
                                           "begintextframe",
                                           "endtextframe",
                                           "textrun",
                                           "endpara",
                                           "arc3pt",
                                           "pie3pt",
                                           "chord3pt",
                                           "ellipse3pt",
                                           "ellipticarc",
                                           "ellipticpie",
                                           "ellipticchord"};
    // These catch a name missing or left over when an id range changes, but not two names in the
    // wrong order.
    static_assert(std::size(kAttrs) == kLastVectorAttr - kFirstVectorAttr + 1);
    static_assert(std::size(kObjects) == kLastVectorObject - kFirstVectorObject + 1);
    // Both ends of a range belong to it: kFirstVectorAttr gives "font" and the id after it "pen".
    if (id >= kFirstVectorAttr && id <= kLastVectorAttr) return kAttrs[id - kFirstVectorAttr];
    if (id >= kFirstVectorObject && id <= kLastVectorObject) return kObjects[id - kFirstVectorObject];
    return "v" + num(id);
}

// A pen takes 10 bytes. Given 12, its text ends in "(+2 bytes)"; given 8, the upper half of the
// colour reads 0 and the text ends in "(short: 8 bytes)". Fields past the end thus appear as
// zeros, and the note tells them from real ones.
std::string describeVectorRecord(WORD id, WORD size, const void* data) {
    Fields f(data, size);
    std::string s = vectorRecordName(id) + values(id, f);
    if (f.isShort())
        s += " (short: " + num(size) + " bytes)";
    else if (f.left() > 0)
        s += " (+" + num(static_cast<long>(f.left())) + " bytes)";
    return s;
}

std::string describeVectorHeader(const void* header) {
    if (!header) return "vector (none)";
    VectorHeader h;
    // No size is passed, so the caller must supply a whole VectorHeader. Copying it out means the
    // pointer need not be aligned for the structure.
    std::memcpy(&h, header, sizeof h);
    return "vector " + num(h.left) + "," + num(h.top) + "," + num(h.right) + "," + num(h.bottom) + " @" +
           num(h.unitsX) + "x" + num(h.unitsY) + " flags=" + num(h.flags) + " bg=" + colour(h.background);
}

}  // namespace vistrel::test
