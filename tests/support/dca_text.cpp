// Test helpers for the DCA formats.
#include "tests/support/dca_text.h"

#include <algorithm>
#include <cctype>

namespace vistrel::test {

// EBCDIC letters lie in three runs with gaps between them, so each run needs its own base: 'i' is
// 0x89, 'j' is 0x91, 'r' is 0x99 and 's' is 0xA2.
std::string ebcdic(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c >= 'a' && c <= 'i')
            out += static_cast<char>(0x81 + (u - 'a'));
        else if (c >= 'j' && c <= 'r')
            out += static_cast<char>(0x91 + (u - 'j'));
        else if (c >= 's' && c <= 'z')
            out += static_cast<char>(0xA2 + (u - 's'));
        else if (c >= 'A' && c <= 'I')
            out += static_cast<char>(0xC1 + (u - 'A'));
        else if (c >= 'J' && c <= 'R')
            out += static_cast<char>(0xD1 + (u - 'J'));
        else if (c >= 'S' && c <= 'Z')
            out += static_cast<char>(0xE2 + (u - 'S'));
        else if (c >= '0' && c <= '9')
            out += static_cast<char>(0xF0 + (u - '0'));
        else if (c == ' ')
            out += '\x40';
        else
            out += c;  // a control code, as given
    }
    return out;
}

// The three signs are replaced here, and every other character goes through ebcdic() alone.
std::string ebcdicSentence(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '.':
                out += '\x4b';
                break;
            case ',':
                out += '\x6b';
                break;
            case '-':
                out += '\x60';
                break;
            default:
                out += ebcdic(std::string_view(&c, 1));
        }
    }
    return out;
}

// Three parameter bytes give a length of 5. The length is a single byte, so it can count at most
// 253 parameter bytes.
std::string dcaSequence(int kind, int function, const std::string& parameters) {
    return std::string{'\x2b', static_cast<char>(kind), static_cast<char>(parameters.size() + 2),
                       static_cast<char>(function)} +
           parameters;
}

std::map<std::string, int> wordCounts(const std::string& text) {
    std::map<std::string, int> counts;
    std::string word;
    // The added blank ends a word that runs up to the end of the text, which would otherwise go
    // uncounted.
    for (const char c : text + " ") {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up end a word whatever the locale says, so an accented letter in UTF-8
        // splits the word around it.
        if (u < 0x80 && std::isalpha(u)) {
            word += static_cast<char>(std::tolower(u));
            continue;
        }
        if (word.size() >= 2) ++counts[word];
        word.clear();
    }
    return counts;
}

// Each word counts as often as both texts have it: "the" three times and "cat" once, against "the"
// twice, share 2 of 4, or 0.5. Words found only in `in` do not lower the result, and an empty `of`
// gives 1.
double wordShare(const std::map<std::string, int>& of, const std::map<std::string, int>& in) {
    int total = 0, common = 0;
    for (const auto& [word, count] : of) {
        total += count;
        const auto found = in.find(word);
        common += std::min(count, found == in.end() ? 0 : found->second);
    }
    return total == 0 ? 1.0 : static_cast<double>(common) / total;
}

}  // namespace vistrel::test
