// RF67JW reads JustWrite documents: a chain of records, each a 22-byte header and data packed with a run-length
// code. The settings record gives the page, the font record the fonts, paragraph-format records the paragraphs'
// indents, alignment, spacing and tabs, and the document record lists the text pieces (records of characters) and
// the format pieces (records of runs, each saying what changes and how many text bytes follow). Reading walks the
// two piece lists in step. Measures are twips.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

using frame::kNotThisFormat;
// Read low byte first, so in the file the bytes stand as 5A FE F0 0D, the order scanForMagic()
// looks for.
constexpr DWORD kMagic = 0x0DF0FE5A;
constexpr long kHeaderSize = 22;  // its fields take 20 bytes; the data starts behind the other two
constexpr WORD kPacked = 0x8000;
constexpr int kRepeat = 0xEE;
constexpr BYTE kLastVersion = 8;
constexpr long kFirstChainV0 = 173;
// Formats with higher numbers are not indexed; loadFormat() finds them from the fallback position.
constexpr int kIndexSize = 128;
// A format that claims more stops than this is read as having none.
constexpr int kMaxTabs = 32;
constexpr int kMaxFilledTabs = 128;  // stops at the default interval, a page's worth at most
// Limits how much memory a length from a record header can claim, here to 16 MB.
constexpr std::size_t kMaxRecord = std::size_t{1} << 24;
constexpr std::size_t kFontEntry = 40;
constexpr std::size_t kFaceLength = 30;
// The piece's record number is the word at 0, and for a format piece the number of runs is the
// word at 4.
constexpr std::size_t kPieceEntry = 10;
// In the one-byte count of a code 0 run, it says that the real count is in the run's value.
constexpr BYTE kLongCount = 0xAA;

// Header fields.
constexpr long kVersionAt = 8;
constexpr long kSettingsKindAt = 18;
constexpr long kFontKindAt = 294;
// Directly follows the font fields: kind at 294, count at 298, two bytes passed over, and the
// opening font at 302.
constexpr long kChainWordAt = 303;

// The negative values are nextRun()'s own answers for the end of a piece. A code in the file with
// the same value would be handled the same way.
enum class Run : int {
    NextPiece = -2,
    Damaged = -1,
    Count = 0,
    Start = 21,
    ParagraphEnd = 14,
    ParagraphEndToo = 15,
    PageBreak = 16,
    HardHyphen = 22,
    OptionalHyphen = 23,
    HardSpace = 26,
    Bold = 34,
    Italic = 35,
    Underline = 36,
    Font = 37,
    Height = 38,
    Strikeout = 39,
    Script = 41,
    Tab = 42,
};
// Tested as a bit before the codes above are compared; none of the nonnegative ones has it set.
constexpr int kFormatRun = 0x40;

// Superscript and subscript have a bit each, but script() clears one before setting the other.
enum Attribute : BYTE {
    kBold = 0x01,
    kItalic = 0x02,
    kUnderline = 0x04,
    kStrikeout = 0x08,
    kSuperscript = 0x10,
    kSubscript = 0x20,
};

constexpr auto kAttributes = wordproc::attrTable<BYTE>({{kBold, CharAttr::Bold},
                                                        {kItalic, CharAttr::Italic},
                                                        {kUnderline, CharAttr::Underline},
                                                        {kStrikeout, CharAttr::Strikeout},
                                                        {kSuperscript, CharAttr::Superscript},
                                                        {kSubscript, CharAttr::Subscript}});

// Where reading stands in the two piece streams, and what the runs have set.
struct SaveData {
    WORD textPiece = 0;
    std::size_t textAt = 0;  // in the piece's unpacked data
    WORD formatPiece = 0;
    std::size_t formatAt = 0;
    // -1 marks the end of the document. It is saved, so a further read() ends at once.
    long textLeft = 0;  // text bytes before the next run
    WORD runsLeft = 0;
    int runValue = 0;  // of the last run, which names the field of a byte 5
    WORD format = 0;   // the paragraph format in force
    BYTE attributes = 0;
    WORD font = 0;
    // In half points, so 12 points until a run says otherwise.
    WORD height = 24;
};

// The fields in file order, which header() reads one by one; a next of zero or below ends the
// chain.
struct RecordHeader {
    DWORD magic = 0;
    LONG next = 0;
    DWORD kind = 0;
    WORD flags = 0;
    WORD number = 0;
    DWORD length = 0;
};

struct Tab {
    TabType type = TabType::Left;
    BYTE leader = 0;
    LONG position = 0;
};

struct ParagraphFormat {
    // 0 stands for no format loaded, with the default values below in force.
    WORD number = 0;
    ParaAlign align = ParaAlign::Left;
    LONG left = 0;
    LONG firstLine = 0;  // from the left indent
    LONG right = 0;
    LONG before = 0;  // 60 twips each
    LONG after = 0;
    LONG lineSpacing = 2;  // 120 twips each
    std::vector<Tab> tabs;
};

// Unpacked record data, read with bounds.
struct Data {
    std::vector<BYTE> bytes;
    // -1 behind the end lets callers tell missing data from a zero byte.
    int byte(std::size_t at) const { return at < bytes.size() ? bytes[at] : -1; }
    WORD word(std::size_t at) const {
        // Missing bytes count as zero, so a record that is too short gives zero fields and needs
        // no check of its own.
        return static_cast<WORD>(std::max(byte(at), 0) | std::max(byte(at + 1), 0) << 8);
    }
    DWORD dword(std::size_t at) const { return word(at) | DWORD{word(at + 2)} << 16; }
};

class JustWriteFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::JustWrite10), FormatClass::WordProcessing, "JustWrite 1.0"},
        {static_cast<WORD>(FormatId::JustWrite20), FormatClass::WordProcessing, "JustWrite 2.0"}};

    // The order matters: the version decides where the chain starts, the chain leads to the
    // settings, and the settings name the kinds of the format and document records that the last
    // two steps look up.
    OpenResult open(FormatId) {
        charSet = CharSet::Ansi;
        openName = kFormats[0].name;  // both versions go by the first one's name
        saved = {};
        // A file cannot hold more headers than this, so a longer walk along a chain must be going
        // round.
        maxHeaders_ = std::max(in.size() / kHeaderSize, 1L);
        in.seek(kVersionAt);
        version_ = in.u8();
        // The version is the low byte of a field whose three upper bytes must be zero.
        if (version_ > kLastVersion || in.u8() != 0 || in.u8() != 0 || in.u8() != 0) return kNotThisFormat;
        if (version_ >= 1) {
            in.seek(kFontKindAt);
            fontKind_ = in.u32le();
            fontCount_ = in.u16le();
            in.skip(2);
            saved.font = in.u8();
        }
        if (!findChainStart()) return kNotThisFormat;
        if (!readSettings() || !buildIndex()) return kNotThisFormat;
        // A document that cannot be set up is not refused here; read() gives up on it instead.
        documentReady_ = setUpDocument();
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Text);
        if (version_ == 0) return;  // no font record
        const long font = lookup(fontKind_, 1, chainStart_);
        if (font < 0) return;
        const Data fonts = unpack(font);
        out.startFontTable();
        // An entry must be there in full: 95 bytes of data give two fonts, whatever the count
        // says.
        for (WORD i = 0; i < fontCount_ && (i + 1) * kFontEntry <= fonts.bytes.size(); ++i) {
            const std::size_t at = i * kFontEntry;
            const auto family = static_cast<WORD>(0x1000 | (fonts.word(at + 4) & 0xFF));
            const char* face = reinterpret_cast<const char*>(fonts.bytes.data() + at + 9);
            // A name may fill all 30 bytes without a closing zero, so its length is bounded. It
            // starts at 9 and so ends inside its 40-byte entry.
            const std::string name(face, strnlen(face, kFaceLength));
            // The index serves as the font's id, the same number that putFontById() gets from a
            // font run.
            out.putFontTableEntry(i, family, name.c_str());
        }
        out.endFontTable();
    }

    // Both are empty because the place lies in the save data's piece numbers and offsets, not in
    // the input's position. read() loads the pieces from those.
    void tell() {}
    void seek() {}

    void read() {
        if (!documentReady_) out.bailOut(2);
        // Pieces still in memory are not unpacked again, so going on from the last step costs
        // little.
        loadText(saved.textPiece);
        loadFormatPiece(saved.formatPiece);
        if (saved.format != format_.number) loadFormat(saved.format);
        out.putMargins(leftMargin_, rightMargin_);
        out.putHeight(saved.height);
        out.putFontById(saved.font);
        kAttributes.putOn(out, saved.attributes);
        // The layout is not part of what the output remembers between steps, as far as this loop
        // relies on it, so a step begins by sending it.
        pending_ = true;
        for (;;) {
            // A format run met inside readStep() sets pending_, and its layout goes out here in
            // the next round, after that step's byte and any paragraph break.
            if (pending_) sendParagraph();
            pending_ = false;
            const Ending ending = readStep();
            if (ending == Ending::None) continue;
            const bool last = ending == Ending::Document;
            if (out.putBreak(last ? BreakType::EndOfFile : BreakType::Paragraph) == Flow::Stop || last) return;
        }
    }

private:
    enum class Ending { None, Paragraph, Document };

    // Records.
    RecordHeader header(long at) {
        in.seek(at);
        RecordHeader h;
        h.magic = in.u32le();
        h.next = in.s32le();
        h.kind = in.u32le();
        h.flags = in.u16le();
        h.number = in.u16le();
        h.length = in.u32le();
        return h;
    }

    // The next header along a chain: -1 at its end. A chain longer than the file could hold loops.
    long follow(const RecordHeader& h, long& steps) {
        // The count is kept by the caller, so several loops can share one limit.
        if (++steps > maxHeaders_) damaged();
        return h.next > 0 ? h.next : -1;
    }

    // The header of the record of that kind and number, starting at the header at start; -1 when none.
    long lookup(DWORD kind, WORD number, long start) {
        long steps = 0;
        long at = start;
        RecordHeader h;
        for (;;) {
            // The header is checked against the file size before it is read, here and at each
            // later step.
            if (at < 0 || !readable(at)) return -1;
            h = header(at);
            if (h.magic != kMagic) return -1;
            if (h.kind == kind) break;
            at = follow(h, steps);
        }
        for (;;) {
            // Leaving the kind or passing the number proves the record absent, so the rest of the
            // chain is not read.
            if (h.kind != kind || h.number > number) return -1;
            if (h.number == number) return at;
            at = follow(h, steps);
            if (at < 0 || !readable(at)) return -1;
            h = header(at);
            if (h.magic != kMagic) return -1;
        }
    }

    bool readable(long at) const { return at + kHeaderSize <= in.size(); }

    // A record's data unpacked: a byte EE brings in EE itself (EE 00) or a run of a count, low seven bits first,
    // and a byte. Data that is not packed reads as empty.
    Data unpack(long at) {
        Data data;
        const RecordHeader h = header(at);
        // Callers get empty data, whose fields read as zero.
        if (!(h.flags & kPacked)) return data;
        in.seek(at + kHeaderSize);
        // The header's length is the unpacked size, and the loop stops there even if more packed
        // bytes follow.
        const std::size_t length = std::min<std::size_t>(h.length, kMaxRecord);
        while (data.bytes.size() < length) {
            const int byte = in.get();
            if (byte < 0) break;
            if (byte != kRepeat) {
                data.bytes.push_back(static_cast<BYTE>(byte));
                continue;
            }
            // EE 05 20 gives five spaces. EE 83 01 2A gives 3 + 128 = 131 times 2A, since the top
            // bit of 83 says that another count byte follows.
            std::size_t count = 0;
            int shift = 0;
            int c = 0;
            do {
                c = in.get();
                if (c < 0) return data;
                // Higher groups are read but not used, which keeps the shift within the width of
                // the count.
                if (shift < 28) count |= static_cast<std::size_t>(c & 0x7F) << shift;
                shift += 7;
            } while (c & 0x80);
            if (count == 0) {
                data.bytes.push_back(kRepeat);
                continue;
            }
            const int value = in.get();
            if (value < 0) break;
            // The last run is cut to the room left, so the data does not grow beyond the record's
            // length.
            data.bytes.insert(data.bytes.end(), std::min(count, length - data.bytes.size()), static_cast<BYTE>(value));
        }
        return data;
    }

    // Opening.
    bool findChainStart() {
        if (version_ == 0) {
            // Version 0 has a fixed start and none of the fields read below.
            chainStart_ = kFirstChainV0;
            return true;
        }
        in.seek(kChainWordAt);
        if (in.u16le() == 0) {
            // Reading the word has moved the input to 305, and that is where the chain starts when
            // the word is zero.
            chainStart_ = in.tell();
            return true;
        }
        if (version_ == 1) {
            chainStart_ = in.tell() + 64;
            return true;
        }
        in.skip(version_ >= 7 ? 52 : 38);
        // A block of variable size lies here, with its length in front. What follows it is not at
        // a fixed distance, so the first magic is searched for.
        in.skip(in.u16le() + 24);
        return scanForMagic();
    }

    // A 5A that breaks a partial match starts a new one; the end of the file without a magic refuses it.
    bool scanForMagic() {
        // The first byte does not occur again in the pattern, so on a mismatch it is enough to
        // check whether the current byte starts a new match.
        constexpr std::array<int, 4> kBytes = {0x5A, 0xFE, 0xF0, 0x0D};
        std::size_t matched = 0;
        for (;;) {
            const int byte = in.get();
            if (byte < 0) return false;
            if (byte == kBytes[matched]) {
                if (++matched == kBytes.size()) {
                    // The match ends behind the magic, so the header begins four bytes back.
                    chainStart_ = in.tell() - 4;
                    return true;
                }
            } else {
                matched = byte == kBytes[0] ? 1 : 0;
            }
        }
    }

    // The kind of the settings record is taken from the file's opening part; the record then
    // supplies the page measures and the kinds of the other records.
    bool readSettings() {
        in.seek(kSettingsKindAt);
        const DWORD kind = in.u32le();
        const long at = lookup(kind, 1, chainStart_);
        if (at < 0) return false;
        const Data settings = unpack(at);
        const LONG width = settings.word(0);
        tabInterval_ = settings.word(4);
        leftMargin_ = settings.word(8);
        // Stored as a distance from the right edge but kept as one from the left: a width of 12240
        // with 1440 gives 10800.
        rightMargin_ = width - settings.word(12);
        // buildIndex() and setUpDocument() search by these kinds, so they must run after this.
        formatKind_ = settings.dword(54);
        documentKind_ = settings.dword(58);
        return true;
    }

    // Paragraph-format records behind the first are indexed by their number, as offsets from the base.
    bool buildIndex() {
        // -1 stands for no entry, because an offset of 0 is valid and belongs to the base record
        // itself.
        index_.fill(-1);
        const long first = lookup(formatKind_, 1, chainStart_);
        if (first < 0) return false;
        const RecordHeader h = header(first);
        // The base is the second record of the chain from the first format on; a format without a
        // successor is its own base.
        base_ = h.next > 0 ? h.next : first;
        fallback_ = base_;
        long previous = base_;
        long steps = 0;
        for (long at = h.next > 0 ? h.next : -1; at >= 0;) {
            if (!readable(at)) break;
            const RecordHeader r = header(at);
            if (r.magic != kMagic) return false;
            // Stays one record behind the one just read. When a number of 128 or more ends the
            // loop, a search can start at the last indexed format and move on to the higher ones.
            fallback_ = previous;
            previous = at;
            // The record that ends the loop is not indexed, be it of another kind or too high a
            // number.
            if (r.kind != formatKind_ || r.number >= kIndexSize) break;
            index_[r.number] = at - base_;
            at = follow(r, steps);
        }
        return true;
    }

    // The document record, its first pieces and its three opening runs.
    bool setUpDocument() {
        documentAt_ = lookup(documentKind_, 1, chainStart_);
        if (documentAt_ < 0) return false;
        document_ = unpack(documentAt_);
        textTable_ = document_.word(2);
        textCount_ = document_.word(4);
        formatTable_ = document_.word(6);
        formatCount_ = document_.word(8);
        if (textCount_ == 0 || formatCount_ == 0 || !loadText(0) || !loadFormatPiece(0)) return false;
        // nextRun() answers from this count, so it has to be set before the opening runs are read.
        saved.runsLeft = runsOf(0);
        const auto [code0, count0, value0] = nextRun();
        const auto [code1, count1, value1] = nextRun();
        const auto [code2, count2, value2] = nextRun();
        // The three runs must be a zero count in long form, the start code with no text, and a run
        // that names a paragraph format. The document's first text count and format come from the
        // third.
        if (code0 != 0 || count0 != kLongCount || value0 != 0 || code1 != static_cast<int>(Run::Start) || count1 != 0 ||
            code2 < 0 || !(code2 & kFormatRun)) {
            return false;
        }
        saved.textLeft = count2;
        saved.format = static_cast<WORD>(value2);
        loadFormat(saved.format);
        return true;
    }

    // Pieces. A piece is a record of the document's kind named by its entry in the document record.
    long pieceRecord(std::size_t table, WORD piece) {
        const WORD number = document_.word(table + piece * kPieceEntry);
        // Pieces share the document record's kind and follow it with higher numbers, so the search
        // starts at that record and not at the chain's start.
        return lookup(documentKind_, number, documentAt_);
    }

    WORD runsOf(WORD piece) const { return document_.word(formatTable_ + piece * kPieceEntry + 4); }

    bool loadText(WORD piece) {
        // textReady_ is needed beside the number, since 0 could mean either piece 0 or nothing
        // loaded yet.
        if (piece == textLoaded_ && textReady_) return true;
        // Cleared before the attempt, so a failed load is not taken for a loaded piece later.
        textReady_ = false;
        text_ = {};
        const long at = pieceRecord(textTable_, piece);
        if (at < 0) return false;
        text_ = unpack(at);
        textLoaded_ = piece;
        textReady_ = true;
        return true;
    }

    // Works as loadText() does. On failure the runs are empty and nextRun() reports the end of the
    // piece.
    bool loadFormatPiece(WORD piece) {
        if (piece == formatLoaded_ && formatReady_) return true;
        formatReady_ = false;
        runs_ = {};
        const long at = pieceRecord(formatTable_, piece);
        if (at < 0) return false;
        runs_ = unpack(at);
        formatLoaded_ = piece;
        formatReady_ = true;
        return true;
    }

    struct FormatRun {
        int code;
        int count;
        int value;
    };

    FormatRun nextRun() {
        // The run count from the document record ends a piece, even if its data is longer.
        if (saved.runsLeft == 0 || !formatReady_) return {static_cast<int>(Run::NextPiece), 0, 0};
        --saved.runsLeft;
        const std::size_t at = saved.formatAt;
        // Data that ends before the promised number of runs counts as the end of the piece, and
        // apply() goes on to the next one.
        if (at + 5 > runs_.bytes.size()) return {static_cast<int>(Run::Damaged), 0, 0};
        saved.formatAt += 5;
        // A run is five bytes: code, count and value. Code and value are signed, while the count
        // goes from 0 to 255.
        return {static_cast<SHORT>(runs_.word(at)), runs_.byte(at + 2), static_cast<SHORT>(runs_.word(at + 3))};
    }

    // Paragraph formats: found through the index, or from the fallback position.
    void loadFormat(WORD number) {
        const long start = number < kIndexSize && index_[number] >= 0 ? base_ + index_[number] : fallback_;
        const long at = lookup(formatKind_, number, start);
        // Reset first, so a missing record leaves the default paragraph and format number 0.
        format_ = {};
        saved.format = 0;
        if (at < 0) return;
        const Data d = unpack(at);
        // From version 7 on, a word stands before the fields.
        std::size_t p = version_ >= 7 ? 2 : 0;
        constexpr std::array<ParaAlign, 4> kAlign = {ParaAlign::Left, ParaAlign::Centre, ParaAlign::Right,
                                                     ParaAlign::Justify};
        format_.number = number;
        format_.align = kAlign[d.word(p) & 3];
        format_.left = static_cast<SHORT>(d.word(p + 2));
        format_.firstLine = static_cast<SHORT>(d.word(p + 4));
        format_.right = static_cast<SHORT>(d.word(p + 6));
        p += 8;
        format_.before = std::max(d.byte(p++), 0);
        format_.after = std::max(d.byte(p++), 0);
        format_.lineSpacing = std::max(d.byte(p++), 0);
        int count = std::max(d.byte(p++), 0);
        if (count > kMaxTabs) count = 0;
        constexpr std::array<TabType, 4> kTypes = {TabType::Left, TabType::Centre, TabType::Right, TabType::Character};
        for (int i = 0; i < count; ++i, p += 2) {
            // The two low bits are the type, the next two the leader, and the rest the position in
            // units of 8 twips. 0xB46 is a right tab with a dot leader at 180 * 8 = 1440.
            const WORD tab = d.word(p);
            const int leader = tab >> 2 & 3;
            format_.tabs.push_back({kTypes[tab & 3],
                                    static_cast<BYTE>(leader == 1   ? '.'
                                                      : leader == 2 ? '_'
                                                                    : 0),
                                    static_cast<LONG>((tab >> 4) * 8)});
        }
        saved.format = number;
    }

    // The paragraph's indents, alignment, spacing and tabs.
    void sendParagraph() const {
        const ParagraphFormat& f = format_;
        // The first line is stored relative to the left indent but sent as a position of its own,
        // so the two are added.
        out.putIndents(f.left, f.right, f.left + f.firstLine);
        out.putAlign(f.align);
        // The default of 2 units gives lines of 240 twips.
        out.putSpacing(LineSpacing::AtLeast, 120 * f.lineSpacing, 60 * f.before, 60 * f.after);
        out.startTabs();
        LONG last = 0;
        for (const Tab& tab : f.tabs) {
            // Stops must rise. One at zero, or not beyond the stop before it, is dropped.
            if (tab.position <= last) continue;
            out.putTab({tab.type, '.', tab.leader, tab.position});
            last = tab.position;
        }
        // Behind the format's own stops the line is filled with default ones. An interval of zero
        // means none and would also divide by zero below.
        if (tabInterval_ != 0) {
            const LONG end = rightMargin_ - leftMargin_ - f.right;
            // The next multiple beyond the last stop: with an interval of 720, a last stop at 1000
            // leads to 1440, and one at 1440 leads to 2160.
            LONG at = (last / tabInterval_ + 1) * tabInterval_;
            for (int n = 0; at < end && n < kMaxFilledTabs; at += tabInterval_, ++n) {
                out.putTab({TabType::Left, '.', 0, at});
            }
        }
        out.endTabs();
    }

    // Reading: the runs due before the next text byte, then that byte.
    Ending readStep() {
        Ending ending = Ending::None;
        while (saved.textLeft == 0) {
            const FormatRun run = nextRun();
            // Set before apply(), which may replace it with a long count or with the end mark.
            saved.textLeft = run.count;
            saved.runValue = run.value;
            if (apply(run, ending) == Ending::Document) return Ending::Document;
        }
        if (saved.textLeft < 0) return Ending::Document;
        int byte = text_.byte(saved.textAt);
        // A loop, because the next piece may be empty as well.
        while (byte < 0) {  // the piece is used up: the text goes on in the next one
            if (!nextTextPiece()) return Ending::Document;
            byte = text_.byte(saved.textAt);
        }
        ++saved.textAt;
        // Control bytes count toward the run too, even those that produce no output.
        --saved.textLeft;
        if (byte >= 0x20) {
            out.putChar(static_cast<WORD>(byte));
        } else if (byte == '\r') {
            ending = Ending::Paragraph;
        } else if (byte == 5) {
            field();
        }
        return ending;
    }

    bool nextTextPiece() {
        // The saved piece number moves on after a successful load, so it stays on the last good
        // piece if the next is absent.
        if (saved.textPiece + 1 >= textCount_ || !loadText(static_cast<WORD>(saved.textPiece + 1))) return false;
        ++saved.textPiece;
        saved.textAt = 0;
        return true;
    }

    // The byte 5 in the text says that a field is there, and the latest run's value says which.
    // Other values leave nothing in the text.
    void field() const {
        switch (saved.runValue) {
            case 2:
                out.putSpecial(SpecialChar::PageNumber);
                break;
            case 4:
                out.putSpecial(SpecialChar::Time);
                break;
            case 7:
                out.putSpecial(SpecialChar::Date);
                break;
            default:
                break;
        }
    }

    // A run's change; a paragraph end it brings takes effect after the next text byte.
    Ending apply(const FormatRun& run, Ending& ending) {
        if (run.code == static_cast<int>(Run::NextPiece) || run.code == static_cast<int>(Run::Damaged)) {
            if (saved.formatPiece + 1 >= formatCount_ || !loadFormatPiece(static_cast<WORD>(saved.formatPiece + 1))) {
                saved.textLeft = -1;
                return Ending::Document;
            }
            // The new piece starts at its first run with its own run count. textLeft is still
            // zero, so readStep() fetches that run right away.
            ++saved.formatPiece;
            saved.formatAt = 0;
            saved.runsLeft = runsOf(saved.formatPiece);
            return Ending::None;
        }
        // Negative codes would show this bit too in two's complement, so they are ruled out first.
        if (run.code >= 0 && (run.code & kFormatRun)) {
            // Naming the format already in force sends nothing.
            if (run.value != format_.number) {
                loadFormat(static_cast<WORD>(run.value));
                pending_ = true;
            }
            return Ending::None;
        }
        switch (static_cast<Run>(run.code)) {
            case Run::Count:
                // The long count is read as unsigned, which allows up to 65535 text bytes. Without
                // the mark the run covers no text and the next one follows.
                saved.textLeft = run.count == kLongCount ? run.value & 0xFFFF : 0;
                break;
            case Run::ParagraphEnd:
            case Run::ParagraphEndToo:
                // Passed back through the reference while apply() returns None, so readStep()
                // still takes one text byte before it reports the paragraph end.
                ending = Ending::Paragraph;
                break;
            case Run::PageBreak:
                out.putSpecial(SpecialChar::HardPageBreak);
                break;
            case Run::HardHyphen:
                out.putSpecial(SpecialChar::HardHyphen);
                break;
            case Run::OptionalHyphen:
                out.putSpecial(SpecialChar::OptionalHyphen);
                break;
            case Run::HardSpace:
                out.putSpecial(SpecialChar::HardSpace);
                break;
            case Run::Bold:
                // 1 switches on, and other values switch off.
                setAttribute(kBold, run.value == 1);
                break;
            case Run::Italic:
                setAttribute(kItalic, run.value == 1);
                break;
            case Run::Underline:
                setAttribute(kUnderline, run.value == 1);
                break;
            case Run::Strikeout:
                setAttribute(kStrikeout, run.value == 1);
                break;
            case Run::Font:
                saved.font = static_cast<WORD>(run.value);
                out.putFontById(saved.font);
                break;
            case Run::Height:
                // A value of 120 gives 24 half points. Values below 5 would come out as zero and
                // give the default height instead.
                saved.height = static_cast<WORD>((run.value & 0xFFFF) / 5 == 0 ? 24 : (run.value & 0xFFFF) / 5);
                out.putHeight(saved.height);
                break;
            case Run::Script:
                script(run.value);
                break;
            case Run::Tab:
                out.putSpecial(SpecialChar::Tab);
                break;
            default:
                break;
        }
        return Ending::None;
    }

    void setAttribute(Attribute bit, bool on) { kAttributes.put(out, saved.attributes, bit, on); }

    // 1 raises, 2 or -1 lowers, anything else sets the line back.
    void script(int value) {
        // Both states are read before the first change, so the tests below do not depend on what
        // setAttribute() has done in between.
        const bool wasSuper = saved.attributes & kSuperscript;
        const bool wasSub = saved.attributes & kSubscript;
        if (value == 1) {
            // The opposite position is taken off first, so the two are not in force together.
            if (wasSub) setAttribute(kSubscript, false);
            setAttribute(kSuperscript, true);
        } else if (value == 2 || value == -1) {
            if (wasSuper) setAttribute(kSuperscript, false);
            setAttribute(kSubscript, true);
        } else {
            if (wasSuper) setAttribute(kSuperscript, false);
            if (wasSub) setAttribute(kSubscript, false);
        }
    }

    BYTE version_ = 0;
    DWORD fontKind_ = 0;
    WORD fontCount_ = 0;
    long maxHeaders_ = 1;
    long chainStart_ = 0;
    LONG tabInterval_ = 0;
    LONG leftMargin_ = 0;
    LONG rightMargin_ = 0;
    DWORD formatKind_ = 0;
    DWORD documentKind_ = 0;
    // Offsets from base_ by format number, which spare loadFormat() a walk along the chain from
    // its start.
    std::array<long, kIndexSize> index_{};
    long base_ = 0;
    long fallback_ = 0;
    bool documentReady_ = false;
    long documentAt_ = -1;
    Data document_;
    std::size_t textTable_ = 0;
    WORD textCount_ = 0;
    std::size_t formatTable_ = 0;
    WORD formatCount_ = 0;
    Data text_;
    WORD textLoaded_ = 0;
    bool textReady_ = false;
    Data runs_;
    WORD formatLoaded_ = 0;
    bool formatReady_ = false;
    // The format last loaded. Its number is compared with that of a format run, so repeated runs
    // do not unpack the record again.
    ParagraphFormat format_;
    // Set when the layout has to go out before the next step of the reading loop.
    bool pending_ = true;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::JustWriteFilter)
