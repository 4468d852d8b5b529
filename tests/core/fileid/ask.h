// Runs one recogniser on a fixture file, as a rule would hand it over.
#pragma once

#include <memory>

#include "core/fileid/recognisers.h"
#include "core/fileid/rule_language.h"
#include "platform/kernel/file.h"
#include "tests/support/bytes.h"

namespace vistrel::test {

// Writes the bytes to a temporary file, opens it and consults the recogniser through a Probe that
// starts at offset from and carries the extension of the temporary path. An open that fails yields
// nullopt, the same answer as a recogniser that declines.
inline std::optional<FormatId> ask(fileid::Recogniser recogniser, const Bytes& bytes, long from = 0) {
    const TempFile file(bytes);
    const HFILE handle = IOOpen(file.path(), OF_READ);
    if (!handle) return std::nullopt;
    auto probe = std::make_unique<fileid::Probe>(handle, fileid::Extension::of(file.path().c_str()));
    probe->seek(from);
    const auto answer = fileid::consult(recogniser, *probe);
    IOClose(handle);
    return answer;
}

inline Bytes bytesOf(std::initializer_list<unsigned> values) {
    ByteBuilder b;
    for (const unsigned v : values) b.u8(v);
    return b.bytes();
}

}  // namespace vistrel::test
