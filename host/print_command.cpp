// vistrel print FILE OUT.pdf: the file printed into a PDF, with no display and no dialog. A job that fails
// leaves no partial file and an existing OUT.pdf as it was.
#include "host/commands.h"
#include "host/modules.h"
#include "vistrel/viewwindow.h"

namespace vistrel::host {

int runPrint(const Arguments& arguments) {
    if (arguments.size() != 2) {
        reportFailure(arguments.empty() ? "" : arguments.front(), "print takes a file and the PDF to write");
        return kUsage;
    }
    const std::string& file = arguments[0];
    if (const std::string why = whyNotAFile(file); !why.empty()) {
        reportFailure(file, why);
        return kFileFailed;
    }
    const Module viewer("KX70VW.DLL");
    const auto print = viewer.get<int (*)(const char*, const char*, char*, int)>("TevViewerPrint");
    if (!print) {
        reportFailure(file, viewer.loaded() ? "the view window lacks TevViewerPrint" : viewer.error());
        return kFileFailed;
    }
    char why[256] = {};
    if (print(file.c_str(), arguments[1].c_str(), why, sizeof why) != 1) {
        reportFailure(file, why);
        return kFileFailed;
    }
    return kSuccess;
}

}  // namespace vistrel::host
