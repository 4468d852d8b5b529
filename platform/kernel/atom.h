// Global atoms: strings by a small number, compared without case.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace vistrel {

// 0 when no atom can be made (empty name, or the table is full).
VISTREL_EXPORT ATOM GlobalAddAtom(const std::string& name);
VISTREL_EXPORT ATOM GlobalFindAtom(const std::string& name);
// Drops one reference; returns 0 when done.
VISTREL_EXPORT ATOM GlobalDeleteAtom(ATOM atom);
// The atom's name, empty when unknown.
VISTREL_EXPORT std::string GlobalGetAtomName(ATOM atom);

}  // namespace vistrel
