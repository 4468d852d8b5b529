// Runs a filter through the real chunker: opens the module on a file, reads ahead to the end, then flushes the
// cache and makes every chunk again in a shuffled order. The check holds that each chunk made again is the
// chunk first made, byte for byte in what it holds, that the text chunks together carry the text that the
// trace sink gives, and that they carry the words that the text reader gives when identification gives it the
// file for this filter.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contracts/chunk.h"
#include "tests/support/trace.h"

namespace vistrel::test {

// A filter module opened on a file and driven by KX70CH.
class ChunkerRun {
public:
    ChunkerRun(const std::string& module, const std::string& path, WORD formatId = 0);
    ~ChunkerRun();
    ChunkerRun(const ChunkerRun&) = delete;
    ChunkerRun& operator=(const ChunkerRun&) = delete;

    bool opened() const { return filter_.opened(); }
    SHORT openResult() const { return filter_.openResult(); }
    std::vector<WORD> formatIds() const { return filter_.formatIds(); }
    bool ready() const { return ready_; }
    HGLOBAL block() const { return block_; }

    // One read-ahead step; false at the end or after a throw (whose code is kept).
    bool step();
    // Reads ahead to the end; false when more steps were needed than any file could.
    bool readAll(std::size_t maxSteps = 200000);
    int thrown() const { return thrown_; }

    WORD sections() const;
    SectionInfo section(WORD index) const;
    ChunkEntry entry(WORD section, WORD chunk) const;
    // The chunk's bytes (the whole buffer), made again when no buffer holds it; empty when it cannot be had.
    std::vector<BYTE> chunk(WORD section, WORD index);
    // Called after each step, for tests that look at chunks while the file is still being read.
    std::function<void()> afterStep;

private:
    FilterRun filter_;
    HGLOBAL block_;
    bool ready_ = false;
    int thrown_ = -1;
};

// The format id that identification gives the file; nothing when it fails.
std::optional<WORD> identifiedId(const std::string& path);
// The format id the file is opened with as identification hands it to the filter: identification's when the
// filter lists it, else 0 (the filter's first).
WORD identifiedFormatFor(const std::string& module, const std::string& path);

// The file's text as the text reader gives it, after identification; nothing when it cannot read the file.
std::optional<std::string> textReaderText(const std::string& path);

// The text of text chunks as the trace sink writes it: characters, special characters and breaks.
std::string chunkText(const std::vector<BYTE>& chunk, std::size_t length);

// The bytes of a chunk that hold its contents by the section's type (records and index of cells, fields and
// archives; up to the end marker of text and vector chunks; the band's lines of a bitmap chunk).
std::vector<BYTE> chunkContents(SectionType type, const ChunkEntry& entry, const std::vector<BYTE>& chunk, WORD fields);

// The characters of a text chunk without tokens or hidden characters; breaks and special characters other than
// the optional hyphen are blanks.
std::string chunkWords(const std::vector<BYTE>& chunk, std::size_t length);

// Faults found, each a sentence naming the file; empty when the filter passes. A refused file passes.
std::vector<std::string> checkChunker(const std::string& module, const std::string& path, WORD formatId = 0);

}  // namespace vistrel::test
