// The character attributes of a word processor as the stream output wants them: a table that names each of a
// format's attributes, in the order the filter sends them, and the ways of sending them. A read step starts
// with every attribute off for whoever reads it, so it sends those in force (putOn) or all of them (putAll);
// after that only what changes is sent.
//
// Two kinds of table: AttrTable for a format that keeps its attributes as bits of one number, and AttrOf for
// one whose attributes are fields of a record (a character property set).
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "filters/frame/output.h"

namespace vistrel::wordproc {

// One attribute of a bit set: its bit and what it is sent as.
template <class Bits>
struct AttrBit {
    Bits bit;
    CharAttr attr;
};

// A format's attributes kept as bits of one number (the set, which lives in the filter's save data), named in
// the order the filter sends them. The table holds no state: each call is given the set it works on.
template <class Bits, std::size_t N>
class AttrTable {
public:
    constexpr explicit AttrTable(const std::array<AttrBit<Bits>, N>& entries) : entries_(entries) {}

    // Whether the table names the bit.
    constexpr bool holds(Bits bit) const {
        for (const AttrBit<Bits>& e : entries_) {
            if (e.bit == bit) return true;
        }
        return false;
    }

    // The attributes of the set that are on, each sent on.
    void putOn(const frame::Output& out, Bits set) const {
        for (const AttrBit<Bits>& e : entries_) {
            if (set & e.bit) out.putAttr(e.attr, true);
        }
    }

    // Every attribute of the table, on or off as the set holds it.
    void putAll(const frame::Output& out, Bits set) const {
        for (const AttrBit<Bits>& e : entries_) out.putAttr(e.attr, (set & e.bit) != 0);
    }

    // The attributes that differ between what was sent and what is wanted, each as it is wanted.
    void putChanges(const frame::Output& out, Bits sent, Bits wanted) const {
        for (const AttrBit<Bits>& e : entries_) {
            if ((sent ^ wanted) & e.bit) out.putAttr(e.attr, (wanted & e.bit) != 0);
        }
    }

    // The same, those that go off before those that come on.
    void putChangesOffFirst(const frame::Output& out, Bits sent, Bits wanted) const {
        for (const bool on : {false, true}) {
            for (const AttrBit<Bits>& e : entries_) {
                if (((wanted & e.bit) != 0) == on && ((sent & e.bit) != 0) != on) out.putAttr(e.attr, on);
            }
        }
    }

    // Sends the attributes of the bits as on or off.
    void send(const frame::Output& out, Bits bits, bool on) const {
        for (const AttrBit<Bits>& e : entries_) {
            if (bits & e.bit) out.putAttr(e.attr, on);
        }
    }

    // Sets or clears the bits in the set and sends each attribute of them, whether it changed or not.
    void put(const frame::Output& out, Bits& set, Bits bits, bool on) const {
        set = on ? static_cast<Bits>(set | bits) : static_cast<Bits>(set & ~bits);
        send(out, bits, on);
    }

    // Sets or clears one bit and sends its attribute only when that changes it.
    void change(const frame::Output& out, Bits& set, Bits bit, bool on) const {
        if (((set & bit) != 0) == on) return;
        put(out, set, bit, on);
    }

    // Turns off every attribute of the table in the set, sending those that were on.
    void clear(const frame::Output& out, Bits& set) const {
        for (const AttrBit<Bits>& e : entries_) {
            if (set & e.bit) put(out, set, e.bit, false);
        }
    }

private:
    std::array<AttrBit<Bits>, N> entries_;
};

// A table of bit-set attributes, in the order given: attrTable<BYTE>({{kBold, CharAttr::Bold}, ...}).
template <class Bits, std::size_t N>
constexpr AttrTable<Bits, N> attrTable(const AttrBit<Bits> (&entries)[N]) {
    std::array<AttrBit<Bits>, N> a{};
    for (std::size_t i = 0; i < N; ++i) a[i] = entries[i];
    return AttrTable<Bits, N>(a);
}

// One attribute of a record: what it is sent as, and whether the record has it on.
template <class Record>
struct AttrOf {
    CharAttr attr;
    bool (*on)(const Record&);
};

// The attributes that are on in the record, each sent on.
template <class Record>
void putAttrsOn(const frame::Output& out, std::span<const AttrOf<Record>> attrs, const Record& record) {
    for (const AttrOf<Record>& a : attrs) {
        if (a.on(record)) out.putAttr(a.attr, true);
    }
}

// Every attribute that is on in one record and off in the other, as the wanted one has it.
template <class Record>
void putAttrChanges(const frame::Output& out, std::span<const AttrOf<Record>> attrs, const Record& written,
                    const Record& wanted) {
    for (const AttrOf<Record>& a : attrs) {
        if (a.on(written) != a.on(wanted)) out.putAttr(a.attr, a.on(wanted));
    }
}

}  // namespace vistrel::wordproc
