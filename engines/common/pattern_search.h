// The pattern search that every display engine offers: a pattern of ANSI bytes matched against text, with or
// without regard to case. Without case only letters are folded (A to Z and the accented capitals of the ANSI
// set with their small letters); every other byte is compared exactly, so that punctuation never matches a
// control character or a bracket of another shape.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "platform/kernel/types.h"

namespace vistrel {

// The small letter of an ANSI capital, or the byte itself.
constexpr BYTE foldLetter(BYTE c) {
    if (c >= 'A' && c <= 'Z') return static_cast<BYTE>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<BYTE>(c + 0x20);
    return c;
}

constexpr bool sameByte(BYTE a, BYTE b, bool matchCase) {
    return matchCase ? a == b : foldLetter(a) == foldLetter(b);
}

class PatternSearch {
public:
    PatternSearch(std::string pattern, bool matchCase) : pattern_(std::move(pattern)), matchCase_(matchCase) {}

    bool empty() const { return pattern_.empty(); }
    std::size_t size() const { return pattern_.size(); }

    // Whether the pattern stands in text at offset at.
    bool matchesAt(std::span<const BYTE> text, std::size_t at) const;
    // The first match starting at or after from, or the last one starting at or before from.
    std::optional<std::size_t> findForward(std::span<const BYTE> text, std::size_t from) const;
    std::optional<std::size_t> findBackward(std::span<const BYTE> text, std::size_t from) const;

private:
    std::string pattern_;
    bool matchCase_;
};

}  // namespace vistrel
