// What the benchmark's readers share: a file opened through a filter module and the chunker, as the viewer
// opens one, and read ahead step after step to its end, as the viewer reads a file in the background. Failures
// are reported on standard error under the program's name.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "contracts/chunk_access.h"
#include "contracts/filter_block.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"

namespace vistrel::bench {

class ChunkedFile {
public:
    // Opens the file with the format (the filter's first without one); opened() tells whether it is ready.
    ChunkedFile(const char* program, const std::string& module, const std::string& path, std::optional<WORD> format)
        : program_(program) {
        const auto getRoutines = ProcAs<VwGetRtns>(GetProcAddress(LoadLibrary(module + ".DLL"), kOrdinalGetRtns));
        file_ = _lopen(path, OF_READ);
        if (!getRoutines || !file_) {
            std::fprintf(stderr, "%s: cannot load %s or open %s\n", program, module.c_str(), path.c_str());
            return;
        }
        handle_ = GlobalAlloc(GHND, sizeof(FilterBlock));
        block_ = static_cast<FilterBlock*>(GlobalLock(handle_));
        getRoutines(&block_->routines, kRoutineTableVersion);
        const FilterRoutineTable& r = block_->routines;
        block_->instance = r.VWALLOCPROC();
        const auto slash = path.rfind('/');
        const std::string directory = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
        r.VWLOCALUP(file_, directory.c_str(), block_->instance);
        WORD ids[256] = {};
        r.VWGETINFO(ids, static_cast<WORD>(FilterInfoType::FormatIds), block_->instance);
        block_->file = file_;
        block_->formatId = format.value_or(ids[0]);
        block_->fileOpen = 1;
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (r.VWSTREAMOPEN(file_, block_->formatId, name.c_str(), &block_->openInfo, block_->instance) < 0 ||
            !CHINIT(handle_)) {
            std::fprintf(stderr, "%s: %s is refused\n", program, path.c_str());
            return;
        }
        opened_ = true;
    }
    ~ChunkedFile() {
        if (opened_) {
            CHDEINIT(handle_);
            block_->routines.VWSTREAMCLOSE(file_, block_->instance);
            block_->routines.VWFREEPROC(block_->instance);
        }
        if (handle_) {
            GlobalUnlock(handle_);
            GlobalFree(handle_);
        }
        if (file_) _lclose(file_);
    }
    ChunkedFile(const ChunkedFile&) = delete;
    ChunkedFile& operator=(const ChunkedFile&) = delete;

    bool opened() const { return opened_; }
    HGLOBAL handle() const { return handle_; }
    WORD formatId() const { return block_->formatId; }

    // The read-ahead steps it took to the end, or nothing after reporting a throw.
    std::optional<long> readToEnd() const {
        long steps = 0;
        try {
            WORD section = 0, first = 0;
            while (CHREADAHEAD(handle_, &section, &first)) ++steps;
        } catch (const CatchThrow& t) {
            std::fprintf(stderr, "%s: reading threw %d\n", program_, t.code());
            return std::nullopt;
        }
        return steps;
    }

private:
    const char* program_;
    HFILE file_{};
    HGLOBAL handle_{};
    FilterBlock* block_ = nullptr;
    bool opened_ = false;
};

}  // namespace vistrel::bench
