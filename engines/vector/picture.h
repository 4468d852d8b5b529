// The drawing a view or a caller's request shows: the section being read, what its header says, and for
// metafiles read directly, the metafile itself. Playing it whole is one pass from its first chunk to its last.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engines/vector/metafile.h"
#include "engines/vector/playback.h"
#include "engines/vector/section.h"

namespace vistrel::vec {

class Picture {
public:
    Picture(HGLOBAL filterBlock, WORD section, WORD formatId);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Reads the section record: the header the first time it is there, and whether the section is complete.
    // Answers whether the header is known.
    bool refresh();
    bool headerRead() const { return headerRead_; }
    bool complete() const { return complete_; }
    const Drawing& drawing() const { return drawing_; }
    const SectionSource& source() const { return source_; }
    bool isMetafile() const { return formatId_ == kPlaceableMetafileId || formatId_ == kMetafilePictureId; }
    // Reads the metafile from the viewed file once; false when it cannot be.
    bool loadMetafile();
    // The logical palette of the section's fixed colours, made once; none when the section has none or
    // takes its colours as they come.
    HPALETTE palette();
    WORD paletteEntries() const { return paletteEntries_; }

    // A pass over the chunks made so far; for a metafile, the metafile played at once.
    class Pass {
    public:
        Pass(Picture& picture, const PassArea& area);
        // True once every chunk made so far has been played.
        bool step();
        WORD nextChunk() const { return playback_ ? playback_->nextChunk() : 0; }

        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        const Picture& picture_;
        PassArea area_;
        HPALETTE oldPalette_{};
        std::unique_ptr<Playback> playback_;
        bool metafilePlayed_ = false;
    };

    // Reads ahead through more until the section is complete or a step brings nothing, then plays it all.
    void drawWhole(const PassArea& area, const std::function<void()>& readMore);

private:
    SectionSource source_;
    WORD formatId_;
    Drawing drawing_;
    bool headerRead_ = false;
    bool complete_ = false;
    std::optional<LoadedMetafile> metafile_;
    HMETAFILE metafileHandle_{};
    bool metafileTried_ = false;
    HPALETTE palette_{};
    WORD paletteEntries_ = 0;
    bool paletteMade_ = false;
};

}  // namespace vistrel::vec
