// KX70CA, the options store: one file of named lists, each a small header and a run of fixed-size blocks,
// where filter access keeps its id and filter lists and the view window its stored options.
//
// A store is read whole when it is opened and written whole, under a new name that then replaces the old, when
// a changed list is closed; so a reader sees either the old file or the new, never half of one, whatever
// happens to the writer. A file that is damaged or not ours counts as empty, and is replaced at the first
// write. When the file cannot be written the store goes on in memory: every call behaves as before and the
// changes last until the store is closed. Several processes may share one file: each write takes the lists
// on disk as they stand and replaces only those this store changed.
#pragma once

#include "platform/kernel/memory.h"
#include "platform/kernel/types.h"

namespace vistrel {

struct OptionsStoreKind;
struct OptionsListKind;
using HSTORE = Handle<OptionsStoreKind>;
using HLIST = Handle<OptionsListKind>;

// The store kept in the file; none when there is no such file. A damaged file gives an empty store.
VISTREL_EXPORT HSTORE CAOPENSTORE(const char* path);
// An empty store that will be written to the file; lists that other stores have written there are kept.
// None only when memory is short.
VISTREL_EXPORT HSTORE CACREATESTORE(const char* path);
// Writes what has changed and closes the store with every list still open on it.
VISTREL_EXPORT void CACLOSESTORE(HSTORE store);

// A new list of blocks of blockSize bytes behind a header of headerSize bytes, both zeroed; it replaces a list
// of that name. The last argument is kept for callers that pass it and means nothing. None on bad sizes.
VISTREL_EXPORT HLIST CACREATELIST(HSTORE store, const char* name, WORD blockSize, WORD headerSize, WORD flags);
// None when the store has no list of that name.
VISTREL_EXPORT HLIST CAOPENLIST(HSTORE store, const char* name);
// Writes the store when the list has changed.
VISTREL_EXPORT void CACLOSELIST(HLIST list);
// Reads or writes the first size bytes of the header; reading zeroes what lies beyond the stored header.
VISTREL_EXPORT BOOL CAREADLISTHEADER(HLIST list, void* header, WORD size);
VISTREL_EXPORT BOOL CAWRITELISTHEADER(HLIST list, const void* header, WORD size);
// A copy of block n in a new global block that the caller frees; none when there is no block n.
VISTREL_EXPORT HGLOBAL CAGETBLOCK(HLIST list, WORD n);
// Appends a copy of the caller's block (which stays the caller's); a short block is padded with zeros.
VISTREL_EXPORT BOOL CAAPPENDBLOCK(HLIST list, HGLOBAL block);
// Replaces block n with a copy of the caller's block; 0 when there is no block n.
VISTREL_EXPORT BOOL CAREPLACEBLOCK(HLIST list, WORD n, HGLOBAL block);
// The number of blocks in the list.
VISTREL_EXPORT WORD CABLOCKCOUNT(HLIST list);

}  // namespace vistrel
