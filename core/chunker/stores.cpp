// Record stores. Record k lies at byte k * size. A read or write inside the window only copies; otherwise the
// window is written back and moved. Only one temporary file of all open files is active at a time, so a store
// makes its own file current before it touches it.
#include "core/chunker/stores.h"

#include <algorithm>
#include <cstring>

#include "core/chunker/failure.h"

namespace vistrel::chunker {
namespace {

UtStore activeFile = 0;

}  // namespace

RecordStore::RecordStore(const char* name, std::size_t recordSize, std::size_t maxWindow)
    : name_(name), recordSize_(recordSize) {
    if (recordSize_ > 0 && recordSize_ < maxWindow) window_.resize(maxWindow - maxWindow % recordSize_);
}

RecordStore::~RecordStore() {
    if (!file_) return;
    if (activeFile == file_) activeFile = 0;
    UTSTOREDELETE(file_);
}

bool RecordStore::makeCurrent() {
    if (!file_) {
        file_ = UTSTORECREATE(name_.c_str());
        if (!file_) return false;
    }
    if (activeFile != file_) {
        if (activeFile) UTSTORESUSPEND(activeFile);
        UTSTOREACTIVATE(file_);
        activeFile = file_;
    }
    return true;
}

bool RecordStore::fileAccess(DWORD position, void* data, std::size_t n, bool writing) {
    if (n == 0) return true;
    if (!makeCurrent() || UTSTORESEEK(file_, position) != position) return false;
    auto* bytes = static_cast<BYTE*>(data);
    while (n > 0) {
        const WORD piece = static_cast<WORD>(std::min<std::size_t>(n, 0x8000));
        const WORD done = writing ? UTSTOREWRITE(file_, bytes, piece) : UTSTOREREAD(file_, bytes, piece);
        if (done != piece) return false;
        bytes += piece;
        n -= piece;
    }
    return true;
}

bool RecordStore::moveWindow(DWORD position, bool writing) {
    const DWORD held = std::min<DWORD>(static_cast<DWORD>(window_.size()), end_ - std::min(end_, windowStart_));
    if (!fileAccess(windowStart_, window_.data(), held, true)) return false;
    if (position >= end_) {
        windowStart_ = position;
        return true;
    }
    const DWORD size = static_cast<DWORD>(window_.size());
    DWORD start = position;
    if (!writing && end_ > size) start = std::min(position, end_ - size);
    if (!writing && end_ <= size) start = 0;
    windowStart_ = start;
    const DWORD wanted = std::min(size, end_ - start);
    return fileAccess(start, window_.data(), wanted, false);
}

bool RecordStore::access(DWORD position, void* data, bool writing) {
    const std::size_t n = recordSize_;
    if (window_.empty()) {
        if (!fileAccess(position, data, n, writing)) return false;
    } else {
        const bool inside = position >= windowStart_ && position - windowStart_ + n <= window_.size();
        if (!inside && !moveWindow(position, writing)) return false;
        BYTE* at = window_.data() + (position - windowStart_);
        if (writing) {
            std::memcpy(at, data, n);
        } else {
            std::memcpy(data, at, n);
        }
    }
    if (writing) end_ = std::max<DWORD>(end_, position + static_cast<DWORD>(n));
    return true;
}

DWORD RecordStore::append(const void* record) {
    put(count_, record);
    return count_ - 1;
}

void RecordStore::put(DWORD k, const void* record) {
    const std::uint64_t position = std::uint64_t{k} * recordSize_;
    if (position + recordSize_ > 0x7FFFFFFF || !access(static_cast<DWORD>(position), const_cast<void*>(record), true))
        fail(ThrowCode::TempFileFailed);
    count_ = std::max(count_, k + 1);
}

bool RecordStore::get(DWORD k, void* out) {
    if (k >= count_) return false;
    if (!access(static_cast<DWORD>(std::uint64_t{k} * recordSize_), out, false)) fail(ThrowCode::TempFileFailed);
    return true;
}

}  // namespace vistrel::chunker
