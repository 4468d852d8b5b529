// WordPerfect 4.2 and Macintosh WordPerfect 1: documents without a header, text interleaved with function codes
// bc to ff. Each code has a fixed length and ends with its own byte again, or runs to the next copy of its byte;
// the Macintosh form gives some codes other lengths and its variable-length codes carry a 32-bit length at both
// ends. The scan walks the codes of the first 3072 bytes, scores how well they fit and notes which form they
// take: a score of 6 decides, for one form; evidence of both is no answer.
#include <algorithm>
#include <iterator>

#include "core/fileid/recognisers.h"
#include "platform/kernel/file.h"

namespace vistrel::fileid {
namespace {

constexpr int kScanLength = 3072;
// Some codes account for nothing, so a file made of them (an erased image of all ff, say) would be read to its
// end; a document has shown what it is long before this point.
constexpr long kReadLimit = 65536;
constexpr std::uint8_t kDecisiveScore = 6;
constexpr int kEnd = -1;

// Codes of a fixed length that end with their own byte: the code, its contents, the code again.
struct FixedCode {
    std::uint8_t code;
    std::uint8_t contents;
    enum class Form : std::uint8_t { Either, PcOnly, MacOnly, Mac } form = Form::Either;
};

constexpr FixedCode kFixedCodes[] = {
    {0xc1, 2},
    {0xc6, 2},
    {0xd3, 2},
    {0xd4, 2},
    {0xd5, 2},
    {0xd9, 2},
    {0xdb, 2},
    {0xe0, 2},
    {0xc7, 4},
    {0xcb, 4},
    {0xd0, 4},
    {0xd6, 4},
    {0xf0, 4},
    {0xc8, 6},
    {0xdd, 22},
    {0xe3, 148},
    {0xe5, 21},
    {0xe6, 9},
    {0xeb, 30},
    {0xee, 42},
    {0xef, 16},
    {0xf1, 104},
    {0xd8, 2, FixedCode::Form::PcOnly},
    {0xf4, 2, FixedCode::Form::MacOnly},
    {0xf7, 2, FixedCode::Form::MacOnly},
    {0xf8, 2, FixedCode::Form::MacOnly},
    {0xfb, 2, FixedCode::Form::MacOnly},
    {0xf9, 6, FixedCode::Form::Mac},
};

// Codes that end with their own byte after one length on the PC and another on the Macintosh: contents, then
// the closing code (PC), or a byte other than the code, macExtra more bytes and the closing code (Macintosh).
struct TwoFormCode {
    std::uint8_t code;
    std::uint8_t contents;
    std::uint8_t macExtra;
    std::uint8_t score;
    std::uint8_t length;  // what the code accounts for
};

constexpr TwoFormCode kTwoFormCodes[] = {
    {0xc0, 4, 3, 2, 6}, {0xc5, 4, 3, 2, 6}, {0xc2, 1, 0, 1, 3}, {0xca, 1, 0, 1, 3}, {0xcc, 2, 1, 2, 4},
    {0xce, 2, 1, 2, 4}, {0xde, 2, 1, 2, 4}, {0xe4, 4, 0, 1, 6}, {0xec, 2, 0, 1, 4}, {0xf3, 98, 95, 1, 100},
};

// Codes opened and closed in pairs; the bit notes an opening still awaiting its close.
enum Pending : unsigned { OpenD2 = 1, OpenE2 = 2, OpenD1 = 4, OpenF2 = 8 };

template <class Entry, std::size_t N>
const Entry* find(const Entry (&table)[N], std::uint8_t c) {
    const Entry* it = std::find_if(std::begin(table), std::end(table), [c](const Entry& e) { return e.code == c; });
    return it == std::end(table) ? nullptr : it;
}

// Ends the whole scan: not a document of either form.
struct Refused {};
// Ends the scan where it stands, to decide on what was seen.
struct StopScan {};

class CodeScan {
public:
    explicit CodeScan(Probe& probe) : in_(probe) {}

    Answer run() {
        if (!in_.trySeek(0, SEEK_FROM_START)) return {};
        try {
            while (counted_ < kScanLength) {
                if (in_.tell() > kReadLimit) break;
                int c = in_.byte();
                if (c == kEnd) {
                    counted_ = kScanLength;
                    c = 0;
                }
                if (c < 0xbc) {
                    ++counted_;
                    continue;
                }
                code(static_cast<std::uint8_t>(c));
                if (score_ >= kDecisiveScore) counted_ = kScanLength;
            }
        } catch (const StopScan&) {
        } catch (const Refused&) {
            return {};
        } catch (const NotThisFormat&) {
            return {};  // a code cut off by the end of the file
        }
        return decide();
    }

private:
    Answer decide() const {
        if (score_ < kDecisiveScore) return {};
        if (mac_ && !pc_) return FormatId::MacWordPerfect1X;
        if (!mac_) return FormatId::WordPerfect42;
        return {};
    }

    void code(std::uint8_t c) {
        if (const auto* fixed = find(kFixedCodes, c)) return fixedCode(*fixed);
        if (const auto* twoForm = find(kTwoFormCodes, c)) return twoFormCode(*twoForm);
        switch (c) {
            case 0xbc:
            case 0xbd:
                return repeatMark(c);
            case 0xbe:
            case 0xbf:
                return;
            case 0xc3:
                return tabCode(c);
            case 0xc4:
                return indentCode(c);
            case 0xc9:
                return c9();
            case 0xcd:
            case 0xcf:
            case 0xe1:
            case 0xe7:
            case 0xe8:
                return optionCode(c);
            case 0xd1:
                return d1();
            case 0xd2:
                return d2();
            case 0xd7:
            case 0xdc:
                return pcRun(c);
            case 0xda:
                return da();
            case 0xdf:
                return df();
            case 0xe2:
                return e2();
            case 0xe9:
                return e9();
            case 0xea:
                return ea();
            case 0xed:
                return ed();
            case 0xf2:
                return f2();
            case 0xf5:
            case 0xfa:
            case 0xfe:
                if (!macLength()) throw Refused{};
                mac_ = true;
                score_ += 10;
                return;
            case 0xf6:
            case 0xfc:
            case 0xfd:
                throw Refused{};
            case 0xff:
                return ff();
            default:
                return;
        }
    }

    // Reads one byte, which must be the code itself.
    void close(std::uint8_t c) {
        if (in_.byte() != c) throw Refused{};
    }
    void bytes(unsigned n) { in_.skip(n); }

    void fixedCode(const FixedCode& code) {
        using Form = FixedCode::Form;
        if (code.form == Form::PcOnly && mac_) throw Refused{};
        if (code.form == Form::MacOnly && pc_) throw Refused{};
        bytes(code.contents);
        close(code.code);
        if (code.form == Form::PcOnly) pc_ = true;
        if (code.form == Form::MacOnly || code.form == Form::Mac) mac_ = true;
        score_ += 1;
        counted_ += code.contents + 2;
    }

    // The closing byte of the PC form, or the Macintosh form's extra bytes and closing byte.
    void eitherForm(std::uint8_t c, unsigned macExtra) {
        if (in_.byte() == c) {
            pc_ = true;
            return;
        }
        bytes(macExtra);
        close(c);
        mac_ = true;
    }

    void twoFormCode(const TwoFormCode& code) {
        bytes(code.contents);
        eitherForm(code.code, code.macExtra);
        score_ += code.score;
        counted_ += code.length;
    }

    // bc, bd: two bytes follow, the second of which should be the code again.
    void repeatMark(std::uint8_t c) {
        if (in_.byte() == kEnd) throw StopScan{};
        if (in_.byte() == c) score_ += 1;
    }

    // c3: an old-style tab setting.
    void tabCode(std::uint8_t c) {
        if (in_.u8() < 4) score_ += 2;
        bytes(2);
        codeTail(c);
    }

    // c4: with its first byte 80 or more it is three bytes long and nothing more is checked.
    void indentCode(std::uint8_t c) {
        if (in_.u8() >= 0x80) {
            bytes(3);
            return;
        }
        bytes(2);
        codeTail(c);
    }

    void codeTail(std::uint8_t c) {
        eitherForm(c, 1);
        score_ += 2;
        counted_ += 7;
    }

    void c9() {
        if (macLength()) {
            mac_ = true;
            score_ += 10;
            return;
        }
        bytes(40);
        close(0xc9);
        pc_ = true;
        score_ += 5;
        counted_ += 42;
    }

    // cd, cf, e1, e7, e8: one byte, which should differ from the code, and the code again.
    void optionCode(std::uint8_t c) {
        const bool differs = in_.u8() != c;
        close(c);
        if (differs) score_ += 1;
        counted_ += 3;
    }

    void d1() {
        if (macLength()) {
            mac_ = true;
            score_ += 10;
            pending_ &= ~OpenD1;
            return;
        }
        pending_ |= OpenD1;
        bytes(2);
        close(0xff);
        close(0xff);
        const std::uint8_t s = in_.u8();
        bytes(1);
        if (s == 0xff) {
            bytes(1);
            close(0xd1);
            pending_ &= ~OpenD1;
        }
    }

    void d2() {
        if (mac_) throw Refused{};
        if (closesPair(OpenD2)) return;
        bytes(2);
        close(0xff);
        bytes(2);
    }

    // An opening code whose partner is awaited: its arrival is strong PC evidence.
    bool closesPair(unsigned bit) {
        if (pending_ & bit) {
            pending_ &= ~bit;
            pc_ = true;
            score_ += 10;
            return true;
        }
        pending_ |= bit;
        return false;
    }

    // d7, dc: PC codes that run to the next copy of their byte.
    void pcRun(std::uint8_t c) {
        if (mac_) throw Refused{};
        readTo(c);
        if (c == 0xdc) {
            const int r = in_.byte();
            if (r == kEnd) throw StopScan{};
            if (r == 0x0b || r == 0x0c || r == 0xaf || r == 0xb0) score_ += 2;
            if (r > 0xbb) in_.seekBy(-1);  // the byte is the next code
        }
        pc_ = true;
        score_ += 2;
    }

    void da() {
        bytes(1);
        const bool small = in_.u8() < 4;
        close(0xda);
        if (small) score_ += 1;
        counted_ += 4;
    }

    void df() {
        if (macLength()) {
            mac_ = true;
            score_ += 10;
            return;
        }
        if (mac_) throw Refused{};
        readTo(0xdf);
        pc_ = true;
        score_ += 2;
    }

    void e2() {
        if (pending_ & OpenE2) {
            closesPair(OpenE2);
            return;
        }
        pending_ |= OpenE2;
        if (macLength()) {
            mac_ = true;
            score_ += 10;
            return;
        }
        in_.byte();
        bytes(5);
        std::uint8_t s = in_.u8();
        for (int further = 0; s != 0xff; ++further) {
            if (further == 15) throw StopScan{};
            s = in_.u8();
            if (++counted_ > kScanLength) throw StopScan{};
        }
        const std::uint8_t x = in_.u8();
        const std::uint8_t y = in_.u8();
        if (y < x) throw Refused{};
        counted_ += 3;
    }

    void e9() {
        bytes(6);
        const std::uint8_t s = in_.u8();
        if (s == 0xe9) {
            score_ += 2;
        } else {
            while (in_.u8() != 0xe9) {
                if (++counted_ > kScanLength && in_.tell() > kReadLimit) throw StopScan{};
            }
            ++counted_;
        }
        counted_ += 8;
    }

    void ea() {
        bool decided = false;
        for (;;) {
            const std::uint8_t b = in_.u8();
            if (b == 0xea) return;
            if (!decided && (b == 0x00 || b == 0xff)) {
                decided = true;
                (b == 0x00 ? pc_ : mac_) = true;
                score_ += 2;
            }
            if (++counted_ > kScanLength) return;
        }
    }

    void ed() {
        if (mac_) throw Refused{};
        readTo(0xed);
        pc_ = true;
        score_ += 2;
    }

    void f2() {
        if (mac_) throw Refused{};
        if (closesPair(OpenF2)) return;
        bytes(3);
        close(0x00);
    }

    void ff() {
        if (!(pending_ & OpenD1)) return;
        pending_ &= ~OpenD1;
        bytes(2);
        close(0xd1);
        pc_ = true;
        score_ += 10;
    }

    // Reads up to the next copy of k. Past the scan's length the reading gives up, and the score it would have
    // earned is taken back.
    void readTo(std::uint8_t k) {
        for (bool first = true;; first = false) {
            const std::uint8_t b = in_.u8();
            if (!first) ++counted_;
            if (b == k) return;
            if (counted_ > kScanLength) {
                score_ -= 2;
                return;
            }
        }
    }

    // A Macintosh variable-length code: a 32-bit big-endian length, that many bytes and the length again. The file
    // is left behind it when it is one, and where it was otherwise.
    bool macLength() {
        const long start = in_.tell();
        try {
            const std::uint32_t length = in_.u32be();
            if (length >= 1 && length < static_cast<std::uint32_t>(kScanLength)) {
                in_.seekBy(static_cast<long>(length));
                if (in_.u32be() == length) return true;
            }
        } catch (const NotThisFormat&) {
        }
        in_.seek(start);
        return false;
    }

    Probe& in_;
    int counted_ = 0;
    std::uint8_t score_ = 0;  // wraps at 8 bits, as the format's scorers did
    bool pc_ = false;
    bool mac_ = false;
    unsigned pending_ = 0;
};

}  // namespace

Answer wordPerfect42(Probe& probe) {
    return CodeScan(probe).run();
}

}  // namespace vistrel::fileid
