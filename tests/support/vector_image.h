// Drawings as pictures: a file's first vector section drawn by the vector engine through its class call 1343
// into a bitmap, the comparison of two drawings on a coarse ink grid, and PNG files of either.
#pragma once

#include <optional>
#include <string>

#include "contracts/engine.h"
#include "tests/support/bitmap_image.h"

namespace vistrel::test {

// The vector engine's routine, its module loaded once; null when it cannot be loaded.
EngineProc vectorEngine();

// The first section of an open filter block drawn into a bitmap width pixels wide and as tall as the drawing's
// header asks, keeping its aspect. Reads ahead until the section is complete. Nothing when the engine draws
// nothing (a section that is not a drawing, or one without records).
std::optional<RgbImage> drawFirstSection(EngineProc engine, HGLOBAL block, WORD formatId, int width);
// Another section of the file, once the chunker has read it whole.
std::optional<RgbImage> drawSection(EngineProc engine, HGLOBAL block, WORD formatId, WORD section, int width);

// The same for a file opened through a filter module and the real chunker.
std::optional<RgbImage> drawVectorFile(const std::string& module, const std::string& path, WORD formatId, int width);

// The inked part of the drawing alone, a pixel around it, width pixels wide: a drawing that uses a corner of
// its frame is drawn again, closer, until its ink fills the picture. For comparisons with readers that crop.
std::optional<RgbImage> drawInkedPart(EngineProc engine, HGLOBAL block, WORD formatId, int width);
std::optional<RgbImage> drawVectorFileInk(const std::string& module, const std::string& path, WORD formatId, int width);

// What makes a pixel ink and a cell of the ink grid inked.
struct InkRule {
    bool (*isInk)(const BYTE* rgb);  // the pixel's red, green and blue
    unsigned twentieths;             // of a cell's pixels that must be ink; 0: any one of them
    // Each pixel of the inked box counts in the one cell its place scales to; otherwise the cells are the box
    // cut in 32 each way, and a box narrower than the grid lends a pixel to several cells.
    bool eachPixelOnce = false;
};
// The rule the drawing filters' tests read by: a pixel whose darkest channel is under 160, a twentieth of a cell.
bool darkestChannelIsInk(const BYTE* rgb);
inline constexpr InkRule kTwentiethOfDarkPixels{darkestChannelIsInk, 1};

// The share of the cells of a 32 x 32 grid that both pictures call inked or both call blank. Each picture's grid
// spans its own inked box, since readers differ in the margin they leave around a drawing.
double inkAgreement(const RgbImage& a, const RgbImage& b, InkRule rule = kTwentiethOfDarkPixels);

// The picture as a PNG file's bytes (8-bit RGB, stored without compression).
std::string encodePng(const RgbImage& image);
// A picture file of any kind that ImageMagick reads, flattened on white; nothing when it cannot.
std::optional<RgbImage> readImageFile(const std::string& path);

}  // namespace vistrel::test
