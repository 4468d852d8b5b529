// INI files, read whole and written whole through a temporary file and a rename.
#include "platform/kernel/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vistrel {
namespace {

// Looks up and changes settings in INI files, reading the file afresh on each call, so nothing is
// cached between calls. A bare file name is placed in the directory from GetWindowsDirectory.
// Readers walk the lines from linesOf, with isSection keeping track of the current section and
// isKey matching entries in it. The writer edits that same list of lines, then writes all of it to
// a temporary file beside the original and renames it into place.
std::string pathOf(const std::string& file) {
    return file.find('/') == std::string::npos ? GetWindowsDirectory() + file : file;
}

// Carriage returns are stripped too, so files with CR LF line ends read like those with LF.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Read with the system's own calls: a stream would set up a locale on every look-up, and most look-ups find no
// file at all.
std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lines;
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    for (std::size_t start = 0; start < text.size();) {
        // Without a final newline, find gives npos and min cuts it to the text's size. "a\nb" and
        // "a\nb\n" both give two lines.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Leaves *name alone when the line is no header, so callers can pass their current section for
// every line. "[ Fonts ]" gives "Fonts".
bool isSection(const std::string& line, std::string* name) {
    const std::string t = trimmed(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    *name = trimmed(t.substr(1, t.size() - 2));
    return true;
}

// Splits at the first '=', so a value may contain more of them: "a = b=c" has key "a" and value
// "b=c".
bool isKey(const std::string& line, const std::string& key, std::string* value) {
    const auto eq = line.find('=');
    if (eq == std::string::npos || !sameName(trimmed(line.substr(0, eq)), key)) return false;
    *value = trimmed(line.substr(eq + 1));
    return true;
}

// Makes each parent in turn, starting past the root: "/a/b/f.ini" tries "/a", then "/a/b". Results
// are ignored, since most often the directory exists; a real failure shows when the temporary file
// cannot be opened.
void makeDirectoryFor(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

}  // namespace

std::string GetWindowsDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config) {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    // base is never empty here, so back() is valid.
    if (base.back() != '/') base += '/';
    return base + "vistrel/";
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                    const std::string& file) {
    std::string current, value;
    for (const std::string& line : linesOf(pathOf(file))) {
        if (isSection(line, &current)) continue;
        // The first match wins, also when a section appears twice. A key present with an empty
        // value returns that empty value, not the fallback.
        if (sameName(current, section) && isKey(line, key, &value)) return value;
    }
    return fallback;
}

// Each key is followed by a null character, so two keys give "a\0b\0" and none gives an empty
// string. Callers must go by the string's size, not by the first null.
std::string GetPrivateProfileKeys(const std::string& section, const std::string& file) {
    std::string current, keys;
    for (const std::string& line : linesOf(pathOf(file))) {
        if (isSection(line, &current) || !sameName(current, section)) continue;
        const auto eq = line.find('=');
        const std::string key = trimmed(line.substr(0, eq));
        if (eq == std::string::npos || key.empty() || key.front() == ';') continue;
        keys += key;
        keys += '\0';
    }
    return keys;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int fallback, const std::string& file) {
    const std::string text = GetPrivateProfileString(section, key, "", file);
    // An entry without a value, "Key=", reads like a missing one and gives the fallback.
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Leading digits are enough: "12pt" gives 12, while "abc" consumes nothing and gives the
    // fallback.
    return end == text.c_str() ? fallback : static_cast<int>(value);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file) {
    const std::string path = pathOf(file);
    std::vector<std::string> lines = linesOf(path);
    std::string current, old;
    bool inSection = false, written = false;
    // Stays at the end of the file when the section is the last one.
    std::size_t sectionEnd = lines.size();
    for (std::size_t i = 0; i < lines.size() && !written; ++i) {
        if (isSection(lines[i], &current)) {
            if (inSection) {
                // Stops at the next header, so a new key goes into the first section of that name,
                // where the reader looks first.
                sectionEnd = i;
                break;
            }
            inSection = sameName(current, section);
            continue;
        }
        if (inSection && isKey(lines[i], key, &old)) {
            lines[i] = key + "=" + value;
            written = true;
        }
    }
    if (!written) {
        if (!inSection) {
            lines.push_back("[" + section + "]");
            sectionEnd = lines.size();
        }
        // With "[A]", "x=1", "[B]" and a new key for A, sectionEnd is 2 and the key lands just
        // before "[B]".
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), key + "=" + value);
    }
    makeDirectoryFor(path);
    // In the same directory, so the rename stays within one file system and readers see either the
    // old file or the new one. The process id keeps two writing processes off each other's
    // temporary file.
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    {
        // The inner scope closes the stream before the rename below.
        std::ofstream out(temporary, std::ios::trunc);
        for (const std::string& line : lines) out << line << '\n';
        if (!out.flush()) {
            ::unlink(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& fallback) {
    return GetPrivateProfileString(section, key, fallback, "WIN.INI");
}

std::string GetProfileKeys(const std::string& section) {
    return GetPrivateProfileKeys(section, "WIN.INI");
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) {
    return WritePrivateProfileString(section, key, value, "WIN.INI");
}

}  // namespace vistrel
