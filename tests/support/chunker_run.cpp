// The chunker runner and its check.
#include "tests/support/chunker_run.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>

#include "contracts/chunk_access.h"
#include "contracts/filter_block.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"
#include "vistrel/ansi.h"
#include "vistrel/textreader.h"

namespace vistrel::test {
namespace {

WORD word(const std::vector<BYTE>& bytes, std::size_t at) {
    WORD w = 0;
    // A word that does not lie wholly inside the bytes reads as 0, so callers need no range check
    // of their own.
    if (at + 2 <= bytes.size()) std::memcpy(&w, &bytes[at], 2);
    return w;
}

std::string glyphOf(BYTE ansi) {
    std::string glyph;
    AppendAnsiAsUtf8(glyph, reinterpret_cast<const char*>(&ansi), 1);
    return glyph;
}

std::string hidden(const std::string& glyph, BYTE flags) {
    // Hidden characters stay visible in the text with a mark around them, so a comparison also
    // notices when only the hidden flag differs.
    return (flags & kHiddenChar) ? "<hidden " + glyph + ">" : glyph;
}

std::string breakGlyph(BYTE type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::Paragraph:
            return "\n";
        case BreakType::TableCell:
            return "<cell>";
        case BreakType::TableRow:
            return "<row>\n";
        case BreakType::EndOfFile:
            return "<eof>";
        default:
            return "";
    }
}

// The trace's text without what only one side can show: section ends have no token, the file's end is left out.
std::string comparable(std::string text) {
    for (const std::string cut : {"<section end>\n", "<eof>"}) {
        // Each search starts again from the beginning, so a mark formed by the erasure of another
        // is removed too.
        for (auto at = text.find(cut); at != std::string::npos; at = text.find(cut)) text.erase(at, cut.size());
    }
    return text;
}

// The words of a text: runs of ASCII letters and digits, one space between them.
std::string wordsOf(const std::string& text) {
    std::string words;
    bool inWord = false;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // The space is written when a new word starts, so there is none at either end: "a-b  c."
        // becomes "a b c". Bytes outside ASCII part words, which evens out encodings: an accented
        // letter splits its word at the same place whether it takes one byte or two.
        if (letter && !inWord && !words.empty()) words += ' ';
        if (letter) words += c;
        inWord = letter;
    }
    return words;
}

// Whether identification gives the file one of the filter's format ids.
bool identifiedFor(const std::vector<WORD>& ids, const std::string& path) {
    const std::optional<WORD> id = identifiedId(path);
    return id && std::count(ids.begin(), ids.end(), *id) > 0;
}

}  // namespace

std::optional<WORD> identifiedId(const std::string& path) {
    const HINSTANCE module = LoadLibrary("KX70FI.DLL");
    const auto identify = ProcAs<int (*)(const char*, uint16_t*)>(GetProcAddress(module, "FIIDFILE"));
    uint16_t id = 0;
    // Zero is the success answer of the identification call. A missing entry point counts as not
    // identified.
    const bool identified = identify && identify(path.c_str(), &id) == 0;
    if (module) FreeLibrary(module);
    if (!identified) return std::nullopt;
    return id;
}

WORD identifiedFormatFor(const std::string& module, const std::string& path) {
    const std::optional<WORD> id = identifiedId(path);
    if (!id) return 0;
    // The filter is run on the file just to learn its format ids; the temporary object is gone at
    // the end of the statement.
    const std::vector<WORD> ids = FilterRun(module, path).formatIds();
    // An id that belongs to another filter is turned into 0, the same answer as for a file that
    // was not identified.
    return std::count(ids.begin(), ids.end(), *id) > 0 ? *id : WORD{0};
}

// The file's text as the text reader gives it; nothing when it cannot read the file.
std::optional<std::string> textReaderText(const std::string& path) {
    const HINSTANCE module = LoadLibrary("KX70TX.DLL");
    using Open = int16_t (*)(const char*, uint16_t*);
    using Close = void (*)(uint16_t);
    using Read = int16_t (*)(uint16_t, char*, uint32_t, uint32_t*);
    const auto open = ProcAs<Open>(GetProcAddress(module, "TEVOPENFILEFORTEXT"));
    const auto close = ProcAs<Close>(GetProcAddress(module, "TEVCLOSEFILEFORTEXT"));
    const auto first = ProcAs<Read>(GetProcAddress(module, "TEVREADFIRSTBLOCK"));
    const auto next = ProcAs<Read>(GetProcAddress(module, "TEVREADNEXTBLOCK"));
    std::optional<std::string> text;
    uint16_t handle = 0;
    // All four entry points have to be there before the file is opened, so that an opened file can
    // also be read and closed.
    if (open && close && first && next && open(path.c_str(), &handle) == VISTREL_TEXT_OK) {
        std::string all;
        char block[8192];
        uint32_t count = 0;
        int16_t result = first(handle, block, sizeof block, &count);
        // The limit on blocks ends the loop even if the reader never reports an end.
        for (int blocks = 0; (result == VISTREL_TEXT_OK || result == VISTREL_TEXT_END) && blocks < 1000000; ++blocks) {
            // The block is added before the test for the end, because the last block may carry
            // text along with the end result.
            all.append(block, count);
            if (result == VISTREL_TEXT_END) break;
            result = next(handle, block, sizeof block, &count);
        }
        // Text counts only when the reader reached the end. After an error or at the block limit
        // the result stays empty, so a partial text is never compared.
        if (result == VISTREL_TEXT_END) text = all;
        // The handle is closed after every outcome but the abandoned one, for which no close call
        // is made.
        if (result != VISTREL_TEXT_ABANDONED) close(handle);
    }
    if (module) FreeLibrary(module);
    return text;
}

namespace {

std::string traceGlyphs(const std::string& module, const std::string& path, WORD formatId) {
    FilterRun run(module, path, formatId);
    if (!run.opened()) return {};
    // Limited to text sections because checkChunker gathers the chunks' text from sections of that
    // type alone.
    TraceSink sink({.textSectionsOnly = true});
    run.start(sink);
    run.readAll();
    std::string text;
    for (const StyledChar& c : sink.styled()) {
        // Codes 0 and 1 have no glyph; the chunker writes them as such.
        text += c.glyph.size() == 1 && static_cast<BYTE>(c.glyph[0]) < 2 ? std::string("<?>") : c.glyph;
    }
    // The same marks are cut here as on the chunk side, so that the two strings can be compared
    // directly.
    return comparable(text);
}

WORD wordAt(const std::vector<BYTE>& bytes, std::size_t at) {
    WORD w = 0;
    if (at + 2 <= bytes.size()) std::memcpy(&w, &bytes[at], 2);
    return w;
}

// The index WORDs of `count` items from offset 4094 down, followed by the records they point to, each of the
// size that `sizeAt` gives.
template <class SizeAt>
std::vector<BYTE> indexedContents(const std::vector<BYTE>& bytes, std::size_t count, SizeAt sizeAt) {
    std::vector<BYTE> out;
    // The second condition ends the walk before the index offset would wrap below zero, however
    // large the count is.
    for (std::size_t k = 0; k < count && kChunkLimit >= 2 * k; ++k) {
        const WORD at = wordAt(bytes, kChunkLimit - 2 * k);
        // The index word itself is part of the contents, so a record that moved within its chunk
        // shows up as a difference even if its bytes are the same.
        out.push_back(static_cast<BYTE>(at));
        out.push_back(static_cast<BYTE>(at >> 8));
        // An empty item, or one that points outside the chunk, contributes its index word alone.
        if (at == kEmptyIndex || at >= bytes.size()) continue;
        const std::size_t size = std::min(sizeAt(at, k), bytes.size() - at);
        out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + size);
    }
    return out;
}

}  // namespace

// Reduces a chunk to the bytes that carry its contents, going by the lengths and ranges in its
// entry. Unused space is left out, so checkChunker can compare two makings of the same chunk byte
// by byte. An empty result means there was nothing to take.
std::vector<BYTE> chunkContents(SectionType type, const ChunkEntry& e, const std::vector<BYTE>& bytes, WORD fields) {
    if (bytes.empty()) return {};
    const auto prefix = [&](std::size_t n) {
        return std::vector<BYTE>(bytes.begin(), bytes.begin() + std::min(n, bytes.size()));
    };
    switch (type) {
        case SectionType::Text:
            // Two bytes beyond the text length are kept. checkChunker takes them off again with
            // size() - 2 wherever it turns such contents into text.
            return prefix(e.text.length + 2u);
        case SectionType::Vector:
            return prefix(e.vector.endOffset + 2u);
        case SectionType::Bitmap:
            // The band's size divided by its lines gives the bytes of one line, and only the lines
            // really present count. With 4000 bytes for 40 lines, a last band of 25 lines keeps
            // 2500 bytes. The minimum of 1 avoids a division by zero.
            return prefix(std::size_t{e.bitmap.lines} *
                          (e.bitmap.bandBytes / std::max<WORD>(e.bitmap.linesPerBand, 1)));
        case SectionType::Archive: {
            const std::size_t entries = e.archive.lastEntry - e.archive.firstEntry + 1u;
            // The index has one word more than there are entries, and that extra word gives the
            // end of the data. Entries 3 to 5 use three words, and the fourth, at kChunkLimit - 6,
            // is the end.
            const std::size_t end = wordAt(bytes, kChunkLimit - 2 * entries);
            std::vector<BYTE> out = prefix(end);
            // Runs up to and including entries, so that the end word is compared too.
            for (std::size_t k = 0; k <= entries; ++k) {
                const WORD w = wordAt(bytes, kChunkLimit - 2 * k);
                out.push_back(static_cast<BYTE>(w));
                out.push_back(static_cast<BYTE>(w >> 8));
            }
            return out;
        }
        case SectionType::Cells: {
            const std::size_t cells =
                (e.cells.lastRow - e.cells.firstRow + 1u) * (e.cells.lastColumn - e.cells.firstColumn + 1u);
            return indexedContents(bytes, cells, [&](WORD at, std::size_t) {
                // Data records have a fixed size. Any other tag is measured as a text record,
                // whose character count is the word at offset 8, so its size is the fixed part
                // plus that count.
                return wordAt(bytes, at) == static_cast<WORD>(CellTag::Data)
                           ? sizeof(DataCellRecord)
                           : sizeof(TextCellRecord) + wordAt(bytes, at + 8);
            });
        }
        case SectionType::Fields: {
            // The fields argument matters only here: records times fields gives the number of
            // index words.
            const std::size_t values = (e.fields.lastRecord - e.fields.firstRecord + 1u) * fields;
            // Value sizes are the section's; the next value's offset bounds each one.
            return indexedContents(bytes, values, [&](WORD at, std::size_t k) {
                // A value reaches to the start of the next one: offsets 100 and 112 make it 12
                // bytes. The last value, or one followed by an empty index or a lower offset, has
                // no known end, so only its index word is compared.
                const WORD next = k + 1 < values ? wordAt(bytes, kChunkLimit - 2 * (k + 1)) : kEmptyIndex;
                return next != kEmptyIndex && next > at ? std::size_t{next} - at : std::size_t{0};
            });
        }
    }
    return {};
}

namespace {}  // namespace

std::string chunkText(const std::vector<BYTE>& chunk, std::size_t length) {
    std::string text;
    // Capped so that a length larger than the chunk cannot lead the loop outside the bytes.
    length = std::min(length, chunk.size());
    for (std::size_t at = 0; at < length;) {
        const BYTE b = chunk[at];
        if (b != kTokenLead) {
            text += glyphOf(b);
            ++at;
            continue;
        }
        // A lead byte at the very end has no token code after it, so the text ends there.
        if (at + 1 >= length) break;
        const auto token = static_cast<Token>(chunk[at + 1]);
        std::size_t size = tokenLength(token);
        // Tab stops are the one token handled here with a variable length: a count at offset 2,
        // then that many records. With three stops the size is 4 plus three times the size of a
        // TabStop.
        if (token == Token::TabStops && at + 4 <= length) {
            WORD n = 0;
            std::memcpy(&n, &chunk[at + 2], 2);
            size = 4 + std::size_t{n} * sizeof(TabStop);
        }
        // A size of 0 would keep the loop on the same token for ever, and a token cut off by the
        // end would be read beyond it. Both end the walk with the text gathered so far.
        if (size == 0 || at + size > length) break;
        // In both tokens that carry a character, the flags come at offset 2 and the character at
        // offset 3.
        if (token == Token::Special) text += hidden(specialGlyph(chunk[at + 3]), chunk[at + 2]);
        if (token == Token::FlaggedChar) text += hidden(glyphOf(chunk[at + 3]), chunk[at + 2]);
        if (token == Token::Break) text += breakGlyph(chunk[at + 2]);
        at += size;
    }
    return text;
}

// Walks the tokens as chunkText does, but for comparing words: characters stay in ANSI, hidden
// ones are dropped, and breaks and special characters become spaces. The result is meant to go
// through wordsOf, which removes the surplus spaces.
std::string chunkWords(const std::vector<BYTE>& chunk, std::size_t length) {
    std::string text;
    length = std::min(length, chunk.size());
    for (std::size_t at = 0; at < length;) {
        if (chunk[at] != kTokenLead) {
            text += static_cast<char>(chunk[at++]);
            continue;
        }
        if (at + 1 >= length) break;
        const auto token = static_cast<Token>(chunk[at + 1]);
        std::size_t size = tokenLength(token);
        if (token == Token::TabStops && at + 4 <= length) size = 4 + std::size_t{word(chunk, at + 2)} * sizeof(TabStop);
        if (size == 0 || at + size > length) break;
        // A hidden character leaves no space behind, so the letters on either side of it join into
        // one word.
        if (token == Token::FlaggedChar && !(chunk[at + 2] & kHiddenChar)) text += static_cast<char>(chunk[at + 3]);
        // An optional hyphen joins the parts of its word; other special characters part words.
        if (token == Token::Special && chunk[at + 3] != static_cast<BYTE>(SpecialChar::OptionalHyphen)) text += ' ';
        if (token == Token::Break) text += ' ';
        at += size;
    }
    return text;
}

ChunkerRun::ChunkerRun(const std::string& module, const std::string& path, WORD formatId)
    : filter_(module, path, formatId) {
    // Each early return leaves ready_ unset, and callers have to look at ready() as well as
    // opened() before they use the chunker.
    if (!filter_.opened()) return;
    // GHND gives movable memory filled with zeros, so fields not set below start as zero.
    block_ = GlobalAlloc(GHND, sizeof(FilterBlock));
    GlobalLockGuard<FilterBlock> block(block_);
    if (!block) return;
    block->file = filter_.file();
    block->formatId = formatId;
    block->openInfo = filter_.openInfo();
    block->routines = filter_.routines();
    block->instance = filter_.instance();
    block->fileOpen = 1;
    ready_ = CHINIT(block_) != 0;
}

ChunkerRun::~ChunkerRun() {
    if (block_) {
        // The chunker lets go of the block before it is freed. The filter_ member is destroyed
        // only after this body, so the filter still exists during the call.
        CHDEINIT(block_);
        GlobalFree(block_);
    }
}

bool ChunkerRun::step() {
    // After a throw has been recorded, no further reading is tried, so thrown() keeps the code
    // that stopped it.
    if (!ready_ || thrown_ >= 0) return false;
    try {
        WORD section = 0, first = 0;
        const bool more = CHREADAHEAD(block_, &section, &first) != 0;
        // Called even when this was the last step, so the callback also sees the chunks which that
        // step completed. A throw skips it.
        if (afterStep) afterStep();
        return more;
    } catch (const CatchThrow& t) {
        thrown_ = t.code();
        return false;
    }
}

bool ChunkerRun::readAll(std::size_t maxSteps) {
    for (std::size_t k = 0; k < maxSteps; ++k) {
        // True means that reading stopped, be it at the file's end or by a throw; callers tell the
        // two apart with thrown(). False means that maxSteps ran out first.
        if (!step()) return true;
    }
    return false;
}

WORD ChunkerRun::sections() const {
    WORD n = 0;
    while (CHLOCKSECTIONINFO(block_, n)) ++n;
    return n;
}

SectionInfo ChunkerRun::section(WORD index) const {
    // Starts zeroed, so that if the call fills nothing in, callers see no chunk table and skip the
    // section.
    SectionInfo info{};
    CHGETSECINFO(block_, index, &info);
    return info;
}

ChunkEntry ChunkerRun::entry(WORD sectionIndex, WORD chunkIndex) const {
    const SectionInfo info = section(sectionIndex);
    GlobalLockGuard<ChunkEntry> table(info.chunkTable);
    // The entry returned here is all zeros and so lacks the complete flag, which makes callers
    // pass it over as unfinished.
    if (!table || chunkIndex > info.lastChunk) return {};
    return table.get()[chunkIndex];
}

std::vector<BYTE> ChunkerRun::chunk(WORD sectionIndex, WORD index) {
    try {
        const HGLOBAL handle = CHGETCHUNK(sectionIndex, index, block_);
        GlobalLockGuard<BYTE> data(handle);
        if (!data) return {};
        // Copies the whole memory block while it is locked, so the result stays usable after the
        // chunker discards or moves the chunk.
        return std::vector<BYTE>(data.get(), data.get() + data.bytes());
    } catch (const CatchThrow& t) {
        // The code is kept for thrown(), the caller gets an empty chunk, and any later step() is
        // refused.
        thrown_ = t.code();
        return {};
    }
}

namespace {

// The complete chunks of a cell section lie within its columns and never overlap, so that an engine finds each
// cell in one chunk alone, whether the sheet was cut into column groups or its columns grew.
void checkCellLayout(const ChunkerRun& run, WORD section, const std::function<void(const std::string&)>& fault) {
    const SectionInfo info = run.section(section);
    if (info.type != SectionType::Cells || !info.chunkTable || (info.flags & kSectionNoData)) return;
    std::vector<CellChunkFields> placed;
    for (WORD k = 0; k <= info.lastChunk; ++k) {
        const ChunkEntry e = run.entry(section, k);
        // Unfinished chunks are left out of both checks, since their rectangle may not be settled
        // yet.
        if (!(e.flagsA & kChunkComplete)) continue;
        const CellChunkFields& c = e.cells;
        const std::string where = "section " + std::to_string(section) + " chunk " + std::to_string(k);
        // A section without columns is treated as having one, so a chunk that covers column 0
        // alone is accepted there.
        if (c.lastColumn >= std::max<WORD>(info.grid.count, 1)) fault(where + " reaches past the section's columns");
        const auto overlaps = [&](const CellChunkFields& p) {
            // Both bounds are inclusive, and rectangles overlap only if their rows and their
            // columns both meet. Rows 0 to 9 and 10 to 19 do not meet; rows 0 to 10 and 10 to 19
            // share row 10.
            return c.firstRow <= p.lastRow && p.firstRow <= c.lastRow && c.firstColumn <= p.lastColumn &&
                   p.firstColumn <= c.lastColumn;
        };
        if (std::any_of(placed.begin(), placed.end(), overlaps)) fault(where + " overlaps an earlier chunk");
        placed.push_back(c);
    }
}

}  // namespace

std::vector<std::string> checkChunker(const std::string& module, const std::string& path, WORD formatId) {
    std::vector<std::string> faults;
    const auto fault = [&](const std::string& what) { faults.push_back(path + ": " + what); };
    ChunkerRun run(module, path, formatId);
    // A file that the filter does not open counts as no fault here, so callers that expect it to
    // open have to check that themselves.
    if (!run.opened()) return faults;
    if (!run.ready()) {
        fault("the chunker could not start on the file");
        return faults;
    }
    // Each chunk as first made, taken as soon as it is complete: the bytes that hold its contents.
    std::map<std::pair<WORD, WORD>, std::vector<BYTE>> first;
    // Goes over all sections after each step, because a step may complete chunks in any of them.
    // Chunks already held are skipped, so the first version is the one kept.
    const auto capture = [&] {
        for (WORD s = 0; s < run.sections(); ++s) {
            const SectionInfo info = run.section(s);
            if (!info.chunkTable) continue;
            for (WORD k = 0; k <= info.lastChunk; ++k) {
                const ChunkEntry e = run.entry(s, k);
                if (!(e.flagsA & kChunkComplete) || first.count({s, k})) continue;
                std::vector<BYTE> bytes = chunkContents(info.type, e, run.chunk(s, k), run.section(s).grid.count);
                // Empty contents are not stored, so such a chunk is tried again after the next
                // step.
                if (!bytes.empty()) first[{s, k}] = std::move(bytes);
            }
        }
    };
    run.afterStep = capture;
    if (!run.readAll()) fault("reading ahead did not end");
    // The corrupt file code is an accepted way for a damaged file to end; any other throw is
    // reported.
    if (run.thrown() >= 0 && run.thrown() != static_cast<int>(ThrowCode::CorruptFile))
        fault("reading ahead threw " + std::to_string(run.thrown()));
    if (run.thrown() >= 0) return faults;  // a damaged file ends in a bail-out: nothing more to compare
    for (WORD s = 0; s < run.sections(); ++s) checkCellLayout(run, s, fault);

    // Flushing comes after every first version has been captured and before any is asked for
    // again, so that the fetches below make the chunks anew instead of returning the ones still in
    // memory.
    CHFLUSHCHUNKS(0, 0xFFFF, run.block());
    std::vector<std::pair<WORD, WORD>> order;
    for (const auto& [key, bytes] : first) order.push_back(key);
    // The fixed seed gives the same order on each run, so a failure can be repeated. The shuffling
    // makes chunks out of reading order, as an engine that jumps about would.
    std::mt19937 shuffle(12345);
    std::shuffle(order.begin(), order.end(), shuffle);
    for (const auto& key : order) {
        const std::vector<BYTE>& before = first[key];
        const SectionInfo info = run.section(key.first);
        const std::vector<BYTE> again = chunkContents(info.type, run.entry(key.first, key.second),
                                                      run.chunk(key.first, key.second), info.grid.count);
        const std::string where = "section " + std::to_string(key.first) + " chunk " + std::to_string(key.second);
        // Sizes are compared first because std::mismatch below takes only the start of the second
        // range and relies on it being at least as long as the first.
        if (again.size() != before.size()) {
            fault(where + " made again holds " + std::to_string(again.size()) + " bytes, first " +
                  std::to_string(before.size()));
            continue;
        }
        const auto diff = std::mismatch(before.begin(), before.end(), again.begin());
        if (diff.first == before.end()) continue;
        std::string detail;
        // For text the two versions are also shown in readable form, without the two bytes that
        // chunkContents keeps after the text.
        if (info.type == SectionType::Text)
            detail = ": first \"" + chunkText(before, before.size() - 2) + "\", again \"" +
                     chunkText(again, again.size() - 2) + "\"";
        fault(where + " made again differs at byte " + std::to_string(diff.first - before.begin()) + detail);
    }

    // The chunks in order carry the filter's text.
    std::string text;
    // The map is sorted by section and then chunk, so the text comes together in reading order,
    // whatever order the chunks were completed in.
    for (const auto& [key, bytes] : first) {
        if (run.section(key.first).type == SectionType::Text) text += chunkText(bytes, bytes.size() - 2);
    }
    // The filter runs a second time, now writing into a trace sink, which gives a text that never
    // passed through the chunker.
    const std::string expected = traceGlyphs(module, path, formatId);
    if (!text.empty() && comparable(text) != expected)
        fault("the chunks carry other text than the filter wrote:\n  chunks: " + comparable(text).substr(0, 400) +
              "\n  filter: " + expected.substr(0, 400));
    // The text reader gives the same words, when identification gives the file to this filter.
    if (!text.empty() && module.find('/') == std::string::npos && identifiedFor(run.formatIds(), path)) {
        // Words are gathered from the first versions again, since the text above holds marks such
        // as "<cell>" whose letters would count as words.
        std::string words;
        for (const auto& [key, bytes] : first) {
            if (run.section(key.first).type == SectionType::Text) words += chunkWords(bytes, bytes.size() - 2);
        }
        const std::optional<std::string> reader = textReaderText(path);
        // When the text reader cannot read the file there is nothing to compare, and that is not
        // reported. wordsOf runs on both sides, so spacing, punctuation and line ends do not
        // matter.
        if (reader && wordsOf(*reader) != wordsOf(words))
            fault("the text reader gives other words than the chunks:\n  chunks: " + wordsOf(words).substr(0, 300) +
                  "\n  reader: " + wordsOf(*reader).substr(0, 300));
    }
    return faults;
}

}  // namespace vistrel::test
