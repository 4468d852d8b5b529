// The chunker's life cycle for one open file: CHINIT builds the state, each read-ahead step runs the filter
// from the position of the section's last chunk, and CHGETCHUNK hands out a chunk, making it again from its
// saved position when no buffer holds it. At most eight chunk buffers are cached besides the write chunk.
#include "core/chunker/lifecycle.h"

#include <algorithm>

#include "platform/kernel/memory.h"

namespace vistrel::chunker {

Buffer allocBuffer(std::size_t size) {
    Buffer b;
    b.handle = GlobalAlloc(GHND, size);
    if (!b.handle) return b;
    b.data = static_cast<BYTE*>(GlobalLock(b.handle));
    b.size = size;
    return b;
}

void freeBuffer(Buffer& buffer) {
    if (buffer.handle) {
        GlobalUnlock(buffer.handle);
        GlobalFree(buffer.handle);
    }
    buffer = {};
}

bool fitBuffer(Buffer& buffer, std::size_t size) {
    if (!buffer.handle) {
        buffer = allocBuffer(size);
        return buffer.handle ? true : false;
    }
    if (buffer.size == size) return true;
    GlobalUnlock(buffer.handle);
    const bool resized = static_cast<bool>(GlobalReAlloc(buffer.handle, size, GMEM_ZEROINIT));
    buffer.data = static_cast<BYTE*>(GlobalLock(buffer.handle));
    if (resized) buffer.size = size;
    return resized;
}

BYTE* blockData(HGLOBAL block) {
    auto* data = static_cast<BYTE*>(GlobalLock(block));
    if (data) GlobalUnlock(block);
    return data;
}

BYTE* growBlock(HGLOBAL& block, std::size_t bytes) {
    if (!block) {
        block = GlobalAlloc(GHND, bytes);
    } else if (!GlobalReAlloc(block, bytes, GMEM_ZEROINIT)) {
        fail(ThrowCode::OutOfMemory);
    }
    if (!block) fail(ThrowCode::OutOfMemory);
    return blockData(block);
}

void freeBlock(HGLOBAL& block) {
    if (block) GlobalFree(block);
    block = {};
}

ChunkerState& stateOf(SOUser user1) {
    return *reinterpret_cast<ChunkerState*>(user1);
}

}  // namespace vistrel::chunker

namespace vistrel {

using namespace chunker;

void ChunkerState::takePosition() {
    block->routines.VWSTREAMTELL(block->file, block->instance);
    block->routines.VWGETDATA(staging.data(), block->instance);
}

WORD ChunkerState::storePosition() {
    const DWORD index = positions->append(staging.data());
    if (index > 0xFFFF) fail(ThrowCode::OutOfMemory);  // the entry keeps a WORD index
    return static_cast<WORD>(index);
}

bool ChunkerState::restorePosition(WORD index) {
    if (!positions->get(index, restoreBuffer.data())) return false;
    restoreGiven(restoreBuffer);
    return true;
}

void ChunkerState::restoreGiven(const std::vector<BYTE>& save) {
    block->routines.VWSETDATA(save.data(), block->instance);
    block->routines.VWSTREAMSEEK(block->file, block->instance);
}

WORD ChunkerState::newEntry() {
    SectionInfo& i = info();
    const DWORD used = DWORD{i.lastChunk} + 1;
    if (used >= i.chunkCapacity) {
        const DWORD capacity = DWORD{i.chunkCapacity} + kChunkTableGrowth;
        if (capacity > 0xFFFF || !GlobalReAlloc(i.chunkTable, capacity * sizeof(ChunkEntry), GMEM_ZEROINIT)) {
            for (WORD k = 0; k <= i.lastChunk; ++k) {
                if (entry(k).flagsA & kChunkFree) {
                    entry(k) = ChunkEntry{};
                    return k;
                }
            }
            fail(ThrowCode::OutOfMemory);
        }
        i.chunkCapacity = static_cast<WORD>(capacity);
    }
    i.lastChunk = static_cast<WORD>(used);
    entry(i.lastChunk) = ChunkEntry{};
    return i.lastChunk;
}

void ChunkerState::markComplete(ChunkEntry& e) {
    if (!(e.flagsA & kChunkComplete)) ++info().chunksClosed;
    e.flagsA |= kChunkComplete;
}

void ChunkerState::continueInFreshBuffer(WORD nextChunk) {
    Buffer fresh;
    if (cache.size() >= kMaxCachedChunks) {
        fresh = cache.back().buffer;
        cache.pop_back();
    }
    if (!fitBuffer(fresh, section().chunkSize())) {
        freeBuffer(fresh);
        fail(ThrowCode::OutOfMemory);
    }
    if (newData) {
        cache.insert(cache.begin(), CachedChunk{write, current, chunk});
        write = fresh;
        writeChunk = nextChunk;
    } else {
        freeBuffer(fresh);
    }
    out = write.data;
    chunk = nextChunk;
    offset = 0;
}

void ChunkerState::continueRemake() {
    ++remaking.whole;
    ++chunk;
    out = remaking.data[chunk - remaking.first];
    offset = 0;
}

void ChunkerState::addSection() {
    if (sections.size() >= 0xFFFF) fail(ThrowCode::OutOfMemory);
    sections.emplace_back();
    ++sectionsAdded;
}

void ChunkerState::endSection(bool endOfData) {
    if (newData) {
        info().flags |= kSectionComplete;
        if (endOfData) {
            endReached = true;
        } else {
            addSection();
        }
    }
    stop = true;
}

}  // namespace vistrel

namespace vistrel::chunker {
namespace {

// Hands the filter the section data it gave when it declared the current section. Done before every step the
// filter runs in a section, not only when the section changes: a filter may change its section data at a
// table's end, after the last chunk of the table was made.
void restoreSectionData(ChunkerState& s) {
    if (s.sectionStore && s.sectionStore->get(s.current, s.sectionBuffer.data()) && s.block->routines.VWSETSECTIONDATA)
        s.block->routines.VWSETSECTIONDATA(s.sectionBuffer.data(), s.block->instance);
}

// Makes the section current, restoring the filter's section data when it changes.
void selectSection(ChunkerState& s, WORD index) {
    if (index == s.current) return;
    s.current = index;
    restoreSectionData(s);
}

void callWake(ChunkerState& s) {
    if (s.block->wake) s.block->wake(s.blockHandle);
}
void callSleep(ChunkerState& s) {
    if (s.block->sleep) s.block->sleep(s.blockHandle);
}

// Starts the current section: the filter declares it, then it gets its chunk table and entry 0.
void startSection(ChunkerState& s) {
    SectionInfo& i = s.info();
    i.name[0] = 0;
    i.lastChunk = 0;
    i.flags = kSectionDefining | kSectionNoData;
    s.block->routines.VWSTREAMSECTION(s.block->file, s.block->instance);
    s.clearSlot(Slot::SetDateBase);
    Section& section = s.section();
    if (section.info.type == SectionType::Bitmap && section.bitmap.bandBytes) {
        setUpBitmapChunkTable(s, section);
    } else {
        freeBlock(section.info.chunkTable);
        growBlock(section.info.chunkTable, kChunkTableGrowth * sizeof(ChunkEntry));
        section.info.chunkCapacity = kChunkTableGrowth;
    }
    if (s.sectionStore && s.block->routines.VWGETSECTIONDATA) {
        s.block->routines.VWGETSECTIONDATA(s.sectionBuffer.data(), s.block->instance);
        s.sectionStore->put(s.current, s.sectionBuffer.data());
    }
    s.entry(0).flagsA = 0;
    s.takePosition();
    s.entry(0).position = s.storePosition();
}

void freeSection(Section& section) {
    freeBlock(section.info.chunkTable);
    freeBlock(section.info.headerInfo);
    if (section.info.fontTable) {
        auto* fonts = reinterpret_cast<FontTableEntry*>(blockData(section.info.fontTable));
        for (WORD k = 0; k < section.info.fontCount; ++k) GlobalDeleteAtom(fonts[k].face);
        freeBlock(section.info.fontTable);
    }
    switch (section.info.type) {
        case SectionType::Text:
            freeTextSection(section);
            break;
        case SectionType::Cells:
        case SectionType::Fields:
            freeGridSection(section);
            break;
        case SectionType::Bitmap:
            freeBitmapSection(section);
            break;
        case SectionType::Vector:
            freeVectorSection(section);
            break;
        case SectionType::Archive:
            break;
    }
}

void setUpStores(ChunkerState& s, const FilterRoutineTable& r) {
    WORD recordSize = 0, userSize = 0, sectionSize = 0;
    r.VWGETINFO(&recordSize, static_cast<WORD>(FilterInfoType::SaveDataSize), s.block->instance);
    r.VWGETINFO(&userSize, static_cast<WORD>(FilterInfoType::UserSaveDataSize), s.block->instance);
    r.VWGETINFO(&sectionSize, static_cast<WORD>(FilterInfoType::SectionDataSize), s.block->instance);
    if (recordSize == 0) recordSize = 1;
    s.staging.assign(recordSize, 0);
    s.restoreBuffer.assign(recordSize, 0);
    s.positions = std::make_unique<RecordStore>("SPOT", recordSize, 8192);
    if (userSize) {
        s.userBlockSize = userSize;
        s.setSlot(Slot::UserSaveData, slotRoutine<Slot::UserSaveData>(&routines::userSaveData));
        s.setSlot(Slot::UserRetrieveData, slotRoutine<Slot::UserRetrieveData>(&routines::userRetrieveData));
    }
    if (sectionSize) {
        s.sectionStore = std::make_unique<RecordStore>("SECT", sectionSize, 2048);
        s.sectionBuffer.assign(sectionSize, 0);
    }
}

// Lets the filter run to the end of its step; a return without a stopping break is the end of its data.
void runFilter(ChunkerState& s) {
    s.block->routines.VWSTREAMREAD(s.block->file, s.block->instance);
    if (!s.stop) endOfDataWithoutBreak(s);
}

void freeState(ChunkerState* s) {
    for (CachedChunk& c : s->cache) freeBuffer(c.buffer);
    freeBuffer(s->write);
    for (Section& section : s->sections) freeSection(section);
    delete s;
}

// Takes a buffer for a chunk into the cache's front: the one already holding it, a new one while fewer than
// eight are cached, else the least recently used. nullopt when no buffer can be had.
bool takeCacheEntry(ChunkerState& s, WORD index, bool& mustMake) {
    const std::size_t size = s.section().chunkSize();
    auto found = std::find_if(s.cache.begin(), s.cache.end(),
                              [&](const CachedChunk& c) { return c.section == s.current && c.chunk == index; });
    mustMake = false;
    if (found == s.cache.end()) {
        mustMake = true;
        if (s.cache.size() < kMaxCachedChunks) {
            Buffer fresh = allocBuffer(size);
            if (fresh.handle) {
                s.cache.push_back({fresh, s.current, index});
            } else if (s.cache.empty()) {
                return false;
            }
        }
        found = s.cache.end() - 1;
        found->section = s.current;
        found->chunk = index;
    }
    std::rotate(s.cache.begin(), found, found + 1);
    if (!fitBuffer(s.cache.front().buffer, size)) {
        freeBuffer(s.cache.front().buffer);
        s.cache.erase(s.cache.begin());
        return false;
    }
    return true;
}

bool isCached(const ChunkerState& s, WORD index) {
    return std::any_of(s.cache.begin(), s.cache.end(),
                       [&](const CachedChunk& c) { return c.section == s.current && c.chunk == index; });
}

// Whether a chunk may be made into a buffer of its own: it is whole, and no buffer holds it.
bool freeToMake(ChunkerState& s, WORD index) {
    if (index > s.info().lastChunk || isCached(s, index)) return false;
    if (s.haveWriteChunk && s.writeSection == s.current && s.writeChunk == index) return false;
    return s.entry(index).flagsA & kChunkComplete;
}

bool continuesParagraph(ChunkerState& s, WORD index) {
    return s.entry(index).flagsB & kChunkContinuation;
}

// The chunks made with the asked one: those of its paragraph next to it that no buffer holds, on from it, or back
// from it when the chunk after it is at hand (a reader going backwards). Half the cache at most, so that the
// chunks a reader has just used stay.
RemakeRun remakeRunFor(ChunkerState& s, WORD index) {
    constexpr WORD kMostTogether = kMaxCachedChunks / 2;
    RemakeRun run;
    run.first = run.last = run.asked = index;
    if (s.info().type != SectionType::Text) return run;
    const bool backwards = index < s.info().lastChunk && isCached(s, static_cast<WORD>(index + 1));
    while (run.last - run.first + 1 < kMostTogether) {
        const auto before = static_cast<WORD>(run.first - 1), after = static_cast<WORD>(run.last + 1);
        if (backwards && run.first > 0 && continuesParagraph(s, run.first) && freeToMake(s, before)) {
            run.first = before;
        } else if (!backwards && run.last < s.info().lastChunk && continuesParagraph(s, after) &&
                   freeToMake(s, after)) {
            run.last = after;
        } else {
            break;
        }
    }
    return run;
}

// Buffers for the chunks of the run other than the asked one, whose buffer is the cache's front. A run that
// cannot have them all is the asked chunk alone.
void takeRunBuffers(ChunkerState& s, RemakeRun& run) {
    const std::size_t size = s.section().chunkSize();
    for (WORD k = run.first; k <= run.last; ++k) {
        if (k == run.asked) {
            run.data.push_back(s.cache.front().buffer.data);
            continue;
        }
        Buffer buffer = allocBuffer(size);
        if (!buffer.handle) {
            for (Buffer& b : run.extra) freeBuffer(b);
            run = RemakeRun{run.asked, run.asked, run.asked, 0, {s.cache.front().buffer.data}, {}};
            return;
        }
        run.extra.push_back(buffer);
        run.data.push_back(buffer.data);
    }
}

// The whole chunks of the run other than the asked one go into the cache behind it, the least recently used
// giving way; the others' buffers are freed.
void keepRunChunks(ChunkerState& s, RemakeRun& run) {
    std::size_t extra = 0;
    for (WORD k = run.first; k <= run.last; ++k) {
        if (k == run.asked) continue;
        Buffer& buffer = run.extra[extra++];
        if (k - run.first >= run.whole) {
            freeBuffer(buffer);
            continue;
        }
        ChunkEntry& e = s.entry(k);
        e.flagsA &= ~kChunkRemake;
        e.flagsB &= ~kChunkReaderMark2;
        if (s.cache.size() >= kMaxCachedChunks) {
            freeBuffer(s.cache.back().buffer);
            s.cache.pop_back();
        }
        s.cache.insert(s.cache.begin() + 1, CachedChunk{buffer, s.current, k});
    }
    run.extra.clear();
}

// Makes a chunk again into the buffer at the cache's front, with the chunks of its paragraph that reading it
// passes.
bool remake(ChunkerState& s, WORD index) {
    callWake(s);
    const bool savedNewData = s.newData;
    const CellWriting measuring = s.cells;  // a wide sheet read ahead goes on from its row between steps
    s.newData = false;
    s.remaking = remakeRunFor(s, index);
    takeRunBuffers(s, s.remaking);
    struct RunEnds {
        ChunkerState& s;
        ~RunEnds() {
            for (Buffer& b : s.remaking.extra) freeBuffer(b);
            s.remaking = {};
        }
    } ends{s};
    s.chunk = s.remaking.first;
    s.out = s.remaking.data.front();
    restoreSectionData(s);
    s.restorePosition(s.entry(s.chunk).position);
    const int begun = beginChunk(s);
    if (begun >= 0) runFilter(s);
    if (begun >= 0) keepRunChunks(s, s.remaking);
    ChunkEntry& e = s.entry(index);
    e.flagsA &= ~kChunkRemake;
    e.flagsB &= ~kChunkReaderMark2;
    s.newData = savedNewData;
    s.cells = measuring;
    callSleep(s);
    return begun >= 0;
}

// Frees every cached buffer that another section holds or that is below keepFrom (all of them for 0xFFFF).
WORD flush(ChunkerState& s, WORD keepFrom) {
    WORD freed = 0;
    for (auto it = s.cache.begin(); it != s.cache.end();) {
        if (keepFrom == 0xFFFF || it->section != s.current || it->chunk < keepFrom) {
            freeBuffer(it->buffer);
            it = s.cache.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

}  // namespace

// One entry point's hold on the filter block: locks it, finds the state, and unlocks on the way out.
EntryGuard::EntryGuard(HGLOBAL filterBlock) : handle_(filterBlock) {
    block_ = static_cast<FilterBlock*>(GlobalLock(filterBlock));
    if (block_ && GlobalSize(filterBlock) < sizeof(FilterBlock)) {
        GlobalUnlock(filterBlock);
        block_ = nullptr;
    }
    if (block_ && block_->chunker) {
        state_ = block_->chunker;
        previous_ = state_->block;
        state_->block = block_;
    }
}

EntryGuard::~EntryGuard() {
    if (state_) state_->block = previous_ ? previous_ : block_;
    if (block_) GlobalUnlock(handle_);
}

bool init(HGLOBAL filterBlock) {
    EntryGuard guard(filterBlock);
    FilterBlock* block = guard.block();
    if (!block || block->chunker || !block->instance) return false;
    auto* s = new ChunkerState;
    s->blockHandle = filterBlock;
    s->block = block;
    try {
        if (block->wake) block->wake(filterBlock);
        const CharTable* table = tableForCharSet(block->openInfo.charSet, true);
        for (int c = 0; c < 256; ++c) s->map[c] = table ? (*table)[c] : static_cast<BYTE>(c);
        for (BYTE& m : s->map) m = m == 0 ? 1 : (m == 255 ? 0 : m);
        s->ansi = block->openInfo.charSet == static_cast<WORD>(CharSet::Ansi) || block->openInfo.charSet == 5;
        setUpStores(*s, block->routines);
        s->sections.emplace_back();
        block->routines.VWSETUSER(reinterpret_cast<SOUser>(s), filterBlock.value(), block->instance);
        installSectionSlots(*s);
        block->chunker = s;
        startSection(*s);
        s->write = allocBuffer(s->section().chunkSize());
        if (!s->write.handle) fail(ThrowCode::OutOfMemory);
        if (block->sleep) block->sleep(filterBlock);
        return true;
    } catch (...) {
        block->chunker = nullptr;
        freeState(s);
        return false;
    }
}

void deinit(HGLOBAL filterBlock) {
    EntryGuard guard(filterBlock);
    if (!guard.state()) return;
    guard.block()->chunker = nullptr;
    freeState(guard.release());
}

// After the filter's step: the chunk it stored goes into the cache while there is room. A last chunk that the
// section end dropped is not kept; at the end of the file's data the step then answers that nothing is left.
template <class Report>
WORD keepWriteChunk(ChunkerState& s, const Report& report) {
    SectionInfo& i = s.info();
    if (i.flags & kSectionTakenUpAgain) {
        i.flags &= ~kSectionTakenUpAgain;
        report(0);
        s.haveWriteChunk = false;
        if (!s.endReached) return 1;
        freeBuffer(s.write);
        return 0;
    }
    if (s.chunkStored && s.cache.size() < kMaxCachedChunks) {
        s.cache.push_back({s.write, s.writeSection, s.writeChunk});
        s.write = {};
        s.haveWriteChunk = false;
    }
    return 1;
}

WORD readAhead(ChunkerState& s, WORD* sectionOut, WORD* firstStep) {
    const auto report = [&](WORD first) {
        if (sectionOut) *sectionOut = s.current;
        if (firstStep) *firstStep = first;
    };
    selectSection(s, static_cast<WORD>(s.sections.size() - 1));
    if (s.endReached) {
        report(0);
        return 0;
    }
    s.newData = true;
    callWake(s);
    struct NewDataEnds {
        ChunkerState& s;
        ~NewDataEnds() { s.newData = false; }
    } ends{s};
    if (!s.write.handle || !fitBuffer(s.write, s.section().chunkSize())) {
        if (s.cache.empty()) fail(ThrowCode::OutOfMemory);
        freeBuffer(s.write);
        s.write = s.cache.back().buffer;
        s.cache.pop_back();
        if (!fitBuffer(s.write, s.section().chunkSize())) fail(ThrowCode::OutOfMemory);
    }
    s.chunk = s.info().lastChunk;
    s.writeSection = s.current;
    s.writeChunk = s.chunk;
    s.haveWriteChunk = true;
    s.out = s.write.data;
    s.chunkStored = true;
    s.sectionsAdded = 0;
    if (resumeMeasuredCells(s)) {
        report(0);
    } else {
        restoreSectionData(s);
        s.restorePosition(s.entry(s.chunk).position);
        const int begun = beginChunk(s);
        if (begun < 0) fail(ThrowCode::OutOfMemory);
        report(static_cast<WORD>(begun));
    }
    s.haveWriteChunk = s.chunkStored;
    runFilter(s);
    const WORD answer = keepWriteChunk(s, report);
    s.info().flags &= ~kSectionDefining;
    if (s.sectionsAdded) {
        selectSection(s, static_cast<WORD>(s.sections.size() - 1));
        s.newData = false;
        startSection(s);
    }
    callSleep(s);
    return answer;
}

HGLOBAL getChunk(ChunkerState& s, WORD section, WORD index) {
    if (section >= s.sections.size()) return {};
    selectSection(s, section);
    if (!s.info().chunkTable || index > s.info().lastChunk) return {};
    const bool remakeAsked = s.entry(index).flagsA & kChunkRemake;
    const bool cached = std::any_of(s.cache.begin(), s.cache.end(),
                                    [&](const CachedChunk& c) { return c.section == section && c.chunk == index; });
    if (!cached && !remakeAsked && s.haveWriteChunk && s.writeSection == section && s.writeChunk == index)
        return s.write.handle;
    bool mustMake = false;
    if (!takeCacheEntry(s, index, mustMake)) return {};
    if ((mustMake || remakeAsked) && !remake(s, index)) return {};
    return s.cache.front().buffer.handle;
}

WORD flushChunks(ChunkerState& s, WORD keepFrom) {
    return flush(s, keepFrom);
}

bool selectExisting(ChunkerState& s, WORD section) {
    if (section >= s.sections.size()) return false;
    selectSection(s, section);
    return true;
}

void doFilterSpecial(ChunkerState& s, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5) {
    callWake(s);
    if (s.block->routines.VWDOSPECIAL)
        s.block->routines.VWDOSPECIAL(s.block->file, a1, a2, a3, a4, a5, s.block->instance);
    callSleep(s);
}

}  // namespace vistrel::chunker
