// What the commands share: reporting, file checks and output.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/commands.h"
#include "host/modules.h"
#include "vistrel/fileid.h"

namespace vistrel::host {

// Gives the commands their shared ways to report, check and write. Answers come back as text,
// where empty means no objection or no name, and nothing here chooses an exit status.
void reportFailure(const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "vistrel: %s: %s\n", file.c_str(), reason.c_str());
}

std::string whyNotAFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes.
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    return {};
}

std::string formatName(const Module& module, unsigned id) {
    using NameWalk = void (*)(VistrelFormatEnum*, VistrelFormatName*);
    const auto first = module.get<NameWalk>("FIGETFIRSTID");
    const auto next = module.get<NameWalk>("FIGETNEXTID");
    if (!first || !next) return {};
    VistrelFormatEnum state{};
    VistrelFormatName record{};
    // The list is finite; the bound only guards against a damaged module.
    first(&state, &record);
    for (int n = 0; record.id != 0 && n < 4096; ++n, next(&state, &record)) {
        // strnlen stops at the field's end, so a name that fills the field without a closing null
        // is not read past it.
        if (record.id == id) return std::string(record.name, strnlen(record.name, sizeof record.name));
    }
    return {};
}

bool writeOut(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        // An interrupted call wrote nothing and is repeated; a short write moves done on, and the
        // loop sends the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace vistrel::host
