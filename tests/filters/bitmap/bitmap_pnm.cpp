// bitmap_pnm MODULE FILE OUT.pnm [FORMAT-ID]: writes every bitmap section of FILE, as the chunker stores it
// after a flush, to OUT.pnm as a stream of PPM pictures; for looking at a filter's output by eye.
// bitmap_pnm MODULE FILE - [FORMAT-ID]: only reads the file ahead through the chunker, for timing.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/bitmap_image.h"
#include "tests/support/chunker_run.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: bitmap_pnm MODULE FILE OUT.pnm [FORMAT-ID]\n";
        return 2;
    }
    const auto id = static_cast<vistrel::WORD>(argc > 4 ? std::atoi(argv[4]) : 0);
    if (std::string(argv[3]) == "-") {
        vistrel::test::ChunkerRun run(argv[1], argv[2], id);
        return run.ready() && run.readAll() && run.thrown() < 0 ? 0 : 1;
    }
    const vistrel::test::RenderedFile r = vistrel::test::renderBitmaps(argv[1], argv[2], id);
    std::cerr << "open " << r.openResult << ", thrown " << r.thrown << ", complete " << r.complete << ", "
              << r.images.size() << " pictures\n";
    std::ofstream out(argv[3], std::ios::binary);
    for (const auto& image : r.images) out << vistrel::test::writePnm(image);
    return r.images.empty() ? 1 : 0;
}
