// Drawing a section into a caller's context or a new bitmap, for a picture that another document embeds.
#pragma once

#include "contracts/engine.h"

namespace vistrel::vec {

// The class call 1343: 1 when the picture was drawn (or its bitmap made).
LRESULT drawGraphic(EngineInstanceHeader& header, GraphicDrawRecord& record);

}  // namespace vistrel::vec
