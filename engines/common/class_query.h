// The class call 1334, which asks what an engine is before any view is made: each engine gives its answers as
// one small table, and one routine answers every query from it.
#pragma once

#include <cstddef>

#include "contracts/engine.h"

namespace vistrel {

struct EngineClassAnswers {
    std::size_t instanceSize;  // of the engine's instance block; 0 when it cannot make one
    SectionType sectionType;
    DWORD flagsA;             // EngineFlagsA
    DWORD flagsB;             // EngineFlagsB
    const char* displayName;  // at most 15 characters: also the name of the engine's option block
    ViewKind kind = ViewKind::Filtered;
};

// The answer to the query; the display name goes to the 16 bytes at lParam, when lParam is given.
LRESULT answerClassQuery(const EngineClassAnswers& answers, WPARAM query, LPARAM lParam);

}  // namespace vistrel
