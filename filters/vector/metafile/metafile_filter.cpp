// RF70WMF, Windows metafiles: a placeable metafile (a 22-byte header with the picture's frame and units per
// inch, then the metafile) and a metafile picture taken from another document (the metafile alone). The
// metafile is played by the vector engine straight from the file, so this filter only declares one vector
// section for it: a header with the frame the file gives, and one record, since a section without records
// holds no data.
#include <algorithm>

#include "filters/common/vector/vector_writer.h"
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr long kPlaceableBytes = 22;
constexpr long kHeaderBytes = 18;
constexpr WORD kHeaderWords = 9;

struct SaveData {
    vector::VectorState state;
};

class MetafileFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::WindowsMetafile), FormatClass::Vector, "Windows Metafile"},
        {static_cast<WORD>(FormatId::WindowsMetafileB), FormatClass::Vector, "Windows Metafile"},
    };

    OpenResult open(FormatId id) {
        header_ = VectorHeader{};
        header_.right = header_.bottom = 1000;
        header_.unitsX = header_.unitsY = 576;
        long start = 0;
        if (id == FormatId::WindowsMetafile) {
            if (in.size() < kPlaceableBytes + kHeaderBytes || in.u32le() != kPlaceableKey) return OpenResult::BadFile;
            in.u16le();  // the handle, always 0
            const SHORT left = in.s16le(), top = in.s16le(), right = in.s16le(), bottom = in.s16le();
            const WORD inch = in.u16le();
            header_.left = std::min(left, right);
            header_.top = std::min(top, bottom);
            header_.right = std::max(left, right);
            header_.bottom = std::max(top, bottom);
            header_.unitsX = header_.unitsY = static_cast<SHORT>(inch > 0x7FFF ? 0 : inch);
            start = kPlaceableBytes;
        }
        if (in.size() < start + kHeaderBytes) return OpenResult::BadFile;
        in.seek(start);
        const WORD type = in.u16le();
        if ((type != 1 && type != 2) || in.u16le() != kHeaderWords) return OpenResult::BadFile;
        return OpenResult::Ok;
    }

    void section() { out.putSectionType(SectionType::Vector); }
    // The one step always starts from the file's beginning: there is no position to keep.
    void tell() {}
    void seek() {}

    void read() {
        const vector::VectorWriter writer(out, saved.state);
        writer.header(header_);
        writer.pointMode(0);
        out.putBreak(BreakType::EndOfFile);
    }

private:
    VectorHeader header_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::MetafileFilter)
