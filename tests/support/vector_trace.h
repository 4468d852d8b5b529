// Vector records as the trace shows them: the record's name and its values, so that a test or the resume check
// sees a wrong colour, point or font rather than a record of the right size.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace vistrel::test {

// The record's name, such as "pen" or "beginpoly"; "v<id>" for an id that names no record.
std::string vectorRecordName(WORD id);

// The record's values after its name, such as "pen 0 w=20 #00ff0000"; values that the size does not hold are
// left out and the missing bytes named.
std::string describeVectorRecord(WORD id, WORD size, const void* data);

// The section's header, such as "vector 0,0,1000,750 @1000x1000 flags=4 bg=#00ffffff".
std::string describeVectorHeader(const void* header);

}  // namespace vistrel::test
