// Recognisers for word processors whose files have no fixed signature: traits of their text, block chains and
// header fields.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "core/fileid/recognisers.h"
#include "platform/kernel/file.h"

namespace vistrel::fileid {
namespace {

constexpr int kEnd = -1;

// The byte at an offset, or -1 where the file has none.
int byteAt(Probe& probe, long offset) {
    return probe.trySeek(offset, SEEK_FROM_START) ? probe.byte() : kEnd;
}

bool isUpper(int c) {
    return c >= 'A' && c <= 'Z';
}

// Wordstar 4 -------------------------------------------------------------------------------------------------
// Files are written in 128-byte records, sometimes with one byte more. Text has the high bit set on the last
// letter of a word before a space, soft hyphen or soft line end; ruler lines begin ".RR" and are drawn in '-'.

constexpr long kWordstarRecord = 128;
constexpr int kWordstarSteps = 3071;
constexpr int kWordstarRulerLength = 512;
constexpr int kWordstarScore = 20;

bool endsWordstarWord(int c, int previous) {
    return (c == 0x20 || c == 0x0f || c == 0x1e) && previous > 0xa0;
}

}  // namespace

Answer wordstar4(Probe& probe) {
    if (const auto length = probe.length(); length && *length % kWordstarRecord > 1) return {};
    probe.seek(1);
    int run = 0;
    int score = 0;
    int previous = 0;
    for (int step = 0; step < kWordstarSteps; ++step) {
        const int c = probe.byte();
        if (c == kEnd) {
            return run >= 5 && score + run > kWordstarScore ? Answer(FormatId::Wordstar40) : Answer();
        }
        if (endsWordstarWord(c, previous)) {
            const int d = probe.byte();
            run += (d >= 0x41 && d <= 0x7a) ? 2 : 1;
            previous = d;
        } else if (c == 0x0a && previous == 0x0d) {
            if (run >= 5) {
                score += run;
                if (score > kWordstarScore) return FormatId::Wordstar40;
            }
            run = 0;
            const int dot = probe.byte();
            const int r1 = probe.byte();
            const int r2 = probe.byte();
            previous = r2;
            if (dot == '.' && r1 == 'R' && r2 == 'R') {
                score += 5;
                for (int i = 0; i < kWordstarRulerLength; ++i) {
                    const int b = probe.byte();
                    previous = b;
                    if (b == kEnd || b == 0x0d) break;
                    if (b == '-' && ++score >= kWordstarScore) return FormatId::Wordstar40;
                }
            }
        } else {
            previous = c;
        }
    }
    return {};
}

// MultiMate ----------------------------------------------------------------------------------------------------
// A document header of 512 bytes, then blocks of 512 bytes; the header names the first text block, whose text
// begins ff 03 b3. Header fields tell the three versions apart.

namespace {

constexpr long kMultiMateBlock = 512;
constexpr std::array<std::uint8_t, 3> kMultiMateTextStart = {0xff, 0x03, 0xb3};

bool multiMateTextBlockAt(Probe& probe, long block) {
    if (!probe.trySeek(block * kMultiMateBlock + 2, SEEK_FROM_START)) return false;
    return std::all_of(kMultiMateTextStart.begin(), kMultiMateTextStart.end(),
                       [&](std::uint8_t b) { return probe.byte() == b; });
}

}  // namespace

Answer multiMate(Probe& probe) {
    bool not36 = false;
    bool notAdvantage2 = false;
    bool not40 = false;
    const auto notEither = [&] { not36 = notAdvantage2 = true; };

    const int flag420 = byteAt(probe, 420);
    if (flag420 != 0) not36 = true;
    if (const int b = byteAt(probe, 440); b == kEnd || b > 9) return {};
    if (probe.byte() != 0) return {};
    const int b467 = byteAt(probe, 467);
    if (isUpper(b467)) {
        not36 = true;
    } else if (b467 == 0) {
        if (flag420 == 0) notAdvantage2 = true;
    } else {
        return {};
    }
    probe.seek(468);
    for (int i = 0; i < 4; ++i) {
        if (probe.byte() != 0) notEither();
    }
    if (byteAt(probe, 499) != 0 || probe.byte() != 0) return {};
    if (const int b = byteAt(probe, 508); b == 0x00 || b == 0xff) notEither();
    const int b511 = byteAt(probe, 511);
    if (b511 != 0) notEither();
    if (b511 != 4) not40 = true;

    if (!not36 || !notAdvantage2) {
        const int block = byteAt(probe, 512);
        if (block < 2 || !multiMateTextBlockAt(probe, block)) notEither();
    }
    if (!notAdvantage2) return FormatId::MultiMateAdvantage2;
    if (!not36) return FormatId::MultiMate36;
    if (not40) return {};
    probe.seek(512);
    const long block = probe.u16le();
    if (block >= 2 && multiMateTextBlockAt(probe, block)) return FormatId::MultiMate40;
    return {};
}

// A MultiMate note file: a table of 14-byte entries, in which the entry of type 99 points into the data area
// behind the table at a byte b3.
Answer multiMateNote(Probe& probe) {
    constexpr std::uint16_t kNoteEntry = 99;
    constexpr std::uint16_t kNoteEntryMark = 456;
    constexpr long kEntrySize = 14;
    probe.seek(0);
    const std::uint16_t entries = probe.u16le();
    if (entries != 130 && entries != 256) return {};
    probe.skip(2);
    const long dataArea = 4 + kEntrySize * entries;
    for (unsigned i = 0; i < entries; ++i) {
        if (probe.u16le() != kNoteEntry) {
            probe.skip(kEntrySize - 2);
            continue;
        }
        if (probe.u16le() != kNoteEntryMark) return {};
        probe.skip(4);
        const long low = probe.u16le();
        const long offset = low | (long{probe.u8()} << 16);
        if (byteAt(probe, dataArea + offset) != 0xb3) return {};
        return FormatId::MultiMateNote;
    }
    return {};
}

// WordMarc: the file begins with four records that carry their big-endian length at both ends, all within the
// first 2048 bytes. Offsets are 16-bit quantities.
Answer wordMarc(Probe& probe) {
    constexpr unsigned kLimit = 2048;
    std::uint16_t start = 0;
    for (int record = 0; record < 4; ++record) {
        if (start > kLimit) return {};
        probe.seek(start);
        const std::uint16_t length = probe.u16be();
        const auto last = static_cast<std::uint16_t>(start + length - 2);
        if (last > kLimit) return {};
        probe.seek(last);
        if (probe.u16be() != length) return {};
        start = static_cast<std::uint16_t>(start + length);
    }
    return FormatId::WordMarc;
}

// Navy DIF: the file opens with the escape sequence ESC [ 0...0 1 $ K.
Answer navyDif(Probe& probe) {
    probe.seek(0);
    if (!probe.bytesAre({0x1b, 0x5b})) return {};
    int c = probe.byte();
    while (c == '0') c = probe.byte();
    if (c != '1' || !probe.bytesAre({'$', 'K'})) return {};
    return FormatId::NavyDIF;
}

// Volkswriter ----------------------------------------------------------------------------------------------------
// The file ends with a layout record padded with end-of-file marks (1a) up to a 128-byte boundary; three bytes
// further on, a version byte tells Volkswriter from its successor.

namespace {

constexpr std::string_view kLayoutRecord(
    "\x1a\x1a"
    "LAYOUT 000\r\n",
    14);
constexpr long kVolkswriterRecord = 128;
constexpr long kVolkswriterTail = 5120;

// Positions the file a little before its first end-of-file mark in the last few kilobytes.
bool seekNearEndMark(Probe& probe) {
    const auto length = probe.length();
    if (!length) return probe.trySeek(0, SEEK_FROM_START);
    if (*length % kVolkswriterRecord > 1) return false;
    long start = 0;
    if (*length > kVolkswriterTail) start = *length - kVolkswriterTail - (*length % kVolkswriterRecord == 0 ? 1 : 0);
    probe.seek(start);
    for (;;) {
        probe.seekBy(kVolkswriterRecord - 1);
        const int c = probe.byte();
        if (c == kEnd) return false;
        if (c == 0x1a) break;
    }
    return probe.trySeek(-2 * kVolkswriterRecord, SEEK_FROM_CURRENT) || probe.trySeek(0, SEEK_FROM_START);
}

// The last bytes read, to find the layout record wherever it begins: it starts with a repeated byte, so a partial
// match that fails may still hold the start of a true one.
class LayoutWindow {
public:
    void push(int c) {
        std::rotate(bytes_.begin(), bytes_.begin() + 1, bytes_.end());
        bytes_.back() = c;
    }
    bool holdsRecord() const {
        return std::equal(bytes_.begin(), bytes_.end(), kLayoutRecord.begin(),
                          [](int a, char b) { return a == static_cast<unsigned char>(b); });
    }

private:
    std::array<int, kLayoutRecord.size()> bytes_ = filled();
    static constexpr std::array<int, kLayoutRecord.size()> filled() {
        std::array<int, kLayoutRecord.size()> a{};
        a.fill(kEnd);
        return a;
    }
};

}  // namespace

Answer volkswriter(Probe& probe) {
    if (!seekNearEndMark(probe)) return {};
    LayoutWindow window;
    std::optional<long> padding;  // the position reached by the marks behind a layout record
    for (;;) {
        const int c = probe.byte();
        if (c == kEnd) return {};
        window.push(c);
        if (padding && c == 0x1a) {
            if (++*padding % kVolkswriterRecord == 0) break;
            continue;
        }
        padding.reset();
        if (window.holdsRecord()) padding = probe.tell();
    }
    probe.skip(2);
    return probe.u8() <= 2 ? FormatId::Volkswriter : FormatId::TotalWord;
}

// DEC DX: within 100 bytes the markers |N, then @, then |O.
namespace {

Answer decDxMarkers(Probe& probe, long start, FormatId id) {
    enum class Seen { Nothing, Bar, BarN, At, AtBar, Done };
    probe.seek(start);
    Seen state = Seen::Nothing;
    for (int i = 0; i < 100; ++i) {
        const std::uint8_t c = probe.u8();
        switch (state) {
            case Seen::Nothing:
                if (c == 0x7c) state = Seen::Bar;
                break;
            case Seen::Bar:
                state = c == 0x4e ? Seen::BarN : Seen::Nothing;
                break;
            case Seen::BarN:
                if (c == 0x40) state = Seen::At;
                break;
            case Seen::At:
                if (c == 0x7c) state = Seen::AtBar;
                break;
            case Seen::AtBar:
                state = c == 0x4f ? Seen::Done : Seen::At;
                break;
            case Seen::Done:
                break;
        }
    }
    return state == Seen::Done ? Answer(id) : Answer();
}

}  // namespace

Answer decDx30(Probe& probe) {
    return decDxMarkers(probe, 120, FormatId::DECDX30AndBelow);
}

Answer decDx31(Probe& probe) {
    return decDxMarkers(probe, 118, FormatId::DECDX31);
}

// Wang IWP: a header at 256 whose first word counts blocks; each listed block (1024 bytes each) begins 86.
Answer wangIwp(Probe& probe) {
    constexpr long kBlockSize = 1024;
    probe.seek(0);
    if (!probe.bytesAre({0, 0, 0})) return {};
    probe.seek(256);
    std::array<std::uint16_t, 5> w{};
    for (auto& word : w) word = probe.u16le();
    if (w[0] == 0 || w[1] != 0 || w[4] != 0) return {};
    auto count = static_cast<std::uint16_t>(w[0] - (w[2] != 0 ? 1 : 0) - (w[3] != 0 ? 1 : 0));
    count = std::min<std::uint16_t>(count, 3);
    std::array<std::uint16_t, 3> blocks{};
    for (unsigned i = 0; i < count; ++i) {
        blocks[i] = probe.u16le();
        if (blocks[i] == 0) return {};
    }
    for (unsigned i = 0; i < count; ++i) {
        if (byteAt(probe, kBlockSize * blocks[i]) != 0x86) return {};
    }
    return FormatId::WangIWP;
}

// DCA final form, Sprint and XyWrite -----------------------------------------------------------------------------
// Weighs the evidence in the first 4096 bytes: DCA's +D1/+D2/+D4 controls, Sprint's line ends, and XyWrite's
// commands, which follow an ae byte as two letters.

namespace {

constexpr std::array<std::string_view, 49> kXyWriteCommands = {
    "AL", "BB", "BT", "CO", "CT", "DA", "EC", "EL", "FC", "FD", "FL", "FM", "FN", "FR", "FS", "IP", "JU",
    "LB", "LD", "LL", "LM", "LS", "MD", "NB", "NJ", "NS", "OF", "PA", "PG", "PL", "PN", "PS", "PT", "RF",
    "RH", "RM", "RT", "SF", "SN", "SP", "SS", "TM", "TP", "TR", "TS", "US", "NF", "DF", "UL"};

bool isXyWriteCommand(std::uint16_t letters) {
    const char pair[2] = {static_cast<char>(letters >> 8), static_cast<char>(letters & 0xff)};
    return std::find(kXyWriteCommands.begin(), kXyWriteCommands.end(), std::string_view(pair, 2)) !=
           kXyWriteCommands.end();
}

struct Evidence {
    int dca = 0;
    int sprint = 0;
    int xyWrite = 0;
};

// Adds what the byte c says, with the two bytes before it. False when the look must end.
bool weigh(Probe& probe, int c, int p1, int p2, Evidence& evidence) {
    if (c >= 0x10 && c <= 0xad) {
        if (c == 'R' && p1 == 0x0b && p2 == 0x0a) ++evidence.sprint;
    } else if ((c == 0x0a && p1 == 0x0d && p2 == 0x0e) || (c == 0x0f && p1 == 0x0a && p2 == 0x0d)) {
        ++evidence.sprint;
    } else if (c == 0xae) {
        const int high = probe.byte();
        const int low = probe.byte();
        if (high == kEnd || low == kEnd) return false;
        if (isXyWriteCommand(static_cast<std::uint16_t>(high << 8 | low))) {
            ++evidence.xyWrite;
        } else if (!probe.trySeek(-2, SEEK_FROM_CURRENT)) {
            return false;  // an unknown pair is looked at again as ordinary bytes
        }
    } else if ((c == 0xd1 || c == 0xd2 || c == 0xd4) && p1 == '+') {
        ++evidence.dca;
    }
    return true;
}

}  // namespace

Answer dcaSprintXyWrite(Probe& probe) {
    constexpr int kLook = 4096;
    probe.seek(0);
    Evidence evidence;
    int p1 = 0;
    int p2 = 0;
    for (int i = 0; i < kLook; ++i) {
        const int c = probe.byte();
        if (c == kEnd) break;
        if (i == 0 && c == '+') evidence.dca = 30;
        if (!weigh(probe, c, p1, p2, evidence)) break;
        p2 = p1;
        p1 = c;
    }
    const auto [dca, sprint, xy] = evidence;
    if (dca > 31 && dca >= sprint && dca >= xy) return FormatId::IBMDCAFFT;
    if (sprint > 2 && sprint >= dca && sprint >= xy) return FormatId::Sprint;
    if (xy > 2 && xy >= dca && xy >= sprint) return FormatId::XyWriteNotaBene;
    return {};
}

}  // namespace vistrel::fileid
