// The header: its line, number and character readers, the embedded-object index, styles, page layouts and
// the frames that tables and pictures live in.
#include <algorithm>

#include "filters/wordproc/amipro/amipro.h"

namespace vistrel::amipro {
namespace {

// The order must match Keyword: keywordOf turns an index in this array straight into the enum
// value, so an entry added or moved here has to be added or moved there as well. "[tag]" at index
// 0 is Style, "[isd]" at 23 is ImageData, and None is the value just past the last entry.
constexpr std::array<std::string_view, 24> kKeywords = {"[tag]",   "[fnt]",  "[algn]",   "[lay]",  "[rght]", "[lft]",
                                                        "[txt]",   "[elay]", "[frmlay]", "[nfmt]", "[frm]",  "[tbl]",
                                                        "[e]",     "[w]",    "[data]",   "[tble]", "[edoc]", "[hrght]",
                                                        "[frght]", "[hlft]", "[flft]",   "[spc]",  "[h]",    "[isd]"};

constexpr std::string_view kEncrypted = "[encrypt]";
constexpr std::string_view kEmbedded = "[Embedded]";
constexpr std::string_view kStandardLayout = "Standard";
constexpr std::string_view kBodyText = "BodyText";
constexpr std::string_view kTableText = "TableText";
constexpr long kIndexPointerSpan = 10;  // the index's offset is written in the file's last bytes
// The sign counts towards the limit. Ten characters also keep parseNumber's sum far inside a long
// long.
constexpr int kMaxField = 10;
constexpr int kPageLayoutSkip = 14;  // numbers of a layout before its rulers
constexpr std::size_t kLayoutNameSize = 14;

constexpr DWORD kTableFrame = 1u << 20;
// Any one of these three bits makes a frame a picture's.
constexpr DWORD kImageFrame = 1u << 0 | 1u << 1 | 1u << 19;

// Style attribute bits, as a style's font flags give them.
struct StyleAttribute {
    WORD bit;
    Attribute attribute;
};
// The file's bit order differs from that of Attribute, so flags cannot be copied across. File
// flags 0x0003, for example, become kBold | kItalic, which is 0x0022.
constexpr std::array<StyleAttribute, 10> kStyleAttributes = {{{0x0001, kBold},
                                                              {0x0002, kItalic},
                                                              {0x0004, kUnderline},
                                                              {0x0008, kWordUnderline},
                                                              {0x0010, kCaps},
                                                              {0x0020, kSmallCaps},
                                                              {0x0040, kDoubleUnderline},
                                                              {0x0080, kStrikeout},
                                                              {0x0100, kSuperscript},
                                                              {0x0200, kSubscript}}};
constexpr WORD kSerifFace = 0x4000;

bool startsWith(std::string_view text, std::string_view start) {
    // A text shorter than the start gives a shorter substr and so compares unequal; no length
    // check is needed.
    return text.substr(0, start.size()) == start;
}

std::string withoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t') out += c;
    }
    return out;
}

// A number as the header writes it: an optional sign and digits; what follows them is ignored.
long long parseNumber(std::string_view text) {
    // No digits gives 0, also for a lone "-". A "-" after the first digit ends the number, so
    // "12-5" reads as 12.
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

}  // namespace

Keyword keywordOf(std::string_view line) {
    for (std::size_t i = 0; i < kKeywords.size(); ++i) {
        // The match is exact, brackets and case included. Leading TABs do no harm because readLine
        // has dropped them, but a trailing blank makes the line None.
        if (kKeywords[i] == line) return static_cast<Keyword>(i);
    }
    return Keyword::None;
}

TabStop tabStopOf(const FileTab& tab) {
    TabStop stop{TabType::Left, 0, ' ', tab.position};
    // Only the low three bits choose the kind; values without a case here stay left stops.
    switch (tab.code & 0x07) {
        case 2:  // the writer's centre stop
            stop.type = TabType::Centre;
            break;
        case 3:
            stop.type = TabType::Right;
            break;
        case 4:
            stop.type = TabType::Character;
            stop.alignChar = '.';
            break;
        default:
            break;
    }
    static constexpr std::array<WORD, 4> kLeaders = {' ', '-', '.', '_'};
    // The top two bits of the code index the leaders. Code 0x8003 is a right stop (low bits 3)
    // with leader index 2, the dot.
    stop.leaderChar = kLeaders[(tab.code >> 14) & 0x03];
    return stop;
}

// Up to the CR, without TABs, keeping capacity - 1 characters; the byte after the CR is taken too.
bool AmiProFilter::readLine(std::string& line, std::size_t capacity) {
    line.clear();
    for (;;) {
        const int c = in.get();
        // A last line without a CR also returns false, although its text is in line; the header's
        // readers take that as the end of the file.
        if (c < 0) return false;
        if (c == '\r') {
            in.get();
            return true;
        }
        // Characters beyond the capacity are still consumed, so the position always ends up behind
        // the whole line. With the default 64, the first 63 are kept.
        if (c != '\t' && line.size() + 1 < capacity) line += static_cast<char>(c);
    }
}

// A style name: its printable bytes without blanks, up to the line feed.
std::string AmiProFilter::readName(std::size_t capacity) {
    std::string name;
    for (;;) {
        const int c = in.get();
        if (c < 0 || c == '\n') return name;
        // The CR before the line feed falls out here as a control character, and "Body Text"
        // becomes "BodyText", the form the header compares with.
        if (c > ' ' && c < 127 && name.size() < capacity) name += static_cast<char>(c);
    }
}

// A layout name, to the CR; the byte after it is taken too.
std::string AmiProFilter::readLayoutName(std::size_t capacity, bool dropBlanks) {
    std::string name;
    for (;;) {
        const int c = in.get();
        if (c < 0) return name;
        if (c == '\r') {
            in.get();
            return name;
        }
        // A line feed left over from the line before is passed over instead of becoming part of
        // the name. Blanks go only for findLayout, which compares names without them.
        if (c == '\t' || c == '\n' || (dropBlanks && c == ' ')) continue;
        if (name.size() < capacity) name += static_cast<char>(c);
    }
}

// A number field: digits and "-", other bytes passed over. A blank after them, a comma or a line feed ends it
// (the line feed stays when lineFeedEnds), ">" ends it and stays; "[" or the end of the file stays and reads
// as -1.
long AmiProFilter::readField(bool lineFeedEnds) {
    std::string text;
    // Callers that loop over a count from the file test this flag after each field, because a
    // returned -1 may also be a number that was really written.
    fieldStopped_ = false;
    for (;;) {
        const int c = in.get();
        if (c < 0) {
            fieldStopped_ = true;
            return -1;
        }
        if (c == '[') {
            // The bracket begins the next section's keyword line, so it is put back for the
            // section loop to find. A section with too few numbers then yields -1 for the rest and
            // never eats into its neighbour.
            in.unget();
            fieldStopped_ = true;
            return -1;
        }
        if (c == '>') {
            // The ">" stays for whoever closes the code, such as bracketBoy. Further reads here
            // give 0 without moving on.
            in.unget();
            break;
        }
        if (c == ',') break;
        if (c == '\n') {
            if (lineFeedEnds) in.unget();
            break;
        }
        // Blanks before the first digit are skipped, so several blanks between two numbers count
        // as one separator: "12  34" reads as 12, then 34.
        if (c == ' ' && !text.empty()) break;
        if ((c >= '0' && c <= '9') || c == '-') {
            text += static_cast<char>(c);
            if (text.size() == kMaxField) break;
        }
    }
    // A field that ends before any digit, as between two commas, reads as 0.
    return static_cast<long>(parseNumber(text));
}

// A character of a number format, plain or written as a code such as "</c>".
int AmiProFilter::readCodedChar() {
    int c = in.get();
    while (c >= 0 && c < 14) c = in.get();
    // Bytes below 14, line ends among them, have been skipped. A plain character is returned as it
    // is, and the end of the file as 0.
    if (c != '<') return c < 0 ? 0 : c;
    const int x = in.get();
    const int y = in.get();
    // Takes the closing ">", so that a code is consumed as four bytes.
    in.get();
    switch (x) {
        case '*':
            return (y - 32) & 0xFF;
        case '/':
            // "</c>" gives 99 + 64 = 163, the pound sign in the ANSI character set.
            return (y + 64) & 0xFF;
        case '\\':
            return (y + 128) & 0xFF;
        default:
            return y < 0 ? 0 : y;
    }
}

bool AmiProFilter::skipToBracket() {
    for (;;) {
        const int c = in.get();
        if (c < 0) return false;
        if (c == '[') {
            // The bracket is put back so that the next readLine gets the keyword whole. At a "["
            // already, the position does not change.
            in.unget();
            return true;
        }
    }
}

void AmiProFilter::skipPast(int byte) {
    // The byte itself is consumed; if it never comes, the skip ends silently at the end of the
    // file.
    for (int c = in.get(); c >= 0 && c != byte; c = in.get()) {
    }
}

void AmiProFilter::skipLine() {
    skipPast('\n');
}

void AmiProFilter::bracketBoy(int depth) {
    while (depth > 0) {
        const int c = in.get();
        if (c < 0) return;
        if (c == '<') {
            // "<<" is a literal "<" in the text. Its second half is taken here, or it would be
            // counted as an opening code on the next turn. From depth 1, "a<b>c<<d>" goes to 2,
            // back to 1, passes the pair and stops behind the last ">".
            if (in.peek() == '<') {
                in.get();
            } else {
                ++depth;
            }
        } else if (c == '>') {
            --depth;
        }
    }
}

OpenResult AmiProFilter::open(FormatId) {
    std::string line;
    readLine(line, 20);
    if (startsWith(line, kEncrypted)) return OpenResult::Protected;
    charSet = CharSet::Ansi;
    frames_.clear();
    embedded_.clear();
    haveTables_ = false;
    table_ = {};
    // The index must be read before the header, because readImageData looks up each picture's
    // object in embedded_. It moves the position to the file's end, hence the seek back to 0.
    readEmbeddedIndex();
    in.seek(0);

    // The saved state is cleared before the header is read, since the header's readers fill in its
    // layout, margins' indents and last style.
    saved = {};
    saved.tabsPending = 1;
    resetPage();
    pageTabCount_ = 0;
    firstLayout_ = 0;
    styles_.fill(Style{});
    styleCount_ = 0;
    bodyTextStyle_ = tableTextStyle_ = 0;
    // On success the position is just behind the "[edoc]" line, where the document text begins.
    if (!readHeaderSections()) return OpenResult::BadFile;
    return OpenResult::Ok;
}

void AmiProFilter::readEmbeddedIndex() {
    const long size = in.size();
    in.seek(size > kIndexPointerSpan ? size - kIndexPointerSpan : 0);
    const LONG index = readLong();
    // Zero, the -1 of a field without a number, or an offset outside the file all mean that there
    // is no index; embedded_ then stays empty and pictures keep indexLine 0.
    if (index <= 0 || index >= size) return;
    in.seek(index);
    std::string line;
    if (!readLine(line, 20) || !startsWith(line, kEmbedded)) return;
    for (;;) {
        // Taken before the number is read, so that the entry points to the start of its line.
        const long start = in.tell();
        const WORD id = static_cast<WORD>(readNumber());
        int c = in.get();
        while (c >= 0 && c != '.' && c != '\n') c = in.get();
        // A line without a "." ends the index.
        if (c != '.') return;
        embedded_.push_back({id, start});
        if (!readLine(line)) return;
    }
}

// The page defaults that hold without a layout, and after a frame's layout.
void AmiProFilter::resetPage() {
    // Tab stops and the character format are not touched here; callers that want no stops set
    // pageTabCount_ to 0 themselves.
    leftMargin_ = 1440;
    rightMargin_ = 10800;
    saved.firstLine = saved.left = saved.right = 0;
    saved.spacing = {};
    saved.align = ParaAlign::Left;
}

// Both passes of the header, up to "[edoc]"; false when the file ends before it.
bool AmiProFilter::readHeaderSections() {
    std::string line;
    Keyword stop = Keyword::None;
    bool bodyLoaded = false, tableLoaded = false;
    // The first pass only looks for the two default styles and stops at the first layout, frame or
    // header end. The second pass, below, takes layouts, frames, tables and pictures.
    while (stop == Keyword::None) {
        if (!readLine(line)) return false;
        const Keyword k = keywordOf(line);
        if (k == Keyword::Layout || k == Keyword::HeaderEnd || k == Keyword::Frame) {
            stop = k;
            break;
        }
        if (k == Keyword::Style) {
            const std::string name = readName(kStyleNameSize - 1);
            // Only the first style of each name is loaded, so this pass fills at most two entries
            // of styles_.
            if (!bodyLoaded && name == kBodyText) {
                bodyLoaded = true;
                // The index is taken before loadStyle, which raises styleCount_.
                bodyTextStyle_ = static_cast<BYTE>(styleCount_);
                loadStyle(name);
            } else if (!tableLoaded && name == kTableText) {
                tableLoaded = true;
                tableTextStyle_ = static_cast<BYTE>(styleCount_);
                loadStyle(name);
            }
        }
        skipToBracket();
    }
    // A table-text style loaded first stands at index 0 and counts as none.
    if (tableTextStyle_ == 0) tableTextStyle_ = bodyTextStyle_;

    if (stop == Keyword::HeaderEnd) {
        resetPage();
        pageTabCount_ = 0;
        return true;
    }
    if (stop == Keyword::Frame) {
        // addFrame leaves the position at the frame's own lines, so the loop below runs through
        // them to the frame's layout, which serves as the first page layout.
        addFrame();
        do {
            if (!readLine(line)) return false;
        } while (keywordOf(line) != Keyword::FrameLayout);
    } else {
        skipPast(']');
        skipLine();
    }
    // findLayout starts its search here and takes 0 to mean that the header has no layout.
    saved.layout = firstLayout_ = in.tell();
    readPageLayout();

    // While standard is false, further page sections are passed over, so the first layout holds
    // unless a later one is named "Standard".
    bool standard = false, frameSeen = stop == Keyword::Frame;
    for (;;) {
        if (!readLine(line)) return false;
        switch (keywordOf(line)) {
            case Keyword::HeaderEnd:
                return true;
            case Keyword::LayoutEnd:
                continue;
            case Keyword::Layout:
                standard = readLayoutName(kLayoutNameSize - 1, false) == kStandardLayout;
                break;
            case Keyword::RightPage:
            case Keyword::LeftPage:
                if (standard) {
                    // Right and left pages are treated alike: within the standard layout, the last
                    // one read stays in force.
                    saved.layout = in.tell();
                    readPageLayout();
                }
                break;
            case Keyword::Frame:
                frameSeen = true;
                addFrame();
                break;
            case Keyword::FrameLayout:
                // Only the first "[frmlay]" after a frame resets the page; another without a new
                // frame between them changes nothing.
                if (frameSeen) {
                    resetPage();
                    frameSeen = false;
                }
                break;
            case Keyword::Table:
                // A table belongs to the frame read last, and counts only if that frame's flags
                // say so.
                if (!frames_.empty() && (frames_.back().flags & kTableFrame)) {
                    FrameEntry& f = frames_.back();
                    // From here on data points to the table's row count instead of the frame's
                    // lines.
                    f.data = in.tell();
                    f.rows = readNumber();
                    f.columns = readNumber();
                    if (f.rows > 0 && f.columns > 0) haveTables_ = true;
                }
                break;
            case Keyword::ImageData:
                readImageData();
                break;
            default:
                break;
        }
        skipToBracket();
    }
}

// A style's sections up to its number format, and its tab block behind that.
void AmiProFilter::loadStyle(const std::string& name) {
    Style& s = styles_[styleCount_];
    // Counted before anything is read, so a style cut short by the end of the file still exists,
    // with defaults for what was not reached. The caller must make sure that styles_ has room.
    ++styleCount_;
    std::string line;
    for (;;) {
        if (!readLine(line)) return;
        const Keyword k = keywordOf(line);
        if (k == Keyword::NumberFormat) break;
        if (k == Keyword::Alignment) {
            const WORD flags = static_cast<WORD>(readNumber());
            readNumber();
            const LONG base = readNumber();
            const LONG firstOffset = readNumber();
            const LONG leftOffset = readNumber();
            // The three bits are compared as one value: flags 5 gives 4, centred, while a
            // combination such as 6 falls back to left.
            switch (flags & 0x0E) {
                case 8:
                    s.align = ParaAlign::Justify;
                    break;
                case 2:
                    s.align = ParaAlign::Right;
                    break;
                case 4:
                    s.align = ParaAlign::Centre;
                    break;
                default:
                    s.align = ParaAlign::Left;
                    break;
            }
            // Both indents are offsets from a common base. Base 720 with offsets -360 and 0 gives
            // a first line at 360 and a left indent of 720.
            s.indents.firstLine = base + firstOffset;
            s.indents.left = base + leftOffset;
        } else if (k == Keyword::Spacing) {
            const WORD flags = static_cast<WORD>(readNumber());
            const LONG value = readNumber();
            readNumber();
            s.spacing.before = readNumber();
            s.spacing.after = readNumber();
            // The lowest of the three bits that is set wins: single, one and a half or double
            // spacing, in steps of 240. Only without any of them does the written value count, as
            // an exact height.
            if (flags & 1) {
                s.spacing.kind = LineSpacing::Auto;
                s.spacing.line = 240;
            } else if (flags & 2) {
                s.spacing.kind = LineSpacing::AtLeast;
                s.spacing.line = 360;
            } else if (flags & 4) {
                s.spacing.kind = LineSpacing::AtLeast;
                s.spacing.line = 480;
            } else {
                s.spacing.kind = LineSpacing::Exactly;
                s.spacing.line = value;
            }
        } else if (k == Keyword::Font) {
            std::string face;
            for (int c = in.get(); c >= 0 && c != '\n'; c = in.get()) {
                if (c >= ' ' && face.size() < kFaceSize) face += static_cast<char>(c);
            }
            s.format.setFace(face);
            // The file's value is in twentieths of a point and the format wants half points: 240
            // becomes 24, which is 12 points.
            s.format.height = static_cast<WORD>(readNumber() / 10);
            readLong();
            const WORD flags = static_cast<WORD>(readNumber());
            s.format.family = (flags & kSerifFace) ? 18 : 17;
            for (const StyleAttribute& a : kStyleAttributes) {
                if (flags & a.bit) {
                    s.format.attributes |= a.attribute;
                } else {
                    s.format.attributes &= static_cast<WORD>(~a.attribute);
                }
            }
            s.name = name;
            saved.lastStyle = static_cast<BYTE>(styleCount_ - 1);
        }
    }
    // Set again for a style without a font section, which has not been given its name above.
    s.name = name;
    s.numberFlags = static_cast<WORD>(readNumber());
    s.numberKind = static_cast<BYTE>(readNumber());
    readNumber();
    for (BYTE& c : s.numberChars) {
        c = static_cast<BYTE>(readCodedChar());
        // Each of the three characters has a line of its own.
        skipLine();
    }
    // One more line lies between the characters and the tab block. A "[" met on it belongs to the
    // next section, so the style has neither tab stops nor a right indent.
    for (int c = in.get();; c = in.get()) {
        if (c < 0) return;
        if (c == '[') {
            in.unget();
            s.tabBlock = 0;
            s.indents.right = 0;
            return;
        }
        if (c == '\n') break;
    }
    // The block is recorded at its count, so a later reader starts with the number of stops.
    s.tabBlock = in.tell();
    const SHORT count = readNumber();
    if (count <= 0) s.tabBlock = 0;
    // The stops are only passed over, a code and a position each, to reach the right indent behind
    // them.
    for (SHORT i = 0; i < count && !fieldStopped_; ++i) {
        readNumber();
        readNumber();
    }
    s.indents.right = readNumber();
}

// A page's margins and, unless a ruler is in force, its tab stops.
void AmiProFilter::readPageLayout() {
    for (int i = 0; i < kPageLayoutSkip; ++i) readNumber();
    const SHORT rulers = readNumber();
    if (rulers > 0) {
        leftMargin_ = readNumber();
        rightMargin_ = readNumber();
        const SHORT count = readNumber();
        // The count comes from the file and pageTabs_ is fixed: 45 keeps the first 30, and a
        // negative count keeps none.
        const std::size_t kept = static_cast<std::size_t>(std::clamp<int>(count, 0, kMaxPageTabs));
        std::array<FileTab, kMaxPageTabs> tabs{};
        for (std::size_t i = 0; i < kept && !fieldStopped_; ++i) {
            tabs[i].code = static_cast<WORD>(readNumber());
            tabs[i].position = readNumber();
        }
        // The stops are read into a local array first, so that a ruler in force keeps its own
        // stops while the margins still change with the layout.
        if (!(saved.flags & kRulerInForce)) {
            pageTabs_ = tabs;
            pageTabCount_ = kept;
        }
    }
    saved.left = 0;
}

// A later layout by name, for a page-break code; names from the file are compared without blanks.
void AmiProFilter::findLayout(const std::string& name) {
    if (firstLayout_ == 0) return;
    const std::string wanted = withoutBlanks(name);
    // A page-break code calls this in the middle of the text, so the reading position must be put
    // back at the end, whether or not the layout is found.
    const long back = in.tell();
    in.seek(firstLayout_);
    std::string line;
    bool found = false;
    while (!found && readLine(line)) {
        const Keyword k = keywordOf(line);
        if (k == Keyword::HeaderEnd) break;
        if (k != Keyword::Layout) continue;
        // readLayoutName consumes the name's line even when it does not match, so the search goes
        // on with the next line.
        if (readLayoutName(kLayoutNameSize, true) != wanted) continue;
        found = true;
        while (readLine(line)) {
            const Keyword inside = keywordOf(line);
            if (inside == Keyword::RightPage || inside == Keyword::LeftPage) {
                saved.layout = in.tell();
                readPageLayout();
                // Unless a ruler is in force, the layout's stops replace the default ones a ruler code set.
                if (!(saved.flags & kRulerInForce)) saved.flags = static_cast<BYTE>(saved.flags & ~kDefaultRuler);
                // The first page section of the layout is enough, be it right or left. A name that
                // is not found leaves the layout and margins as they were.
                break;
            }
            if (inside == Keyword::LayoutEnd || inside == Keyword::HeaderEnd) break;
        }
    }
    in.seek(back);
}

void AmiProFilter::addFrame() {
    const long data = in.tell();
    const FrameValues v = readFrame();
    FrameEntry f;
    f.objectId = v.objectId;
    f.number = v.number;
    f.flags = v.flags;
    f.data = data;
    // Table and image sections that follow reach this entry through frames_.back(), so frames must
    // be appended in file order.
    frames_.push_back(f);
    // Back to the frame's first line, so that the caller goes on as if the frame had not been
    // read.
    in.seek(data);
}

FrameValues AmiProFilter::readFrame() {
    FrameValues v;
    readNumber();
    // Needs the full 32 bits: readNumber would cut off bit 20, which marks a table frame.
    v.flags = static_cast<DWORD>(readLong());
    for (LONG& r : v.rect) r = readNumber();
    v.sides = static_cast<WORD>(readNumber());
    // Bit 0 stands for all sides and sets the four side bits as well: 0x01 becomes 0x1F.
    if (v.sides & 1) v.sides |= 0x1E;
    readNumber();
    v.lineCode = static_cast<WORD>(readNumber());
    skipLine();
    readLong();
    readLong();
    v.objectId = static_cast<WORD>(readNumber());
    v.number = static_cast<WORD>(readNumber());
    readNumber();
    // Leaves the line feed in place. If the line ends after the width, the next read meets that
    // line feed and the height becomes 0, not a number from the following line.
    v.storedWidth = readNumberInLine();
    v.storedHeight = readNumber();
    return v;
}

void AmiProFilter::readImageData() {
    if (frames_.empty() || !(frames_.back().flags & kImageFrame)) return;
    FrameEntry& f = frames_.back();
    f.imageData = in.tell();
    const long back = in.tell();
    // The entry does not keep the frame's rectangle or stored size, so they are read again from
    // the frame's lines. The position must return to the image data before readImageSize, which
    // reads on from there.
    in.seek(f.data);
    const FrameValues values = readFrame();
    in.seek(back);
    f.image = readImageSize(values);
    for (const EmbeddedEntry& e : embedded_) {
        if (e.objectId == f.objectId) {
            f.indexLine = e.line;
            break;
        }
    }
}

// A picture's natural size and crop. A picture without a natural size takes the frame's, or keeps the shape of
// the last one that had to.
ImageSize AmiProFilter::readImageSize(const FrameValues& frame) {
    std::string line;
    for (int i = 0; i < 3; ++i) readLine(line);
    const WORD flags = static_cast<WORD>(readNumber());
    for (int i = 0; i < 3; ++i) readNumber();
    ImageSize size;
    for (LONG& n : size.natural) {
        n = readLong();
        const SHORT low = static_cast<SHORT>(n & 0xFFFF);
        // A low word that is negative as a 16-bit number is replaced by its magnitude, and the
        // high word is kept: 0x0001FF38 has the low word -200 and becomes 0x000100C8.
        if (low < 0) n = static_cast<LONG>((static_cast<DWORD>(n) & 0xFFFF0000u) | static_cast<WORD>(-low));
    }
    readNumber();
    readNumber();
    const SHORT count = readNumber();
    for (SHORT i = 0; i < count && !fieldStopped_; ++i) readNumber();
    readLine(line);
    for (LONG& c : size.crop) c = readNumber();

    // The rectangle is left, top, right, bottom, so a is the frame's height and b its width.
    const LONG a = frame.rect[3] - frame.rect[1];
    const LONG b = frame.rect[2] - frame.rect[0];
    LONG& n1 = size.natural[0];
    LONG& n2 = size.natural[1];
    const bool missing = n1 == 0 || n2 == 0;
    LONG& width = rememberedSize_[0];
    LONG& height = rememberedSize_[1];
    // The longer side of the remembered picture is fitted to the frame. With 4000 by 3000
    // remembered and a frame 2000 wide, flag 0x10 gives 2000 * 3000 / 4000 = 1500 for the height;
    // without the flag both sides are 2000. The product is formed in a long long because it can
    // exceed 32 bits.
    if (missing && width != 0 && height != 0) {
        if (width >= height) {
            n1 = b;
            n2 = (flags & 0x10) ? static_cast<LONG>(static_cast<long long>(n1) * height / width) : n1;
        } else {
            n2 = a;
            n1 = (flags & 0x10) ? static_cast<LONG>(static_cast<long long>(n2) * width / height) : n2;
        }
    } else if (missing || frame.storedWidth == 0 || frame.storedHeight == 0) {
        n1 = b;
        n2 = a;
        width = n1;
        height = n2;
    }
    return size;
}

}  // namespace vistrel::amipro
