// The entry points' side of the chunker: the life cycle of one open file's state.
#pragma once

#include "core/chunker/chunker.h"

namespace vistrel::chunker {

class EntryGuard {
public:
    explicit EntryGuard(HGLOBAL filterBlock);
    ~EntryGuard();
    EntryGuard(const EntryGuard&) = delete;
    EntryGuard& operator=(const EntryGuard&) = delete;

    FilterBlock* block() const { return block_; }
    ChunkerState* state() const { return state_; }
    // The state is about to be freed: leave it alone on the way out.
    ChunkerState* release() {
        ChunkerState* s = state_;
        state_ = nullptr;
        return s;
    }

private:
    HGLOBAL handle_;
    FilterBlock* block_ = nullptr;
    ChunkerState* state_ = nullptr;
    FilterBlock* previous_ = nullptr;
};

bool init(HGLOBAL filterBlock);
void deinit(HGLOBAL filterBlock);
WORD readAhead(ChunkerState& s, WORD* section, WORD* firstStep);
HGLOBAL getChunk(ChunkerState& s, WORD section, WORD index);
WORD flushChunks(ChunkerState& s, WORD keepFrom);
bool selectExisting(ChunkerState& s, WORD section);
void doFilterSpecial(ChunkerState& s, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5);

}  // namespace vistrel::chunker
