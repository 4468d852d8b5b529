#include "engines/common/file_writer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/kernel/file.h"

namespace vistrel {

FileBeside::FileBeside(std::string target, unsigned permissions) : target_(std::move(target)) {
    static std::atomic<unsigned> serial{0};
    // A name of our own beside the target; created exclusively, so that nothing that stands there is followed.
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        part_ = target_ + ".part" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        HFILE opened = HFILE_ERROR;
        try {
            opened = CreateNewFile(part_, permissions);
        } catch (...) {
            // Made on disk but not handed over: no destructor of ours will run to remove it.
            ::unlink(part_.c_str());
            throw;
        }
        if (opened != HFILE_ERROR) file_ = opened;
    }
    if (!file_) part_.clear();
}

FileBeside::~FileBeside() {
    discard();
}

void FileBeside::discard() {
    if (file_) _lclose(file_);
    file_ = {};
    if (!part_.empty()) ::unlink(part_.c_str());
    part_.clear();
}

bool FileBeside::commit() {
    if (!file_) return false;
    _lclose(file_);
    file_ = {};
    if (std::rename(part_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    part_.clear();
    return true;
}

bool writeFileSafely(const std::string& path, std::string_view contents) {
    return writeFileSafely(path, [&](const FileSink& sink) { return sink(contents); });
}

bool writeFileSafely(const std::string& path, const std::function<bool(const FileSink&)>& writer) {
    FileBeside out(path);
    if (!out) return false;
    const FileSink sink = [&out](std::string_view piece) {
        for (std::size_t done = 0; done < piece.size();) {
            const std::size_t n = std::min<std::size_t>(piece.size() - done, 1u << 20);
            if (_lwrite(out.file(), piece.data() + done, n) != static_cast<long>(n)) return false;
            done += n;
        }
        return true;
    };
    // A writer that fails or throws leaves the partial file to FileBeside, which removes it.
    return writer(sink) && out.commit();
}

std::string createViewFile(const std::string& prefix, const std::string& extension) {
    return CreateTempFile(prefix, extension);
}

}  // namespace vistrel
