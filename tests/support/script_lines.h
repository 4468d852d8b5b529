// What the test modules that read scripts share: a script is read a line at a time and split into words at
// blanks; a line that begins with a count and a star runs its command that many times; words may carry any byte
// as \xHH. Header-only, since the script modules are filters that link nothing of the test support.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel::test::script {

// The line from where the input stands up to its newline, which it passes, or to the input's end.
template <class Input>
std::string line(Input& in) {
    std::string text;
    for (int b = in.get(); b >= 0 && b != '\n'; b = in.get()) text += static_cast<char>(b);
    return text;
}

inline std::vector<std::string> split(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    return w;
}

// Word k as a number in C's notation (0x for hexadecimal), or the default where the line has no word k.
inline long number(const std::vector<std::string>& w, std::size_t k, long otherwise = 0) {
    return k < w.size() ? std::strtol(w[k].c_str(), nullptr, 0) : otherwise;
}

// A line's command and how many times it runs: "300*para Text" runs "para Text" 300 times.
struct Repeated {
    std::string command;
    long times = 1;
};

inline Repeated repeated(const std::string& text) {
    const auto star = text.find('*');
    if (star != std::string::npos && star > 0 && std::isdigit(static_cast<unsigned char>(text[0]))) {
        return {text.substr(star + 1), std::atol(text.substr(0, star).c_str())};
    }
    return {text, 1};
}

// The text with each \xHH turned into its byte.
inline std::string unescaped(const std::string& raw) {
    std::string bytes;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bytes += static_cast<char>(std::strtol(raw.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            bytes += raw[i];
        }
    }
    return bytes;
}

// Reads a section's declarations from the line the save data names up to the line `read` (or an empty line, or
// the end), and leaves the save data at the line after it.
template <class Input, class Saved, class Declare>
void runDeclarations(Input& in, Saved& saved, Declare declare) {
    in.seek(saved.position);
    for (;;) {
        const long start = in.tell();
        const std::vector<std::string> w = split(line(in));
        if (in.tell() == start || w.empty() || w[0] == "read") break;
        declare(w);
    }
    saved.position = in.tell();
    saved.done = 0;
}

// Runs a script's commands from the line the save data names: each command as many times as its line asks,
// with the save data set before each run to what follows that run (the line and the repetitions done), so that a
// position taken inside it resumes at the next repetition. run(words, command, repetition) gives false to stop
// there; runLines gives true where the script ends.
template <class Input, class Saved, class Run>
bool runLines(Input& in, Saved& saved, Run run) {
    in.seek(saved.position);
    for (;;) {
        const long start = in.tell();
        const std::string text = line(in);
        if (in.tell() == start) return true;
        const long end = in.tell();
        const Repeated r = repeated(text);
        const std::vector<std::string> w = split(r.command);
        for (long k = saved.done; k < r.times; ++k) {
            const bool more = k + 1 < r.times;
            saved.position = more ? start : end;
            saved.done = more ? k + 1 : 0;
            if (!w.empty() && !run(w, r.command, k)) return false;
            in.seek(end);
        }
        saved.position = end;
        saved.done = 0;
    }
}

}  // namespace vistrel::test::script
