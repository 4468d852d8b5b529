// A function's bytes as the WordPerfect formats store them: little-endian fields, each 0 beyond the function's
// end.
#pragma once

#include "filters/frame/record.h"

namespace vistrel::wordperfect {

using Record = frame::Record<frame::ByteOrder::Little>;

}  // namespace vistrel::wordperfect
