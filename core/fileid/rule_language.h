// The language of signature rules. A rule is a list of steps that position the file and test what stands
// there; the first failing step ends the rule without a result. When every step passes the rule yields its
// format id, or hands the file to a recogniser, whose answer (none included) is the rule's answer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/fileid/probe.h"
#include "vistrel/formats.h"

namespace vistrel::fileid {

// A recogniser answers a format id, or nothing when the file is not of its kind; it may also refuse.
using Recogniser = std::optional<FormatId> (*)(Probe&);

// Runs a recogniser; a refusal is no answer.
std::optional<FormatId> consult(Recogniser recogniser, Probe& probe);

// Up to 24 bytes checked at compile time, written as hex pairs or as text.
struct ByteString {
    std::array<std::uint8_t, 24> bytes{};
    std::size_t size = 0;
    std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

consteval ByteString hexBytes(std::string_view pairs) {
    const auto digit = [](char c) -> unsigned {
        if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
        throw "a rule's bytes are lower-case hex pairs";
    };
    ByteString out;
    for (std::size_t i = 0; i < pairs.size();) {
        if (pairs[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= pairs.size() || out.size == out.bytes.size()) throw "a rule's bytes are pairs, 24 at most";
        out.bytes[out.size++] = static_cast<std::uint8_t>(digit(pairs[i]) << 4 | digit(pairs[i + 1]));
        i += 2;
    }
    return out;
}

consteval ByteString textBytes(std::string_view text) {
    ByteString out;
    if (text.size() > out.bytes.size()) throw "a rule's text is 24 characters at most";
    for (const char c : text) out.bytes[out.size++] = static_cast<std::uint8_t>(c);
    return out;
}

enum class Op : std::uint8_t {
    Seek,         // to an offset from the start
    SeekFromEnd,  // to an offset from the end (negative)
    Bytes,        // the next bytes are these
    Either,       // the next byte is one of two
    InRange,      // each of the next count bytes lies in lo..hi
    NotByte,      // the next byte exists and is not this one
    WordOutside,  // each of the next count 16-bit little-endian words lies below lo or above hi
    Skip,         // the next count bytes exist
    Extension,    // the file name's extension is these three characters
    ClassId,      // the root entry of a compound file carries this class id
};

struct Step {
    Op op;
    long offset = 0;
    unsigned count = 1;
    unsigned lo = 0;
    unsigned hi = 0;
    ByteString bytes{};
};

struct Rule {
    std::vector<Step> test;
    FormatId result = FormatId::Empty;
    Recogniser recogniser = nullptr;  // when set, it gives the result
};

// Evaluates a rule from wherever the file stands.
std::optional<FormatId> evaluate(const Rule& rule, Probe& probe);

// The signature rules in the order they are tried.
const std::vector<Rule>& signatureRules();

namespace steps {

inline Step at(long offset) {
    return {.op = Op::Seek, .offset = offset};
}
inline Step beforeEnd(long distance) {
    return {.op = Op::SeekFromEnd, .offset = -distance};
}
consteval Step hex(std::string_view pairs) {
    return {.op = Op::Bytes, .bytes = hexBytes(pairs)};
}
consteval Step text(std::string_view characters) {
    return {.op = Op::Bytes, .bytes = textBytes(characters)};
}
inline Step either(unsigned a, unsigned b) {
    return {.op = Op::Either, .lo = a, .hi = b};
}
inline Step inRange(unsigned lo, unsigned hi, unsigned count = 1) {
    return {.op = Op::InRange, .count = count, .lo = lo, .hi = hi};
}
inline Step notByte(unsigned b) {
    return {.op = Op::NotByte, .lo = b};
}
inline Step wordOutside(unsigned lo, unsigned hi) {
    return {.op = Op::WordOutside, .lo = lo, .hi = hi};
}
inline Step skip(unsigned count) {
    return {.op = Op::Skip, .count = count};
}
consteval Step extension(std::string_view three) {
    return {.op = Op::Extension, .bytes = textBytes(three)};
}
consteval Step classId(std::string_view sixteen) {
    return {.op = Op::ClassId, .bytes = hexBytes(sixteen)};
}

inline Rule yields(FormatId id, std::vector<Step> test) {
    return {.test = std::move(test), .result = id};
}
inline Rule asks(Recogniser recogniser, std::vector<Step> test = {}) {
    return {.test = std::move(test), .recogniser = recogniser};
}

}  // namespace steps
}  // namespace vistrel::fileid
