// The display names of format ids.
#pragma once

#include "vistrel/fileid.h"
#include "vistrel/formats.h"

namespace vistrel::fileid {

// The id's display name, or null for an id that has none.
const char* formatName(FormatId id);

// The walk through the name list: the first record, then each next one, ending with the record of id 0.
void firstName(VistrelFormatEnum* state, VistrelFormatName* record);
void nextName(VistrelFormatEnum* state, VistrelFormatName* record);

}  // namespace vistrel::fileid
