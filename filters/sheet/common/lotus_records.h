// The head of a record of the Lotus family's worksheet files (Lotus 1-2-3, Symphony, Quattro, Works): a
// little-endian type and length before a body that the filters read in place. Their records end at a type of
// 0xFFFF, and a head read at the end of the data is that end, since bytes past the end read as 0xFF.
#pragma once

#include "platform/kernel/types.h"

namespace vistrel::lotus {

inline constexpr WORD kEndOfRecords = 0xFFFF;
inline constexpr long kRecordHeadSize = 4;

struct RecordHead {
    long start = 0;  // of the head
    WORD type = kEndOfRecords;
    WORD length = 0;
    long bodyEnd() const { return start + kRecordHeadSize + length; }
};

// The head at the reader's position; the reader then stands at the body. Source: frame::Input or
// compound::IoReader.
template <class Source>
RecordHead readRecordHead(Source& in) {
    RecordHead h;
    h.start = static_cast<long>(in.tell());
    h.type = in.u16leOrFF();
    h.length = in.u16leOrFF();
    return h;
}

}  // namespace vistrel::lotus
