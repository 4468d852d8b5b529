// Filters with the faults that the filter check exists to catch. Each reads "*" as bold on, "/" as bold off,
// "\n" as a paragraph end and anything else as text.
#include <cstdlib>

#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using frame::Flow;

struct SaveData {
    long position = 0;
    bool bold = false;
};

// Reads the format correctly when it is read straight through, but leaves the bold state out of the step's
// opening, so that a chunk re-made from a saved position loses it. With ALIGNS_AT_PARAGRAPH_END it is sound, but
// gives each paragraph's alignment only at its end, after another at the step's start. With FAULT_LOOPS_AT_END it spins
// for ever, reading nothing, on a file that ends in bold text; with FAULT_CRASHES_ON_HASH it crashes where it reads
// "#".
class FaultyFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {{4000, FormatClass::WordProcessing, "Faulty"}};

    OpenResult open(FormatId) { return OpenResult::Ok; }

    void read() {
#ifndef FAULT_FORGETS_BOLD
        out.putAttr(CharAttr::Bold, saved.bold);
#endif
#ifdef ALIGNS_AT_PARAGRAPH_END
        out.putAlign(ParaAlign::Right);  // overruled at every paragraph's end, where a reader takes it
#endif
        for (int byte = in.get();; byte = in.get()) {
            if (byte < 0) {
#ifdef FAULT_LOOPS_AT_END
                volatile long spin = 0;
                while (saved.bold) spin = static_cast<long>(spin) + 1;
#endif
                out.putBreak(BreakType::EndOfFile);
                return;
            }
#ifdef FAULT_CRASHES_ON_HASH
            if (byte == '#') std::abort();
#endif
            if (byte == '*' || byte == '/') {
                saved.bold = byte == '*';
                out.putAttr(CharAttr::Bold, saved.bold);
            } else if (byte == '\n') {
#ifdef ALIGNS_AT_PARAGRAPH_END
                out.putAlign(ParaAlign::Left);
#endif
                if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return;
            } else {
                out.putChar(static_cast<WORD>(byte));
            }
        }
    }
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::FaultyFilter)
