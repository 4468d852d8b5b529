// Recipes for small WordPerfect files.
#include "tests/filters/wordproc/wordperfect/wordperfect_files.h"

#include <algorithm>

namespace vistrel::test {
namespace {

// The size of what prefix() writes, 4 + 4 + 4 + 2 + 2 bytes; both index layouts count their
// offsets from it.
constexpr unsigned kPrefixSize = 16;

// The zero at offset 4 holds the place of the document area's offset, which build() patches in
// once the packets are written.
void prefix(ByteBuilder& b, unsigned major, unsigned minor, unsigned encryption) {
    b.u8(0xFF).text("WPC").u32le(0).u8(1).u8(0x0A).u8(major).u8(minor).u16le(encryption).u16le(kPrefixSize);
}

}  // namespace

Wp6File& Wp6File::text(std::string_view s) {
    doc_.text(s);
    return *this;
}

Wp6File& Wp6File::byte(unsigned b) {
    doc_.u8(b);
    return *this;
}

Wp6File& Wp6File::function(unsigned group, unsigned sub, const Bytes& data, std::initializer_list<unsigned> ids) {
    // The length counts the whole function, both group bytes included: one data byte and no ids
    // give 4 + 1 + 0 + 2 + 1 + 1 = 9, and a single id adds 3.
    const std::size_t length = 4 + 1 + (ids.size() ? 1 + 2 * ids.size() : 0) + 2 + data.size() + 1;
    doc_.u8(group).u8(sub).u16le(static_cast<unsigned>(length)).u8(ids.size() ? 0x80 : 0);
    if (ids.size()) {
        doc_.u8(static_cast<unsigned>(ids.size()));
        for (const unsigned id : ids) doc_.u16le(id);
    }
    doc_.u16le(static_cast<unsigned>(data.size())).raw(data).u8(group);
    return *this;
}

Wp6File& Wp6File::extended(unsigned number, unsigned set) {
    doc_.u8(0xF0).u8(number).u8(set).u8(0xF0);
    return *this;
}

Wp6File& Wp6File::attribute(unsigned number, bool on) {
    const unsigned code = on ? 0xF2 : 0xF3;
    doc_.u8(code).u8(number).u8(code);
    return *this;
}

unsigned Wp6File::packet(unsigned type, const Bytes& data, unsigned flags) {
    packets_.push_back({type, flags, data});
    return static_cast<unsigned>(packets_.size());
}

Wp6File& Wp6File::hardReturn() {
    return byte(0xCC);
}

Wp5File& Wp5File::text(std::string_view s) {
    doc_.text(s);
    return *this;
}

Wp5File& Wp5File::byte(unsigned b) {
    doc_.u8(b);
    return *this;
}

Wp5File& Wp5File::function(unsigned code, unsigned sub, const Bytes& data) {
    // Unlike the 6.0 length, this one leaves out the code, the subfunction and the WORD itself.
    doc_.u8(code).u8(sub).u16le(static_cast<unsigned>(data.size() + 1)).raw(data).u8(code);
    return *this;
}

Wp5File& Wp5File::fixed(unsigned code, const Bytes& data) {
    doc_.u8(code).raw(data).u8(code);
    return *this;
}

Wp5File& Wp5File::attribute(unsigned number, bool on) {
    return fixed(on ? 0xC3 : 0xC4, {static_cast<std::uint8_t>(number)});
}

Wp5File& Wp5File::hardReturn() {
    return byte(0x0A);
}

void Wp5File::packet(unsigned type, const Bytes& data) {
    packets_.push_back({type, data, data.size()});
}

void Wp5File::packet(unsigned type, const Bytes& data, std::size_t declaredLength) {
    packets_.push_back({type, data, declaredLength});
}

void Wp5File::loopIndex() {
    // The last block then points to offset 16 instead of 0, so the chain has no end; a lone block
    // points to itself.
    loop_ = true;
}

Bytes words(std::initializer_list<unsigned> values) {
    ByteBuilder b;
    for (const unsigned v : values) b.u16le(v);
    return b.bytes();
}

Bytes operator+(const Bytes& a, const Bytes& b) {
    ByteBuilder joined;
    return joined.raw(a).raw(b).bytes();
}

// The encryption value only fills its prefix field; the text is written as it stands.
Bytes Wp6File::build(unsigned encryption) const {
    ByteBuilder b;
    prefix(b, 2, 0, encryption);
    // The index header is 14 bytes, as long as an entry, and is counted as one, hence the + 1.
    b.u16le(0).u16le(static_cast<unsigned>(packets_.size() + 1)).fill(10);
    // Packet data starts after the index: with two packets, at 16 + 14 + 28 = 58.
    std::size_t at = b.size() + 14 * packets_.size();
    for (const Packet& p : packets_) {
        b.u8(p.flags).u8(p.type).u16le(0).u16le(0).u32le(static_cast<std::uint32_t>(p.data.size()));
        b.u32le(static_cast<std::uint32_t>(at));
        at += p.data.size();
    }
    for (const Packet& p : packets_) b.raw(p.data);
    // Must come before the document codes are appended, while the size is still the offset where
    // they start.
    b.patch32le(4, static_cast<std::uint32_t>(b.size()));
    return b.raw(doc_.bytes()).bytes();
}

Bytes Wp5File::build(unsigned encryption) const {
    ByteBuilder b;
    prefix(b, 0, 1, encryption);
    // Four packets to a block, rounded up: five packets take two blocks, and none still take one.
    const std::size_t blocks = std::max<std::size_t>((packets_.size() + 3) / 4, 1);
    // All blocks come before any data, so two blocks put the first packet at 16 + 100 = 116.
    std::size_t at = kPrefixSize + 50 * blocks;
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::size_t next = k + 1 < blocks ? kPrefixSize + 50 * (k + 1) : (loop_ ? kPrefixSize : 0);
        b.u16le(0xFFFB).u16le(5).u16le(50).u32le(static_cast<std::uint32_t>(next));
        for (std::size_t i = 4 * k; i < 4 * k + 4; ++i) {
            if (i >= packets_.size()) {
                // An unused slot keeps its 10 bytes, so that the block fills its 50.
                b.fill(10);
                continue;
            }
            b.u16le(packets_[i].type).u32le(static_cast<std::uint32_t>(packets_[i].declaredLength));
            b.u32le(static_cast<std::uint32_t>(at));
            // Advances by the real size, not the declared one, so a false length leaves later
            // offsets right.
            at += packets_[i].data.size();
        }
    }
    for (const Packet& p : packets_) b.raw(p.data);
    b.patch32le(4, static_cast<std::uint32_t>(b.size()));
    return b.raw(doc_.bytes()).bytes();
}

}  // namespace vistrel::test
