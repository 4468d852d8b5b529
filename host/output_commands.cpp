// vistrel print [--section N] FILE OUT.pdf and vistrel rtf [--section N] FILE OUT.rtf: every section of the file
// that an engine prints, printed into one PDF, or that an engine saves, saved as one RTF file; or the Nth section
// alone. There is no display and no dialog. A section passed over is named on standard error, and the command
// fails only when nothing could be written. The view window writes beside OUT and renames, so a job that fails
// exits 1 with a reason and leaves an existing OUT as it was.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/commands.h"
#include "host/modules.h"
#include "vistrel/viewwindow.h"

namespace vistrel::host {
namespace {

using OutputEntry = decltype(&TevViewerPrintSections);

struct OutputRequest {
    std::string file, out;
    int section = 0;  // from 1; 0 every section
};

// A section number is a whole number from 1.
bool parseSection(const std::string& text, int& section) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long n = std::strtoul(text.c_str(), nullptr, 10);
    if (errno != 0 || n == 0 || n > INT_MAX) return false;
    section = static_cast<int>(n);
    return true;
}

// FILE OUT with --section N before, between or after them.
bool parseRequest(const Arguments& arguments, OutputRequest& request) {
    std::vector<std::string> names;
    bool sectionGiven = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        if (arguments[k] != "--section") {
            names.push_back(arguments[k]);
            continue;
        }
        if (sectionGiven || k + 1 == arguments.size() || !parseSection(arguments[k + 1], request.section)) return false;
        sectionGiven = true;
        ++k;
    }
    if (names.size() != 2) return false;
    request.file = names[0];
    request.out = names[1];
    return true;
}

void reportPassedOver(int section, const char* name, const char* why, void* file) {
    std::string text = "section " + std::to_string(section);
    if (name && *name) text += " (" + std::string(name) + ")";
    reportFailure(*static_cast<const std::string*>(file), text + " passed over: " + why);
}

int runOutput(const Arguments& arguments, const char* entryName, const char* usage) {
    OutputRequest request;
    if (!parseRequest(arguments, request)) {
        reportFailure(arguments.empty() ? "" : arguments.front(), usage);
        return kUsage;
    }
    if (const std::string why = whyNotAFile(request.file); !why.empty()) {
        reportFailure(request.file, why);
        return kFileFailed;
    }
    const Module viewer("KX70VW.DLL");
    const auto entry = viewer.get<OutputEntry>(entryName);
    if (!entry) {
        reportFailure(request.file,
                      viewer.loaded() ? std::string("the view window lacks ") + entryName : viewer.error());
        return kFileFailed;
    }
    char why[256] = {};
    if (entry(request.file.c_str(), request.out.c_str(), request.section, reportPassedOver, &request.file, why,
              sizeof why) != 1) {
        reportFailure(request.file, why);
        return kFileFailed;
    }
    return kSuccess;
}

}  // namespace

int runPrint(const Arguments& arguments) {
    return runOutput(arguments, "TevViewerPrintSections",
                     "print takes a file and the PDF to write, and perhaps --section N");
}

int runRtf(const Arguments& arguments) {
    return runOutput(arguments, "TevViewerSaveRtfSections",
                     "rtf takes a file and the RTF file to write, and perhaps --section N");
}

}  // namespace vistrel::host
