// A module that carries the reader layer as a filter does, so that a test sees it find KX3IOX beside itself.
#include <cstring>

#include "filters/common/storage/storage_reader.h"
#include "filters/frame/filter.h"

using namespace vistrel;

// Opens the stream of the file in the directory and copies its first bytes; the open result.
extern "C" VISTREL_EXPORT int probeOpen(const char* directory, const char* fileName, const char* stream, char* first,
                                        int count) {
    frame::FilterBase filter;
    filter.directory = directory;
    filter.fileName = fileName;
    compound::StorageDocument document;
    const OpenResult result = document.open(filter, stream);
    if (result == OpenResult::Ok) document.reader().readSome({reinterpret_cast<BYTE*>(first), std::size_t(count)});
    return static_cast<int>(result);
}
