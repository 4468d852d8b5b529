// The drawing of a section, read as read-ahead brings it, and played whole.
#include "engines/vector/picture.h"

#include "contracts/filter_block.h"
#include "engines/common/read_to_end.h"
#include "engines/vector/gdi_calls.h"
#include "platform/kernel/memory.h"

namespace vistrel::vec {

Picture::Picture(HGLOBAL filterBlock, WORD section, WORD formatId)
    : source_(filterBlock, section), formatId_(formatId) {}

bool Picture::refresh() {
    if (complete_ && headerRead_) return true;
    const auto info = source_.info();
    if (!info || info->type != SectionType::Vector) return headerRead_;
    if (!headerRead_) {
        VectorHeader header;
        std::memcpy(&header, info->vector.header, sizeof header);
        drawing_ = Drawing::fromHeader(header);
        headerRead_ = true;
    }
    complete_ = (info->flags & (kSectionComplete | kSectionNoData)) != 0;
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
    if (sleep) sleep(block);
    if (!metafile_) return false;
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

Picture::Pass::Pass(const Picture& picture, const PassArea& area) : picture_(picture), area_(area) {
    if (picture.isMetafile()) {
        SetROP2(area.dc, R2_COPYPEN);
        SetBkMode(area.dc, TRANSPARENT);
        gdi::SetPolyFillMode(area.dc, gdi::ALTERNATE);
        SetTextAlign(area.dc, 0);
        return;
    }
    playback_ = std::make_unique<Playback>(picture.source_, picture.drawing_, area);
}

bool Picture::Pass::step() {
    if (!playback_) {
        if (!metafilePlayed_ && picture_.metafile_) gdi::PlayMetaFileBits(area_.dc, picture_.metafile_->bits);
        metafilePlayed_ = true;
        return true;
    }
    return playback_->step();
}

void Picture::drawWhole(const PassArea& area, const std::function<void()>& readMore) {
    if (readMore) {
        readToEnd(readMore, [this] {
            refresh();
            return ReadProgress{complete_, source_.chunksMade()};
        });
    }
    refresh();
    Pass pass(*this, area);
    while (!pass.step()) {
    }
}

}  // namespace vistrel::vec
