// The record of one open filter, which filter access makes and frees and which the view window, the chunker and
// the text reader share while the file is open.
#pragma once

#include "contracts/filter.h"
#include "platform/kernel/file.h"
#include "platform/kernel/types.h"

namespace vistrel {

// The chunker's state for one open file; only the chunker sees inside.
struct ChunkerState;

// Called by the chunker with the filter block's handle before and after it uses the filter.
using FilterWakeSleep = void (*)(HGLOBAL filterBlock);

// Lives in a zeroed global block from QXFAOPEN to QXFACLOSE.
struct FilterBlock {
    HFILE file;  // the viewed file; the wake routine writes a new handle here after a reopen
    WORD formatId;
    HINSTANCE module;
    FilterOpenInfo openInfo;
    FilterRoutineTable routines;
    VwInstance* instance;
    ChunkerState* chunker;  // made by CHINIT, freed by CHDEINIT
    void* bailout;          // the catch frame of whoever runs the filter; informational
    FilterWakeSleep wake;
    FilterWakeSleep sleep;
    OFSTRUCT reopen;
    WORD fileOpen;  // 1 while the handle in file is open
};

}  // namespace vistrel
