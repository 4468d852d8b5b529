// The cursor over a kind of property page. A page is 512 bytes: its last byte is the run count R; it starts
// with R + 1 file positions (run i covers position i up to position i + 1), then one entry per run whose first
// byte b places the run's properties at byte 2b of the page (0: the run has none). Runs only point into the
// page; what the properties mean is each filter's own.
#pragma once

#include <array>
#include <optional>

#include "filters/wordproc/word/common/byte_view.h"

namespace vistrel::word {

struct PageFormat {
    ByteOrder order = ByteOrder::Little;
    long base = 0;              // page n lies at base + n × 512
    std::size_t entrySize = 1;  // bytes of each run's entry
};

class PropertyPageCursor {
public:
    static constexpr std::size_t kPageSize = 512;
    static constexpr BYTE kNoneApplied = 0xFF;

    explicit PropertyPageCursor(PageFormat format = {}) : format_(format) {}

    WORD wanted = 0;                  // the page that the next seek reads
    BYTE lastApplied = kNoneApplied;  // entry of the run applied last; none again whenever a page is read

    // Puts the cursor on the run that holds the position, reading the wanted page when it is not in the buffer
    // and, when that page ends at or before the position, the page after it: two pages in all. When no run
    // holds the position the cursor rests on the page's last run. Damage when a page cannot be read or its run
    // count does not fit it.
    void seek(ByteSource& source, DWORD position);
    // Steps to the next run of the page; false when the page has none left.
    bool next();
    // Forgets the page in the buffer, so that the cursor has no run until the next seek reads it again.
    void forget() { loaded_.reset(); }

    bool holds(DWORD position) const { return loaded_ && runs_ > 0 && runStart() <= position && position < runEnd(); }
    bool hasRun() const { return loaded_ && runs_ > 0; }
    DWORD runStart() const { return position(run_); }
    DWORD runEnd() const { return position(run_ + 1); }
    // The current run's entry byte; 0 (no properties) when there is no run.
    BYTE entry() const;
    DWORD first() const { return position(0); }
    std::optional<WORD> loadedPage() const { return loaded_; }
    std::size_t runIndex() const { return run_; }
    DWORD last() const { return position(runs_); }
    // The bytes of the page from the entry's place to the page's end: the run's properties and what follows.
    ByteView properties(BYTE entry) const { return page().from(2 * std::size_t{entry}); }

private:
    void load(ByteSource& source, WORD page);
    ByteView page() const { return ByteView(page_, format_.order); }
    DWORD position(std::size_t i) const { return loaded_ ? page().u32(4 * i) : 0; }

    PageFormat format_;
    std::array<BYTE, kPageSize> page_{};
    std::optional<WORD> loaded_;
    std::size_t runs_ = 0;
    std::size_t run_ = 0;
};

}  // namespace vistrel::word
