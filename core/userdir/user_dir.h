// The user directory: where a module keeps the store of its lists and options. The "userdir" key of the
// module's section of TEV.INI names it; the module's own directory is the default; and when the caller's test
// refuses both, the Windows directory serves, so that a user who cannot write beside the modules still can.
#pragma once

#include <functional>
#include <string>

namespace vistrel {

// Whether the module can keep its files in the directory (which ends in '/').
using DirectoryTest = std::function<bool(const std::string& directory)>;

// The chosen directory, ending in '/'. The Windows directory is made when it is missing.
std::string UserDirectory(const std::string& moduleDirectory, const std::string& section, const DirectoryTest& test);

// The test that a file can be made in the directory and removed again.
bool CanCreateFilesIn(const std::string& directory);

}  // namespace vistrel
