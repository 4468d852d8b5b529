// The metafile recorder: the context's stand-in for a device. The calls made on a metafile context are
// written as records in their logical units; each pen, brush, font, palette or region is written once, when it
// is first used, into the lowest free slot of the table, and its slot is freed by a record when it is deleted.
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_device.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/file.h"

namespace vistrel {
namespace gdi {

namespace {

constexpr WORD kMemoryMetafile = 1;
constexpr WORD kDiskMetafile = 2;
// Counted in 16-bit words, the unit that finish() uses for every size in the header.
constexpr WORD kHeaderWords = kMetaHeaderBytes / 2;

// Holds the address of each living MetafileWriter without owning it: the constructor enters it and
// the destructor takes it out. ForgetInRecorders walks this set to reach writers that may hold a
// slot for a deleted object.
std::set<Recorder*>& recorders() {
    static std::set<Recorder*> live;
    return live;
}

// Low byte first whatever the host's byte order, so 0x0300 goes out as 00 03.
void putWord(std::vector<BYTE>& out, WORD w) {
    out.push_back(static_cast<BYTE>(w));
    out.push_back(static_cast<BYTE>(w >> 8));
}

void putDword(std::vector<BYTE>& out, DWORD d) {
    putWord(out, LOWORD(d));
    putWord(out, HIWORD(d));
}

// A region as the stored form keeps it: bands of equal top and bottom, each with its spans from left to right.
MetaParams regionParams(const Region& region) {
    // Cuts the region at each distinct top and bottom. Rectangles (0,0,10,10) and (5,5,20,15) give
    // edges 0, 5, 10, 15 and so three bands, with spans 0-10, 0-20 and 5-20.
    std::vector<int> edges;
    for (const RECT& r : region.rects()) edges.push_back(r.top), edges.push_back(r.bottom);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    MetaParams scans;
    int scanCount = 0, maxScan = 0;
    std::size_t scanWords = 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        std::vector<std::pair<int, int>> spans;
        for (const RECT& r : region.rects()) {
            // Each top and bottom is an edge, so no rectangle starts or ends inside a band: it
            // covers the band's full height or none of it.
            if (r.top <= edges[i] && r.bottom >= edges[i + 1]) spans.emplace_back(r.left, r.right);
        }
        // A vertical gap between rectangles writes no band and is not counted.
        if (spans.empty()) continue;
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<int, int>> merged;
        for (const auto& s : spans) {
            // The spans are sorted by left side, so only the last merged one can meet the next.
            // Spans that merely touch are joined too: 0-10 and 10-20 become 0-20.
            if (!merged.empty() && merged.back().second >= s.first) {
                merged.back().second = std::max(merged.back().second, s.second);
            } else {
                merged.push_back(s);
            }
        }
        // Counts x coordinates, two for each span. The number stands both before and after the
        // coordinates, which with top and bottom makes 4 + count words for the band.
        const int count = static_cast<int>(merged.size() * 2);
        scans.word(count).word(edges[i]).word(edges[i + 1]);
        for (const auto& [left, right] : merged) scans.word(left).word(right);
        scans.word(count);
        ++scanCount;
        maxScan = std::max(maxScan, count / 2);
        scanWords += 4 + count;
    }
    const RECT box = region.bounds();
    // The eleven words written ahead of the bands: seven up to maxScan and four for the box. Three
    // bands of one span each take 18 words, so the size field reads 22 + 36 = 58.
    constexpr int kRegionHeadBytes = 22;
    MetaParams p;
    p.word(0).word(6).dword(0).word(static_cast<int>(kRegionHeadBytes + scanWords * 2)).word(scanCount).word(maxScan);
    p.word(box.left).word(box.top).word(box.right).word(box.bottom);
    for (WORD w : scans.words()) p.word(w);
    return p;
}

// A tile or an 8 x 8 pattern as a packed DIB: 24-bit rows, bottom row first.
std::vector<BYTE> tileDib(const Brush& b) {
    const int w = b.style == Brush::Style::Tile ? b.tile->width : 8;
    const int h = b.style == Brush::Style::Tile ? b.tile->height : 8;
    BITMAPINFOHEADER header;
    header.biWidth = w;
    header.biHeight = h;
    header.biBitCount = 24;
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    // The padding stays zero because the vector starts zeroed.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<BYTE> out(sizeof header + rowBytes * h);
    std::memcpy(out.data(), &header, sizeof header);
    for (int y = 0; y < h; ++y) {
        BYTE* row = out.data() + sizeof header + static_cast<std::size_t>(h - 1 - y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            Colour c;
            if (b.style == Brush::Style::Tile) {
                c = b.tile->pixels[static_cast<std::size_t>(y) * w + x];
            } else {
                // The highest bit is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01.
                c = (b.pattern[y] & (0x80 >> x)) ? 0x00FFFFFF : 0;  // light where set
            }
            // A 24-bit DIB stores blue, green, red, the reverse of the byte order in a colour
            // value.
            row[3 * x] = GetBValue(c), row[3 * x + 1] = GetGValue(c), row[3 * x + 2] = GetRValue(c);
        }
    }
    return out;
}

MetaParams fontParams(const LOGFONT& f) {
    MetaParams p{f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight};
    const BYTE flags[] = {f.lfItalic,       f.lfUnderline,     f.lfStrikeOut, f.lfCharSet,
                          f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
    p.bytes(flags);
    // The field is written at its full length whatever the name's length. At most LF_FACESIZE - 1
    // bytes are copied into the zeroed buffer, so a terminator always remains.
    BYTE face[LF_FACESIZE] = {};
    std::memcpy(face, f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE - 1));
    return p.bytes(face);
}

// Gathers records in records_ and mirrors in slots_ the object table that a player will build up.
// It cannot be copied, since recorders() knows it by address.
class MetafileWriter final : public Recorder {
public:
    explicit MetafileWriter(std::string file) : file_(std::move(file)) { recorders().insert(this); }
    ~MetafileWriter() override { recorders().erase(this); }
    MetafileWriter(const MetafileWriter&) = delete;
    MetafileWriter& operator=(const MetafileWriter&) = delete;

    const std::string& file() const { return file_; }

    void record(MetaFunction function, const MetaParams& params) override {
        // The size counts itself (two words) and the function word, so a record without parameters
        // is 3 words long.
        const DWORD words = static_cast<DWORD>(3 + params.words().size());
        largest_ = std::max(largest_, words);
        putDword(records_, words);
        putWord(records_, static_cast<WORD>(function));
        for (WORD w : params.words()) putWord(records_, w);
    }

    void select(WORD handle) override {
        const Object* o = findAnyObject(handle);
        // May write the creation record first, so that the object exists before the record that
        // selects it.
        const int slot = slotOf(handle);
        if (!o || slot < 0) return;
        const MetaFunction how = o->kind == ObjectKind::Palette  ? MetaFunction::SelectPalette
                                 : o->kind == ObjectKind::Region ? MetaFunction::SelectClipRegion
                                                                 : MetaFunction::SelectObject;
        record(how, {slot});
    }

    // Returns the object's slot, creating it on first use, or -1 when the object is unknown or of
    // a kind that cannot be recorded. Playback puts each new object in the lowest free entry, so
    // the search here must do the same: with slots {5, 0, 9}, handle 12 gets slot 1 and the next
    // new one gets slot 3.
    int slotOf(WORD handle) override {
        const auto found = std::find(slots_.begin(), slots_.end(), handle);
        if (found != slots_.end()) return static_cast<int>(found - slots_.begin());
        const Object* o = findAnyObject(handle);
        if (!o || !recordCreation(*o)) return -1;
        auto freeSlot = std::find(slots_.begin(), slots_.end(), WORD{0});
        if (freeSlot == slots_.end()) freeSlot = slots_.insert(slots_.end(), WORD{0});
        *freeSlot = handle;
        return static_cast<int>(freeSlot - slots_.begin());
    }

    // Frees the slot but never shrinks the table, so later slot numbers stay valid. Without the
    // clearing, a new object given the same handle value would be taken for the old one.
    void forget(WORD handle) override {
        const auto found = std::find(slots_.begin(), slots_.end(), handle);
        if (found == slots_.end()) return;
        record(MetaFunction::DeleteObject, {static_cast<int>(found - slots_.begin())});
        *found = 0;
    }

    // Puts the header in front of the records, which is possible only now that the total and the
    // largest record are known. With nothing but the end record, the size is (18 + 6) / 2 = 12
    // words. The records are cleared afterwards, so this is meant to be called once.
    std::vector<BYTE> finish() override {
        record(MetaFunction::Eof, {});
        std::vector<BYTE> out;
        out.reserve(kMetaHeaderBytes + records_.size());
        putWord(out, file_.empty() ? kMemoryMetafile : kDiskMetafile);
        putWord(out, kHeaderWords);
        putWord(out, kMetaVersion);
        putDword(out, static_cast<DWORD>((kMetaHeaderBytes + records_.size()) / 2));
        // The table never shrinks, so its length is the highest number of slots in use at one
        // time.
        putWord(out, static_cast<WORD>(std::min<std::size_t>(slots_.size(), 0xFFFF)));
        putDword(out, largest_);
        putWord(out, 0);
        out.insert(out.end(), records_.begin(), records_.end());
        records_.clear();
        return out;
    }

private:
    bool recordCreation(const Object& o) {
        switch (o.kind) {
            case ObjectKind::Pen:
                record(MetaFunction::CreatePenIndirect,
                       MetaParams{static_cast<int>(o.pen.style), o.pen.width, 0}.dword(o.pen.colour));
                return true;
            case ObjectKind::Brush:
                recordBrush(o);
                return true;
            case ObjectKind::Font:
                record(MetaFunction::CreateFontIndirect, fontParams(o.font));
                return true;
            case ObjectKind::Palette: {
                MetaParams p{kMetaVersion, static_cast<int>(o.palette.size())};
                // Two words an entry, which putWord lays out as the bytes red, green, blue, flags.
                for (const PALETTEENTRY& e : o.palette)
                    p.word(e.peRed | (e.peGreen << 8)).word(e.peBlue | (e.peFlags << 8));
                record(MetaFunction::CreatePalette, p);
                return true;
            }
            case ObjectKind::Region:
                record(MetaFunction::CreateRegion, regionParams(o.region));
                return true;
            default:
                // Makes slotOf return -1 with no record written and no slot taken.
                return false;
        }
    }

    void recordBrush(const Object& o) {
        const Brush b = brushOf(o);
        // Both kinds travel as pixels inside the record, so playback does not depend on the
        // original bitmap.
        if (b.style == Brush::Style::Tile || b.style == Brush::Style::Pattern) {
            record(MetaFunction::DibCreatePatternBrush, MetaParams{BS_DIBPATTERN, DIB_RGB_COLORS}.bytes(tileDib(b)));
            return;
        }
        const UINT style = b.style == Brush::Style::Null    ? BS_NULL
                           : b.style == Brush::Style::Hatch ? BS_HATCHED
                                                            : BS_SOLID;
        record(MetaFunction::CreateBrushIndirect, MetaParams{static_cast<int>(style)}.dword(b.colour).word(o.hatch));
    }

    std::string file_;
    std::vector<BYTE> records_;
    std::vector<WORD> slots_;  // the object in each slot, 0 where free
    // In words, not bytes; the end record counts too.
    DWORD largest_ = 0;
};

}  // namespace

// Reaches every open metafile; a writer that never used the object has no slot for it and records
// nothing.
void ForgetInRecorders(WORD handle) {
    for (Recorder* r : recorders()) r->forget(handle);
}

// True means the call went into a metafile; false means that the context is unknown or has no
// recorder.
bool Recorded(HDC dc, MetaFunction function, const MetaParams& params) {
    Context* c = findContext(dc);
    Recorder* r = c ? recorderOf(*c) : nullptr;
    if (!r) return false;
    r->record(function, params);
    return true;
}

HMETAFILE MakeMetafile(std::vector<BYTE> bits) {
    auto object = std::make_unique<Object>(Object{ObjectKind::Metafile});
    object->bits = std::move(bits);
    return HMETAFILE{addObject(std::move(object))};
}

}  // namespace gdi

HDC CreateMetaFile(const char* file) {
    auto c = std::make_unique<gdi::Context>();
    // A null name becomes an empty one, which finish() and CloseMetaFile take to mean a metafile
    // kept in memory.
    c->recorder = std::make_unique<gdi::MetafileWriter>(file ? file : "");
    c->maker = gdi::DisplayInfoDevice();  // measures text
    return gdi::AddContext(std::move(c));
}

HMETAFILE CloseMetaFile(HDC dc) {
    gdi::Context* c = gdi::findContext(dc);
    // An unknown context, or one without a metafile writer, yields a null handle and is left
    // undeleted.
    auto* writer = c ? dynamic_cast<gdi::MetafileWriter*>(gdi::recorderOf(*c)) : nullptr;
    if (!writer) return HMETAFILE{};
    // The name is copied and the bytes are taken before DeleteDC, because the writer belongs to
    // the context.
    const std::string file = writer->file();
    std::vector<BYTE> bits = writer->finish();
    DeleteDC(dc);
    if (!file.empty()) {
        const HFILE out = _lcreat(file, 0);
        // A short write counts as failure. The context is already gone by then, so the caller gets
        // a null handle and cannot close it again.
        const bool written = out && _lwrite(out, bits.data(), bits.size()) == static_cast<long>(bits.size());
        if (out) _lclose(out);
        if (!written) return HMETAFILE{};
    }
    return gdi::MakeMetafile(std::move(bits));
}

}  // namespace vistrel
