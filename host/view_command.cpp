// vistrel view FILE: the file in a window of its own, until the window is closed.
#include "host/commands.h"
#include "host/modules.h"
#include "vistrel/viewwindow.h"

namespace vistrel::host {

int runView(const Arguments& files) {
    if (files.size() != 1) {
        reportFailure(files.empty() ? "" : files[1], "view takes one file");
        return kUsage;
    }
    const std::string& file = files.front();
    if (const std::string why = whyNotAFile(file); !why.empty()) {
        reportFailure(file, why);
        return kFileFailed;
    }
    const Module viewer("KX70VW.DLL");
    const auto run = viewer.get<int (*)(const char*, char*, int)>("TevViewerRun");
    if (!run) {
        reportFailure(file, viewer.loaded() ? "the view window lacks TevViewerRun" : viewer.error());
        return kFileFailed;
    }
    char why[256] = {};
    if (run(file.c_str(), why, sizeof why) != 0) {
        reportFailure(file, why);
        return kFileFailed;
    }
    return kSuccess;
}

}  // namespace vistrel::host
