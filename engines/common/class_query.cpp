// One answer for each query of the class call 1334.
#include "engines/common/class_query.h"

#include <cstring>

namespace vistrel {

// Answers from the table and keeps no state. Unknown queries get 0, which is also the answer to
// DisplayName, with or without a buffer.
LRESULT answerClassQuery(const EngineClassAnswers& answers, WPARAM query, LPARAM lParam) {
    switch (static_cast<EngineQuery>(query)) {
        case EngineQuery::LevelA:
            return kEngineLevelA;
        case EngineQuery::LevelB:
            return kEngineLevelB;
        case EngineQuery::InstanceSize:
            return static_cast<LRESULT>(answers.instanceSize);
        case EngineQuery::Kind:
            return static_cast<LRESULT>(answers.kind);
        case EngineQuery::SectionType:
            return static_cast<LRESULT>(answers.sectionType);
        case EngineQuery::FlagsA:
            return answers.flagsA;
        case EngineQuery::FlagsB:
            return answers.flagsB;
        case EngineQuery::DisplayName:
            // Writes 15 bytes, filling up a shorter name with zeros; the sixteenth byte of the
            // caller's buffer is not touched.
            if (lParam) std::strncpy(reinterpret_cast<char*>(lParam), answers.displayName, kEngineNameBytes - 1);
            return 0;
        default:
            return 0;
    }
}

}  // namespace vistrel
