// Fixtures from readable recipes: a byte builder that names widths and byte orders, and temporary files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::test {

using Bytes = std::vector<std::uint8_t>;

class ByteBuilder {
public:
    ByteBuilder& u8(unsigned v) { return put(v, 1, false); }
    ByteBuilder& u16le(unsigned v) { return put(v, 2, false); }
    ByteBuilder& u16be(unsigned v) { return put(v, 2, true); }
    ByteBuilder& u32le(std::uint32_t v) { return put(v, 4, false); }
    ByteBuilder& u32be(std::uint32_t v) { return put(v, 4, true); }
    // Byte by byte: GCC 12 at -O3 wrongly reports a range insert into a new builder as an overflow.
    ByteBuilder& text(std::string_view s) {
        for (const char c : s) bytes_.push_back(static_cast<std::uint8_t>(c));
        return *this;
    }
    // The text and a NUL.
    ByteBuilder& cstr(std::string_view s) { return text(s).u8(0); }
    ByteBuilder& raw(const Bytes& b) {
        for (const std::uint8_t v : b) bytes_.push_back(v);
        return *this;
    }
    ByteBuilder& fill(std::size_t count, std::uint8_t value = 0) {
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }
    // Pads with zeros up to the offset; an offset already passed is an error in the recipe.
    ByteBuilder& padTo(std::size_t offset);
    // Overwrites bytes already built, for fields whose value is known only later (sizes, offsets).
    ByteBuilder& patch16le(std::size_t offset, unsigned v);
    ByteBuilder& patch32le(std::size_t offset, std::uint32_t v);

    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

private:
    ByteBuilder& put(std::uint64_t v, int width, bool bigEndian);
    Bytes bytes_;
};

// A file in a fresh temporary directory, removed with its directory when the object goes.
class TempFile {
public:
    explicit TempFile(const Bytes& contents, const std::string& name = "fixture.bin");
    explicit TempFile(std::string_view contents, const std::string& name = "fixture.bin");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& directory() const { return directory_; }  // ends in '/'
    // Another file in the same directory.
    std::string write(const std::string& name, std::string_view contents) const;

private:
    std::string directory_;
    std::string path_;
};

Bytes readFile(const std::string& path);

}  // namespace vistrel::test
