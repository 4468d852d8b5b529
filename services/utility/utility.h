// KX70UT: services that the chunker and later the view window call by ordinal: temporary-file stores that hold
// what outgrows memory, and the catch stack with its throw.
#pragma once

#include "platform/kernel/types.h"

namespace vistrel {

// A temporary-file store: one private file, removed when the store is deleted or the process ends.
using UtStore = WORD;

inline constexpr DWORD kUtSeekFailed = 0xFFFFFFFF;

// 1: makes a store (the name is a short tag such as "SPOT" that prefixes the file's name); 0 on failure.
VISTREL_EXPORT UtStore UTSTORECREATE(const char* name);
// 2, 3: at most one store is active at a time; activating one suspends the one that was.
VISTREL_EXPORT void UTSTOREACTIVATE(UtStore store);
VISTREL_EXPORT void UTSTORESUSPEND(UtStore store);
// 4: closes the store; its file is gone.
VISTREL_EXPORT void UTSTOREDELETE(UtStore store);
// 5, 6: the end of the store's data; a seek answers the position or kUtSeekFailed.
VISTREL_EXPORT DWORD UTSTORESEEKEND(UtStore store);
VISTREL_EXPORT DWORD UTSTORESEEK(UtStore store, DWORD position);
// 7, 8: the bytes transferred at the current position, which moves past them; fewer than asked is a failure.
VISTREL_EXPORT WORD UTSTOREREAD(UtStore store, void* buffer, WORD count);
VISTREL_EXPORT WORD UTSTOREWRITE(UtStore store, const void* buffer, WORD count);

// 22, 23: the catch stack. A push answers 1 when the buffer became the current catch frame (there was none),
// and only then does the caller pop it. Throws land in that outermost frame.
VISTREL_EXPORT WORD UTPUSHCATCH(void* buffer);
VISTREL_EXPORT void UTPOPCATCH();
// 24: never returns: unwinds to the current catch frame with the code (a CatchThrow).
[[noreturn]] VISTREL_EXPORT void UTTHROW(int code);

enum UtilityOrdinal : WORD {
    kUtStoreCreate = 1,
    kUtStoreActivate = 2,
    kUtStoreSuspend = 3,
    kUtStoreDelete = 4,
    kUtStoreSeekEnd = 5,
    kUtStoreSeek = 6,
    kUtStoreRead = 7,
    kUtStoreWrite = 8,
    kUtPushCatch = 22,
    kUtPopCatch = 23,
    kUtThrow = 24,
};

}  // namespace vistrel
