// The drawing of a section, read as read-ahead brings it, and played whole.
#include "engines/vector/picture.h"

#include <algorithm>

#include "contracts/filter_block.h"
#include "engines/common/read_to_end.h"
#include "engines/vector/gdi_calls.h"
#include "platform/kernel/memory.h"

namespace vistrel::vec {

// Nothing is read here: drawing() holds no section data until refresh() finds a vector section and
// copies its header.
Picture::Picture(HGLOBAL filterBlock, WORD section, WORD formatId)
    : source_(filterBlock, section), formatId_(formatId) {}

// Both handles belong to the picture. A Pass must be gone before this runs, since it keeps a
// reference to the picture and may still have the palette selected.
Picture::~Picture() {
    if (palette_) DeleteObject(palette_);
    if (metafileHandle_) gdi::DeleteMetaFile(metafileHandle_);
}

HPALETTE Picture::palette() {
    // Before the header is read the flags are unknown, so the call returns without setting
    // paletteMade_ and a later one can try again. Once that is set, even an empty result is final.
    if (paletteMade_ || !headerRead_) return palette_;
    paletteMade_ = true;
    if (isMetafile() || (drawing_.flags & kVectorFreeColours)) return palette_;
    const std::vector<COLORREF> entries = source_.palette();
    if (entries.empty()) return palette_;
    // LOGPALETTE already has room for one entry, so the block is one entry larger than needed.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    // The count field is a WORD: without the limit, 65536 entries would wrap to 0.
    logical->palNumEntries = static_cast<WORD>(std::min<std::size_t>(entries.size(), 0xFFFF));
    PALETTEENTRY* const slots = logical->palPalEntry;  // as many as the block holds
    for (std::size_t k = 0; k < logical->palNumEntries; ++k) {
        slots[k] = PALETTEENTRY{GetRValue(entries[k]), GetGValue(entries[k]), GetBValue(entries[k]), PC_NOCOLLAPSE};
    }
    palette_ = CreatePalette(logical);
    paletteEntries_ = palette_ ? logical->palNumEntries : 0;
    return palette_;
}

bool Picture::refresh() {
    // Once the section is complete, later calls end here and leave the header and box alone.
    if (complete_ && headerRead_) return true;
    const auto info = source_.info();
    if (!info || info->type != SectionType::Vector) return headerRead_;
    if (!headerRead_) {
        VectorHeader header;
        std::memcpy(&header, info->vector.header, sizeof header);
        drawing_ = Drawing::fromHeader(header);
        headerRead_ = true;
    }
    // A section marked as having no data counts as complete too, so that a loop waiting for the
    // end can stop.
    complete_ = (info->flags & (kSectionComplete | kSectionNoData)) != 0;
    // This comes after the header, because the metafile's own frame replaces the header's box and
    // units. A failed load keeps the picture incomplete.
    if (isMetafile() && !loadMetafile()) complete_ = false;
    return headerRead_;
}

bool Picture::loadMetafile() {
    if (metafile_) return true;
    if (metafileTried_) return false;
    metafileTried_ = true;
    const HGLOBAL block = source_.block();
    FilterWakeSleep wake = nullptr, sleep = nullptr;
    {
        // The callbacks are copied out under the lock and called once it is released; the file
        // handle needs a second lock after the wake.
        const GlobalLockGuard<FilterBlock> fb(block);
        if (!fb) return false;
        wake = fb->wake;
        sleep = fb->sleep;
    }
    // The file is woken for this one read; its handle is the filter block's after the wake.
    if (wake) wake(block);
    HFILE file{};
    {
        const GlobalLockGuard<FilterBlock> fb(block);
        if (fb) file = fb->file;
    }
    metafile_ = file ? readMetafile(file, formatId_) : std::nullopt;
    // The file is put back to sleep before the result is looked at, so a failed read does so too.
    if (sleep) sleep(block);
    if (!metafile_) return false;
    metafileHandle_ = gdi::MetaFileOfBits(metafile_->bits);
    const MetafileFrame& f = metafile_->frame;
    drawing_.box = f.box;
    drawing_.width = f.box.right - f.box.left;
    drawing_.height = f.box.bottom - f.box.top;
    drawing_.signs = Signs{};
    drawing_.unitsX = drawing_.unitsY = f.unitsPerInch;
    drawing_.flags = 0;
    drawing_.background = RGB(255, 255, 255);
    return true;
}

Picture::Pass::Pass(Picture& picture, const PassArea& area) : picture_(picture), area_(area) {
    // The section's colours are in place before the ground is filled: index colours name its entries.
    HPALETTE palette = picture.palette();
    if (!palette && mapsColours(area, picture.drawing())) palette = area.dynamic->palette();
    if (palette) {
        oldPalette_ = SelectPalette(area.dc, palette, 1);
        RealizePalette(area.dc);
    }
    // A metafile gets no Playback; step() and nextChunk() tell the two cases apart by the empty
    // pointer.
    if (picture.isMetafile()) {
        SetROP2(area.dc, R2_COPYPEN);
        SetBkMode(area.dc, TRANSPARENT);
        gdi::SetPolyFillMode(area.dc, gdi::ALTERNATE);
        SetTextAlign(area.dc, 0);
        return;
    }
    playback_ = std::make_unique<Playback>(picture.source_, picture.drawing_, area);
}

Picture::Pass::~Pass() {
    // The playback puts its pen, brush and font back while the section's palette is still
    // selected; the palette goes last.
    playback_.reset();
    if (oldPalette_) SelectPalette(area_.dc, oldPalette_, 1);
}

bool Picture::Pass::step() {
    if (!playback_) {
        if (!metafilePlayed_ && picture_.metafileHandle_) gdi::PlayMetaFile(area_.dc, picture_.metafileHandle_);
        metafilePlayed_ = true;
        return true;
    }
    const bool caughtUp = playback_->step();
    // Once a complete section has been played on screen, the colours it brought are all there are.
    if (caughtUp && picture_.complete() && area_.dynamic && area_.mode != PlayMode::Print) area_.dynamic->freeze();
    return caughtUp;
}

void Picture::drawWhole(const PassArea& area, const std::function<void()>& readMore) {
    if (readMore) {
        readToEnd(readMore, [this] {
            refresh();
            return ReadProgress{complete_, source_.chunksMade()};
        });
    }
    // Without readMore the loop above did not run, so the record is read here at least once.
    refresh();
    Pass pass(*this, area);
    while (!pass.step()) {
    }
}

}  // namespace vistrel::vec
