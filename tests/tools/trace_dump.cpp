// trace_dump: prints what a filter module gives for a file, through the trace sink with every option on, so
// that two builds can be compared byte for byte. Built into the test tree, never installed.
//
//     trace_dump ids MODULE                  the format ids the module reads, one a line
//     trace_dump trace MODULE FILE [ID]      the trace of the file opened as that id (0: the module's first)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/trace.h"

namespace {

int usage() {
    std::fputs("usage: trace_dump ids MODULE | trace_dump trace MODULE FILE [FORMATID]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vistrel;
    using namespace vistrel::test;
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string module = argv[2];
    if (command == "ids" && argc == 3) {
        const FilterRun run(module, "/dev/null");
        for (const WORD id : run.formatIds()) std::printf("%u\n", id);
        return 0;
    }
    if (command != "trace" || argc < 4 || argc > 5) return usage();
    const WORD formatId = argc == 5 ? static_cast<WORD>(std::strtoul(argv[4], nullptr, 10)) : 0;
    const TraceOptions everything{
        .paragraphs = true, .fonts = true, .sections = true, .tables = true, .pictures = true, .objectData = true};
    const std::string text = traceFile(module, argv[3], everything, formatId);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
