// The prefix that starts every WordPerfect 5 and 6 file: where the document's text begins, and whether the
// document is encrypted. The index blocks follow it.
#pragma once

#include "filters/frame/filter.h"

namespace vistrel::wordperfect {

inline constexpr long kPrefixSize = 16;  // the first index block follows

// Reads the prefix and puts `textStart` at the document's first byte: Ok, or Protected for an encrypted file.
inline OpenResult readPrefix(frame::Input& in, long& textStart) {
    constexpr long kTextStartOffset = 4, kEncryptionOffset = 12;
    in.seek(kTextStartOffset);
    textStart = static_cast<long>(in.u32le());
    in.seek(kEncryptionOffset);
    return in.u16le() != 0 ? OpenResult::Protected : OpenResult::Ok;
}

}  // namespace vistrel::wordperfect
