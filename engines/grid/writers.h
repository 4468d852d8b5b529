// The writers of copied and saved cells: Rich Text Format (as a table or as tabbed paragraphs), plain text, the
// Ami text and frame forms and the tag-markup form. Each walks the rows and columns it is given, which are the
// section's own for a save or a whole-section print and the selection's for a copy.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engines/grid/selection.h"
#include "engines/grid/view.h"

namespace vistrel::grid {

struct WriterInput {
    GridView& view;
    Extent extent;
};

enum class AmiKind { Ami, AmiOld, ProWrite };

// Each answers the text without a terminating NUL; the Ami forms end with their length filled in.
std::string writeRtf(const WriterInput& in);
// The same text handed to the sink a piece at a time, so that a save of a long sheet holds only a piece of it;
// false as soon as the sink answers false.
using RtfSink = std::function<bool(std::string_view)>;
bool writeRtf(const WriterInput& in, const RtfSink& sink);

// The RTF of a whole section written while the section is still being read: the same text as writeRtf of every
// row, given row by row as reading makes rows final, so that no chunk has to be made again for the save.
class RtfStream {
public:
    // Writes the header; the columns are the section's, known before its first rows.
    RtfStream(GridView& view, const Axis& columns, RtfSink sink);
    ~RtfStream();
    RtfStream(const RtfStream&) = delete;
    RtfStream& operator=(const RtfStream&) = delete;

    // The rows from the first not yet written up to `end`, not including it; false once the sink failed.
    bool rowsBefore(DWORD end);
    // The rows up to `rows` that are still to write, and the end of the text.
    bool finish(DWORD rows);

private:
    struct Writing;
    std::unique_ptr<Writing> writing_;
};

std::string writeText(const WriterInput& in);
std::string writeAmi(const WriterInput& in, AmiKind kind);
std::string writeTag(const WriterInput& in, bool legacy);

// The Ami form a copy registers: the frame only for the first kind with the table layout.
bool amiFrame(const GridOptions& options, AmiKind kind);

}  // namespace vistrel::grid
