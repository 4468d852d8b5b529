// Code pages: ANSI is Windows-1252 and OEM is code page 437.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace vistrel {

// Converts OEM bytes to ANSI in place (the buffers may be the same). Characters that ANSI lacks become their
// nearest ASCII look-alike: box drawing to + - | and the rest to '?'.
VISTREL_EXPORT void OemToAnsiBuff(const char* oem, char* ansi, std::size_t count);
VISTREL_EXPORT void AnsiToOemBuff(const char* ansi, char* oem, std::size_t count);

}  // namespace vistrel
