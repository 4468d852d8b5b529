// The save of the display engines: a file written beside its target and moved over it only once it is whole,
// so that a save that fails (a full disk, a missing directory) leaves an existing file as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vistrel {

// True when the whole of contents now stands at path; otherwise the path is as it was and no partial file is
// left beside it.
bool writeFileSafely(const std::string& path, std::string_view contents);

// Takes what to write as it is made, so that a large save need not be held whole. The writer hands each piece
// to the sink; the sink answers false once a write failed, and the writer answers false when it could not make
// its text. Either leaves the path as it was.
using FileSink = std::function<bool(std::string_view)>;
bool writeFileSafely(const std::string& path, const std::function<bool(const FileSink&)>& writer);

}  // namespace vistrel
