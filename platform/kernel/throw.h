// Catch and Throw: one C++ exception that carries the code to the outermost frame that catches it.
#pragma once

#include "platform/kernel/types.h"

namespace vistrel {

// Codes that travel with a throw.
enum class ThrowCode : int {
    LayoutMemory = 0,  // the document engine ran out of layout memory
    OutOfMemory = 1,
    CorruptFile = 2,
    TempFileFailed = 3,  // a temporary store cannot be written
    FileChanged = 4,     // the viewed file changed or vanished while asleep
    TextReaderBail = 666,
};

// Thrown by Throw; everything on its way cleans up in destructors. It never reaches a host.
class VISTREL_EXPORT CatchThrow {
public:
    explicit CatchThrow(int code) : code_(code) {}
    virtual ~CatchThrow();
    int code() const { return code_; }

private:
    int code_;
};

[[noreturn]] VISTREL_EXPORT void Throw(int code);
[[noreturn]] inline void Throw(ThrowCode code) {
    Throw(static_cast<int>(code));
}

}  // namespace vistrel
