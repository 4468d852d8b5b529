// Test helpers for the DCA formats: EBCDIC text from ASCII, control sequences, and the words of a text counted, to
// hold a filter's text against another reader's.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vistrel::test {

// EBCDIC (code page 500) for the letters, digits and blank of a test's text; other bytes stay as they are, so
// control codes can be written among the letters. Codes that are also ASCII digits or signs (0x38, 0x39, 0x2B)
// must be added outside it.
std::string ebcdic(std::string_view text);
// The same, with full stops, commas and hyphens in EBCDIC too.
std::string ebcdicSentence(std::string_view text);

// A control sequence: 0x2B, its class, its length (counting itself and the function), its function and bytes.
std::string dcaSequence(int kind, int function, const std::string& parameters = {});

// Words of two or more ASCII letters, lower-cased and counted.
std::map<std::string, int> wordCounts(const std::string& text);

// The share of the words of `of` (by count) that `in` holds as well.
double wordShare(const std::map<std::string, int>& of, const std::map<std::string, int>& in);

}  // namespace vistrel::test
