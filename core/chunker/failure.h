// How the chunker gives up: every failure inside a step is thrown through the utility module with its code.
#pragma once

#include "platform/kernel/throw.h"
#include "services/utility/utility.h"

namespace vistrel::chunker {

[[noreturn]] inline void fail(ThrowCode code) {
    UTTHROW(static_cast<int>(code));
}

}  // namespace vistrel::chunker
