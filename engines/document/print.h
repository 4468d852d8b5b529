// Printing: the section, or the lines of the selection, laid out again on the printer in twips and drawn page
// by page into the bands the view window gives. The view window draws the header line and answers each page
// or band boundary.
#pragma once

#include "contracts/engine.h"
#include "engines/document/view.h"

namespace vistrel::doc {

// 0 when printed, 1 when the view window aborted the job.
LRESULT printDocument(View& view, PrintRecord* record);

}  // namespace vistrel::doc
