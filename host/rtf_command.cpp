// vistrel rtf FILE OUT.rtf: the file saved as RTF by its display engine, with no display. A save that fails
// exits 1 with a reason and leaves an existing OUT.rtf as it was.
#include "host/commands.h"
#include "host/modules.h"

namespace vistrel::host {

int runRtf(const Arguments& arguments) {
    if (arguments.size() != 2) {
        reportFailure(arguments.empty() ? "" : arguments.front(), "rtf takes a file and the RTF file to write");
        return kUsage;
    }
    const std::string& file = arguments[0];
    if (const std::string why = whyNotAFile(file); !why.empty()) {
        reportFailure(file, why);
        return kFileFailed;
    }
    const Module viewer("KX70VW.DLL");
    const auto save = viewer.get<int (*)(const char*, const char*, char*, int)>("TevViewerSaveRtf");
    if (!save) {
        reportFailure(file, viewer.loaded() ? "the view window lacks TevViewerSaveRtf" : viewer.error());
        return kFileFailed;
    }
    char why[256] = {};
    if (save(file.c_str(), arguments[1].c_str(), why, sizeof why) != 1) {
        reportFailure(file, why);
        return kFileFailed;
    }
    return kSuccess;
}

}  // namespace vistrel::host
