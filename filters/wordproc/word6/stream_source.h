// The document stream of a compound file (or the plain file) as a source of bytes by position, for the tables,
// pages and text that the Word filters read in blocks.
#pragma once

#include "filters/common/storage/storage_reader.h"
#include "filters/wordproc/word/common/byte_view.h"

namespace vistrel::word6 {

class StreamSource : public word::ByteSource {
public:
    void attach(IOObject* object) {
        object_ = object;
        size_.reset();
    }

    // Fills what the stream holds of out from offset on, and leaves the stream where it stood.
    std::size_t readAt(long offset, std::span<BYTE> out) override {
        if (!object_ || offset < 0 || offset > 0x7FFFFFFF) return 0;
        const std::optional<DWORD> was = compound::tellObject(object_);
        DWORD got = 0;
        if (compound::seekObject(object_, static_cast<LONG>(offset)) != 0 ||
            compound::readObject(object_, out, got) != 0)
            got = 0;
        if (was) compound::seekObject(object_, static_cast<LONG>(*was));
        return std::min<std::size_t>(got, out.size());
    }

    long size() override {
        if (!size_) {
            const std::optional<DWORD> was = compound::tellObject(object_);
            size_ = 0;
            if (compound::seekObject(object_, 0, IOSEEK_END) == 0) size_ = compound::tellObject(object_).value_or(0);
            if (was) compound::seekObject(object_, static_cast<LONG>(*was));
        }
        return static_cast<long>(*size_);
    }

    IOObject* object() const { return object_; }

private:
    IOObject* object_ = nullptr;
    std::optional<DWORD> size_;
};

}  // namespace vistrel::word6
