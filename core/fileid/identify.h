// Identification of an open file: the signature rules in order, the first answer decides.
#pragma once

#include "core/fileid/probe.h"
#include "vistrel/formats.h"

namespace vistrel::fileid {

// The file's format id; Unknown when no rule answers. The file is left at offset 0.
FormatId identify(HFILE file, const Extension& extension);

}  // namespace vistrel::fileid
