// The listing: open finds the central directory by walking the local headers, and each read step reports
// central headers from the saved position on.
//
// An archive is taken only as this reader's archiver laid it out: the first local header at offset 0 (after a
// spanning marker, for a spanned archive), or at 12784 or 15512 behind a self-extracting stub; each local
// header's sizes leading straight to the next one; the central directory right behind the last. So archives
// whose sizes follow the data (data descriptors), ZIP64 archives, empty ones and those with any other prefix
// are refused. The CRC-32 is shown as stored, not checked.
#include "filters/archive/zip/zip_filter.h"

#include <array>

#include "filters/frame/exports.h"

namespace vistrel::zip {
namespace {

using frame::Flow;

constexpr long kStubOffsets[] = {12784, 15512};  // the two self-extracting stubs
constexpr const char* kSectionName = "Archive Section";

const char* methodName(WORD method) {
    switch (method) {
        case 0:
            return "Stored (no compression)";
        case 1:
            return "Shrunk";
        case 2:
        case 3:
        case 4:
        case 5:
            return "Reduced";
        case 6:
            return "Imploded";
        case 7:
            return "Tokenized";
        case 8:
            return "Deflated";
        default:
            return "Unknown";
    }
}

constexpr const char* kHostNames[] = {"MS-DOS and OS/2", "Amiga",     "VMS",       "Unix/Xenix/Posix", "VM/CMS",
                                      "Atari ST",        "OS/2 HPFS", "Macintosh", "Z-System",         "CP/M"};

const char* hostName(BYTE host) {
    return host < std::size(kHostNames) ? kHostNames[host] : "Cannot determine source OS";
}

// "T" or "F" for: the entry cannot be extracted, its method is unknown, its method is not supported, it is
// encrypted.
std::string statusText(const CentralHeader& h) {
    const bool unknown = h.method > static_cast<WORD>(Method::Deflated);
    const bool unsupported = h.method == static_cast<WORD>(Method::Tokenized);
    const bool encrypted = (h.flags & kEncrypted) != 0;
    std::string s;
    for (const bool bit : {unknown || unsupported || encrypted, unknown, unsupported, encrypted}) s += bit ? 'T' : 'F';
    return s;
}

std::span<const BYTE> bytesOf(std::string_view text) {
    return {reinterpret_cast<const BYTE*>(text.data()), text.size()};
}

// Reads a name or comment of `length` bytes, keeping the first kKeptText of them.
std::string readKept(frame::Input& in, WORD length) {
    std::string kept(std::min<std::size_t>(length, kKeptText), '\0');
    in.read(std::span(reinterpret_cast<BYTE*>(kept.data()), kept.size()));
    in.skip(static_cast<long>(length - kept.size()));
    return kept;
}

DWORD signatureAt(frame::Input& in, long offset) {
    std::array<BYTE, 4> b{};
    return in.readAt(offset, b) == b.size() ? signatureOf(b) : 0;
}

}  // namespace

long ZipFilter::firstLocalHeader(FormatId id) {
    if (id == FormatId::SelfUnZIPpingEXE) {
        for (const long offset : kStubOffsets)
            if (signatureAt(in, offset) == static_cast<DWORD>(Signature::Local)) return offset;
        return -1;
    }
    const DWORD first = signatureAt(in, 0);
    if (first == static_cast<DWORD>(Signature::SpanningMarker)) {
        spanned_ = true;
        return signatureAt(in, 4) == static_cast<DWORD>(Signature::Local) ? 4 : -1;
    }
    return first == static_cast<DWORD>(Signature::Local) ? 0 : -1;
}

bool ZipFilter::walk(long firstLocal) {
    // Each local header leads to the next, always further on: offsets are summed in 64 bits.
    long offset = firstLocal;
    for (;;) {
        std::array<BYTE, kLocalHeaderSize> b{};
        if (in.readAt(offset, b) != b.size()) return false;
        const LocalHeader h = decodeLocal(b);
        const long next =
            offset + static_cast<long>(kLocalHeaderSize) + long{h.compressedSize} + h.nameLength + h.extraLength;
        const DWORD signature = signatureAt(in, next);
        if (signature == static_cast<DWORD>(Signature::Central)) {
            firstCentral_ = next;
            break;
        }
        if (signature != static_cast<DWORD>(Signature::Local)) return false;
        offset = next;
    }
    for (long central = firstCentral_;;) {
        std::array<BYTE, kCentralHeaderSize> b{};
        const std::size_t got = in.readAt(central, b);
        if (got >= 4 && signatureOf(b) == static_cast<DWORD>(Signature::End)) {
            saved.endRecord = static_cast<DWORD>(central + 4);
            return central + 4 <= long{0xFFFFFFFF};  // no offset of a ZIP64 archive fits the save data
        }
        if (got != b.size() || signatureOf(b) != static_cast<DWORD>(Signature::Central)) return false;
        central += static_cast<long>(kCentralHeaderSize) + decodeCentral(b).trailerLength();
    }
}

OpenResult ZipFilter::open(FormatId id) {
    charSet = CharSet::Oem;
    saved = {};
    const long first = firstLocalHeader(id);
    if (first < 0) return OpenResult::BadFile;
    if (!walk(first)) return spanned_ ? OpenResult::UnsupportedVersion : OpenResult::BadFile;
    saved.position = static_cast<DWORD>(firstCentral_);
    return OpenResult::Ok;
}

void ZipFilter::section() {
    out.putSectionType(SectionType::Archive);
    out.putSectionName(kSectionName);
    out.startHeaderInfo();
    out.endHeaderInfo();
    saved.position = static_cast<DWORD>(firstCentral_);
}

void ZipFilter::read() {
    in.seek(saved.position);
    for (;;) {
        std::array<BYTE, kCentralHeaderSize> b{};
        const std::size_t got = in.readSome(b);
        const DWORD signature = got >= 4 ? signatureOf(b) : 0;
        if (signature == static_cast<DWORD>(Signature::End)) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        if (got != b.size() || signature != static_cast<DWORD>(Signature::Central)) damaged();
        const CentralHeader header = decodeCentral(b);
        const std::string name = readKept(in, header.nameLength);
        in.skip(header.extraLength);
        const std::string comment = readKept(in, header.commentLength);
        saved.position = static_cast<DWORD>(in.tell());
        ++saved.headersRead;
        if (!listed(bytesOf(name))) continue;
        putEntry(header, name, comment);
        if (out.putBreak(BreakType::ArchiveEntry) == Flow::Stop) return;
    }
}

void ZipFilter::putEntry(const CentralHeader& h, const std::string& name, const std::string& comment) {
    const auto text = [this](ArchiveFieldId id, std::string_view value) { out.putArchiveField(id, bytesOf(value)); };
    const auto word = [this](ArchiveFieldId id, WORD value) {
        const BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
        out.putArchiveField(id, b);
    };
    const std::size_t slash = name.rfind('/');
    text(ArchiveFieldId::Name, slash == std::string::npos ? name : name.substr(slash + 1));
    if (slash != std::string::npos) text(ArchiveFieldId::Directory, std::string_view(name).substr(0, slash));
    text(ArchiveFieldId::Comment, comment);
    text(ArchiveFieldId::Method, methodName(h.method));
    text(ArchiveFieldId::SizeText, std::to_string(h.size) + " bytes");
    text(ArchiveFieldId::HostSystem, hostName(h.hostSystem()));
    text(ArchiveFieldId::Crc, std::to_string(h.crc));
    text(ArchiveFieldId::PackedSize, std::to_string(h.compressedSize));
    word(ArchiveFieldId::DosDate, h.dosDate);
    word(ArchiveFieldId::DosTime, h.dosTime);
    text(ArchiveFieldId::StatusText, statusText(h));
}

}  // namespace vistrel::zip

VISTREL_FILTER(vistrel::zip::ZipFilter)
