// vistrel id FILE...: one line a file, with its format id and the format's name.
#include <cstdio>

#include "host/commands.h"
#include "host/modules.h"
#include "vistrel/fileid.h"

namespace vistrel::host {
namespace {

using IdFile = int (*)(const char*, uint16_t*);
}  // namespace

// Identifies the files through one module that stays loaded for the whole run and also supplies
// the format names. A file that fails is reported and turns the final status to 1, but the loop
// goes on. A failed write ends the run at once, since the later lines go to the same output.
int runId(const Arguments& files) {
    const Module fileid("KX70FI.DLL");
    const auto identify = fileid.get<IdFile>("FIIDFILE");
    if (!identify) {
        std::fprintf(stderr, "vistrel: cannot load file identification: %s\n", fileid.error().c_str());
        return kFileFailed;
    }
    int status = kSuccess;
    for (const std::string& file : files) {
        uint16_t id = 0;
        if (const std::string why = whyNotAFile(file); !why.empty()) {
            reportFailure(file, why);
            status = kFileFailed;
            continue;
        }
        if (identify(file.c_str(), &id) != 0) {
            reportFailure(file, "cannot be opened");
            status = kFileFailed;
            continue;
        }
        // An id without a name leaves the middle field empty, so both tabs are still there.
        const std::string line = std::to_string(id) + "\t" + formatName(fileid, id) + "\t" + file + "\n";
        if (!writeOut(line)) {
            std::fprintf(stderr, "vistrel: cannot write to standard output\n");
            return kFileFailed;
        }
    }
    return status;
}

}  // namespace vistrel::host
