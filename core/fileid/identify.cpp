// Identification of an open file.
#include "core/fileid/identify.h"

#include <memory>

#include "core/fileid/rule_language.h"
#include "platform/kernel/file.h"

namespace vistrel::fileid {

FormatId identify(HFILE file, const Extension& extension) {
    // Each identification has a read block of its own, so that identifications never share state.
    auto probe = std::make_unique<Probe>(file, extension);
    FormatId id = FormatId::Unknown;
    for (const Rule& rule : signatureRules()) {
        if (const auto answer = evaluate(rule, *probe)) {
            id = *answer;
            break;
        }
    }
    IORawSeek(file, 0, SEEK_FROM_START);
    return id;
}

}  // namespace vistrel::fileid
