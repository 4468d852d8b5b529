// Evaluating signature rules.
#include "core/fileid/rule_language.h"

#include <algorithm>

#include "platform/kernel/file.h"

namespace vistrel::fileid {
namespace {

// Compound files: the header's signature, where it keeps the first directory sector, and where the root entry's
// class id lies within that sector when sectors are 512 bytes.
constexpr std::array<std::uint8_t, 8> kCompoundSignature = {0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1};
constexpr long kFirstDirectorySectorField = 48;
constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kRootClassIdOffset = 512 + 80;  // behind the header sector, then into the root entry

// Each comparison consumes a byte and the first mismatch ends the reading, leaving the position
// behind it.
bool nextBytesAre(Probe& probe, std::span<const std::uint8_t> wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](std::uint8_t b) { return probe.byte() == b; });
}

// Goes from the signature to the directory sector number at offset 48, and from there to the class
// id. First sector 1 gives 1 * 512 + 592 = 1104.
bool rootClassIdIs(Probe& probe, std::span<const std::uint8_t> classId) {
    probe.seek(0);
    if (!nextBytesAre(probe, kCompoundSignature)) return false;
    probe.seek(kFirstDirectorySectorField);
    const std::uint32_t firstSector = probe.u32le();
    // The offset is a 32-bit quantity in the format's own terms, so it wraps as it does there.
    const std::uint32_t at = firstSector * kSectorSize + kRootClassIdOffset;
    probe.seek(static_cast<long>(at));
    return nextBytesAre(probe, classId);
}

// Steps share the file position, each starting where the one before stopped. A step fails by
// returning false or, where it uses the fixed-width reads, by a refusal that evaluate catches.
bool passes(const Step& step, Probe& probe) {
    switch (step.op) {
        case Op::Seek:
            return probe.trySeek(step.offset, SEEK_FROM_START);
        case Op::SeekFromEnd:
            return probe.trySeek(step.offset, SEEK_FROM_END);
        case Op::Bytes:
            return nextBytesAre(probe, step.bytes.view());
        case Op::Either: {
            const int b = probe.byte();
            return b >= 0 && (static_cast<unsigned>(b) == step.lo || static_cast<unsigned>(b) == step.hi);
        }
        case Op::InRange:
            for (unsigned i = 0; i < step.count; ++i) {
                const int b = probe.byte();
                if (b < 0 || static_cast<unsigned>(b) < step.lo || static_cast<unsigned>(b) > step.hi) return false;
            }
            return true;
        case Op::NotByte: {
            const int b = probe.byte();
            // At the end of the file byte() gives -1, which would count as a different byte
            // without the first test.
            return b >= 0 && static_cast<unsigned>(b) != step.lo;
        }
        case Op::WordOutside:
            for (unsigned i = 0; i < step.count; ++i) {
                // A missing byte refuses here, so a file that ends early cannot pass.
                const unsigned word = probe.u16le();
                if (word >= step.lo && word <= step.hi) return false;
            }
            return true;
        case Op::Skip:
            probe.skip(step.count);
            return true;
        case Op::Extension:
            return probe.extension().is(
                std::string_view(reinterpret_cast<const char*>(step.bytes.bytes.data()), step.bytes.size));
        case Op::ClassId:
            return rootClassIdIs(probe, step.bytes.view());
    }
    // Every listed op returns above; an op added without a case would fail its rule.
    return false;
}

}  // namespace

// Catches the refusal alone. ReadFailed passes through, so a read error ends the identification
// instead of moving on to the next rule.
std::optional<FormatId> consult(Recogniser recogniser, Probe& probe) {
    try {
        return recogniser(probe);
    } catch (const NotThisFormat&) {
        return std::nullopt;
    }
}

// The position is not reset first, and earlier rules may have left it anywhere, so a rule that
// depends on it must begin with a seek.
std::optional<FormatId> evaluate(const Rule& rule, Probe& probe) {
    try {
        for (const Step& step : rule.test) {
            if (!passes(step, probe)) return std::nullopt;
        }
    } catch (const NotThisFormat&) {
        return std::nullopt;
    }
    // The recogniser starts where the last step left the file. If it has no answer, rule.result is
    // not used in its place.
    if (rule.recogniser) return consult(rule.recogniser, probe);
    return rule.result;
}

}  // namespace vistrel::fileid
