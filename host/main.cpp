// vistrel: a thin host that names the format of files and gives their text, through the system's modules.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/commands.h"

namespace {

using vistrel::host::Arguments;

// Turns the first argument into a call: a table pairs each command name with its function, which
// receives the arguments after the name. Help and version are answered before the table is
// searched. The exit status is the command's own, or 2 when none could be started, with the reason
// and this text on standard error.
constexpr const char* kUsage =
    "usage: vistrel COMMAND FILE...\n"
    "\n"
    "  id FILE...     print each file's format id, format name and path, tab-separated\n"
    "  text FILE...   write the text of each file to standard output as UTF-8\n"
    "  view FILE      show the file in a window\n"
    "  print [--section N] FILE OUT.pdf\n"
    "                 print every section of the file into one PDF, with no window,\n"
    "                 or with --section the Nth alone\n"
    "  rtf [--section N] FILE OUT.rtf\n"
    "                 save every section of the file as one RTF file, each under its\n"
    "                 name, with no window, or with --section the Nth alone\n"
    "\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 success, 1 a file failed (the others are still done), 2 wrong usage.\n"
    "print and rtf name each section that nothing prints or saves, and fail only when\n"
    "nothing could be written.\n";

struct Command {
    const char* name;
    int (*run)(const Arguments&);
};

// Names are compared whole. The usage text is separate, so a new command needs a row here and its
// lines there.
constexpr Command kCommands[] = {
    {"id", vistrel::host::runId},       {"text", vistrel::host::runText}, {"view", vistrel::host::runView},
    {"print", vistrel::host::runPrint}, {"rtf", vistrel::host::runRtf},
};

int usageError(const char* why) {
    std::fprintf(stderr, "vistrel: %s\n%s", why, kUsage);
    return vistrel::host::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported as such
    if (argc < 2) return usageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        // Standard output may be buffered, so a write error can show up only at the flush, whose
        // result therefore decides the status.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (command == "--version") {
        std::puts("vistrel " VISTREL_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    for (const Command& known : kCommands) {
        if (command != known.name) continue;
        // For "vistrel text a b" this holds a and b. argc is at least 2 here, so the range may be
        // empty but never runs backwards.
        Arguments files(argv + 2, argv + argc);
        if (files.empty()) return usageError("no file given");
        return known.run(files);
    }
    return usageError(("unknown command '" + command + "'").c_str());
}
