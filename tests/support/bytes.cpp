// The byte builder and temporary files.
#include "tests/support/bytes.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vistrel::test {

ByteBuilder& ByteBuilder::put(std::uint64_t v, int width, bool bigEndian) {
    for (int i = 0; i < width; ++i) {
        // The shift picks which byte goes out next. For 0x1234 at width 2, big-endian shifts by 8
        // and then 0, giving 12 34, and little-endian gives 34 12.
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return *this;
}

ByteBuilder& ByteBuilder::padTo(std::size_t offset) {
    // An offset equal to the current size is accepted and adds nothing.
    if (offset < bytes_.size()) throw std::logic_error("padTo an offset already passed");
    bytes_.resize(offset, 0);
    return *this;
}

ByteBuilder& ByteBuilder::patch16le(std::size_t offset, unsigned v) {
    // The checked at() throws for an offset not yet built, so a patch can never lengthen the
    // bytes.
    bytes_.at(offset) = static_cast<std::uint8_t>(v);
    bytes_.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
    return *this;
}

ByteBuilder& ByteBuilder::patch32le(std::size_t offset, std::uint32_t v) {
    // The low half goes first: 0x12345678 becomes 78 56 34 12.
    patch16le(offset, v & 0xFFFF);
    return patch16le(offset + 2, v >> 16);
}

namespace {

std::string makeDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vistrel-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so it needs the writable buffer, and
    // pattern names the real directory afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    return pattern + "/";
}

void writeAll(const std::string& path, std::string_view contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // One check covers both steps, since a failed open leaves the stream in a state where the
    // write fails too.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

TempFile::TempFile(const Bytes& contents, const std::string& name)
    : TempFile(std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()), name) {}

TempFile::TempFile(std::string_view contents, const std::string& name) : directory_(makeDirectory()) {
    path_ = directory_ + name;
    writeAll(path_, contents);
}

TempFile::~TempFile() {
    // The error code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string TempFile::write(const std::string& name, std::string_view contents) const {
    writeAll(directory_ + name, contents);
    return directory_ + name;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields no characters, so the result is empty, just as for an
    // empty file.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vistrel::test
