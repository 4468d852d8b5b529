// RF99VEC, a filter whose file is a script of vector records, for tests of the vector engine. It serves a test
// id, 1599. The file is "VREC", the 20-byte vector header, then items {WORD id, WORD size, size bytes}:
//
//     256-270, 768-814   the record, sent as it stands (attributes and objects alike)
//     0xFFF0             a group break, where a chunk may end
//     0xFFF1             a palette entry: three bytes, red, green, blue
//     0xFFF2             the palette starts again
//
// The end of the script ends the file.
#include <vector>

#include "contracts/vector_records.h"
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

constexpr WORD kGroupBreak = 0xFFF0;
constexpr WORD kPaletteEntry = 0xFFF1;
constexpr WORD kPaletteStart = 0xFFF2;

class VectorScriptFilter : public frame::Filter<frame::FilePosition> {
public:
    static constexpr FilterFormatEntry kFormats[] = {{1599, FormatClass::Vector, "Test Drawing"}};

    OpenResult open(FormatId) {
        BYTE magic[4] = {};
        if (in.readSome(magic) != sizeof magic || std::memcmp(magic, "VREC", 4) != 0) return OpenResult::BadFile;
        if (in.readSome(header_) != sizeof header_) return OpenResult::BadFile;
        saved.position = in.tell();
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Vector);
        out.putVectorHeader(header_);
    }

    void read() {
        while (!in.atEnd()) {
            const WORD id = in.u16le();
            const WORD size = in.u16le();
            std::vector<BYTE> data(size);
            if (in.readSome(data) != size) damaged();
            if (id == kGroupBreak) {
                if (out.putBreak(BreakType::VectorGroup) == frame::Flow::Stop) return;
            } else if (id == kPaletteEntry && size == 3) {
                out.putPaletteEntry(data[0], data[1], data[2]);
            } else if (id == kPaletteStart) {
                out.startPalette();
            } else if (id >= kFirstVectorAttr && id <= kLastVectorAttr) {
                out.vectorAttr(id, size, data.data());
            } else {
                out.vectorObject(id, size, data.data());
            }
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    BYTE header_[sizeof(VectorHeader)] = {};
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::VectorScriptFilter)
