// Catch and Throw.
#include "platform/kernel/throw.h"

namespace vistrel {

CatchThrow::~CatchThrow() = default;

void Throw(int code) {
    throw CatchThrow(code);
}

}  // namespace vistrel
