// Recognisers for databases and worksheets: header fields that must agree with each other, checksums and
// pointer chains.
#include <array>
#include <bitset>
#include <cstdlib>

#include "core/fileid/recognisers.h"
#include "platform/kernel/file.h"

namespace vistrel::fileid {
namespace {

constexpr int kEnd = -1;

int byteAt(Probe& probe, long offset) {
    return probe.trySeek(offset, SEEK_FROM_START) ? probe.byte() : kEnd;
}

std::uint16_t wordAt(Probe& probe, long offset) {
    probe.seek(offset);
    return probe.u16le();
}

std::uint32_t longAt(Probe& probe, long offset) {
    probe.seek(offset);
    return probe.u32le();
}

}  // namespace

// SmartWare II: the word at 8 and the 16-bit sum of the words from the one at 6 up to the end named at 4 add up
// to zero. Positions there are 16-bit quantities 32 bytes into the file.
Answer smartWare(Probe& probe) {
    constexpr unsigned kHeaderBase = 32;
    constexpr unsigned kLimit = 2048;
    const std::uint16_t end = wordAt(probe, 4);
    const std::uint16_t start = probe.u16le();
    const std::uint16_t check = probe.u16le();
    const auto stop = static_cast<std::uint16_t>(end + kHeaderBase);
    if (stop > kLimit) return {};
    probe.seek(long{start} + kHeaderBase);
    std::uint16_t sum = check;
    while (probe.tell() < stop) sum = static_cast<std::uint16_t>(sum + probe.u16le());
    return sum == 0 ? Answer(FormatId::SmartWareII) : Answer();
}

// dBase: a version byte, the date of the last change, and a header whose length the header gives and whose
// last bytes hold the 0d that ends the field list.
Answer dBase(Probe& probe) {
    constexpr int kFieldListEnd = 0x0d;
    const int version = byteAt(probe, 0);
    if (version == kEnd) return {};
    const FormatId id = (version == 0x03 || version == 0x83) ? FormatId::DBaseIII : FormatId::DBaseIV;
    probe.skip(1);
    if (probe.u8() > 12 || probe.u8() > 31) return {};  // month and day
    probe.skip(4);
    const long headerLength = probe.u16le();
    probe.seek(headerLength - 2);
    const int a = probe.u8();
    const int b = probe.u8();
    return (a == kFieldListEnd || b == kFieldListEnd) ? Answer(id) : Answer();
}

// Paradox: field types in the header, and behind them a list of word pairs that must agree with the two words
// before it.
namespace {

bool isParadoxFieldType(unsigned type) {
    return (type >= 1 && type <= 6) || (type >= 12 && type <= 16);
}

}  // namespace

Answer paradox(Probe& probe) {
    constexpr unsigned kVersion4 = 9;
    constexpr unsigned kBlockSize35 = 2048;
    const std::uint16_t headerSize = wordAt(probe, 2);
    if (byteAt(probe, 32) != 0) return {};
    const unsigned fields = probe.u8();
    if (fields == 0) return {};
    const int version = byteAt(probe, 57);
    if (version == kEnd) return {};
    probe.seek(62);
    if (!probe.bytesAre({0x1f, 0x0f})) return {};
    probe.seek(static_cast<unsigned>(version) == kVersion4 ? 120 : 88);
    for (unsigned i = 0; i < fields; ++i) {
        if (!isParadoxFieldType(probe.u8())) return {};
        probe.skip(1);
    }
    const std::uint16_t lowest = probe.u16le();
    const std::uint16_t common = probe.u16le();
    for (unsigned i = 0; i < fields; ++i) {
        if (probe.u16le() <= lowest || probe.u16le() != common) return {};
    }
    if (static_cast<unsigned>(version) == kVersion4) return FormatId::Paradox4OrWindows;
    return headerSize == kBlockSize35 ? FormatId::Paradox35 : FormatId::Paradox2Or3;
}

// R:Base System V: from the first pointer through one more, a chain of 32-bit pointers leads back to where it
// came from. An empty pointer is followed by a counted name, which is passed over. Arithmetic is 32-bit.
namespace {

std::uint32_t passCountedName(Probe& probe, std::uint32_t at, long wordOffset, std::uint32_t past) {
    const auto length = static_cast<std::uint32_t>(std::abs(static_cast<std::int16_t>(wordAt(probe, wordOffset))));
    return at + past + length;
}

}  // namespace

Answer rBaseSystemV(Probe& probe) {
    std::uint32_t p = 0;
    if (const std::uint32_t a = longAt(probe, 0); a == 0) {
        p = passCountedName(probe, longAt(probe, 10), 8, 0) - 1;
    } else {
        p = a - 1;
    }
    std::uint32_t q = 0;
    if (const std::uint32_t b = longAt(probe, p); b == 0) {
        p = passCountedName(probe, p, static_cast<long>(p) + 8, 10);
        q = longAt(probe, p) + 3;
    } else {
        q = b + 3;
    }
    const std::uint32_t c = longAt(probe, q);
    return (c - 1 == p && static_cast<std::int32_t>(p) > 0) ? Answer(FormatId::RBaseSystemV) : Answer();
}

// R:Base file 1: a signature word, and the eight bytes at 34 repeated at one of two places that the header's
// length names.
Answer rBaseFile1(Probe& probe) {
    constexpr std::uint16_t kSignature = 0xff37;
    constexpr long kMinimumEnd = 1024;
    if (wordAt(probe, 0) != kSignature) return {};
    const long length = wordAt(probe, 14);
    if (length + 15 < kMinimumEnd) return {};
    std::array<std::uint8_t, 8> mark{};
    probe.seek(34);
    for (auto& b : mark) b = probe.u8();
    const auto repeatedAt = [&](long offset) {
        probe.seek(offset);
        for (const std::uint8_t b : mark) {
            if (probe.u8() != b) return false;
        }
        return true;
    };
    if (repeatedAt(length + 15) || repeatedAt(length + 57)) return FormatId::RBaseFile1;
    return {};
}

// R:Base file 3: whole 512-byte pages, and the mark ff ff ff 7f on a 12-byte grid in the first page.
Answer rBaseFile3(Probe& probe) {
    constexpr long kPage = 512;
    constexpr long kGrid = 12;
    constexpr long kLastProbe = 492;
    if (const auto length = probe.length(); length && *length % kPage != 0) return {};
    for (long offset = 0; offset <= kLastProbe; offset += kGrid) {
        probe.seek(offset);
        if (probe.u32le() == 0x7fffffff) return FormatId::RBaseFile3;
    }
    return {};
}

// A worksheet of the 1-2-3 family that no version rule took: its first records must have the lengths their types
// require, and among them a range record and two other kinds of the usual opening records.
Answer genericWorksheet(Probe& probe) {
    enum Type : std::uint16_t {
        CalcMode = 2,
        CalcOrder = 3,
        Range = 6,
        IterationCount = 47,
        Opening75 = 75,
        Opening150 = 150
    };
    constexpr std::uint16_t kLongestRecord = 128;
    probe.skip(2);
    bool range = false;
    std::bitset<5> openings;
    for (int record = 0; record < 5; ++record) {
        const std::uint16_t type = probe.u16le();
        const std::uint16_t length = probe.u16le();
        if (length > kLongestRecord) return {};
        const auto needs = [&](std::uint16_t wanted) { return length == wanted; };
        switch (type) {
            case CalcMode:
                if (!needs(1)) return {};
                openings.set(0);
                break;
            case CalcOrder:
                if (!needs(1)) return {};
                openings.set(1);
                break;
            case IterationCount:
                if (!needs(1)) return {};
                openings.set(2);
                break;
            case Range:
                if (!needs(8)) return {};
                range = true;
                break;
            case Opening75:
                openings.set(3);
                break;
            case Opening150:
                openings.set(4);
                break;
            default:
                break;
        }
        probe.seekBy(length);
    }
    return range && openings.count() >= 2 ? Answer(FormatId::GenericWKS) : Answer();
}

}  // namespace vistrel::fileid

namespace vistrel::fileid {

// An Excel 5 workbook whose writer left the root entry's class id empty: a compound file of 512-byte sectors
// whose first directory sector holds a stream named "Book" (later versions name theirs "Workbook").
Answer excelBookStream(Probe& probe) {
    constexpr long kSectorShiftField = 30, kFirstDirectorySectorField = 48, kSectorSize = 512;
    constexpr long kEntrySize = 128, kEntriesPerSector = 4, kNameLengthField = 64, kEntryTypeField = 66;
    constexpr int kStreamEntry = 2;
    probe.seek(kSectorShiftField);
    if (probe.u16le() != 9) return std::nullopt;
    probe.seek(kFirstDirectorySectorField);
    const long directory = (long{probe.u32le()} + 1) * kSectorSize;
    for (long k = 0; k < kEntriesPerSector; ++k) {
        const long entry = directory + k * kEntrySize;
        probe.seek(entry + kNameLengthField);
        if (probe.u16le() != 10 || byteAt(probe, entry + kEntryTypeField) != kStreamEntry) continue;
        probe.seek(entry);
        if (probe.bytesAre({'B', 0, 'o', 0, 'o', 0, 'k', 0, 0, 0})) return FormatId::MicrosoftExcel50;
    }
    return std::nullopt;
}

}  // namespace vistrel::fileid
