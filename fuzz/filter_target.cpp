// Fuzzes one filter the way a view reads a file. The input is a file of the filter's format, opened with the id
// that identification gives it when the filter serves that id (else with the filter's first), read ahead by the
// chunker, and each text chunk is laid out by the document engine on the off-screen display as soon as it is
// complete. Once the file is read, the chunks are flushed and made again from the last one back, so that each is
// made from the filter's saved state and laid out after the chain of chunks before it. A throw ends the run, as it
// ends a view. Every count is bounded, so that one input stays fast: a chunk that begins inside a paragraph is
// made again by reading the paragraph from its start, so only the first few chunks of a long one are taken.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "contracts/chunk_access.h"
#include "engines/document/document.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/throw.h"
#include "tests/support/chunker_run.h"
#include "vistrel/fileid.h"

namespace {

using namespace vistrel;

constexpr std::size_t kReadSteps = 4096;
constexpr WORD kSections = 8;
constexpr WORD kChunksLaidOut = 256;
constexpr WORD kChunksMadeAgain = 64;
constexpr WORD kDepthMadeAgain = 8;  // chunks into one paragraph, or run of records, that are laid out or made again

HDC screen() {
    static const HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    return dc;
}

// The format id a view would open the file with: identification's, when this filter serves it.
WORD formatIdOf(const std::string& path) {
    static const std::vector<WORD> served = [&] { return test::FilterRun(VISTREL_FUZZ_MODULE, path).formatIds(); }();
    std::uint16_t id = 0;
    if (FIIDFILE(path.c_str(), &id) != 0) return 0;
    return std::find(served.begin(), served.end(), id) != served.end() ? id : 0;
}

// Whether the chunk lies so far into its paragraph (or its run of records, or its strip) that making it again,
// which reads from where that began, would take long.
bool deepInItsRun(const test::ChunkerRun& run, WORD section, WORD chunk) {
    for (WORD depth = 0; depth < kDepthMadeAgain; ++depth, --chunk) {
        if (chunk == 0 || !(run.entry(section, chunk).flagsB & kChunkContinuation)) return false;
    }
    return true;
}

// One section as the document engine shows it.
class SectionView {
public:
    SectionView(const test::ChunkerRun& run, WORD section)
        : run_(run), section_(section), document_(run.block(), section) {
        doc::LayoutParams params;
        params.device = screen();
        params.fonts = &fonts_;
        params.twipsPerUnit = std::max(1, 1440 / std::max(1, GetDeviceCaps(screen(), LOGPIXELSY)));
        params.rightLimit = 630;
        document_.setParams(params);
    }

    // Lays out the chunks that have become complete since the last call; false when the section is not text.
    bool layOutNew() {
        if (!document_.refresh()) return false;
        for (const WORD count = std::min(document_.chunkCount(), kChunksLaidOut); laidOut_ < count; ++laidOut_) {
            if (!deepInItsRun(run_, section_, laidOut_)) document_.chunk(laidOut_);
        }
        return true;
    }

    // Lays out the last chunks, last first; false when the section is not text.
    bool layOutBackwards() {
        if (!document_.refresh()) return false;
        const WORD count = document_.chunkCount();
        for (WORD k = 0; k < std::min(count, kChunksMadeAgain); ++k) {
            const auto index = static_cast<WORD>(count - 1 - k);
            if (!deepInItsRun(run_, section_, index)) document_.chunk(index);
        }
        return true;
    }

private:
    const test::ChunkerRun& run_;
    WORD section_;
    FontCache fonts_;
    doc::Document document_;
    WORD laidOut_ = 0;
};

// Fetches the last chunks of a section that the document engine does not show, which makes them again.
void fetchBackwards(test::ChunkerRun& run, WORD section) {
    const SectionInfo info = run.section(section);
    for (unsigned k = 0; k <= info.lastChunk && k < kChunksMadeAgain; ++k) {
        const auto index = static_cast<WORD>(info.lastChunk - k);
        if (!deepInItsRun(run, section, index)) run.chunk(section, index);
    }
}

// The sections a view of the input looks at: the first few. Counting them stops there, as a damaged file may
// declare thousands.
WORD sectionsShown(const test::ChunkerRun& run) {
    WORD n = 0;
    while (n < kSections && CHLOCKSECTIONINFO(run.block(), n)) ++n;
    return n;
}

// The cells the sheets shown span so far, empty ones included, and the fields of the databases' records: those
// of the chunks the chunker stored, or for a sheet wider than a column group, whose chunks are only measured
// while it is read ahead, ten rows of every column a step.
std::uint64_t cellsRead(const test::ChunkerRun& run, std::size_t steps) {
    constexpr std::uint64_t kRowsAStep = 10;
    constexpr WORD kGroupColumns = 24;
    std::uint64_t cells = 0;
    for (WORD s = 0; s < sectionsShown(run); ++s) {
        const SectionInfo info = run.section(s);
        if (info.type == SectionType::Fields) {
            const GlobalLockGuard<ChunkEntry> table(info.chunkTable);
            for (WORD c = 0; table && c < info.lastChunk && c < info.chunkCapacity; ++c) {
                const FieldChunkFields& e = table.get()[c].fields;
                if (e.lastRecord >= e.firstRecord)
                    cells += (std::uint64_t{e.lastRecord} - e.firstRecord + 1) * std::max<WORD>(info.grid.count, 1);
            }
            continue;
        }
        if (info.type != SectionType::Cells) continue;
        if (info.grid.count > kGroupColumns) {
            cells += std::uint64_t{steps} * kRowsAStep * info.grid.count;
            continue;
        }
        const GlobalLockGuard<ChunkEntry> table(info.chunkTable);
        for (WORD c = 0; table && c < info.lastChunk && c < info.chunkCapacity; ++c) {
            const CellChunkFields& e = table.get()[c].cells;
            if (e.lastRow >= e.firstRow && e.lastColumn >= e.firstColumn)
                cells += std::uint64_t{e.lastRow - e.firstRow + 1u} * (e.lastColumn - e.firstColumn + 1u);
        }
    }
    return cells;
}

// Reads ahead as a view does, within the bounds of one input: a damaged extent (a cell far down, a long run of
// empty rows, a count of records far past the data) would otherwise cost millions of empty cells or fields within
// the steps allowed. Reading stops once it has passed the sections shown, whose cells and fields alone are
// counted.
void readAhead(test::ChunkerRun& run) {
    constexpr std::uint64_t kCellsRead = 1 << 19;
    constexpr std::size_t kStepsBetweenCounts = 16;
    for (std::size_t k = 1; k <= kReadSteps; ++k) {
        if (!run.step() || CHLOCKSECTIONINFO(run.block(), kSections)) return;
        if (k % kStepsBetweenCounts == 0 && cellsRead(run, k) > kCellsRead) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!screen()) return 0;
    const test::TempFile file(std::string_view(reinterpret_cast<const char*>(data), size));
    test::ChunkerRun run(VISTREL_FUZZ_MODULE, file.path(), formatIdOf(file.path()));
    if (!run.ready()) return 0;
    std::vector<std::unique_ptr<SectionView>> views;
    run.afterStep = [&] {
        for (WORD s = 0; s < sectionsShown(run); ++s) {
            if (s == views.size()) views.push_back(std::make_unique<SectionView>(run, s));
            views[s]->layOutNew();
        }
    };
    readAhead(run);
    if (run.thrown() >= 0) return 0;
    try {
        CHFLUSHCHUNKS(0, 0xFFFF, run.block());
        for (WORD s = 0; s < sectionsShown(run); ++s) {
            if (!SectionView(run, s).layOutBackwards()) fetchBackwards(run, s);
            if (run.thrown() >= 0) break;
        }
    } catch (const CatchThrow&) {
        // A chunk that cannot be made again ends the view.
    }
    return 0;
}
