// Recipes for small WordPerfect 5.x and 6.0 files: a prefix, a packet index and a document area built from
// named codes.
#pragma once

#include <initializer_list>
#include <vector>

#include "tests/support/bytes.h"

namespace vistrel::test {

// A 6.0 document: packets and the codes of its document area.
class Wp6File {
public:
    Wp6File& text(std::string_view s);
    Wp6File& byte(unsigned b);
    // A variable-length function: group, subgroup, length, flags, prefix ids, the data's length, data, group.
    Wp6File& function(unsigned group, unsigned sub, const Bytes& data = {}, std::initializer_list<unsigned> ids = {});
    Wp6File& extended(unsigned number, unsigned set);
    Wp6File& attribute(unsigned number, bool on);
    Wp6File& hardReturn();
    // A packet of the index; its number is its place in the index, from 1.
    unsigned packet(unsigned type, const Bytes& data, unsigned flags = 0);
    Bytes build(unsigned encryption = 0) const;

private:
    struct Packet {
        unsigned type, flags;
        Bytes data;
    };
    ByteBuilder doc_;
    std::vector<Packet> packets_;
};

// A 5.x document: the index blocks and the codes of its document area.
class Wp5File {
public:
    Wp5File& text(std::string_view s);
    Wp5File& byte(unsigned b);
    // A variable-length function: code, subfunction, WORD n, n - 1 bytes of data and the code again.
    Wp5File& function(unsigned code, unsigned sub, const Bytes& data = {});
    // A fixed-length function of its full length, with its data bytes.
    Wp5File& fixed(unsigned code, const Bytes& data);
    Wp5File& attribute(unsigned number, bool on);
    Wp5File& hardReturn();
    void packet(unsigned type, const Bytes& data);
    // A packet whose index entry gives another length than its data's (the graphics index gives only its count's).
    void packet(unsigned type, const Bytes& data, std::size_t declaredLength);
    // The index blocks lead back to the first one.
    void loopIndex();
    Bytes build(unsigned encryption = 0) const;

private:
    struct Packet {
        unsigned type;
        Bytes data;
        std::size_t declaredLength;
    };
    ByteBuilder doc_;
    std::vector<Packet> packets_;
    bool loop_ = false;
};

// Little-endian bytes of WORDs, for function data.
Bytes words(std::initializer_list<unsigned> values);
Bytes operator+(const Bytes& a, const Bytes& b);

}  // namespace vistrel::test
