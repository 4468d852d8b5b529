// Records of the form type, length, body, with little-endian words, as the Excel worksheet formats store them:
// read one at a time from a byte source into a bounded view of the body. The Lotus family's filters read their
// bodies in place behind a lotus::RecordHead (lotus_records.h) instead.
//
//     RecordReader records(document.reader());   // compound::IoReader, frame::Input or any such source
//     while (records.next()) {
//         const auto body = records.body();
//         if (records.type() == kDimensions) lastRow = body.u16(2);
//     }
//
// The source stands behind the record after next(); seek() goes back to any record head, such as the one just
// read. A body that the end of the data cuts short is what the data holds, and reads as 0 beyond it.
#pragma once

#include <cstddef>
#include <vector>

#include "filters/frame/record.h"
#include "platform/kernel/types.h"

namespace vistrel::sheet {

using RecordBody = frame::Record<frame::ByteOrder::Little>;

inline constexpr std::size_t kRecordHeadSize = 4;

// Source: readSome(std::span<BYTE>) -> count, seek(position), tell() -> position.
template <class Source>
class RecordReader {
public:
    explicit RecordReader(Source& source) : source_(source) {}

    // Reads the record at the source's position; false at the end of the data (no whole head left).
    bool next() {
        head_ = static_cast<DWORD>(source_.tell());
        BYTE head[kRecordHeadSize];
        if (source_.readSome(head) != kRecordHeadSize) {
            type_ = length_ = 0;
            body_.clear();
            return false;
        }
        type_ = static_cast<WORD>(head[0] | (head[1] << 8));
        length_ = static_cast<WORD>(head[2] | (head[3] << 8));
        body_.resize(length_);
        body_.resize(source_.readSome(body_));
        return true;
    }

    WORD type() const { return type_; }
    // The length the head gives; body().size() is less when the data ends inside the record.
    WORD length() const { return length_; }
    bool cutShort() const { return body_.size() < length_; }
    RecordBody body() const { return RecordBody(body_); }
    // The position of the record's head, and of the record after it.
    DWORD position() const { return head_; }
    DWORD end() const { return head_ + kRecordHeadSize + length_; }

    // The next record read is the one whose head stands at position.
    void seek(DWORD position) { source_.seek(static_cast<LONG>(position)); }
    DWORD tell() const { return static_cast<DWORD>(source_.tell()); }

private:
    Source& source_;
    DWORD head_ = 0;
    WORD type_ = 0;
    WORD length_ = 0;
    std::vector<BYTE> body_;
};

}  // namespace vistrel::sheet
