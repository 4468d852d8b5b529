// GIVEROWINFORMATION, the export through which a WordPerfect filter sends the format of the table row it has
// just read: (WORD last row, instance) -> the number of cells. The filter class supplies giveRowInformation.
#pragma once

#include "filters/frame/exports.h"

#define VISTREL_ROW_INFORMATION_EXPORT(F)                                                                           \
    extern "C" VISTREL_EXPORT vistrel::WORD GIVEROWINFORMATION(vistrel::WORD last, vistrel::VwInstance* instance) { \
        return vistrel::frame::Routines<F>::self(instance).giveRowInformation(last != 0);                           \
    }
