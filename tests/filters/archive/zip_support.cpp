// Drives RF70ZIP through its routine table: a slot of our own collects the archive fields, and the special
// routine is called with a request block, a progress routine and a result word as the archive engine passes
// them.
#include "tests/filters/archive/zip_support.h"

#include <cstdio>

#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "tests/support/bitmap_image.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Runs the filter over one archive and turns what it hands back into plain values. listZip points
// collected at its own entry list just while the filter reads, so that collectField knows where
// each field goes; the pointer is null again afterwards. extractZip skips the listing, asks for
// one entry by number and reads the result back from the file on disk.
thread_local std::vector<ZipEntry>* collected = nullptr;

void collectField(WORD id, WORD count, const BYTE* bytes, SOUser, SOUser) {
    // A name opens a new entry. A field that comes before any name opens one too, since back() on
    // an empty list is undefined.
    if (id == static_cast<WORD>(ArchiveFieldId::Name) || collected->empty()) collected->emplace_back();
    // The length comes from count, so zero bytes inside binary fields such as the date words are
    // kept.
    collected->back()[id] = std::string(reinterpret_cast<const char*>(bytes), bytes ? count : 0);
}

struct ProgressLog {
    std::vector<DWORD> percents;
    int cancelAt = -1;
};

WORD logProgress(DWORD_PTR caller, DWORD percent) {
    auto& log = *reinterpret_cast<ProgressLog*>(caller);
    log.percents.push_back(percent);
    // The call just logged has index size - 1, so cancelAt 0 cancels at the first call and -1
    // matches none.
    return static_cast<int>(log.percents.size()) - 1 == log.cancelAt ? 1 : 0;
}

}  // namespace

ZipListing listZip(const std::string& path, WORD formatId) {
    ZipListing listing;
    FilterRun run("RF70ZIP", path, formatId);
    listing.openResult = run.openResult();
    if (!run.opened()) return listing;
    TraceSink sink;
    run.start(sink);
    collected = &listing.entries;
    run.routines().VWSETSORTN(static_cast<WORD>(Slot::PutArchiveField),
                              slotRoutine<Slot::PutArchiveField>(&collectField), run.instance());
    run.readAll();
    collected = nullptr;
    listing.ended = sink.endOfFile();
    return listing;
}

Extraction extractZip(const std::string& path, WORD number, WORD formatId, int cancelAt, bool unwritable) {
    Extraction extraction;
    FilterRun run("RF70ZIP", path, formatId);
    if (!run.opened()) return extraction;
    TraceSink sink;
    run.start(sink);
    const TempFile target(std::string_view(), "entry.out");
    const HFILE output = unwritable ? _lopen(target.path(), OF_READ) : _lcreat(target.path(), 0);
    const HGLOBAL block = GlobalAlloc(0, sizeof(ZipExtractRequest));
    {
        // The inner scope ends the lock before the filter gets the handle.
        GlobalLockGuard<ZipExtractRequest> request(block);
        *request = ZipExtractRequest{output, "entry", number};
    }
    ProgressLog log;
    log.cancelAt = cancelAt;
    run.routines().VWDOSPECIAL(run.file(), block.value(), reinterpret_cast<DWORD_PTR>(&logProgress),
                               reinterpret_cast<DWORD_PTR>(&log), reinterpret_cast<DWORD_PTR>(&extraction.result), 0,
                               run.instance());
    _lclose(output);
    GlobalFree(block);
    const Bytes written = readFile(target.path());
    extraction.bytes.assign(written.begin(), written.end());
    extraction.progress = log.percents;
    return extraction;
}

std::string dosStamp(WORD date, WORD time) {
    static constexpr const char* kMonths[] = {"???", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const unsigned month = (date >> 5) & 15;
    char text[40];
    std::snprintf(text, sizeof text, "%u %s %u %02u:%02u:%02u", 1980 + (date >> 9), kMonths[month <= 12 ? month : 0],
                  date & 31u, time >> 11, (time >> 5) & 63u, (time & 31u) * 2);
    return text;
}

bool toolAvailable(const std::string& program) {
    return !commandOutput("command -v " + program).empty();
}

}  // namespace vistrel::test
