// The save of the display engines: a file written beside its target and moved over it only once it is whole,
// so that a save that fails (a full disk, a missing directory) leaves an existing file as it was.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

// True when the whole of contents now stands at path; otherwise the path is as it was and no partial file is
// left beside it.
bool writeFileSafely(const std::string& path, std::string_view contents);

}  // namespace vistrel
