// The character tables against another reader of the same code page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "core/charmap/charmap.h"

namespace vistrel {
namespace {

// The code points of bytes 0x40-0xFF of code page 500, as iconv decodes them; empty when iconv cannot be run.
std::u16string iconvCodePage500() {
    char in[] = "/tmp/vistrel-cp500-XXXXXX";
    const int fd = mkstemp(in);
    if (fd < 0) return {};
    for (int c = 0x40; c < 0x100; ++c) {
        const char byte = static_cast<char>(c);
        if (write(fd, &byte, 1) != 1) return {};
    }
    close(fd);
    std::u16string units;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen(("iconv -f IBM500 -t UTF-16LE " + std::string(in) + " 2>/dev/null").c_str(), "r"), pclose);
    for (int low; pipe && (low = std::fgetc(pipe.get())) != EOF;) {
        const int high = std::fgetc(pipe.get());
        if (high == EOF) break;
        units += static_cast<char16_t>(low | (high << 8));
    }
    pipe.reset();
    std::remove(in);
    return units;
}

// ANSI keeps Latin-1's printable characters at their own codes; the rest it cannot show.
BYTE ansiOf(char16_t code) {
    return code >= 0x20 && code <= 0xFF && !(code >= 0x7F && code < 0xA0) ? code : 1;
}

TEST(CharacterTables, CodePage500AgreesWithIconv) {
    const std::u16string theirs = iconvCodePage500();
    if (theirs.size() != 0xC0) GTEST_SKIP() << "iconv does not read code page 500 here";
    // Kept as the tables give them: the required blank as a blank, the syllable hyphen as a hyphen.
    const std::set<int> kept = {0x41, 0xCA};
    const CharTable& table = ebcdicToAnsi();
    for (int c = 0x40; c < 0x100; ++c) {
        if (kept.count(c)) continue;
        EXPECT_EQ(table[c], ansiOf(theirs[c - 0x40])) << std::hex << "code 0x" << c;
    }
    for (int c = 0; c < 0x40; ++c) EXPECT_EQ(table[c], 1) << "control 0x" << std::hex << c;
}

}  // namespace
}  // namespace vistrel
