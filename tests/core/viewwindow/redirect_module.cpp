// A module that takes the view window's place: it answers the redirect question non-zero for the view class
// at interface level 70, and counts how often it was asked.
#include <cstring>

#include "platform/kernel/types.h"

namespace {
int asked = 0;
}  // namespace

extern "C" VISTREL_EXPORT vistrel::WORD TevViewerRedirect(vistrel::WORD level, const char* viewClass) {
    ++asked;
    return level == 70 && viewClass && std::strcmp(viewClass, "TEVVIEWER70") == 0 ? 1 : 0;
}

extern "C" VISTREL_EXPORT int RedirectAsked() {
    return asked;
}
