// Holds a bitmap filter's pictures against an independent decoder's, sample by sample: every sample the
// decoder reads must agree pixel for pixel, unless the table of known causes names why it cannot.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/support/bitmap_image.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/samples.h"

namespace vistrel::test {

struct Agreement {
    std::string module;
    std::vector<std::string> folders;  // of the samples
    std::string decoder;               // a command with {} for the quoted path, printing PNM
    WORD formatId = 0;
    std::map<std::string, std::string> knownCauses;  // file name -> why it differs
    std::set<std::string> byPartition;  // files whose colours differ by design: the same areas of one colour
    bool withinTheirColumns = false;    // ours may be wider: columns the decoder leaves out are not compared
};

// The picture's columns from the left, `width` of them.
inline RgbImage leftColumns(const RgbImage& image, std::size_t width) {
    if (width >= image.width) return image;
    RgbImage cut{width, image.height, {}};
    for (std::size_t y = 0; y < image.height; ++y) {
        const auto row = image.rgb.begin() + static_cast<long>(3 * y * image.width);
        cut.rgb.insert(cut.rgb.end(), row, row + static_cast<long>(3 * width));
    }
    return cut;
}

// Whether the two pictures part their pixels into the same areas of one colour, whatever the colours.
inline bool samePartition(const RgbImage& a, const RgbImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    std::map<std::array<BYTE, 3>, std::array<BYTE, 3>> there, back;
    for (std::size_t k = 0; k + 2 < a.rgb.size(); k += 3) {
        const std::array<BYTE, 3> x{a.rgb[k], a.rgb[k + 1], a.rgb[k + 2]}, y{b.rgb[k], b.rgb[k + 1], b.rgb[k + 2]};
        if (there.emplace(x, y).first->second != y || back.emplace(y, x).first->second != x) return false;
    }
    return true;
}

inline std::string fileNameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

inline std::string decoderCommand(const std::string& decoder, const std::string& path) {
    std::string command = decoder;
    const auto at = command.find("{}");
    command.replace(at, 2, shellQuoted(path));
    return command;
}

inline bool decoderAvailable(const std::string& decoder) {
    const std::string program = decoder.substr(0, decoder.find(' '));
    return !commandOutput("command -v " + program).empty();
}

// The first bitmap section of the file as the test host writes it, read through the module alone.
inline std::vector<RgbImage> hostPicture(const Agreement& a, const std::string& path) {
    const TempFile out(std::string_view(), "host.pnm");
    std::string command = shellQuoted(VISTREL_ENGINE_HOST) + " --filter " + shellQuoted(a.module);
    if (a.formatId) command += " --format " + std::to_string(a.formatId);
    command += " - " + shellQuoted(path) + " pnm " + shellQuoted(out.path()) + " && cat " + shellQuoted(out.path());
    return readPnm(commandOutput(command));
}

// Compares every sample, its first picture also as the test host writes it; reports each disagreement not
// explained by the table, and prints the tally.
inline void expectAgreement(const Agreement& a) {
    if (!decoderAvailable(a.decoder)) {
        if (std::getenv("CI")) FAIL() << a.decoder << " is not installed under CI";
        GTEST_SKIP() << "skipped: " << a.decoder << " is not installed";
    }
    std::size_t read = 0, agreeing = 0;
    for (const std::string& path : samplesUnder(a.folders)) {
        const std::vector<RgbImage> theirs = readPnm(commandOutput(decoderCommand(a.decoder, path)));
        if (theirs.empty()) continue;  // the decoder does not read it
        ++read;
        const RenderedFile ours = renderBitmaps(a.module, path, a.formatId);
        std::string difference;
        if (ours.images.size() != theirs.size()) {
            difference = std::to_string(ours.images.size()) + " pictures, theirs " + std::to_string(theirs.size()) +
                         " (open " + std::to_string(ours.openResult) + ")";
        }
        const bool partition = a.byPartition.count(fileNameOf(path)) > 0;
        for (std::size_t k = 0; difference.empty() && k < theirs.size(); ++k) {
            if (partition) {
                if (!samePartition(ours.images[k], theirs[k])) difference = "other areas of one colour";
                continue;
            }
            const RgbImage& mine = ours.images[k];
            difference = firstDifference(a.withinTheirColumns ? leftColumns(mine, theirs[k].width) : mine, theirs[k]);
            if (!difference.empty()) difference = "picture " + std::to_string(k) + ": " + difference;
        }
        if (difference.empty() && !partition) {
            const std::vector<RgbImage> host = hostPicture(a, path);
            difference = host.empty()
                             ? "the test host wrote no picture"
                             : firstDifference(a.withinTheirColumns ? leftColumns(host[0], theirs[0].width) : host[0],
                                               theirs[0]);
            if (!difference.empty()) difference = "the test host's picture: " + difference;
        }
        const auto known = a.knownCauses.find(fileNameOf(path));
        if (difference.empty()) {
            ++agreeing;
            EXPECT_TRUE(known == a.knownCauses.end()) << fileNameOf(path) << " now agrees: drop its cause";
        } else if (known == a.knownCauses.end()) {
            ADD_FAILURE() << fileNameOf(path) << ": " << difference;
        }
    }
    std::cout << a.module << ": " << agreeing << " of " << read << " samples agree with " << a.decoder << "\n";
}

// Every sample under the folders: its chunks made again after a flush are the same, and the file cut short or
// with bytes changed ends properly. Fewer damaged variants than the enrolled filter check, for many samples,
// and none of the largest, whose damaged variants each take as long as the file.
inline void expectSoundSamples(const std::string& module, const std::vector<std::string>& folders, WORD formatId = 0) {
    constexpr std::uintmax_t kMostDamagedBytes = 150 * 1024;
    FilterCheckLimits limits{0, 12, 6};
    limits.formatId = formatId;
    for (const std::string& path : samplesUnder(folders)) {
        for (const std::string& fault : checkChunker(module, path, formatId)) ADD_FAILURE() << fault;
        if (std::filesystem::file_size(path) > kMostDamagedBytes) continue;
        for (const std::string& fault : checkDamage(module, path, limits)) ADD_FAILURE() << fault;
    }
}

// A picture cut short is padded as if its file went on with bytes of 255: cut at three fifths, it gives the
// pictures of the cut file with such bytes appended, and its chunks made again are the same.
inline void expectPaddedWithBytesOf255(const std::string& module, const std::string& bytes, WORD formatId = 0) {
    const std::string cut = bytes.substr(0, bytes.size() * 3 / 5);
    const TempFile shortFile(std::string_view(cut), "short.bin");
    const TempFile paddedFile(std::string_view(cut + std::string(4 * bytes.size() + 65536, '\xFF')), "padded.bin");
    const RenderedFile ours = renderBitmaps(module, shortFile.path(), formatId);
    const RenderedFile theirs = renderBitmaps(module, paddedFile.path(), formatId);
    ASSERT_EQ(ours.images.size(), 1u) << module;
    ASSERT_EQ(theirs.images.size(), 1u) << module;
    EXPECT_TRUE(ours.complete) << module;
    EXPECT_EQ(firstDifference(ours.images[0], theirs.images[0]), "") << module;
    for (const std::string& fault : checkChunker(module, shortFile.path(), formatId)) ADD_FAILURE() << fault;
}

}  // namespace vistrel::test
