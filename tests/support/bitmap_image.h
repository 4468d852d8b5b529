// Bitmap sections as pictures: a filter's bitmap sections read through the real chunker and put together from
// their bands and colour tables, and the PNM files of the independent decoders that they are held against.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel::test {

// A picture as red, green, blue bytes, row by row from the top.
struct RgbImage {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<BYTE> rgb;
    bool operator==(const RgbImage&) const = default;
};

struct RenderedFile {
    SHORT openResult = 0;          // of the filter, or 1 when the module could not be loaded
    bool complete = false;         // every section ended with its file's end
    int thrown = -1;               // the chunker's throw code, -1 for none
    std::vector<RgbImage> images;  // one per bitmap section, each made again from its bands after a flush
};

// Reads the file through the chunker to the end, then flushes it and puts every bitmap section together from
// its bands, made again in a shuffled order.
RenderedFile renderBitmaps(const std::string& module, const std::string& path, WORD formatId = 0);

// A bitmap section of an open file put together from its bands, taken in a shuffled order; nothing for a
// section of another type. The chunker throws through it when a band cannot be made.
std::optional<RgbImage> renderSection(HGLOBAL block, WORD section, unsigned seed = 4711);

// The pictures of a stream of PNM files (P1 to P6, one after another); maximum values other than 255 are scaled.
std::vector<RgbImage> readPnm(const std::string& bytes);
std::string writePnm(const RgbImage& image);

// What a command prints on its standard output; empty when it fails or cannot be run.
std::string commandOutput(const std::string& command);
// The path quoted for a shell.
std::string shellQuoted(const std::string& path);

// Where two pictures first differ, for a failure message; empty when they are the same.
std::string firstDifference(const RgbImage& ours, const RgbImage& theirs);

}  // namespace vistrel::test
