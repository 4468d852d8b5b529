// KX70UT. A store's file is created exclusively and readable by its owner alone, then unlinked at once while
// it stays open, so that nothing of it is left behind even when the process dies; deleting the store closes
// it. Stores are numbered from 1 in a small table; a stale number is refused, never followed.
#include "services/utility/utility.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"

namespace vistrel {
namespace {

struct TempStore {
    HFILE file;
    // Follows the file's own position: a seek sets it, a read or write adds the bytes that really
    // moved, and a call that transfers nothing leaves it as it was.
    DWORD position = 0;
};

struct Stores {
    std::vector<std::unique_ptr<TempStore>> slots;  // store n is slots[n - 1]
    UtStore active = 0;
};

Stores& stores() {
    static Stores s;
    return s;
}

// Answers null for 0, for a number past the table and for a deleted slot; the store calls below
// rely on this one check.
TempStore* find(UtStore store) {
    Stores& s = stores();
    if (store == 0 || store > s.slots.size()) return nullptr;
    return s.slots[store - 1].get();
}

// A tag safe to put in a file name: letters and digits only, at most eight.
std::string fileTag(const char* name) {
    std::string tag;
    // Separators and dots are dropped, so the tag cannot lead into another directory: "SP/OT.1"
    // gives "vistrel-SPOT1-", and null or a name with nothing usable gives "vistrel-store-".
    for (const char* p = name; p && *p && tag.size() < 8; ++p) {
        const char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) tag += c;
    }
    return "vistrel-" + (tag.empty() ? std::string("store") : tag) + "-";
}

struct CatchStack {
    void* current = nullptr;
};

CatchStack& catchStack() {
    static CatchStack c;
    return c;
}

}  // namespace

UtStore UTSTORECREATE(const char* name) {
    const std::string path = CreateTempFile(fileTag(name));
    if (path.empty()) return 0;
    const HFILE file = _lopen(path, OF_READWRITE);
    // Runs after the open, since the open handle keeps the data reachable once the name is gone,
    // and before the test, so that a failed open leaves no file either.
    std::remove(path.c_str());
    if (!file) return 0;
    Stores& s = stores();
    auto store = std::make_unique<TempStore>();
    store->file = file;
    // A deleted store leaves a null slot, and the lowest one is filled first: with 2 deleted out
    // of 1, 2 and 3, the next store is 2 again.
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        if (!s.slots[i]) {
            s.slots[i] = std::move(store);
            return static_cast<UtStore>(i + 1);
        }
    }
    // Keeps the highest number at 0xFFFE, within a WORD; the file is already open here and has to
    // be closed before giving up.
    if (s.slots.size() >= 0xFFFE) {
        _lclose(file);
        return 0;
    }
    s.slots.push_back(std::move(store));
    return static_cast<UtStore>(s.slots.size());
}

void UTSTOREACTIVATE(UtStore store) {
    if (find(store)) stores().active = store;
}

void UTSTORESUSPEND(UtStore store) {
    if (stores().active == store) stores().active = 0;
}

void UTSTOREDELETE(UtStore store) {
    TempStore* s = find(store);
    if (!s) return;
    _lclose(s->file);
    // Clears the active mark before the number can be given to a new store, which would otherwise
    // count as active from the start.
    UTSTORESUSPEND(store);
    stores().slots[store - 1].reset();
}

DWORD UTSTORESEEKEND(UtStore store) {
    TempStore* s = find(store);
    if (!s) return kUtSeekFailed;
    const long end = _llseek(s->file, 0, SEEK_FROM_END);
    // The ceiling keeps a real position from ever equalling kUtSeekFailed.
    if (end < 0 || end > 0x7FFFFFFF) return kUtSeekFailed;
    s->position = static_cast<DWORD>(end);
    return s->position;
}

DWORD UTSTORESEEK(UtStore store, DWORD position) {
    TempStore* s = find(store);
    // Tested before the cast: where long has 32 bits, a larger position would turn negative.
    if (!s || position > 0x7FFFFFFF) return kUtSeekFailed;
    if (_llseek(s->file, static_cast<long>(position), SEEK_FROM_START) != static_cast<long>(position))
        return kUtSeekFailed;
    s->position = position;
    return position;
}

WORD UTSTOREREAD(UtStore store, void* buffer, WORD count) {
    TempStore* s = find(store);
    if (!s || !buffer) return 0;
    const long got = _lread(s->file, buffer, count);
    if (got <= 0) return 0;
    s->position += static_cast<DWORD>(got);
    return static_cast<WORD>(got);
}

WORD UTSTOREWRITE(UtStore store, const void* buffer, WORD count) {
    TempStore* s = find(store);
    if (!s || !buffer) return 0;
    const long put = _lwrite(s->file, buffer, count);
    if (put <= 0) return 0;
    s->position += static_cast<DWORD>(put);
    return static_cast<WORD>(put);
}

// The buffer's address is kept as a mark and is not written through. While one is held a push
// answers 0, and that caller must not pop, since UTPOPCATCH would clear the outer frame.
WORD UTPUSHCATCH(void* buffer) {
    CatchStack& c = catchStack();
    if (!buffer || c.current) return 0;
    c.current = buffer;
    return 1;
}

void UTPOPCATCH() {
    catchStack().current = nullptr;
}

void UTTHROW(int code) {
    Throw(code);
}

// The casts drop the signatures, so a caller has to cast each address back to the exact function
// type. UTBUSYDEPTH and UTHELPTEXT have no ordinal and are reached by name.
extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kUtStoreCreate, reinterpret_cast<FARPROC>(&UTSTORECREATE)},
    {kUtStoreActivate, reinterpret_cast<FARPROC>(&UTSTOREACTIVATE)},
    {kUtStoreSuspend, reinterpret_cast<FARPROC>(&UTSTORESUSPEND)},
    {kUtStoreDelete, reinterpret_cast<FARPROC>(&UTSTOREDELETE)},
    {kUtStoreSeekEnd, reinterpret_cast<FARPROC>(&UTSTORESEEKEND)},
    {kUtStoreSeek, reinterpret_cast<FARPROC>(&UTSTORESEEK)},
    {kUtStoreRead, reinterpret_cast<FARPROC>(&UTSTOREREAD)},
    {kUtStoreWrite, reinterpret_cast<FARPROC>(&UTSTOREWRITE)},
    {kUtPushCatch, reinterpret_cast<FARPROC>(&UTPUSHCATCH)},
    {kUtPopCatch, reinterpret_cast<FARPROC>(&UTPOPCATCH)},
    {kUtThrow, reinterpret_cast<FARPROC>(&UTTHROW)},
    {kUtIsMonochrome, reinterpret_cast<FARPROC>(&UTISMONOCHROME)},
    {kUtReadRecord, reinterpret_cast<FARPROC>(&UTREADRECORD)},
    {kUtWriteRecord, reinterpret_cast<FARPROC>(&UTWRITERECORD)},
    {kUtBusyCursor, reinterpret_cast<FARPROC>(&UTBUSYCURSOR)},
    {kUtSetHelpFile, reinterpret_cast<FARPROC>(&UTSETHELPFILE)},
    {kUtHelp, reinterpret_cast<FARPROC>(&UTHELP)},
    {kUtFontByFace, reinterpret_cast<FARPROC>(&UTFONTBYFACE)},
    {kUtDialogOwner, reinterpret_cast<FARPROC>(&UTDIALOGOWNER)},
    {0, nullptr}};

}  // namespace vistrel
