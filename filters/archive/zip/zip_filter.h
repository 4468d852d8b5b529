// RF70ZIP lists a ZIP archive, or a self-extracting one, as an archive section: for each entry a run of
// archive fields closed by an archive-entry break. Its special routine extracts one entry into a file.
//
// How an engine extracts an entry (the records are in contracts/archive_extract.h):
//   CHDOFILTERSPECIAL(request, progress, caller, &result, 0, filterBlock) calls the filter's VWDOSPECIAL with
//   the same five words. `request` is the HGLOBAL of a ZipExtractRequest in its low 16 bits: the output handle
//   (open for writing) and the entry number, counted as the listing counts entries (directories and unnamed
//   entries left out). `progress` is an ArchiveProgress, called with `caller` and the percent written after
//   each full window of 32768 bytes (deflate) or 8192 (the other methods), and with 100 once the last bytes are
//   written (not after a cancel or a failed write; an empty entry reports that 100 alone); it answers nonzero to
//   cancel, and may be null. `result` is a WORD that the filter clears first and then sets:
//     0  the entry was written whole, its size and CRC-32 as the local header gives them;
//     1  a write failed or was short;
//     2  no such entry, a header or name cut short, an encrypted entry, a method that is not read (tokenized,
//        or above deflate), damaged data, output beyond the declared size, or a size or CRC-32 that differs.
//   A cancel leaves the result as it stood (0 unless a write had failed). The caller removes the file after
//   any nonzero result or a cancel. A request block that cannot be locked, and memory that cannot be had,
//   bail out with code 0.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contracts/archive_extract.h"
#include "filters/archive/zip/zip_format.h"
#include "filters/frame/filter.h"

namespace vistrel::zip {

#pragma pack(push, 1)
// Everything the listing goes on from: the next central header to report.
struct SaveData {
    DWORD position = 0;   // of the next central header
    DWORD endRecord = 0;  // just behind the end record's signature
    WORD reserved = 0;
    WORD headersRead = 0;  // kept for those who count; nothing reads it
    WORD zero = 0;
};
#pragma pack(pop)
static_assert(sizeof(SaveData) == 14);

class ZipFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::ZIPFile), FormatClass::Archive, "PKZip"},
        {static_cast<WORD>(FormatId::SelfUnZIPpingEXE), FormatClass::Archive, "Self-Extracting PKZip File"},
    };

    OpenResult open(FormatId id);
    void section();
    void read();
    void tell() {}
    void seek() {}
    SHORT doSpecial(DWORD_PTR request, DWORD_PTR progress, DWORD_PTR caller, DWORD_PTR result, DWORD_PTR);

private:
    // The offset of the first local header, or -1 when there is none where the format id says.
    long firstLocalHeader(FormatId id);
    // Walks the local headers from the first and then the central directory; false at a header cut short or a
    // signature out of place.
    bool walk(long firstLocal);
    void putEntry(const CentralHeader& header, const std::string& name, const std::string& comment);
    ArchiveExtractResult extract(const ZipExtractRequest& request, ArchiveProgress progress, DWORD_PTR caller);

    bool spanned_ = false;
    long firstCentral_ = 0;                           // for the life of the instance
    std::optional<std::vector<long>> listedCentral_;  // where each listed entry's central header lies, once read
};

}  // namespace vistrel::zip
