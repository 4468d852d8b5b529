// Bounded views of bytes held in memory in a stated byte order, and the source that the Word filters read their
// tables, pages and text from: the file itself or, for later versions, a stream of a compound file.
#pragma once

#include <span>
#include <vector>

#include "filters/frame/input.h"
#include "filters/frame/record.h"
#include "platform/kernel/types.h"

namespace vistrel::word {

using frame::ByteOrder;

// Random access to the bytes of a document: the viewed file, or a stream inside it.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills what it can of out from offset on; the count read.
    virtual std::size_t readAt(long offset, std::span<BYTE> out) = 0;
    // The number of bytes, or 0 when unknown.
    virtual long size() = 0;

    // Exactly count bytes from offset; damage when the source holds fewer or could never hold so many.
    std::vector<BYTE> bytesAt(long offset, std::size_t count);
};

// The viewed file, read raw so that the filter's buffered position stays where it is.
class FileSource : public ByteSource {
public:
    explicit FileSource(frame::Input& in) : in_(in) {}
    std::size_t readAt(long offset, std::span<BYTE> out) override { return in_.readAt(offset, out); }
    long size() override { return in_.size(); }

private:
    frame::Input& in_;
};

// A read outside a view is damage: a refusal during open, a bail-out while reading.
class ByteView {
public:
    ByteView() = default;
    ByteView(std::span<const BYTE> bytes, ByteOrder order) : bytes_(bytes), order_(order) {}

    std::size_t size() const { return bytes_.size(); }
    bool holds(std::size_t at, std::size_t count) const { return at <= size() && count <= size() - at; }
    ByteOrder order() const { return order_; }
    std::span<const BYTE> bytes() const { return bytes_; }

    BYTE u8(std::size_t at) const;
    WORD u16(std::size_t at) const;
    DWORD u32(std::size_t at) const;
    SHORT s16(std::size_t at) const { return static_cast<SHORT>(u16(at)); }
    // The count bytes from at; damage when they run past the end.
    ByteView sub(std::size_t at, std::size_t count) const;
    // From at to the end, or nothing when at lies beyond it.
    ByteView from(std::size_t at) const;

private:
    std::span<const BYTE> bytes_;
    ByteOrder order_ = ByteOrder::Little;
};

// Reads a view from the front; a read past its end yields nothing and marks the reader as run out, so that an
// interpreter of property lists can stop at a cut operand instead of reading on into neighbouring bytes.
class ByteReader {
public:
    explicit ByteReader(ByteView view) : view_(view) {}

    std::size_t left() const { return view_.size() - at_; }
    std::size_t offset() const { return at_; }
    bool ranOut() const { return ranOut_; }
    bool atEnd() const { return at_ >= view_.size(); }

    BYTE u8();
    WORD u16();
    SHORT s16() { return static_cast<SHORT>(u16()); }
    DWORD u32();
    void skip(std::size_t count);
    // The next count bytes as a view of their own (fewer when the reader runs out).
    ByteView take(std::size_t count);

private:
    bool need(std::size_t count);

    ByteView view_;
    std::size_t at_ = 0;
    bool ranOut_ = false;
};

}  // namespace vistrel::word
