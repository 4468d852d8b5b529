// Bounded reads for identification.
#include "core/fileid/probe.h"

#include "platform/kernel/file.h"

namespace vistrel::fileid {

// Takes the last dot or slash, whichever comes later: "dir.old/REPORT" stops at the slash and has
// no extension, while "a.docx" gives "DOC".
Extension Extension::of(const char* path) {
    Extension extension;
    if (!path) return extension;
    const std::string_view name(path);
    const auto dot = name.find_last_of("./");
    if (dot == std::string_view::npos || name[dot] != '.') return extension;
    const std::string_view after = name.substr(dot + 1, 3);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const char c = after[i];
        // Only ASCII letters change, so the result does not depend on the locale.
        extension.chars[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return extension;
}

// All three characters count, padding zeros included, so "a.wk" does not match "WK".
bool Extension::is(std::string_view three) const {
    return three.size() == chars.size() && std::string_view(chars.data(), chars.size()) == three;
}

Probe::Probe(HFILE file, Extension extension) : extension_(extension) {
    IOBind(&block_, file);
}

// Called after a read gave no byte. In a file of 100 bytes, that is a failed read at offset 40,
// but the ordinary end at 100 or beyond.
void Probe::checkEnd() {
    const long size = FileSize(block_.file);
    if (size < 0 || tell() < size) readFailed();
}

std::uint8_t Probe::u8() {
    const int b = byte();
    if (b < 0) refuse();
    return static_cast<std::uint8_t>(b);
}

std::uint16_t Probe::u16le() {
    // The low byte gets a statement of its own because C++ does not fix the order in which the
    // operands of | are evaluated. The bytes 34 12 (hex) give 0x1234.
    const unsigned low = u8();
    return static_cast<std::uint16_t>(low | (unsigned{u8()} << 8));
}

std::uint16_t Probe::u16be() {
    const unsigned high = u8();
    return static_cast<std::uint16_t>((high << 8) | u8());
}

std::uint32_t Probe::u32le() {
    const std::uint32_t low = u16le();
    return low | (std::uint32_t{u16le()} << 16);
}

std::uint32_t Probe::u32be() {
    const std::uint32_t high = u16be();
    return (high << 16) | u16be();
}

void Probe::skip(std::size_t count) {
    // Reads instead of seeking, since a seek past the end would succeed and hide missing bytes.
    for (std::size_t i = 0; i < count; ++i) u8();
}

void Probe::expect(std::uint8_t wanted) {
    if (byte() != wanted) refuse();
}

// Stops just behind the first byte that differs, so a caller must seek before testing the same
// place again. The end of the file gives false, not a refusal.
bool Probe::bytesAre(std::initializer_list<std::uint8_t> wanted) {
    for (const std::uint8_t b : wanted) {
        if (byte() != b) return false;
    }
    return true;
}

bool Probe::trySeek(long offset, int origin) {
    return IOSeek(&block_, offset, origin) >= 0;
}

void Probe::seek(long offset) {
    if (!trySeek(offset, SEEK_FROM_START)) refuse();
}

void Probe::seekFromEnd(long offset) {
    if (!trySeek(offset, SEEK_FROM_END)) refuse();
}

void Probe::seekBy(long delta) {
    if (!trySeek(delta, SEEK_FROM_CURRENT)) refuse();
}

std::optional<long> Probe::length() {
    if (!trySeek(0, SEEK_FROM_END)) return std::nullopt;
    return tell();
}

}  // namespace vistrel::fileid
