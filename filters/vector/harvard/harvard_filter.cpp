// The frame side of the Harvard Graphics filter: the kinds of file, the charts a presentation names, each
// section's box and palette, and the way back to a saved position.
#include "filters/vector/harvard/harvard.h"

#include <algorithm>
#include <cstring>

#include "filters/frame/exports.h"

namespace vistrel::harvard {
namespace {

using frame::Flow;

constexpr long kChartStart = 4;  // after the signature
constexpr long kFirstRecord = 12;
constexpr SHORT kUnitsPerInch = 2978;
constexpr WORD kHeaderFlags = kVectorYUp | 0x02;
constexpr std::size_t kPageNameBytes = 16;
constexpr std::size_t kMostPaletteFile = 1u << 20;

enum Record : WORD {
    kEndOfChart = 1,
    kPage2 = 10,
    kBulletSetting = 30,
    kFileReference = 404,
    kPage3 = 516,
    kPageNames = 600,
};
enum PaletteRecord : WORD {
    kPaletteEnd = 1,
    kPaletteStop = 525,
    kPaletteHead = 1551,
    kEntry = 1552,
    kBackground = 1554
};
enum ReferenceKind : WORD { kPaletteReference = 2, kChartReference = 20 };

// No chart or document at hand gives the 64 colours of a chart without a palette file. This table is our
// choice: the sixteen colours of the PC, sixteen greys, and two rows of sixteen hues, full and half bright.
constexpr BYTE kDefaultPalette[64][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},   {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}, {0, 0, 0},       {17, 17, 17},
    {34, 34, 34},    {51, 51, 51},    {68, 68, 68},    {85, 85, 85},    {102, 102, 102}, {119, 119, 119},
    {136, 136, 136}, {153, 153, 153}, {170, 170, 170}, {187, 187, 187}, {204, 204, 204}, {221, 221, 221},
    {238, 238, 238}, {255, 255, 255}, {255, 0, 0},     {255, 96, 0},    {255, 191, 0},   {223, 255, 0},
    {128, 255, 0},   {32, 255, 0},    {0, 255, 64},    {0, 255, 159},   {0, 255, 255},   {0, 159, 255},
    {0, 64, 255},    {32, 0, 255},    {128, 0, 255},   {223, 0, 255},   {255, 0, 191},   {255, 0, 96},
    {128, 0, 0},     {128, 48, 0},    {128, 96, 0},    {112, 128, 0},   {64, 128, 0},    {16, 128, 0},
    {0, 128, 32},    {0, 128, 80},    {0, 128, 128},   {0, 80, 128},    {0, 32, 128},    {16, 0, 128},
    {64, 0, 128},    {112, 0, 128},   {128, 0, 96},    {128, 0, 48},
};

// The eleventh byte only matters for HGB3, where '/' marks a chart of several pages. An unknown
// signature gives 0, which is no enumerator of Kind, so callers must test for it.
Kind kindOfSignature(const BYTE (&sig)[4], BYTE eleventh) {
    if (std::memcmp(sig, "HGB3", 4) == 0) return eleventh == '/' ? Kind::Chart3Pages : Kind::Chart3;
    if (std::memcmp(sig, "Falc", 4) == 0) return Kind::Chart2;
    if (std::memcmp(sig, "HGB1", 4) == 0) return Kind::Presentation;
    return static_cast<Kind>(0);
}

// The format name of the kind of file found, whatever id the file was opened as.
const char* kindName(Kind kind) {
    // The indices follow the order of kFormats in the class, so reordering that table changes the
    // names given here. Both version 3 kinds share the default.
    const auto& formats = HarvardFilter::kFormats;
    switch (kind) {
        case Kind::Presentation:
            return formats[2].name;
        case Kind::Chart2:
            return formats[1].name;
        default:
            return formats[0].name;
    }
}

SHORT clampShort(long v) {
    return static_cast<SHORT>(std::clamp<long>(v, -32768, 32767));
}

// A name stored in a record: bytes up to a NUL, at most a path's length.
std::string storedName(Fields& f) {
    std::string name;
    // The name may fill the record without a NUL, so the bytes left end it as well.
    while (f.left() > 0 && name.size() < 4096) {
        const BYTE c = f.u8();
        if (c == 0) break;
        name += static_cast<char>(c);
    }
    return name;
}

}  // namespace

OpenResult HarvardFilter::open(FormatId) {
    BYTE sig[4] = {};
    in.read(sig);
    in.seek(11);
    const int eleventh = in.get();
    // A file too short to have this byte passes 0, which leaves an HGB3 file a chart of one page.
    fileKind_ = kindOfSignature(sig, static_cast<BYTE>(eleventh < 0 ? 0 : eleventh));
    if (static_cast<BYTE>(fileKind_) == 0) return OpenResult::BadFile;
    openName = kindName(fileKind_);
    saved = {};
    saved.kind = fileKind_;
    loaded_ = {};
    // Reset only here and not for each section, so that later pages can still find the names that
    // an earlier header scan came across.
    pageNames_ = -1;
    reader_.useViewed();
    in.seek(kFirstRecord);
    return OpenResult::Ok;
}

void HarvardFilter::section() {
    out.putSectionType(SectionType::Vector);
    if (fileKind_ == Kind::Presentation) {
        saved.position = kChartStart;
        // On success this has put the chart's file in the reader, just behind its signature, and
        // set saved.kind, on which everything below depends. saved.presentation lasts from section
        // to section, so each call goes on behind the chart before.
        if (!nextChart(saved.presentation, true)) {
            // read() sees this kind and writes the end of the file at once, so the section is an
            // empty box of 1000 by 1000 units.
            saved.kind = Kind::Presentation;  // nothing to draw
            VectorHeader empty;
            empty.right = empty.top = 1000;
            empty.unitsX = empty.unitsY = kUnitsPerInch;
            empty.flags = kHeaderFlags;
            out.putVectorHeader(&empty);
            return;
        }
    }
    // Attributes last from record to record but not into a new section, so each starts from the
    // defaults. text2 must be cleared before scanHeader, which fills in its origin and bullet
    // settings.
    saved.attrs = Attributes{};
    saved.inGroup = false;
    saved.drawingEnd = -1;
    saved.text2 = Text2{};
    saved.state = vector::VectorState{};
    // A chart starts opaque, and a version 2 chart's text white: kept as state and sent at the start of every
    // step, as no chunk is open yet.
    saved.state.bkMode = static_cast<WORD>(VectorBkMode::Opaque);
    saved.state.present |= vector::VectorState::kBkMode;
    if (saved.kind == Kind::Chart2) {
        saved.state.textColour = 0x02FFFFFF;
        saved.state.present |= vector::VectorState::kTextColour;
    }
    VectorHeader header;
    scanHeader(header);
    // The header scan stops behind the page record, where drawing begins. sendPalette may read a
    // version 3 chart again from its start, so the place is kept and restored around it.
    const long resume = reader_.tell();
    // This comes before the header is written because the palette also sets header.background.
    sendPalette(header);
    reader_.seek(resume);
    if (saved.kind == Kind::Chart3Pages) pageName();
    out.putVectorHeader(&header);
    saved.position = reader_.tell();
}

void HarvardFilter::seek() {
    // The save data holds a position but not the open chart file. When the saved position lies in
    // another chart than the one in the reader, that file must be opened again first, or the
    // position would be applied to the wrong data.
    if (fileKind_ == Kind::Presentation && saved.presentation.reference != loaded_.reference) {
        std::string name;
        Kind kind{};
        long behind = 0;
        // A chart that cannot be opened again ends at once: its reader has no data.
        if (saved.presentation.reference < 0 || !openChart(saved.presentation.reference, name, kind, behind))
            reader_.useCompanion(frame::Companion{});
        // Set even when opening failed, so that further seeks within the same chart don't try the
        // file again.
        loaded_ = saved.presentation;
    }
    reader_.seek(saved.position);
}

void HarvardFilter::read() {
    const vector::VectorWriter w(out, saved.state);
    // The saved state goes out before any record is read, so a step that starts at a restored
    // position draws with the same settings as one that ran straight on.
    w.resend();
    if (saved.kind == Kind::Presentation) {
        out.putBreak(BreakType::EndOfFile);
        return;
    }
    if (saved.kind == Kind::Chart2)
        read2(w);
    else
        read3(w);
}

// Opens the chart that the reference record at `reference` names, as the chart read from now on unless only
// asked whether it opens; its name, kind and the position behind the record.
bool HarvardFilter::openChart(long reference, std::string& name, Kind& kind, long& behind, bool install) {
    const long at = in.tell();
    in.seek(reference);
    const WORD type = in.u16le();
    const WORD length = in.u16le();
    std::vector<BYTE> body(length);
    // A record cut off by the end of the file keeps only the bytes that were there; Fields reads
    // the rest as 0.
    body.resize(in.readSome(body));
    behind = in.tell();
    // The presentation's own position is put back before any of the returns below, so callers can
    // walk its records without regard to this call.
    in.seek(at);
    Fields f(body);
    if (type != kFileReference || f.u16() != kChartReference) return false;
    f.skip(2);
    name = storedName(f);
    frame::Companion chart = openCompanion(name);
    BYTE sig[4] = {};
    if (!chart || chart.readAt(0, sig) != 4) return false;
    // With 0 for the eleventh byte an HGB3 file is always taken as Chart3, so a chart named by a
    // presentation never runs as Chart3Pages.
    kind = kindOfSignature(sig, 0);
    if (kind != Kind::Chart3 && kind != Kind::Chart2) return false;
    // Up to here the reader has not been touched, so a look ahead, or a chart that fails to open,
    // leaves the current chart readable.
    if (!install) return true;
    reader_.useCompanion(std::move(chart));
    reader_.seek(kChartStart);
    return true;
}

// Looks for the next chart that can be opened, from p's search position on; with commit, makes it the chart
// being read and names the section after it.
bool HarvardFilter::nextChart(PresentationProgress& p, bool commit) {
    // The search moves the presentation's position, which is restored at the end whether or not a
    // chart was found.
    const long at = in.tell();
    in.seek(p.searchFrom);
    bool found = false;
    for (;;) {
        const long record = in.tell();
        if (in.atEnd()) break;
        const WORD type = in.u16le();
        const WORD length = in.u16le();
        if (type == kEndOfChart) break;
        // Type and length are already read, so this is the start of the next record: one at 100
        // with length 30 leads to 134. References that don't open are passed over in this way.
        const long next = in.tell() + length;
        if (type == kFileReference) {
            std::string name;
            Kind kind{};
            long behind = 0;
            // Looking ahead changes neither p nor the reader and sends no section name; it only
            // answers whether another chart would open.
            if (!commit) {
                found = openChart(record, name, kind, behind, false);
                if (found) break;
            } else if (openChart(record, name, kind, behind)) {
                p.reference = record;
                // The next search starts behind this reference, not behind this file name, so a
                // chart named by two records gets two sections.
                p.searchFrom = behind;
                ++p.chart;
                // Tells seek() that the reader already holds this chart; without it the next seek
                // would open the file again.
                loaded_ = p;
                saved.kind = kind;
                out.putSectionName(name.c_str());
                found = true;
                break;
            }
        }
        in.seek(next);
    }
    in.seek(at);
    return found;
}

void HarvardFilter::scanHeader(VectorHeader& header) {
    header = VectorHeader{};
    header.unitsX = header.unitsY = kUnitsPerInch;
    header.flags = kHeaderFlags;
    header.background = 0;
    // The scan ends with the page record of the chart's version. If there is none, it runs to the
    // end of the data and the box keeps the header's defaults.
    const WORD last = saved.kind == Kind::Chart2 ? kPage2 : kPage3;
    for (;;) {
        bool end = false;
        const RecordHead h = readHead(reader_, end);
        if (end) break;
        const long bodyAt = reader_.tell();
        // A record of type 0 takes six bytes in all, whatever its length word says: the four of
        // the head and two more.
        if (h.type == 0) {
            reader_.skip(2);
            continue;
        }
        // The whole body is taken before it is looked at, so the reader stands at the next record
        // however few fields a case uses.
        const std::vector<BYTE> body = reader_.take(h.length);
        Fields f(body);
        switch (h.type) {
            case kPage2: {
                const BYTE o = f.u8();
                f.skip(14);
                // The word divided by 50 is a percentage: 5000 gives 100 and, with left and bottom
                // 0 and o 0, a box of 13925 by 10760; 2500 gives 50 and 6962 by 5380. The largest
                // word gives 1310 percent, a width of 182417, which is why the results are clamped
                // to a SHORT.
                const long s = f.u16() / 50;
                const long left = f.s16(), bottom = f.s16();
                const long across = o ? 10760 : 13925, up = o ? 13925 : 10760;
                header.left = clampShort(left);
                header.bottom = clampShort(bottom);
                header.right = clampShort((left + across) * s / 100);
                header.top = clampShort((bottom + up) * s / 100);
                saved.text2.origin = {header.left, header.top};
                break;
            }
            case kPage3:
                header.left = f.s16();
                header.bottom = f.s16();
                header.right = f.s16();
                header.top = f.s16();
                break;
            case kBulletSetting:
                saved.text2.bulletSetting[0] = f.u16();
                saved.text2.bulletSetting[1] = f.u16();
                break;
            case kPageNames:
                // Only the position is kept, since the page number picks the name later, in
                // pageName().
                pageNames_ = bodyAt;
                break;
            default:
                break;
        }
        // Tested after the switch, so that the page record's own fields are read before the scan
        // ends.
        if (h.type == last) break;
    }
    saved.box = {header.left, header.top, header.right, header.bottom};
}

void HarvardFilter::sendPalette(VectorHeader& header) {
    const vector::VectorWriter w(out, saved.state);
    if (saved.kind != Kind::Chart3) {
        defaultPalette(w, header);
        return;
    }
    // The palette reference is looked for from the first record, not from where the header scan
    // ended. The first one found decides: if its file can't be opened, the default colours are
    // used.
    reader_.seek(kChartStart);
    for (;;) {
        bool end = false;
        const RecordHead h = readHead(reader_, end);
        if (end || h.type == kEndOfChart) break;
        const std::vector<BYTE> body = reader_.take(h.length);
        Fields f(body);
        if (h.type == kFileReference && f.u16() == kPaletteReference) {
            // When this returns false no palette has been started yet, so defaultPalette can start
            // its own.
            if (paletteFile(storedName(f), w, header)) return;
            break;
        }
    }
    defaultPalette(w, header);
}

void HarvardFilter::defaultPalette(const vector::VectorWriter& w, VectorHeader& header) {
    w.startPalette();
    for (const auto& c : kDefaultPalette) w.paletteEntry(c[0], c[1], c[2]);
    out.endPalette();
    saved.paletteCount = 64;
    header.background = 0;
}

// The colours of a palette file named by the chart; false when it cannot be opened.
bool HarvardFilter::paletteFile(const std::string& name, const vector::VectorWriter& w, VectorHeader& header) {
    const frame::Companion palette = openCompanion(name);
    if (!palette) return false;
    // The buffer is capped at 1 MiB whatever the file's size, then cut to the bytes really read,
    // so the record checks below work on real data.
    std::vector<BYTE> bytes(std::min<std::size_t>(static_cast<std::size_t>(palette.size()), kMostPaletteFile));
    bytes.resize(palette.readAt(0, bytes));
    const frame::Record<frame::ByteOrder::Little> r(bytes);
    w.startPalette();
    WORD entries = 0;
    // Each pass moves on by at least the four bytes of a record head, so the loop ends even when
    // lengths are 0.
    for (std::size_t at = kChartStart; r.has(at, 4);) {
        const WORD type = r.u16(at), length = r.u16(at + 2);
        const std::size_t data = at + 4;
        if (type == kPaletteEnd || type == kPaletteStop) break;
        if (type == kPaletteHead) {
            // The head is passed by a fixed two bytes of data and its length word is ignored; the
            // records that follow are walked one by one.
            at = data + 2;
            continue;
        }
        if (type == kEntry) {
            // An entry cut off by the end of the file is dropped, and the entries before it stand.
            // Entries have a fixed six bytes of data, with the colour in the last three.
            if (!r.has(data, 6)) break;
            w.paletteEntry(r.u8(data + 3), r.u8(data + 4), r.u8(data + 5));
            ++entries;
            at = data + 6;
            continue;
        }
        // The first colour byte goes lowest: bytes 0x10, 0x20, 0x30 give 0x302010.
        if (type == kBackground && r.u8(data + 1) == 1)
            header.background = static_cast<DWORD>(r.u8(data + 4) | r.u8(data + 5) << 8 | r.u8(data + 6) << 16);
        at = data + length;
    }
    // The palette is already open by now, so a file without entries is filled up with the default
    // colours here instead of returning false; a background it gave still stands.
    if (entries == 0) {
        for (const auto& c : kDefaultPalette) w.paletteEntry(c[0], c[1], c[2]);
        entries = 64;
    }
    out.endPalette();
    saved.paletteCount = entries;
    return true;
}

void HarvardFilter::pageName() {
    if (pageNames_ < 0) return;
    const long at = reader_.tell();
    // Names lie in slots of 16 bytes indexed by page, so page 2 begins 32 bytes into the record. A
    // name that fills its slot has no NUL, hence the count in the loop below.
    reader_.seek(pageNames_ + static_cast<long>(saved.page * kPageNameBytes));
    std::string name;
    for (std::size_t k = 0; k < kPageNameBytes; ++k) {
        const int c = reader_.get();
        if (c <= 0) break;
        name += static_cast<char>(c);
    }
    // Back to the place behind the page record, which section() saves as the start of drawing.
    reader_.seek(at);
    if (!name.empty()) out.putSectionName(name.c_str());
}

Flow HarvardFilter::endChart() {
    if (fileKind_ == Kind::Presentation) {
        // A copy is enough for the look ahead. The next section() makes the same search with
        // commit set, so a section break is written only when a chart that opens is still to come.
        PresentationProgress ahead = saved.presentation;
        if (nextChart(ahead, false)) {
            out.putBreak(BreakType::EndOfSection);
            return Flow::Stop;
        }
    }
    out.putBreak(BreakType::EndOfFile);
    return Flow::Stop;
}

}  // namespace vistrel::harvard

VISTREL_FILTER(vistrel::harvard::HarvardFilter)
