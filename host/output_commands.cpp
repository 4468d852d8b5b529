// vistrel print FILE OUT.pdf and vistrel rtf FILE OUT.rtf: the file printed into a PDF, or saved as RTF by its
// display engine, with no display and no dialog. The view window writes beside OUT and renames, so a job that
// fails exits 1 with a reason and leaves an existing OUT as it was.
#include "host/commands.h"
#include "host/modules.h"

namespace vistrel::host {
namespace {

// The view window's export that turns FILE into OUT: 1 when done, else a reason in `why`.
using OutputEntry = int (*)(const char* file, const char* out, char* why, int whySize);

int runOutput(const Arguments& arguments, const char* entryName, const char* usage) {
    if (arguments.size() != 2) {
        reportFailure(arguments.empty() ? "" : arguments.front(), usage);
        return kUsage;
    }
    const std::string& file = arguments[0];
    if (const std::string why = whyNotAFile(file); !why.empty()) {
        reportFailure(file, why);
        return kFileFailed;
    }
    const Module viewer("KX70VW.DLL");
    const auto entry = viewer.get<OutputEntry>(entryName);
    if (!entry) {
        reportFailure(file, viewer.loaded() ? std::string("the view window lacks ") + entryName : viewer.error());
        return kFileFailed;
    }
    char why[256] = {};
    if (entry(file.c_str(), arguments[1].c_str(), why, sizeof why) != 1) {
        reportFailure(file, why);
        return kFileFailed;
    }
    return kSuccess;
}

}  // namespace

int runPrint(const Arguments& arguments) {
    return runOutput(arguments, "TevViewerPrint", "print takes a file and the PDF to write");
}

int runRtf(const Arguments& arguments) {
    return runOutput(arguments, "TevViewerSaveRtf", "rtf takes a file and the RTF file to write");
}

}  // namespace vistrel::host
