// RF67XY reads XyWrite and Nota Bene documents: text in code page 437 in which formatting is written as commands
// between the guillemets 0xAE and 0xAF («LM10», «MDBO»), two letters and their arguments. A line feed ends a
// paragraph. Horizontal measures are character cells of 144 twips, with the text's right edge at cell 78; sizes
// are half points. Headers, footers and footnotes are commands whose text runs up to their closing ».
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "filters/frame/exports.h"
#include "filters/wordproc/common/char_attrs.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kTwipsPerCell = 144;
constexpr LONG kRightEdge = 78;  // in cells
constexpr int kOpen = 0xAE;      // «
constexpr int kClose = 0xAF;     // »
constexpr int kMaxTabs = 21;
constexpr int kDefaultTabs = 21;
constexpr long kMaxWhole = 65535;      // digits beyond this say nothing a page could hold
constexpr long kMaxMeasure = 1 << 20;  // a bound on what commands add up, far beyond any page

LONG bounded(long value) {
    return static_cast<LONG>(std::clamp(value, -kMaxMeasure, kMaxMeasure));
}

constexpr WORD letters(std::string_view name) {
    return static_cast<WORD>(name[0] << 8 | name[1]);
}

enum class Command : WORD {
    Align = letters("AL"),
    Columns = letters("CO"),
    EndColumns = letters("EC"),
    SaveSettings = letters("CT"),
    Date = letters("DA"),
    Centre = letters("FC"),
    FlushLeft = letters("FL"),
    FlushRight = letters("FR"),
    Footnote = letters("FN"),
    IndentParagraph = letters("IP"),
    Justify = letters("JU"),
    NoJustify = letters("NJ"),
    LineLead = letters("LL"),
    LeftMargin = letters("LM"),
    LineSpacing = letters("LS"),
    Mode = letters("MD"),
    PageBreak = letters("PG"),
    PageNumber = letters("PN"),
    PrintType = letters("PT"),
    RunningFooter = letters("RF"),
    RunningHeader = letters("RH"),
    RightMargin = letters("RM"),
    RestoreTabs = letters("RT"),
    SectionNumber = letters("SN"),
    Size = letters("SZ"),
    ClearTabs = letters("TC"),
    Time = letters("TM"),
    DefaultTabs = letters("TR"),
    TabSet = letters("TS"),
    UnderlineStyle = letters("UL"),
};

// The character mode, one bit per attribute.
enum Mode : BYTE { kBold = 0x01, kUnderline = 0x02, kItalic = 0x04, kSuperscript = 0x08, kSubscript = 0x10 };

enum class TabSource : BYTE { Default, None, Command };
enum class Axis { Cells, HalfPoints };

struct Tab {
    TabType kind = TabType::Left;
    LONG cell = 0;
    bool operator==(const Tab&) const = default;
};
using Tabs = std::array<Tab, kMaxTabs>;

// Stops every 8 cells.
constexpr Tabs defaultTabs() {
    Tabs tabs{};
    for (int i = 0; i < kDefaultTabs; ++i) tabs[i] = {TabType::Left, static_cast<LONG>(8 * (i + 1))};
    return tabs;
}

// What the commands change about paragraphs and characters. The tab list is kept whole, since a «TS» list may
// move the stops of the one before it.
struct ParagraphSet {
    ParaAlign alignment = ParaAlign::Left;
    bool justified = false;
    WORD size = 24;  // half points
    LONG left = 0;   // cells
    LONG right = kRightEdge;
    LONG firstIndent = 0;  // cells from the left margin
    LONG indent = 0;       // of the following lines
    BYTE mode = 0;
    BYTE tabCount = kDefaultTabs;
    TabSource tabSource = TabSource::Default;
    long tabCommand = -1;  // just after the letters of the «TS» in force
    Tabs tabs = defaultTabs();
};

struct ExtraSet {
    bool wordUnderline = false;
    WORD font = 0;
    LineSpacing spacingKind = LineSpacing::Exactly;
    LONG spacingAfter = 0;   // twips
    LONG lineSpacing = 120;  // half the twips of a line
};

enum class SubdocKind : WORD { Header = 1, Footer = 2, Footnote = 3 };

struct SaveData {
    long position = 0;
    bool inSubdoc = false;
    bool announcePending = false;  // the sub-document's information is still to be given
    bool columnSeen = false;       // «CO» and «EC» end the paragraph first and act when met again
    ParagraphSet para;
    ExtraSet extra;
    ParagraphSet storedPara;  // the settings «CT» keeps and «CO» and «EC» bring back
    ExtraSet storedExtra;
    ParagraphSet bodyPara;  // the body's settings while a sub-document is read
    ExtraSet bodyExtra;
    SubdocKind subdocKind = SubdocKind::Header;
    WORD selector = 1;
};

// A unit's size as fractions: cells and half points per unit.
struct Unit {
    std::string_view name;
    long cellsNum, cellsDen;
    long halfPointsNum, halfPointsDen;
};

constexpr std::array<Unit, 9> kUnits = {{
    {"IN", 10, 1, 144, 1},
    {"DI", 1, 1, 72, 5},
    {"PI", 5, 3, 24, 1},
    {"CM", 500, 127, 7200, 127},
    {"MM", 50, 127, 720, 127},
    {"CI", 222, 125, 15984, 625},
    {"DD", 37, 250, 552, 259},
    {"LI", 5, 3, 24, 1},
    {"PT", 5, 36, 2, 1},
}};

// Nota Bene's characters 144-255, given by the hexadecimal escape.
constexpr std::array<BYTE, 112> kNotaBeneMap = {
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0x40, 0x9c, 0x40, 0x40, 0x9f, 0xa0, 0xa1, 0xa2,
    0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0x40, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf, 0xb0, 0xb1, 0xb2, 0xb3, 0xb4, 0x40,
    0x40, 0x40, 0x40, 0xb9, 0xba, 0xbb, 0xbc, 0x9b, 0x9d, 0xbf, 0xc0, 0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0x40, 0x40, 0xc8,
    0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0xd9, 0xda, 0xdb,
    0xdc, 0x40, 0x40, 0xdf, 0x40, 0xe1, 0x40, 0x40, 0x40, 0x40, 0xe6, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
    0x40, 0x40, 0xf1, 0x40, 0x40, 0x40, 0x40, 0xf6, 0x40, 0xf8, 0x40, 0xfa, 0x40, 0x40, 0xfd, 0xfe, 0xff};

// The two-byte escape's codes 16-67.
constexpr int kCodeMapFirst = 16;
constexpr std::array<BYTE, 52> kCodeMap = {
    0x9e, 0xcf, 0xd1, 0xb7, 0xb8, 0xbe, 0xd3, 0xd4, 0xd6, 0xd5, 0x40, 0xb5, 0xd0, 0xd2, 0xd8, 0xd7, 0xc7, 0xb6,
    0xbd, 0xdd, 0xc6, 0xde, 0xe0, 0x40, 0xf0, 0x40, 0xe2, 0xf2, 0xe3, 0x40, 0xf3, 0xe5, 0xe4, 0xf4, 0xe6, 0x40,
    0x40, 0x40, 0xf5, 0xe7, 0x40, 0xf7, 0xe8, 0xe9, 0xf9, 0xeb, 0xfb, 0xec, 0x40, 0xee, 0x40, 0xef};

struct CodeChar {
    int code;
    BYTE ch;
};
constexpr std::array<CodeChar, 7> kOtherCodes = {
    {{123, 0xED}, {126, 0xEA}, {129, 0xE1}, {142, 0xAC}, {143, 0xAB}, {145, 0xFC}, {158, 0xA9}}};
constexpr int kLastCode = 525;

// A command's numeric arguments: at most two, relative when a sign stood before one of them.
struct Args {
    std::array<long, 2> values{};
    int count = 0;
    bool relative = false;
};

class XyWriteFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::XyWriteNotaBene), FormatClass::WordProcessing, "XyWrite / Nota Bene"},
        {static_cast<WORD>(FormatId::Signature), FormatClass::WordProcessing, "XyWrite / Nota Bene"}};

    OpenResult open(FormatId id) {
        charSet = CharSet::Oem;
        notaBene_ = id == FormatId::Signature;
        saved = {};
        saved.storedPara = saved.bodyPara = saved.para;
        saved.storedExtra = saved.bodyExtra = saved.extra;
        in.seek(0);
        return OpenResult::Ok;
    }

    void read() {
        if (saved.announcePending) announce();
        sendState(0);
        for (;;) {
            const BreakType type = readParagraph();
            if (type == BreakType::SubdocBegin) beginSubdoc();
            const Flow flow = out.putBreak(type);
            if (type == BreakType::EndOfFile) return;
            if (type == BreakType::SubdocBegin && flow == Flow::Continue) announce();
            if (type == BreakType::SubdocEnd) leaveSubdoc();
            if (flow == Flow::Stop) return;
        }
    }

private:
    // The text of a paragraph up to the byte or command that ends it, and the break that ends it.
    BreakType readParagraph() {
        for (;;) {
            const int byte = in.get();
            switch (byte) {
                case -1:
                case 0x1A:
                    return BreakType::EndOfFile;
                case '\n':
                    return BreakType::Paragraph;
                case '\r':
                    break;
                case '\t':
                    out.putSpecial(SpecialChar::Tab);
                    break;
                case '~':
                    out.putSpecial(SpecialChar::OptionalHyphen);
                    break;
                case 0xFA:
                    out.putSpecial(SpecialChar::HardHyphen);
                    break;
                case kOpen:
                    if (const auto ends = command()) return *ends;
                    break;
                case kClose:
                    if (saved.inSubdoc) return BreakType::SubdocEnd;
                    break;
                case 0xFE:
                    codeEscape();
                    break;
                case 0xFF:
                    hexEscape();
                    break;
                default:
                    out.putChar(static_cast<WORD>(byte));
                    break;
            }
        }
    }

    // Everything in force, sent at every step start and again when a sub-document gives the body back.
    void sendState(BYTE modeInForce) {
        sendSpacing();
        out.putMargins(0, kRightEdge * kTwipsPerCell);
        sendIndents();
        sendTabs();
        sendAlignment();
        out.putFontById(saved.extra.font);
        out.putHeight(saved.para.size);
        switchAttributes(modeInForce);
    }

    // Sub-documents: the body's settings are set aside while one is read and come back whole at its end.
    std::optional<BreakType> startSubdoc(SubdocKind kind, WORD selector) {
        if (saved.inSubdoc) return std::nullopt;
        saved.subdocKind = kind;
        saved.selector = selector;
        return BreakType::SubdocBegin;
    }

    void beginSubdoc() {
        saved.bodyPara = saved.para;
        saved.bodyExtra = saved.extra;
        saved.inSubdoc = true;
        saved.announcePending = true;
    }

    void announce() {
        saved.announcePending = false;
        out.subdocInfo(static_cast<WORD>(saved.subdocKind), saved.selector);
    }

    void leaveSubdoc() {
        const BYTE modeInForce = saved.para.mode;
        saved.inSubdoc = false;
        saved.announcePending = false;
        saved.para = saved.bodyPara;
        saved.extra = saved.bodyExtra;
        sendState(modeInForce);
    }

    // Commands. After «: » closes an empty command, else two letters name it. A command answers the break that
    // ends the paragraph it stands in, if it ends one.
    std::optional<BreakType> command() {
        const int first = in.get();
        if (first < 0 || first == kClose) return std::nullopt;
        const int second = in.get();
        if (second < 0 || second == kClose) return std::nullopt;
        return perform(static_cast<Command>(first << 8 | second));
    }

    std::optional<BreakType> perform(Command name) {
        ParagraphSet& p = saved.para;
        switch (name) {
            case Command::Align: {
                const int d = in.get();
                saved.extra.spacingKind = d == '0' ? LineSpacing::AtLeast : LineSpacing::Exactly;
                if (d != kClose) skipCommand();
                sendSpacing();
                break;
            }
            case Command::Columns:
            case Command::EndColumns:
                return columns();
            case Command::SaveSettings:
                skipCommand();
                saved.storedPara = saved.para;
                saved.storedExtra = saved.extra;
                return BreakType::Paragraph;
            case Command::Date:
                skipCommand();
                out.putSpecial(SpecialChar::Date);
                break;
            case Command::PageNumber:
                skipCommand();
                out.putSpecial(SpecialChar::PageNumber);
                break;
            case Command::Time:
                skipCommand();
                out.putSpecial(SpecialChar::Time);
                break;
            case Command::Centre:
            case Command::FlushLeft:
            case Command::FlushRight:
                in.get();
                p.alignment = name == Command::Centre      ? ParaAlign::Centre
                              : name == Command::FlushLeft ? ParaAlign::Left
                                                           : ParaAlign::Right;
                sendAlignment();
                break;
            case Command::Justify:
            case Command::NoJustify:
                in.get();
                p.justified = name == Command::Justify;
                sendAlignment();
                break;
            case Command::Footnote:
                in.get();
                return startSubdoc(SubdocKind::Footnote, 1);
            case Command::RunningHeader:
            case Command::RunningFooter: {
                const int which = in.get();
                const WORD selector = which == 'E' ? 1 : which == 'O' ? 2 : 3;
                return startSubdoc(name == Command::RunningHeader ? SubdocKind::Header : SubdocKind::Footer, selector);
            }
            case Command::IndentParagraph:
                indentParagraph();
                break;
            case Command::LeftMargin:
                leftMargin();
                break;
            case Command::RightMargin:
                rightMargin();
                break;
            case Command::LineLead:
                lineLead();
                break;
            case Command::LineSpacing:
                lineSpacing();
                break;
            case Command::Mode:
                mode();
                break;
            case Command::PageBreak:
                skipCommand();
                out.putSpecial(SpecialChar::HardPageBreak);
                break;
            case Command::PrintType: {
                const Args args = parseArgs(1, Axis::Cells, 0);
                if (args.count > 0) saved.extra.font = static_cast<WORD>(std::clamp(args.values[0], 0L, kMaxWhole));
                out.putFontById(saved.extra.font);
                break;
            }
            case Command::RestoreTabs:
                parseArgs(1, Axis::Cells, 0);
                sendTabs();
                break;
            case Command::SectionNumber:
                skipCommand();
                return BreakType::Paragraph;
            case Command::Size:
                size();
                break;
            case Command::ClearTabs:
            case Command::DefaultTabs:
                in.get();
                p.tabSource = name == Command::ClearTabs ? TabSource::None : TabSource::Default;
                p.tabCount = p.tabSource == TabSource::None ? 0 : kDefaultTabs;
                p.tabs = defaultTabs();
                sendTabs();
                break;
            case Command::TabSet:
                p.tabSource = TabSource::Command;
                p.tabCommand = in.tell();
                parseTabList();
                sendTabs();
                break;
            case Command::UnderlineStyle:
                underlineStyle();
                break;
            default:
                skipCommand();
                break;
        }
        return std::nullopt;
    }

    // Reads to the » that closes the command, past any commands nested in it.
    void skipCommand() {
        int depth = 1;
        while (depth > 0) {
            const int byte = in.get();
            if (byte < 0) return;
            if (byte == kOpen) ++depth;
            if (byte == kClose) --depth;
        }
    }

    // «CO» and «EC» end the paragraph before them and, met again at the next one's start, bring back the
    // settings «CT» kept.
    std::optional<BreakType> columns() {
        if (!saved.columnSeen) {
            saved.columnSeen = true;
            in.seek(in.tell() - 3);
            return BreakType::Paragraph;
        }
        saved.columnSeen = false;
        applyStoredSettings();
        skipCommand();
        return std::nullopt;
    }

    // Sends only what the stored settings change.
    void applyStoredSettings() {
        const ParagraphSet old = saved.para;
        const ExtraSet oldExtra = saved.extra;
        const ParagraphSet& p = saved.para = saved.storedPara;
        const ExtraSet& e = saved.extra = saved.storedExtra;
        if (e.lineSpacing != oldExtra.lineSpacing || e.spacingAfter != oldExtra.spacingAfter ||
            e.spacingKind != oldExtra.spacingKind) {
            sendSpacing();
        }
        if (p.left != old.left || p.right != old.right || p.firstIndent != old.firstIndent || p.indent != old.indent) {
            sendIndents();
        }
        if (p.tabCount != old.tabCount || p.tabSource != old.tabSource || p.tabCommand != old.tabCommand ||
            p.tabs != old.tabs) {
            sendTabs();
        }
        if (p.alignment != old.alignment || p.justified != old.justified) sendAlignment();
        if (e.font != oldExtra.font) out.putFontById(e.font);
        if (p.size != old.size) out.putHeight(p.size);
        switchAttributes(old.mode);
    }

    // Paragraph commands.
    void indentParagraph() {
        ParagraphSet& p = saved.para;
        const Args args = parseArgs(2, Axis::Cells, 0);
        if (args.count == 0) {
            p.firstIndent = p.indent = 0;
        } else if (args.relative) {
            p.firstIndent = bounded(p.firstIndent + args.values[0]);
            if (args.count == 2) p.indent = bounded(p.indent + args.values[1]);
        } else {
            p.firstIndent = bounded(args.values[0]);
            p.indent = args.count == 2 ? bounded(args.values[1]) : 0;
        }
        sendIndents();
    }

    void leftMargin() {
        const Args args = parseArgs(1, Axis::Cells, 0);
        if (args.count > 0) {
            const long value = args.relative ? saved.para.left + args.values[0] : args.values[0];
            saved.para.left = value < 0 || value > 255 ? 0 : value;
        }
        sendIndents();
    }

    void rightMargin() {
        const Args args = parseArgs(1, Axis::Cells, 0);
        if (args.count > 0) {
            const long value = args.relative ? saved.para.right + args.values[0] : args.values[0];
            saved.para.right = value < 0 || value > 255 ? 256 : value == 0 ? 1 : value;
        }
        sendIndents();
    }

    // Space after a paragraph, in twips: a number counts lines of 240, a measure's half points ten each.
    void lineLead() {
        const Args args = parseArgs(2, Axis::HalfPoints, 240, 10);
        if (args.count > 0)
            saved.extra.spacingAfter = bounded((args.relative ? saved.extra.spacingAfter : 0) + args.values[0]);
        sendSpacing();
    }

    // The line spacing is kept as half the twips of a line: a number counts lines of 120, a measure's half
    // points five each.
    void lineSpacing() {
        const Args args = parseArgs(1, Axis::HalfPoints, 120, 5);
        if (args.count > 0)
            saved.extra.lineSpacing = bounded((args.relative ? saved.extra.lineSpacing : 0) + args.values[0]);
        sendSpacing();
    }

    void size() {
        const Args args = parseArgs(1, Axis::HalfPoints, 0);
        if (args.count > 0) {
            const long value = args.relative ? saved.para.size + args.values[0] : args.values[0];
            saved.para.size = value >= 256 ? 240 : value <= 0 ? 24 : static_cast<WORD>(value);
        }
        out.putHeight(saved.para.size);
    }

    void sendSpacing() const {
        const ExtraSet& e = saved.extra;
        out.putSpacing(e.spacingKind, 2 * e.lineSpacing, 0, e.spacingAfter);
    }

    void sendIndents() const {
        const ParagraphSet& p = saved.para;
        const LONG first = p.left + p.firstIndent;
        const LONG rest = p.left + p.indent;
        const LONG right = std::max({p.right, first, rest});
        out.putIndents(rest * kTwipsPerCell, (kRightEdge - right) * kTwipsPerCell, first * kTwipsPerCell);
    }

    void sendAlignment() const { out.putAlign(saved.para.justified ? ParaAlign::Justify : saved.para.alignment); }

    // Character mode.
    static BYTE modeNamed(int first, int second) {
        const auto upper = [](int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
        const char name[2] = {static_cast<char>(upper(first)), static_cast<char>(upper(second))};
        struct Named {
            std::string_view name;
            BYTE mode;
        };
        static constexpr std::array<Named, 12> kNames = {{{"BO", kBold},
                                                          {"BU", kBold | kUnderline},
                                                          {"BI", kBold | kItalic},
                                                          {"BR", kBold | kItalic},
                                                          {"FR", kItalic},
                                                          {"IT", kItalic},
                                                          {"RV", kItalic},
                                                          {"FU", kUnderline},
                                                          {"UL", kUnderline},
                                                          {"SD", kSubscript},
                                                          {"SO", kBold},
                                                          {"SU", kSuperscript}}};
        for (const Named& named : kNames) {
            if (named.name == std::string_view(name, 2)) return named.mode;
        }
        return 0xFF;  // no mode of that name
    }

    void mode() {
        const BYTE old = saved.para.mode;
        int byte = in.get();
        const int sign = byte == '+' || byte == '-' ? byte : 0;
        if (sign != 0) byte = in.get();
        bool closed = byte == kClose;
        BYTE named = 0xFF;
        if (byte == 'N' || byte == 'n') {
            named = 0;
            closed = in.get() == kClose;
        } else if (!closed && byte >= 0) {
            const int second = in.get();
            closed = second == kClose;
            if (!closed) named = modeNamed(byte, second);
        }
        if (named != 0xFF) {
            if (sign == '+') {
                saved.para.mode = static_cast<BYTE>(old | named);
            } else if (sign == '-') {
                saved.para.mode = static_cast<BYTE>(old & ~named);
            } else {
                saved.para.mode = named;
            }
        }
        if (!closed) skipCommand();
        switchAttributes(old);
    }

    void underlineStyle() {
        const int d = in.get();
        if (d != kClose) skipCommand();
        if (d < 0) return;
        const bool word = (d & 0x02) != 0;
        if (word == saved.extra.wordUnderline) return;
        if (saved.para.mode & kUnderline) out.putAttr(underlineAttr(), false);
        saved.extra.wordUnderline = word;
        if (saved.para.mode & kUnderline) out.putAttr(underlineAttr(), true);
    }

    CharAttr underlineAttr() const { return saved.extra.wordUnderline ? CharAttr::WordUnderline : CharAttr::Underline; }

    // Sends off what the old mode had and the current one lacks, then on what the current one adds.
    void switchAttributes(BYTE old) const {
        const BYTE now = saved.para.mode;
        const auto order = wordproc::attrTable<BYTE>({{kBold, CharAttr::Bold},
                                                      {kUnderline, underlineAttr()},
                                                      {kItalic, CharAttr::Italic},
                                                      {kSuperscript, CharAttr::Superscript},
                                                      {kSubscript, CharAttr::Subscript}});
        order.putChangesOffFirst(out, old, now);
    }

    // Arguments: comma-separated values of digits with an optional fraction of which two digits count, up to
    // two letters naming a unit, and a sign that makes the command relative. Anything else, or a value more
    // than the command takes, ends the parse and the rest of the command is passed over. A value without a unit
    // counts the multiplier (when the command has one); one with a unit is converted on the axis and then taken
    // unitScale times.
    Args parseArgs(int maxCount, Axis axis, long multiplier, long unitScale = 1) {
        Args args;
        Value value;
        for (;;) {
            const int byte = in.get();
            if (byte < 0) break;
            if (byte == kClose || byte == ',') {
                if (value.given()) args.values[args.count++] = value.result(axis, multiplier, unitScale);
                if (byte == kClose) return args;
                if (args.count >= maxCount) break;
                value = {};
                continue;
            }
            if (!value.take(byte, args.relative)) {
                if (value.given()) args.values[args.count++] = value.result(axis, multiplier, unitScale);
                break;
            }
        }
        skipCommand();
        return args;
    }

    // One argument as it is read.
    struct Value {
        long whole = 0;
        long hundredths = 0;
        int fractionDigits = -1;  // -1 before the point
        bool digits = false;
        bool negative = false;
        char unit[2] = {};
        int unitLength = 0;

        bool given() const { return digits || unitLength > 0; }

        // False for a byte that ends the parse.
        bool take(int byte, bool& relative) {
            if (byte >= '0' && byte <= '9' && unitLength == 0) {
                digits = true;
                if (fractionDigits < 0) {
                    whole = std::min(whole * 10 + (byte - '0'), kMaxWhole);
                } else if (fractionDigits < 2) {
                    hundredths += (byte - '0') * (fractionDigits == 0 ? 10 : 1);
                    ++fractionDigits;
                }
                return true;
            }
            if (byte == '.' && fractionDigits < 0 && unitLength == 0) {
                fractionDigits = 0;
                return true;
            }
            if ((byte == '+' || byte == '-') && !given()) {
                relative = true;
                negative = byte == '-';
                return true;
            }
            const int upper = byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
            if (upper >= 'A' && upper <= 'Z' && unitLength < 2) {
                unit[unitLength++] = static_cast<char>(upper);
                return true;
            }
            return false;
        }

        long result(Axis axis, long multiplier, long unitScale) const {
            long magnitude = whole;
            if (unitLength > 0) {
                if (const Unit* u = unitNamed(std::string_view(unit, unitLength))) {
                    magnitude = convert(*u, axis) * unitScale;
                }
            } else if (multiplier != 0) {
                magnitude = whole * multiplier + hundredths * multiplier / 100;
            }
            return negative ? -magnitude : magnitude;
        }

        long convert(const Unit& u, Axis axis) const {
            const long num = axis == Axis::Cells ? u.cellsNum : u.halfPointsNum;
            const long den = axis == Axis::Cells ? u.cellsDen : u.halfPointsDen;
            return whole * num / den + hundredths * num / den / 100;
        }
    };

    static const Unit* unitNamed(std::string_view name) {
        for (const Unit& unit : kUnits) {
            if (unit.name == name) return &unit;
        }
        return nullptr;
    }

    // Tab lists.
    // «TS»: up to 21 entries of a cell with an optional fraction, and a kind letter (R, C, D) or a unit. A signed
    // entry moves the stop already in its place. A value outside 0-255 ends the list.
    void parseTabList() {
        ParagraphSet& p = saved.para;
        const Tabs before = p.tabs;
        const int beforeCount = p.tabCount;
        p.tabCount = 0;
        bool anyDigit = false;
        bool ended = false;  // a value out of range ends the list, though the command goes on
        int entries = 1;
        Value value;
        bool relative = false;
        TabType kind = TabType::Left;
        const auto finish = [&]() {
            if (!value.digits || ended) return;
            const int place = entries - 1;
            long cell = value.result(Axis::Cells, 0, 1);
            if (relative && place < beforeCount) cell += before[place].cell;
            if (cell < 0 || cell > 255) {
                ended = true;
                return;
            }
            p.tabs[p.tabCount++] = {kind, static_cast<LONG>(cell)};
        };
        const auto done = [&]() {
            if (!anyDigit) p.tabCount = 0;
        };
        for (;;) {
            const int byte = in.get();
            if (byte < 0) break;
            if (byte == kClose || byte == ',') {
                finish();
                if (byte == kClose) return done();
                if (++entries > kMaxTabs) break;
                value = {};
                relative = false;
                kind = TabType::Left;
                continue;
            }
            if (isKindLetter(byte) && value.unitLength == 0 && !isLetter(in.peek())) {
                kind = byte == 'R' ? TabType::Right : byte == 'C' ? TabType::Centre : TabType::Character;
                continue;
            }
            if (!value.take(byte, relative)) break;
            if (byte >= '0' && byte <= '9') anyDigit = true;
            if (value.unitLength == 2) kind = TabType::Left;
        }
        finish();
        done();
        skipCommand();
    }

    static bool isKindLetter(int c) { return c == 'R' || c == 'C' || c == 'D'; }
    static bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    void sendTabs() const {
        out.startTabs();
        for (int i = 0; i < saved.para.tabCount && i < kMaxTabs; ++i) {
            const Tab& tab = saved.para.tabs[i];
            out.putTab({tab.kind, '.', 0, tab.cell * kTwipsPerCell});
        }
        out.endTabs();
    }

    // Character escapes. FE lo hi names a character by a code; FF and two hexadecimal digits gives it by number.
    void codeEscape() {
        const long after = in.tell();
        const int lo = in.get();
        const int hi = lo < 0 ? -1 : in.get();
        const int code = hi < 0 ? -1 : static_cast<std::int16_t>(static_cast<WORD>(lo | hi << 8));
        if (code >= 0 && code <= kLastCode) {
            out.putChar(codeChar(code));
            return;
        }
        if (notaBene_) return;
        out.putChar(0xFE);
        in.seek(after);  // the two bytes are read again as text
    }

    static BYTE codeChar(int code) {
        if (code >= kCodeMapFirst && code < kCodeMapFirst + static_cast<int>(kCodeMap.size())) {
            return kCodeMap[code - kCodeMapFirst];
        }
        for (const CodeChar& other : kOtherCodes) {
            if (other.code == code) return other.ch;
        }
        return 0x40;
    }

    void hexEscape() {
        const int high = in.get();
        const int low = high < 0 ? -1 : in.get();
        if (high == '2' && low == '0') return out.putSpecial(SpecialChar::HardSpace);
        if (high == '2' && low == 'D') return out.putSpecial(SpecialChar::HardHyphen);
        const int h = hexDigit(high), l = hexDigit(low);
        if (h < 0 || l < 0) return;
        const int code = h * 16 + l;
        if (code == 0xFF) return;
        out.putChar(notaBene_ && code >= 144 ? kNotaBeneMap[code - 144] : static_cast<WORD>(code));
    }

    static int hexDigit(int c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool notaBene_ = false;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::XyWriteFilter)
