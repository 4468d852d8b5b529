// The module's routine table.
#include "filters/frame/exports.h"
#include "filters/wordproc/amipro/amipro.h"

VISTREL_FILTER(vistrel::amipro::AmiProFilter)
