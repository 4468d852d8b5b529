// The saves of the display engines: a file written beside its target and moved over it only once it is whole,
// so that a save that fails (a full disk, a missing directory, a cancel, a throw) leaves an existing file as it
// was and no partial file beside it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/kernel/types.h"

namespace vistrel {

// A target written as a stream: the bytes go into a new file beside the target, which replaces the target at
// commit(). Dropped without commit(), the partial file is removed and the target is untouched.
class FileBeside {
public:
    // permissions: of the new file, less the umask.
    explicit FileBeside(std::string target, unsigned permissions = 0666);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    // The open partial file, or none when it could not be made.
    HFILE file() const { return file_; }
    explicit operator bool() const { return static_cast<bool>(file_); }
    // Closes the partial file and moves it over the target; true when the target now holds it.
    bool commit();

private:
    void discard();

    std::string target_;
    std::string part_;
    HFILE file_{};
};

// True when the whole of contents now stands at path; otherwise the path is as it was and no partial file is
// left beside it.
bool writeFileSafely(const std::string& path, std::string_view contents);

// Takes what to write as it is made, so that a large save need not be held whole. The writer hands each piece
// to the sink; the sink answers false once a write failed, and the writer answers false when it could not make
// its text. Either leaves the path as it was.
using FileSink = std::function<bool(std::string_view)>;
bool writeFileSafely(const std::string& path, const std::function<bool(const FileSink&)>& writer);

// A new, empty file for viewing something outside the program: made exclusively in the temporary directory,
// readable by its owner alone, named from the prefix and ending in the extension (".doc", or empty). Empty
// when it cannot be made.
std::string createViewFile(const std::string& prefix, const std::string& extension);

}  // namespace vistrel
