// Extraction of one entry: find it by its number in the listing, read its local header, and decode its data
// into the caller's file window by window, reporting progress. Every entry is checked whole before it counts
// as written: its size and CRC-32 against the local header's, and a deflate stream must reach its final block.
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "filters/archive/zip/decoders/crc32.h"
#include "filters/archive/zip/decoders/decoders.h"
#include "filters/archive/zip/zip_filter.h"
#include "platform/kernel/memory.h"

namespace vistrel::zip {
namespace {

constexpr WORD kNoOutput = 0xFFFF;

// An entry's compressed bytes, read from the file without moving the listing's position.
class EntryData : public ByteSource {
public:
    EntryData(frame::Input& in, long offset, std::uint64_t size) : in_(in), offset_(offset), left_(size) {}
    std::size_t read(std::span<BYTE> out) override {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left_));
        if (n == 0) return 0;
        const std::size_t got = in_.readAt(offset_, out.first(n));
        offset_ += static_cast<long>(got);
        left_ = got < n ? 0 : left_ - got;
        return got;
    }

private:
    frame::Input& in_;
    long offset_;
    std::uint64_t left_;
};

// Writes each window to the caller's file, sums its CRC-32 and reports progress after each full window.
class FileOutput : public OutputSink {
public:
    FileOutput(HFILE file, std::size_t window, std::uint64_t size, ArchiveProgress progress, DWORD_PTR caller)
        : file_(file), window_(window), size_(size), progress_(progress), caller_(caller) {}

    bool write(std::span<const BYTE> bytes) override {
        std::size_t written = 0;
        if (IOWrite(file_, bytes.data(), bytes.size(), &written) != 0 || written != bytes.size()) {
            failed_ = true;
            return false;
        }
        crc_.add(bytes);
        total_ += bytes.size();
        if (bytes.size() == window_ && report(percent())) cancelled_ = true;
        return !cancelled_;
    }
    // The last report, once everything is written.
    void done() {
        if (!cancelled_) report(100);
    }

    bool failed() const { return failed_; }
    bool cancelled() const { return cancelled_; }
    DWORD crc() const { return crc_.value(); }
    std::uint64_t total() const { return total_; }

private:
    // Of the declared size; an entry of size 0 reports only its 100 at the end.
    DWORD percent() const {
        return size_ == 0 ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(total_ * 100 / size_, 100));
    }
    bool report(DWORD percent) { return progress_ && progress_(caller_, percent) != 0; }

    HFILE file_;
    std::size_t window_;
    std::uint64_t size_;
    ArchiveProgress progress_;
    DWORD_PTR caller_;
    Crc32 crc_;
    std::uint64_t total_ = 0;
    bool failed_ = false, cancelled_ = false;
};

// The offsets of the listed central headers, in the listing's order, as far as the directory holds them whole:
// walked once, so that saving every entry reads the directory once.
std::vector<long> listedHeaders(frame::Input& in, long offset) {
    std::vector<long> offsets;
    while (offsets.size() <= 0xFFFF) {
        std::array<BYTE, kCentralHeaderSize> b{};
        if (in.readAt(offset, b) != b.size() || signatureOf(b) != static_cast<DWORD>(Signature::Central)) break;
        const CentralHeader h = decodeCentral(b);
        std::array<BYTE, kKeptText> name{};
        const std::size_t kept = std::min<std::size_t>(h.nameLength, kKeptText);
        if (in.readAt(offset + static_cast<long>(kCentralHeaderSize), std::span(name).first(kept)) != kept) break;
        if (listed(std::span(name).first(kept))) offsets.push_back(offset);
        offset += static_cast<long>(kCentralHeaderSize) + h.trailerLength();
    }
    return offsets;
}

// The central header of the entry with this number among the listed ones.
std::optional<CentralHeader> entryHeader(frame::Input& in, const std::vector<long>& listed, WORD number) {
    std::array<BYTE, kCentralHeaderSize> b{};
    if (number >= listed.size() || in.readAt(listed[number], b) != b.size()) return {};
    return decodeCentral(b);
}

bool methodRead(WORD method) {
    return method <= static_cast<WORD>(Method::Deflated) && method != static_cast<WORD>(Method::Tokenized);
}

DecodeStatus copyStored(BitReader& in, OutputWindow& out) {
    for (;;) {
        const DWORD b = in.bits(8);
        if (in.overrun()) return DecodeStatus::Done;
        out.put(static_cast<BYTE>(b));
        if (out.stopped()) return DecodeStatus::Stopped;
    }
}

DecodeStatus decode(const LocalHeader& h, BitReader& in, OutputWindow& out) {
    switch (static_cast<Method>(h.method)) {
        case Method::Stored:
            return copyStored(in, out);
        case Method::Shrunk:
            return unshrink(in, out);
        case Method::Imploded:
            return explode(in, out, h.flags, h.size);
        case Method::Deflated:
            return inflate(in, out);
        default:
            return unreduce(in, out, static_cast<unsigned>(h.method) - 1, h.size);
    }
}

}  // namespace

SHORT ZipFilter::doSpecial(DWORD_PTR request, DWORD_PTR progress, DWORD_PTR caller, DWORD_PTR result, DWORD_PTR) {
    auto* answer = reinterpret_cast<WORD*>(result);
    if (answer) *answer = 0;
    GlobalLockGuard<ZipExtractRequest> block(HGLOBAL{static_cast<WORD>(request & 0xFFFF)});
    if (!block) out.bailOut(0);
    ArchiveExtractResult r = ArchiveExtractResult::DataError;
    try {
        r = extract(*block, reinterpret_cast<ArchiveProgress>(progress), caller);
    } catch (const std::bad_alloc&) {
        out.bailOut(0);
    } catch (const frame::InputFailed&) {
    } catch (const frame::InputExhausted&) {
    }
    if (answer) *answer = static_cast<WORD>(r);
    return 0;
}

ArchiveExtractResult ZipFilter::extract(const ZipExtractRequest& request, ArchiveProgress progress, DWORD_PTR caller) {
    if (!listedCentral_) listedCentral_ = listedHeaders(in, firstCentral_);
    const std::optional<CentralHeader> entry = entryHeader(in, *listedCentral_, request.entry);
    if (!entry) return ArchiveExtractResult::DataError;
    std::array<BYTE, kLocalHeaderSize> b{};
    const long offset = entry->localOffset;
    if (in.readAt(offset, b) != b.size()) return ArchiveExtractResult::DataError;
    const LocalHeader local = decodeLocal(b);
    if (local.signature != static_cast<DWORD>(Signature::Local) || (local.flags & kEncrypted) != 0 ||
        !methodRead(local.method))
        return ArchiveExtractResult::DataError;
    if (!request.output || request.output.value() == kNoOutput) return ArchiveExtractResult::Ok;

    const long dataStart = offset + static_cast<long>(kLocalHeaderSize) + local.nameLength + local.extraLength;
    const std::size_t windowSize = local.method == static_cast<WORD>(Method::Deflated) ? kDeflateWindow : kWindow;
    EntryData data(in, dataStart, local.compressedSize);
    const auto bits = std::make_unique<BitReader>(data);
    FileOutput target(request.output, windowSize, local.size, progress, caller);
    OutputWindow window(windowSize, target, local.size);
    const DecodeStatus status = decode(local, *bits, window);
    window.finish();
    if (target.cancelled()) return ArchiveExtractResult::Ok;
    if (target.failed()) return ArchiveExtractResult::WriteFailed;
    target.done();
    const bool whole = status == DecodeStatus::Done && !window.overflowed() && target.total() == local.size &&
                       target.crc() == local.crc;
    return whole ? ArchiveExtractResult::Ok : ArchiveExtractResult::DataError;
}

}  // namespace vistrel::zip
