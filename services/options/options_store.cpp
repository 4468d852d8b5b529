// The options store's handles: stores, each a set of lists read from one file, and lists open on them.
#include "services/options/options_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/kernel/handle_table.h"
#include "services/options/store_file.h"

namespace vistrel {
namespace {

using options::StoredList;
using options::StoredLists;

struct Store {
    std::string path;
    StoredLists lists;
    StoredLists onFile;             // the lists as the file was last read or written
    std::set<std::string> changed;  // lists not yet written to the file

    // Writes the changed lists; when the file cannot be written, or memory runs out on the way, they stay
    // changed, and in memory. A list written with the bytes it already had is not a change: the file is not
    // written again for it.
    void write() {
        try {
            std::erase_if(changed, [&](const std::string& name) { return sameAsOnFile(name); });
            if (changed.empty() || !options::writeStoreFile(path, lists, changed)) return;
            for (const std::string& name : changed) {
                if (const auto it = lists.find(name); it != lists.end()) onFile[name] = it->second;
            }
            changed.clear();
        } catch (const std::bad_alloc&) {
        }
    }

    bool sameAsOnFile(const std::string& name) const {
        const auto now = lists.find(name);
        const auto before = onFile.find(name);
        return now != lists.end() && before != onFile.end() && now->second == before->second;
    }
};

struct OpenList {
    HSTORE store;
    std::string name;
};

// Immortal, so that a store closed while the process ends never meets a destroyed table.
HandleTable<HSTORE, Store>& stores() {
    static auto* table = new HandleTable<HSTORE, Store>;
    return *table;
}
HandleTable<HLIST, OpenList>& openLists() {
    static auto* table = new HandleTable<HLIST, OpenList>;
    return *table;
}

// The list behind a handle and its store, or nulls for a stale handle or one whose store has closed.
struct Found {
    Store* store = nullptr;
    StoredList* list = nullptr;
    const std::string* name = nullptr;
    explicit operator bool() const { return list != nullptr; }
    void changed() const { store->changed.insert(*name); }
};

Found find(HLIST handle) {
    const OpenList* open = openLists().find(handle);
    if (!open) return {};
    Store* store = stores().find(open->store);
    if (!store) return {};
    const auto it = store->lists.find(open->name);
    if (it == store->lists.end()) return {};
    return {store, &it->second, &open->name};
}

HSTORE addStore(std::string path, StoredLists lists) {
    try {
        auto store = std::make_unique<Store>();
        store->path = std::move(path);
        store->onFile = lists;
        store->lists = std::move(lists);
        return stores().add(std::move(store));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

HLIST addList(HSTORE store, const std::string& name) {
    try {
        return openLists().add(std::make_unique<OpenList>(OpenList{store, name}));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool validName(const char* name) {
    return name && *name && std::strlen(name) <= options::kMaxListName;
}

// Copies the caller's block into one of the list's block size, padding or cutting it.
bool copyFrom(HGLOBAL block, std::vector<BYTE>& into, WORD blockSize) {
    const GlobalLockGuard<BYTE> bytes(block);
    if (!bytes) return false;
    into.assign(blockSize, 0);
    std::memcpy(into.data(), bytes.get(), std::min<std::size_t>(bytes.bytes(), blockSize));
    return true;
}

}  // namespace

HSTORE CAOPENSTORE(const char* path) {
    if (!path || !*path) return {};
    StoredLists lists;
    if (options::readStoreFile(path, lists) == options::FileState::Absent) return {};
    return addStore(path, std::move(lists));
}

HSTORE CACREATESTORE(const char* path) {
    if (!path || !*path) return {};
    return addStore(path, {});
}

void CACLOSESTORE(HSTORE handle) {
    if (Store* store = stores().find(handle)) {
        store->write();
        stores().remove(handle);
    }
}

HLIST CACREATELIST(HSTORE handle, const char* name, WORD blockSize, WORD headerSize, WORD) {
    Store* store = stores().find(handle);
    if (!store || !validName(name) || blockSize == 0 || headerSize > options::kMaxHeaderSize) return {};
    try {
        StoredList& list = store->lists[name];
        list = StoredList{blockSize, std::vector<BYTE>(headerSize, 0), {}};
        store->changed.insert(name);
    } catch (const std::bad_alloc&) {
        return {};
    }
    return addList(handle, name);
}

HLIST CAOPENLIST(HSTORE handle, const char* name) {
    Store* store = stores().find(handle);
    if (!store || !validName(name) || !store->lists.contains(name)) return {};
    return addList(handle, name);
}

void CACLOSELIST(HLIST handle) {
    if (const Found found = find(handle); found && found.store->changed.contains(*found.name)) found.store->write();
    openLists().remove(handle);
}

BOOL CAREADLISTHEADER(HLIST handle, void* header, WORD size) {
    const Found found = find(handle);
    if (!found || !header) return 0;
    const std::size_t stored = std::min<std::size_t>(size, found.list->header.size());
    std::memset(header, 0, size);
    if (stored > 0) std::memcpy(header, found.list->header.data(), stored);
    return 1;
}

BOOL CAWRITELISTHEADER(HLIST handle, const void* header, WORD size) {
    const Found found = find(handle);
    if (!found || !header) return 0;
    const std::size_t stored = std::min<std::size_t>(size, found.list->header.size());
    if (stored > 0) std::memcpy(found.list->header.data(), header, stored);
    found.changed();
    return 1;
}

HGLOBAL CAGETBLOCK(HLIST handle, WORD n) {
    const Found found = find(handle);
    if (!found || n >= found.list->blocks.size()) return {};
    const std::vector<BYTE>& block = found.list->blocks[n];
    const HGLOBAL copy = GlobalAlloc(GHND, block.size());
    if (const GlobalLockGuard<BYTE> bytes(copy); bytes) std::memcpy(bytes.get(), block.data(), block.size());
    return copy;
}

BOOL CAAPPENDBLOCK(HLIST handle, HGLOBAL block) {
    const Found found = find(handle);
    if (!found || found.list->blocks.size() >= 0xFFFF) return 0;
    try {
        std::vector<BYTE> copy;
        if (!copyFrom(block, copy, found.list->blockSize)) return 0;
        found.list->blocks.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    found.changed();
    return 1;
}

BOOL CAREPLACEBLOCK(HLIST handle, WORD n, HGLOBAL block) {
    const Found found = find(handle);
    if (!found || n >= found.list->blocks.size()) return 0;
    try {
        if (!copyFrom(block, found.list->blocks[n], found.list->blockSize)) return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    found.changed();
    return 1;
}

WORD CABLOCKCOUNT(HLIST handle) {
    const Found found = find(handle);
    return found ? static_cast<WORD>(found.list->blocks.size()) : 0;
}

}  // namespace vistrel
