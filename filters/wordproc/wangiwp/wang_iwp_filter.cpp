// RF70IWP reads Wang IWP documents. A page list at offset 256 names the first 1024-byte block of each page;
// a page is a chain of blocks, each of 1022 data bytes and the number of the next, that holds the page's text,
// the end marker 0x1F 0xFF and then the page's attribute runs, pairs of a count and a code that are used from the
// last to the first. Single bytes of the text end paragraphs, write tabs, indent tabs and tabs aligned on a
// decimal point, centre and open rulers: a line spacing code and a row of columns with tab marks.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr long kBlockSize = 1024;
constexpr long kBlockData = 1022;
constexpr long kPageList = 256;
constexpr std::size_t kMaxPages = 255;
constexpr std::size_t kGroupSize = 100;
constexpr std::size_t kMaxTabs = 200;
constexpr LONG kTwipsPerColumn = 144;
constexpr LONG kDefaultRight = 11520;
constexpr int kMarker = 0x1F;
constexpr int kMarkerEnd = 0xFF;
constexpr int kPageEnded = -2;  // the page's chain ended before its end marker

enum Code : BYTE {
    kBlank = 0x20,
    kCentre = 0x81,
    kTab = 0x82,
    kParagraphEnd = 0x83,
    kIndentTab = 0x84,
    kDecimalTab = 0x85,
    kRuler = 0x86,
    kBlank88 = 0x88,
    kBlank89 = 0x89,
    kBlank8A = 0x8A,
    kHardSpace = 0xAB,
};

struct Attributes {
    bool bold = false;
    bool underline = false;
    bool doubleUnderline = false;
    bool superscript = false;
    bool subscript = false;
};
// The order in which a step sends them.
constexpr wordproc::AttrOf<Attributes> kAttributes[] = {
    {CharAttr::Bold, [](const Attributes& a) { return a.bold; }},
    {CharAttr::Underline, [](const Attributes& a) { return a.underline; }},
    {CharAttr::DoubleUnderline, [](const Attributes& a) { return a.doubleUnderline; }},
    {CharAttr::Superscript, [](const Attributes& a) { return a.superscript; }},
    {CharAttr::Subscript, [](const Attributes& a) { return a.subscript; }},
};

// What a run's code turns on: 0 to 8 plain, underlined, doubly underlined, raised or lowered, and 18 to 26 the
// same in bold. Other codes turn nothing on.
Attributes attributesOf(int code) {
    const bool bold = code >= 18 && code <= 26;
    const int base = bold ? code - 18 : code;
    if (base < 0 || base > 8) return {};
    Attributes a;
    a.bold = bold;
    a.underline = base % 3 == 1;
    a.doubleUnderline = base % 3 == 2 && base != 0;
    a.superscript = base >= 3 && base <= 5;
    a.subscript = base >= 6;
    return a;
}

struct Pair {
    BYTE count = 0;
    BYTE code = 0;
};

struct SaveData {
    long position = 0;
    long ruler = 0;  // the position after the last ruler's 0x86; 0 when none
    LONG lineSpacing = 240;
    WORD page = 0;
    SHORT group = -1;  // the group of pairs to load when the table is used up
    WORD pair = 0;     // index in the table
    LONG left = 0;     // characters left in the current run, less one
    WORD code = 0;
    WORD block = 0;  // the block being read
    Attributes attributes;
    BYTE alignment = 1;
    LONG indent = 0;
    SHORT pending = -1;  // the byte after a lone 0x1F, read again next
    WORD links = 0;      // links followed along the page's text
    bool chainEnded = false;
    bool ended = false;                        // the last page's end marker was met
    std::array<BYTE, kMaxTabs / 8> aligned{};  // tab stops aligned on a decimal point, by number
};

class WangIwpFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::WangIWP), FormatClass::WordProcessing, "WangIWP"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:38:32";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        const long size = in.size();
        fileBlocks_ = static_cast<WORD>(std::min<long>(size / kBlockSize + (size % kBlockSize != 0), 0xFFFF));
        readPageList();
        if (!pages_.empty()) {
            saved.page = 0;
            saved.block = pages_[0];
            positionAtPage();
        }
        return OpenResult::Ok;
    }

    void seek() {
        in.seek(saved.position);
        if (pages_.empty()) return;
        const SaveData kept = saved;
        loadPairs();
        if (kept.group + 1 >= 0 && static_cast<std::size_t>(kept.group + 1) + 1 < groups_.size()) {
            loadGroup(static_cast<std::size_t>(kept.group + 1));
        }
        saved = kept;
        in.seek(saved.position);
    }

    void read() {
        tabCounter_ = 0;
        tabIndex_ = 0;
        textSeen_ = false;
        scanned_ = false;
        if (pages_.empty() || saved.ended) {
            out.putBreak(BreakType::EndOfFile);
            return;
        }
        if (saved.ruler != 0 && in.tell() != 0) replayRuler();
        sendState();
        while (readItem() == Flow::Continue) {
        }
    }

private:
    void readPageList() {
        in.seek(kPageList);
        const int count = in.u16le();
        if (count == 0) return;
        in.u16le();
        for (int i = 0; i < 2; ++i) {
            const WORD block = in.u16le();
            if (block != 0) pages_.push_back(block);
        }
        in.u16le();
        while (pages_.size() < kMaxPages - 1 && !in.atEnd()) {
            const int low = in.get();
            const int high = in.get();
            if (high < 0 || high & 0x80) break;
            pages_.push_back(static_cast<WORD>(high << 8 | low));
        }
    }

    // Chains. Every walk ends: at a link that leads nowhere, at a block met before, or after as many links as
    // the file has blocks.
    class Chain {
    public:
        Chain(frame::Input& in, WORD blocks, long position) : in_(in), visited_(blocks) {
            in_.seek(position);
            mark(static_cast<std::size_t>(position / kBlockSize));
        }
        int next() {
            if (ended_) return -1;
            const int byte = in_.get();
            if (byte < 0) return -1;
            if (in_.tell() % kBlockSize == kBlockData) follow();
            return byte;
        }
        long position() const { return in_.tell(); }

    private:
        void follow() {
            const int low = in_.get();
            const int high = in_.get();
            const long link = high < 0 ? -1 : static_cast<SHORT>(high << 8 | low);
            if (link <= 0 || static_cast<std::size_t>(link) >= visited_.size() || visited_[link]) {
                ended_ = true;
                return;
            }
            mark(static_cast<std::size_t>(link));
            in_.seek(link * kBlockSize);
        }
        void mark(std::size_t block) {
            if (block < visited_.size()) visited_[block] = true;
        }

        frame::Input& in_;
        std::vector<bool> visited_;
        bool ended_ = false;
    };

    void positionAtPage() {
        loadPairs();
        in.seek(saved.block * kBlockSize);
    }

    // The pairs follow the page's end marker, the first 0x1F 0xFF along its chain; they are read in groups of
    // 100, of which the table keeps the last, and the position of each group is kept to read it again.
    void loadPairs() {
        groups_.clear();
        Chain chain(in, fileBlocks_, pages_[saved.page] * kBlockSize);
        for (int byte = chain.next(), previous = -1; byte >= 0; previous = byte, byte = chain.next()) {
            if (previous == kMarker && byte == kMarkerEnd) break;
        }
        std::size_t index = 0;
        bool any = false;
        for (std::size_t n = 0;; ++n) {
            if (n % kGroupSize == 0) groups_.push_back(chain.position());
            const int count = chain.next();
            const int code = chain.next();
            if (count < 0 || code < 0) {
                if (n % kGroupSize == 0) groups_.pop_back();
                break;
            }
            index = n % kGroupSize;
            table_[index] = {static_cast<BYTE>(count), static_cast<BYTE>(code)};
            any = true;
            if (code == kMarkerEnd) break;
        }
        saved.group = static_cast<SHORT>(static_cast<long>(groups_.size()) - 2);
        if (!any) {
            saved.pair = 0;
            saved.left = -1;
            return;
        }
        saved.pair = static_cast<WORD>(index);
        saved.left = LONG{table_[index].count} - 1;
        saved.code = table_[index].code;
    }

    void loadGroup(std::size_t group) {
        const long back = in.tell();
        Chain chain(in, fileBlocks_, groups_[group]);
        for (Pair& pair : table_) {
            const int count = chain.next();
            const int code = chain.next();
            pair = {static_cast<BYTE>(std::max(count, 0)), static_cast<BYTE>(std::max(code, 0))};
        }
        in.seek(back);
    }

    // Runs: each pair gives its count of characters the code.
    void nextPair(bool apply) {
        if (saved.pair > 0) {
            --saved.pair;
        } else if (saved.group >= 0) {
            loadGroup(static_cast<std::size_t>(saved.group));
            saved.pair = kGroupSize - 1;
            --saved.group;
        } else {
            if (apply) applyCode(saved.code);
            return;
        }
        const Pair& pair = table_[saved.pair];
        saved.left = LONG{pair.count} - 1;
        saved.code = pair.code;
        if (apply) applyCode(saved.code);
    }

    // What the code holds is turned on, then what it lacks off; bold ends only with a code below 9.
    void applyCode(int code) {
        const Attributes want = attributesOf(code);
        Attributes& a = saved.attributes;
        if (want.bold) setAttr(a.bold, CharAttr::Bold, true);
        if (want.underline) setAttr(a.underline, CharAttr::Underline, true);
        if (want.doubleUnderline) setAttr(a.doubleUnderline, CharAttr::DoubleUnderline, true);
        if (want.superscript) setAttr(a.superscript, CharAttr::Superscript, true);
        if (want.subscript) setAttr(a.subscript, CharAttr::Subscript, true);
        if (!want.bold && code < 9) setAttr(a.bold, CharAttr::Bold, false);
        if (!want.underline) setAttr(a.underline, CharAttr::Underline, false);
        if (!want.doubleUnderline) setAttr(a.doubleUnderline, CharAttr::DoubleUnderline, false);
        if (!want.superscript) setAttr(a.superscript, CharAttr::Superscript, false);
        if (!want.subscript) setAttr(a.subscript, CharAttr::Subscript, false);
    }

    void setAttr(bool& flag, CharAttr attr, bool on) const {
        if (flag == on) return;
        flag = on;
        out.putAttr(attr, on);
    }

    // The byte reader: the text of the pages in their order, with the runs counted.
    int textByte(bool apply = true) {
        if (saved.left < 0) nextPair(apply);
        const int byte = pageByte();
        if (saved.left > -0x7FFF) --saved.left;
        return byte;
    }

    int pageByte() {
        int byte = saved.pending;
        saved.pending = -1;
        if (byte < 0) byte = chainByte();
        if (byte == kPageEnded) return nextPage();
        if (byte != kMarker) return byte;
        const int next = chainByte();
        if (next == kMarkerEnd || next == kPageEnded) return nextPage();
        saved.pending = static_cast<SHORT>(next);
        return kMarker;
    }

    int chainByte() {
        if (saved.chainEnded) return kPageEnded;
        const int byte = in.get();
        if (byte < 0) return -1;
        if (in.tell() % kBlockSize == kBlockData) followLink();
        return byte;
    }

    void followLink() {
        const int low = in.get();
        const int high = in.get();
        const long link = high < 0 ? -1 : static_cast<SHORT>(high << 8 | low);
        if (link <= 0 || link >= fileBlocks_ || saved.links >= fileBlocks_) {
            saved.chainEnded = true;
            return;
        }
        ++saved.links;
        saved.block = static_cast<WORD>(link);
        in.seek(link * kBlockSize);
    }

    int nextPage() {
        if (static_cast<std::size_t>(saved.page) + 1 >= pages_.size()) {
            saved.ended = true;
            return -1;
        }
        ++saved.page;
        saved.block = pages_[saved.page];
        saved.links = 0;
        saved.chainEnded = false;
        positionAtPage();
        out.putSpecial(SpecialChar::HardPageBreak);
        return kMarker;
    }

    void sendState() const {
        wordproc::putAttrsOn<Attributes>(out, kAttributes, saved.attributes);
        out.putMargins(0, right_);
        out.putAlign(static_cast<ParaAlign>(saved.alignment));
        out.putIndents(saved.indent, 0, saved.indent);
        if (saved.aligned != std::array<BYTE, kMaxTabs / 8>{}) sendTabs();
    }

    Flow readItem() {
        const int byte = textByte();
        switch (byte) {
            case -1:
                out.putBreak(BreakType::EndOfFile);
                return Flow::Stop;
            case kMarker:
            case kParagraphEnd:
                return endParagraph();
            case kBlank:
            case kBlank88:
            case kBlank89:
            case kBlank8A:
                out.putChar(' ');
                break;
            case kCentre:
                if (saved.alignment != 3) {
                    saved.alignment = 3;
                    out.putAlign(ParaAlign::Centre);
                }
                break;
            case kTab:
                ++tabCounter_;
                out.putSpecial(SpecialChar::Tab);
                break;
            case kIndentTab:
                indentTab();
                break;
            case kDecimalTab:
                if (!scanned_) scanDecimalTabs();
                out.putSpecial(SpecialChar::Tab);
                break;
            case kRuler:
                return inlineRuler();
            case kHardSpace:
                out.putSpecial(SpecialChar::HardSpace);
                break;
            default:
                if (byte > kBlank) {
                    out.putChar(static_cast<WORD>(byte));
                    textSeen_ = true;
                }
                break;
        }
        return Flow::Continue;
    }

    // The paragraph's centring and indent end before its break, where a reader takes the position.
    Flow endParagraph() {
        tabCounter_ = 0;
        tabIndex_ = 0;
        scanned_ = false;
        textSeen_ = false;
        setAttr(saved.attributes.subscript, CharAttr::Subscript, false);
        setAttr(saved.attributes.superscript, CharAttr::Superscript, false);
        const bool centred = saved.alignment != 1;
        const bool indented = saved.indent != 0;
        saved.alignment = 1;
        saved.indent = 0;
        if (out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        if (centred) out.putAlign(ParaAlign::Left);
        if (indented) out.putIndents(0, 0, 0);
        return Flow::Continue;
    }

    void indentTab() {
        ++tabCounter_;
        const bool stored = tabIndex_ < tabCount_;
        const LONG column = stored ? LONG{tabs_[tabIndex_]} : -1;
        saved.indent = (column + 2) * kTwipsPerColumn;
        ++tabIndex_;
        if (!textSeen_ && stored) {
            out.putIndents(saved.indent, 0, saved.indent);
        } else {
            out.putSpecial(SpecialChar::Tab);
            out.putIndents(saved.indent, 0, 0);
        }
    }

    // Rulers: a spacing code, then blanks for columns and 0x82 for a tab stop at its column, up to 0x83.
    Flow inlineRuler() {
        saved.ruler = in.tell();
        saved.aligned = {};
        const int end = readRuler([this] { return textByte(false); });
        if (end == kMarker) return endParagraph();
        if (end < 0) {
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;
        }
        return Flow::Continue;
    }

    void replayRuler() {
        const long back = in.tell();
        Chain chain(in, fileBlocks_, saved.ruler);
        readRuler([&] { return chain.next(); });
        in.seek(back);
    }

    template <class Next>
    int readRuler(Next next) {
        int byte = next();
        saved.lineSpacing = spacingOf(byte);
        long columns = 0;
        tabCount_ = 0;
        for (; byte >= 0 && byte != kParagraphEnd && byte != kMarker; byte = next()) {
            if (byte != kBlank && byte != kTab) continue;
            columns = std::min(columns + 1, 0xFFFFL);
            if (byte == kTab && tabCount_ < kMaxTabs) tabs_[tabCount_++] = static_cast<WORD>(columns);
        }
        sendTabs();
        const LONG right = static_cast<LONG>((columns + 2) * kTwipsPerColumn);
        if (right != right_) {
            right_ = right;
            out.putMargins(0, right_);
        }
        out.putSpacing(LineSpacing::Exactly, saved.lineSpacing, 0, 0);
        return byte;
    }

    static LONG spacingOf(int byte) {
        switch (byte) {
            case '0':
                return 0;
            case '2':
                return 480;
            case '3':
                return 720;
            case 'H':
                return 120;
            case 'Q':
                return 60;
            case 'W':
                return 180;
            default:
                return 240;
        }
    }

    void sendTabs() const {
        out.startTabs();
        for (std::size_t i = 0; i < tabCount_; ++i) {
            const LONG position = (LONG{tabs_[i]} + 2) * kTwipsPerColumn;
            if (isAligned(i)) {
                out.putTab({TabType::Character, '.', ' ', position});
            } else {
                out.putTab({TabType::Left, 0, ' ', position});
            }
        }
        out.endTabs();
    }

    bool isAligned(std::size_t i) const { return i < kMaxTabs && (saved.aligned[i / 8] >> (i % 8)) & 1u; }

    // The first decimal tab of a paragraph marks which of its tabs are aligned ones.
    void scanDecimalTabs() {
        scanned_ = true;
        const long back = in.tell();
        Chain chain(in, fileBlocks_, back);
        std::size_t counter = tabCounter_;
        bool added = markAligned(counter++);
        for (int byte = chain.next(); byte >= 0 && byte != kParagraphEnd && byte != kMarker; byte = chain.next()) {
            if (byte == kTab || byte == kIndentTab) ++counter;
            if (byte == kDecimalTab) added = markAligned(counter++) || added;
        }
        in.seek(back);
        if (added) sendTabs();
    }

    bool markAligned(std::size_t i) {
        if (i >= kMaxTabs || isAligned(i)) return false;
        saved.aligned[i / 8] = static_cast<BYTE>(saved.aligned[i / 8] | (1u << (i % 8)));
        return true;
    }

    std::vector<WORD> pages_;
    WORD fileBlocks_ = 0;
    std::array<Pair, kGroupSize> table_{};
    std::vector<long> groups_;  // the position of each group of pairs of the current page
    std::array<WORD, kMaxTabs> tabs_{};
    std::size_t tabCount_ = 0;
    LONG right_ = kDefaultRight;
    std::size_t tabCounter_ = 0;
    std::size_t tabIndex_ = 0;
    bool textSeen_ = false;
    bool scanned_ = false;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::WangIwpFilter)
