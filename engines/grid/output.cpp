// Copying the selection to the clipboard in every format the clipboard options choose, and saving the whole
// section as an RTF file.
#include <cstring>
#include <functional>
#include <new>

#include "engines/common/file_writer.h"
#include "engines/grid/engine.h"
#include "engines/grid/writers.h"
#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"

namespace vistrel::grid {

namespace {

// Places one format's text with its terminating NUL; a writer that runs out of memory places nothing.
void place(UINT format, const std::function<std::string()>& writer) {
    try {
        const std::string s = writer();
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, s.size() + 1);
        if (!block) return;
        {
            const GlobalLockGuard<char> g(block);
            std::memcpy(g.get(), s.data(), s.size());
        }
        if (!SetClipboardData(format, block)) GlobalFree(block);
    } catch (const std::bad_alloc&) {
        // That format is missing from the clipboard; the others are still placed.
    }
}

}  // namespace

void copyToClipboard(GridView& view) {
    GridModel& m = view.model();
    std::optional<Extent> extent = selectedExtent(view.selection(), m.lastRow(), m.lastColumn());
    if (!extent || !m.columns()) return;
    if (m.rowless()) extent->rows = emptyAxis();
    if (!OpenClipboard(view.header().displayChild)) return;
    struct Close {
        ~Close() {
            try {
                CloseClipboard();
            } catch (const std::bad_alloc&) {
                // Closed all the same; only offering the data to other programs failed.
            }
        }
    } closeAtEnd;
    EmptyClipboard();
    const WriterInput in{view, *extent};
    const GridOptions o = view.options();
    const bool textOnly = view.header().optionFlags & kOptionCopyTextOnly;
    const WORD formats = o.formats;
    if (!textOnly) {
        if (formats & kCopyRtf) place(RegisterClipboardFormat("Rich Text Format"), [&] { return writeRtf(in); });
        struct AmiFormat {
            WORD bit;
            AmiKind kind;
            const char* name;
        };
        // The second name has an i with an acute accent, the way the older version of the format was registered.
        static const AmiFormat kAmi[] = {{kCopyAmi, AmiKind::Ami, "Ami Text Format"},
                                         {kCopyAmiOld, AmiKind::AmiOld, "Am\xED Text Format"},
                                         {kCopyProWrite, AmiKind::ProWrite, "ProWrite Plus Text Format"}};
        for (const AmiFormat& f : kAmi) {
            if (!(formats & f.bit)) continue;
            const char* name = amiFrame(o, f.kind) ? "Ami Frame Format" : f.name;
            place(RegisterClipboardFormat(name), [&] { return writeAmi(in, f.kind); });
        }
        if (formats & kCopyWsWin) place(RegisterClipboardFormat("WSWin Text"), [&] { return writeTag(in, false); });
        if (formats & kCopyLegacy) place(RegisterClipboardFormat("Legacy Text"), [&] { return writeTag(in, true); });
    }
    if (formats & kCopyText) place(CF_TEXT, [&] { return writeText(in); });
}

LRESULT saveAsRtf(GridView& view, const char* path) {
    if (!path || !*path) return 1;
    GridModel& m = view.model();
    // The text goes to the file a piece at a time, and the rows that reading has made final go as soon as each
    // step has made them, while their chunks are still at hand: a long sheet is never held whole, and its
    // chunks are not made a second time for the save. What cannot be read to the end is not saved: a part of a
    // sheet would pass for the whole of it.
    bool begun = false, whole = false, written = true, sameColumns = true;
    try {
        bool saved = writeFileSafely(path, [&](const FileSink& sink) {
            begun = true;
            const WORD columns = m.columns();
            RtfStream rtf(view, columns ? Axis::span(0, m.lastColumn()) : emptyAxis(), sink);
            whole = view.readToEnd([&] { return written = rtf.rowsBefore(m.settledRows()); });
            if (!whole) return false;
            // Columns declared after the header was written: the text is made again from the whole section.
            sameColumns = m.columns() == columns;
            return sameColumns && rtf.finish(m.rowless() ? 0 : m.lastRow() + 1);
        });
        if (!begun || !written) return 3;
        if (!whole) return 4;
        if (!sameColumns) {
            const Extent all{m.rowless() ? emptyAxis() : Axis::span(0, m.lastRow()),
                             m.columns() ? Axis::span(0, m.lastColumn()) : emptyAxis()};
            saved = writeFileSafely(path, [&](const FileSink& sink) { return writeRtf(WriterInput{view, all}, sink); });
        }
        return saved ? 0 : 3;
    } catch (const std::bad_alloc&) {
        return 2;
    }
}

}  // namespace vistrel::grid
