// Global atoms with reference counts; names compare without regard to ASCII case.
#include "platform/kernel/atom.h"

#include <strings.h>
#include <map>
#include <vector>

namespace vistrel {
namespace {

// String atoms take the numbers from 0xC000 up, as they always have.
constexpr ATOM kFirstAtom = 0xC000;
// Comes to 0x3FFF entries, so the last atom is 0xFFFE and 0xFFFF is never handed out.
constexpr std::size_t kMaxAtoms = 0x10000 - kFirstAtom - 1;
constexpr std::size_t kMaxName = 255;

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// An entry's position gives its atom number, so entries are never removed; a count of 0 marks one
// free for reuse.
struct Entry {
    std::string name;
    int references = 0;
};

struct Atoms {
    std::vector<Entry> entries;
    std::map<std::string, ATOM, CaseLess> byName;
};

Atoms& atoms() {
    static Atoms a;
    return a;
}

Entry* entryOf(ATOM atom) {
    Atoms& a = atoms();
    if (atom < kFirstAtom || std::size_t{atom} - kFirstAtom >= a.entries.size()) return nullptr;
    Entry& e = a.entries[atom - kFirstAtom];
    return e.references > 0 ? &e : nullptr;
}

}  // namespace

ATOM GlobalAddAtom(const std::string& given) {
    if (given.empty()) return 0;
    // Cut before the lookup, as in GlobalFindAtom, so an overlong name finds its own atom again.
    const std::string name = given.substr(0, kMaxName);
    Atoms& a = atoms();
    // The first spelling stays: adding "Open" and then "OPEN" gives the same atom, still named
    // "Open", with two references.
    if (auto known = a.byName.find(name); known != a.byName.end()) {
        ++a.entries[known->second - kFirstAtom].references;
        return known->second;
    }
    std::size_t index = 0;
    while (index < a.entries.size() && a.entries[index].references > 0) ++index;
    if (index >= kMaxAtoms) return 0;
    if (index == a.entries.size()) a.entries.emplace_back();
    a.entries[index] = {name, 1};
    const ATOM atom = static_cast<ATOM>(kFirstAtom + index);
    a.byName[name] = atom;
    return atom;
}

ATOM GlobalFindAtom(const std::string& name) {
    if (name.empty()) return 0;
    const auto& byName = atoms().byName;
    const auto known = byName.find(name.substr(0, kMaxName));
    return known == byName.end() ? 0 : known->second;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    Entry* e = entryOf(atom);
    // An unknown or already freed atom is handed back as the sign of failure.
    if (!e) return atom;
    if (--e->references == 0) {
        // The map entry is found by the name, so it must be erased before the name is cleared.
        atoms().byName.erase(e->name);
        e->name.clear();
    }
    return 0;
}

std::string GlobalGetAtomName(ATOM atom) {
    const Entry* e = entryOf(atom);
    return e ? e->name : std::string();
}

}  // namespace vistrel
