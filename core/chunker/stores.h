// Record stores: arrays of fixed-size records (filter positions, section data, user blocks) kept in a memory
// window and spilled to a temporary-file store of the utility module when they outgrow it.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "services/utility/utility.h"

namespace vistrel::chunker {

class RecordStore {
public:
    // The window holds as many whole records as fit in maxWindow bytes; a record of maxWindow bytes or more is
    // kept in the file alone.
    RecordStore(const char* name, std::size_t recordSize, std::size_t maxWindow);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    std::size_t recordSize() const { return recordSize_; }
    DWORD count() const { return count_; }

    // Appends a record and answers its index; throws 3 when the file cannot take it.
    DWORD append(const void* record);
    // Overwrites record k, which may be at or past the end; throws 3 on failure.
    void put(DWORD k, const void* record);
    // Copies record k out; false when there is no such record. Throws 3 when the file cannot be read.
    bool get(DWORD k, void* out);

    // Whether the window spilled to a file; for tests.
    bool spilled() const { return file_ != 0; }

private:
    bool access(DWORD position, void* data, bool writing);
    bool moveWindow(DWORD position, bool writing);
    bool fileAccess(DWORD position, void* data, std::size_t n, bool writing);
    bool makeCurrent();

    std::string name_;
    std::size_t recordSize_;
    std::vector<BYTE> window_;
    DWORD windowStart_ = 0;
    DWORD end_ = 0;  // bytes stored
    DWORD count_ = 0;
    UtStore file_ = 0;
};

}  // namespace vistrel::chunker
