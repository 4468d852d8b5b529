// The reader layer of the filters that read compound files (Word 6, Works, Excel, WKS). Such a filter does not
// read the viewed file through the frame's Input: it opens the file a second time by its path through the IO
// system KX3IOX, loaded from the filter's own directory, and reads the document's main stream (or the file
// itself when it is not a compound file) through a small buffered reader.
//
//     compound::StorageDocument document;             // a member of the filter, outside the save data
//     OpenResult open(FormatId) {
//         if (auto refused = document.open(*this, "WordDocument"); refused != OpenResult::Ok) return refused;
//         compound::IoReader& stream = document.reader();
//         stream.seek(kFibOffset);
//         const WORD magic = stream.u16le();         // past the end: frame::InputExhausted, a refusal
//         ...
//     }
//     void close() { document.close(); }
//
// Everything closes in the right order when the document is closed or goes: the reader, the stream, the file,
// and then the IO system module.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "contracts/filter.h"
#include "contracts/io_object.h"
#include "filters/frame/input.h"
#include "platform/kernel/types.h"

namespace vistrel::frame {
class FilterBase;
}

namespace vistrel::compound {

// The IO system module, loaded by path for as long as this holder lives.
class IoSystem {
public:
    IoSystem() = default;
    ~IoSystem() { unload(); }
    IoSystem(const IoSystem&) = delete;
    IoSystem& operator=(const IoSystem&) = delete;

    // Loads KX3IOX.DLL from the directory of the module that carries this code (the filter). MissingCompanion
    // when it cannot be loaded, NoMemory when it has no open entry.
    OpenResult load();
    // The same from a directory ending in '/'.
    OpenResult loadFrom(const std::string& directory);
    void unload();
    bool loaded() const { return open_ != nullptr; }
    // IOOPEN; IOERR_CANTOPEN while nothing is loaded.
    LONG open(IOObject** out, DWORD specType, const void* spec, DWORD flags) const;

private:
    HINSTANCE module_;
    IOOpenRoutine open_ = nullptr;
};

// The routines of an object that the caller does not own (such as StorageDocument::main()), for filters that
// read blocks into buffers of their own: 0, or -1 when the object's routine failed.
LONG readObject(IOObject* object, std::span<BYTE> out, DWORD& countRead);
LONG seekObject(IOObject* object, LONG position, WORD origin = IOSEEK_START);
// The position, or none when the object's tell failed.
std::optional<DWORD> tellObject(IOObject* object);

// An open IO object, closed when the holder goes.
class IoObject {
public:
    IoObject() = default;
    explicit IoObject(IOObject* object) : object_(object) {}
    ~IoObject() { close(); }
    IoObject(IoObject&& other) noexcept : object_(other.release()) {}
    IoObject& operator=(IoObject&& other) noexcept;
    IoObject(const IoObject&) = delete;
    IoObject& operator=(const IoObject&) = delete;

    IOObject* get() const { return object_; }
    IOObject* release();
    explicit operator bool() const { return object_ != nullptr; }
    // Closes the object; its answer, or 0 when there was none.
    LONG close();

    // Whether the object is a storage (a compound file or a storage inside one).
    bool isStorage() const;
    // The stream or storage of the name inside this storage, matched without regard to case; empty when there is
    // none or this is no storage.
    IoObject openStream(std::string_view name) const;
    IoObject openStorage(std::string_view name) const;
    // The file that a document names, looked for by the name's last component beside this object's file, without
    // regard to case; empty when there is none.
    IoObject openLinked(std::string_view name) const;

    LONG read(std::span<BYTE> out, DWORD& countRead) const { return readObject(object_, out, countRead); }
    LONG seek(LONG position, WORD origin = IOSEEK_START) const { return seekObject(object_, position, origin); }
    std::optional<DWORD> tell() const { return tellObject(object_); }
    // The size, found by a seek to the end; the position is kept.
    std::optional<DWORD> size() const;

private:
    IoObject openChild(DWORD specType, std::string_view name) const;
    IOObject* object_ = nullptr;
};

// An 8 KB buffered reader over an object it does not own. Between refills the object stands just behind the
// buffer. Every fixed-width read names its width and byte order; one that runs past the end throws
// frame::InputExhausted, which the frame turns into a refusal or a bail-out, unless it is one of the padded reads.
class IoReader : public frame::PaddedReads<IoReader> {
public:
    static constexpr std::size_t kBufferSize = 8192;

    IoReader() = default;
    explicit IoReader(IOObject* object) : object_(object) {}
    IoReader(const IoReader&) = delete;
    IoReader& operator=(const IoReader&) = delete;

    IOObject* object() const { return object_; }
    // Reads another object (or none) from its start, with the buffer empty.
    void attach(IOObject* object) {
        object_ = object;
        empty(0);
    }

    // The next byte (0-255), or -1 at the end of the data or when a read fails; every such call asks the object
    // again.
    int get() {
        if (unread_ > 0) {
            --unread_;
            return *cursor_++;
        }
        return fill();
    }
    std::optional<BYTE> next() {
        const int b = get();
        if (b < 0) return std::nullopt;
        return static_cast<BYTE>(b);
    }
    int peek();
    // Steps back over the byte read last.
    void unget();

    BYTE u8();
    WORD u16le();
    WORD u16be();
    DWORD u32le();
    DWORD u32be();
    SHORT s16le() { return static_cast<SHORT>(u16le()); }
    SHORT s16be() { return static_cast<SHORT>(u16be()); }
    LONG s32le() { return static_cast<LONG>(u32le()); }
    LONG s32be() { return static_cast<LONG>(u32be()); }
    // Fills the whole span or throws frame::InputExhausted.
    void read(std::span<BYTE> out);
    // Fills what the data still holds; returns the count.
    std::size_t readSome(std::span<BYTE> out);

    // Moves to the offset from the start, the current position (signed) or the end (IOSEEK_END with offset 0 is
    // the end). A seek inside the buffer reads nothing again. False when the object refused the seek: the
    // buffer is then empty and the next byte is read wherever the object stands.
    bool seek(LONG offset, WORD origin = IOSEEK_START);
    void skip(LONG count) { seek(count, IOSEEK_CURRENT); }
    DWORD tell() const { return static_cast<DWORD>(base_ + filled_ - unread_); }
    bool atEnd() { return peek() < 0; }

private:
    int fill();
    void empty(std::uint64_t at);

    IOObject* object_ = nullptr;
    std::uint64_t base_ = 0;  // position of buffer_[0] in the object
    std::size_t filled_ = 0;  // bytes the last refill brought
    std::size_t unread_ = 0;
    const BYTE* cursor_ = buffer_;
    BYTE buffer_[kBufferSize] = {};
};

// The viewed file, opened a second time through the IO system: the main stream of a compound file, or the file
// itself.
class StorageDocument {
public:
    StorageDocument() = default;
    ~StorageDocument() { close(); }
    StorageDocument(const StorageDocument&) = delete;
    StorageDocument& operator=(const StorageDocument&) = delete;

    // Opens the filter's viewed file (its directory and file name) and the named stream. MissingCompanion when
    // the IO system, the file or the stream cannot be opened; NoMemory when the IO system has no open entry.
    OpenResult open(const frame::FilterBase& filter, std::string_view streamName);
    // The same for a path, with the IO system from a directory of modules (for callers outside a filter).
    OpenResult openPath(const std::string& path, std::string_view streamName, const std::string& moduleDirectory);
    // Closes everything; the file object's close answer, or 0.
    LONG close();

    bool isOpen() const { return static_cast<bool>(file_); }
    // True when the file is a compound file and the reader reads its stream.
    bool isCompound() const { return static_cast<bool>(stream_); }
    IoReader& reader() { return reader_; }
    // The compound file's root storage (or the plain file), from which pictures open their storages.
    const IoObject& file() const { return file_; }
    // The object the reader reads: the stream, or the plain file.
    IOObject* main() const { return stream_ ? stream_.get() : file_.get(); }

private:
    OpenResult openWith(const std::string& path, std::string_view streamName);

    IoSystem system_;
    IoObject file_;
    IoObject stream_;
    IoReader reader_;
};

// The path by which to open the viewed file again: the name as it stands when it has a directory part, else the
// directory the frame kept followed by the name.
std::string documentPath(const std::string& directory, const std::string& fileName);

}  // namespace vistrel::compound
