/*
 * Tests the pattern byte by byte at one offset and slides that test up or down the text; an empty
 * pattern matches nowhere.
 */
#include "engines/common/pattern_search.h"

namespace vistrel {

bool PatternSearch::matchesAt(std::span<const BYTE> text, std::size_t at) const {
    // With at known to lie within the text, the subtraction cannot wrap.
    if (pattern_.empty() || at > text.size() || text.size() - at < pattern_.size()) return false;
    for (std::size_t k = 0; k < pattern_.size(); ++k) {
        if (!sameByte(text[at + k], static_cast<BYTE>(pattern_[k]), matchCase_)) return false;
    }
    return true;
}

std::optional<std::size_t> PatternSearch::findForward(std::span<const BYTE> text, std::size_t from) const {
    if (pattern_.empty() || text.size() < pattern_.size()) return std::nullopt;
    for (std::size_t at = from; at + pattern_.size() <= text.size(); ++at) {
        if (matchesAt(text, at)) return at;
    }
    return std::nullopt;
}

std::optional<std::size_t> PatternSearch::findBackward(std::span<const BYTE> text, std::size_t from) const {
    if (pattern_.empty() || text.size() < pattern_.size()) return std::nullopt;
    // The last offset where the pattern fits: 10 bytes, a pattern of 3 and from 9 start at 7.
    std::size_t at = std::min(from, text.size() - pattern_.size());
    for (;;) {
        if (matchesAt(text, at)) return at;
        // Tested before the decrement, which would wrap at zero.
        if (at == 0) return std::nullopt;
        --at;
    }
}

}  // namespace vistrel
